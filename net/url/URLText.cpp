#include "net/url/URLText.h"

namespace urltext {

bool EqualsIC(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (ToLowerASCII(a[i]) != ToLowerASCII(b[i])) return false;
    }
    return true;
}

bool StartsWithIC(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsIC(text.substr(0, prefix.size()), prefix);
}

size_t FindIC(std::string_view text, std::string_view needle) {
    if (needle.size() > text.size()) return std::string_view::npos;
    for (size_t i = 0; i + needle.size() <= text.size(); ++i) {
        if (EqualsIC(text.substr(i, needle.size()), needle)) return i;
    }
    return std::string_view::npos;
}

std::string LowerASCII(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ToLowerASCII(c);
    return out;
}

size_t Length16(const UniChar* text) {
    size_t n = 0;
    if (text) {
        while (text[n]) ++n;
    }
    return n;
}

std::string ToUTF8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = '?';
        }
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

std::u16string FromUTF8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        char32_t cp = 0xFFFD;
        size_t need = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0 && c >= 0xC2) {
            cp = c & 0x1F;
            need = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            need = 2;
        } else if ((c & 0xF8) == 0xF0 && c <= 0xF4) {
            cp = c & 0x07;
            need = 3;
        }
        ++i;
        size_t got = 0;
        while (got < need && i < text.size() &&
               (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) {
            cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
            ++i;
            ++got;
        }
        if (got != need || (c >= 0x80 && need == 0) || (cp >= 0xD800 && cp <= 0xDFFF) ||
            cp > 0x10FFFF) {
            cp = 0xFFFD;
        }
        if (cp >= 0x10000) {
            out += char16_t(0xD800 + ((cp - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += char16_t(cp);
        }
    }
    return out;
}

std::u16string Widen(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char c : text) out += char16_t(static_cast<unsigned char>(c));
    return out;
}

std::optional<std::string> EncodeInCharset(std::u16string_view text, const char* charset) {
    const std::string_view name = charset ? charset : "utf-8";
    if (EqualsIC(name, "utf-8") || EqualsIC(name, "utf8")) return ToUTF8(text);
    if (EqualsIC(name, "iso-8859-1") || EqualsIC(name, "latin1") ||
        EqualsIC(name, "us-ascii")) {
        std::string out;
        for (char16_t c : text) {
            out += c < (EqualsIC(name, "us-ascii") ? 0x80 : 0x100) ? char(c) : '?';
        }
        return out;
    }
    // FIXME: other charsets go through the foundation's converter once it lands.
    return std::nullopt;
}

void SetPascal(unsigned char* out, std::string_view text) {
    if (!out) return;
    size_t n = text.size() > 255 ? 255 : text.size();
    if (n < text.size()) {
        // Back up to the start of a UTF-8 sequence.
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    }
    out[0] = static_cast<unsigned char>(n);
    for (size_t i = 0; i < n; ++i) out[i + 1] = static_cast<unsigned char>(text[i]);
}

char32_t ToLowerCodePoint(char32_t cp) {
    if (cp < 0x80) return cp >= 'A' && cp <= 'Z' ? cp + 32 : cp;
    // Latin-1 capitals, except the multiplication sign.
    if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 32;
    // Latin Extended-A pairs (capital even, small odd) outside the few odd runs.
    if (cp >= 0x100 && cp <= 0x137 && (cp & 1) == 0) return cp + 1;
    if (cp >= 0x139 && cp <= 0x148 && (cp & 1) == 1) return cp + 1;
    if (cp >= 0x14A && cp <= 0x177 && (cp & 1) == 0) return cp + 1;
    if (cp == 0x178) return 0xFF;
    if (cp >= 0x179 && cp <= 0x17E && (cp & 1) == 1) return cp + 1;
    // Greek and Cyrillic capitals.
    if (cp >= 0x391 && cp <= 0x3AB && cp != 0x3A2) return cp + 32;
    if (cp >= 0x400 && cp <= 0x40F) return cp + 80;
    if (cp >= 0x410 && cp <= 0x42F) return cp + 32;
    return cp;
}

}  // namespace urltext
