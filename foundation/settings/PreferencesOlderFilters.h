#pragma once

// The records of the older site-settings file and the rules they become. The settings store
// reads that file once; the site settings take the rules into their default configuration
// (for the page pattern "http://*").

#include "foundation/settings/PrefsRecords.h"
#include "platform/toolbox/Types.h"

#include <string>
#include <vector>

class LStream;

// An object URL rule: the pattern (up to 255 characters), the object kind (image 0, frame 1,
// plug-in 2, Java 3), the mode (1 to 4 block, 5 to 8 allow) and where the pattern may
// match (2: anywhere).
struct PathFilter {
    Str255 pattern = {0};
    UInt8 kind = 0;
    UInt8 mode = 0;
    UInt8 match = 0;
};

// An object size rule.
struct SizeFilter {
    SInt16 width = 0;
    SInt16 height = 0;
    UInt8 kind = 0;
};

struct OlderFilterRules {
    struct Object {
        UInt8 kind;
        UInt8 allow;
        std::string pattern;
    };
    struct Script {
        std::string pattern;
        PrefsScript settings;
    };
    std::vector<Object> objects;
    std::vector<SizeFilter> sizes;
    std::vector<Script> scripts;
    bool found = false;  // any rule record was met: the site settings are to be saved
};

// The object URL wildcard pattern of a path rule; empty for a mode outside 1 to 8.
std::string OlderFilterObjectPattern(const PathFilter& filter);
// A copy of the global script settings with the switches of an older flag word.
PrefsScript OlderScriptRule(SInt32 flags);
// Reads every record of the older file.
OlderFilterRules ReadOlderFilters(LStream& stream);
