#pragma once

// Text tests measure with a pinned set of fonts (tests/fixtures/fonts.conf). Call before the
// first font is looked up; fontconfig reads FONTCONFIG_FILE once.

#include <cstdlib>
#include <string>

inline void PinTestFonts() {
    static const bool pinned = [] {
        const char* top = std::getenv("TOLM_SOURCE_DIR");
        const std::string conf = std::string(top ? top : ".") + "/tests/fixtures/fonts.conf";
        setenv("FONTCONFIG_FILE", conf.c_str(), 1);
        return true;
    }();
    (void)pinned;
}
