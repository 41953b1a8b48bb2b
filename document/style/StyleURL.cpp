/*
 * Copies the counted address into a zero-terminated buffer for CURL; a negative length counts as
 * empty, and a null or empty base is skipped.
 */
#include "document/style/StyleURL.h"

#include "net/url/CURL.h"

#include <vector>

std::string ResolveStyleURL(const char* base, const UniChar* address, long length) {
    std::vector<UniChar> text(address, address + (length > 0 ? length : 0));
    text.push_back(0);
    CURL url = base && *base ? CURL(base, text.data(), "utf-8") : CURL(text.data(), "utf-8");
    const char* absolute = url.GetURL();
    return absolute ? absolute : std::string();
}
