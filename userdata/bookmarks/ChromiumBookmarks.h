#pragma once

// The bookmark file of Chromium-based browsers ("Bookmarks" in a profile folder): JSON with
// three roots (the bookmarks bar, other bookmarks, mobile bookmarks), each a tree of folders
// and URLs with their names and dates (microseconds since 1601). It is turned into bookmark
// HTML that the bookmark reader takes; the bookmarks bar becomes the toolbar folder.
// The JSON reader checks every byte it reads and refuses nesting deeper than kMaxDepth.

#include <string>
#include <string_view>

class ChromiumBookmarks {
public:
    static constexpr int kMaxDepth = 512;

    // True for data that looks like such a file (an object with "roots" near its start).
    static bool IsChromiumBookmarks(std::string_view data);
    // The bookmark HTML of the file; false when the data is not well-formed JSON of that shape.
    static bool ToHTML(std::string_view json, std::string& html);
};
