/*
 * Pins down the charset table and its lookup: every row must be found under its own name, a sample
 * of rows must carry the expected encoding and format numbers, and names without a row must give
 * null.
 */
#include <gtest/gtest.h>

#include "foundation/encodings/CharsetMap.h"

#include <cstring>

TEST(CharsetMap, IsSortedByNameAndResolvesEveryRow) {
    ASSERT_EQ(CharsetCount, 262);  // the rows the table was written with
    for (int i = 0; i < CharsetCount; ++i) {
        SCOPED_TRACE(CharsetMap[i].name);
        if (i > 0) {
            // Strictly below zero, so two rows with the same name fail as well; with a duplicate,
            // the pointer comparison below could not hold for both rows.
            EXPECT_LT(std::strcmp(CharsetMap[i - 1].name, CharsetMap[i].name), 0);
        }
        const CharsetMapEntry* found = FindCharsetMapEntry(CharsetMap[i].name);
        EXPECT_EQ(found, &CharsetMap[i]);
    }
}

TEST(CharsetMap, TellingRowsGiveTheirDocumentedEncodings) {
    struct Case {
        const char* name;
        SInt32 encoding;
        SInt32 format;
    };
    const Case cases[] = {
        {"usascii", 513, 0},  {"ascii", 513, 0},        {"us", 513, 0},          {"visual", 520, 0}, {"logical", -4, 0},
        {"utf16be", 259, 0},  {"utf16le", 259, 0},      {"utf8", 259, 2},        {"utf7", 259, 1},   {"tis620", -2, 0},
        {"macukraine", 7, 0}, {"koi8ru", 2562, 0},      {"iso2022jp2", 2080, 0}, {"sjis", 2561, 0},  {"885916", -3, 0},
        {"koi8u", 2568, 0},   {"windows1252", 1280, 0}, {"cp866", 1051, 0},      {"1089", 518, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CharsetMapEntry* found = FindCharsetMapEntry(c.name);
        // ASSERT leaves the test here, so a null result is not dereferenced below.
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->encoding, c.encoding);
        EXPECT_EQ(found->format, c.format);
    }
    EXPECT_EQ(FindCharsetMapEntry("big5hkscs"), nullptr);
    EXPECT_EQ(FindCharsetMapEntry("unicode"), nullptr);
    EXPECT_EQ(FindCharsetMapEntry(""), nullptr);
    EXPECT_EQ(FindCharsetMapEntry("zzz"), nullptr);
}
