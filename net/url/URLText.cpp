/*
 * Gives the URL code its text operations: comparison without ASCII case, conversion between
 * encodings, percent escapes and path clean-up. The conversions go through UnicodeText, whose C
 * buffers are held by a unique_ptr that calls free and are copied into standard strings. Empty
 * input is answered before a converter is called, and a conversion that yields nothing gives an
 * empty string.
 */
#include "net/url/URLText.h"

#include "foundation/StringTools.h"
#include "foundation/UnicodeText.h"
#include "foundation/encodings/EncodingCodes.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace urltext {

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

}  // namespace

void AppendPercentByte(std::string& out, unsigned char c, HexCase digits) {
    const char* hex = digits == HexCase::Lower ? "0123456789abcdef" : "0123456789ABCDEF";
    out += '%';
    // The high four bits come first: 0x2F becomes "%2F". c has to be unsigned, as a negative value
    // would index before the table.
    out += hex[c >> 4];
    out += hex[c & 15];
}

bool EqualsIC(std::string_view a, std::string_view b) {
    // The length test comes first, so a mere prefix is not equal. Empty views skip the call
    // because their data pointer may be null.
    return a.size() == b.size() && (a.empty() || _strnicmp(a.data(), b.data(), long(a.size())) == 0);
}

bool StartsWithIC(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsIC(text.substr(0, prefix.size()), prefix);
}

size_t FindIC(std::string_view text, std::string_view needle) {
    // Sniffed data may hold zero bytes, so this cannot stop at one as strnistr does.
    const auto it = std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                                [](char a, char b) { return ToLowerASCII(a) == ToLowerASCII(b); });
    // An empty needle is found at 0, even in an empty text, where the search result equals the end
    // as well.
    return it == text.end() && !needle.empty() ? std::string_view::npos : size_t(it - text.begin());
}

std::string LowerASCII(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ToLowerASCII(c);
    return out;
}

size_t Length16(const UniChar* text) { return text ? size_t(UnicodeText::UniCharStringLength(text)) : 0; }

std::string ToUTF8(std::u16string_view text) {
    if (text.empty()) return {};
    std::unique_ptr<char, FreeDeleter> bytes(
        UnicodeText::UnicodeToUTF8(reinterpret_cast<const UniChar*>(text.data()), long(text.size())));
    return bytes ? std::string(bytes.get()) : std::string();
}

std::u16string FromUTF8(std::string_view text) {
    if (text.empty()) return {};
    std::unique_ptr<UniChar, FreeDeleter> units(UnicodeText::NewUniCharStringFromUTF8(text.data(), long(text.size())));
    if (!units) return {};
    return std::u16string(reinterpret_cast<const char16_t*>(units.get()), Length16(units.get()));
}

std::u16string Widen(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    // Without the step through unsigned char a byte such as 0xE9 could be sign-extended to 0xFFE9
    // instead of becoming 0x00E9.
    for (char c : text) out += char16_t(static_cast<unsigned char>(c));
    return out;
}

std::string EncodeInCharset(std::u16string_view text, const char* charset) {
    if (text.empty()) return {};
    // The charset's codes; a name the converter does not know means ISO Latin 1.
    long encoding = 0;
    long format = 0;
    long variant = 0;
    {
        // This object gets no data; it only turns the charset name into the three codes that the
        // encoder needs for its output.
        UnicodeText resolver;
        resolver.SetInputEncoding(charset && *charset ? charset : "utf-8");
        encoding = resolver.mEncoding;
        format = resolver.mFormat;
        variant = resolver.mVariant;
    }
    UnicodeText encoder;
    encoder.SetInputEncoding(kEncodingUnicodeDefault, 0, 0);
    encoder.AddData(text.data(), long(text.size() * sizeof(char16_t)));
    encoder.DataFinished();
    // The range ends at an inclusive index, so empty text has to be gone by now: it would give -1.
    const long last = long(text.size()) - 1;
    const long size = UnicodeText::CalcApproxBufferLength(0, last, encoding, format, variant) + 1;
    std::string out(size_t(size), '\0');
    const long written = encoder.ConvertToSingleEncoding(0, last, out.data(), size, encoding, format, variant);
    // The buffer was sized by an estimate; this cuts it to the bytes written, or to none when the
    // conversion reports zero or less.
    out.resize(size_t(written > 0 ? written : 0));
    return out;
}

void SetPascal(unsigned char* out, std::string_view text) {
    if (!out) return;
    // A view need not end in a zero byte, which the C string passed to PStrCopy must have.
    const std::string s(text);
    PStrCopy(out, s.c_str(), 255);
}

// UniChar has 16 bits, so a larger code point would be cut to a different character; it is
// returned unchanged.
char32_t ToLowerCodePoint(char32_t cp) { return cp > 0xFFFF ? cp : UnicodeText::ToLower(UniChar(cp)); }

void RemoveLineEnds(std::string& s) {
    std::erase_if(s, [](char c) { return c == '\r' || c == '\n'; });
}

void RemoveDotSegments(std::string& path) {
    // Single dots have to go first. In "/a/./../b" the next loop would otherwise take "." for the
    // segment before ".." and leave "/a/b" instead of "/b".
    for (size_t p; (p = path.find("/./")) != std::string::npos;) path.erase(p, 2);
    for (size_t p; (p = path.find("/../")) != std::string::npos;) {
        if (p == 0) {
            path.erase(0, 3);
            continue;
        }
        const size_t prev = path.rfind('/', p - 1);
        // Without a segment start before it the whole prefix goes.
        const size_t from = prev == std::string::npos ? 0 : prev;
        // For "/a/b/../c", p is 4 and prev is 2, so five characters go and "/a/c" remains. A path
        // without a leading slash gains one: "a/b/../c" becomes "/a/c".
        path.erase(from, p + 3 - from);
        if (path.empty() || path[0] != '/') path.insert(path.begin(), '/');
    }
    // The loop above needs a slash after the dots, so a path that is just "/.." comes through to
    // here and becomes empty.
    if (path == "/.." || path.starts_with("/../")) path.erase(0, 3);
}

}  // namespace urltext
