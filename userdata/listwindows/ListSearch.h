#pragma once

// The find settings applied to one row of a list: a row matches when any of the keywords
// (none: every row) occurs in one of its texts, and each of its non-empty texts holds all of
// the AND words and none of the NOT words. Letters match without regard to case unless the
// case setting asks for it.

#include <initializer_list>
#include <string_view>

bool ListRowMatches(std::initializer_list<std::string_view> inTexts);
// Whether the AND or NOT words are set: without them a text that is not needed for a match
// need not be made.
bool ListSearchHasWordLists();

// Whether a URL begins with "file:", in any case.
bool IsFileURL(std::string_view inURL);
