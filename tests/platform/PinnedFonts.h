#pragma once

// Text tests measure with a pinned set of fonts (tests/fixtures/fonts.conf.in, written into the
// build folder by the build). Call before the first font is looked up; fontconfig reads
// FONTCONFIG_FILE once.

#include <cstdlib>
#include <string>

inline void PinTestFonts() {
    static const bool pinned = [] {
        const char* build = std::getenv("TOLM_BINARY_DIR");
        const std::string conf = std::string(build ? build : ".") + "/fonts.conf";
        setenv("FONTCONFIG_FILE", conf.c_str(), 1);
        return true;
    }();
    (void)pinned;
}
