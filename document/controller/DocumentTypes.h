#pragma once

// The small vocabularies of a page's load, shared by its Document and what opens pages in it:
// the page's UTF-16 texts, how a page was asked for, the ranks of content type and charset
// sources, the reload modes and the kinds of external file.

#include "platform/toolbox/Types.h"

#include <string>

// The page's UTF-16 texts are kept as std::u16string; the tree and the style engine speak
// UniChar, the same 16-bit units.
inline const UniChar* AsUniChar(const std::u16string& text) { return reinterpret_cast<const UniChar*>(text.c_str()); }
inline std::u16string ToU16String(const UniChar* text) {
    return text != nullptr ? std::u16string(reinterpret_cast<const char16_t*>(text)) : std::u16string();
}

// How a page was asked for.
enum OpenDocSource : SInt8 {
    kOpenDocNoReferrer = 0,  // typed, dropped, or clicked outside the page
    kOpenDocFromPage = 1,    // a link, a script, a refresh, a delayed open
    kOpenDocFormSubmit = 2,
    kOpenDocHistoryMove = 3,  // back or forward
};

// Ranks of the sources that set a page's content type and charset: a stored positive rank
// refuses values of the same or a lower rank.
enum : SInt8 {
    kRankGenerated = 0,  // a page the program generated
    kRankDocument = 1,   // the page itself: a meta element, the sniffer, document.open's type
    kRankHeader = 2,     // the server's header
    kRankScript = 3,     // a script setting document.charset
};

// Reload modes of an open.
enum : SInt8 { kReloadNone = 0, kReloadNormal = 1, kReloadFromServer = 2, kReloadScriptOpen = 10 };

// The kind of an external file: an object's content-type probe, a script, or (any other
// value) a style sheet's media mask.
enum : UInt16 { kExternalObjectType = 65533, kExternalScript = 65535 };
