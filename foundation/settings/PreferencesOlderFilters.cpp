// The older site-settings file: blocking and allowing rules by object URL, by object size and
// for scripts, in records of their own layout. They are turned into rules of the site
// settings' default configuration.

#include "foundation/settings/PreferencesOlderFilters.h"

#include "foundation/settings/Preferences.h"
#include "foundation/settings/PreferencesInternal.h"
#include "platform/framework/LStream.h"
#include "platform/toolbox/Endian.h"
#include "platform/toolbox/PString.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Reads a record into the zeroed buffer: at most size bytes of it, the rest is skipped.
void ReadRaw(LStream* stream, void* buffer, size_t size) {
    // A record shorter than the buffer leaves the caller's zeros in place, so fields missing at
    // its end read as 0.
    const std::string& value = GetValue(stream);
    std::memcpy(buffer, value.data(), std::min(value.size(), size));
}

// Adds a star at each end that lacks one: "ads" becomes "*ads*" and "*ads" becomes "*ads*". An
// empty pattern becomes a single "*", since the first insertion already serves as the last
// character.
std::string Wrapped(const std::string& pattern) {
    std::string out = pattern;
    if (out.empty() || out.front() != '*') out.insert(out.begin(), '*');
    if (out.back() != '*') out += '*';
    return out;
}

}  // namespace

void Preferences::Read(LStream* stream, PathFilter& filter) {
    // pattern as a 256-byte length-prefixed field, then kind, mode and match.
    unsigned char bytes[259] = {0};
    ReadRaw(stream, bytes, sizeof bytes);
    std::memcpy(filter.pattern, bytes, 256);
    filter.kind = bytes[256];
    filter.mode = bytes[257];
    filter.match = bytes[258];
}

void Preferences::Read(LStream* stream, SizeFilter& filter) {
    unsigned char bytes[5] = {0};
    ReadRaw(stream, bytes, sizeof bytes);
    // The cast keeps the sign: bytes FF FF give -1, not 65535.
    filter.width = SInt16(ReadBigEndian16(bytes));
    filter.height = SInt16(ReadBigEndian16(bytes + 2));
    filter.kind = bytes[4];
}

// Modes 5 to 8 build the same patterns as 1 to 4; ReadOlderFilters stores the block or allow half
// separately.
std::string OlderFilterObjectPattern(const PathFilter& filter) {
    const std::string pattern(PStringView(filter.pattern));
    const bool anywhere = filter.match == 2;
    switch (filter.mode) {
        case 1:
        case 5: return "http*://" + (anywhere ? Wrapped(pattern) : pattern) + "/*";
        case 2:
        case 3:
        case 6:
        case 7: {
            if (!anywhere) return "http*://*/" + pattern;
            std::string out = "http*://";
            if (!pattern.empty() && pattern.front() == '/')
                out += '*';
            else if (pattern.empty() || pattern.front() != '*')
                out += "*/*";
            out += pattern;
            if (pattern.empty() || pattern.back() != '*') out += '*';
            return out;
        }
        case 4:
        case 8: return anywhere ? Wrapped(pattern) : pattern;
        default: return {};
    }
}

// Starts from the global script settings as they are at the call, so members not set below keep
// those values and later global changes don't reach the rule.
PrefsScript OlderScriptRule(SInt32 flags) {
    PrefsScript rule = Preferences::sScript;
    rule.mOpenWindows = 1;
    rule.mFocusWindows = 1;
    UInt8* const bits[9] = {&rule.mRunScripts,  &rule.mReadReferrer, &rule.mSetStatus,
                            &rule.mReadCookies, &rule.mSetCookies,   &rule.mHistory,
                            &rule.mOpenPopups,  &rule.mHideToolbars, &rule.mMoveWindows};
    // Bit n of the flag word sets entry n: flags 5 turns on mRunScripts and mSetStatus and turns
    // the other seven off. Higher bits are ignored.
    for (int bit = 0; bit < 9; ++bit) *bits[bit] = (flags >> bit) & 1;
    return rule;
}

OlderFilterRules ReadOlderFilters(LStream& stream) {
    OlderFilterRules rules;
    std::vector<SInt32> flags;
    std::vector<std::string> patterns;
    while (!stream.AtEnd()) {
        const OSType key = ReadRecordKey(stream);
        if (key == FOUR_CHAR_CODE("FilP") || key == FOUR_CHAR_CODE("FilJ")) {
            PathFilter filter;
            Preferences::Read(&stream, filter);
            rules.found = true;
            std::string pattern = OlderFilterObjectPattern(filter);
            // A mode outside 1 to 8, or an empty whole-URL pattern, adds no rule, yet found stays
            // set.
            if (!pattern.empty()) rules.objects.push_back({filter.kind, UInt8(filter.mode >= 5), std::move(pattern)});
        } else if (key == FOUR_CHAR_CODE("FilS")) {
            SizeFilter filter;
            Preferences::Read(&stream, filter);
            rules.found = true;
            rules.sizes.push_back(filter);
        } else if (key == FOUR_CHAR_CODE("JSFV")) {
            SInt32 value = 0;
            Preferences::Read(&stream, value);
            rules.found = true;
            flags.push_back(value);
        } else if (key == FOUR_CHAR_CODE("JSFU")) {
            unsigned char pattern[256];
            Preferences::Read(&stream, pattern);
            rules.found = true;
            patterns.emplace_back(PStringView(pattern));
        } else {
            // The value of an unknown record must still be consumed, or its bytes would be taken
            // for the next key.
            Preferences::Read(&stream);
        }
    }
    // Flag words and patterns pair up in order, as many pairs as the shorter list has.
    for (size_t i = 0; i < std::min(flags.size(), patterns.size()); ++i) {
        // Skipped only after pairing, so an empty pattern uses up its flag word and later pairs
        // stay aligned.
        if (patterns[i].empty()) continue;
        std::string pattern = patterns[i];
        // The closing star makes the pattern match as a prefix; no star is added in front.
        if (pattern.back() != '*') pattern += '*';
        rules.scripts.push_back({std::move(pattern), OlderScriptRule(flags[i])});
    }
    return rules;
}
