// Internationalised host names: the ASCII (Punycode) form of a typed Unicode host, and the
// display form of an ASCII host under the user's support level and white list.

#include "net/url/CURL.h"
#include "net/url/Punycode.h"
#include "foundation/StringList.h"
#include "foundation/settings/Preferences.h"
#include "net/url/URLText.h"

#include <algorithm>
#include <vector>

using namespace urltext;

namespace {

// Labels are encoded into at most this many characters.
constexpr unsigned int kMaxEncodedLabel = 255;
// And decoded into at most this many code points.
constexpr unsigned int kMaxDecodedLabel = 250;

struct Range {
    char32_t first;
    char32_t last;
};

// Code points that pass for Latin letters or ASCII punctuation in a host name. A label holding
// one of them is shown in its ASCII form at support level 2.
constexpr Range kLookAlikes[] = {
    {0xD800, 0x10FFFF},
    {0x2000, 0x33DF},
    {0x1D00, 0x1D7F},
    {0x13A0, 0x13FF},
    {0x0250, 0x036F},
    {0x0501, 0x0501},
    {0x050C, 0x050D},
    // Greek extended: letters with oxia and the like.
    {0x1F71, 0x1F71},
    {0x1F73, 0x1F73},
    {0x1F75, 0x1F75},
    {0x1F77, 0x1F77},
    {0x1F79, 0x1F79},
    {0x1F7B, 0x1F7B},
    {0x1F7D, 0x1F7D},
    {0x1FBB, 0x1FBB},
    {0x1FC9, 0x1FC9},
    {0x1FCB, 0x1FCB},
    {0x1FD3, 0x1FD3},
    {0x1FDB, 0x1FDB},
    {0x1FE3, 0x1FE3},
    {0x1FEB, 0x1FEB},
    {0x1FEE, 0x1FEE},
    {0x1FF9, 0x1FF9},
    {0x1FFB, 0x1FFB},
    // Cyrillic letters that look like Latin ones.
    {0x0400, 0x0401},
    {0x0405, 0x0408},
    {0x0410, 0x0410},
    {0x0412, 0x0413},
    {0x0415, 0x0415},
    {0x041A, 0x041A},
    {0x041C, 0x0425},
    {0x0430, 0x0433},
    {0x0435, 0x0435},
    {0x043A, 0x043A},
    {0x043E, 0x0443},
    {0x0445, 0x0445},
    {0x0450, 0x0451},
    {0x0454, 0x0458},
    {0x045B, 0x045B},
    {0x0470, 0x0473},
    {0x04AA, 0x04AB},
    {0x04AE, 0x04B1},
    {0x04BB, 0x04BB},
    {0x04C0, 0x04C0},
    {0x04D0, 0x04D7},
    {0x04E6, 0x04E9},
    {0x04F0, 0x04F1},
    // Greek letters that look like Latin ones.
    {0x0391, 0x0393},
    {0x0395, 0x039A},
    {0x039C, 0x039D},
    {0x039F, 0x03A1},
    {0x03A4, 0x03A8},
    {0x03AA, 0x03AB},
    {0x03B2, 0x03B2},
    {0x03B8, 0x03BA},
    {0x03BF, 0x03BF},
    {0x03C8, 0x03C8},
    {0x03F3, 0x03FA},
    // Latin letters that look like others.
    {0x0110, 0x0110},
    {0x0127, 0x0127},
    {0x0138, 0x0138},
    {0x0189, 0x0189},
};

bool IsLookAlike(char32_t cp) {
    return std::any_of(std::begin(kLookAlikes), std::end(kLookAlikes),
                       [cp](const Range& r) { return cp >= r.first && cp <= r.last; });
}

// The code points of UTF-16 text; a lone surrogate stays a code point of its own.
std::vector<unsigned int> CodePoints(std::u16string_view s) {
    std::vector<unsigned int> out;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned int cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        out.push_back(cp);
    }
    return out;
}

void AppendCodePoint(std::u16string& out, unsigned int cp) {
    if (cp >= 0x10000) {
        out += char16_t(0xD800 + ((cp - 0x10000) >> 10));
        out += char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
        out += char16_t(cp);
    }
}

// An empty host counts as listed.
bool IsWhiteListed(const char* host) { return Preferences::sIDNWhiteList.Contains(host); }

}  // namespace

std::optional<std::u16string> CURL::GetPunycodeHost(const UniChar* begin, const UniChar* end) {
    if (!begin || !end || end <= begin) return std::nullopt;
    const std::u16string_view host(reinterpret_cast<const char16_t*>(begin), size_t(end - begin));
    if (std::all_of(host.begin(), host.end(), [](char16_t c) { return c < 0x80; })) return std::nullopt;

    std::u16string out;
    size_t start = 0;
    for (;;) {
        const size_t dot = host.find(u'.', start);
        const std::u16string_view label =
            host.substr(start, dot == std::u16string_view::npos ? std::u16string_view::npos : dot - start);
        if (std::all_of(label.begin(), label.end(), [](char16_t c) { return c < 0x80; })) {
            out += label;
        } else {
            std::vector<unsigned int> points;
            for (unsigned int cp : CodePoints(label)) {
                cp = ToLowerCodePoint(cp);
                if (cp == 0xDF) {
                    points.push_back('s');
                    points.push_back('s');
                } else {
                    points.push_back(cp);
                }
            }
            char encoded[kMaxEncodedLabel];
            unsigned int length = kMaxEncodedLabel;
            if (punycode_encode(unsigned(points.size()), points.data(), nullptr, &length, encoded) !=
                punycode_success) {
                // No ASCII form fits a host label: the label stays as typed, and the host
                // check of the parser refuses nothing for it, but no lookup will find it.
                out += label;
            } else {
                out += u"xn--";
                out += Widen(std::string_view(encoded, length));
            }
        }
        if (dot == std::u16string_view::npos) break;
        out += u'.';
        start = dot + 1;
    }
    return out;
}

std::u16string CURL::GetUnicodeHost(const char* hostText) {
    const std::string_view host = hostText ? hostText : "";
    const bool listed = IsWhiteListed(hostText);
    const UInt8 level = Preferences::sIDNSupport;
    if (level <= 1 && !listed) return Widen(host);
    const bool checkLookAlikes = level == 2 && !listed;

    std::u16string out;
    size_t start = 0;
    for (;;) {
        const size_t dot = host.find('.', start);
        const std::string_view label =
            host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        bool shown = false;
        if (label.size() > 4 && StartsWithIC(label, "xn--")) {
            unsigned int decoded[kMaxDecodedLabel];
            unsigned int count = kMaxDecodedLabel;
            const std::string_view code = label.substr(4);
            if (punycode_decode(unsigned(code.size()), code.data(), &count, decoded, nullptr) == punycode_success &&
                (!checkLookAlikes || std::none_of(decoded, decoded + count, IsLookAlike))) {
                for (unsigned int i = 0; i < count; ++i) AppendCodePoint(out, decoded[i]);
                shown = true;
            }
        }
        if (!shown) out += Widen(label);
        if (dot == std::string_view::npos) break;
        out += u'.';
        start = dot + 1;
    }
    return out;
}
