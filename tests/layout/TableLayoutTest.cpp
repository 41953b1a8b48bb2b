// A table too tall for 16-bit row indexes, built in a page without markup: it lays out, its
// rows are found by the band a repaint asks for, and its collapsed borders become pieces down
// to the last row. Tables laid out again, as a view that changes size lays them out, give the
// boxes of their first layout.

#include "document/controller/Document.h"
#include "document/controller/HeadlessPage.h"
#include "document/layout/LayoutPage.h"
#include "document/layout/LayoutTable.h"
#include "document/layout/NodePainter.h"
#include "document/layout/TextLayoutObject.h"
#include "document/values/CSSIdentifiers.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeDisplay.h"
#include "document/tree/NodeBullet.h"
#include "document/tree/NodeElement.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "platform/graphics/GrafPort.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/text/TextLayout.h"
#include "tests/layout/LayoutTestSupport.h"
#include "tests/platform/PinnedFonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kRows = 70000;

struct TallTable {
    std::unique_ptr<LayoutPage> page = std::make_unique<LayoutPage>(400, 300);
    Node* table = nullptr;
    Node* lastRow = nullptr;
    Node* spanning = nullptr;

    NodeElement* Element(int16_t tag, Node* parent, int16_t display) {
        NodeElement* node = NodeElement::CreateNode(page.get(), tag, nullptr, nullptr);
        if (parent) parent->AddLastChild(node);
        node->GetLayoutProperties()->SetDisplay(display);
        return node;
    }

    explicit TallTable(int32_t rows = kRows) {
        const CSS2Unit zero{0, kCSSUnitPixels};
        const CSS2Unit two{2, kCSSUnitPixels};
        const CSS2Unit hundred{100, kCSSUnitPixels};
        Node* html = Element(kTagHtml, nullptr, kCSSValueBlock);
        page->SetRoot(html);
        html->RenderLayoutProperties(true);
        Node* body = Element(kTagBody, html, kCSSValueBlock);
        body->GetLayoutProperties()->SetMarginTop(&zero);
        body->GetLayoutProperties()->SetMarginBottom(&zero, true);
        body->RenderLayoutProperties(true);
        table = Element(kTagTable, body, kCSSValueTable);
        LayoutProperties* style = table->GetLayoutProperties();
        style->SetBorderCollapse(true);
        style->SetWidth(&hundred);
        table->RenderLayoutProperties(true);
        Node* group = Element(kTagTbody, table, kCSSValueTableRowGroup);
        group->RenderLayoutProperties(true);
        for (int32_t r = 0; r < rows; ++r) {
            Node* row = Element(kTagTr, group, kCSSValueTableRow);
            row->RenderLayoutProperties(true);
            Node* cell = Element(kTagTd, row, kCSSValueTableCell);
            LayoutProperties* cellStyle = cell->GetLayoutProperties();
            cellStyle->SetHeight(&two);
            cellStyle->SetBorderStyleTop(kCSSValueSolid);
            cellStyle->SetBorderWidthTop(&two);
            cell->RenderLayoutProperties(true);
            if (r == 0 && rows > 0) {
                // A second column of one cell down the whole table.
                spanning = Element(kTagTd, row, kCSSValueTableCell);
                auto* span = new NodeAttr(page.get(), int16_t(kAttrRowspan));
                span->SetSourceValue(std::to_string(rows).c_str());
                spanning->AddAttribute(span, false);
                spanning->ApplyStyleSheets(0, 0, true);  // reads the span
                spanning->GetLayoutProperties()->SetDisplay(kCSSValueTableCell);
                spanning->RenderLayoutProperties(true);
            }
            lastRow = row;
        }
    }
};

TEST(TableLayout, SeventyThousandRowsLayOutFindTheirRowsAndDrawTheirBorders) {
    TallTable tall;
    tall.page->LayoutAll();
    auto* box = static_cast<LayoutTable*>(LayoutObject::Of(tall.table));
    ASSERT_TRUE(box->IsLayouted());
    ASSERT_EQ(box->GetRowCount(), kRows);
    EXPECT_EQ(box->GetRow(kRows - 1), tall.lastRow);
    // A row is its cells' 2 pixels of height and half of the 2-pixel borders above and below
    // it: 4 pixels, the last row 3 (no border below it). The collapsed top border puts the rows
    // 1 lower.
    constexpr int32_t kPitch = 4;
    EXPECT_EQ(box->GetRowHeight(0), kPitch);
    EXPECT_EQ(box->GetRowHeight(kRows - 1), kPitch - 1);
    EXPECT_EQ(box->GetRowHeight(kRows), 0);
    const int32_t firstTop = LayoutObject::Of(box->GetRow(0))->GetTop();
    EXPECT_EQ(LayoutObject::Of(tall.lastRow)->GetTop(), firstTop + kPitch * (kRows - 1));
    EXPECT_EQ(box->ContentHeight(), 1 + kPitch * kRows - 1);
    // Its row span reaches past 16 bits: the cell covers every row.
    EXPECT_EQ(tall.spanning->GetRowSpan(), kRows);
    EXPECT_EQ(LayoutObject::Of(tall.spanning)->GetTop(), firstTop);
    EXPECT_EQ(LayoutObject::Of(tall.spanning)->GetTotalHeight(), kPitch * kRows - 1);

    // A band over the last rows finds them, not rows wrapped to the top, and reaches up to the
    // first row of the cell spanning into them.
    int32_t first = -1;
    int32_t last = -1;
    const int32_t bottom = firstTop + kPitch * kRows - 1;
    ASSERT_TRUE(box->GetRowsHit(bottom - 9, bottom - 1, first, last));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, kRows - 1);
    EXPECT_FALSE(box->GetRowsHit(bottom + 10, bottom + 20, first, last));

    // One horizontal piece above each row; none for the missing bottom border.
    const auto pieces = TableBorderSections(*box, box->GetLeft(), box->GetTop());
    ASSERT_EQ(pieces.size(), size_t(kRows));
    int32_t lowest = 0;
    for (const TableBorderSection& piece : pieces) lowest = std::max(lowest, piece.y1);
    EXPECT_EQ(lowest, box->GetTop() + 1 + kPitch * (kRows - 1) - 1);
}

TEST(TableLayout, EmptyCellsShowUnlessTheTableHidesThem) {
    TallTable page(0);  // its page, body and element helper
    Node* body = page.table->GetParent();
    Node* table = page.Element(kTagTable, body, kCSSValueTable);
    table->GetLayoutProperties()->SetShowEmptyCells(false);
    table->RenderLayoutProperties(true);
    Node* row = page.Element(kTagTr, table, kCSSValueTableRow);
    row->RenderLayoutProperties(true);
    Node* empty = page.Element(kTagTd, row, kCSSValueTableCell);
    empty->RenderLayoutProperties(true);
    Node* holding = page.Element(kTagTd, row, kCSSValueTableCell);
    holding->RenderLayoutProperties(true);
    page.Element(kTagDiv, holding, kCSSValueBlock)->RenderLayoutProperties(true);
    Node* caption = page.Element(kTagCaption, table, kCSSValueTableCaption);
    caption->RenderLayoutProperties(true);
    LayoutObject::Of(table)->Layout(false);
    EXPECT_FALSE(static_cast<LayoutTableCell*>(LayoutObject::Of(empty))->ShowEmptyCells());
    EXPECT_TRUE(static_cast<LayoutTableCell*>(LayoutObject::Of(holding))->ShowEmptyCells());
    EXPECT_TRUE(static_cast<LayoutTableCell*>(LayoutObject::Of(caption))->ShowEmptyCells());
    // th centres and td starts at the left unless something says otherwise; cells sit in the
    // middle by default.
    EXPECT_EQ(static_cast<LayoutTableCell*>(LayoutObject::Of(empty))->GetCellTextAlign(), kCSSValueLeft);
    EXPECT_EQ(static_cast<LayoutTableCell*>(LayoutObject::Of(empty))->GetCellVAlign(), kCSSValueMiddle);
    Node* heading = page.Element(kTagTh, row, kCSSValueTableCell);
    heading->RenderLayoutProperties(true);
    EXPECT_EQ(static_cast<LayoutTableCell*>(LayoutObject::Of(heading))->GetCellTextAlign(), kCSSValueCenter);
}

// A centred table moves its children by its left margin; head, body and column groups, a
// caption and collapsed borders are all placed again.
TEST(TableLayout, ALayoutAgainGivesTheSameBoxes) {
    const std::string table =
        "<table cellspacing=2 width=200 style='margin:0 auto;border:1px solid;border-collapse:%s'>"
        "<caption>caption</caption><colgroup><col width=50><col></colgroup>"
        "<tbody><tr><td>a<td>b</tbody><thead><tr><td colspan=2>head</thead></table>";
    for (const char* collapse : {"separate", "collapse"}) {
        SCOPED_TRACE(collapse);
        std::string markup = "<body style='margin:0;width:%s'>" + table;
        auto fill = [](std::string text, const char* first, const char* second) {
            text.replace(text.find("%s"), 2, first);
            text.replace(text.find("%s"), 2, second);
            return text;
        };
        std::string narrowBoxes;
        {
            // One page at a time: the pages share the process's download manager.
            LoadedPage narrow(fill(markup, "300px", collapse));
            narrowBoxes = narrow.Boxes();
        }
        LoadedPage wide(fill(markup, "auto", collapse));
        const std::string wideBoxes = wide.Boxes();
        // Each row group starts where its first row does.
        for (const char* group : {"row-group tbody ", "row-group thead "}) {
            const size_t at = wideBoxes.find(group);
            ASSERT_NE(at, std::string::npos) << wideBoxes;
            const size_t from = at + std::strlen(group);
            const std::string place = wideBoxes.substr(from, wideBoxes.find(' ', from) - from);
            EXPECT_EQ(wideBoxes.find("row tr " + place, from), wideBoxes.find('\n', at) + 9) << wideBoxes;
        }

        wide.Relayout(nullptr);
        EXPECT_EQ(wide.Boxes(), wideBoxes);
        const CSS2Unit width{300, kCSSUnitPixels};
        wide.Relayout(&width);
        EXPECT_EQ(wide.Boxes(), narrowBoxes);
        wide.Relayout(nullptr);
        EXPECT_EQ(wide.Boxes(), wideBoxes);
    }
}

// A repaint of a band draws the rows the band meets, found from the table's place after its
// relative offset: a band found without it would paint rows 40 pixels lower, outside the band.
TEST(TablePaint, ARepaintDrawsTheRowsItsBandMeets) {
    std::string markup =
        "<body style='margin:0'><style>td { width: 20px; height: 10px; padding: 0 } .r { background: red }"
        " .b { background: blue }</style><table cellspacing=0 style='position:relative; top:40px'>";
    for (int r = 0; r < 20; ++r) markup += r % 2 ? "<tr><td class=b></td></tr>" : "<tr><td class=r></td></tr>";
    markup += "</table>";
    LoadedPage page(markup);
    Node* root = page.Root();
    root->RemoveStackContext(true);
    root->InitStackContext(false, true);
    GrafPort canvas{50, 300};
    StPortSaver saver;
    SetPort(&canvas);
    Rect update{100, 0, 130, 50};
    NodePainter::Draw(root, update);
    constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;
    EXPECT_EQ(canvas.GetPixel(5, 99), kWhite);  // outside the band
    EXPECT_EQ(canvas.GetPixel(5, 100), kRed);   // row 6
    EXPECT_EQ(canvas.GetPixel(5, 115), kBlue);  // row 7
    EXPECT_EQ(canvas.GetPixel(5, 129), kRed);   // row 8
    EXPECT_EQ(canvas.GetPixel(5, 130), kWhite);
}

// In a table of fixed height whose percentage rows add up to 100, a row without a height
// keeps the height its replaced content asks for and the percentages share what is left
// (without that the percentage row took 199 of the 200 pixels and the table grew to 259).
TEST(TableLayout, AutoRowsOfAFixedHeightTableKeepTheirReplacedContent) {
    TallTable page(0);  // its page, body and element helper
    const CSS2Unit height{200, kCSSUnitPixels};
    const CSS2Unit full{100, kCSSUnitPercent};
    const CSS2Unit sixty{60, kCSSUnitPixels};
    Node* table = page.Element(kTagTable, page.table->GetParent(), kCSSValueTable);
    table->GetLayoutProperties()->SetHeight(&height);
    table->RenderLayoutProperties(true);
    Node* first = page.Element(kTagTr, table, kCSSValueTableRow);
    first->GetLayoutProperties()->SetHeight(&full);
    first->RenderLayoutProperties(true);
    page.Element(kTagTd, first, kCSSValueTableCell)->RenderLayoutProperties(true);
    Node* second = page.Element(kTagTr, table, kCSSValueTableRow);
    second->RenderLayoutProperties(true);
    Node* cell = page.Element(kTagTd, second, kCSSValueTableCell);
    cell->RenderLayoutProperties(true);
    auto* bullet = new NodeBullet(page.page.get(), kCSSValueSquare);
    cell->AddLastChild(bullet);
    bullet->GetLayoutProperties()->SetDisplay(kCSSValueBlock);
    bullet->GetLayoutProperties()->SetHeight(&sixty);
    bullet->RenderLayoutProperties(true);
    ASSERT_TRUE(bullet->IsReplaced());
    auto* box = static_cast<LayoutTable*>(LayoutObject::Of(table));
    box->Layout(false);
    EXPECT_EQ(box->GetRowHeight(0), 140);
    EXPECT_EQ(box->GetRowHeight(1), 60);
    EXPECT_EQ(box->ContentHeight(), 200);
}

// A cell laid out again alone, after its content grew, gives its rows the heights and its
// cells the places a layout of the whole page gives (the table's own height is left as it was).
TEST(TableLayout, ACellLaidOutAgainAloneMovesTheRowsBelowIt) {
    auto markup = [](int height) {
        return "<body style='margin:0'><table cellspacing=2 style='border:1px solid'><tr><td><div style='height:" +
               std::to_string(height) +
               "px'></div><td style='vertical-align:bottom'>b<td>c<tr><td>d<td colspan=2>e</table>";
    };
    // The dump from the first row on: the table's own line is left out, and so are the marks
    // the cell's new layout leaves on its ancestors for the page's next pass.
    auto rows = [](const std::string& boxes) {
        std::string text = boxes.substr(boxes.find("row-group"));
        for (size_t at; (at = text.find(" unlaid")) != std::string::npos;) text.erase(at, 7);
        return text;
    };
    std::string want;
    {
        LoadedPage grown(markup(30));
        want = rows(grown.Boxes());
    }
    LoadedPage page(markup(10));
    Node* div = page.Root();
    while (div && div->GetTag() != kTagDiv) {
        if (div->GetFirstChild()) {
            div = div->GetFirstChild();
        } else {
            while (div && !div->GetNextSibling()) div = div->GetParent();
            if (div) div = div->GetNextSibling();
        }
    }
    ASSERT_NE(div, nullptr);
    Node* cell = div->GetParent();
    Node* table = cell;
    while (table && table->GetTag() != kTagTable) table = table->GetParent();
    ASSERT_NE(table, nullptr);
    const std::string before = rows(page.Boxes());
    const CSS2Unit thirty{30, kCSSUnitPixels};
    div->GetLayoutProperties()->SetHeight(&thirty);
    LayoutObject::Of(cell)->SetLayoutedChilds(false, true);
    static_cast<LayoutTable*>(LayoutObject::Of(table))->LayoutCell(cell, false);
    const std::string after = rows(page.Boxes());
    EXPECT_NE(after, before);
    EXPECT_EQ(after, want);
}

// A closed page gives its text layouts back to the shared pool, which keeps only a few free
// ones and shrinks its entries: visiting one big page after another does not pile them up.
TEST(TableLayout, AClosedBigPageLeavesTheTextLayoutPoolSmall) {
    TextLayoutCache& pool = TextLayoutCache::Shared();
    // A small page first, for what the process keeps for good (the stand-alone strings' layout).
    { LoadedPage("<table><tr><td>warm</table>").Boxes(); }
    const int32_t inUse = pool.GetInUseCount();
    const int32_t layouts = pool.GetLayoutCount();
    constexpr int kCells = 3000;
    std::string markup = "<table>";
    for (int i = 0; i < kCells; ++i) markup += (i % 6 == 0 ? "<tr><td>" : "<td>") + std::to_string(i) + " items";
    markup += "</table>";
    for (int visit = 0; visit < 2; ++visit) {
        {
            LoadedPage page(markup);
            ASSERT_TRUE(page.Loaded());
            page.Boxes();
            EXPECT_GE(pool.GetInUseCount(), inUse + kCells);
            EXPECT_GE(pool.GetCapacity(), kCells);
        }
        EXPECT_EQ(pool.GetInUseCount(), inUse);
        EXPECT_LE(pool.GetLayoutCount(), std::max(layouts, inUse + TextLayoutCache::kKeptFree));
        EXPECT_LE(pool.GetCapacity(), std::max(256, 4 * pool.GetLayoutCount()));
    }
}

// The cells of a page with more text layouts in use than the pool keeps shapes for let go of
// them once their lines are made; drawing shapes again the text it shows, and no more. A small
// page keeps its shapes.
TEST(TableLayout, CellsOfABigPageKeepShapesOnlyForTheTextDrawn) {
    const auto shaped = [](Node* root) {
        std::vector<bool> out;
        for (Node* node = root; node;) {
            if (node->IsInlineContainer())
                if (TextLayoutObject* text = node->GetTextLayout(0); text && text->GetSegmentCount() > 0)
                    out.push_back(text->GetSegment(0).layout && text->GetSegment(0).layout->IsShaped());
            if (node->GetFirstChild()) {
                node = node->GetFirstChild();
            } else {
                while (node && !node->GetNextSibling()) node = node->GetParent();
                if (node) node = node->GetNextSibling();
            }
        }
        return out;
    };
    {
        LoadedPage small("<table><tr><td>1 item<td>2 items</table>");
        ASSERT_TRUE(small.Loaded());
        EXPECT_EQ(shaped(small.Root()), (std::vector<bool>{true, true}));
    }
    constexpr int kCells = TextLayoutCache::kShapesKeptInUse + 1000;
    std::string markup = "<table>";
    for (int i = 0; i < kCells; ++i) markup += (i % 5 == 0 ? "<tr><td>" : "<td>") + std::to_string(i) + " items";
    markup += "</table>";
    LoadedPage page(markup);
    ASSERT_TRUE(page.Loaded());
    std::vector<bool> cells = shaped(page.Root());
    ASSERT_EQ(cells.size(), size_t(kCells));
    EXPECT_EQ(std::count(cells.begin(), cells.end(), true), 0);
    const std::string boxes = page.Boxes();

    GrafPort canvas(400, 300);
    {
        StPortSaver saver;
        SetPort(&canvas);
        Rect update{0, 0, 300, 400};
        NodePainter::Draw(page.Root(), update);
    }
    cells = shaped(page.Root());
    EXPECT_TRUE(cells.front());  // the first row is drawn
    EXPECT_FALSE(cells.back());  // the last lies far below the view
    EXPECT_LT(std::count(cells.begin(), cells.end(), true), 1000);
    EXPECT_EQ(page.Boxes(), boxes);
}

}  // namespace

// A block in an element made a table row gets an anonymous cell; the row's inline run left
// behind must not take that cell in, or the block would become its own ancestor and the load
// never end. Each case is a row whose inline run is left before the block.
TEST(TableLayout, ABlockInARowOfInlineContentGetsACellBesideTheRun) {
    for (const char* markup :
         {"<body><span style='display:table-row'><div>x</div></span>",
          "<body><div><span style='display:table-row'>\n  <span style='display:block'>x</span>\n</span></div>"}) {
        SCOPED_TRACE(markup);
        LoadedPage page(markup);
        // Every node's ancestors end at the root, and the block stands in a cell.
        int blocksInCells = 0;
        for (Node* node = page.Root(); node;) {
            int depth = 0;
            bool inCell = false;
            for (Node* up = node; up && depth < 1000; up = up->GetParent(), ++depth)
                inCell = inCell || (up != node && NodeDisplay::Of(up) == kDisplayTableCell);
            ASSERT_LT(depth, 1000);
            if (node->IsElement() && NodeDisplay::Of(node) == kDisplayBlock && node->GetTag() != 0 && inCell)
                ++blocksInCells;
            if (node->GetFirstChild()) {
                node = node->GetFirstChild();
            } else {
                while (node && !node->GetNextSibling()) node = node->GetParent();
                if (node) node = node->GetNextSibling();
            }
        }
        EXPECT_EQ(blocksInCells, 1);
    }
}
