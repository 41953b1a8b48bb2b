// A property's value as scripts read it (LayoutProperties::GetPropertyText) is CSS that sets
// the same value again, for every property of the property table: each keyword it takes and a
// value of each of its kinds is set on an element, read as text, set again from that text on
// another element and read again.

#include "document/style/CSS2Properties.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/style/StyleApplication.h"
#include "document/style/StyleSheetNodeRules.h"
#include "document/style/StyleSheetSet.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeElement.h"
#include "document/tree/parser/HTMLVocabulary.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

class PropertyText : public ::testing::Test {
protected:
    void SetUp() override {
        SetDefaultCascadeDocument(&mSheets);
        mHtml.reset(Make(kTagHtml, nullptr));
        mBody = Make(kTagBody, nullptr);
        mHtml->AddLastChild(mBody);
        ApplyElementStyleSheets(mHtml.get(), 1, 0);
        ApplyElementStyleSheets(mBody, 1, 0);
    }
    void TearDown() override { SetDefaultCascadeDocument(nullptr); }

    static NodeElement* Make(int16_t tag, const char* style) {
        NodeElement* e = NodeElement::CreateNode(nullptr, tag, nullptr, nullptr);
        if (style) {
            auto* attribute = new NodeAttr(nullptr, kAttrStyle);
            attribute->SetSourceValue(style);
            e->AddAttribute(attribute, false);
        }
        return e;
    }
    // The text of the property as set on a div of the body by the declaration; "" with false
    // when the div's own style gives none.
    bool Read(CSSPropertyID id, const std::string& value, std::string& text) {
        const std::string declaration = std::string(CSS2Properties::GetPropertyName(id)) + ": " + value;
        NodeElement* div = Make(kTagDiv, declaration.c_str());
        mBody->AddLastChild(div);
        ApplyElementStyleSheets(div, 1, 0);
        return div->GetLayoutProperties()->GetPropertyText(id, false, text);
    }

    StyleSheetSet mSheets;
    std::unique_ptr<NodeElement> mHtml;
    NodeElement* mBody = nullptr;
};

// Values of each kind a property may take; a shorthand's are those of its parts.
std::vector<std::string> Samples(const CSSPropertyRow& row) {
    std::vector<std::string> samples;
    for (int16_t part : row.parts) {
        if (part == 0) break;
        for (std::string& sample : Samples(CSS2Properties::sProperty[part])) samples.push_back(std::move(sample));
    }
    for (int16_t keyword : row.keywords) {
        if (keyword == 0) break;
        if (keyword != kCSSValueInherit) samples.emplace_back(CSS2Properties::GetValueName(CSSValueID(keyword)));
    }
    for (int8_t kind : row.kinds) {
        switch (kind) {
            case kCSSTypeColor: samples.insert(samples.end(), {"rgb(12, 34, 56)", "navy"}); break;
            case kCSSTypePercentage: samples.emplace_back("40%"); break;
            case kCSSTypeLength: samples.insert(samples.end(), {"3px", "1.5em", "2pt", "0px"}); break;
            case kCSSTypeNumber: samples.insert(samples.end(), {"7", "1.25"}); break;
            case kCSSTypeURL: samples.emplace_back("url(http://example.org/a.png)"); break;
            case kCSSTypeRect: samples.emplace_back("rect(1px 2px 3px 4px)"); break;
            default: break;
        }
    }
    return samples;
}

TEST_F(PropertyText, EveryValueReadsBackAsTheSameValue) {
    // Properties whose values scripts do not read as text: aural and paged ones, the shorthands
    // but the border's and the sides', generated content and shadows.
    // clang-format off
    const std::set<std::string> withoutText = {
        "azimuth", "background", "content", "counter-increment", "counter-reset", "cue", "cue-after",
        "cue-before", "elevation", "font", "font-size-adjust", "list-style", "marks", "orphans", "outline", "page",
        "page-break-after", "page-break-before", "page-break-inside", "pause", "pause-after", "pause-before",
        "pitch", "pitch-range", "play-during", "quotes", "richness", "size", "speak", "speak-header",
        "speak-numeral", "speak-punctuation", "speech-rate", "stress", "text-shadow", "voice-family", "volume",
        "widows"};
    // clang-format on
    for (long i = 1; i < CSS2Properties::sPropertyCount; ++i) {
        const auto id = CSSPropertyID(i);
        const CSSPropertyRow& row = CSS2Properties::sProperty[i];
        bool anyText = false;
        for (const std::string& sample : Samples(row)) {
            std::string text;
            if (!Read(id, sample, text)) continue;
            anyText = true;
            // A border side without a colour of its own reads "inherit" for it, as the older model
            // has it, a word no shorthand takes with others: the side is set again without it.
            const bool colourless = text.starts_with("inherit ");
            std::string again;
            EXPECT_TRUE(Read(id, colourless ? text.substr(8) : text, again))
                << row.name << ": " << sample << " read as \"" << text << "\"";
            EXPECT_EQ(again, text) << row.name << ": " << sample;
        }
        EXPECT_EQ(anyText, !withoutText.count(row.name)) << row.name;
    }
}

// A value read without being set here (computed) comes from the style the element has; the
// own reading of an unset property has none. The border's text needs four equal sides.
TEST_F(PropertyText, UnsetPropertiesAndUnequalBordersHaveNoOwnText) {
    std::string text;
    EXPECT_FALSE(Read(kCSSPropertyMarginTop, "", text));
    EXPECT_TRUE(Read(kCSSPropertyBorder, "1px solid red", text));
    EXPECT_EQ(text, "rgb(255, 0, 0) solid 1px");
    EXPECT_FALSE(Read(kCSSPropertyBorder, "1px solid red; border-left-width: 2px", text));
    EXPECT_TRUE(Read(kCSSPropertyBorderLeft, "1px solid red; border-left-width: 2px", text));
    EXPECT_EQ(text, "rgb(255, 0, 0) solid 2px");
}

}  // namespace
