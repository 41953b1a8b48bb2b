// The fetchers that need no network: local files and folders (file:), inline data (data:),
// script URLs (javascript:, zeph:), the built-in pages (about:, help:) and the error pages
// of failed requests.

#include "foundation/AsciiCase.h"
#include "net/load/Download.h"

#include <filesystem>
#include <system_error>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/CHandleStream.h"
#include "foundation/DateTools.h"
#include "foundation/FileTools.h"
#include "foundation/OnlineTools.h"
#include "foundation/StringTools.h"
#include "foundation/settings/Preferences.h"
#include "net/load/HTMLText.h"
#include "net/load/LoadServices.h"
#include "net/load/RequestHelper.h"
#include "net/store/WebArchive.h"
#include "net/url/MIMEType.h"
#include "net/url/URLOnlineTools.h"
#include "foundation/StoreFiles.h"
#include "platform/framework/LCommander.h"
#include "platform/framework/LException.h"
#include "platform/framework/LThread.h"
#include "platform/toolbox/PString.h"
#include "platform/files/Files.h"
#include "platform/framework/LFileStream.h"
#include "platform/toolbox/Resources.h"

namespace {

constexpr SInt16 kOKButton = 900;
constexpr SInt16 kLaunchDialog = 161;
constexpr SInt16 kDamagedArchiveItem = 45;  // of the progress strings
constexpr OSType kApplicationType = FOUR_CHAR_CODE("APPL");

// A data: URL larger than this is refused: its text is already in memory once, and the
// decoded copy would double it.
constexpr size_t kMaxDataURLLength = 16 * 1024 * 1024;

// The built-in page texts, by resource number.
enum : SInt16 {
    kTextDefault = 128,
    kTextFileError = 132,
    kTextOffline = 133,
    kTextHelpMissing = 135,
    kTextHelpSiteSettings = 141,
};

constexpr SInt16 kHelpCommandNames = 190;  // pairs: command number, name

std::string IndexedString(SInt16 inList, SInt16 inItem) {
    std::string text;
    GetIndexedString(inList, inItem, text);
    return text;
}

// Replaces the first "@" by inFirst and every later one by inLater.
std::string ReplaceAt(const std::string& inPattern, const std::string& inFirst, const std::string& inLater) {
    std::string text;
    bool replaced = false;
    for (const char c : inPattern) {
        if (c != '@')
            text += c;
        else
            text += replaced ? inLater : inFirst, replaced = true;
    }
    return text;
}

int HexValue(char c) {
    if (IsAsciiDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// %XX (two hexadecimal digits) decoded; any other "%" kept.
std::string PercentDecode(std::string_view inText) {
    std::string out;
    out.reserve(inText.size());
    for (size_t i = 0; i < inText.size(); ++i) {
        if (inText[i] == '%' && i + 2 < inText.size() && HexValue(inText[i + 1]) >= 0 && HexValue(inText[i + 2]) >= 0) {
            out += char(HexValue(inText[i + 1]) * 16 + HexValue(inText[i + 2]));
            i += 2;
        } else {
            out += inText[i];
        }
    }
    return out;
}

std::unique_ptr<LStream> StreamOfText(std::string_view inText) {
    auto stream = std::make_unique<CHandleStream>();
    stream->WriteData(inText.data(), SInt64(inText.size()));
    stream->SetMarker(0, streamFrom_Start);
    return stream;
}

// The text of a built-in page resource, loaded once; TEXT 128 stands in for a missing one, and
// "<title></title>" when even that is missing.
std::string_view PageText(SInt16 inID) {
    std::string_view text;
    if (GetTextResource(inID, text) || GetTextResource(kTextDefault, text)) return text;
    return "<title></title>";
}

}  // namespace

// file: ------------------------------------------------------------------------------------------------

bool Download::GetFromFILE() {
    const std::string reading = IndexedString(kProgressStrings, 15);
    BroadcastMessage(msg_DownloadStatusText, const_cast<char*>(reading.c_str()));
    mReadingShown = true;
    const bool done = ReadFILE();
    if (mReadingShown) EndReadingStatus(false);  // nothing delivered: a program or helper opened the file
    return done;
}

// The local read is over: its status text gives way to the outcome before the final status,
// as an HTTP answer's does ("Loaded", "Failed to load"), or is cleared when nothing came.
void Download::EndReadingStatus(bool inAnswered) {
    if (!mReadingShown) return;
    mReadingShown = false;
    if (!inAnswered)
        BroadcastMessage(msg_DownloadStatusText, const_cast<char*>(""));
    else
        ConnectionStatus(mStatusCode == 200 ? 608 : 609, nullptr);
}

bool Download::ReadFILE() {
    // A remote page may not reach local files, neither by a link nor for its images, sheets
    // or scripts: only typed addresses, bookmarks, the command line and local pages load them.
    if ((!mReferer.empty() && CURL::IsRemote(mReferer.c_str())) ||
        (!mAskerURL.empty() && CURL::IsRemote(mAskerURL.c_str())))
        return FailWithErrorPage();

    FSSpec file;
    if (!mURL.GetFSSpec(file, 0)) return FailWithErrorPage();
    ResolveAliasFile(file);

    if (file.GetPath() == "/") return SendBuiltin(GetLoadServices().VolumesPage()) || FailWithErrorPage();

    // The URL is rebuilt from the file, keeping what followed the path.
    const std::string fragment = mURL.GetFragment();
    const std::string query = mURL.HasQuery() ? std::string(mURL.GetSearchPart()) : std::string();
    const bool hadQuery = mURL.HasQuery();
    mURL.SetURL(file);
    if (hadQuery) mURL.SetSearchPart(query.c_str());
    if (!fragment.empty()) mURL.SetFragment(fragment);

    if (FSpIsFolder(file)) return SendBuiltin(GetLoadServices().FolderPage(mURL)) || FailWithErrorPage();
    // Only plain files are read: a device (/dev/zero) never ends, a pipe blocks the thread
    // already when it is opened, and a dangling alias is nothing.
    std::error_code kindError;
    if (!std::filesystem::is_regular_file(file.GetPath(), kindError)) return FailWithErrorPage();
    SInt64 size = 0;
    if (FSpGetFileSize(file, &size) != noErr) return FailWithErrorPage();
    if (GetLoadServices().IsWebArchive(file)) return OpenWebArchive(file);
    if (RunExternal(file) || OpenInFinder(file)) {
        mStatusCode = 0;
        return true;
    }
    BroadcastMessage(msg_DownloadURLChanged, &mURL);
    return DeliverFile(file) || FailWithErrorPage();
}

bool Download::DeliverFile(const FSSpec& inFile) {
    std::string charset;
    const char* type = MIMEType::GetType(inFile, mPage ? &charset : nullptr, nullptr);
    std::string fullType = type != nullptr ? type : "";
    if (mPage && !charset.empty() && type != nullptr) fullType += ";charset=" + charset;
    SetContentType(fullType.empty() ? nullptr : fullType.c_str());
    mLastModified = GetModificationDate(inFile) + GMTOffset();
    LFileStream stream(inFile);
    try {
        stream.OpenDataFork(fsRdPerm);
    } catch (const LException&) {
        return false;
    }
    mStatusCode = 200;
    SendData(&stream);
    EndReadingStatus(true);
    BroadcastStatus(mStatusCode);
    return true;
}

bool Download::SendBuiltin(std::unique_ptr<LStream> inPage) {
    if (inPage == nullptr) return false;
    mStatusCode = 200;
    SetContentType(mt_texthtml);
    SendData(inPage.get());
    EndReadingStatus(true);
    BroadcastStatus(mStatusCode);
    return true;
}

bool Download::FailWithErrorPage() {
    mStatusCode = 404;
    EndReadingStatus(true);
    if (GetFromInternal(nullptr)) BroadcastStatus(mStatusCode);
    return true;
}

bool Download::OpenWebArchive(const FSSpec& inArchive) {
    const std::optional<std::string> start = WebArchive::StartURL(inArchive);
    CURL page(start ? start->c_str() : "");
    SInt64 modified = 0;
    // The page itself must read: an archive cut short or with a damaged page says so at once
    // instead of reaching for the network.
    if (!start || GetLoadServices().GetArchiveEntry(inArchive, page, modified) == nullptr) {
        mStatusCode = 404;
        EndReadingStatus(true);
        const std::string message =
            EscapeHTML(ReplaceAt(IndexedString(kProgressStrings, kDamagedArchiveItem), inArchive.GetName(), ""));
        const std::string text = "<title>" + message + "</title><h2>" + message + "</h2>";
        SetContentType(mt_texthtml);
        SendData(text.data(), long(text.size()));
        BroadcastStatus(mStatusCode);
        return true;
    }
    mArchive = std::make_unique<FSSpec>(inArchive);
    BroadcastMessage(msg_DownloadFromArchive, mArchive.get());
    mURL.SetURL(page);
    BroadcastMessage(msg_DownloadURLChanged, &mURL);
    return false;
}

bool Download::CheckFILE() {
    const std::string url = mURL.GetURL() != nullptr ? mURL.GetURL() : "";
    GetLoadServices().StartBookmarkCheck(url.c_str());
    FSSpec file;
    SInt64 size = 0;
    const bool exists = mURL.GetFSSpec(file, 0) && FSpGetFileSize(file, &size) == noErr;
    mStatusCode = exists ? 200 : 404;
    mLastModified = exists ? GetModificationDate(file) : 0;
    GetLoadServices().SetBookmarkCheckResults(url.c_str(), mLastModified, mStatusCode);
    return true;
}

bool Download::RunExternal(FSSpec& inFile) {
    if (GetFileType(inFile) != kApplicationType) return false;
    enum Decision { kLaunch, kAsk, kRefuse };
    const bool noReferer = mReferer.empty();
    const bool remote = !noReferer && CURL::IsRemote(mReferer.c_str());
    Decision decision = kAsk;
    switch (Preferences::sSecurePrgStart) {
        case 0:
        case 1: decision = noReferer ? kAsk : remote ? kRefuse : kLaunch; break;
        case 2: decision = kLaunch; break;
        case 3: decision = !noReferer && !remote ? kLaunch : kAsk; break;
        case 4: decision = kAsk; break;
        default: decision = kRefuse; break;
    }
    if (decision == kAsk) decision = GetLoadServices().DialogDo(kLaunchDialog) == kOKButton ? kLaunch : kRefuse;
    if (decision == kLaunch) (void)LaunchApplication(inFile, nullptr);
    return true;
}

bool Download::OpenInFinder(FSSpec& inFile) {
    if (mInline || mSilent || mDownloadManager || GetOnlineToolsHost().IsKioskMode()) return false;
    const char* type = MIMEType::GetType(inFile, nullptr, nullptr);
    if (type == nullptr || MIMEType::IsImage(type) || MIMEType::IsText(type) || MIMEType::IsHTML(type) ||
        MIMEType::IsXML(type) || MIMEType::IsJavaScript(type) || MIMEType::IsCSS(type) || MIMEType::IsPluginData(type))
        return false;
    return IConfigStartHelper(inFile, true, nullptr);
}

// data: ----------------------------------------------------------------------------------------------------

bool Download::GetFromDATA() {
    const char* text = mURL.GetURL();
    const std::string_view all = text != nullptr ? std::string_view(text) : std::string_view();
    const size_t comma = all.find(',');
    if (all.size() < 5 || comma == std::string_view::npos || all.size() > kMaxDataURLLength) return FailWithErrorPage();
    const std::string_view header = all.substr(5, comma - 5);
    const size_t typeEnd = header.find_first_of(",; \t\r\n");
    std::string type(header.substr(0, typeEnd));
    bool base64 = false;
    bool binary = false;
    std::string charset;
    if (typeEnd != std::string_view::npos) {
        size_t start = header.find(';', typeEnd);
        while (start != std::string_view::npos) {
            const size_t end = header.find(';', start + 1);
            std::string parameter;
            for (const char c : header.substr(start + 1, end == std::string_view::npos ? end : end - start - 1))
                if (c != ' ' && c != '\t' && c != '\r' && c != '\n') parameter += c;
            if (_strnicmp(parameter.c_str(), "charset=", 8) == 0)
                charset = parameter.substr(8);
            else if (_strnicmp(parameter.c_str(), "binary", 6) == 0)
                binary = true;
            else if (_strnicmp(parameter.c_str(), "base64", 6) == 0)
                base64 = true;
            start = end;
        }
    }
    if (type.empty()) type = mt_texthtml;
    if (!charset.empty()) type += ";charset=" + charset;
    SetContentType(type.c_str());

    const std::string_view data = all.substr(comma + 1);
    std::string bytes;
    if (base64) {
        const std::string decoded = data.find('%') != std::string_view::npos ? PercentDecode(data) : std::string(data);
        if (!decoded.empty()) {
            long count = 0;
            // A zero byte (from %00) is no Base64 character: the text would end there.
            char* block = decoded.find('\0') == std::string::npos ? Base64Decode(decoded.c_str(), count, true) : nullptr;
            if (block == nullptr) {
                mStatusCode = 0;
                return GetFromInternal("The data: URL holds malformed Base64 data.");
            }
            bytes.assign(block, size_t(count));
            std::free(block);
        }
    } else {
        bytes = binary ? std::string(data) : PercentDecode(data);
    }
    mStatusCode = 200;
    SendData(bytes.data(), long(bytes.size()));
    BroadcastStatus(mStatusCode);
    return true;
}

// javascript:, zeph: -------------------------------------------------------------------------------------

bool Download::GetFromZEPH(bool inZephScheme) {
    mStatusCode = 200;
    void* document = nullptr;
    BroadcastMessage(msg_DownloadAskingDocument, &document);
    if (document == nullptr) {
        mStatusCode = 404;
        return true;
    }
    const char* text = mURL.GetURL();
    const char* colon = text != nullptr ? std::strchr(text, ':') : nullptr;
    const std::string script = PercentDecode(colon != nullptr ? colon + 1 : "");
    // A referer starting with byte 1 marks a script URL the page view opened itself. A zeph:
    // address without a referer was opened by the user (typed, a bookmark, the start page).
    const bool fromPageView = inZephScheme ? mReferer.empty() : !mReferer.empty() && mReferer[0] == 1;
    std::u16string result;
    if (!GetLoadServices().ResolveScriptURL(document, inZephScheme, script.c_str(), fromPageView, result) ||
        result.empty()) {
        // Nothing to show: the page stays; the end of data is still announced.
        mSending = true;
        mStatusCode = 404;
        return true;
    }
    const char* sniffed = MIMEType::GetType(reinterpret_cast<const UniChar*>(result.data()), long(result.size()));
    std::string type;
    if (sniffed != nullptr && _stricmp(sniffed, mt_textplain) == 0)
        type = "text/plain;charset=UTF-16";
    else if (sniffed == nullptr || _strnicmp(sniffed, mt_texthtml, 9) == 0)
        type = "text/html;charset=UTF-16";
    else
        type = sniffed;
    SetContentType(type.c_str());
    SendData(reinterpret_cast<const char*>(result.data()), long(result.size() * 2));
    return true;
}

// Built-in pages and error pages ----------------------------------------------------------------------------

bool Download::GetFromInternal(const char* inDetail) {
    const char* scheme = mURL.GetScheme();
    const std::string url = mURL.GetURL() != nullptr ? mURL.GetURL() : "";
    if (scheme != nullptr && _stricmp(scheme, "about") == 0) {
        mStatusCode = 200;
        GetAboutPage(url.size() > 6 ? url.c_str() + 6 : "");
    } else if (scheme != nullptr && _stricmp(scheme, "help") == 0) {
        mStatusCode = 200;
        if (!GetHelpPage(url.size() > 5 ? url.c_str() + 5 : "")) return false;
    } else if (!mAborted) {
        const EURLType type = mURL.GetSchemeType();
        if (type == kURLFile || (Preferences::sOfflineMode != 0 && mURL.IsRemote())) {
            DownloadNetworkError error;
            error.code = mStatusCode;
            error.host = mURL.GetHost();
            BroadcastMessage(msg_DownloadNetworkError, &error);
            if (mPage) {
                SetContentType(mt_texthtml);
                const std::string_view page = PageText(type == kURLFile ? kTextFileError : kTextOffline);
                SendData(page.data(), long(page.size()));
            } else {
                BroadcastLong(msg_DownloadEndData, mAborted ? 1 : 0);
            }
        } else {
            SInt16 item = 0;
            if (type == kURLFTP)
                item = mStatusCode == 0 ? 34 : 31;
            else if (type == kURLMailto)
                item = mStatusCode == -2 ? 43 : mStatusCode == -1 ? 42 : 22;
            else
                item = mStatusCode == 0 ? 33 : 30;
            std::string message = IndexedString(kProgressStrings, item);
            if (mStatusCode > 0) message += std::to_string(mStatusCode);
            const std::string escaped = EscapeHTML(message);
            std::string page = "<title>" + escaped + "</title><h2>" + escaped + "</h2>";
            if (inDetail != nullptr) page += "<pre>" + EscapeHTML(inDetail) + "</pre>";
            SetContentType(mt_texthtml);
            SendData(page.data(), long(page.size()));
        }
    }
    BroadcastStatus(mStatusCode);
    return true;
}

bool Download::GetAboutPage(const char* inWhat) {
    struct AboutRow {
        const char* prefix;
        SInt16 text;  // 0: a generated page
    };
    static constexpr AboutRow kRows[] = {
        {"mozilla", 129}, {"authors", 130}, {"blank", 131},     {"support", 134}, {"logo", 136},   {"javalogo", 137},
        {"qtlogo", 138},  {"cache", 0},     {"recursion", 139}, {"expired", 42},  {"plugins", 0},
        {"filtered", 0},  {"", 128},
    };
    LoadServices& services = GetLoadServices();
    for (const AboutRow& row : kRows) {
        if (_strnicmp(inWhat, row.prefix, long(std::strlen(row.prefix))) != 0) continue;
        // The browser's own pages (the cache's list, the plug-ins) are the user's, as local
        // files are: a remote page may neither frame nor open them. The empty page and the
        // ones the browser itself puts in a page's frames are everybody's.
        const bool everybodys = std::strcmp(row.prefix, "blank") == 0 || std::strcmp(row.prefix, "recursion") == 0 ||
                                std::strcmp(row.prefix, "filtered") == 0;
        if (!everybodys && ((!mReferer.empty() && CURL::IsRemote(mReferer.c_str())) ||
                            (!mAskerURL.empty() && CURL::IsRemote(mAskerURL.c_str())))) {
            // The page a refused local file shows.
            mStatusCode = 404;
            SetContentType(mt_texthtml);
            const std::string_view refused = PageText(kTextFileError);
            SendData(refused.data(), long(refused.size()));
            return true;
        }
        std::unique_ptr<LStream> page;
        if (std::strcmp(row.prefix, "cache") == 0) {
            page = services.WebCachePage(inWhat);
        } else if (std::strcmp(row.prefix, "plugins") == 0) {
            page = services.PluginsPage();
        } else if (std::strcmp(row.prefix, "filtered") == 0) {
            const char* query = mURL.HasQuery() ? mURL.GetSearchPart() : std::strchr(inWhat, '?');
            if (query != nullptr && *query == '?') ++query;
            page = services.FilteredFramePage(query != nullptr ? query : "");
        } else {
            page = StreamOfText(PageText(row.text));
        }
        if (page == nullptr) page = StreamOfText(PageText(kTextDefault));
        SetContentType(mt_texthtml);
        SendData(page.get());
        return true;
    }
    return true;
}

// The menu command a help page's "help:open=" link names (string list 190 pairs a command
// number with its name); 0 when none does.
static CommandT HelpCommandNamed(std::string_view inName) {
    for (SInt16 item = 1; item < 200; item += 2) {
        const std::string name = IndexedString(kHelpCommandNames, SInt16(item + 1));
        if (name.empty()) break;
        if (name.size() == inName.size() && _strnicmp(name.c_str(), inName.data(), long(name.size())) == 0)
            return CommandT(std::atol(IndexedString(kHelpCommandNames, item).c_str()));
    }
    return 0;
}

bool Download::GetHelpPage(const char* inWhat) {
    if (_strnicmp(inWhat, "open=", 5) == 0) {
        // A help page may open the window it explains; a web page may not drive the menus.
        const bool remote = (!mReferer.empty() && CURL::IsRemote(mReferer.c_str())) ||
                            (!mAskerURL.empty() && CURL::IsRemote(mAskerURL.c_str()));
        // The link's first 11 characters are "open=" and the form of the name ("cmd://").
        const std::string_view rest = std::strlen(inWhat) > 11 ? std::string_view(inWhat + 11) : std::string_view();
        const CommandT command = remote ? 0 : HelpCommandNamed(rest.substr(0, rest.find_first_of("#?")));
        if (command != 0 && LCommander::GetTopCommander() != nullptr) {
            // Windows open on the main thread only: from the download's thread the command goes
            // there and the thread waits until it has run.
            const std::string number = std::to_string(command);
            if (LThread::InMainThread())
                LCommander::GetTopCommander()->ObeyCommand(command, nullptr);
            else if (AddRequest(nullptr, kRequestMenuCommand, nullptr, number.c_str(), long(number.size())) != nullptr)
                Suspend();
        }
        return true;
    }
    // The help book installed with the program: a web archive, or a folder of pages whose
    // start is index.html. A help: name with a page of that name in the folder opens it.
    FSSpec book;
    const std::string bookName = IndexedString(kStoreFileNames, kBuiltInPagesItem);
    Str255 pascalName;
    SetPString(pascalName, bookName);
    if (!bookName.empty() && GetFSSpecInTolmFolder(pascalName, book) == noErr && FSpExists(book)) {
        ResolveAliasFile(book);
        const std::string fragment = mURL.GetFragment();
        std::optional<FSSpec> start;
        if (!FSpIsFolder(book)) {
            if (GetLoadServices().IsWebArchive(book)) start = book;
        } else {
            const std::string_view name(inWhat, std::strcspn(inWhat, "#?"));
            const bool plain =
                !name.empty() && name.size() < 64 &&
                name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") == std::string_view::npos;
            FSSpec page = book.MakeChild(std::string(name) + ".html");
            if (!plain || !FSpExists(page)) page = book.MakeChild("index.html");
            ResolveAliasFile(page);
            if (FSpExists(page) && !FSpIsFolder(page)) start = page;
        }
        if (start) {
            mURL.SetURL(*start);
            if (!fragment.empty() && FSpIsFolder(book)) mURL.SetFragment(fragment);
            BroadcastMessage(msg_DownloadURLChanged, &mURL);
            return false;
        }
    }
    SetContentType(mt_texthtml);
    const std::string_view name(inWhat, std::strcspn(inWhat, "#?"));
    const std::string_view page = PageText(
        name.size() == 13 && _strnicmp(inWhat, "site-settings", 13) == 0 ? kTextHelpSiteSettings : kTextHelpMissing);
    SendData(page.data(), long(page.size()));
    return true;
}

bool Download::GetInternalNetError(DownloadNetworkError& inError, bool inBare) {
    const std::string host = inError.host != nullptr ? inError.host : "";
    std::string page =
        "<!DOCTYPE HTML PUBLIC '-//W3C//DTD HTML 4.0 Transitional//EN'\r'http://www.w3.org/TR/REC-html40/loose.dtd'>\r"
        "<meta name='http-equiv' content='text/html; charset=utf-8'>\r<html>\r"
        "<meta http-equiv='Content-Type' content='text/html; charset=utf-8'>\r<title>\r";
    page += EscapeHTML(host) + "</title>\r<body>\r";
    const std::string code = std::to_string(inError.code);
    const std::string codeText = ReplaceAt(IndexedString(kNetErrorStrings, 7), code, "0");
    // The status line says what happened, in the words of the page's heading, not the
    // "Connecting to …" of the attempt.
    std::string status = codeText;
    if (inError.kind > 0 && inError.kind != 7) {
        status = ReplaceAt(IndexedString(kNetErrorStrings, inError.kind), host, "");
        if (const size_t cr = status.size() > 1 ? status.find('\r', 1) : std::string::npos; cr != std::string::npos)
            status.resize(cr);
    }
    if (!inBare) {
        page +=
            "<div style='border: #bb0 thin solid; padding: 1ex; margin: 2em; float:left; "
            "background-color: #ffd;'>";
        page += "<img align='left' src='internal-icon-syserror' style='margin: 8px; margin-bottom:60px'>\r<h2>";
        if (inError.kind == 7) {
            page += EscapeHTML(codeText) + "</h2>\r";
        } else {
            const std::string heading = ReplaceAt(IndexedString(kNetErrorStrings, inError.kind), host, "");
            const size_t cr = heading.size() > 1 ? heading.find('\r', 1) : std::string::npos;
            if (cr != std::string::npos)
                page += EscapeHTML(heading.substr(0, cr)) + "</h2><p>" + EscapeHTML(heading.substr(cr + 1));
            else
                page += EscapeHTML(heading) + "</h2>";
        }
        // The system's code, for whoever asks for help; a failure of no call has none.
        if (inError.code != 0) page += "<p><small>(" + EscapeHTML(codeText) + ")</small>\r";
        page += "</div>";
    }
    SetContentType("text/html;charset=utf-8");
    SendData(page.data(), long(page.size()));
    BroadcastMessage(msg_DownloadStatusText, const_cast<char*>(status.c_str()));
    return true;
}

namespace {

// The parameters of a Content-Disposition value (after its type): names in lower case, values
// with their quotes and backslash escapes taken off.
std::vector<std::pair<std::string, std::string>> DispositionParameters(std::string_view inValue) {
    std::vector<std::pair<std::string, std::string>> parameters;
    size_t at = inValue.find(';');
    while (at != std::string_view::npos && at < inValue.size()) {
        ++at;
        while (at < inValue.size() && (inValue[at] == ' ' || inValue[at] == '\t')) ++at;
        const size_t equals = inValue.find_first_of("=;", at);
        if (equals == std::string_view::npos || inValue[equals] == ';') {
            at = equals;
            continue;
        }
        std::string name(inValue.substr(at, equals - at));
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        at = equals + 1;
        while (at < inValue.size() && (inValue[at] == ' ' || inValue[at] == '\t')) ++at;
        std::string value;
        if (at < inValue.size() && (inValue[at] == '"' || inValue[at] == '\'')) {
            // A quoted string (single quotes too, as some servers send them).
            const char quote = inValue[at++];
            while (at < inValue.size() && inValue[at] != quote) {
                if (quote == '"' && inValue[at] == '\\' && at + 1 < inValue.size()) ++at;
                value += inValue[at++];
            }
            at = inValue.find(';', at);
        } else {
            const size_t end = inValue.find(';', at);
            value = std::string(inValue.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
            while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
            at = end;
        }
        parameters.emplace_back(std::move(name), std::move(value));
    }
    return parameters;
}

int HexDigit(char inC) {
    if (inC >= '0' && inC <= '9') return inC - '0';
    if (inC >= 'a' && inC <= 'f') return inC - 'a' + 10;
    if (inC >= 'A' && inC <= 'F') return inC - 'A' + 10;
    return -1;
}

// An extended value (charset'language'%-encoded text) as UTF-8; nothing for a charset other
// than UTF-8 and ISO-8859-1 or a broken escape.
std::optional<std::string> DecodeExtendedValue(std::string_view inValue) {
    const size_t first = inValue.find('\''), second = first == std::string_view::npos ? first : inValue.find('\'', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    std::string charset(inValue.substr(0, first));
    for (char& c : charset) c = char(std::tolower(static_cast<unsigned char>(c)));
    const bool latin1 = charset == "iso-8859-1";
    if (charset != "utf-8" && !latin1) return std::nullopt;
    std::string bytes;
    for (size_t i = second + 1; i < inValue.size(); ++i) {
        if (inValue[i] != '%') {
            bytes += inValue[i];
            continue;
        }
        if (i + 2 >= inValue.size() || HexDigit(inValue[i + 1]) < 0 || HexDigit(inValue[i + 2]) < 0) return std::nullopt;
        bytes += char(HexDigit(inValue[i + 1]) * 16 + HexDigit(inValue[i + 2]));
        i += 2;
    }
    if (!latin1) return bytes;
    std::string text;
    for (const char c : bytes) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text += c;
        } else {
            text += char(0xC0 | byte >> 6);
            text += char(0x80 | (byte & 0x3F));
        }
    }
    return text;
}

}  // namespace

bool Download::CreateLegalFilename(const char* inDisposition, unsigned char* outName) {
    outName[0] = 0;
    if (inDisposition == nullptr) return false;
    // The UTF-8 (extended) name where there is one, else the plain one.
    std::optional<std::string> chosen, plain;
    for (const auto& [name, value] : DispositionParameters(inDisposition)) {
        if (name == "filename*" && !chosen) chosen = DecodeExtendedValue(value);
        if (name == "filename" && !plain) plain = value;
    }
    if (!chosen) chosen = plain;
    if (!chosen) return false;
    std::string name;
    for (size_t i = 0; i < chosen->size(); ++i) {
        const char c = (*chosen)[i];
        if (c == ' ' || !IsSpace(c)) {
            name += c;
        } else if (i + 1 < chosen->size() && IsSpace((*chosen)[i + 1])) {
            continue;
        } else {
            name += '_';
        }
    }
    // Folders in the name become part of it: "a/b" is "a-b", never a file in a folder "a".
    for (char& c : name)
        if (c == '/') c = '-';
    // The name comes from the server: "..", a leading "-" or "." and the like are not kept; a
    // long name is kept to the file system's limit, its extension with it.
    std::string safe;
    if (!SanitizeFileName(name, safe)) safe.clear();
    PStrCopy(outName, safe.c_str(), 255);
    return outName[0] != 0;
}
