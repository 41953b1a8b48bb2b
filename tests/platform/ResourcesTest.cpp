/*
 * Checks lookups of resources by number and the decoding of their escapes. List 131 serves as the
 * known resource and -31000 as a number that has none. A miss is told by a false result, a zero
 * count or an empty string, depending on the call.
 */
#include <gtest/gtest.h>

#include "platform/toolbox/PString.h"
#include "platform/toolbox/Resources.h"

TEST(Resources, StringListsAreLookedUpByNumberAndIndexFromOne) {
    std::string text;
    ASSERT_TRUE(GetIndexedString(131, 1, text));
    EXPECT_EQ(text, "tolm");
    ASSERT_TRUE(GetIndexedString(131, 14, text));  // an unused item is empty, not missing
    EXPECT_EQ(text, "");
    EXPECT_EQ(CountIndStrings(131), 21);
    EXPECT_FALSE(GetIndexedString(131, 0, text));
    // The list holds 21 items, so 22 is the first index past its end.
    EXPECT_FALSE(GetIndexedString(131, 22, text));
    EXPECT_FALSE(GetIndexedString(-31000, 1, text));
    EXPECT_EQ(CountIndStrings(-31000), 0);

    Str255 item;
    GetIndString(item, 131, 20);
    EXPECT_EQ(PStringView(item), "settings");
    GetIndString(item, 131, 99);
    // This call returns no status: a miss leaves just a zero length byte.
    EXPECT_EQ(item[0], 0);
}

TEST(Resources, EscapesDecodeAndMalformedOnesStayAsWritten) {
    struct Case {
        const char* stored;
        const char* text;
    };
    const Case cases[] = {
        {"a\\nb", "a\nb"},    {"tab\\there", "tab\there"}, {"back\\\\slash", "back\\slash"},
        {"\\x41\\x7e", "A~"}, {"\\xZZ", "\\xZZ"},          {"end\\", "end\\"},
        {"\\q", "\\q"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(DecodeResourceEscapes(c.stored), c.text);
    }
}

TEST(Resources, MissingStringsAndTextsAreReportedMissing) {
    std::string text;
    std::string_view bytes;
    EXPECT_FALSE(GetStringResource(-31000, text));
    EXPECT_FALSE(GetTextResource(-31000, bytes));
    EXPECT_FALSE(GetResourceBytes(FOUR_CHAR_CODE("XXXX"), 131, bytes));
    ASSERT_TRUE(GetResourceBytes(kStringListType, 131, bytes));
    // The raw bytes open with the list's first item, ended by a newline.
    EXPECT_TRUE(bytes.starts_with("tolm\n"));
}
