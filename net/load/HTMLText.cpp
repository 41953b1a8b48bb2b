/*
 * Builds the escaped copy in one pass over the bytes, so an ampersand it has just written is not
 * escaped a second time.
 */
#include "net/load/HTMLText.h"

std::string EscapeHTML(std::string_view inText) {
    std::string out;
    out.reserve(inText.size());
    for (const char c : inText) {
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c; break;
        }
    }
    return out;
}
