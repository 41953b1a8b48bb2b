/*
 * Checks the conversion of older filter records into rules. One test hands single path filters to
 * OlderFilterObjectPattern and compares the resulting URL pattern. The other builds a small file
 * of records in memory, wraps it in a handle and a stream, and checks what ReadOlderFilters
 * collects from it. The two helpers supply the same length-prefixed pattern, once as a struct and
 * once as record bytes.
 */
#include <gtest/gtest.h>

#include "foundation/settings/PreferencesOlderFilters.h"
#include "platform/framework/LHandleStream.h"
#include "platform/toolbox/Memory.h"
#include "tests/foundation/PreferencesTestSupport.h"

#include <cstring>

using namespace PreferencesTestSupport;

namespace {

// The pattern may have at most 255 characters, since its length goes into one byte. No terminator
// is written after the text.
PathFilter Filter(const char* pattern, UInt8 mode, UInt8 match) {
    PathFilter filter;
    filter.pattern[0] = static_cast<unsigned char>(std::strlen(pattern));
    std::memcpy(filter.pattern + 1, pattern, filter.pattern[0]);
    filter.mode = mode;
    filter.match = match;
    return filter;
}

// The value is 259 bytes: the length-prefixed pattern padded with zeros up to byte 255, then kind,
// mode and match. For "ads", byte 0 is 3 and the text fills bytes 1 to 3.
std::string PathRecord(const char* pattern, UInt8 kind, UInt8 mode, UInt8 match) {
    std::string value(259, '\0');
    value[0] = char(std::strlen(pattern));
    std::memcpy(value.data() + 1, pattern, std::strlen(pattern));
    value[256] = char(kind);
    value[257] = char(mode);
    value[258] = char(match);
    return MakeRecord("FilP", value);
}

}  // namespace

TEST(PreferencesOlderFilters, PathRulesBecomeObjectURLPatterns) {
    struct PatternCase {
        const char* pattern;
        UInt8 mode;
        UInt8 match;  // 2: anywhere
        const char* expected;
    };
    // A star already in the pattern is not doubled: "*ads" in mode 6 gives one star before ads,
    // and "x*" in mode 8 gains only the leading one.
    const PatternCase cases[] = {
        {"ads.example", 1, 0, "http*://ads.example/*"},
        {"ads", 5, 2, "http*://*ads*/*"},
        {"banner.gif", 2, 0, "http*://*/banner.gif"},
        {"/ads/", 3, 2, "http*://*/ads/*"},
        {"*ads", 6, 2, "http*://*ads*"},
        {"ads", 7, 2, "http*://*/*ads*"},
        {"x", 4, 0, "x"},
        {"x*", 8, 2, "*x*"},
        {"x", 9, 0, ""},  // no such mode: no rule
        {"x", 0, 0, ""},
    };
    for (const PatternCase& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " mode " + std::to_string(c.mode));
        EXPECT_EQ(OlderFilterObjectPattern(Filter(c.pattern, c.mode, c.match)), c.expected);
    }
}

TEST(PreferencesOlderFilters, ReadsEveryRuleAndPairsScriptFlagsWithPatterns) {
    // The explicit lengths are needed because the literals contain zero bytes; without them the
    // first flag word would become an empty string. The Zzzz record sits between known keys to
    // show that the reader steps over it.
    const std::string file = PathRecord("ads", 0, 5, 2) + PathRecord("y", 2, 12, 0) +
                             MakeRecord("FilS", std::string("\x01\xd4\x00\x3c\x02", 5)) +  // 468 x 60, plug-in
                             MakeRecord("Zzzz", "skipped") + MakeRecord("JSFV", std::string("\0\0\0\x01", 4)) +
                             MakeRecord("JSFV", std::string("\0\0\x01\xff", 4)) +
                             MakeRecord("JSFU", PString("http://scripts.example/"));
    Handle data = nullptr;
    ASSERT_EQ(PtrToHand(file.data(), &data, Size(file.size())), noErr);
    LHandleStream stream(data);
    const OlderFilterRules rules = ReadOlderFilters(stream);
    EXPECT_TRUE(rules.found);
    ASSERT_EQ(rules.objects.size(), 1u);  // mode 12 makes no rule
    EXPECT_EQ(rules.objects[0].pattern, "http*://*ads*/*");
    EXPECT_EQ(rules.objects[0].allow, 1);
    ASSERT_EQ(rules.sizes.size(), 1u);
    EXPECT_EQ(rules.sizes[0].width, 468);
    EXPECT_EQ(rules.sizes[0].height, 60);
    EXPECT_EQ(rules.sizes[0].kind, 2);
    // Two flag words, one pattern: one script rule, from the first flag word.
    ASSERT_EQ(rules.scripts.size(), 1u);
    EXPECT_EQ(rules.scripts[0].pattern, "http://scripts.example/*");
    EXPECT_EQ(rules.scripts[0].settings.mRunScripts, 1);
    EXPECT_EQ(rules.scripts[0].settings.mReadReferrer, 0);
    EXPECT_EQ(rules.scripts[0].settings.mOpenWindows, 1);  // always on for converted rules
    EXPECT_EQ(rules.scripts[0].settings.mFocusWindows, 1);
    // The second flag word, 0x1FF, got no pattern above, so the same value is converted directly
    // here.
    const PrefsScript all = OlderScriptRule(0x1FF);
    EXPECT_EQ(all.mMoveWindows, 1);
    EXPECT_EQ(all.mHideToolbars, 1);
}
