// What an FTP server sends: the input's lines are read as control-connection replies (until
// one is refused), the passive-mode and transfer-size answers among them are read, and the
// whole input is then read as a folder listing and made into its page.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "net/ftp/FTPDirectory.h"
#include "net/ftp/FTPReply.h"
#include "platform/framework/LException.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
    const std::string_view input(reinterpret_cast<const char*>(inData), inSize);
    FTPReplyReader reader;
    size_t at = 0;
    try {
        while (at < input.size()) {
            size_t end = input.find('\n', at);
            if (end == std::string_view::npos) end = input.size();
            std::string_view line = input.substr(at, std::min(end - at, FTPReplyReader::kMaxLine));
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            at = end + 1;
            if (reader.AddLine(line)) {
                const LFTPResponse& reply = reader.GetReply();
                std::string host;
                UInt16 port = 0;
                ParsePassiveReply(reply.text, host, port);
                ParseExtendedPassiveReply(reply.text, port);
                ParseTransferSize(reply.text);
                reader.Reset();
            }
        }
    } catch (const LException&) {
        // refused: the connection would end here
    }
    const std::string page = FTPDirectoryPage("ftp://example.org/pub/", input);
    // No text of the server may open an element of its own.
    if (page.find("<script") != std::string::npos || page.find("<b>") != std::string::npos) __builtin_trap();
    return 0;
}
