// Pages a script changes after they were laid out: whatever the change took out of the lines
// already laid out, a draw before the next layout finds no node that is gone, and the load
// waits for the layout the page's onload handler asked for.

#include "document/controller/Document.h"
#include "document/controller/HeadlessPage.h"
#include "document/layout/LayoutPage.h"
#include "document/layout/NodePainter.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/Node.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "platform/graphics/GrafPort.h"
#include "platform/graphics/QuickDraw.h"
#include "tests/platform/PinnedFonts.h"
#include "tests/scripting/ScriptSupport.h"
#include "zeph/Zeph.h"
#include "tests/support/Deadline.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

void DrawPage(Document& document) {
    GrafPort canvas{400, 300};
    StPortSaver saver;
    SetPort(&canvas);
    Rect update{0, 0, 300, 400};
    NodePainter::Draw(document.GetRootNode(), update);
}

std::string Boxes(Document& document) { return DumpBoxes(document.GetRootNode(), document.GetElementList()); }

}  // namespace

class ScriptRelayout : public ScriptPageTest {};

// White space between inline boxes goes when one of them becomes a table cell; an inline
// element holding a block goes with the copies the parser made of it.
TEST_F(ScriptRelayout, ADrawBeforeTheNextLayoutMeetsNoDeletedNode) {
    PinTestFonts();
    const struct {
        const char* body;
        const char* script;
        const char* gone;   // in the boxes before the change, not after it ("" for none)
        const char* comes;  // in the boxes after the change, not before it ("" for none)
        const char* kept;   // in them before and after
    } kCases[] = {
        {"<span style='display:table'><span style='display:table-row'><span>Aa</span> <span id=t>Bb</span> "
         "<span>Cc</span></span></span>",
         "document.getElementById('t').style.display = 'table-cell'", "", "cell span", "\"Bb\""},
        {"One <span id=t>Three <div>Four</div> Five</span> Two",
         "var t = document.getElementById('t'); t.parentNode.removeChild(t)", "Three", "", "Two"},
    };
    for (const auto& c : kCases) {
        HeadlessPage page(400, 300);
        ASSERT_TRUE(LoadHTML(page, std::string("<body>") + c.body + "</body>")) << c.body;
        Document& document = page.GetDocument();
        const std::string before = Boxes(document);
        ASSERT_NE(before.find(c.gone), std::string::npos) << c.body;
        if (*c.comes) {
            ASSERT_EQ(before.find(c.comes), std::string::npos) << before;
        }
        Zeph* engine = document.GetEngine();
        ASSERT_NE(engine, nullptr);
        engine->Call(c.script, 0, 0, nullptr);
        DrawPage(document);  // the layout the change asked for has not run yet
        ASSERT_TRUE(HeadlessPage::PumpUntil([&] { return !document.IsLayoutPending(); }, TestDeadline().count()))
            << c.body;
        const std::string boxes = Boxes(document);
        if (*c.gone) {
            EXPECT_EQ(boxes.find(c.gone), std::string::npos) << c.body << "\n" << boxes;
        }
        EXPECT_NE(boxes.find(c.comes), std::string::npos) << c.body << "\n" << boxes;
        EXPECT_NE(boxes.find(c.kept), std::string::npos) << c.body << "\n" << boxes;
        DrawPage(document);
    }
}

TEST_F(ScriptRelayout, TheLoadEndsAfterTheLayoutTheOnloadHandlerAskedFor) {
    PinTestFonts();
    HeadlessPage page(400, 300);
    ASSERT_TRUE(LoadHTML(page,
                         "<body onload=\"document.getElementById('t').firstChild.data = 'Later'\">"
                         "<p id=t>Sooner</p></body>"));
    EXPECT_FALSE(page.GetDocument().IsLayoutPending());
    EXPECT_NE(Boxes(page.GetDocument()).find("\"Later\""), std::string::npos) << Boxes(page.GetDocument());
}

// A script that styles one cell of a bordered table changes that cell only, though its
// neighbours held the same border and padding values.
TEST_F(ScriptRelayout, AScriptStyledTableCellLeavesItsNeighboursAsTheyWere) {
    PinTestFonts();
    HeadlessPage page(400, 300);
    ASSERT_TRUE(LoadHTML(page, "<body><table border=1 cellpadding=1><tr><td>one<td>two<td>three</table></body>"));
    Document& document = page.GetDocument();
    document.GetEngine()->Call(
        "var b = document.getElementsByTagName('td')[1]; b.style.paddingLeft = '9px'; b.style.borderTopWidth = '5px'",
        0, 0, nullptr);
    ASSERT_TRUE(HeadlessPage::PumpUntil([&] { return !document.IsLayoutPending(); }, TestDeadline().count()));
    std::vector<std::pair<float, float>> cells;  // {padding-left, border-top-width} in pixels
    NodeIterator walk(document.GetRootNode(), nullptr);
    for (Node* n = document.GetRootNode(); n; n = walk.GetNext()) {
        if (n->GetTag() != kTagTd) continue;
        const LayoutProperties* style = n->GetLayoutProperties();
        cells.emplace_back(style->GetPaddingLeft()->value, style->GetBorderWidthTop()->value);
    }
    const std::vector<std::pair<float, float>> expected{{1, 1}, {9, 5}, {1, 1}};
    EXPECT_EQ(cells, expected);
}
