#pragma once

// Splits a multipart body (MIME multipart: a preamble, parts that each begin with a delimiter
// line "--boundary" and their own header block, the close delimiter "--boundary--", an
// epilogue) into its parts as the bytes arrive in pieces of any size. The line end before a
// delimiter belongs to the delimiter; delimiters ended by a bare LF are taken as well.

#include <string>

#include "platform/toolbox/Types.h"

class MultipartReader {
public:
    // What the reader finds, in order: for each part a begin with its header block (without
    // the empty line that ends it), its data in pieces, and an end.
    class Parts {
    public:
        virtual ~Parts() = default;
        virtual void PartBegin(const std::string& inHeaderBlock) = 0;
        virtual void PartData(const char* inData, size_t inLength) = 0;
        virtual void PartEnd() = 0;
    };

    static constexpr size_t kMaxHeaderBlock = 65536;

    // The boundary a content type names ("boundary=", quoted or not); empty when none.
    static std::string BoundaryOf(const char* inContentType);

    explicit MultipartReader(std::string inBoundary);

    // Throws kAssertErr for a part header block longer than kMaxHeaderBlock.
    void Feed(const char* inData, size_t inLength, Parts& ioParts);
    // The body has ended: a part still open ends with what it received.
    void Finish(Parts& ioParts);

private:
    enum EState { kPreamble, kAfterDelimiter, kHeaders, kData, kEpilogue };

    // Where the next delimiter begins in mPending (its "--"), from inFrom on; inAtStart lets it
    // open the text without a line end before it. npos when there is none yet; outMore when
    // one may be completed by the next bytes.
    size_t FindDelimiter(size_t inFrom, bool inAtStart, bool& outMore) const;
    // Runs the states over mPending as far as it allows.
    void Run(Parts& ioParts);

    std::string mDelimiter;  // "--" + boundary
    std::string mPending;    // bytes not yet decided on
    EState mState = kPreamble;
    bool mInPart = false;
    bool mAtBodyStart = true;  // mPending still begins where the body began
};
