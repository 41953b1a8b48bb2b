#pragma once

// Golden box trees: a page laid out by tolm-dump --boxes in a 400 by 300 view, compared with
// the tree it printed.

#include "tests/platform/PinnedFonts.h"
#include "tests/support/DumpRun.h"

#include <string>

inline DumpRun Boxes(const std::string& page, const std::string& arguments = "--width 400 --height 300") {
    PinTestFonts();  // the tool measures text with the tests' fonts too
    // Through standard input: the page is a file people pipe in as often as they name one.
    return Dump("--boxes " + arguments + " -", page);
}

inline constexpr const char* kStrict =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">";

struct Golden {
    const char* name;
    bool standards;  // with a strict document type
    const char* page;
    const char* boxes;
};
