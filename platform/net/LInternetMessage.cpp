/*
 * Splits received bytes into header block and body, and extracts field values and the status code
 * from the text. The caller hands its buffer to SetPartialMessage after each arrival; once the end
 * of the header is found, mHeaderComplete sends later pieces straight to the body. ResetMessage
 * must come before the next message, or that message's header would land in the old body.
 */
#include "platform/net/LInternetMessage.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

LInternetMessage::LInternetMessage() = default;

LInternetMessage::~LInternetMessage() = default;

void LInternetMessage::ResetMessage() {
    mHeader.clear();
    mHeaderComplete = false;
    mBody.ResetBuffer();
}

void LInternetMessage::SetPartialMessage(LDynamicBuffer& ioBuffer) {
    const std::string bytes = ioBuffer.GetBytes();
    if (mHeaderComplete) {
        mBody.Append(bytes.data(), SInt64(bytes.size()));
        ioBuffer.ResetBuffer();
        return;
    }
    // The block ends at the first empty line, with CR LF or a bare LF.
    size_t end = std::string::npos;
    // In "A: b\r\n\r\n" the LF at 5 is followed by CR at 6 and LF at 7, so end is 8. An incomplete
    // block stays in the buffer and is searched afresh next time.
    for (size_t lf = bytes.find('\n'); lf != std::string::npos; lf = bytes.find('\n', lf + 1)) {
        size_t next = lf + 1;
        if (next < bytes.size() && bytes[next] == '\r') ++next;
        if (next < bytes.size() && bytes[next] == '\n') {
            end = next + 1;
            break;
        }
    }
    // The loop needs an LF before the empty line, so a block that is nothing but the empty line is
    // recognised here.
    if (end == std::string::npos && (bytes.starts_with("\r\n") || bytes.starts_with("\n")))
        end = bytes[0] == '\r' ? 2 : 1;  // no fields at all
    if (end == std::string::npos) return;
    mHeader = bytes.substr(0, end);
    mHeaderComplete = true;
    mBody.Append(bytes.data() + end, SInt64(bytes.size() - end));
    ioBuffer.ResetBuffer();
}

std::optional<std::string> LInternetMessage::GetArbitraryField(std::string_view inName) const {
    std::optional<std::string> value;
    size_t start = 0;
    while (start < mHeader.size()) {
        size_t end = mHeader.find('\n', start);
        if (end == std::string::npos) end = mHeader.size();
        std::string_view line(mHeader.data() + start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        start = end + 1;
        if (line.empty()) break;
        if ((line[0] == ' ' || line[0] == '\t')) {
            // A continuation of the field found last; a line of blanks alone adds nothing.
            const size_t text = line.find_first_not_of(" \t");
            if (value && text != std::string_view::npos) *value += " " + std::string(line.substr(text));
            continue;
        }
        // The scan goes on past the match only to collect continuation lines; the first of several
        // fields with the same name wins.
        if (value) break;
        const size_t colon = line.find(':');
        // The colon must stand exactly where the name ends, so "Content" does not match
        // "Content-Type".
        if (colon == std::string_view::npos || colon != inName.size() ||
            strncasecmp(line.data(), inName.data(), inName.size()) != 0)
            continue;
        std::string_view text = line.substr(colon + 1);
        const size_t first = text.find_first_not_of(" \t");
        value = first == std::string_view::npos ? std::string() : std::string(text.substr(first));
    }
    if (value) {
        const size_t last = value->find_last_not_of(" \t");
        value->erase(last == std::string::npos ? 0 : last + 1);
    }
    return value;
}

void LHTTPResponse::SetResponse(const char* inLine) {
    const char* lf = inLine != nullptr ? std::strchr(inLine, '\n') : nullptr;
    if (lf == nullptr) return;
    mStatusLine.assign(inLine, size_t(lf - inLine));
    // The code is three digits after the version and its blanks; anything else ("-200", twenty
    // digits) is no code at all.
    size_t at = mStatusLine.find(' ');
    if (at == std::string::npos) return;
    // From here on a malformed number leaves 0, not the code of an earlier response.
    mCode = 0;
    while (at < mStatusLine.size() && mStatusLine[at] == ' ') ++at;
    SInt32 code = 0;
    size_t digits = 0;
    // Up to four digits are taken so that a number that is too long shows itself: "2000" counts
    // four and is refused.
    for (; at < mStatusLine.size() && mStatusLine[at] >= '0' && mStatusLine[at] <= '9' && digits < 4; ++at, ++digits)
        code = code * 10 + (mStatusLine[at] - '0');
    const bool ended =
        at == mStatusLine.size() || mStatusLine[at] == ' ' || mStatusLine[at] == '\t' || mStatusLine[at] == '\r';
    if (digits == 3 && ended) mCode = code;
}

void LHTTPResponse::ResetResponse() {
    mStatusLine.clear();
    mCode = 0;
    mMessage.ResetMessage();
}
