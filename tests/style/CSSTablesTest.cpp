/*
 * Checks the static CSS name tables and the colour lookups by calling their static functions
 * directly, so no document or element is built. The CSS2Properties tests treat a row's index as
 * its ID: the first looks up each row by its own name, and the later ones pin single IDs, validity
 * answers and shorthand expansions that other code may rely on. The ColorDefinition tests compare
 * 16-bit colours with FromRGB of a 0xRRGGBB number. Where a lookup can fail, they first fill the
 * output with {1, 2, 3}, so an unexpected write shows up.
 */
#include "document/style/CSS2Properties.h"
#include "document/values/ColorDefinition.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Widens one char to one unit, which is right for ASCII text only. The appended zero makes the
// vector one longer than the text, so callers pass the text's length separately.
std::vector<UniChar> TerminatedU16(const std::string& text) {
    std::vector<UniChar> out(text.begin(), text.end());
    out.push_back(0);
    return out;
}

}  // namespace

TEST(CSS2Properties, FindsEveryRowByItsOwnName) {
    // Row 0 is skipped because 0 is also the answer for an unknown name. Two rows with the same
    // name would fail here, since the lookup can return only one of their indexes.
    for (long i = 1; i < CSS2Properties::sPropertyCount; ++i) {
        SCOPED_TRACE(CSS2Properties::sProperty[i].name);
        EXPECT_EQ(CSS2Properties::GetPropertyID(CSS2Properties::sProperty[i].name), i);
    }
    for (long i = 1; i < CSS2Properties::sValueCount; ++i) {
        SCOPED_TRACE(CSS2Properties::sValue[i]);
        EXPECT_EQ(CSS2Properties::GetValueID(CSS2Properties::sValue[i]), i);
        EXPECT_STREQ(CSS2Properties::GetValueName(CSSValueID(i)), CSS2Properties::sValue[i]);
    }
    for (long i = 1; i < CSS2Properties::sPseudoCount; ++i)
        EXPECT_EQ(CSS2Properties::GetPseudoID(CSS2Properties::sPseudo[i]), i);
}

TEST(CSS2Properties, LooksUpNamesWithoutRegardToCaseAndSkipsTheVendorPrefix) {
    struct Case {
        const char* name;
        long id;
    };
    // The prefix counts only when whole, with its closing hyphen: "-moz-border-top-colors" gives
    // 30, while "-mozborder-top-colors" and a bare "-moz" give 0. These numbers are row positions,
    // so inserting a row into the table shifts the IDs after it.
    const Case properties[] = {
        {"-moz-border-top-colors", 30},
        {"-mozborder-top-colors", 0},
        {"-moz", 0},
        {"COLOR", 38},
        {"z-index", 126},
        {"azimuth", 1},
        {"", 0},
        {"colour", 0},
    };
    for (const Case& c : properties) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CSS2Properties::GetPropertyID(c.name), c.id);
    }
    // Numeric weights are ordinary rows here, found as text: "100" is ID 1 and "900" is ID 9. A
    // single space is not trimmed to something else; it is simply not found.
    const Case keywords[] = {
        {"~-Tolm-justify", 179},
        {"~-tolm-CENTER", 176},
        {"Inherit", 62},
        {"100", 1},
        {"900", 9},
        {"zoom-out", 175},
        {" ", 0},
        {"hand", 54},
        {"xxx-large", 173},
    };
    for (const Case& c : keywords) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CSS2Properties::GetValueID(c.name), c.id);
    }
    EXPECT_EQ(CSS2Properties::GetPseudoID("First-Line"), kCSSPseudoFirstLine);
    EXPECT_EQ(CSS2Properties::GetPseudoID("nth-child"), kCSSPseudoNone);
    // An ID just above the 179 found earlier must give a null name, not read past the names.
    EXPECT_EQ(CSS2Properties::GetValueName(CSSValueID(180)), nullptr);
    EXPECT_EQ(CSS2Properties::GetValueName(kCSSValueBlank), nullptr);
}

TEST(CSS2Properties, ValidatesKindsAndKeywordsThroughOneLevelOfShorthandParts) {
    // The font shorthand takes "bold" through one of its parts. Margin and padding differ in the
    // same way as their sides do: "auto" suits the first and not the second.
    EXPECT_TRUE(CSS2Properties::IsValidPropertyValue(kCSSPropertyFont, kCSSValueBold));
    EXPECT_TRUE(CSS2Properties::IsValidPropertyValue(kCSSPropertyMargin, kCSSValueAuto));
    EXPECT_FALSE(CSS2Properties::IsValidPropertyValue(kCSSPropertyPadding, kCSSValueAuto));
    // These two colour keywords pass even for display and width, which are not colours, whereas an
    // ordinary keyword such as bold is refused for display.
    EXPECT_TRUE(CSS2Properties::IsValidPropertyValue(kCSSPropertyDisplay, kCSSValueRequestCurrentColor));
    EXPECT_TRUE(CSS2Properties::IsValidPropertyValue(kCSSPropertyWidth, kCSSValueCurrentColor));
    EXPECT_FALSE(CSS2Properties::IsValidPropertyValue(kCSSPropertyDisplay, kCSSValueBold));
    // The ID 127 is one past z-index, 126 in the lookup test. The range check has to come before
    // the keywords that pass for display and width, or this would be true.
    EXPECT_FALSE(CSS2Properties::IsValidPropertyValue(CSSPropertyID(127), kCSSValueRequestCurrentColor));

    EXPECT_TRUE(CSS2Properties::IsValidPropertyType(kCSSPropertyBorderTop, kCSSTypeLength));
    EXPECT_TRUE(CSS2Properties::IsValidPropertyType(kCSSPropertyFont, kCSSTypeNumber));
    EXPECT_FALSE(CSS2Properties::IsValidPropertyType(kCSSPropertyFont, kCSSTypeURL));
    EXPECT_TRUE(CSS2Properties::IsValidPropertyType(kCSSPropertyAzimuth, kCSSTypeAural));
    EXPECT_FALSE(CSS2Properties::IsValidPropertyType(kCSSPropertyUnknown, kCSSTypeColor));
    // background's parts accept URLs and lengths; the parts' own parts are never consulted.
    EXPECT_TRUE(CSS2Properties::IsValidPropertyType(kCSSPropertyBackground, kCSSTypeURL));
    EXPECT_TRUE(CSS2Properties::IsValidPropertyType(kCSSPropertyBackground, kCSSTypePercentage));

    EXPECT_TRUE(CSS2Properties::IsValidPropertyCommaList(kCSSPropertyCursor));
    EXPECT_TRUE(CSS2Properties::IsValidPropertyCommaList(kCSSPropertyTextShadow));
    EXPECT_FALSE(CSS2Properties::IsValidPropertyCommaList(kCSSPropertyColor));
    EXPECT_FALSE(CSS2Properties::IsValidPropertyCommaList(CSSPropertyID(0)));
    EXPECT_TRUE(CSS2Properties::IsInherited(kCSSPropertyColor));
    EXPECT_FALSE(CSS2Properties::IsInherited(kCSSPropertyDisplay));
    // The classes use the same numbers as DifferenceCausesReflow in the cascade tests, where a
    // changed colour also gives 2 and a changed background colour 1.
    EXPECT_EQ(CSS2Properties::GetChangeClass(kCSSPropertyDisplay), 4);
    EXPECT_EQ(CSS2Properties::GetChangeClass(kCSSPropertyColor), 2);
    EXPECT_EQ(CSS2Properties::GetChangeClass(kCSSPropertyBackgroundColor), 1);
}

// Every shorthand the table marks has its longhands, each a property of its own; a side
// shorthand names the sides top first, clockwise, and the last longhand of each is the one its
// own declaration becomes.
TEST(CSS2Properties, NamesEachShorthandsLonghands) {
    for (long id = 1; id < CSS2Properties::sPropertyCount; ++id) {
        const auto property = CSSPropertyID(id);
        SCOPED_TRACE(CSS2Properties::GetPropertyName(property));
        const auto longhands = CSS2Properties::GetLonghands(property);
        // Checked in one direction only: a row with parts must have longhands, but a row without
        // parts is not required to have none.
        if (CSS2Properties::sProperty[id].parts[0] != 0) {
            EXPECT_FALSE(longhands.empty());
        }
        for (CSSPropertyID longhand : longhands) {
            // The expansion is flat. A longhand never expands again, so a caller can walk the list
            // once without recursion.
            EXPECT_TRUE(CSS2Properties::GetLonghands(longhand).empty());
            EXPECT_EQ(CSS2Properties::sProperty[longhand].parts[0], 0);
        }
    }
    auto names = [](CSSPropertyID shorthand) {
        std::vector<std::string> out;
        for (CSSPropertyID longhand : CSS2Properties::GetLonghands(shorthand))
            out.push_back(CSS2Properties::GetPropertyName(longhand));
        return out;
    };
    EXPECT_EQ(names(kCSSPropertyPadding),
              (std::vector<std::string>{"padding-top", "padding-right", "padding-bottom", "padding-left"}));
    EXPECT_EQ(names(kCSSPropertyBorderLeft),
              (std::vector<std::string>{"border-left-width", "border-left-color", "border-left-style"}));
    // Four sides times width, colour and style make 12. The order differs from a single side's:
    // border ends in border-left-width, but border-left ends in border-left-style.
    EXPECT_EQ(names(kCSSPropertyBorder).size(), 12u);
    EXPECT_EQ(names(kCSSPropertyBorder).back(), "border-left-width");
    EXPECT_TRUE(CSS2Properties::GetLonghands(kCSSPropertyColor).empty());
}

struct NameCase {
    const char* name;
    std::optional<uint32_t> rgb;  // nullopt: not found
    bool strict;                  // the strict-only lookup's answer
};

TEST(ColorDefinition, ResolvesNamesWithTheTablesOwnValues) {
    // The two spellings are separate rows with different values: "gray" is 0x808080 and "Grey" is
    // 0xbebebe, and only the first passes the strict lookup. Do not fold one into the other.
    const NameCase cases[] = {
        {"gray", 0x808080, true},      {"Grey", 0xbebebe, false},          {"windowtext", 0x000000, true},
        {"indigo", 0x0000c0, false},   {"aliceblue", 0xf0f8ff, false},     {"yellowgreen", 0x9acd32, false},
        {"navyblue", 0x000080, false}, {"YELLOW", 0xffff00, true},         {"pery", std::nullopt, false},
        {"", std::nullopt, false},     {"infobackground", 0xffffdd, true},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        RGBColor rgb{1, 2, 3};
        const bool found = ColorDefinition::ResolveName(c.name, rgb, false);
        EXPECT_EQ(found, c.rgb.has_value());
        // The strict answer is compared only for names that exist, so the flag means nothing in
        // the rows with nullopt.
        if (c.rgb) {
            EXPECT_EQ(rgb, ColorDefinition::FromRGB(*c.rgb));
            RGBColor strictRGB{};
            EXPECT_EQ(ColorDefinition::ResolveName(c.name, strictRGB, true), c.strict);
            EXPECT_EQ(strictRGB, rgb);  // set even when the strict lookup refuses
        }
    }
    RGBColor rgb{};
    ASSERT_TRUE(ColorDefinition::ResolveName("gray", rgb, false));
    // Each 8-bit component fills both bytes of the 16-bit one: 0x80 becomes 0x8080, not 0x8000.
    EXPECT_EQ(rgb.red, 0x8080);
}

TEST(ColorDefinition, ReadsUTF16NamesUpToTheFirstNonASCIIUnit) {
    std::vector<UniChar> name = TerminatedU16("redX");
    name[3] = 0x00E9;  // a non-ASCII unit in fourth place: looked up as "red"
    RGBColor rgb{};
    // The length of 4 takes in the non-ASCII unit, so it is the unit itself that ends the name,
    // not the count.
    EXPECT_TRUE(ColorDefinition::ResolveName(name.data(), 4, rgb, false));
    EXPECT_EQ(rgb, ColorDefinition::FromRGB(0xff0000));
    const std::vector<UniChar> olive = TerminatedU16("olivedrab");
    EXPECT_TRUE(ColorDefinition::ResolveName(olive.data(), 5, rgb, false));  // length cuts to "olive"
    EXPECT_EQ(rgb, ColorDefinition::FromRGB(0x808000));
}

TEST(ColorDefinition, ReadsHexadecimalColours) {
    struct Case {
        const char* text;
        std::optional<uint32_t> rgb;
        bool wideDiffers = false;  // the UTF-16 form reads only the first 7 units
    };
    // The "#" is optional. Three digits are doubled, so 0f8 becomes 00ff88; four to six are read
    // as one number, so abcd becomes 00abcd. With seven, the 8-bit form keeps the last six digits
    // (234567) and the UTF-16 form the first six (123456). Fewer than three digits, or a character
    // that is not hexadecimal, fail.
    const Case cases[] = {
        {"#0f8", 0x00ff88},     {"fff", 0xffffff},    {"#12", std::nullopt}, {"#1234567", 0x234567, true},
        {"#12g", std::nullopt}, {"#abcd", 0x00abcd},  {"#AbCdEf", 0xabcdef}, {"", std::nullopt},
        {"#", std::nullopt},    {"ab", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RGBColor rgb{1, 2, 3};
        const long length = long(std::string(c.text).size());
        EXPECT_EQ(ColorDefinition::ResolveHex(c.text, length, rgb), c.rgb.has_value());
        // A failed parse must leave the caller's colour as it was, hence the same {1, 2, 3} that
        // was put in.
        const RGBColor expected = c.rgb ? ColorDefinition::FromRGB(*c.rgb) : RGBColor{1, 2, 3};
        EXPECT_EQ(rgb, expected);
        const std::vector<UniChar> wide = TerminatedU16(c.text);
        RGBColor rgb16{1, 2, 3};
        EXPECT_EQ(ColorDefinition::ResolveHex(wide.data(), length, rgb16), c.rgb.has_value());
        if (c.wideDiffers)
            EXPECT_EQ(rgb16, ColorDefinition::FromRGB(0x123456));
        else
            EXPECT_EQ(rgb16, rgb);
    }
}
