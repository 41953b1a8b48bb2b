/*
 * Answers the program's questions about the user's online settings from environment variables and
 * the desktop's own files, and hands files and URLs to other programs. Proxy questions meet in
 * ProxyFor, which reads the variable, applies no_proxy and lets IConfigGetHost split the value.
 * MIME questions search one table, built at first use and unchanged afterwards. Opening a URL
 * passes the kiosk check, the scheme policy and, for unknown schemes, the current OnlineToolsHost
 * before anything is launched. Default handlers are read from and written to mimeapps.list, and
 * other functions encode mail and URL text or compose identity strings.
 */
#include "foundation/OnlineTools.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "foundation/AsciiCase.h"
#include "foundation/FileTools.h"
#include "foundation/StringTools.h"
#include "foundation/ToolboxTools.h"
#include "foundation/settings/Preferences.h"
#include "platform/files/Files.h"
#include "platform/files/ProfileFolders.h"
#include "platform/services/Launch.h"
#include "platform/text/UTF.h"
#include "platform/toolbox/DebugOutput.h"
#include "platform/toolbox/PString.h"
#include "platform/toolbox/Resources.h"

namespace {

// IConfigSetDefaultApp writes this name into mimeapps.list and IConfigGetDefaultApp compares
// against it to recognize this program, so both must keep using the same text.
constexpr const char* kOwnDesktopEntry = "tolm.desktop";

constexpr char kHex[] = "0123456789ABCDEF";

struct IdentityTables {
    IdentityTables() { IConfigGetCharTable(); }
};

std::string Lower(std::string_view inText) {
    std::string out(inText);
    // The cast matters: tolower is undefined for a negative char, which bytes from 128 up are
    // where char is signed.
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A proxy variable, lower case first as most programs read them.
const char* ProxyVariable(const char* inLowerName) {
    // A variable that is set but empty counts as unset, so an empty http_proxy does not hide a
    // filled HTTP_PROXY.
    if (const char* value = std::getenv(inLowerName); value != nullptr && *value != 0) return value;
    const std::string upper = [&] {
        std::string name(inLowerName);
        for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
        return name;
    }();
    const char* value = std::getenv(upper.c_str());
    return value != nullptr && *value != 0 ? value : nullptr;
}

// The common path of the proxy questions. A null target host skips the no_proxy test, which is how
// the "is it set" calls ask; a null outHost means only the answer is wanted. Both outputs are
// written only when the result is true, and a value without a port gives port 0.
bool ProxyFor(const char* inVariable, unsigned char* outHost, UInt16& outPort, const char* inTargetHost) {
    const char* value = ProxyVariable(inVariable);
    if (value == nullptr) return false;
    if (inTargetHost != nullptr) {
        if (const char* noProxy = ProxyVariable("no_proxy");
            noProxy != nullptr && HostMatchesNoProxy(inTargetHost, noProxy))
            return false;
    }
    Str255 host;
    UInt16 port = 0;
    IConfigGetHost(value, host, port);
    if (host[0] == 0) return false;
    // The first byte of a Pascal string is its length, so one byte more than the length is copied.
    if (outHost != nullptr) std::memcpy(outHost, host, size_t(host[0]) + 1);
    outPort = port;
    return true;
}

// ---- The mapping table ----

struct Mappings {
    std::vector<ICMapEntry> entries;
};

OSType FileTypeOf(const std::string& inMIMEType) {
    return inMIMEType.starts_with("text/") ? FOUR_CHAR_CODE("TEXT") : FOUR_CHAR_CODE("????");
}

// Turns each line of a mime.types file into one entry per extension: "text/html html htm" gives
// .html and .htm, both with type text/html. Lines naming a type without extensions, or whose first
// word has no slash, add nothing. Entries are appended, so the order of the files and lines is the
// order in which lookups find them.
void ReadMimeTypes(std::string_view inText, std::vector<ICMapEntry>& ioEntries) {
    while (!inText.empty()) {
        const size_t end = inText.find('\n');
        std::string_view line = inText.substr(0, end);
        inText = end == std::string_view::npos ? std::string_view() : inText.substr(end + 1);
        if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        std::vector<std::string> words;
        size_t at = 0;
        while (at < line.size()) {
            const size_t start = line.find_first_not_of(" \t\r", at);
            if (start == std::string_view::npos) break;
            const size_t stop = std::min(line.find_first_of(" \t\r", start), line.size());
            words.emplace_back(line.substr(start, stop - start));
            at = stop;
        }
        if (words.size() < 2 || words[0].find('/') == std::string::npos) continue;
        // Type and extensions are stored in lower case because the lookups lower only their own
        // argument and then compare exactly.
        const std::string type = Lower(words[0]);
        for (size_t i = 1; i < words.size(); ++i) {
            ICMapEntry entry;
            entry.extension = "." + Lower(words[i]);
            entry.MIMEType = type;
            entry.fileType = FileTypeOf(type);
            entry.fileCreator =
                type == "text/html" || type == "application/xhtml+xml" ? kTolmCreator : FOUR_CHAR_CODE("????");
            ioEntries.push_back(std::move(entry));
        }
    }
}

// Read once and kept for the run: the lists change only when packages are installed.
const Mappings& GetMappings() {
    static std::once_flag once;
    // Allocated and not deleted, so references into the table stay valid even while static objects
    // are being destroyed at exit.
    static Mappings* mappings = new Mappings;
    std::call_once(once, [] {
        std::string bytes;
        // The user's own list is read before the system's. Lookups take the first entry that fits,
        // so a user's line for .xyz wins over the system's line for the same extension. A missing
        // file simply adds no entries.
        if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
            if (ReadWholeFile(FSSpec(std::string(home) + "/.mime.types"), bytes) == noErr)
                ReadMimeTypes(bytes, mappings->entries);
        }
        if (ReadWholeFile(FSSpec("/etc/mime.types"), bytes) == noErr) ReadMimeTypes(bytes, mappings->entries);
    });
    return *mappings;
}

// ---- The desktop's associations ----

bool ConfigFile(const char* inName, FSSpec& outFile, bool inCreateFolder = false) {
    FSSpec folder;
    if (FindProfileFolder(ProfileFolder::Preferences, inCreateFolder, &folder) != noErr) return false;
    outFile = folder.MakeChild(inName);
    return true;
}

// The handler of a key of [Default Applications] in mimeapps.list ("a.desktop;b.desktop;").
std::string DefaultApplication(const std::string& inKey) {
    FSSpec file;
    std::string bytes;
    // Only this one file is consulted, so an association kept elsewhere gives the same empty
    // answer as none at all.
    if (!ConfigFile("mimeapps.list", file) || ReadWholeFile(file, bytes) != noErr) return {};
    bool inDefaults = false;
    std::string_view text(bytes);
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.starts_with('[')) {
            inDefaults = line.starts_with("[Default Applications]");
            continue;
        }
        // The character after the key must be the equals sign, or the key x-scheme-handler/http
        // would also accept the line for x-scheme-handler/https. Of several handlers in the value,
        // the first is returned.
        if (inDefaults && line.starts_with(inKey) && line.size() > inKey.size() && line[inKey.size()] == '=') {
            std::string_view value = line.substr(inKey.size() + 1);
            return std::string(value.substr(0, value.find(';')));
        }
    }
    return {};
}

OnlineToolsHost sDefaultHost;
// Points to the default host or to one installed by SetOnlineToolsHost, and is never null, so
// callers use GetOnlineToolsHost without a test.
OnlineToolsHost* sHost = &sDefaultHost;


int HexDigit(char c) {
    if (IsAsciiDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return -1;
}

// Accepts the text only if every sequence in it is valid; one bad byte is enough to fail. Empty
// text passes. ReadURLCodedString relies on this to choose between the two encodings.
bool IsUTF8(std::string_view inText) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(inText.data());
    for (size_t i = 0; i < inText.size();) {
        const UTF8Char ch = ReadUTF8Char(bytes + i, inText.size() - i);
        if (ch.kind != UTF8Char::kValid) return false;
        i += ch.length;
    }
    return true;
}

std::string Latin1ToUTF8(std::string_view inText) {
    std::string out;
    for (const char ch : inText) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out.push_back(char(c));
        } else {
            // A Latin-1 byte is also its Unicode code point, and from 128 up it needs two UTF-8
            // bytes. For 0xE9 the top two bits give 0xC3 and the low six give 0xA9.
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

}  // namespace

// Bytes that are neither alphanumeric, one of the four marks, nor listed in inAlsoKept become a
// percent sign and two upper-case hex digits, so a space (0x20) gives %20. The percent sign is
// encoded too unless it is listed, so text must pass through only once: a second pass turns %20
// into %2520.
std::string PercentEncode(std::string_view inText, std::string_view inAlsoKept) {
    std::string out;
    for (const char ch : inText) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' ||
            inAlsoKept.find(char(c)) != std::string_view::npos) {
            out.push_back(char(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

unsigned char Mac_ISO[256];
unsigned char ISO_Mac[256];
namespace {
// Its constructor fills both tables while this file's static objects are set up, so later code can
// index them without calling IConfigGetCharTable first. Until then they hold zeros.
const IdentityTables sIdentityTables;
}

void IConfigGetCharTable() {
    for (int i = 0; i < 256; ++i) Mac_ISO[i] = ISO_Mac[i] = static_cast<unsigned char>(i);
}

// ---- Proxies ----

Boolean IConfigUsePassiveFTP() {
    // Passive unless FTP_PASSIVE says no: passive works through firewalls and NAT.
    const char* value = std::getenv("FTP_PASSIVE");
    if (value == nullptr || *value == 0) return true;
    const std::string text = Lower(value);
    // Any other value, including an unrecognized word, leaves passive mode on. The comparison
    // ignores case because the text was lowered.
    return text != "0" && text != "no" && text != "false" && text != "off";
}

// Asks with no target host, so no_proxy plays no part: the answer can be true although a request
// to a particular host would go direct.
Boolean IConfigIsHTTPProxySet() {
    UInt16 port = 0;
    return ProxyFor("http_proxy", nullptr, port, nullptr);
}

Boolean IConfigIsFTPProxySet() {
    UInt16 port = 0;
    return ProxyFor("ftp_proxy", nullptr, port, nullptr);
}

Boolean IConfigUseHTTPProxy(unsigned char* outHost, UInt16& outPort, const char* inTargetHost) {
    return ProxyFor("http_proxy", outHost, outPort, inTargetHost);
}

Boolean IConfigUseHTTPSProxy(unsigned char* outHost, UInt16& outPort, const char* inTargetHost) {
    return ProxyFor("https_proxy", outHost, outPort, inTargetHost);
}

Boolean IConfigUseFTPProxy(unsigned char* outHost, UInt16& outPort, const char* inTargetHost) {
    return ProxyFor("ftp_proxy", outHost, outPort, inTargetHost);
}

Boolean IConfigUseSocksFirewall(unsigned char* outHost, UInt16& outPort, const char* inTargetHost) {
    for (const char* variable : {"socks_proxy", "all_proxy"}) {
        const char* value = ProxyVariable(variable);
        if (value == nullptr || !Lower(value).starts_with("socks")) continue;
        return ProxyFor(variable, outHost, outPort, inTargetHost);
    }
    return false;
}

Boolean IConfigGetHost(const char* inValue, unsigned char* outHost, UInt16& ioPort) {
    outHost[0] = 0;
    if (inValue == nullptr) return false;
    std::string_view text(inValue);
    if (const size_t scheme = text.find("://"); scheme != std::string_view::npos) text = text.substr(scheme + 3);
    // Credentials in the variable are not ours to use or show.
    const size_t end = std::min(text.find_first_of("/ "), text.size());
    // The search for the at sign stops before the first slash or blank, so one inside a path is
    // not taken for the end of the credentials. The last one found counts, as a password may
    // contain another.
    if (const size_t at = text.substr(0, end).rfind('@'); at != std::string_view::npos) text = text.substr(at + 1);
    text = text.substr(0, std::min(text.find_first_of("/ "), text.size()));
    std::string_view host = text;
    std::string_view port;
    if (text.starts_with('[')) {  // [::1]:3128
        // An IPv6 address has colons of its own, so brackets mark where it ends. In [::1]:3128 the
        // closing bracket is at 4: the host is the three characters after the opening one, and the
        // port starts at 6.
        const size_t close = text.find(']');
        host = text.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
        if (close != std::string_view::npos && close + 1 < text.size() && text[close + 1] == ':')
            port = text.substr(close + 2);
    } else if (const size_t colon = text.find(':'); colon != std::string_view::npos) {
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
    }
    SetPString(outHost, host);
    if (!port.empty()) {
        UInt32 value = 0;
        for (const char c : port) {
            // Testing before each multiplication keeps the value at 655359 or less, so it cannot
            // wrap. Port 70000 is therefore seen as too large and ioPort stays as it was, while
            // 3128x stops at the letter and gives 3128.
            if (!IsAsciiDigit(c) || value > 65535) break;
            value = value * 10 + UInt32(c - '0');
        }
        if (value <= 65535) ioPort = UInt16(value);
    }
    return true;
}

// Walks a list separated by commas, blanks or tabs and answers true at the first entry that fits.
// Host and entries are both lowered, so case does not matter. An empty host matches nothing, not
// even a lone asterisk.
bool HostMatchesNoProxy(std::string_view inHost, std::string_view inNoProxy) {
    const std::string host = Lower(inHost);
    if (host.empty()) return false;
    size_t at = 0;
    while (at < inNoProxy.size()) {
        const size_t start = inNoProxy.find_first_not_of(", \t", at);
        if (start == std::string_view::npos) break;
        const size_t stop = std::min(inNoProxy.find_first_of(", \t", start), inNoProxy.size());
        std::string entry = Lower(inNoProxy.substr(start, stop - start));
        at = stop;
        // Control characters end an entry, as they did in the older settings.
        entry = entry.substr(0, size_t(std::find_if(entry.begin(), entry.end(),
                                                    [](char c) { return static_cast<unsigned char>(c) < 32; }) -
                                       entry.begin()));
        // "host:port" entries: the port is not told apart here.
        if (entry[0] != '[' && entry.find(':') == entry.rfind(':')) entry = entry.substr(0, entry.find(':'));
        if (entry.empty()) continue;
        // Entries with wildcard characters are compared as patterns against the whole host, and
        // the suffix rule below is not applied to them.
        if (entry.find_first_of("*?[") != std::string::npos) {
            if (strwildmatch(host.c_str(), entry.c_str())) return true;
            continue;
        }
        // A leading dot is dropped, so .example.com and example.com mean the same: the domain
        // itself and every host below it.
        if (entry[0] == '.') entry.erase(0, 1);
        if (entry.empty()) continue;
        if (host == entry ||
            (host.size() > entry.size() && host.ends_with(entry) && host[host.size() - entry.size() - 1] == '.'))
            return true;
    }
    return false;
}

// ---- MIME mappings ----

long IConfigCountMappings() {
    // An empty table answers an error code instead of 0, so a caller must check for it before
    // using the result as the upper bound for IConfigGetMapping, whose indexes run from 1 to the
    // count.
    const size_t count = GetMappings().entries.size();
    return count == 0 ? long(icConfigNotFoundErr) : long(count);
}

Boolean IConfigGetMapping(long inIndex, unsigned char* outExtension, unsigned char* outMIMEType,
                          unsigned char* outApplication) {
    const auto& entries = GetMappings().entries;
    if (inIndex < 1 || size_t(inIndex) > entries.size()) return false;
    const ICMapEntry& entry = entries[size_t(inIndex - 1)];
    if (outExtension != nullptr) SetPString(outExtension, entry.extension);
    if (outMIMEType != nullptr) SetPString(outMIMEType, entry.MIMEType);
    if (outApplication != nullptr) SetPString(outApplication, entry.entryName);
    return true;
}

// Prefers an entry that fits both type and extension, and otherwise settles for the first that
// fits the type. Without an extension the first fit is returned at once. The extension must
// include its dot, as the table's do. outEntry is written only when the result is noErr.
OSErr IConfigMapContentType(const char* inMIMEType, ICMapEntry& outEntry, const char* inExtension) {
    if (inMIMEType == nullptr) return -1;
    const std::string type = Lower(inMIMEType);
    // This type says only that the content is bytes. Refusing it makes callers such as
    // IConfigSetFileType go on to look up the file name.
    if (type.starts_with("application/octet-stream")) return fnfErr;
    const auto& entries = GetMappings().entries;
    if (entries.empty()) return icConfigNotFoundErr;
    const std::string extension = inExtension != nullptr ? Lower(inExtension) : std::string();
    const ICMapEntry* first = nullptr;
    for (const ICMapEntry& entry : entries) {
        // The entry's type has to be a prefix, not the whole text, so "text/html; charset=utf-8"
        // still finds text/html. An entry with an empty type is skipped because it would be a
        // prefix of everything.
        if (entry.MIMEType.empty() || !type.starts_with(entry.MIMEType)) continue;
        if (extension.empty() || entry.extension == extension) {
            outEntry = entry;
            return noErr;
        }
        if (first == nullptr) first = &entry;
    }
    if (first == nullptr) return -1;
    outEntry = *first;
    return noErr;
}

bool IConfigMapFileName(std::string_view inFileName, ICMapEntry& outEntry) {
    const size_t dot = inFileName.rfind('.');
    // A name without a dot, or with its last dot at the very end, has no extension to look up.
    if (dot == std::string_view::npos || dot + 1 == inFileName.size()) return false;
    const std::string extension = Lower(inFileName.substr(dot));
    for (const ICMapEntry& entry : GetMappings().entries) {
        if (entry.extension == extension) {
            outEntry = entry;
            return true;
        }
    }
    return false;
}

Boolean IConfigGetMimeType(const char* inURL, unsigned char* outMIMEType) {
    outMIMEType[0] = 0;
    if (inURL == nullptr) return false;
    std::string_view name(inURL);
    // The query and fragment go first, since they may hold slashes and dots of their own. From
    // /b/pic.PNG?x=/a.txt this leaves /b/pic.PNG, then pic.PNG, which is looked up as .png.
    name = name.substr(0, name.find_first_of("?#"));
    if (const size_t slash = name.find_last_of('/'); slash != std::string_view::npos) name = name.substr(slash + 1);
    ICMapEntry entry;
    if (!IConfigMapFileName(name, entry)) return false;
    SetPString(outMIMEType, entry.MIMEType);
    return true;
}

Boolean IConfigSetFileType(FSSpec& ioFile, const char* inMIMEType) {
    Str255 name, realName, extension;
    ioFile.GetName(name);
    // A trailing number such as the .1 of a renamed duplicate is taken off first, so the extension
    // in front of it decides the type.
    GetRealFilename(name, realName);
    GetExtension(realName, extension);
    const std::string ext = Lower(PStringView(extension));
    const bool archive = ext == "dmg" || ext == "gz" || ext == "tgz" || ext == "hqx";

    ICMapEntry entry;
    bool mapped = inMIMEType != nullptr && IConfigMapContentType(inMIMEType, entry, nullptr) == noErr;
    // The sender's MIME type comes first; the file name is asked only when that type is absent or
    // finds nothing.
    if (!mapped) mapped = IConfigMapFileName(PStringView(realName), entry);
    OSType type = entry.fileType;
    OSType creator = entry.fileCreator;
    if (!mapped) {
        // With no mapping the file keeps the creator it has, except in the two cases below that
        // set their own.
        creator = GetFileCreator(ioFile);
        if (inMIMEType != nullptr && Lower(inMIMEType) == "video/flv") {
            type = FOUR_CHAR_CODE("MooV");
            creator = FOUR_CHAR_CODE("TVOD");
        } else if (archive) {
            type = creator = FOUR_CHAR_CODE("????");
        } else {
            type = FOUR_CHAR_CODE("TEXT");
        }
    } else if (type == FOUR_CHAR_CODE("TEXT") && creator == kTolmCreator && archive) {
        // Servers may send an archive labelled as text/html. Such a file would be marked as this
        // program's own page, so the extension overrules the type and both codes become unknown.
        type = creator = FOUR_CHAR_CODE("????");
    }
    return SetFileTypeCreator(ioFile, type, creator) == noErr;
}

// ---- Helpers ----

OnlineToolsHost::~OnlineToolsHost() = default;

bool OnlineToolsHost::IsKioskMode() { return false; }

namespace {

// A URL's scheme, which these notes name in place of the URL: the rest may hold a user name
// and password, which the URL tools above this layer know how to take out.
std::string SchemeOf(const char* inURL) {
    const std::string_view url(inURL != nullptr ? inURL : "");
    return std::string(url.substr(0, std::min(url.find(':'), url.size())));
}

}  // namespace

// The default host has no way to ask the user, so a scheme that is on neither policy list is
// refused until a host that can ask is installed.
bool OnlineToolsHost::AskBeforeOpening(const char* inURL) {
    DebugMessage(("No one to ask whether to open a URL of an unknown kind; a " + SchemeOf(inURL) + ": URL was refused.")
                     .c_str());
    return false;
}

void OnlineToolsHost::ReportOpenFailure(const char* inURL) {
    DebugMessage(("The desktop could not open a " + SchemeOf(inURL) + ": URL.").c_str());
}

OnlineToolsHost& GetOnlineToolsHost() { return *sHost; }

// Only the pointer is kept, so the host must live until another one replaces it. Passing null
// brings back the default host.
void SetOnlineToolsHost(OnlineToolsHost* inHost) { sHost = inHost != nullptr ? inHost : &sDefaultHost; }

SchemePolicy GetExternalSchemePolicy(std::string_view inScheme) {
    // Schemes whose handlers are mail, news, chat, telephony and terminal programs.
    static const char* const kExternal[] = {
        "mailto", "news", "nntp", "snews", "telnet", "tn3270", "rlogin", "ssh", "sftp", "irc",  "ircs",
        "xmpp",   "sip",  "sips", "tel",   "callto", "webcal", "magnet", "git", "svn",  "ldap", "ldaps",
    };
    // Schemes that run code, reach local files or carry their own content: never handed over.
    static const char* const kRefused[] = {
        "applescript", "javascript", "vbscript",     "jscript", "livescript",  "mocha", "data",   "file",
        "about",       "zeph",       "help",         "jar",     "view-source", "shell", "x-exec", "vnd.ms-excel",
        "ms-msdt",     "search-ms",  "ms-officecmd", "res",     "intent",      "blob",
    };
    // Schemes are compared without case and must come without their colon. A scheme on neither
    // list, http included, gives Ask, which leaves the decision to the host.
    const std::string scheme = Lower(inScheme);
    for (const char* name : kRefused)
        if (scheme == name) return SchemePolicy::Refused;
    for (const char* name : kExternal)
        if (scheme == name) return SchemePolicy::External;
    return SchemePolicy::Ask;
}

Boolean IConfigStartHelper(FSSpec& inFile, Boolean inFallback, const char* inMIMEType) {
    // Kiosk mode reports success although nothing is opened, so a true result does not prove that
    // a helper was started.
    if (GetOnlineToolsHost().IsKioskMode()) return true;
    // This test comes before the mapping and the fallback, so neither the MIME type nor inFallback
    // can get such a file opened.
    if (IsUnsafeToOpenAutomatically(inFile)) {
        DebugMessage("A downloaded program, script or desktop entry is not opened on its own.");
        return false;
    }
    Str255 name, realName, extension;
    inFile.GetName(name);
    GetRealFilename(name, realName);
    GetExtension(realName, extension);
    // The table's extensions start with a dot, so one is put in front. An extension that is
    // missing stays empty, which makes IConfigMapContentType take the first entry for the type.
    const std::string ext = PStringView(extension).empty() ? std::string() : "." + std::string(PStringView(extension));

    ICMapEntry entry;
    bool mapped = inMIMEType != nullptr && IConfigMapContentType(inMIMEType, entry, ext.c_str()) == noErr;
    if (!mapped) mapped = IConfigMapFileName(PStringView(realName), entry);
    if (!mapped) {
        // An unmapped file goes to the desktop only if the caller allows the fallback and the file
        // is not marked as this program's own.
        if (!inFallback || GetFileCreator(inFile) == kTolmCreator) return false;
        return OpenWithDesktop(inFile.GetPath()) == noErr;
    }
    // Without the fallback, a file whose entry does not carry the post flag is left alone, and
    // that counts as success.
    if (!inFallback && (entry.flags & kICMapPostMask) == 0) return true;
    const OSType helper =
        entry.postCreator != 0 && entry.postCreator != FOUR_CHAR_CODE("????") ? entry.postCreator : entry.fileCreator;
    // False here tells the caller that the mapping names this program itself, so no outside helper
    // has been given the file.
    if (helper == kTolmCreator) return false;
    return OpenWithDesktop(inFile.GetPath()) == noErr;
}

std::vector<std::string> EditorArguments(const std::string& inEditor, const std::string& inFile, short inLine) {
    std::string name = inEditor.substr(inEditor.find_last_of('/') + 1);
    std::vector<std::string> arguments{inEditor};
    if (inLine > 0) {
        const std::string line = std::to_string(inLine);
        // How the editors that take a line are told it; the others open the file at its start.
        static const char* const kPlusLine[] = {"vi",    "vim",         "nvim",  "gvim",  "nano",
                                                "emacs", "emacsclient", "gedit", "pluma", "xed"};
        if (std::find_if(std::begin(kPlusLine), std::end(kPlusLine), [&](const char* e) { return name == e; }) !=
            std::end(kPlusLine)) {
            arguments.push_back("+" + line);
        } else if (name == "kate" || name == "kwrite") {
            arguments.insert(arguments.end(), {"--line", line});
        } else if (name == "geany") {
            arguments.push_back("--line=" + line);
        } else if (name == "code" || name == "codium") {
            // Here the line number is part of the file argument, as in page.html:12, so the
            // function returns before the file would be added a second time.
            arguments.insert(arguments.end(), {"-g", inFile + ":" + line});
            return arguments;
        }
    }
    arguments.push_back(inFile);
    return arguments;
}

Boolean IConfigStartEditor(FSSpec& inFile, short inLine, short) {
    if (GetOnlineToolsHost().IsKioskMode()) return true;
    const std::string editor = Preferences::sEditorPath.GetPath();
    if (editor.empty() || inFile.GetPath().empty()) return false;
    // The program and the file as arguments of their own: nothing in a name is read by a shell.
    return LaunchProgram(EditorArguments(editor, inFile.GetPath(), inLine)) == noErr;
}

Boolean SendCheckLinks(FSSpec& inFile) { return IConfigStartEditor(inFile, 0, 0); }

Boolean SendCheckSyntax(FSSpec& inFile) { return IConfigStartEditor(inFile, 0, 0); }

UInt32 IConfigGetDefaultApp(const char* inScheme) {
    if (inScheme == nullptr || *inScheme == 0) return 0;
    const std::string handler = DefaultApplication("x-scheme-handler/" + Lower(inScheme));
    if (handler.empty()) return 0;
    // Three answers: 0 when no handler is recorded, this program's creator when the entry is its
    // own, and the unknown code when some other program handles the scheme.
    return handler == kOwnDesktopEntry ? kTolmCreator : FOUR_CHAR_CODE("????");
}

namespace {

std::vector<std::string> SchemeKeys(const char* inScheme, const char* inSecondScheme) {
    std::vector<std::string> keys;
    for (const char* scheme : {inScheme, inSecondScheme})
        if (scheme != nullptr && *scheme != 0) keys.push_back("x-scheme-handler/" + Lower(scheme));
    return keys;
}

// Names a desktop entry the handler of the keys in the user's mimeapps.list.
bool SetDefaultHandler(const std::vector<std::string>& inKeys, const std::string& inEntry) {
    FSSpec file;
    if (!ConfigFile("mimeapps.list", file, true)) return false;
    std::string bytes;
    // A missing file is treated as empty and will be created. Any other read error stops here,
    // because going on would replace the user's associations with a file holding only the new
    // keys.
    if (const OSErr err = ReadWholeFile(file, bytes); err != noErr && err != fnfErr) return false;
    // Rewrite the file line by line: old lines for these keys go, the new ones join the
    // defaults section (made when missing).
    std::string out;
    bool placed = false;
    std::string_view text(bytes);
    bool inDefaults = false;
    auto addKeys = [&] {
        for (const std::string& key : inKeys) out += key + "=" + inEntry + ";\n";
        placed = true;
    };
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.starts_with('[')) {
            inDefaults = line.starts_with("[Default Applications]");
            out += std::string(line) + "\n";
            // The new lines go directly below the first defaults header. The placed flag keeps a
            // second section of that name from getting them again, though old lines for the keys
            // are dropped there too.
            if (inDefaults && !placed) addKeys();
            continue;
        }
        bool replaced = false;
        // Only the defaults section is searched for old lines; the same key under another header,
        // such as the added associations, is copied unchanged.
        for (const std::string& key : inKeys) replaced = replaced || (inDefaults && line.starts_with(key + "="));
        if (!replaced) out += std::string(line) + "\n";
    }
    if (!placed) {
        out += "[Default Applications]\n";
        addKeys();
    }
    return WriteFileAtomically(file, out) == noErr;
}

// One argument of a desktop entry's command: in double quotes, with the characters the
// launcher would read inside them escaped. (A percent sign is refused before: written as the
// rules say, %%, GLib's launcher looks for a program of that name and finds none.)
std::string QuoteExecArgument(std::string_view inArgument) {
    // This is the inner of two layers: the quoted argument must still go through EntryValue. The
    // path /opt/a$b becomes "/opt/a\$b" here and "/opt/a\\$b" in the file; reading undoes the
    // layers in reverse order.
    std::string out = "\"";
    for (const char c : inArgument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// A string value of a desktop entry: its own escapes read a backslash as the start of one.
std::string EntryValue(std::string_view inText) {
    std::string out;
    for (const char c : inText) {
        if (c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// What a desktop entry's command cannot carry: control characters, and the percent sign.
bool UnfitForEntry(std::string_view inText) {
    // A newline would end the line early and let the rest of a path be read as another key of the
    // entry, so such paths are rejected, not escaped.
    return std::any_of(inText.begin(), inText.end(), [](char c) { return UInt8(c) < 0x20 || c == 0x7F || c == '%'; });
}

}  // namespace

Boolean IConfigSetDefaultApp(UInt32 inCreator, const char* inScheme, const char* inSecondScheme) {
    if (inCreator != kTolmCreator || inScheme == nullptr || *inScheme == 0) return false;
    return SetDefaultHandler(SchemeKeys(inScheme, inSecondScheme), kOwnDesktopEntry);
}

Boolean IConfigSetDefaultProgram(const FSSpec& inProgram, const char* inScheme, const char* inSecondScheme) {
    if (inScheme == nullptr || *inScheme == 0) return false;
    const std::string path = inProgram.GetPath();
    std::error_code error;
    // Links are followed, so a link to a program is judged by its target. The error_code form
    // reports a missing file through error and does not throw.
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (path.empty() || path[0] != '/' || error || !std::filesystem::is_regular_file(status) ||
        UnfitForEntry(path))
        return false;
    const std::vector<std::string> keys = SchemeKeys(inScheme, inSecondScheme);
    const std::string name = inProgram.GetName();
    // A desktop entry chosen names its program itself, by its file name.
    if (name.size() > 8 && name.ends_with(".desktop")) return SetDefaultHandler(keys, name);
    constexpr auto kExecutable =
        std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec | std::filesystem::perms::others_exec;
    // One execute bit of any kind is enough. The test stands after the .desktop branch because
    // desktop entries need not be executable.
    if ((status.permissions() & kExecutable) == std::filesystem::perms::none) return false;
    FSSpec applications;
    if (FindProfileFolder(ProfileFolder::ApplicationSupport, true, &applications) != noErr) return false;
    applications = applications.MakeChild("applications");
    if (CreateFolderPath(applications) != noErr) return false;
    // Named after the first scheme, so choosing another program for that scheme later replaces
    // this entry and does not add one beside it.
    const std::string entry = "tolm-handler-" + Lower(inScheme) + ".desktop";
    // The launcher puts the URL in place of %u. The path is quoted first and then escaped as a
    // value; the name is not a command argument and needs only the second step.
    std::string text = "[Desktop Entry]\nType=Application\nName=" + EntryValue(name) +
                       "\nExec=" + EntryValue(QuoteExecArgument(path)) + " %u\nNoDisplay=true\nMimeType=";
    for (const std::string& key : keys) text += key + ";";
    text += "\n";
    // The entry is written before mimeapps.list refers to it, so a failure here leaves the old
    // handler in force.
    if (WriteFileAtomically(applications.MakeChild(entry), text) != noErr) return false;
    return SetDefaultHandler(keys, entry);
}

std::string IConfigGetDefaultAppName(const char* inScheme) {
    if (inScheme == nullptr || *inScheme == 0) return {};
    const std::string entry = DefaultApplication("x-scheme-handler/" + Lower(inScheme));
    // The entry is looked up as a child of each folder, so a name containing a slash is turned
    // down.
    if (entry.empty() || entry.find('/') != std::string::npos) return {};
    std::vector<FSSpec> folders;
    if (FSSpec data; FindProfileFolder(ProfileFolder::ApplicationSupport, false, &data) == noErr)
        folders.push_back(data.MakeChild("applications"));
    folders.push_back(FSSpec("/usr/local/share/applications"));
    folders.push_back(FSSpec("/usr/share/applications"));
    // The user's folder is searched before the system's, and the first copy of the entry that can
    // be read decides. If that copy has no Name line, the entry's file name is returned; if no
    // copy is found, the answer is empty.
    for (const FSSpec& folder : folders) {
        std::string bytes;
        if (ReadWholeFile(folder.MakeChild(entry), bytes) != noErr) continue;
        std::string_view text(bytes);
        while (!text.empty()) {
            const size_t end = text.find('\n');
            const std::string_view line = text.substr(0, end);
            text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
            // Translated names are written as Name[de]= and do not match, so the plain name is the
            // one returned.
            if (line.starts_with("Name=")) return std::string(line.substr(5));
        }
        return entry;
    }
    return {};
}

void GetApplicationNameForType(UInt32 inCreator, unsigned char* outName) {
    outName[0] = 0;
    if (inCreator == FOUR_CHAR_CODE("MACS"))
        SetPString(outName, "Files");
    else if (inCreator == kTolmCreator)
        SetPString(outName, "Tolm");
}

std::string AttachMailBody(std::string_view inURL, std::string_view inFormData) {
    std::string url(inURL);
    if (inFormData.empty()) return url;
    // Joins the body to whatever query exists: mailto:x?subject=Hi with the text "a b" becomes
    // mailto:x?subject=Hi&body=a%20b.
    url += url.find('?') == std::string::npos ? "?body=" : "&body=";
    url += PercentEncode(inFormData);
    return url;
}

Boolean IConfigOpenURLText(const char* inURL, const char* inFormData, Boolean inRefuseSelf) {
    OnlineToolsHost& host = GetOnlineToolsHost();
    if (host.IsKioskMode()) return true;
    if (inURL == nullptr || *inURL == 0) return false;
    const std::string_view url(inURL);
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    const std::string scheme = Lower(url.substr(0, colon));
    // The colon test above guarantees at least one character. A path such as /tmp/a:b ends here,
    // as its part before the colon does not start with a letter.
    if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return false;
    for (const char c : scheme)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    switch (GetExternalSchemePolicy(scheme)) {
        case SchemePolicy::Refused: return false;
        case SchemePolicy::Ask:
            if (!host.AskBeforeOpening(inURL)) return false;
            break;
        case SchemePolicy::External: break;
    }
    // If this program is itself the handler, the desktop would pass the URL straight back, so a
    // caller can ask for a refusal instead.
    if (inRefuseSelf && IConfigGetDefaultApp(scheme.c_str()) == kTolmCreator) return false;
    std::string text(url);
    // Form data is used only for mail links; for other schemes it is ignored.
    if (scheme == "mailto" && inFormData != nullptr) text = AttachMailBody(url, inFormData);
    // A mail link goes to the desktop's mail program, which xdg-email finds.
    const OSErr opened = scheme == "mailto" ? LaunchProgram({"xdg-email", text}) : OpenWithDesktop(text);
    if (opened != noErr) {
        host.ReportOpenFailure(text.c_str());
        return false;
    }
    return true;
}

OSErr IConfigGetDownloadFolder(FSSpec* outFolder) {
    FSSpec folder;
    if (UsesSingleProfileFolder()) {
        // Needs TOLM_PROFILE to be set whenever UsesSingleProfileFolder answers true, since a
        // std::string cannot be made from a null pointer.
        folder = FSSpec(std::string(std::getenv("TOLM_PROFILE")) + "/Downloads");
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || *home != '/') return fnfErr;
        folder = FSSpec(std::string(home) + "/Downloads");
        FSSpec dirs;
        std::string bytes;
        if (ConfigFile("user-dirs.dirs", dirs) && ReadWholeFile(dirs, bytes) == noErr) {
            // XDG_DOWNLOAD_DIR="$HOME/Downloads": only "$HOME/" and absolute paths are meant.
            const size_t key = bytes.find("XDG_DOWNLOAD_DIR=\"");
            if (key != std::string::npos) {
                // The search text, up to and including the opening quote, is 18 characters long,
                // so the value starts here.
                const size_t start = key + 18;
                const size_t end = bytes.find('"', start);
                std::string value = bytes.substr(start, end == std::string::npos ? std::string::npos : end - start);
                // Taking off the five characters of $HOME leaves the slash, so $HOME/Files becomes
                // the home path followed by /Files.
                if (value.starts_with("$HOME/")) value = std::string(home) + value.substr(5);
                // A value that is just the home folder is passed over, with or without its final
                // slash, and so is a relative one; the Downloads folder set above then stays.
                if (value.starts_with('/') && value != std::string(home) && value != std::string(home) + "/")
                    folder = FSSpec(value);
            }
        }
    }
    // The folder is created if need be before it is answered, and outFolder is left untouched on
    // failure.
    if (const OSErr err = CreateFolderPath(folder); err != noErr) return err;
    *outFolder = folder;
    return noErr;
}

// ---- Network texts ----

void SMTPEncode(std::string& ioBody) {
    std::string out;
    out.reserve(ioBody.size() + ioBody.size() / 8);
    long count = 0;
    for (size_t i = 0; i < ioBody.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(ioBody[i]);
        const char next = i + 1 < ioBody.size() ? ioBody[i + 1] : 0;
        // A blank at a line's end would be lost on the way anyway; "-- " marks a signature.
        if (c == ' ' && (next == '\r' || next == '\n') && !(i > 0 && ioBody[i - 1] == '-')) continue;
        // As IConfigGetCharTable fills it, this table maps each byte to itself, so the body's
        // bytes go on unchanged.
        const unsigned char mapped = Mac_ISO[c];
        // The equals sign starts an escape in quoted-printable text, so a literal one must be
        // written as =3D. Line ends are below 128 and pass through as they are.
        if (mapped >= 128 || mapped == '=') {
            out.push_back('=');
            out.push_back(kHex[mapped >> 4]);
            out.push_back(kHex[mapped & 15]);
            count += 3;
        } else {
            out.push_back(char(mapped));
            count += 1;
        }
        if (count > 70) {
            out += "=\r\n";
            count = 0;
        }
    }
    ioBody = std::move(out);
}

// Plain ASCII text is returned untouched. Otherwise the whole text is rewritten in place as one
// encoded word, which takes the text to be UTF-8; the buffer must have room for a full 255-byte
// Pascal string.
void HeaderToQuotedPrintable(unsigned char* ioText) {
    const std::string text(PStringView(ioText));
    if (std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 128; })) return;
    std::string out = "=?UTF-8?Q?";
    for (size_t i = 0; i < text.size();) {
        // One character at a time, so none is split between what fits and what does not.
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const size_t length = std::min<size_t>(lead >= 0xF0   ? 4
                                               : lead >= 0xE0 ? 3
                                               : lead >= 0xC0 ? 2
                                                              : 1,
                                               text.size() - i);
        std::string encoded;
        for (size_t k = 0; k < length; ++k) {
            const unsigned char c = static_cast<unsigned char>(text[i + k]);
            // Question marks and equals signs delimit the encoded word, and an underscore stands
            // for a space in it, so literal ones have to be escaped: an underscore becomes =5F.
            if (c >= 128 || c == '=' || c == '?' || c == '_' || c < 32) {
                encoded.push_back('=');
                encoded.push_back(kHex[c >> 4]);
                encoded.push_back(kHex[c & 15]);
            } else if (c == ' ') {
                encoded.push_back('_');
            } else {
                encoded.push_back(char(c));
            }
        }
        // The 2 reserves room for the closing mark. The opening takes 10 characters and a two-byte
        // letter 6, so 40 such letters give 250 + 2 = 252 and fit; one more would make 258, and
        // the text ends before it.
        if (out.size() + encoded.size() + 2 > 255) break;
        out += encoded;
        i += length;
    }
    out += "?=";
    SetPString(ioText, out);
}

// Reads one value up to an ampersand or the end and answers how many source characters it took,
// not counting the ampersand, so the caller can step on from there. From a%26b&c=1 it takes 5
// characters and gives a&b: an encoded ampersand does not end the value.
long ReadURLCodedString(const char* inText, std::string& outText) {
    outText.clear();
    if (inText == nullptr) return 0;
    std::string bytes;
    long read = 0;
    while (inText[read] != 0 && inText[read] != '&') {
        const char c = inText[read];
        // HexDigit answers -1 for the terminator, so the second digit is read only after a first.
        if (c == '%' && HexDigit(inText[read + 1]) >= 0 && HexDigit(inText[read + 2]) >= 0) {
            char decoded = char(HexDigit(inText[read + 1]) * 16 + HexDigit(inText[read + 2]));
            // Decoded line feeds are stored as carriage returns; one that stands unencoded in the
            // text is kept.
            if (decoded == '\n') decoded = '\r';
            bytes.push_back(decoded);
            read += 3;
        } else {
            bytes.push_back(c);
            read += 1;
        }
    }
    // The encoding is judged on the complete bytes, since one character may be spread over several
    // escapes. A lone %E9 is not valid UTF-8, so it is read as Latin-1.
    outText = IsUTF8(bytes) ? bytes : Latin1ToUTF8(bytes);
    return read;
}

// The result still counts characters of the source, not the length of the stored string, so it
// serves to advance through the text.
long ReadURLCodedString(const char* inText, unsigned char* outText) {
    std::string text;
    const long read = ReadURLCodedString(inText, text);
    SetPString(outText, text);
    return read;
}

void GetRealFilename(const unsigned char* inName, unsigned char* outName) {
    std::string name(PStringView(inName));
    const size_t last = name.rfind('.');
    // Only an all-digit ending after a second dot is removed: page.html.2 becomes page.html, but
    // page.2 keeps its only dot, and a name ending in a dot is left alone.
    if (last != std::string::npos && last != name.find('.') && last + 1 < name.size() &&
        name.find_first_not_of("0123456789", last + 1) == std::string::npos)
        name.erase(last);
    SetPString(outName, name);
}

// ---- User agents ----

namespace {

// What the identities say of the system: this one.
#if defined(__x86_64__)
constexpr const char* kSystemText = "X11; U; Linux x86_64";
#elif defined(__aarch64__)
constexpr const char* kSystemText = "X11; U; Linux aarch64";
#else
constexpr const char* kSystemText = "X11; U; Linux";
#endif

}  // namespace

void GetUserAgentName(unsigned char* outText, signed char inIdentity, PrefsNetwork* inNetwork) {
    const PrefsNetwork& network = inNetwork != nullptr ? *inNetwork : Preferences::sNetwork;
    // A negative argument means the identity from the network settings in use; zero or above
    // overrides it for this call.
    const int identity = inIdentity >= 0 ? inIdentity : network.mIdentity;
    Str255 versionText;
    GetVersionNumber(versionText, true);
    const std::string version(PStringView(versionText));
    // Two letters and the terminating null. Some identities use the code twice, as in en-en.
    char languageCode[3];
    GetApplLanguage(languageCode);
    const std::string lang(languageCode);
    const std::string system(kSystemText);

    std::string text;
    switch (identity) {
        case 0: text = "Tolm/" + version + " (" + system + ")"; break;
        case 1: text = "Lynx/2.8 (Macintosh; U; PPC)"; break;
        case 2: text = "Mozilla/5.0 (compatible; Tolm " + version + "; " + system + ")"; break;
        case 3: text = "Mozilla/4.0 (compatible; MSIE 5.22; Mac_PowerPC)"; break;
        case 4: text = "Mozilla/4.79 (Macintosh; U; PPC)"; break;
        case 6: text = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.2)"; break;
        case 7:
            text = "Mozilla/5.0 (" + system + "; " + lang + "-" + lang +
                   ") AppleWebKit/418.9 (KHTML, like Gecko) Safari/419.3";
            break;
        case 8:
            text = "Mozilla/5.0 (" + system + "; " + lang + "-" + lang + "; rv:1.8.0.5) Gecko/20060723 Firefox/1.5.0.5";
            break;
        case 9: text = "Mozilla/5.0 (compatible; Konqueror/3)"; break;
        case 10: text = "Opera/9.0 (" + system + "; " + lang + ")"; break;
        case 42: text = "Mozilla/5.0 (" + system + "; " + lang + ")"; break;
        case 43: text = "Mozilla/5.0 (" + system + "; " + lang + ") Tolm 3"; break;
        // Every number not listed above, 5 included, uses the custom text, and without one the
        // result is an empty string.
        default:
            // A custom text goes into a header line: nothing below 32 may end it early.
            if (network.mUserAgent != nullptr)
                for (const char* p = network.mUserAgent; *p != 0; ++p)
                    if (static_cast<unsigned char>(*p) >= 32) text.push_back(*p);
            break;
    }
    SetPString(outText, text);
}

// ---- Mail settings ----

void UInternetConfig::PP_ICEmailAddress(unsigned char* outAddress) {
    const char* address = Preferences::sEmailAddress;
    if (address == nullptr || *address == 0) address = std::getenv("EMAIL");  // what mail and packaging tools read here
    SetPString(outAddress, address != nullptr ? address : "");
}

void UInternetConfig::PP_ICGetSMTPHost(unsigned char* outHost) {
    // An unset host is answered as an empty string, so callers test the length byte.
    SetPString(outHost, Preferences::sSMTPHost != nullptr ? Preferences::sSMTPHost : "");
}

void UInternetConfig::PP_ICGetMailHeaders(unsigned char* outHeaders) {
    outHeaders[0] = 0;  // the system keeps no extra mail headers here
}
