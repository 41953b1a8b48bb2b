/*
 * Writes requests, responses and errors as text records to one shared log file. The Write
 * overloads for these build a whole record in a string, starting with LogHead, pass header blocks
 * and URLs through the hiding functions, and hand the result to LogAppend. Open and Close count
 * the holders of the file: the first Open creates the stream and the last Close frees it. The
 * hidden query names live in a separate list under its own lock, filled by HideQueryField and read
 * whenever a URL is written.
 */
#include "net/http/ProtocolFile.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <memory>
#include <mutex>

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

// Set only once Open has fully succeeded, so a non-null stream means the file is open and private.
std::unique_ptr<LFileStream> sLogFile;

// The password fields forms sent in URLs, oldest first; a page submitting forms of ever new
// names pushes the oldest out rather than growing the list without end.
constexpr size_t kMaxHiddenFields = 256;
std::mutex sHiddenLock;
std::deque<std::string> sHiddenFields;

bool IsHiddenQueryField(std::string_view inName) {
    std::lock_guard<std::mutex> hold(sHiddenLock);
    return std::find(sHiddenFields.begin(), sHiddenFields.end(), inName) != sHiddenFields.end();
}

// inName equals one of inNames, ignoring ASCII case.
template <size_t N>
bool IsOneOf(std::string_view inName, const std::string_view (&inNames)[N]) {
    // Only inName is lowered, so the names in the table must be written in lower case. The sizes
    // are compared first, which keeps std::equal from reading past the end of inName.
    return std::any_of(std::begin(inNames), std::end(inNames), [&](std::string_view name) {
        return name.size() == inName.size() && std::equal(name.begin(), name.end(), inName.begin(), [](char a, char b) {
                   return a == std::tolower(static_cast<unsigned char>(b));
               });
    });
}

bool IsSecretField(std::string_view inName) {
    static const std::string_view kSecret[] = {"authorization", "proxy-authorization", "cookie", "set-cookie"};
    return IsOneOf(inName, kSecret);
}

bool IsURLField(std::string_view inName) {
    static const std::string_view kURL[] = {"referer", "location", "content-location"};
    return IsOneOf(inName, kURL);
}

// What the record would write, or nothing while logging is off or the file is closed.
bool IsLogging() { return Preferences::sProtocolFile != 0 && sLogFile != nullptr; }

// Appends a whole record at once: records of two downloads never mix.
void LogAppend(const std::string& inRecord) {
    if (!IsLogging() || inRecord.empty()) return;
    try {
        // Empty can cut the file to zero through a stream of its own while this one is open, so
        // each record seeks the end anew.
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
    // The date is a Pascal string: when[0] holds its length and the text starts at when + 1. The
    // leading line end sets the head off from a record that ended without one.
    return std::string(kLineEnd) + "Thread #" + std::to_string(inDownload) + " (" +
           std::string(reinterpret_cast<const char*>(when + 1), when[0]) + "): " + kLineEnd + kLineEnd;
}

std::string LogBlock(std::string_view inBlock) {
    std::string text;
    text.reserve(inBlock.size() + 2);
    for (size_t at = 0; at < inBlock.size(); at += kLogPiece)
        for (char c : inBlock.substr(at, kLogPiece)) {
            // Where char is signed, bytes from 128 up would be negative and count as control
            // bytes; the cast lets them through unchanged.
            const auto byte = static_cast<unsigned char>(c);
            text += byte < 32 && c != '\r' && c != '\n' && c != '\t' ? '.' : c;
        }
    return text + kLineEnd;
}

}  // namespace

SInt16 ProtocolFile::sNumOpen = 0;

OSErr ProtocolFile::Open() {
    // Later holders share the stream already open. Each failure below resets the count to 0, so
    // the next Open tries the file again.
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
    // Tested before the stream is opened, so that a missing file is reported instead of made.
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
    // A failed Open leaves the count at 0; a Close that follows it must not push the count below
    // zero.
    if (sNumOpen == 0) return;
    if (--sNumOpen == 0) sLogFile.reset();
}

std::string ProtocolFile::HideSecrets(std::string_view inBlock) {
    std::string text;
    size_t start = 0;
    while (start < inBlock.size()) {
        size_t end = inBlock.find('\n', start);
        // The line keeps its "\n", so lines copied unchanged keep their own line ends; a last line
        // without one runs to the block's end.
        end = end == std::string_view::npos ? inBlock.size() : end + 1;
        std::string_view line = inBlock.substr(start, end - start);
        const size_t colon = line.find(':');
        // A line without a colon, such as the status line, gets an empty name and is copied as it
        // is.
        std::string_view name = colon == std::string_view::npos ? std::string_view() : line.substr(0, colon);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
        if (!name.empty() && IsSecretField(name)) {
            // The field's name and colon stay visible: "Cookie : a=b" becomes "Cookie : [not
            // recorded]". The blanks before the colon were trimmed from name only, so the field is
            // still recognized.
            text.append(line.substr(0, colon + 1));
            text += ' ';
            text.append(kHidden);
            text += kLineEnd;
        } else if (!name.empty() && IsURLField(name)) {
            text.append(line.substr(0, colon + 1));
            const std::string_view value = line.substr(colon + 1);
            // Splits off the line end so that it doesn't count as part of the URL. For a value of
            // nothing but CR LF, find_last_not_of gives npos, which wraps to 0 when 1 is added,
            // and nothing is kept.
            const size_t kept = std::min(value.find_last_not_of("\r\n") + 1, value.size());
            text += HideURLSecrets(value.substr(0, kept));
            text.append(value.substr(kept));
        } else {
            text.append(line);
        }
        start = end;
    }
    return text;
}

std::string ProtocolFile::HideURLSecrets(std::string_view inURL) {
    std::string text(inURL);
    // The user-info's password: between the first ":" and the last "@" of the authority.
    if (const size_t scheme = text.find("://"); scheme != std::string::npos) {
        const size_t start = scheme + 3;
        const size_t end = std::min(text.find_first_of("/?#", start), text.size());
        const size_t at = text.rfind('@', end - 1);
        if (at != std::string::npos && at >= start) {
            const size_t colon = text.find(':', start);
            // In "ann@host:80" the first colon comes after the "@" and belongs to the port, so
            // nothing is replaced; with no colon npos fails the test as well.
            if (colon < at) text.replace(colon + 1, at - colon - 1, kHidden);
        }
    }
    // Looked up after the password was replaced, since that changes the text's length and every
    // later position.
    const size_t query = text.find('?');
    if (query == std::string::npos) return text;
    const size_t fragment = std::min(text.find('#', query), text.size());
    std::string hidden = text.substr(0, query + 1);
    // With "pw" hidden, "/f?u=ann&pw=x#t" has its query at 2 and its fragment at 13. The first
    // pass copies "u=ann" and its "&", the second writes "pw=[not recorded]", and the fragment is
    // added after the loop. The last field ends at the fragment, so it gets no separator.
    for (size_t at = query + 1; at <= fragment;) {
        const size_t end = std::min(text.find_first_of("&;", at), fragment);
        const std::string_view field = std::string_view(text).substr(at, end - at);
        const size_t equals = field.find('=');
        if (equals != std::string_view::npos && IsHiddenQueryField(field.substr(0, equals))) {
            hidden.append(field.substr(0, equals + 1));
            hidden.append(kHidden);
        } else {
            hidden.append(field);
        }
        if (end < fragment) hidden += text[end];
        at = end + 1;
    }
    return hidden + text.substr(fragment);
}

void ProtocolFile::HideQueryField(std::string_view inEncodedName) {
    // IsHiddenQueryField takes sHiddenLock itself, so it has to return before the lock is taken
    // below: a std::mutex must not be locked twice by one thread.
    if (inEncodedName.empty() || IsHiddenQueryField(inEncodedName)) return;
    std::lock_guard<std::mutex> hold(sHiddenLock);
    if (sHiddenFields.size() == kMaxHiddenFields) sHiddenFields.pop_front();
    sHiddenFields.emplace_back(inEncodedName);
}

void ProtocolFile::Write(long inDownload, const char* inHost, UInt16 inPort, const char* inPath,
                         const LHTTPMessage& inMessage, EHTTPMethod inMethod) {
    // LogAppend makes the same test; making it here first saves building a record that would be
    // thrown away.
    if (!IsLogging()) return;
    std::string record = LogHead(inDownload);
    record += std::string("Connecting to ") + (inHost ? inHost : "") + "  Port: " + std::to_string(inPort) + kLineEnd;
    switch (inMethod) {
        case kHTTPGet: record += "GET "; break;
        case kHTTPHead: record += "HEAD "; break;
        case kHTTPPost: record += "POST "; break;
        default: break;
    }
    record += HideURLSecrets(inPath ? inPath : "") + " " + (Preferences::sHTTP11 ? "HTTP/1.1" : "HTTP/1.0") + kLineEnd;
    // Secrets are hidden while the header lines are still as built, before LogBlock rewrites
    // control bytes and adds its line end.
    record += LogBlock(HideSecrets(inMessage.BuildHeader()));
    const std::string& body = inMessage.GetMessageBody();
    // An empty body still adds its line end, so the record closes with a blank line.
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
    // No line end is needed here because the next record's head begins with one.
    LogAppend(LogHead(inDownload) + "Exception/Error " + std::to_string(inError));
}

void ProtocolFile::WriteHead(long inDownload) {
    if (IsLogging()) LogAppend(LogHead(inDownload));
}

void ProtocolFile::Write(std::string_view inText, bool inLineEnd) {
    // The text is written as given, with nothing hidden: a caller that passes headers or URLs has
    // to run HideSecrets or HideURLSecrets over them first. The same holds for WriteBlock, which
    // only replaces control bytes.
    if (IsLogging()) LogAppend(std::string(inText) + (inLineEnd ? kLineEnd : ""));
}

void ProtocolFile::WriteBlock(std::string_view inBlock) {
    if (IsLogging()) LogAppend(LogBlock(inBlock));
}
