// Addresses as people type or paste them: is the text already a URL, how an incomplete one is
// completed ("example" to "http://www.example.com"), and how URLs are picked out of running text.

#include "net/url/CURL.h"
#include "foundation/settings/Preferences.h"
#include "net/url/URLServices.h"
#include "net/url/URLText.h"
#include "platform/toolbox/PString.h"

#include <algorithm>

using namespace urltext;

namespace {

// Length of a leading run of letters that a ":" ends, or 0 when the text does not start so.
size_t SchemeLetters(std::u16string_view s) {
    size_t n = 0;
    while (n < s.size() && s[n] < 0x80 && IsAlpha(static_cast<unsigned char>(s[n]))) ++n;
    return (n > 0 && n < s.size() && s[n] == u':') ? n : 0;
}

bool IsCompleteText(std::u16string_view s) {
    if (s.empty() || s[0] == u'/') return false;
    const std::string ascii = ToUTF8(s);
    if (StartsWithIC(ascii, "internal-")) {
        if (ascii.find('.') == std::string::npos || s.size() > 34) return true;
    }
    const size_t letters = SchemeLetters(s);
    if (letters == 0 || letters > 11) return false;
    if (StartsWithIC(ascii, "javascript:")) return true;
    const std::string_view after = std::string_view(ascii).substr(letters + 1);
    if (after.starts_with("//") && !(after.size() > 2 && after[2] == '/' && ascii[0] == 'h')) {
        return true;
    }
    if (StartsWithIC(ascii, "file") || StartsWithIC(ascii, "ftp")) return false;
    return !StartsWithIC(ascii, "http");
}

// The completion of a text that has no scheme and is no absolute path: a host, perhaps with a
// path, made into an http: or ftp: URL.
std::string CompleteHost(std::string text) {
    if (EqualsIC(text, "tolm")) text = GetURLServices().SpecialCompletionHost();
    const size_t slash = text.find('/');
    const std::string rest = slash == std::string::npos ? "" : text.substr(slash);
    std::string name = text.substr(0, slash);
    size_t dots = size_t(std::count(name.begin(), name.end(), '.'));
    if (dots == 0) {
        Str255 pascal;
        SetPascal(pascal, name);
        CURL::DNSResolve(pascal);
        name = std::string(PStringView(pascal));
        dots = size_t(std::count(name.begin(), name.end(), '.'));
    }
    const std::string prefix = (dots > 0 && StartsWithIC(name, "ftp.")) ? "ftp://" : "http://";
    if (dots == 0 && Preferences::sURLAutoComplete) {
        const std::string_view first = PStringView(Preferences::sURLAutoCompleteFirst);
        const std::string_view last = PStringView(Preferences::sURLAutoCompleteLast);
        if (!first.empty()) name = std::string(first) + "." + name;
        if (!last.empty()) name += "." + std::string(last);
    }
    return prefix + name + rest;
}

// The completion of a text without a scheme. Whether it is an absolute path the caller decides
// on the text as typed (UTF-8 or UTF-16).
std::string CompleteSchemeless(const std::string& text, bool isAbsolutePath) {
    if (EqualsIC(text, "localhost")) return "http://localhost/";
    if (isAbsolutePath) return "file://" + text;
    return CompleteHost(text);
}

}  // namespace

bool CURL::IsComplete(const char* text) {
    if (!text) return false;
    return IsCompleteText(Widen(text));
}

bool CURL::IsComplete(const UniChar* text) {
    if (!text || text[0] == '.') return false;
    return IsCompleteText(std::u16string_view(reinterpret_cast<const char16_t*>(text), Length16(text)));
}

bool CURL::AutoComplete(unsigned char* pascalText) {
    if (!pascalText) return false;
    const std::string text(PStringView(pascalText));
    // Nothing typed is nothing to complete.
    if (text.empty()) return false;
    if (text.substr(0, 11).find(':') != std::string::npos) return false;
    SetPascal(pascalText, CompleteSchemeless(text, text.size() >= 2 && text[0] == '/' && text[1] != '/'));
    return true;
}

bool CURL::AutoComplete(std::u16string& text) {
    if (text.empty()) return false;
    const size_t letters = SchemeLetters(text);
    if (letters > 0 && letters <= 13) return false;
    text = FromUTF8(CompleteSchemeless(ToUTF8(text), text.size() >= 2 && text[0] == u'/' && text[1] != u'/'));
    return true;
}

bool CURL::DNSResolve(unsigned char* pascalName) {
    if (!pascalName) return false;
    std::string name(PStringView(pascalName));
    if (!GetURLServices().ResolveHostName(name)) return false;
    SetPascal(pascalName, name);
    return true;
}

std::optional<std::string> CURL::FindURL(const char* textIn, long length, short index, unsigned char* label) {
    SetPascal(label, "");
    if (!textIn || index < 1) return std::nullopt;
    const std::string_view text(textIn, length > 0 ? size_t(length) : std::char_traits<char>::length(textIn));

    auto nextStart = [text](size_t from) {
        size_t best = std::string_view::npos;
        for (const char* prefix : {"http://", "https://", "file://", "ftp://"}) {
            const size_t p = FindIC(text.substr(from), prefix);
            if (p != std::string_view::npos) best = std::min(best, from + p);
        }
        return best;
    };
    auto endOf = [text](size_t start) {
        size_t end = start + 6;
        while (end < text.size() && !IsCLocaleSpace(text[end])) ++end;
        return std::min(end, text.size());
    };

    size_t start = nextStart(0);
    for (short n = 1; start != std::string_view::npos; ++n) {
        const size_t end = endOf(start);
        const size_t following = end < text.size() ? nextStart(end) : std::string_view::npos;
        if (n == index) {
            std::string_view after =
                text.substr(end, (following == std::string_view::npos ? text.size() : following) - end);
            while (!after.empty() && IsCLocaleSpace(static_cast<unsigned char>(after.front()))) after.remove_prefix(1);
            while (!after.empty() && IsCLocaleSpace(static_cast<unsigned char>(after.back()))) after.remove_suffix(1);
            SetPascal(label, after);
            return std::string(text.substr(start, end - start));
        }
        start = following;
    }
    return std::nullopt;
}
