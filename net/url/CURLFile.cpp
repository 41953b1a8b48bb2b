// File URLs: a file becomes "file://localhost/" + its escaped path (or the URL an Internet
// shortcut file holds), a file: URL is found on disk again (directly, then under the configured
// search folders), and any other URL maps to its data file in the disk cache.
//
// Paths are POSIX paths throughout. A ":" in a file name is an ordinary byte here and is
// escaped like any other, so a name never turns into a folder on the way back.

#include "net/url/CURL.h"
#include "foundation/FSSpecList.h"
#include "foundation/settings/Preferences.h"
#include "net/url/URLServices.h"
#include "net/url/URLText.h"
#include "platform/files/FSSpec.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

using namespace urltext;

namespace {

// At most this much of a file is read to recognise a shortcut.
constexpr size_t kShortcutReadLimit = 2040;

// The printed form of a file's path: bytes below 33 or above 127, "?", "#" and "%" escaped
// with lower-case digits. "%" is escaped too, or a name such as "a%20b" would read back as
// "a b".
std::string EscapeForPrinting(std::string_view path) {
    std::string out;
    for (char ch : path) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 33 || c > 127 || c == '?' || c == '#' || c == '%') {
            AppendPercentByte(out, c, HexCase::Lower);
        } else {
            out += ch;
        }
    }
    return out;
}

enum class Found { kNothing, kFile, kFolder };

// What is at a path, from one look at it: a link counts as what it points to, a dangling one
// as a file.
Found LookAt(const std::string& path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
    if (!std::filesystem::exists(status)) return Found::kNothing;
    if (std::filesystem::is_directory(status) ||
        (std::filesystem::is_symlink(status) && std::filesystem::is_directory(path, error)))
        return Found::kFolder;
    return Found::kFile;
}

// ResolvePath, answering what was found.
Found Resolve(const std::string& path, FSSpec& file, bool folder) {
    if (path.empty() || path[0] != '/') return Found::kNothing;
    const FSSpec candidate(path);
    const Found found = LookAt(candidate.GetPath());
    if (found == Found::kNothing || (folder && found != Found::kFolder)) return Found::kNothing;
    file = candidate;
    return found;
}

// The local file of a file: URL: its own path, else under the search folders (first the whole
// path under the folder, then the path without its first component: a file moved along with
// its folder).
Found FindLocal(CURL& url, FSSpec& file) {
    std::string local;
    const bool folder = CURL::URLtoMacPath(url, local);
    if (const Found found = Resolve(local, file, folder); found != Found::kNothing) return found;
    const FSSpecList& folders = Preferences::sPaths;
    for (UInt16 i = 1; i <= folders.Count(); ++i) {
        const FSSpec* dir = folders.Get(i);
        if (!dir) continue;
        std::string base = dir->GetPath();
        while (!base.empty() && base.back() == '/') base.pop_back();
        if (const Found found = Resolve(base + local, file, folder); found != Found::kNothing) return found;
        const size_t second = local.find('/', 1);
        if (second == std::string::npos) continue;
        if (const Found found = Resolve(base + local.substr(second), file, folder); found != Found::kNothing)
            return found;
    }
    return Found::kNothing;
}

}  // namespace

void CURL::SetURL(const FSSpec& file) {
    if (IsIEorNCshortcut(file)) return;
    mPathDone = 0;
    MacPathToURL(file, *this);
}

void CURL::MacPathToURL(const FSSpec& file, CURL& url) {
    const std::string& full = file.GetPath();
    std::string text = "file://localhost";
    for (char ch : full) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (IsAlpha(c) || IsAsciiDigit(c) || c == '.' || c == '-' || c == '_' || c == '/') {
            text += ch;
        } else {
            AppendPercentByte(text, c);
        }
    }
    url.SetURL(text.c_str(), long(text.size()));
}

bool CURL::IsIEorNCshortcut(const FSSpec& file) {
    // Only a plain file can be a shortcut: opening a pipe would wait for a writer.
    std::error_code kindError;
    if (!std::filesystem::is_regular_file(file.GetPath(), kindError)) return false;
    std::ifstream in(file.GetPath(), std::ios::binary);
    if (!in) return false;
    std::string data(kShortcutReadLimit, '\0');
    in.read(data.data(), std::streamsize(data.size()));
    data.resize(size_t(in.gcount()));
    if (data.empty()) return false;

    constexpr std::string_view kSection = "[InternetShortcut]";
    size_t section = std::string::npos;
    if (data.starts_with(kSection)) {
        section = 0;
    } else if (data.starts_with("[Default]") && data.size() > 18) {
        section = data.find(kSection, 18);
    }
    if (section != std::string::npos) {
        const size_t afterSection = section + kSection.size();
        const size_t eq = data.find('=', afterSection);
        if (eq == std::string::npos || eq + 1 >= data.size()) return false;
        // Only the line end and the key may stand between the section and "=": at most two
        // white-space characters.
        int spaces = 0;
        for (size_t i = afterSection; i < eq; ++i) {
            if (IsCLocaleSpace(data[i])) ++spaces;
        }
        if (spaces > 2) return false;
        size_t end = eq + 1;
        while (end < data.size() && !IsCLocaleSpace(data[end])) ++end;
        const std::string url = data.substr(eq + 1, end - eq - 1);
        SetURL(url.c_str(), long(url.size()));
        return true;
    }
    if (StartsWithIC(data, "http://") || StartsWithIC(data, "ftp://") || StartsWithIC(data, "mailto://")) {
        size_t space = 0;
        while (space < data.size() && !IsCLocaleSpace(data[space])) ++space;
        const bool lastByte = space + 1 == data.size();
        const bool lineEnd = space + 2 == data.size() && IsCLocaleSpace(data[space + 1]);
        if (space < data.size() && (lastByte || lineEnd)) {
            SetURL(data.c_str(), long(space));
            return true;
        }
    }
    return false;
}

bool CURL::URLtoMacPath(CURL& url, std::string& path) {
    std::string p = url.GetPath();
    bool folder = false;
    if (p.size() > 1 && p.back() == '/' && std::count(p.begin(), p.end(), '/') >= 2) {
        p.pop_back();
        folder = true;
    }
    path.clear();
    for (size_t i = 0; i < p.size(); ++i) {
        // "%00" stays as written: a NUL would cut the path short.
        unsigned char byte = 0;
        if (PercentByteAt(p, i, byte) && byte != 0) {
            path += char(byte);
            i += 2;
        } else {
            path += p[i];
        }
    }
    if (path.empty() || path[0] != '/') path.insert(path.begin(), '/');
    return folder;
}

bool CURL::ResolvePath(const std::string& path, FSSpec& file, unsigned char folder) {
    return Resolve(path, file, folder != 0) != Found::kNothing;
}

bool CURL::GetFSSpec(FSSpec& file, unsigned char /*flag*/) {
    if (GetSchemeType() != kURLFile) {
        const char* text = GetURLwoFragment();
        std::string path;
        if (!text || !GetURLServices().CacheFile(text, GetPostData(), path)) return false;
        file = FSSpec(path);
        return true;
    }
    return FindLocal(*this, file) != Found::kNothing;
}

void ConvertToMacOSXPath(std::string& text) {
    if (!text.starts_with("file://")) return;
    CURL url(text.c_str(), long(text.size()));
    FSSpec file;
    // The look that finds the file also tells a folder: every link of a local page comes here.
    const Found found = FindLocal(url, file);
    if (found == Found::kNothing) return;
    const std::string& path = file.GetPath();
    std::string printed = "file://localhost/" + EscapeForPrinting(std::string_view(path).substr(1));
    if (found == Found::kFolder && !printed.ends_with("/")) printed += "/";
    // A query the value carried stays with it.
    if (url.HasQuery() || *url.GetSearchPart()) printed += std::string("?") + url.GetSearchPart();
    text = printed;
}
