// What presentational elements read from and leave on their page document, and the computed
// values they give where the golden style dumps cannot show them (a page document's colours,
// font sizes and margins, the settings that gate them).

#include "document/values/CSSIdentifiers.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/NodeFont.h"
#include "document/tree/NodeFrameset.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/NodeListItem.h"
#include "foundation/settings/Preferences.h"
#include "tests/tree/TreeBuilderTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct Page {
    TreePage page;

    explicit Page(const std::string& markup, const std::function<void(FakeElementDocument&)>& setUp = {}) {
        if (setUp) setUp(Document());
        page.Parse(markup);
    }
    FakeElementDocument& Document() { return page.load.mDocument.mTreeDocument; }

    // The n-th element (from 1) of a tag in document order.
    Node* Element(int16_t tag, int n = 1) {
        NodeIterator walk(page.load.mDocument.mRoot, nullptr);
        for (Node* node = page.load.mDocument.mRoot; node; node = walk.GetNext())
            if (node->IsElement() && node->GetTag() == tag && --n == 0) return node;
        return nullptr;
    }
    LayoutProperties* Style(int16_t tag, int n = 1) {
        Node* node = Element(tag, n);
        return node ? node->GetLayoutProperties() : nullptr;
    }
};

std::string RGB(const CSS2Color* color) {
    if (!color) return "none";
    char text[16];
    std::snprintf(text, sizeof text, "%04x%04x%04x", color->red, color->green, color->blue);
    return text;
}

std::string RGB(const RGBColor& color) {
    const CSS2Color c{0, color.red, color.green, color.blue};
    return RGB(&c);
}

float Pixels(const CSS2Unit* unit) { return unit ? unit->value : -1; }

}  // namespace

TEST(FontElement, SizesStepByAFifthFromTheBaseOrTheDefault) {
    struct Case {
        long number;
        bool relative;
        long expected;
    };
    // Base and default 12.
    const Case cases[] = {
        {2, true, 17},    // 12 x 1.44 = 17.28
        {7, false, 24},   // four steps: 12 x 2.0736 = 24.88
        {0, false, 8},    // counts as 1, two steps down: 12 / 1.44 = 8.33
        {3, false, 12},   // the default size
        {9, true, 35},    // at most six steps: 12 x 2.986 = 35.83
        {-9, true, 4},    // 12 / 2.986 = 4.02
        {99, false, 24},  // clamped to 7
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.number) + (c.relative ? " relative" : ""));
        EXPECT_EQ(NodeFont::FontSizeOfSteps(c.number, c.relative, 12, 12), c.expected);
    }
}

TEST(FontElement, BasefontChangesTheDocumentForLaterFonts) {
    Page page("<basefont size=5 color=green face='A, B'><font size=+1>x</font><font size=2>y</font>");
    FakeElementDocument& document = page.Document();
    EXPECT_EQ(document.mBaseFontSize, 17);  // 12 x 1.44
    EXPECT_EQ(RGB(document.mTextColor), "000080800000");
    EXPECT_EQ(document.mCalls.back(), "SetDefaultFontFamily | A,B");
    const CSS2Length* relative = page.Style(kTagFont, 1)->GetFontSize();
    ASSERT_NE(relative, nullptr);
    EXPECT_EQ(relative->value, 20);                                // 17 x 1.2, from the new base
    EXPECT_EQ(page.Style(kTagFont, 2)->GetFontSize()->value, 10);  // absolute: from the default, 12 / 1.2

    // Author fonts, colours and sizes switched off leave them alone.
    Page off("<font size=7 color=red face=Z>x</font>", [](FakeElementDocument&) {});
    FakeTreeServices& services = off.page.services;
    services.mSheets.mDisplay.mUsePageColors = 0;
    services.mSheets.mDisplay.mUsePageFonts = 0;
    services.mSheets.mDisplay.mUsePageFontSizes = 0;
    Node* font = off.Element(kTagFont);
    font->ApplyStyleSheets(0, 0, false);
    EXPECT_FALSE(font->GetLayoutProperties()->IsSet(StyleBit::FontSize));
    EXPECT_FALSE(font->GetLayoutProperties()->IsSet(StyleBit::Color));
    EXPECT_FALSE(font->GetLayoutProperties()->IsSet(StyleBit::FontFamily));
}

TEST(LinkElement, TakesTheDocumentsLinkColoursByHistory) {
    Page page("<a href=seen.html>a</a><a href=new.html>b</a><a name=n>c</a>",
              [](FakeElementDocument& d) { d.mVisited.insert("seen.html"); });
    Node* seen = page.Element(kTagA, 1);
    Node* fresh = page.Element(kTagA, 2);
    EXPECT_TRUE(seen->HasFlag(Node::kFlagVisited));
    EXPECT_FALSE(fresh->HasFlag(Node::kFlagVisited));
    // The built-in sheet's :link and :visited rules see the state and name the same colours.
    EXPECT_EQ(page.Style(kTagA, 1)->GetColor()->keyword, kCSSValueVisitedLinkColor);
    EXPECT_EQ(page.Style(kTagA, 2)->GetColor()->keyword, kCSSValueLinkColor);
    // The presentational step alone gives the document's colours as they stand.
    for (Node* link : {seen, fresh}) {
        link->GetLayoutProperties()->Reset();
        link->GetHTMLLayoutProperties();
        EXPECT_EQ(link->GetLayoutProperties()->GetTextDecoration(), kDecorationUnderline);
    }
    EXPECT_EQ(RGB(seen->GetLayoutProperties()->GetColor()), RGB(page.Document().mVisitedLinkColor));
    EXPECT_EQ(RGB(fresh->GetLayoutProperties()->GetColor()), RGB(page.Document().mLinkColor));
    // An anchor without href keeps the colours it inherits.
    EXPECT_FALSE(page.Style(kTagA, 3)->IsSet(StyleBit::Color));
    EXPECT_FALSE(page.Style(kTagA, 3)->IsSet(StyleBit::TextDecoration));
}

TEST(BodyElement, SetsTheDocumentsColoursAndItsMargins) {
    Page page("<body text=#102030 link=red vlink=lime alink=blue bgcolor=silver marginwidth=3 marginheight=4>x");
    FakeElementDocument& document = page.Document();
    EXPECT_EQ(RGB(document.mTextColor), "101020203030");
    EXPECT_EQ(RGB(document.mLinkColor), "ffff00000000");
    EXPECT_EQ(RGB(document.mVisitedLinkColor), "0000ffff0000");
    EXPECT_EQ(RGB(document.mActiveLinkColor), "00000000ffff");
    LayoutProperties* body = page.Style(kTagBody);
    EXPECT_EQ(RGB(body->GetBackgroundColor()), "c0c0c0c0c0c0");
    EXPECT_EQ(Pixels(body->GetMarginLeft()), 3);
    EXPECT_EQ(Pixels(body->GetMarginRight()), 3);
    EXPECT_EQ(Pixels(body->GetMarginTop()), 4);
    EXPECT_EQ(Pixels(body->GetMarginBottom()), 4);

    // With the fixed-border setting only rightmargin and bottommargin still count; the rest
    // are the document's margins (10 across, 15 down here).
    const UInt8 saved = Preferences::sDefaultBorderFixed;
    Preferences::sDefaultBorderFixed = 1;
    Page fixed("<body marginwidth=0 leftmargin=0 topmargin=0 rightmargin=0>x");
    Preferences::sDefaultBorderFixed = saved;
    body = fixed.Style(kTagBody);
    EXPECT_EQ(Pixels(body->GetMarginLeft()), 10);
    EXPECT_EQ(Pixels(body->GetMarginRight()), 0);
    EXPECT_EQ(Pixels(body->GetMarginTop()), 15);
    EXPECT_EQ(Pixels(body->GetMarginBottom()), 15);

    // Its computed colour, from wherever it came, becomes the document's text colour.
    Page styled("<body style='color: #0a0b0c'>x");
    EXPECT_EQ(RGB(styled.Document().mTextColor), "0a0a0b0b0c0c");
}

TEST(FramesetElement, TellsTheDocumentOnceWhenItsLastFrameHasLoaded) {
    FakeTreeServices services;
    FakeElementDocument document;
    NodeFrameset frameset(&document);
    frameset.DecreaseDownloadCount();  // nothing counted: nothing happens
    frameset.IncreaseDownloadCount();
    frameset.IncreaseDownloadCount();
    frameset.DecreaseDownloadCount();
    EXPECT_FALSE(frameset.IsLoaded());
    frameset.DecreaseDownloadCount();
    frameset.DecreaseDownloadCount();
    EXPECT_TRUE(frameset.IsLoaded());
    EXPECT_EQ(document.mCalls, std::vector<std::string>{"OnLoadFrameset"});
}

TEST(TableCell, DropsTheBottomMarginOfItsLastParagraph) {
    Page page(
        "<table><tr><td>a<p>last</p></td><td><h3>h</h3>b</td>"
        "<td><p style='margin-bottom: 2em'>kept</p></td><th><p>x</p><div>y</div></th></tr></table>");
    std::vector<std::string> calls;
    for (const std::string& call : page.Document().mCalls)
        if (call.compare(0, 14, "SetCSSProperty") == 0) calls.push_back(call);
    EXPECT_EQ(calls, std::vector<std::string>{"SetCSSProperty | " + std::to_string(kTagP) + " | margin-bottom | 0"});
    EXPECT_FALSE(page.Style(kTagP, 1)->IsSet(StyleBit::MarginBottom));
    EXPECT_EQ(page.Style(kTagP, 2)->GetMarginBottom()->value, 2);
}

TEST(TableCell, TakesRowAlignmentAndTheTablesPaddingAndRules) {
    Page page(
        "<table cellpadding=7 border=1 frame=void rules=cols><tr align=right height=50>"
        "<th>h</th><td height=9>d</td><td valign=baseline align=center>c</td></tr></table>");
    LayoutProperties* th = page.Style(kTagTh);
    EXPECT_EQ(th->GetTextAlign(), kCSSValueTolmRight);
    EXPECT_EQ(Pixels(th->GetPaddingLeft()), 7);
    EXPECT_EQ(th->GetVAlign()->keyword, kCSSValueMiddle);
    // A cell with a height takes the row's height away.
    EXPECT_FALSE(page.Style(kTagTr)->IsSet(StyleBit::Height));
    LayoutProperties* c = page.Style(kTagTd, 2);
    EXPECT_EQ(c->GetTextAlign(), kCSSValueTolmCenter);
    EXPECT_EQ(c->GetVAlign()->keyword, kCSSValueBaseline);
    // rules=cols collapse: no top borders, a left border on all but the first cell.
    EXPECT_TRUE(page.Style(kTagTable)->GetBorderCollapse());
    EXPECT_FALSE(th->IsSet(StyleBit::BorderStyleLeft));
    EXPECT_FALSE(c->IsSet(StyleBit::BorderStyleTop));
    EXPECT_EQ(c->GetBorderStyleLeft(), kCSSValueSolid);
    EXPECT_FALSE(c->IsSet(StyleBit::BorderStyleRight));
}

TEST(ListItem, NumbersFollowTheListCounterInDocumentOrder) {
    Page page("<ol start=-2><li>a<li value=7>b<li>c</ol><ul><li>x</ul><ol><li>again</ol>");
    long number = 0;
    std::vector<long> numbers;
    for (int n = 1; n <= 5; ++n) {
        auto* item = static_cast<NodeListItem*>(page.Element(kTagLi, n));
        numbers.push_back(item->GetListNumber(number) ? number : -99);
    }
    EXPECT_EQ(numbers, (std::vector<long>{-2, 7, 8, 1, 1}));
    // Bullets have no marker text.
    auto* bullet = static_cast<NodeListItem*>(page.Element(kTagLi, 4));
    EXPECT_EQ(bullet->GetMarkerText(), nullptr);
}
