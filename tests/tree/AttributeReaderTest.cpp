// Attribute values and their typed readers.

#include "document/tree/NodeAttr.h"
#include "document/tree/NodeElement.h"
#include "document/tree/PixelLimit.h"
#include "document/tree/TreeServices.h"
#include "tests/fakes/FakeTreeDocument.h"
#include "tests/fakes/FakeTreeServices.h"
#include "tests/tree/TreeTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace {

// Every test gets a fresh fixture, and mOwners is declared last so that it is destroyed first: the
// elements, with the attributes added to them, go while the document and the services still exist.
// Keep that order when adding members.
class AttributeReader : public ::testing::Test {
protected:
    FakeTreeServices services;
    FakeTreeDocument document;

    // An attribute with the value (null: a bare name), on an element of the tag.
    NodeAttr* Attribute(int16_t id, const char* value, int16_t tag = kTagDiv) {
        mOwners.emplace_back(NodeElement::CreateNode(&document, tag, nullptr, nullptr));
        auto* a = new NodeAttr(&document, id);
        // With a null value this step is skipped and the attribute stays a bare name, which the
        // readers tell apart from "". As a boolean, for example, a bare name is true and "" is
        // false.
        if (value) a->SetSourceValue(value);
        // From here on the element holds the attribute, so a test uses the returned pointer
        // without deleting it. The element stays in mOwners until the fixture goes, which keeps
        // the pointer valid for the whole test.
        mOwners.back()->AddAttribute(a, false);
        return a;
    }

private:
    std::vector<std::unique_ptr<NodeElement>> mOwners;
};

}  // namespace

TEST_F(AttributeReader, ReadsTextAndFirstCharacters) {
    const UniChar* text = nullptr;
    // Only leading white space goes; the trailing blank of "  hello " is kept.
    EXPECT_TRUE(Attribute(kAttrAlt, "  hello ")->GetValue(&text));
    EXPECT_EQ(Narrow(text), "hello ");
    EXPECT_TRUE(Attribute(kAttrAlt, "   ")->GetValue(&text));
    EXPECT_EQ(Narrow(text), " ") << "white space only gives its last character";
    EXPECT_TRUE(Attribute(kAttrAlt, "")->GetValue(&text));
    EXPECT_EQ(Narrow(text), "") << "an empty value stays distinct from none";
    // The text reader succeeds even for a bare name and gives a null pointer. As text still points
    // at the previous "", the null shows that the output was written.
    EXPECT_TRUE(Attribute(kAttrAlt, nullptr)->GetValue(&text));
    EXPECT_EQ(text, nullptr);

    UniChar c = 'z';
    EXPECT_TRUE(Attribute(kAttrAccesskey, " k")->GetValue(c));
    EXPECT_EQ(c, 'k');
    EXPECT_TRUE(Attribute(kAttrAccesskey, "")->GetValue(c));
    EXPECT_EQ(c, 0);
    // Unlike the text reader, the single-character reader fails on a bare name, while "" succeeds
    // with 0.
    EXPECT_FALSE(Attribute(kAttrAccesskey, nullptr)->GetValue(c));
}

TEST_F(AttributeReader, ReadsNumbersAndLengths) {
    struct Case {
        const char* value;
        // An empty optional means that the reader must return false.
        std::optional<long> number;
        std::optional<float> length;
        int32_t unit;
    };
    const Case cases[] = {
        {"+7abc", 7, 7, kCSSUnitPixels},
        {"abc", std::nullopt, std::nullopt, 0},
        {"50%", 50, 50, kCSSUnitPercent},
        {" 50 %", 50, 50, kCSSUnitPercent},
        {"50.5%", 50, 50, kCSSUnitPixels},  // the point ends the number; no percent sign follows
        {"-20", -20, -20, kCSSUnitPixels},
        {"", std::nullopt, std::nullopt, 0},
        {"-", std::nullopt, std::nullopt, 0},
        // A number saturates, never wraps; a length is clamped to what layout can add up.
        {"99999999999999999999", 2147483647, float(kMaxPixels), kCSSUnitPixels},
        {"-2147483648", -2147483647, -float(kMaxPixels), kCSSUnitPixels},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        NodeAttr* a = Attribute(kAttrWidth, c.value);
        // The -99 doubles as the expected value of a failed read through value_or(-99), so "abc"
        // checks both the false result and that number was left untouched.
        long number = -99;
        EXPECT_EQ(a->GetValue(number), c.number.has_value());
        EXPECT_EQ(number, c.number.value_or(-99));
        // No row expects a length or a unit of -1, so a value still at -1 after a failure was not
        // written.
        CSS2Unit length{-1, -1};
        EXPECT_EQ(a->GetValue(length), c.length.has_value());
        if (c.length) {
            EXPECT_EQ(length.value, *c.length);
            EXPECT_EQ(length.unit, c.unit);
        } else {
            EXPECT_EQ(length.value, -1);
        }
    }
}

TEST_F(AttributeReader, ReadsBooleans) {
    struct Case {
        const char* value;  // null: a bare attribute
        std::optional<bool> result;
    };
    const Case cases[] = {
        {nullptr, true},       {"checked", true},
        {" CHECKED", true},    {"", false},
        {"on", true},          {"ON", true},
        {"off", std::nullopt}, {"2", true},
        {"0", false},          {"yes", true},
        {"No", false},         {"true", true},
        {"false", false},      {"maybe", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "<bare>");
        bool out = false;
        NodeAttr* a = Attribute(kAttrChecked, c.value, kTagInput);
        EXPECT_EQ(a->GetValue(out), c.result.has_value());
        if (c.result) {
            EXPECT_EQ(out, *c.result);
        }
    }
}

TEST_F(AttributeReader, ReadsColoursByNameThenAsHex) {
    struct Case {
        const char* value;
        std::optional<uint32_t> rgb;
    };
    // Digit counts decide how the hex is read. "f00" doubles its digits to ff0000, "ff00" is
    // filled on the left to 00ff00, and eight digits after "#" give the first six. Eight without
    // "#" give the second to the seventh: 12345678 becomes 234567.
    const Case cases[] = {
        {"red", 0xFF0000},         {"RED", 0xFF0000},       {" lightgoldenrodyellow", 0xFAFAD2},
        {"ff0000", 0xFF0000},      {"#00ff00", 0x00FF00},   {"f00", 0xFF0000},
        {"ff00", 0x00FF00},        {"#12345678", 0x123456}, {"12345678", 0x234567},
        {"#zz0000", std::nullopt}, {"#f", std::nullopt},    {"nocolour", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        NodeAttr* a = Attribute(kAttrBgcolor, c.value, kTagBody);
        CSS2Color color;
        // Successful reads here give multiples of 257, so 1 cannot be mistaken for a colour that
        // was read.
        color.red = 1;
        EXPECT_EQ(a->GetValue(color), c.rgb.has_value());
        if (c.rgb) {
            EXPECT_EQ(color.keyword, 0);
            // Components have 16 bits. Multiplying by 257 repeats the byte in both halves, so 0xFF
            // becomes 0xFFFF and 0xFA becomes 0xFAFA.
            EXPECT_EQ(color.red, ((*c.rgb >> 16) & 0xFF) * 257);
            EXPECT_EQ(color.green, ((*c.rgb >> 8) & 0xFF) * 257);
            EXPECT_EQ(color.blue, (*c.rgb & 0xFF) * 257);
        } else {
            EXPECT_EQ(color.red, 1) << "a failed read leaves the output alone";
        }
    }
    // The result is cached until the value changes.
    NodeAttr* a = Attribute(kAttrColor, "red", kTagFont);
    CSS2Color color;
    ASSERT_TRUE(a->GetValue(color));
    // A stale cache would still give red, with red at 0xFFFF and blue at 0. Both components are
    // checked below because color is reused and still holds the first result.
    a->SetSourceValue("blue");
    ASSERT_TRUE(a->GetValue(color));
    EXPECT_EQ(color.blue, 0xFFFF);
    EXPECT_EQ(color.red, 0);
}

TEST_F(AttributeReader, ReadsURLsAgainstTheBase) {
    struct Case {
        const char* value;
        int16_t id;
        const char* expected;  // null: no string results
    };
    const Case cases[] = {
        {"  other.html  ", kAttrHref, "http://example.test/dir/other.html"},
        {"", kAttrHref, "http://example.test/dir/page.html"},  // an empty href is the base itself
        {"", kAttrSrc, nullptr},                               // any other empty URL is none
        {"a\tb.html", kAttrHref, "http://example.test/dir/ab.html"},
        {"/root", kAttrSrc, "http://example.test/root"},
        {"http://elsewhere.test/x", kAttrSrc, "http://elsewhere.test/x"},
        {"internal-gopher-menu", kAttrSrc, "internal-gopher-menu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const char* url = nullptr;
        NodeAttr* a = Attribute(c.id, c.value, kTagA);
        // The return value tells whether a string came out: an empty src gives false, though an
        // empty href is true and gives the page's own address.
        EXPECT_EQ(a->GetValue(&url, nullptr, true, nullptr), c.expected != nullptr);
        if (c.expected) {
            EXPECT_EQ(std::string(url), c.expected);
        }
    }

    // A script URL goes to the engine's 8-bit form as the document gives it; one without a
    // script half keeps Latin-1 and has "?" for the rest (the script half's form is tested
    // with the page's scripts).
    const char* url = nullptr;
    NodeAttr* script = Attribute(kAttrHref, nullptr, kTagA);
    // The bytes c3 a9 are U+00E9, which fits Latin-1 and stays as e9; e2 82 ac are U+20AC, which
    // does not fit and becomes "?".
    script->SetSourceValue(U16("javascript:alert('\xc3\xa9\xe2\x82\xac')"), -1, false);
    ASSERT_TRUE(script->GetValue(&url, nullptr, true, nullptr));
    EXPECT_EQ(std::string(url), "javascript:alert('\xe9?')");

    // Without asURL the value is 8-bit text, low byte of each unit.
    NodeAttr* plain = Attribute(kAttrAlt, " text", kTagImg);
    ASSERT_TRUE(plain->GetValue(&url, nullptr, false, nullptr));
    EXPECT_EQ(std::string(url), "text");

    bool same = false;
    // The last argument receives whether the link stays on the same page with an empty fragment.
    // "#" alone counts even without a URL to compare with; "page.html#" counts when it resolves to
    // the URL given, but "page.html#x" does not, as its fragment is not empty.
    ASSERT_TRUE(Attribute(kAttrHref, "#", kTagA)->GetValue(&url, nullptr, true, &same));
    EXPECT_TRUE(same);
    ASSERT_TRUE(
        Attribute(kAttrHref, "page.html#", kTagA)->GetValue(&url, "http://example.test/dir/page.html", true, &same));
    EXPECT_TRUE(same);
    ASSERT_TRUE(
        Attribute(kAttrHref, "page.html#x", kTagA)->GetValue(&url, "http://example.test/dir/page.html", true, &same));
    EXPECT_FALSE(same);
}

TEST_F(AttributeReader, ReadsFramesetLengthLists) {
    MultiLengthValue* list = nullptr;
    ASSERT_TRUE(Attribute(kAttrCols, "*,2*,100,25%", kTagFrameset)->GetValue(&list));
    // The first entry holds the count and the items follow from index 1. This has to be an ASSERT,
    // since the loop below would read past the end of a shorter list.
    ASSERT_EQ(list[0].value, 4);
    const MultiLengthValue expected[] = {
        {MultiLengthValue::kRelative, 1},
        {MultiLengthValue::kRelative, 2},
        {MultiLengthValue::kAbsolute, 100},
        {MultiLengthValue::kPercentage, 25},
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list[i + 1].kind, expected[i].kind) << i;
        EXPECT_EQ(list[i + 1].value, expected[i].value) << i;
    }
    // The caller owns the list and releases it with free, not delete.
    std::free(list);

    list = nullptr;
    // "10.9" is cut to 10, the blank item and "x" are skipped, and "50%3" ends at its percent
    // sign, which leaves two items.
    ASSERT_TRUE(Attribute(kAttrRows, "10.9, ,x,50%3", kTagFrameset)->GetValue(&list));
    ASSERT_EQ(list[0].value, 2) << "items without a digit or star add nothing";
    EXPECT_EQ(list[1].value, 10);
    EXPECT_EQ(list[2].kind, MultiLengthValue::kPercentage);
    EXPECT_EQ(list[2].value, 50);
    std::free(list);

    list = nullptr;
    EXPECT_FALSE(Attribute(kAttrRows, nullptr, kTagFrameset)->GetValue(&list));
}

TEST_F(AttributeReader, ReadsMediaListsByPrefix) {
    struct Case {
        const char* value;
        int16_t mask;
    };
    // Media combine as bits: "screen" alone is 64, so "screen, print" at 80 adds 16. "all" sets
    // the nine lowest bits, 511. An unknown name such as "paper" adds nothing, yet the read still
    // succeeds with 0.
    const Case cases[] = {
        {"screen, print", 80}, {"all", 511}, {"screenish", 64}, {" tv,handheld", 264}, {"paper", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        int16_t mask = -1;
        EXPECT_TRUE(Attribute(kAttrMedia, c.value, kTagLink)->GetMediaValue(mask));
        EXPECT_EQ(mask, c.mask);
    }
    int16_t mask = -1;
    // The attribute's id is checked as well as its text: "screen" in a type attribute is no media
    // list.
    EXPECT_FALSE(Attribute(kAttrType, "screen", kTagLink)->GetMediaValue(mask));
}

TEST_F(AttributeReader, GivesKeywordIdsThroughTheOwner) {
    EXPECT_EQ(Attribute(kAttrAlign, "CENTER", kTagDiv)->GetValueID(), kValueCenter);
    // Case matters for this keyword, although "CENTER" above matches in capitals.
    EXPECT_EQ(Attribute(kAttrType, "A", kTagOl)->GetValueID(), kValueCapitalA);
    // This one lives on the stack and must not be added to an element, which would then hold it
    // too.
    NodeAttr orphan(&document, kAttrAlign);
    orphan.SetSourceValue("center");
    EXPECT_EQ(orphan.GetValueID(), 0) << "no owner, no element to ask for";
}

TEST_F(AttributeReader, EvaluatesScriptEntitiesOnlyWhenGivenALength) {
    document.mHasEngine = true;
    // The key lacks the "&" because the engine is given only the text after it.
    document.mScriptResults["{1+1};"] = "2";
    const U16 entity("&{1+1};");
    NodeAttr* a = Attribute(kAttrWidth, nullptr);
    a->SetSourceValue(entity.get(), entity.length(), false);
    EXPECT_EQ(Narrow(a->GetSourceValue()), "2");
    a->SetSourceValue(entity.get(), -1, false);
    EXPECT_EQ(Narrow(a->GetSourceValue()), "&{1+1};") << "a copy (length -1) is kept as it is";
    // The engine is still on here, so a clone that evaluated its value would read "2" instead of
    // the entity.
    std::unique_ptr<Node> clone(a->Clone(false, nullptr, nullptr));
    EXPECT_EQ(Narrow(static_cast<NodeAttr*>(clone.get())->GetSourceValue()), "&{1+1};");
}

// Colours are the style engine's, which every program links: the base services read them.
TEST_F(AttributeReader, ReadsColoursWithTheBaseServices) {
    NodeAttr* colour = Attribute(kAttrBgcolor, "red", kTagBody);
    // Passing null puts the base services in place of the fixture's fake. The attribute is made
    // before this, and the checks below are EXPECTs, not ASSERTs, so that a failure still reaches
    // the line that puts the fake back before teardown.
    SetTreeServices(nullptr);
    CSS2Color color;
    EXPECT_TRUE(colour->GetValue(color));
    EXPECT_EQ(color.red, 0xFFFF);
    EXPECT_EQ(color.green, 0);
    SetTreeServices(&services);
}
