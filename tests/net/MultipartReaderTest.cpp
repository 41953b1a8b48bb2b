// The multipart splitter on bodies of every shape, fed whole and one byte at a time so that
// every delimiter crosses a piece boundary.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/http/MultipartReader.h"
#include "platform/framework/LException.h"
#include "platform/net/NetErrors.h"

namespace {

// Turns the reader's calls into one string per part, such as "A: 1|first", and checks that they
// come in order: a begin, any number of data calls, then an end before the next begin.
class Recorder : public MultipartReader::Parts {
public:
    void PartBegin(const std::string& inHeaderBlock) override {
        EXPECT_FALSE(open);
        open = true;
        parts.push_back(inHeaderBlock + "|");
    }
    void PartData(const char* inData, size_t inLength) override {
        EXPECT_TRUE(open);
        // Data for one part may come in many pieces, so it is appended. PartBegin has already
        // added the string that back() refers to.
        parts.back().append(inData, inLength);
    }
    void PartEnd() override {
        EXPECT_TRUE(open);
        open = false;
    }
    std::vector<std::string> parts;  // header block, "|", data
    bool open = false;
};

std::vector<std::string> Split(const std::string& inBody, bool inByteByByte) {
    MultipartReader reader("b0und");
    Recorder recorder;
    if (inByteByByte)
        for (char c : inBody) reader.Feed(&c, 1, recorder);
    else
        reader.Feed(inBody.data(), inBody.size(), recorder);
    // A body may stop without a close delimiter, or right after one with no line end, so the
    // reader needs this call to settle what is still pending and end an open part.
    reader.Finish(recorder);
    EXPECT_FALSE(recorder.open);
    return recorder.parts;
}

}  // namespace

TEST(MultipartReader, SplitsBodiesOfEveryShape) {
    using Parts = std::vector<std::string>;
    struct Case {
        const char* name;
        std::string body;
        Parts parts;
    };
    // The line break before a delimiter belongs to the delimiter, so "one\r\n--b0und" gives "one",
    // and a part with only that break is empty. A delimiter must start a line and be followed by
    // nothing but padding or the closing dashes: "--b0undy" stays data. Whatever follows the close
    // delimiter is ignored, even if it looks like a part.
    const Case cases[] = {
        {"preamble, two parts, epilogue",
         "ignored\r\n--b0und\r\nContent-Type: text/plain\r\n\r\none\r\n--b0und\r\nX: 1\r\nY: "
         "2\r\n\r\ntwo\r\n--b0und--\r\n"
         "--b0und\r\nnot a part\r\n\r\n",
         Parts{"Content-Type: text/plain|one", "X: 1\r\nY: 2|two"}},
        {"bare LF line ends, padding after a delimiter", "--b0und  \nA: 1\n\nfirst\n--b0und\t\n\nsecond\n--b0und--",
         Parts{"A: 1|first", "|second"}},
        {"data that nearly holds the delimiter", "--b0und\r\n\r\nx\r\n--b0un\r\n-b0und\r\n--b0undy\r\n--b0und--",
         Parts{"|x\r\n--b0un\r\n-b0und\r\n--b0undy"}},
        {"no close delimiter: the open part ends with the body", "--b0und\r\n\r\ncut off", Parts{"|cut off"}},
        {"no delimiter at all", "just text", Parts{}},
        {"a delimiter inside a preamble line is none", "long preamble text--b0und\r\nX\r\n\r\n", Parts{}},
        {"an empty part", "--b0und\r\n\r\n\r\n--b0und--", Parts{"|"}},
        // A body that opens with a longer word is no delimiter, and the reader goes on past it.
        {"the body opens with the boundary and more", "--b0undX", Parts{}},
        {"a longer word first, then the delimiter", "--b0undX\r\n--b0und\r\n\r\nlate\r\n--b0und--", Parts{"|late"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Split(c.body, false), c.parts);
        // Byte by byte, the reader must hold back a possible delimiter across calls and give it
        // out as data if it turns out not to be one.
        EXPECT_EQ(Split(c.body, true), c.parts);
    }
}

TEST(MultipartReader, BoundaryComesFromTheContentType) {
    EXPECT_EQ(MultipartReader::BoundaryOf("multipart/mixed; boundary=abc; x=1"), "abc");
    // Quotes protect the space and the semicolon, which would otherwise end the value, and the
    // parameter name matches in any case.
    EXPECT_EQ(MultipartReader::BoundaryOf("multipart/mixed; BOUNDARY=\"a b;c\""), "a b;c");
    EXPECT_EQ(MultipartReader::BoundaryOf("multipart/mixed"), "");
}

TEST(MultipartReader, AnEndlessPartHeaderIsRefused) {
    MultipartReader reader("b");
    Recorder recorder;
    // No blank line ever ends this header, and its length passes kMaxHeaderBlock, so the reader
    // has to give up instead of collecting more.
    const std::string body = "--b\r\nX: " + std::string(MultipartReader::kMaxHeaderBlock + 10, 'x');
    try {
        reader.Feed(body.data(), body.size(), recorder);
        FAIL() << "no error";
    } catch (const LException& e) {
        EXPECT_EQ(e.GetErrorCode(), kAssertErr);
    }
    // PartBegin gets a complete header block, so the refused part was never announced.
    EXPECT_TRUE(recorder.parts.empty());
}
