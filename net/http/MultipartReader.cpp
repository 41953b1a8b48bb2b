/*
 * Cuts a multipart body into parts with a state machine that works on one buffer. Feed appends the
 * new bytes to mPending and Run consumes them, state by state, until the bytes at hand can't
 * settle the next step. What stays in mPending is looked at again on the next Feed, so a delimiter
 * or header block may be split anywhere between calls. Finish closes a part left open and moves to
 * the epilogue, after which Feed ignores its input.
 */
#include "net/http/MultipartReader.h"

#include <cstring>

#include "foundation/cstringtools.h"
#include "platform/framework/LException.h"
#include "platform/net/NetErrors.h"

std::string MultipartReader::BoundaryOf(const char* inContentType) {
    if (inContentType == nullptr) return std::string();
    const char* at = stristr(inContentType, "boundary=");
    if (at == nullptr) return std::string();
    // Steps over the nine characters of "boundary=". A quoted value runs to the closing quote and
    // may hold blanks or ";", which would end an unquoted one.
    at += 9;
    std::string boundary;
    if (*at == '"') {
        ++at;
        while (*at != '\0' && *at != '"') boundary += *at++;
    } else {
        while (*at != '\0' && *at != ';' && *at != ' ' && *at != '\t' && *at != '\r' && *at != '\n') boundary += *at++;
    }
    return boundary;
}

// The caller passes the boundary as the content type names it; the two leading dashes are added
// here.
MultipartReader::MultipartReader(std::string inBoundary) : mDelimiter("--" + std::move(inBoundary)) {}

void MultipartReader::Feed(const char* inData, size_t inLength, Parts& ioParts) {
    if (mState == kEpilogue) return;
    mPending.append(inData, inLength);
    Run(ioParts);
}

void MultipartReader::Finish(Parts& ioParts) {
    if (mState == kData && !mPending.empty()) ioParts.PartData(mPending.data(), mPending.size());
    mPending.clear();
    // mInPart is cleared before PartEnd, so a second Finish doesn't report the same part's end
    // again.
    if (mInPart) {
        mInPart = false;
        ioParts.PartEnd();
    }
    mState = kEpilogue;
}

size_t MultipartReader::FindDelimiter(size_t inFrom, bool inAtStart, bool& outMore) const {
    outMore = false;
    for (size_t from = inFrom;;) {
        size_t at;
        // Only the very start of the body may hold a delimiter without a line end before it. After
        // a false start there, from is 1 and the search below takes over.
        if (inAtStart && from == 0 && mPending.compare(0, mDelimiter.size(), mDelimiter) == 0) {
            at = 0;
        } else {
            const size_t found = mPending.find("\n" + mDelimiter, from);
            if (found == std::string::npos) return std::string::npos;
            // Steps over the "\n" of the match, so the result points at the delimiter's first "-"
            // in both branches.
            at = found + 1;
        }
        // A delimiter line goes on with "--", blanks or its line end; "--boundaryX" is text.
        const size_t after = at + mDelimiter.size();
        // The delimiter is complete but the byte that decides about it hasn't arrived. With
        // boundary "B", a buffer ending in "\n--B" may go on as "--B\r\n" or as the text "--Bx",
        // so the caller must wait.
        if (after >= mPending.size()) {
            outMore = true;
            return std::string::npos;
        }
        const char c = mPending[after];
        if (c == '-' || c == ' ' || c == '\t' || c == '\r' || c == '\n') return at;
        from = at + 1;  // past this false start, so that every pass moves on
    }
}

void MultipartReader::Run(Parts& ioParts) {
    for (;;) {
        switch (mState) {
            case kPreamble: {
                // The first delimiter opens the body's first line or follows a line end.
                bool more = false;
                const size_t found = FindDelimiter(0, mAtBodyStart, more);
                if (found == std::string::npos) {
                    // Keep only what could still be the start of a delimiter.
                    const size_t keep = mDelimiter.size() + 2;
                    // While a delimiter awaits its deciding byte nothing is dropped. Otherwise the
                    // front goes, which keeps a long preamble from piling up, and mAtBodyStart
                    // must fall with it, or text in mid-preamble could pass for the body's first
                    // line.
                    if (!more && mPending.size() > keep) {
                        mPending.erase(0, mPending.size() - keep);
                        mAtBodyStart = false;
                    }
                    return;
                }
                mPending.erase(0, found + mDelimiter.size());
                mState = kAfterDelimiter;
                break;
            }
            case kAfterDelimiter: {
                // Two bytes are needed to tell the close delimiter's "--" from a line end or
                // padding.
                if (mPending.size() < 2) return;
                if (mPending.compare(0, 2, "--") == 0) {
                    mState = kEpilogue;  // the close delimiter: the rest is the epilogue
                    mPending.clear();
                    return;
                }
                // Transport padding up to the delimiter line's end.
                const size_t end = mPending.find('\n');
                if (end == std::string::npos) {
                    if (mPending.size() > kMaxHeaderBlock) ThrowOSErr(kAssertErr);
                    return;
                }
                mPending.erase(0, end + 1);
                mState = kHeaders;
                break;
            }
            case kHeaders: {
                // An empty header block is just the empty line.
                size_t blockEnd = std::string::npos;
                size_t dataStart = 0;
                if (mPending.compare(0, 2, "\r\n") == 0) {
                    blockEnd = 0;
                    dataStart = 2;
                } else if (mPending.compare(0, 1, "\n") == 0) {
                    blockEnd = 0;
                    dataStart = 1;
                } else {
                    const size_t crlf = mPending.find("\r\n\r\n");
                    const size_t lf = mPending.find("\n\n");
                    // Whichever empty line comes first ends the block, so a CR LF pair further on
                    // in the data can't swallow the start of a part whose header uses bare LFs.
                    if (crlf != std::string::npos && (lf == std::string::npos || crlf + 1 <= lf)) {
                        blockEnd = crlf;
                        dataStart = crlf + 4;
                    } else if (lf != std::string::npos) {
                        blockEnd = lf;
                        dataStart = lf + 2;
                    }
                }
                if (blockEnd == std::string::npos) {
                    if (mPending.size() > kMaxHeaderBlock) ThrowOSErr(kAssertErr);
                    return;
                }
                // The header is copied out before the erase, which also leaves mPending starting
                // at the part's first data byte.
                const std::string header = mPending.substr(0, blockEnd);
                mPending.erase(0, dataStart);
                mState = kData;
                mInPart = true;
                ioParts.PartBegin(header);
                break;
            }
            case kData: {
                bool more = false;
                const size_t found = FindDelimiter(0, false, more);
                if (found == std::string::npos) {
                    // Everything but what could be the start of the next delimiter is data.
                    const size_t keep = mDelimiter.size() + 3;
                    if (mPending.size() > keep) {
                        const size_t count = mPending.size() - keep;
                        // The pointer leads into mPending and is good only during the call, since
                        // the erase follows; a receiver must copy what it wants to keep.
                        ioParts.PartData(mPending.data(), count);
                        mPending.erase(0, count);
                    }
                    return;
                }
                // The line end before the delimiter is the delimiter's.
                const size_t lineEnd = found - 1;
                // For "abc\r\n--B\r\n" found is 5 and lineEnd 4; the CR at 3 is dropped too, so
                // dataEnd is 3 and "abc" is delivered. FindDelimiter was called without inAtStart,
                // so found is at least 1 here.
                const size_t dataEnd = lineEnd > 0 && mPending[lineEnd - 1] == '\r' ? lineEnd - 1 : lineEnd;
                if (dataEnd > 0) ioParts.PartData(mPending.data(), dataEnd);
                mPending.erase(0, found + mDelimiter.size());
                mInPart = false;
                ioParts.PartEnd();
                mState = kAfterDelimiter;
                break;
            }
            case kEpilogue: mPending.clear(); return;
        }
    }
}
