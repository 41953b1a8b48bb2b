#include "net/http/ProtocolFile.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "foundation/DateTools.h"
#include "foundation/settings/Preferences.h"
#include "platform/files/Files.h"
#include "platform/files/PrivateFiles.h"
#include "platform/framework/LException.h"
#include "platform/framework/LFileStream.h"
#include "platform/net/LHTTPMessage.h"
#include "platform/net/LInternetMessage.h"
#include "platform/toolbox/Clock.h"

namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr size_t kLogPiece = 250;  // a block is copied in pieces of this many bytes
constexpr std::string_view kHidden = "[not recorded]";

std::unique_ptr<LFileStream> sLogFile;

bool IsSecretField(std::string_view inName) {
    static const std::string_view kSecret[] = {"authorization", "proxy-authorization", "cookie", "set-cookie"};
    return std::any_of(std::begin(kSecret), std::end(kSecret), [&](std::string_view secret) {
        return secret.size() == inName.size() &&
               std::equal(secret.begin(), secret.end(), inName.begin(), [](char a, char b) {
                   return a == std::tolower(static_cast<unsigned char>(b));
               });
    });
}

// What the record would write, or nothing while logging is off or the file is closed.
bool IsLogging() { return Preferences::sProtocolFile != 0 && sLogFile != nullptr; }

// Appends a whole record at once: records of two downloads never mix.
void LogAppend(const std::string& inRecord) {
    if (!IsLogging() || inRecord.empty()) return;
    try {
        sLogFile->SetMarker(0, streamFrom_End);
        SInt64 count = SInt64(inRecord.size());
        (void)sLogFile->PutBytes(inRecord.data(), count);
    } catch (const LException&) {
        // A full disk loses this record; the browsing it describes goes on.
    }
}

std::string LogHead(long inDownload) {
    Str255 when = {0};
    MacDateToString(GetDateTime64(), when, true);
    return std::string(kLineEnd) + "Thread #" + std::to_string(inDownload) + " (" +
           std::string(reinterpret_cast<const char*>(when + 1), when[0]) + "): " + kLineEnd + kLineEnd;
}

std::string LogBlock(std::string_view inBlock) {
    std::string text;
    text.reserve(inBlock.size() + 2);
    for (size_t at = 0; at < inBlock.size(); at += kLogPiece)
        for (char c : inBlock.substr(at, kLogPiece)) {
            const auto byte = static_cast<unsigned char>(c);
            text += byte < 32 && c != '\r' && c != '\n' && c != '\t' ? '.' : c;
        }
    return text + kLineEnd;
}

}  // namespace

SInt16 ProtocolFile::sNumOpen = 0;

OSErr ProtocolFile::Open() {
    if (++sNumOpen > 1) return noErr;
    const FSSpec& path = Preferences::sProtocolFilePath;
    if (path.GetPath().empty()) {
        sNumOpen = 0;
        return fnfErr;
    }
    try {
        auto file = std::make_unique<LFileStream>(path);
        file->OpenDataFork(fsRdWrPerm);
        // What it records is the user's alone.
        if (const OSErr err = FSpMakePrivate(path); err != noErr) {
            sNumOpen = 0;
            return err;
        }
        file->SetMarker(0, streamFrom_End);
        sLogFile = std::move(file);
    } catch (const LException& e) {
        sNumOpen = 0;
        return OSErr(e.GetErrorCode());
    }
    return noErr;
}

OSErr ProtocolFile::Empty() {
    const FSSpec& path = Preferences::sProtocolFilePath;
    if (path.GetPath().empty() || !FSpExists(path)) return fnfErr;
    try {
        LFileStream file(path);
        file.OpenDataFork(fsRdWrPerm);
        file.SetLength(0);
    } catch (const LException& e) {
        return OSErr(e.GetErrorCode());
    }
    return FSpMakePrivate(path);
}

void ProtocolFile::Close() {
    if (sNumOpen == 0) return;
    if (--sNumOpen == 0) sLogFile.reset();
}

std::string ProtocolFile::HideSecrets(std::string_view inBlock) {
    std::string text;
    size_t start = 0;
    while (start < inBlock.size()) {
        size_t end = inBlock.find('\n', start);
        end = end == std::string_view::npos ? inBlock.size() : end + 1;
        std::string_view line = inBlock.substr(start, end - start);
        const size_t colon = line.find(':');
        std::string_view name = colon == std::string_view::npos ? std::string_view() : line.substr(0, colon);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
        if (!name.empty() && IsSecretField(name)) {
            text.append(line.substr(0, colon + 1));
            text += ' ';
            text.append(kHidden);
            text += kLineEnd;
        } else {
            text.append(line);
        }
        start = end;
    }
    return text;
}

void ProtocolFile::Write(long inDownload, const char* inHost, UInt16 inPort, const char* inPath,
                         const LHTTPMessage& inMessage, EHTTPMethod inMethod) {
    if (!IsLogging()) return;
    std::string record = LogHead(inDownload);
    record += std::string("Connecting to ") + (inHost ? inHost : "") + "  Port: " + std::to_string(inPort) + kLineEnd;
    switch (inMethod) {
        case kHTTPGet: record += "GET "; break;
        case kHTTPHead: record += "HEAD "; break;
        case kHTTPPost: record += "POST "; break;
        default: break;
    }
    record += std::string(inPath ? inPath : "") + " " + (Preferences::sHTTP11 ? "HTTP/1.1" : "HTTP/1.0") + kLineEnd;
    record += LogBlock(HideSecrets(inMessage.BuildHeader()));
    const std::string& body = inMessage.GetMessageBody();
    if (body.empty())
        record += LogBlock(body);
    else
        record += LogBlock("[" + std::to_string(body.size()) + " bytes of the request's body not recorded]");
    LogAppend(record);
}

void ProtocolFile::Write(long inDownload, LHTTPResponse& inResponse) {
    if (!IsLogging()) return;
    std::string record = LogHead(inDownload);
    record += "Response: " + std::to_string(inResponse.GetResponseCode()) + kLineEnd;
    record += LogBlock(HideSecrets(inResponse.GetReturnMessage().GetInternalHeaderString()));
    LogAppend(record);
}

void ProtocolFile::Write(long inDownload, long inError) {
    if (!IsLogging()) return;
    LogAppend(LogHead(inDownload) + "Exception/Error " + std::to_string(inError));
}

void ProtocolFile::WriteHead(long inDownload) {
    if (IsLogging()) LogAppend(LogHead(inDownload));
}

void ProtocolFile::Write(std::string_view inText, bool inLineEnd) {
    if (IsLogging()) LogAppend(std::string(inText) + (inLineEnd ? kLineEnd : ""));
}

void ProtocolFile::WriteBlock(std::string_view inBlock) {
    if (IsLogging()) LogAppend(LogBlock(inBlock));
}
