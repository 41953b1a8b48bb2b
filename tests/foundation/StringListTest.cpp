/*
 * Exercises three list classes whose entries are counted from 1, where 0 means not found. Entries
 * go in as plain, counted or length-prefixed text and are read back through Get, so each check
 * shows what the list stored rather than what the caller passed. The byte list keeps empty text as
 * a null entry, while the Unicode lists hold UTF-16 units and convert 8-bit text on the way in and
 * out. Copying between lists, replacing and removing entries are checked for their effect on
 * positions and on ownership.
 */
#include "foundation/StringList.h"
#include "foundation/UnicodeList.h"
#include "foundation/UnicodeStringList.h"
#include "platform/toolbox/PString.h"
#include "tests/foundation/UTF16.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(StringList, KeepsItsOwnCopiesAndNullEntriesForEmptyText) {
    StringList list;
    char text[] = "alpha";
    ASSERT_TRUE(list.Add(text));
    text[0] = 'X';  // the caller's buffer is not the entry
    ASSERT_TRUE(list.Add(""));
    ASSERT_TRUE(list.Add(static_cast<const char*>(nullptr)));
    ASSERT_TRUE(list.Add("betamax", 4));
    EXPECT_EQ(list.Count(), 4);
    EXPECT_STREQ(list.Get(1), "alpha");
    EXPECT_EQ(list.Get(2), nullptr);
    EXPECT_EQ(list.Get(3), nullptr);
    EXPECT_STREQ(list.Get(4), "beta");
    EXPECT_EQ(list.Get(5), nullptr);

    // Contains cannot be derived from GetIndex for empty text: GetIndex answers 0 although entries
    // 2 and 3 are empty, while Contains answers true.
    EXPECT_EQ(list.GetIndex(""), 0);
    EXPECT_TRUE(list.Contains(""));
    EXPECT_TRUE(list.Contains(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(list.Contains("gamma"));

    Str255 out;
    // A null entry reads back through the length-prefixed form as a successful, empty result, not
    // as a failure.
    EXPECT_TRUE(list.Get(2, out));
    EXPECT_EQ(out[0], 0);
    EXPECT_TRUE(list.Get(4, out));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), "beta");
}

TEST(StringList, FindsTheLowestOfEqualEntriesCaseSensitively) {
    StringList list;
    list.Add("b");
    list.Add("a");
    list.Add("A");
    list.Add("a");
    EXPECT_EQ(list.GetIndex("a"), 2);
    EXPECT_EQ(list.GetIndex("A"), 3);
    // Removal closes the gap: b, a, A, a becomes b, A, a, so the remaining "a" moves from position
    // 4 to 3.
    list.Remove(UInt16(2));
    EXPECT_EQ(list.GetIndex("a"), 3);
    EXPECT_FALSE(list.Set(0, "x"));
    EXPECT_FALSE(list.Set(4, "x"));
    EXPECT_TRUE(list.Set(1, "c"));
    EXPECT_STREQ(list.Get(1), "c");
}

TEST(StringList, LengthPrefixedFormsConvertTheCallersStringInPlace) {
    StringList list;
    Str255 text;
    SetPString(text, std::string(255, 'x'));
    ASSERT_TRUE(list.Add(text));
    // The 255 characters fill the buffer, so the last one gives way to the terminating zero that
    // the conversion needs.
    EXPECT_EQ(text[0], 254);
    EXPECT_EQ(text[255], 0);
    EXPECT_EQ(std::strlen(list.Get(1)), 254u);

    SetPString(text, "key");
    EXPECT_TRUE(list.Set(1, text));
    // The terminator lands right behind the three characters, at index 1 + 3.
    EXPECT_EQ(text[4], 0);
    SetPString(text, "key");
    EXPECT_EQ(list.GetIndex(text), 1);
    SetPString(text, "other");
    EXPECT_FALSE(list.Contains(text));
}

TEST(StringList, SetFromAnotherListCopiesEntriesAndIgnoresItselfOrNull) {
    StringList source;
    source.Add("one");
    source.Add("");
    source.Add("three");
    StringList list;
    list.Add("old");
    EXPECT_TRUE(list.Set(&source));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_STREQ(list.Get(1), "one");
    EXPECT_EQ(list.Get(2), nullptr);
    // Differing addresses show that the text was duplicated; sharing it would leave two lists
    // owning one block.
    EXPECT_NE(list.Get(3), source.Get(3));
    EXPECT_TRUE(list.Set(&list));
    // A null source reports success and leaves the three entries alone rather than clearing the
    // list.
    EXPECT_TRUE(list.Set(static_cast<StringList*>(nullptr)));
    EXPECT_EQ(list.Count(), 3);
    EXPECT_STREQ(list.Get(3), "three");
}

TEST(StringList, RemovingByItemFreesTheEntry) {
    // The sanitizer build fails this test if the removed string leaks.
    StringList list;
    list.Add("a");
    list.Add("b");
    // The entry is found by its stored address, so the pointer must come from Get; it must not be
    // used after the call.
    list.Remove(static_cast<void*>(list.Get(1)));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_STREQ(list.Get(1), "b");
}

TEST(UnicodeList, ConvertsUTF8InAndOutAndComparesUnits) {
    UnicodeList list;
    ASSERT_TRUE(list.Add("caf\xC3\xA9"));
    Str255 text;
    SetPString(text, "");
    ASSERT_TRUE(list.Add(text));
    // The count is in UTF-16 units, so 2 keeps "z€" and leaves out the last z.
    ASSERT_TRUE(list.Add(U16(u"z\u20ACz"), 2));
    ASSERT_TRUE(list.Add(static_cast<const UniChar*>(nullptr), -1));
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(Text(list.Get(1)), u"café");
    ASSERT_NE(list.Get(2), nullptr);  // an empty length-prefixed string gives an empty entry
    EXPECT_EQ(Text(list.Get(2)), u"");
    EXPECT_EQ(Text(list.Get(3)), u"z€");

    Str255 out;
    EXPECT_TRUE(list.Get(3, out));
    // Two units become four UTF-8 bytes, 1 for z and 3 for €, and the length byte counts bytes.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), "z\xE2\x82\xAC");
    // Unlike in StringList, reading a null entry into a length-prefixed buffer fails, just as a
    // position past the end does.
    EXPECT_FALSE(list.Get(4, out));
    EXPECT_FALSE(list.Get(5, out));

    EXPECT_EQ(list.GetIndex(U16(u"café")), 1);
    EXPECT_EQ(list.GetIndex(U16(u"CAFÉ")), 0);
    EXPECT_EQ(list.GetIndex(U16(u"")), 0);
    EXPECT_TRUE(list.Contains(U16(u"")));
    EXPECT_TRUE(list.Contains(static_cast<const UniChar*>(nullptr)));

    SetPString(text, "\xCE\xB1");
    EXPECT_TRUE(list.Set(2, text));
    EXPECT_EQ(Text(list.Get(2)), u"α");
    EXPECT_TRUE(list.Set(1, "new"));
    EXPECT_EQ(Text(list.Get(1)), u"new");
    EXPECT_FALSE(list.Set(9, U16(u"x")));
}

TEST(UnicodeList, CutsLongEightBitTextAt510Units) {
    UnicodeList list;
    ASSERT_TRUE(list.Add(std::string(600, 'a').c_str()));
    EXPECT_EQ(UnicodeText::UniCharStringLength(list.Get(1)), 510);
}

TEST(UnicodeStringList, CopiesAndLooksUpLikeUnicodeList) {
    UnicodeStringList source;
    source.Add(U16(u"one"));
    source.Add(U16(u"two"));
    source.Add(U16(u"one"));
    EXPECT_EQ(source.GetIndex(U16(u"one")), 1);
    UnicodeStringList list;
    list.Add(U16(u"stale"));
    EXPECT_TRUE(list.Set(&source));
    EXPECT_TRUE(list.Set(&list));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(Text(list.Get(2)), u"two");
    EXPECT_TRUE(list.Set(2, U16(u"deux")));
    EXPECT_EQ(Text(list.Get(2)), u"deux");
    EXPECT_EQ(Text(source.Get(2)), u"two");
    // The list one, deux, one loses its first entry, so the lookup now finds the second "one",
    // moved from 3 to 2.
    list.Remove(UInt16(1));
    EXPECT_EQ(list.GetIndex(U16(u"one")), 2);
    EXPECT_FALSE(list.Contains(U16(u"two")));
}
