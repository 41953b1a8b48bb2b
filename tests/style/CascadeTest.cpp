// The cascade: weights of origin, importance and specificity, source order, the sheets the
// page's mode and settings let in, inheritance and inherit, font sizes, line heights and
// lengths, and the change class of a style change.

#include "document/style/CSS2Parser.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/style/StyleApplication.h"
#include "document/style/StyleSheet.h"
#include "document/style/StyleSheetNodeRules.h"
#include "document/style/StyleSheetSet.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeElement.h"
#include "document/tree/PixelLimit.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "foundation/settings/Preferences.h"
#include "tests/fakes/FakeTreeServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A tree styled by the real cascade, with a StyleSheetSet as its document.
class Cascade : public ::testing::Test {
protected:
    // Elements here are created without a document of their own, so the cascade finds its sheets
    // through this process-wide pointer. It has to be set before the first element is styled, and
    // TearDown clears it before the fixture's sheets are destroyed.
    void SetUp() override { SetDefaultCascadeDocument(&sheets); }
    void TearDown() override { SetDefaultCascadeDocument(nullptr); }

    // Attributes are set and the element is attached before it is styled, because selectors, the
    // style attribute and inheritance all depend on them. The parent must therefore already be
    // styled, which is why pages are built from the top down. An element without a parent goes
    // into roots, which owns it and so keeps its tree alive.
    NodeElement* Add(Node* parent, int16_t tag, const char* cls = nullptr, const char* style = nullptr) {
        NodeElement* e = NodeElement::CreateNode(nullptr, tag, nullptr, nullptr);
        if (cls) SetAttribute(e, kAttrClass, cls);
        if (style) SetAttribute(e, kAttrStyle, style);
        if (parent)
            parent->AddLastChild(e);
        else
            roots.emplace_back(e);
        ApplyElementStyleSheets(e, 1, 0);
        return e;
    }
    // Adds the attribute without restyling. A test that calls this after Add has to apply the
    // style sheets again itself, and call ResetIDAttribute first when the attribute is the id.
    static void SetAttribute(NodeElement* e, int16_t id, const char* value) {
        auto* attribute = new NodeAttr(nullptr, id);
        attribute->SetSourceValue(value);
        e->AddAttribute(attribute, false);
    }
    // html > body > the element, styled in order.
    NodeElement* Page(int16_t tag, const char* cls = nullptr, const char* style = nullptr) {
        // Each call builds a whole new tree and points html and body at it. Trees from earlier
        // calls stay alive in roots until the test clears it or ends.
        html = Add(nullptr, kTagHtml);
        body = Add(html, kTagBody);
        return Add(body, tag, cls, style);
    }
    // Gives one of three forms: "none" when no colour is set, "#" and the keyword's number for a
    // keyword, or six hex digits without "#" for a real colour. The "#" thus keeps a keyword from
    // being mistaken for digits. The components have 16 bits, so the shift by 8 takes their high
    // byte: 0xffff prints as ff.
    static std::string Color(const LayoutProperties* s) {
        const CSS2Color* c = s->GetColor();
        if (!c) return "none";
        if (c->keyword) return "#" + std::to_string(c->keyword);
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "%02x%02x%02x", c->red >> 8, c->green >> 8, c->blue >> 8);
        return buffer;
    }
    // Passes true so that a property not set on the element still reads as a value, such as "0px"
    // for a margin. "<null>" appears only when the getter reports failure.
    static std::string Text(const LayoutProperties* s, CSSPropertyID id) {
        std::string out;
        return s->GetPropertyText(id, true, out) ? out : "<null>";
    }

    // Declared before roots, so that the elements are destroyed first and the sheets they were
    // styled from are still there.
    StyleSheetSet sheets;
    std::vector<std::unique_ptr<NodeElement>> roots;
    NodeElement* html = nullptr;
    NodeElement* body = nullptr;
};

// The closing zero is not part of the text, so the callers pass size() - 1 as the length.
std::vector<UniChar> Wide(const std::string& ascii) {
    std::vector<UniChar> out(ascii.begin(), ascii.end());
    out.push_back(0);
    return out;
}

}  // namespace

// The weight order: user !important > author !important > author > user > built-in.
TEST_F(Cascade, OriginAndImportanceDecideBeforeSpecificity) {
    // The rules of a case are added as separate sheets in the order listed. Where the winner is
    // listed first, as in "author over user", a cascade that went by order alone would give the
    // other colour.
    struct Rule {
        StyleSheetType origin;
        const char* css;
    };
    struct Case {
        const char* name;
        std::vector<Rule> rules;
        const char* winner;
    };
    const Case cases[] = {
        {"author over user",
         {{kStyleSheetAuthor, "p { color: #f00 }"}, {kStyleSheetUser, "p { color: #00f }"}},
         "ff0000"},
        {"important user over author",
         {{kStyleSheetAuthor, "p { color: #f00 }"}, {kStyleSheetUser, "p { color: #00f !important }"}},
         "0000ff"},
        {"important user over important author",
         {{kStyleSheetUser, "p { color: #00f !important }"}, {kStyleSheetAuthor, "p { color: #f00 !important }"}},
         "0000ff"},
        {"important built-in over normal author, whatever its specificity",
         {{kStyleSheetUserAgent, "p { color: #0f0 !important }"}, {kStyleSheetAuthor, "body p.x#y { color: #f00 }"}},
         "00ff00"},
        {"important author over important built-in",
         {{kStyleSheetUserAgent, "p { color: #0f0 !important }"}, {kStyleSheetAuthor, "p { color: #f00 !important }"}},
         "ff0000"},
        {"user over built-in",
         {{kStyleSheetUser, "p { color: #00f }"}, {kStyleSheetUserAgent, "body p { color: #0f0 }"}},
         "0000ff"},
        {"higher specificity in one origin",
         {{kStyleSheetAuthor, "p.x { color: #f00 }"}, {kStyleSheetAuthor, "p { color: #00f }"}},
         "ff0000"},
        {"the later of equal specificity", {{kStyleSheetAuthor, "p { color: #f00 } p { color: #00f }"}}, "0000ff"},
        {"a later sheet over an earlier one",
         {{kStyleSheetAuthor, "p { color: #f00 }"}, {kStyleSheetAuthor, "p { color: #00f }"}},
         "0000ff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NodeElement* p = Page(kTagP, "x");
        // The class x and the id y let "body p.x#y" match, so the important built-in rule is
        // measured against an author rule that really applies. The id arrives after Page has
        // styled the element, hence the reset on the next line.
        SetAttribute(p, kAttrId, "y");
        p->ResetIDAttribute();
        // Declared before the rules object, so the sheets added to it outlive it.
        std::vector<std::unique_ptr<StyleSheet>> owned;
        StyleSheetNodeRules rules(p, kCSSMediaScreen);
        for (const Rule& r : c.rules) {
            const std::vector<UniChar> text = Wide(r.css);
            owned.push_back(std::make_unique<StyleSheet>(text.data(), long(text.size()) - 1, &sheets, kCSSMediaAll,
                                                         nullptr, false, 1, 0, false));
            rules.AddStyleSheet(owned.back().get(), r.origin);
        }
        // Page has already styled this element from the fixture's sheets. Clearing that result
        // before Finished writes the winning declarations leaves only this case's sheets to decide
        // the colour.
        p->GetLayoutProperties()->Reset();
        rules.Finished();
        EXPECT_EQ(Color(p->GetLayoutProperties()), c.winner);
    }
}

// 16 ids weigh exactly as much as a style attribute, which arrives last and wins the tie.
TEST_F(Cascade, StyleAttributesBeatSixteenIdsAndLoseToSeventeen) {
    // Repeats the same id in a single compound selector, "#a#a#a" and so on. One id attribute
    // satisfies them all, and each repetition adds to the weight.
    std::string sixteen;
    for (int i = 0; i < 16; ++i) sixteen += "#a";
    sheets.AddPageStyleSheet(sixteen + " { color: #f00 }");
    NodeElement* p = Page(kTagP, nullptr, "color: #00f");
    SetAttribute(p, kAttrId, "a");
    p->ResetIDAttribute();
    // Page styled the paragraph before it had its id, so the rule could not match then; it takes
    // part only from this second pass.
    ApplyElementStyleSheets(p, 1, 0);
    EXPECT_EQ(Color(p->GetLayoutProperties()), "0000ff");
    // One id more outweighs the style attribute, so the rule wins although the attribute still
    // arrives last. Adding a sheet does not restyle existing elements, hence the call that
    // follows.
    sheets.AddPageStyleSheet(sixteen + "#a { color: #0f0 }");
    ApplyElementStyleSheets(p, 1, 0);
    EXPECT_EQ(Color(p->GetLayoutProperties()), "00ff00");
}

// An element tries only the rules whose subject is of its tag or of any tag: the two kinds
// still meet in source order, one sheet serves elements of other tags, and a selector group
// mixing both kinds applies once.
TEST_F(Cascade, RulesOfTheTagAndOfAnyTagKeepSourceOrder) {
    // In the sixth case, for a p, "p.x" first gives 00ff00, then the group "body .x, p.x" gives
    // ff0000. Both selectors of the group match with equal weight, so the group wins by coming
    // later. In the fifth case a further p.x rule follows the group and takes the colour back to
    // 00ff00.
    struct Case {
        const char* css;
        int16_t tag;
        const char* winner;
    };
    // "body .x" and "p.x" weigh the same (one class, one tag): the later wins.
    const Case cases[] = {
        {"body .x { color: #f00 } p.x { color: #00f }", kTagP, "0000ff"},
        {"p.x { color: #00f } body .x { color: #f00 }", kTagP, "ff0000"},
        {"p.x { color: #00f } body .x { color: #f00 } p.x { color: #0f0 }", kTagP, "00ff00"},
        {"p.x { color: #00f } body .x { color: #f00 }", kTagSpan, "ff0000"},
        {"span.x { color: #00f } body .x, p.x { color: #f00 } p.x { color: #0f0 }", kTagP, "00ff00"},
        {"span.x { color: #00f } p.x { color: #0f0 } body .x, p.x { color: #f00 }", kTagP, "ff0000"},
        {"span.x { color: #00f } p.x { color: #0f0 } body .x, p.x { color: #f00 }", kTagSpan, "ff0000"},
        {"p.x { color: #0f0 } body .x, span.x { color: #f00 } span.x { color: #00f }", kTagSpan, "0000ff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.css);
        const std::vector<UniChar> text = Wide(c.css);
        // Made once per case, outside the loop over tags, so that whatever the sheet keeps from
        // serving the first element is still there for the second.
        StyleSheet sheet(text.data(), long(text.size()) - 1, &sheets, kCSSMediaAll, nullptr, false, 1, 0, false);
        // The sheet first serves an element of another tag, as a page's sheet does.
        for (int16_t tag : {int16_t(c.tag == kTagP ? kTagSpan : kTagP), c.tag}) {
            NodeElement* e = Page(tag, "x");
            StyleSheetNodeRules rules(e, kCSSMediaScreen);
            rules.AddStyleSheet(&sheet, kStyleSheetAuthor);
            e->GetLayoutProperties()->Reset();
            rules.Finished();
            // The element of the other tag is styled but not checked, since the expected colour
            // holds only for the case's own tag.
            if (tag == c.tag) {
                EXPECT_EQ(Color(e->GetLayoutProperties()), c.winner);
            }
        }
    }
}

TEST_F(Cascade, InheritCopiesTheParentsValueOfAnyProperty) {
    // The span rule sets a colour and then inherit in the same block. The later declaration has to
    // cancel the earlier one, or the span would be red.
    sheets.AddPageStyleSheet(
        "div { border-color: #f00; margin-left: 5px; color: #00f; font-size: 30px; background-color: #0f0 }"
        "p { border-color: inherit; margin-left: inherit; font-size: inherit; background-color: inherit }"
        "span { color: #f00; color: inherit }");
    // The tree is built by hand because Page puts only one element under the body, and this test
    // needs three levels there, each styled before its child.
    html = Add(nullptr, kTagHtml);
    body = Add(html, kTagBody);
    NodeElement* div = Add(body, kTagDiv);
    NodeElement* p = Add(div, kTagP);
    NodeElement* span = Add(p, kTagSpan);
    const LayoutProperties* s = p->GetLayoutProperties();
    EXPECT_EQ(Text(s, kCSSPropertyBorderTopColor), "rgb(255, 0, 0)");  // a shorthand's parts
    EXPECT_EQ(Text(s, kCSSPropertyBorderLeftColor), "rgb(255, 0, 0)");
    EXPECT_EQ(Text(s, kCSSPropertyMarginLeft), "5px");
    EXPECT_EQ(Text(s, kCSSPropertyBackgroundColor), "rgb(0, 255, 0)");
    // For a property that inherits anyway, inherit is stored as nothing at all. GetFontSize then
    // finds the div's 30px by looking upwards.
    EXPECT_FALSE(s->IsSet(StyleBit::FontSize));  // inherits by being unset
    EXPECT_EQ(p->GetFontSize(), 30);
    // The p has no colour rule, so the blue reaches the span from the div through the p.
    EXPECT_EQ(Color(span->GetLayoutProperties()), "0000ff");
    // Not inherited without inherit.
    EXPECT_EQ(Text(span->GetLayoutProperties(), kCSSPropertyMarginLeft), "0px");
}

TEST_F(Cascade, TheModeAndTheSettingsDecideWhichSheetsApply) {
    sheets.AddPageStyleSheet("p { color: #f00; display: inline; text-decoration: underline }");
    sheets.SetUserStyleSheet("p { color: #00f; margin-left: 3px } a { margin-left: 4px }");
    // The preference is a static shared with other tests, so it is saved here and put back at the
    // end. The checks in between are EXPECTs, which carry on after a failure, so the restoring
    // line is still reached.
    const SInt16 savedUserSheet = Preferences::sDefaultCSS;
    Preferences::sDefaultCSS = 1;

    // Page colours off: the page's and the user's colours go, the rest stays; the built-in
    // link colour is still honoured.
    sheets.mDisplay.mUsePageColors = 0;
    // The style attribute counts as a page colour too: its green is dropped along with the page's
    // red and the user's blue.
    NodeElement* p = Page(kTagP, nullptr, "color: #0f0");
    // The document's text colour, which the html element hands down.
    EXPECT_EQ(Color(p->GetLayoutProperties()), "000000");
    // Only colours are filtered, declaration by declaration: display from the page's rule and the
    // margin from the user's rule survive, though the same blocks lost their colours.
    EXPECT_EQ(p->GetLayoutProperties()->GetDisplay(), kCSSValueInline);
    EXPECT_EQ(Text(p->GetLayoutProperties(), kCSSPropertyMarginLeft), "3px");
    // Built by hand because Add has no parameter for href, which must be present before styling
    // for the element to count as a link.
    NodeElement* a = NodeElement::CreateNode(nullptr, kTagA, nullptr, nullptr);
    SetAttribute(a, kAttrHref, "x.html");
    body->AddLastChild(a);
    ApplyElementStyleSheets(a, 1, 0);
    // The built-in colour is a keyword, so the helper prints "#" and its number instead of hex
    // digits.
    EXPECT_EQ(Color(a->GetLayoutProperties()), "#" + std::to_string(kCSSValueLinkColor));
    sheets.mDisplay.mUsePageColors = 1;

    // Page style sheets off: neither page sheets, nor the user's, nor style attributes.
    sheets.mDisplay.mStyleSheets = 0;
    ApplyElementStyleSheets(p, 1, 0);
    EXPECT_EQ(Color(p->GetLayoutProperties()), "000000");
    EXPECT_EQ(p->GetLayoutProperties()->GetDisplay(), kCSSValueBlock);  // the built-in sheet's
    // The user's 3px margin is gone as well, which shows that this setting also silences the
    // user's sheet although its own preference is still 1.
    EXPECT_EQ(Text(p->GetLayoutProperties(), kCSSPropertyMarginLeft), "0px");
    sheets.mDisplay.mStyleSheets = 1;
    // The sheets were only held back, not discarded. With the setting on again, one more pass lets
    // the style attribute's green win over the page's red.
    ApplyElementStyleSheets(p, 1, 0);
    EXPECT_EQ(Color(p->GetLayoutProperties()), "00ff00");
    Preferences::sDefaultCSS = savedUserSheet;
}

TEST_F(Cascade, QuirksAndStandardsModeDiffer) {
    const char* page = "body { color: #f00 }";
    struct Case {
        long level;
        const char* tableColor;
        float tableFontSize;
        const char* quirksWeight;  // the quirks sheet's table { font-weight: normal }
    };
    // Three steps. At level 0 the table takes neither the body's colour nor the div's size and
    // weight. At level 3 the colour comes through, but the size stays 16 and the weight normal. At
    // level 4 the table inherits all three, 32px and bolder from the div.
    const Case cases[] = {{0, "none", 16, "normal"}, {3, "ff0000", 16, "normal"}, {4, "ff0000", 32, "bolder"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // Each case has its own set, with the level chosen before any sheet is added or element
        // styled, so that no mode carries over to the next case.
        StyleSheetSet mode;
        mode.SetDoctypeLevel(c.level);
        mode.AddPageStyleSheet(page);
        mode.AddPageStyleSheet("div { font-size: 32px; font-weight: bolder }");
        SetDefaultCascadeDocument(&mode);
        NodeElement* div = Page(kTagDiv);
        NodeElement* table = Add(div, kTagTable);
        EXPECT_EQ(Color(table->GetLayoutProperties()), c.tableColor);
        EXPECT_EQ(table->GetFontSize(), c.tableFontSize);
        EXPECT_EQ(Text(table->GetLayoutProperties(), kCSSPropertyFontWeight), c.quirksWeight);
        // The elements were styled from the local set, so they are freed and the default document
        // is pointed back at the fixture's sheets before that set goes out of scope.
        roots.clear();
        SetDefaultCascadeDocument(&sheets);
    }
}

TEST_F(Cascade, PrintRequestsTakePrintRulesUnlessPrinterSheetsAreIgnored) {
    sheets.AddPageStyleSheet("@media print { p { color: #f00 } } @media screen { p { color: #00f } }");
    // Printing is switched on before Page styles anything, because the medium is taken into
    // account when the style sheets are applied.
    sheets.SetPrinting(true);
    NodeElement* p = Page(kTagP);
    EXPECT_EQ(Color(p->GetLayoutProperties()), "ff0000");
    const UInt8 saved = Preferences::sPrintIgnorePrinterStyleSheet;
    // With the preference at 1 a print request takes the screen rules instead of the print ones.
    // The result is blue, not an unstyled paragraph.
    Preferences::sPrintIgnorePrinterStyleSheet = 1;
    ApplyElementStyleSheets(p, 1, 0);
    EXPECT_EQ(Color(p->GetLayoutProperties()), "0000ff");
    Preferences::sPrintIgnorePrinterStyleSheet = saved;
}

TEST_F(Cascade, FirstLetterTakesTheFirstLineOverlaidByItsOwnRules) {
    sheets.AddPageStyleSheet("p::first-line { color: #f00; font-weight: bold } p::first-letter { color: #00f }");
    NodeElement* p = Page(kTagP);
    // The letter's style has two layers: the bold comes from the first-line rule, and the blue of
    // its own rule replaces the red from that same first-line rule.
    const LayoutProperties* letter = p->GetPseudoElementProperties(kCSSPseudoFirstLetter);
    ASSERT_NE(letter, nullptr);
    EXPECT_EQ(Color(letter), "0000ff");
    EXPECT_EQ(letter->GetFontWeight(), kCSSValueBold);
    EXPECT_EQ(Color(p->GetPseudoElementProperties(kCSSPseudoFirstLine)), "ff0000");
    // Neither pseudo-element's colour may leak back into the paragraph, which keeps the black text
    // colour.
    EXPECT_EQ(Color(p->GetLayoutProperties()), "000000");
}

// Font sizes from keywords, steps, percentages and ems, with the minimum size; lengths
// against their bases.
TEST_F(Cascade, FontSizesAndLengthsUseTheirBases) {
    NodeElement* p = Page(kTagP);
    const float base = 16;
    sheets.SetFontSize(base);
    // The third argument of CalcFontSize is the parent's size. It is set to 20 for the size
    // keywords, so that one wrongly scaled from the parent would not give the expected number.
    struct Case {
        CSS2Length value;
        float parent;
        float expected;
    };
    const Case cases[] = {
        {{kCSSValueXxSmall, 0, 0}, 20, 9.6f}, {{kCSSValueXSmall, 0, 0}, 20, 12},
        {{kCSSValueSmall, 0, 0}, 20, 14.24f}, {{kCSSValueMedium, 0, 0}, 20, 16},
        {{kCSSValueLarge, 0, 0}, 20, 19.2f},  {{kCSSValueXLarge, 0, 0}, 20, 24},
        {{kCSSValueXxLarge, 0, 0}, 20, 32},   {{kCSSValueXxxLarge, 0, 0}, 20, 48},
        {{kCSSValueLarger, 0, 0}, 12, 14.4f}, {{kCSSValueSmaller, 0, 0}, 12, 10},
        {{0, 150, kCSSUnitPercent}, 20, 30},  {{0, 0.5f, kCSSUnitEm}, 20, 10},  // 1ex is stored as .5em
        {{0, 2, kCSSUnitPixels}, 20, 9},                                        // raised to the minimum font size (9)
        {{0, -3, kCSSUnitPixels}, 20, 16},                                      // a negative size is the base size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Size keywords scale the base: large is 16 x 1.2 = 19.2. Larger and smaller step from the
        // parent: 12 x 1.2 = 14.4 and 12 / 1.2 = 10. Percentages and ems also use the parent: 150%
        // of 20 is 30, and 0.5em is 10.
        EXPECT_FLOAT_EQ(p->CalcFontSize(&c.value, base, c.parent), c.expected);
    }
    // No value at all means plain inheritance: the parent's 21, not the base 16.
    EXPECT_FLOAT_EQ(p->CalcFontSize(nullptr, base, 21), 21);
    // Half of 301 is 150.5, and the fraction is dropped, not rounded up.
    EXPECT_EQ(p->GetPixels(CSS2Unit{50, kCSSUnitPercent}, 301), 150);
    // Clamped to the lengths layout can add up, either way.
    EXPECT_EQ(p->GetPixels(CSS2Unit{1e30f, kCSSUnitPercent}, 1000000), kMaxPixels);
    EXPECT_EQ(p->GetPixels(CSS2Unit{-1e9f, kCSSUnitPixels}, 0), -kMaxPixels);
    // An em ignores the base passed in, 0 here, and uses the element's own font size: 2 x 16 = 32.
    EXPECT_EQ(p->GetPixels(CSS2Unit{2, kCSSUnitEm}, 0), 32);
    EXPECT_EQ(p->GetPixels(CSS2Length{kCSSValueThin, 1.9f, 3}, 0), 1);
    const CSS2Unit huge{1e9f, kCSSUnitPixels};
    EXPECT_EQ(p->CalcLineHeight(&huge, 16), 32767);  // clamps to 16 bits
}

TEST_F(Cascade, LineHeightsInheritAsComputedOrAsSpecified) {
    // A percentage is turned into a length where it is declared, and that length is inherited. A
    // plain number is inherited as a factor, and each element applies it to its own font size.
    // Both inner paragraphs are 20px, so the difference shows as 15 against 30.
    sheets.AddPageStyleSheet(
        "body { line-height: 150%; font-size: 10px } p { font-size: 20px }"
        "div { line-height: 1.5; font-size: 10px } div p { font-size: 20px }");
    html = Add(nullptr, kTagHtml);
    body = Add(html, kTagBody);
    NodeElement* p = Add(body, kTagP);
    NodeElement* div = Add(body, kTagDiv);
    NodeElement* q = Add(div, kTagP);
    EXPECT_EQ(p->GetLineHeight(), 15);  // 150% of the body's 10px, computed there
    EXPECT_EQ(q->GetLineHeight(), 30);  // 1.5 times its own 20px

    // No line height anywhere: the root's 1.12 times its font size, for every node.
    StyleSheetSet bare;
    bare.AddPageStyleSheet("body { line-height: normal } html { font-size: 10px } span { font-size: 30px }");
    SetDefaultCascadeDocument(&bare);
    NodeElement* root = Add(nullptr, kTagHtml);
    NodeElement* span = Add(root, kTagSpan);
    // 10px x 1.12 is 11.2, cut to 11. The span's own 30px would give 33, so its 11 shows that the
    // height is taken from the root.
    EXPECT_EQ(root->GetLineHeight(), 11);
    EXPECT_EQ(span->GetLineHeight(), 11);
}

// Change classes: a style before and after one change of a paragraph inside a div.
TEST_F(Cascade, StyleChangesAreClassedByWhatMustBeRedone) {
    // One number stands for the whole change, and the most drastic part decides: a new line height
    // together with a new display gives 4. Margin and padding are compared by their sum: 4px
    // against 2px + 2px is equal and gives 2, but with 2em in place of 2px the space is no longer
    // the same and gives 3. Extra bottom padding costs 3 on a block and only 2 on an inline.
    struct Case {
        const char* before;
        const char* after;
        int expected;
    };
    const Case cases[] = {
        {"color: #f00", "color: #00f", 2},
        {"background-color: #f00", "background-color: #00f", 1},
        {"text-decoration: none", "text-decoration: underline", 1},
        {"cursor: auto", "cursor: pointer", 0},
        {"margin-top: 4px", "margin-top: 2px; padding-top: 2px", 2},  // space traded: content moves
        {"margin-top: 4px", "margin-top: 2em; padding-top: 2px", 3},
        {"padding-bottom: 1px", "padding-bottom: 3px", 3},
        {"display: inline; padding-bottom: 1px", "display: inline; padding-bottom: 3px", 2},
        {"line-height: 1", "line-height: 2; display: inline", 4},
        {"line-height: 1; font-size: 10px", "line-height: 2; font-size: 12px", 2},
        {"border-top-style: solid", "border-top-style: hidden", 3},
        {"width: 10px", "width: 20px", 3},
        {"font-weight: normal", "font-weight: bold", 3},
        {"position: static", "position: absolute", 4},
        {"z-index: 1", "z-index: 2", 4},
        {"outline-color: #f00", "outline-color: #00f", 1},
        {"color: #f00", "color: #f00", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " -> " + c.after);
        NodeElement* p = Page(kTagP, nullptr, c.before);
        // Restyling overwrites the element's own properties, so the old ones are first copied into
        // a separate, empty object.
        auto old = std::make_unique<LayoutProperties>(p);
        p->GetLayoutProperties()->AddTo(old.get());
        // RemoveAttribute hands the attribute back to the caller, who has to delete it.
        delete p->RemoveAttribute(int16_t(kAttrStyle));
        // The element holds the sheet made from its style attribute apart from the attribute
        // itself. It is dropped too, so that the next pass reads the new text and not the old
        // declarations.
        p->SetInlineStyleSheet(nullptr, true);
        SetAttribute(p, kAttrStyle, c.after);
        ApplyElementStyleSheets(p, 1, 0);
        // Called on the old style with the new one as the argument, matching the before and after
        // of the case.
        EXPECT_EQ(old->DifferenceCausesReflow(p->GetLayoutProperties()), c.expected);
        // This flag is a static shared by all styles, so the comparison must not leave it set for
        // the next one.
        EXPECT_FALSE(LayoutProperties::sCheckReflow);
        roots.clear();
    }
}

TEST_F(Cascade, ComputedValuesReadAsScriptsSeeThem) {
    // Only some values come from this style attribute. The others are left to the built-in sheet
    // or to defaults, since the readings below have to cover all of these sources.
    NodeElement* p =
        Page(kTagP, nullptr,
             "margin-right: auto; text-indent: 1.25em; width: 50%; font-family: \"Lucida Grande\", Geneva, "
             "sans-serif; -moz-border-top-colors: #f00 #00f; border: 3px solid #0f0; z-index: 7");
    const LayoutProperties* s = p->GetLayoutProperties();
    // Put together from the four sides, top first and clockwise: the right one is from the style
    // attribute, and the 1em above and below comes from the built-in sheet.
    EXPECT_EQ(Text(s, kCSSPropertyMargin), "1em auto 1em 0px");
    // A value with a fraction prints three decimals, so 1.25 reads 1.250, while whole ones such as
    // 50% and 3px print none.
    EXPECT_EQ(Text(s, kCSSPropertyTextIndent), "1.250em");
    EXPECT_EQ(Text(s, kCSSPropertyWidth), "50%");
    // The quotes around a family name and the spaces after the commas are not kept, so this text
    // differs from the source.
    EXPECT_EQ(Text(s, kCSSPropertyFontFamily), "Lucida Grande,Geneva,sans-serif");
    EXPECT_EQ(Text(s, kCSSPropertyBorderTopColors), "rgb(255, 0, 0) rgb(0, 0, 255)");
    // Read back as colour, style, width, whatever order the declaration used.
    EXPECT_EQ(Text(s, kCSSPropertyBorder), "rgb(0, 255, 0) solid 3px");
    EXPECT_EQ(Text(s, kCSSPropertyZIndex), "7");
    std::string out;
    // The second argument decides what an unset property gives: with false the call fails, with
    // true it succeeds and writes the default, "auto" for clip.
    EXPECT_FALSE(s->GetPropertyText(kCSSPropertyClip, false, out));  // not set here
    EXPECT_TRUE(s->GetPropertyText(kCSSPropertyClip, true, out));
    EXPECT_EQ(out, "auto");
}

// White-space set outside a table reaches into it only while the ComN setting is on.
TEST(CascadeWhiteSpace, ReachesIntoTablesOnlyWithTheCompatibilitySetting) {
    for (const UInt8 comN : {UInt8(0), UInt8(1)}) {
        SCOPED_TRACE(int(comN));
        FakeTreeServices services;  // boxes that know they are tables
        // Set before the tree is built and styled, so that both passes of the loop differ in this
        // setting alone.
        services.mSheets.mCompatibility.mComN = comN;
        services.mSheets.AddPageStyleSheet("body { white-space: pre }");
        std::unique_ptr<NodeElement> html(NodeElement::CreateNode(nullptr, kTagHtml, nullptr, nullptr));
        Node* parent = html.get();
        NodeElement* span = nullptr;
        // Nests each tag inside the one before, so when the loop ends span is the innermost
        // element and each element has a single child.
        for (int16_t tag : {kTagBody, kTagTable, kTagTbody, kTagTr, kTagTd, kTagSpan}) {
            NodeElement* e = NodeElement::CreateNode(nullptr, tag, nullptr, nullptr);
            parent->AddLastChild(e);
            parent = e;
            span = e;
        }
        html->ApplyStyleSheets(1, 0, true);
        // Following first children is enough to reach every element, as there are no siblings.
        // Going downwards styles each parent before its child, which inheritance needs.
        for (Node* n = html->GetFirstChild(); n; n = n->GetFirstChild()) n->ApplyStyleSheets(1, 0, true);
        EXPECT_EQ(span->GetLayoutProperties()->GetWhiteSpace(true), comN ? kCSSValuePre : kCSSValueNormal);
        // Four steps up from the span pass td, tr and tbody and end at the table; the fifth step
        // in the next check ends at the body, which keeps pre under either setting.
        EXPECT_EQ(span->GetParent()->GetParent()->GetParent()->GetParent()->GetLayoutProperties()->GetWhiteSpace(true),
                  comN ? kCSSValuePre : kCSSValueNormal);  // the table box itself reads as inside
        EXPECT_EQ(
            span->GetParent()->GetParent()->GetParent()->GetParent()->GetParent()->GetLayoutProperties()->GetWhiteSpace(
                true),
            kCSSValuePre);  // the body
    }
}
