#pragma once

// What a page names for the window's menus and bars: its related pages and feeds (link
// elements and headers), the pop-ups the blocker refused for it, and one item of the menus
// that list them for a page and its frames.

#include <cstdint>
#include <string>

class Document;

// A link element's or Link header's related page or feed.
struct PageLink {
    int16_t relation = 0;
    std::string url;
    std::u16string name;
    int8_t direction = 0;
};

// A pop-up window the pop-up blocker refused for a page, offered to the user until the page
// goes; one entry per URL and name.
struct BlockedPopup {
    std::string url;
    std::string name;      // UTF-8
    std::string features;  // the window.open features text
    std::string label;     // the URL's host, then the name in brackets
};

// One item of the blocked pop-up and feed menus: the document that holds it, its 1-based
// number there and its label (UTF-8).
struct PageMenuItem {
    Document* document = nullptr;
    int index = 0;
    std::string label;
};
