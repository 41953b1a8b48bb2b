#include "tests/prefs/FilterTestSupport.h"

#include <cstring>

TEST_F(FilterTest, ConfigurationsGoInByPriorityAndMoveByDragAndDrop) {
    Config("A", 2);
    Config("B", 1);
    Config("C", 0);
    Config("D", 1);
    Config("E", 0);
    // Each goes before the first of the same or a higher priority number.
    EXPECT_EQ(Names(), "E,C,D,B,A");

    struct Case {
        UInt16 source, target;
        const char* order;
    } cases[] = {
        {3, 2, "E,C,D,B,A"},  // onto the element before it: nothing
        {3, 3, "E,C,D,B,A"},  // onto itself: nothing
        {3, 0, "D,E,C,B,A"},  // to the front
        {1, 3, "E,C,D,B,A"},  // after what was third
        {9, 1, "E,C,D,B,A"},  // no such source
        {5, 9, "A,E,C,D,B"},  // a target that is not there: the front
    };
    for (const Case& c : cases) {
        GFM::InitMoveConfig();
        GFM::AddMoveConfig(c.source);
        GFM::DoMoveConfig(c.target);
        EXPECT_EQ(Names(), c.order) << c.source << " -> " << c.target;
    }
    EXPECT_EQ(GFM::GetConfigIndex(GFM::GetConfig(4)), 4u);
    EXPECT_EQ(GFM::GetConfig(0), nullptr);
    EXPECT_EQ(GFM::GetConfig(6), nullptr);
    GFM::RemoveConfig(1);
    EXPECT_EQ(Names(), "E,C,D,B");
    EXPECT_EQ(GFM::GetConfigIndex(nullptr), 0u);
}

TEST_F(FilterTest, ReferencesMoveAndCopyWithTheirRecords) {
    Configuration* from = Config("from");
    Configuration* to = Config("to");
    GFM::SetPrefsPanelEnabled(to, GFM::kEmbed, false);
    for (const char* p : {"http://1.example", "http://2.example", "http://3.example"})
        GFM::AddURLRef(from, GFM::kEmbed, p, true);
    GFM::InitMoveURL();
    GFM::AddMoveURL(3);
    GFM::DoMoveURL(1, GFM::kEmbed, 0);
    EXPECT_STREQ(GFM::GetURLRefURL(GFM::GetURLRef(from, GFM::kEmbed, 1)), "http://3.example");
    EXPECT_STREQ(GFM::GetURLRefURL(GFM::GetURLRef(from, GFM::kEmbed, 3)), "http://2.example");
    EXPECT_EQ(GFM::GetURLRef(from, GFM::kEmbed, 4), nullptr);
    EXPECT_EQ(GFM::CountURLRefs(from, 7), 0u);
    EXPECT_EQ(GFM::AddURLRef(from, 0, "x", true), nullptr);

    URLRef* source = GFM::GetURLRef(from, GFM::kEmbed, 1);
    source->mEmbed.mURLRules = new PrefsEmbedURLRule{1, 1, strdup("*x*"), 4, nullptr};
    GFM::CopyURLRef(1, GFM::kEmbed, 1, 2);
    URLRef* copy = GFM::GetURLRef(to, GFM::kEmbed, 1);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(GFM::GetPrefsPanelEnabled(to, GFM::kEmbed));
    EXPECT_TRUE(to->mChanged);
    ASSERT_NE(copy->mEmbed.mURLRules, nullptr);
    EXPECT_NE(copy->mEmbed.mURLRules, source->mEmbed.mURLRules);  // a deep copy
    EXPECT_STREQ(copy->mEmbed.mURLRules->mPattern, "*x*");
    GFM::RemoveURLRef(from, source);
    EXPECT_STREQ(copy->mEmbed.mURLRules->mPattern, "*x*");
    EXPECT_EQ(GFM::CountURLRefs(from, GFM::kEmbed), 2u);
    GFM::RemoveURLRef(from, copy);  // not its configuration: left alone
    EXPECT_EQ(GFM::CountURLRefs(to, GFM::kEmbed), 1u);
}

TEST_F(FilterTest, DuplicatesAreDisabledCopiesAtTheEnd) {
    Configuration* source = Config("Work", 0);
    GFM::AddURLRef(source, GFM::kScript, "http://w.example", true)->mHits = 3;
    source->mDefaultKind = 1;
    Config("Other", 2);
    Configuration* copy = GFM::DuplicateConfig(1);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Names(), "Work,Other,Work copy");
    EXPECT_FALSE(GFM::GetConfigEnabled(copy));
    EXPECT_EQ(copy->mDefaultKind, 0);
    EXPECT_EQ(GFM::GetURLRef(copy, GFM::kScript, 1)->mHits, 3u);
    EXPECT_EQ(GFM::DuplicateConfig(9), nullptr);
}

TEST_F(FilterTest, RecordedChoicesGoToOneDefaultConfiguration) {
    Config("Zero", 0);
    Config("Two", 2);
    PrefsCookie cookie;
    cookie.mAcceptMode = 1;
    ASSERT_TRUE(GFM::AddToDefaultConfig("ab.c9", cookie, 1));
    EXPECT_EQ(Names(), "Zero,My Site Settings,Two");
    Configuration* mine = GFM::GetConfig(2);
    EXPECT_EQ(mine->mDefaultKind, 1);
    EXPECT_TRUE(GFM::GetConfigEnabled(mine));
    EXPECT_EQ(GFM::GetConfigVersion(mine), 256);
    EXPECT_STREQ(GFM::GetURLRefURL(GFM::GetURLRef(mine, GFM::kCookie, 1)), "http*://*[Aa][Bb].[Cc]9[:/]*");
    // The same host in other letters reuses the reference.
    cookie.mAcceptMode = 4;
    ASSERT_TRUE(GFM::AddToDefaultConfig("AB.C9", cookie, 1));
    EXPECT_EQ(GFM::CountURLRefs(mine, GFM::kCookie), 1u);
    PrefsCookie answer;
    GFM::GetPreferences("https://www.ab.c9/page", answer);
    EXPECT_EQ(answer.mAcceptMode, 4);
    // A host too long for the store is refused, never cut into another host's pattern.
    EXPECT_FALSE(GFM::AddToDefaultConfig(std::string(250, 'h').c_str(), cookie, 1));

    PrefsScript script;
    script.mRunScripts = 0;
    ASSERT_TRUE(GFM::AddToDefaultConfig("http://popups.example/*", script, 1));
    EXPECT_EQ(GFM::GetURLRef(mine, GFM::kScript, 1)->mScript.mRunScripts, 0);
    EXPECT_FALSE(GFM::AddToDefaultConfig("", script, 1));

    // Size rules: a second choice for the same size updates the rule and keeps its count.
    PrefsEmbed record;
    ASSERT_TRUE(GFM::AddToDefaultConfig("http*://*", 1, 468, 60, 0, record, 1));
    URLRef* embed = GFM::GetURLRef(mine, GFM::kEmbed, 1);
    embed->mEmbed.mSizeRules->mHits = 8;
    ASSERT_TRUE(GFM::AddToDefaultConfig("http*://*", 0, 468, 60, 1, record, 1));
    ASSERT_EQ(embed->mEmbed.mSizeRules->mNext, nullptr);
    EXPECT_EQ(embed->mEmbed.mSizeRules->mHits, 8);
    EXPECT_EQ(embed->mEmbed.mSizeRules->mAllow, 1);
    EXPECT_EQ(embed->mEmbed.mSizeRules->mEnabled, 0);
    EXPECT_FALSE(GFM::AddToDefaultConfig("", 1, 468, 60, 0, record, 1));
    // URL and name rules.
    ASSERT_TRUE(GFM::AddToDefaultConfig("http*://*", 1, 0, "*banner*", 0, record, 1));
    ASSERT_TRUE(GFM::AddToDefaultConfig("http*://*", 1, 1, "spacer*", 0, record, 1));
    ASSERT_TRUE(GFM::AddToDefaultConfig("http*://*", 1, 0, "*banner*", 1, record, 1));
    EXPECT_EQ(embed->mEmbed.mURLRules->mNext, nullptr);
    EXPECT_EQ(embed->mEmbed.mURLRules->mAllow, 1);
    EXPECT_STREQ(embed->mEmbed.mNameRules->mPattern, "spacer*");
    EXPECT_FALSE(GFM::AddToDefaultConfig("http*://*", 1, 0, "", 0, record, 1));

    // Converted older settings go to a configuration of their own, disabled.
    ASSERT_TRUE(GFM::AddToDefaultConfig("http://old.example/*", script, 0));
    Configuration* converted = GFM::GetConfig(2);  // ahead of the other priority 1
    EXPECT_EQ(converted->mDefaultKind, 2);
    EXPECT_FALSE(GFM::GetConfigEnabled(converted));

    // Renamed, the default configuration becomes ordinary; the next choice makes a new one.
    ASSERT_TRUE(GFM::SetConfigName(mine, "Kept"));
    EXPECT_EQ(mine->mDefaultKind, 0);
    ASSERT_TRUE(GFM::AddToDefaultConfig("ab.c9", cookie, 1));
    EXPECT_EQ(Names(), "Zero,My Site Settings,Converted Site Settings,Kept,Two");
}
