/*
 * Turns the text of a server's replies into values: FTPReplyReader gathers lines until one reply
 * is complete, and the parse functions pick a host, port or size out of such a text. The reader
 * keeps state between lines, so Reset must come before each new reply. The stored text begins with
 * the reply's code, which is why the passive-mode parser starts looking at index 3. The parsers
 * report a missing value by their result, while the reader throws.
 */
#include "net/ftp/FTPReply.h"

#include <cctype>
#include <cstdlib>

#include "foundation/AsciiCase.h"
#include "platform/framework/LException.h"
#include "platform/net/NetErrors.h"

namespace {

bool StartsWithCode(std::string_view inLine) {
    return inLine.size() >= 3 && IsAsciiDigit(inLine[0]) && IsAsciiDigit(inLine[1]) && IsAsciiDigit(inLine[2]);
}

}  // namespace

void FTPReplyReader::Reset() {
    mReply = LFTPResponse();
    mLines = 0;
    mMultiLine = false;
}

// The first line's code stays at the front of mReply.text and later lines are compared with it:
// after "220-Hello", neither "220-more" nor "230 x" ends the reply, but "220 Ready" does.
bool FTPReplyReader::AddLine(std::string_view inLine) {
    if (mLines == 0) {
        // "123 text", "123-text" or a bare "123"; anything else is not an FTP reply.
        if (!StartsWithCode(inLine) || (inLine.size() > 3 && inLine[3] != ' ' && inLine[3] != '-'))
            ThrowOSErr(kAssertErr);
        mReply.code = std::strtol(std::string(inLine.substr(0, 3)).c_str(), nullptr, 10);
        mMultiLine = inLine.size() > 3 && inLine[3] == '-';
    } else {
        mReply.text += "\r\n";
    }
    ++mLines;
    mReply.text.append(inLine);
    // Tested before the check for the last line, so a 1001st line is refused even if it would have
    // ended the reply.
    if (mReply.text.size() > kMaxReplyBytes || mLines > kMaxReplyLines)
        ThrowOSErr(kAssertErr);  // a reply that never ends would hold the request for ever
    if (!mMultiLine) return true;
    // The last line of a multi-line reply repeats the code followed by a blank (or nothing).
    return mLines > 1 && inLine.size() >= 3 && inLine.substr(0, 3) == std::string_view(mReply.text).substr(0, 3) &&
           (inLine.size() == 3 || inLine[3] == ' ');
}

bool ParsePassiveReply(std::string_view inText, std::string& outHost, UInt16& outPort) {
    // The six numbers follow the first digit after the code, in or out of parentheses.
    size_t at = inText.size() > 3 ? 3 : inText.size();
    while (at < inText.size() && !IsAsciiDigit(inText[at])) ++at;
    long values[6];
    for (int i = 0; i < 6; ++i) {
        if (at >= inText.size() || !IsAsciiDigit(inText[at])) return false;
        long value = 0;
        int digits = 0;
        // The digit limit keeps value small however long the run is; a fifth digit is caught below
        // as a digit left over.
        while (at < inText.size() && IsAsciiDigit(inText[at]) && digits < 4) {
            value = value * 10 + (inText[at] - '0');
            ++at;
            ++digits;
        }
        if (value > 255 || (at < inText.size() && IsAsciiDigit(inText[at]))) return false;
        values[i] = value;
        if (i < 5) {
            if (at >= inText.size() || inText[at] != ',') return false;
            ++at;
        }
    }
    outHost = std::to_string(values[0]) + "." + std::to_string(values[1]) + "." + std::to_string(values[2]) + "." +
              std::to_string(values[3]);
    // The port comes high byte first: 195,80 gives 195 * 256 + 80 = 50000.
    outPort = UInt16(values[4] * 256 + values[5]);
    return outPort != 0;
}

bool ParseExtendedPassiveReply(std::string_view inText, UInt16& outPort) {
    const size_t open = inText.find('(');
    if (open == std::string_view::npos || open + 4 >= inText.size()) return false;
    const char delimiter = inText[open + 1];
    if (inText[open + 2] != delimiter || inText[open + 3] != delimiter) return false;
    size_t at = open + 4;
    long port = 0;
    int digits = 0;
    // Six digits cannot overflow port; 65536 to 999999 fail the range test, and a seventh digit
    // stands where the delimiter must be.
    while (at < inText.size() && IsAsciiDigit(inText[at]) && digits < 6) {
        port = port * 10 + (inText[at] - '0');
        ++at;
        ++digits;
    }
    if (digits == 0 || port <= 0 || port > 65535 || at >= inText.size() || inText[at] != delimiter) return false;
    outPort = UInt16(port);
    return true;
}

SInt64 ParseTransferSize(std::string_view inText) {
    const size_t bytes = inText.find(" bytes)");
    if (bytes == std::string_view::npos) return -1;
    size_t start = bytes;
    while (start > 0 && IsAsciiDigit(inText[start - 1])) --start;
    // The digits must reach back to a "(", and the test for start == 0 keeps the look at start - 1
    // inside the text. Eighteen digits always fit in 64 bits.
    if (start == bytes || start == 0 || inText[start - 1] != '(' || bytes - start > 18) return -1;
    return std::strtoll(std::string(inText.substr(start, bytes - start)).c_str(), nullptr, 10);
}
