/*
 * Splits the text of a refresh header into a delay and an address, and decides whether a page may
 * be sent there. Parse goes through the text once, left to right, and keeps nothing between calls.
 * MayRefreshTo judges an address by its scheme through URLHasScheme, which the base element uses
 * too.
 */
#include "document/tree/MetaRefresh.h"

#include "document/tree/HTMLSpace.h"
#include "foundation/AsciiCase.h"

#include <cctype>

bool URLHasScheme(const char* url, const char* scheme) {
    while (url && std::isspace(static_cast<unsigned char>(*url))) ++url;
    if (!url) return false;
    // A URL shorter than the scheme fails at its terminator, so nothing behind it is read.
    for (; *scheme; ++scheme, ++url) {
        if (std::tolower(static_cast<unsigned char>(*url)) != *scheme) return false;
    }
    return true;
}

MetaRefresh MetaRefresh::Parse(const UniChar* content) {
    MetaRefresh result;
    const UniChar* p = content;
    if (p) {
        while (IsHTMLSpace(*p)) ++p;
        long delay = 0;
        for (; IsAsciiDigit(*p); ++p) {
            delay = delay * 10 + (*p - '0');
            if (delay > kMaxDelay) delay = kMaxDelay;  // stays clamped however many digits follow
        }
        result.delay = delay;
        // A fraction of a second is not waited for.
        if (*p == '.') {
            ++p;
            while (IsAsciiDigit(*p)) ++p;
        }
        while (IsHTMLSpace(*p) || *p == ';' || *p == ',') ++p;
        const UniChar* start = p;
        // "url=" or, as some servers write it, "href=".
        long keyword = 0;
        if ((p[0] | 0x20) == 'u' && (p[1] | 0x20) == 'r' && (p[2] | 0x20) == 'l')
            keyword = 3;
        else if ((p[0] | 0x20) == 'h' && (p[1] | 0x20) == 'r' && (p[2] | 0x20) == 'e' && (p[3] | 0x20) == 'f')
            keyword = 4;
        if (keyword != 0) {
            const UniChar* q = p + keyword;
            while (IsHTMLSpace(*q)) ++q;
            // Without "=" the letters belong to the address: "5; urls.html" gives "urls.html".
            if (*q == '=') {
                ++q;
                while (IsHTMLSpace(*q)) ++q;
                start = q;
            }
        }
        UniChar quote = 0;
        if (*start == '"' || *start == '\'') quote = *start++;
        // Without an opening quote, quote is 0 and the address runs to the terminator.
        const UniChar* end = start;
        while (*end && *end != quote) ++end;
        while (end > start && IsHTMLSpace(end[-1])) --end;
        result.url.assign(start, end);
    }
    result.url.push_back(0);
    return result;
}

bool MayRefreshTo(const char* documentURL, const char* target) {
    if (!target) return true;
    // A null documentURL counts as not local, so the target's scheme is still tested.
    const bool local = documentURL && URLHasScheme(documentURL, "file:");
    if (local) return true;
    return !URLHasScheme(target, "javascript:") && !URLHasScheme(target, "file:") && !URLHasScheme(target, "data:");
}
