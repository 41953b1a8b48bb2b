// Selecting, copying and finding text in a page view on the headless display: real pages
// from files, scripted drags and clicks, the Edit menu's commands, the clipboard read back.
// Pages use a fixed-width font so that every character has the same advance.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "browser/controls/ControlClasses.h"
#include "browser/find/FindTargets.h"
#include "browser/page/BrowserArea.h"
#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowTools.h"
#include "document/controller/Document.h"
#include "document/layout/LayoutObject.h"
#include "document/layout/TextLayoutObject.h"
#include "document/tree/Node.h"
#include "document/tree/NodeIterator.h"
#include "foundation/settings/Preferences.h"
#include "platform/display/Display.h"
#include "platform/graphics/GrafPort.h"
#include "platform/graphics/Region.h"
#include "platform/views/LDragAndDrop.h"
#include "platform/views/LPane.h"
#include "platform/services/Scrap.h"
#include "platform/text/UTF.h"
#include "platform/toolbox/DebugOutput.h"
#include "tests/support/BrowserUI.h"
#include "tests/support/DialogUser.h"
#include "tests/support/TemporaryProfile.h"
#include "tests/support/Deadline.h"

namespace {

constexpr SInt32 kWidth = 400, kHeight = 300;

class PageSelectionTest : public BrowserUITest {
protected:
    void SetUp() override {
        BrowserUITest::SetUp();
        mWindow = new LWindow(Rect{100, 100, 100 + kHeight, 100 + kWidth}, "T");
        AddPanesBeforeTheArea();
        mArea = new BrowserArea(1, Rect{0, 0, kHeight, kWidth}, mWindow, mWindow);
        mWindow->Show();
        mWindow->Select();
        LCommander::SwitchTarget(mArea);
        mSavedCase = Preferences::sSearchCase;
        mSavedForward = Preferences::sSearchForward;
        std::memcpy(mSavedKeyword, Preferences::sSearchKeyword, sizeof(Str255));
        Preferences::sSearchForward = 1;
    }
    void TearDown() override {
        Preferences::sSearchCase = mSavedCase;
        Preferences::sSearchForward = mSavedForward;
        std::memcpy(Preferences::sSearchKeyword, mSavedKeyword, sizeof(Str255));
        delete mWindow;
        mWindow = nullptr;
        BrowserUITest::TearDown();
    }

    // Panes of a test that come before the page's own (a drop area found before the page's).
    virtual void AddPanesBeforeTheArea() {}

    // Loads a page of monospace text (20 pixels, lines 30 pixels apart) with no margins.
    void LoadPage(const std::string& body, const std::string& style = "") {
        const std::filesystem::path path = mDir / "page.html";
        std::ofstream(path) << "<html><head><style>body{margin:0;font:20px/30px 'DejaVu Sans Mono'} p{margin:0}"
                            << style << "</style></head><body>" << body << "</body></html>";
        const std::string url = "file://" + path.string();
        mArea->Open(CURL(url.c_str()));
        Document& document = *mArea->GetDocument();
        const auto limit = TestDeadlineFromNow();
        auto shown = [&] {
            const char* current = document.GetDocumentURL().GetURL();
            return current != nullptr && std::string(current).find("page.html") != std::string::npos &&
                   document.IsLoadComplete() && !document.IsLayoutPending();
        };
        while (!shown() && std::chrono::steady_clock::now() < limit) mApp->ProcessNextEvent();
        ASSERT_TRUE(shown());
        mWindow->UpdatePort();
    }

    // The advance of one character, from the first line of the page's first block.
    double Advance() {
        Node* root = mArea->GetDocument()->GetRootNode();
        NodeIterator walk(root, nullptr);
        for (Node* n = root; n != nullptr; n = walk.GetNext()) {
            TextLayoutObject* layout = n->IsInlineContainer() ? n->GetTextLayout(0) : nullptr;
            if (layout == nullptr || layout->GetLineCount() == 0) continue;
            const TextLayoutLine* line = layout->GetLine(0);
            int32_t length = line->length;
            while (length > 0 && layout->GetText()[line->start + length - 1] == ' ') --length;
            return double(line->width) / double(length);
        }
        return 0;
    }
    // The middle of character `column` on line `row` (view coordinates, as Point{v, h}).
    Point At(int row, double column) { return Point{SInt32(row * 30 + 15), SInt32((column + 0.5) * mAdvance)}; }

    void Drag(Point from, Point to, uint32_t modifiers = 0) {
        BrowserUITest::Drag(mWindow, from, to, modifiers);
        RunPending();
    }
    void Click(Point where, int32_t clicks = 1, uint32_t modifiers = 0) {
        BrowserUITest::Click(mWindow, where.h, where.v, modifiers, clicks);
        RunPending();
    }

    std::string Selection() { return UTF16ToUTF8(mArea->GetDocument()->GetSelection()); }
    std::string Clipboard(OSType flavor) {
        Size size = 0;
        if (GetScrapFlavorSize(flavor, &size) != noErr) return "<none>";
        std::string data(size_t(size), '\0');
        GetScrapFlavorData(flavor, &size, data.data());
        if (flavor == kScrapFlavorTypeText) return data;
        std::u16string wide(data.size() / 2, u'\0');
        std::memcpy(wide.data(), data.data(), wide.size() * 2);
        return UTF16ToUTF8(wide);
    }
    bool Enabled(CommandT command) {
        bool enabled = false, usesMark = false;
        UInt16 mark = 0;
        Str255 name = {0};
        mArea->ProcessCommandStatus(command, enabled, usesMark, mark, name);
        return enabled;
    }
    static void SetKeywords(const std::string& words, bool exactCase) {
        Preferences::sSearchKeyword[0] = static_cast<unsigned char>(words.size());
        std::memcpy(Preferences::sSearchKeyword + 1, words.data(), words.size());
        Preferences::sSearchCase = exactCase ? 1 : 0;
    }
    SInt32 ScrollV() const {
        SInt32 h = 0, v = 0;
        mArea->GetScrollPosition(h, v);
        return v;
    }

    LWindow* mWindow = nullptr;
    BrowserArea* mArea = nullptr;
    double mAdvance = 0;
    UInt8 mSavedCase = 0, mSavedForward = 1;
    Str255 mSavedKeyword = {0};
};

TEST_F(PageSelectionTest, DraggingSelectsTheCharactersBetweenThePoints) {
    LoadPage("<p>abcdefghij</p><p>ab<b>cd</b><i>ef</i>gh</p><p>first line<br>second line<br>third line</p>");
    mAdvance = Advance();
    ASSERT_GT(mAdvance, 4);

    struct Case {
        Point from, to;
        std::string expected;
    } cases[] = {
        {At(0, 2), At(0, 6), "cdefg"},                   // from the c to the g
        {At(0, 6), At(0, 2), "cdefg"},                   // dragged leftwards
        {At(1, 1), At(1, 6), "bcdefg"},                  // through a bold and an italic element
        {At(2, 6), At(4, 2), "line\rsecond line\rthi"},  // the middle of the first line to the third
        {At(0, 8), At(1, 1), "ij\r\rab"},                // across two blocks
    };
    for (const Case& c : cases) {
        Drag(c.from, c.to);
        EXPECT_TRUE(mArea->GetDocument()->HasSelection()) << c.expected;
        EXPECT_EQ(Selection(), c.expected);
    }
    // A plain click elsewhere ends the selection.
    Click(At(5, 3));
    EXPECT_FALSE(mArea->GetDocument()->HasSelection());
    EXPECT_EQ(Selection(), "");
}

TEST_F(PageSelectionTest, ShiftClickExtendsFromTheDragStart) {
    LoadPage("<p>abcdefghij</p><p>klmnopqrst</p>");
    mAdvance = Advance();
    Drag(At(0, 2), At(0, 4));
    EXPECT_EQ(Selection(), "cde");
    Click(At(1, 3), 1, kShiftKeyMask);
    EXPECT_EQ(Selection(), "cdefghij\r\rklmn");
}

TEST_F(PageSelectionTest, DoubleClickSelectsAWordAndTripleClickTheLine) {
    LoadPage("<p>alpha beta-gamma delta</p><p>next</p>");
    mAdvance = Advance();
    Click(At(0, 8), 2);              // in "beta"
    EXPECT_EQ(Selection(), "beta");  // up to the hyphen
    Click(At(0, 13), 2);             // in "gamma"
    EXPECT_EQ(Selection(), "gamma");
    Click(At(0, 2), 3);
    EXPECT_EQ(Selection(), "alpha beta-gamma delta");
}

TEST_F(PageSelectionTest, WhiteSpaceAloneIsNoSelection) {
    LoadPage("<p>abc</p><p>&nbsp; &nbsp; &nbsp;</p><p>def</p>");
    mAdvance = Advance();
    Drag(At(1, 0), At(1, 4));
    EXPECT_FALSE(mArea->GetDocument()->HasSelection()) << Selection();
    EXPECT_FALSE(Enabled(cmd_Copy));
}

TEST_F(PageSelectionTest, SelectAllAndCopyPutThePageTextOnTheClipboard) {
    LoadPage(
        "<h1>Title</h1><p>Some <b>bold</b> text</p>"
        "<table><tr><td>a1</td><td>b1</td></tr><tr><td>a2</td><td>b2</td></tr></table>"
        "<pre>one\ntwo</pre><div style=\"display:none\">hidden</div>");
    EXPECT_FALSE(Enabled(cmd_Copy));
    ASSERT_TRUE(Enabled(cmd_SelectAll));
    ASSERT_TRUE(mArea->ProcessCommand(cmd_SelectAll));
    ASSERT_TRUE(Enabled(cmd_Copy));
    ClearCurrentScrap();
    ASSERT_TRUE(mArea->ProcessCommand(cmd_Copy));
    const std::string expected = "Title\r\rSome bold text\r\ra1\tb1\ra2\tb2\r\rone\rtwo";
    EXPECT_EQ(Clipboard(kScrapFlavorTypeUnicode), expected);
    EXPECT_EQ(Clipboard(kScrapFlavorTypeText), expected);
    // The desktop's clipboard has it too, with the line feeds other programs expect.
    std::string desktop;
    EXPECT_TRUE(GetDisplay().GetClipboardText(desktop));
    std::string desktopExpected = expected;
    std::replace(desktopExpected.begin(), desktopExpected.end(), '\r', '\n');
    EXPECT_EQ(desktop, desktopExpected);
}

TEST_F(PageSelectionTest, TheSelectionIsDrawnHighlighted) {
    LoadPage("<p>abcdefghij</p>");
    mAdvance = Advance();
    const SInt32 top = 3;  // above the glyphs, inside the line
    const SInt32 inside = SInt32(3.5 * mAdvance), outside = SInt32(8.5 * mAdvance);
    const uint32_t before = mWindow->GetWindowPort()->GetPixel(inside, top) & 0xFFFFFF;
    Drag(At(0, 2), At(0, 5));
    ASSERT_EQ(Selection(), "cdef");
    mWindow->UpdatePort();
    const uint32_t selected = mWindow->GetWindowPort()->GetPixel(inside, top) & 0xFFFFFF;
    const uint32_t beside = mWindow->GetWindowPort()->GetPixel(outside, top) & 0xFFFFFF;
    EXPECT_EQ(before, beside);
    EXPECT_NE(selected, beside);
    // Removed, it goes from the screen.
    mArea->GetDocument()->RemoveSelection(true);
    mWindow->UpdatePort();
    EXPECT_EQ(mWindow->GetWindowPort()->GetPixel(inside, top) & 0xFFFFFF, beside);
}

TEST_F(PageSelectionTest, TheSelectedRegionCoversEachLinesSelectedPartInGlobalCoordinates) {
    LoadPage("<p>abcdefghij</p><p>ab<b>cd</b><i>ef</i>gh</p><p>first line<br>second line<br>third line</p>");
    mAdvance = Advance();
    ASSERT_GT(mAdvance, 4);
    // The window's content starts at 100, 100 on the screen; lines are 30 pixels apart.
    const auto x = [&](double column) { return SInt32(100 + column * mAdvance); };
    struct Band {
        SInt32 top, bottom;
        double fromColumn, toColumn;
    };
    struct Case {
        const char* name;
        Point from, to;
        std::vector<Band> bands;
    } cases[] = {
        {"within a line", At(0, 2), At(0, 6), {{100, 130, 2, 7}}},
        // The rest of the first line, the whole second, the start of the third.
        {"across three lines", At(2, 6), At(4, 2), {{160, 190, 6, 10}, {190, 220, 0, 11}, {220, 250, 0, 3}}},
        // Two blocks: the end of one paragraph and the start of the next.
        {"across two blocks", At(0, 8), At(1, 1), {{100, 130, 8, 10}, {130, 160, 0, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drag(c.from, c.to);
        Region region;
        ASSERT_TRUE(mArea->GetDocument()->GetSelectionRegion(region));
        ASSERT_EQ(region.Rects().size(), c.bands.size());
        for (size_t i = 0; i < c.bands.size(); ++i) {
            const Rect& r = region.Rects()[i];
            EXPECT_EQ(r.top, c.bands[i].top);
            EXPECT_EQ(r.bottom, c.bands[i].bottom);
            // Characters are measured by the text layout: a pixel either way of the advance.
            EXPECT_NEAR(r.left, x(c.bands[i].fromColumn), 1);
            EXPECT_NEAR(r.right, x(c.bands[i].toColumn), 1);
        }
    }
    // Without a selection there is no region.
    mArea->GetDocument()->RemoveSelection(true);
    Region none;
    EXPECT_FALSE(mArea->GetDocument()->GetSelectionRegion(none));
    EXPECT_TRUE(none.IsEmpty());
}

TEST_F(PageSelectionTest, AnInlineElementsCoordinatesAreWhereItsFirstLineBegins) {
    LoadPage("<p>ab<b id=b>cd</b>ef</p><p style='width:100px'>xx <span id=s>wraps over two lines</span></p>"
             "<p id=after>after</p>");
    mAdvance = Advance();
    Document& document = *mArea->GetDocument();
    struct Case {
        const char16_t* id;
        bool found;
        double column;
        SInt32 top;
    } cases[] = {
        {u"b", true, 2, 0},    // after "ab" on the first line
        {u"s", true, 3, 30},   // after "xx " on the second block's first line
        {u"after", false, 0, 0},  // a block: no run of the second block's lines
    };
    TextLayoutObject* second = nullptr;
    NodeIterator walk(document.GetRootNode(), nullptr);
    int containers = 0;
    for (Node* n = document.GetRootNode(); n != nullptr; n = walk.GetNext()) {
        if (n->IsInlineContainer() && n->GetTextLayout(0) != nullptr && ++containers == 2) second = n->GetTextLayout(0);
    }
    ASSERT_NE(second, nullptr);
    TextLayoutObject* first = nullptr;
    NodeIterator again(document.GetRootNode(), nullptr);
    for (Node* n = document.GetRootNode(); n != nullptr && first == nullptr; n = again.GetNext())
        if (n->IsInlineContainer()) first = n->GetTextLayout(0);
    ASSERT_NE(first, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(UTF16ToUTF8(c.id));
        Node* element = document.GetElementByIDOnly(reinterpret_cast<const UniChar*>(c.id));
        ASSERT_NE(element, nullptr);
        long x = -1, y = -1;
        TextLayoutObject* layout = c.id == std::u16string(u"b") ? first : second;
        EXPECT_EQ(layout->GetCoordinates(element, x, y), c.found);
        if (!c.found) continue;
        EXPECT_NEAR(double(x), c.column * mAdvance, 1);
        EXPECT_EQ(y, c.top);
    }
}

// A drop area over the lower part of the page, found before the page's own, that looks at the
// window's pixels while a drag passes over it.
class OutlineProbe : public LDragAndDrop {
public:
    using LDragAndDrop::LDragAndDrop;
    bool DragIsAcceptable(DragReference) override { return true; }
    void InsideDropArea(DragReference inDrag) override { Look(inDrag); }
    void EnterDropArea(DragReference inDrag, bool) override { Look(inDrag); }
    void DoDragReceive(DragReference) override {}
    std::function<void(LDragTask&)> look;

private:
    void Look(DragReference inDrag) {
        if (look && inDrag) look(*inDrag);
    }
};

class SelectionDragTest : public PageSelectionTest {
protected:
    void AddPanesBeforeTheArea() override {
        mProbePane = new LPane(2, Rect{200, 0, kHeight, kWidth}, mWindow);
        mProbe = std::make_unique<OutlineProbe>(mWindow, mProbePane);
    }
    void TearDown() override {
        mProbe.reset();
        PageSelectionTest::TearDown();
    }
    LPane* mProbePane = nullptr;
    std::unique_ptr<OutlineProbe> mProbe;
};

TEST_F(SelectionDragTest, ADraggedSelectionShowsItsOutlineWhereTheMouseTakesIt) {
    LoadPage("<p>abcdefghij</p>");
    mAdvance = Advance();
    Drag(At(0, 2), At(0, 5));
    ASSERT_EQ(Selection(), "cdef");
    mWindow->UpdatePort();
    Region selected;
    ASSERT_TRUE(mArea->GetDocument()->GetSelectionRegion(selected));
    const GrafPort& port = *mWindow->GetWindowPort();
    std::vector<uint32_t> before;
    for (SInt32 v = 0; v < port.Height(); ++v)
        for (SInt32 h = 0; h < port.Width(); ++h) before.push_back(port.GetPixel(h, v) & 0xFFFFFF);
    const auto was = [&](SInt32 h, SInt32 v) { return before[size_t(v * port.Width() + h)]; };

    // The press on the selection drags it 200 pixels down, over the probe.
    const Point press = At(0, 3), over = Point{SInt32(press.v + 200), press.h};
    const Rect moved{selected.Bounds().top - 100 + 200, selected.Bounds().left - 100,
                     selected.Bounds().bottom - 100 + 200, selected.Bounds().right - 100};  // port coordinates
    int looks = 0;
    mProbe->look = [&](LDragTask& drag) {
        ++looks;
        // The outline of the selected text, moved as far as the mouse: its one-pixel edge is
        // inverted, inside it and beside it nothing changed.
        const Rect shown = drag.GetShownOutline().Bounds();
        EXPECT_EQ(shown.top - 100, moved.top);
        EXPECT_EQ(shown.left - 100, moved.left);
        for (const Point edge : {Point{moved.top, moved.left}, Point{moved.top, (moved.left + moved.right) / 2},
                                 Point{moved.bottom - 1, moved.right - 1}, Point{(moved.top + moved.bottom) / 2, moved.left}})
            EXPECT_EQ(port.GetPixel(edge.h, edge.v) & 0xFFFFFF, was(edge.h, edge.v) ^ 0xFFFFFF)
                << edge.h << "," << edge.v;
        const Point inside{(moved.top + moved.bottom) / 2, (moved.left + moved.right) / 2};
        EXPECT_EQ(port.GetPixel(inside.h, inside.v) & 0xFFFFFF, was(inside.h, inside.v));
        EXPECT_EQ(port.GetPixel(moved.right + 2, moved.top) & 0xFFFFFF, was(moved.right + 2, moved.top));
    };
    BrowserUITest::Drag(mWindow, press, over);
    RunPending();
    EXPECT_GT(looks, 0);
    // Once the drag is over the outline is gone.
    mWindow->UpdatePort();
    for (const Point edge : {Point{moved.top, moved.left}, Point{moved.bottom - 1, moved.right - 1}})
        EXPECT_EQ(port.GetPixel(edge.h, edge.v) & 0xFFFFFF, was(edge.h, edge.v));
    EXPECT_EQ(Selection(), "cdef");
}

TEST_F(PageSelectionTest, FindSelectsEachOccurrenceInTurnScrollsToItAndWraps) {
    LoadPage(
        "<p>A needle here</p><div style=\"display:none\">needle hidden</div>"
        "<p style=\"visibility:hidden\">needle invisible</p>"
        "<p>two <b>Nee</b>dle</p><p style=\"margin-top:2000px\">far needle</p><p style=\"margin-top:2000px\">end</p>");
    SetKeywords("needle", false);
    Document& document = *mArea->GetDocument();
    const unsigned long beeps = GetBeepCount();

    ASSERT_TRUE(document.Search(false));
    EXPECT_EQ(Selection(), "needle");
    EXPECT_EQ(ScrollV(), 0);
    ASSERT_TRUE(document.Search(true));  // across the bold element, any case
    EXPECT_EQ(Selection(), "Needle");
    EXPECT_EQ(ScrollV(), 0);
    ASSERT_TRUE(mArea->Search(true));
    EXPECT_EQ(Selection(), "needle");
    // The far paragraph shows a sixth of the view below the top, with 16 pixels more room.
    const SInt32 farTop = 30 + 30 + 30 + 2000;
    EXPECT_EQ(ScrollV(), farTop - kHeight / 6 - 16);
    EXPECT_EQ(GetBeepCount(), beeps);

    // Nothing more: a beep, and the selection and the scroll position stay.
    EXPECT_FALSE(document.Search(true));
    EXPECT_EQ(GetBeepCount(), beeps + 1);
    EXPECT_EQ(Selection(), "needle");
    EXPECT_EQ(ScrollV(), farTop - kHeight / 6 - 16);
    // The next search starts from the top again.
    EXPECT_TRUE(document.Search(true));
    EXPECT_EQ(Selection(), "needle");
    EXPECT_EQ(ScrollV(), 0);
}

TEST_F(PageSelectionTest, FindHonoursTheCaseSwitchKeywordsAndTheSelection) {
    LoadPage("<p>Alpha beta</p><p>alpha gamma</p><p>\"new york\" new</p>");
    Document& document = *mArea->GetDocument();

    SetKeywords("alpha", true);  // exact case: the first paragraph's Alpha is passed over
    ASSERT_TRUE(document.Search(false));
    EXPECT_EQ(Selection(), "alpha");
    EXPECT_FALSE(document.Search(true));

    SetKeywords("gamma beta", false);  // the earliest of either keyword
    ASSERT_TRUE(document.Search(false));
    EXPECT_EQ(Selection(), "beta");
    ASSERT_TRUE(document.Search(true));
    EXPECT_EQ(Selection(), "gamma");

    SetKeywords("'new york'", false);
    ASSERT_TRUE(document.Search(false));
    EXPECT_EQ(Selection(), "new york");

    // Not found: the selection stays as it was.
    SetKeywords("omega", false);
    EXPECT_FALSE(document.Search(false));
    EXPECT_EQ(Selection(), "new york");

    // Within the selection only.
    mAdvance = Advance();
    Drag(At(1, 0), At(1, 10));
    ASSERT_EQ(Selection(), "alpha gamma");
    SetKeywords("beta gamma", false);
    ASSERT_TRUE(document.SearchSelection());
    EXPECT_EQ(Selection(), "gamma");
}

TEST_F(PageSelectionTest, FindBackwardMovesToTheOccurrenceBefore) {
    LoadPage("<p>x1 x2 x3</p><p>x4</p>");
    SetKeywords("x", false);
    Preferences::sSearchForward = 0;
    Document& document = *mArea->GetDocument();
    // The page's text in walk order is "x1 x2 x3" then "x4": the hits, last first, at 8, 6, 3
    // and 0; the next search starts one character before each.
    std::vector<SInt32> positions;
    for (int i = 0; i < 5 && document.Search(i > 0); ++i) {
        EXPECT_EQ(Selection(), "x");
        positions.push_back(document.GetSearchPosition());
    }
    EXPECT_EQ(positions, (std::vector<SInt32>{7, 5, 2, -1}));
}

TEST_F(PageSelectionTest, FindAgainMovesThroughTheFramesInOrder) {
    for (int i = 1; i <= 3; ++i)
        std::ofstream(mDir / ("f" + std::to_string(i) + ".html"))
            << "<html><body><p>frame " << i << " needle</p></body></html>";
    LoadPage("", "");
    const std::filesystem::path path = mDir / "frames.html";
    std::ofstream(path) << "<html><frameset cols=\"*,*,*\"><frame src=\"f1.html\"><frame src=\"f2.html\">"
                           "<frame src=\"f3.html\"></frameset></html>";
    mArea->Open(CURL(("file://" + path.string()).c_str()));
    Document& page = *mArea->GetDocument();
    auto loaded = [&] {
        const char* url = page.GetDocumentURL().GetURL();
        if (url == nullptr || std::string(url).find("frames.html") == std::string::npos || page.IsBusy()) return false;
        for (short n = 1; n <= 3; ++n)
            if (page.GetFrame(n) == nullptr || !page.GetFrame(n)->IsLoadComplete() ||
                page.GetFrame(n)->IsLayoutPending())
                return false;
        return true;
    };
    ASSERT_TRUE(PumpUntil(loaded, 20000));
    SetKeywords("needle", false);
    const unsigned long beeps = GetBeepCount();
    std::vector<Document*> found;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(page.Search(i > 0)) << i;
        for (short n = 1; n <= 3; ++n)
            if (page.GetFrame(n)->HasSelection()) found.push_back(page.GetFrame(n));
    }
    EXPECT_EQ(found, (std::vector<Document*>{page.GetFrame(1), page.GetFrame(2), page.GetFrame(3)}));
    EXPECT_EQ(GetBeepCount(), beeps);
    // The page's selection is its frame's: Copy takes it from there.
    EXPECT_TRUE(page.HasSelection());
    EXPECT_EQ(UTF16ToUTF8(page.GetSelection()), "needle");
    EXPECT_FALSE(page.Search(true));
    EXPECT_EQ(GetBeepCount(), beeps + 1);
    ASSERT_TRUE(page.Search(true));  // from the first frame again
    EXPECT_TRUE(page.GetFrame(1)->HasSelection());
    EXPECT_FALSE(page.GetFrame(3)->HasSelection());
}

TEST_F(PageSelectionTest, AHitInAScrollingElementScrollsTheElementNotThePage) {
    std::string lines;
    for (int i = 0; i < 20; ++i) lines += "<p>line " + std::to_string(i) + (i == 12 ? " needle" : "") + "</p>";
    LoadPage("<div id=box style=\"height:90px;overflow:scroll\">" + lines +
             "</div><p style=\"height:3000px\">after</p>");
    Node* box = nullptr;
    NodeIterator walk(mArea->GetDocument()->GetRootNode(), nullptr);
    for (Node* n = mArea->GetDocument()->GetRootNode(); n != nullptr && box == nullptr; n = walk.GetNext())
        if (n->GetScrollArea() != nullptr) box = n;
    ASSERT_NE(box, nullptr);
    SetKeywords("needle", false);
    ASSERT_TRUE(mArea->GetDocument()->Search(false));
    EXPECT_EQ(Selection(), "needle");
    EXPECT_EQ(ScrollV(), 0);
    // Line 12 (its top at 360 in the box) comes to the middle of the box's visible height.
    const int32_t scrolled = LayoutObject::Of(box)->GetVerticalScrollOffset();
    EXPECT_GT(scrolled, 360 - 90);
    EXPECT_LE(scrolled, 360);
}

// Find through the find dialog with the front window as target reaches the browser window's
// current tab; Find Again goes on there, and is offered only while the front window is the
// target; Select All and Copy work from the window.
class WindowFindTest : public BrowserUITest {
protected:
    void SetUp() override {
        BrowserUITest::SetUp();
        RegisterInterfaceClasses();
        std::memcpy(mSavedKeyword, Preferences::sSearchKeyword, sizeof(Str255));
        std::memcpy(mSavedAND, Preferences::sSearchKeywordAND, sizeof(Str255));
        std::memcpy(mSavedNOT, Preferences::sSearchKeywordNOT, sizeof(Str255));
        Preferences::sSearchKeywordAND[0] = Preferences::sSearchKeywordNOT[0] = 0;
    }
    void TearDown() override {
        Preferences::sSearchCase = mSavedCase;
        Preferences::sSearchTarget = mSavedTarget;
        std::memcpy(Preferences::sSearchKeyword, mSavedKeyword, sizeof(Str255));
        std::memcpy(Preferences::sSearchKeywordAND, mSavedAND, sizeof(Str255));
        std::memcpy(Preferences::sSearchKeywordNOT, mSavedNOT, sizeof(Str255));
        BrowserUITest::TearDown();
    }
    static bool Enabled(BrowserWindow* w, CommandT command) {
        bool enabled = false, usesMark = false;
        UInt16 mark = 0;
        Str255 name = {0};
        w->FindCommandStatus(command, enabled, usesMark, mark, name);
        return enabled;
    }
    // Answers the find dialog once it is in front: the words, the case switch, a target, and
    // the key that ends it; what it proposed is kept.
    std::unique_ptr<DialogUser> Answer(const std::string& inWords, bool inCase, PaneIDT inTarget, int32_t inKey) {
        return std::make_unique<DialogUser>(131, [=, this](LWindow& w) {
            mShownWords = WindowTools::GetText(&w, 3);
            WindowTools::SetText(&w, 3, inWords);
            WindowTools::SetValue(&w, 8, inCase ? 1 : 0);
            WindowTools::SetValue(&w, inTarget, 1);
            mDisplay->PostKey(w.GetDisplayWindow(), inKey);
        });
    }
    std::string mShownWords;
    UInt8 mSavedCase = Preferences::sSearchCase;
    UInt8 mSavedTarget = Preferences::sSearchTarget;
    Str255 mSavedKeyword = {0}, mSavedAND = {0}, mSavedNOT = {0};
    TemporaryProfile mProfile;  // the dialog saves the settings
};

TEST_F(WindowFindTest, TheFindDialogFindsInTheFrontPageAndFindAgainGoesOn) {
    BrowserWindow* w = OpenBrowserWindow();
    ASSERT_NE(w, nullptr);
    const std::filesystem::path path = mDir / "words.html";
    std::ofstream(path) << "<html><head><title>Words</title></head><body><p>one two</p><p>Two three</p></body></html>";
    w->Open(CURL(("file://" + path.string()).c_str()), "", nullptr, nullptr);
    ASSERT_TRUE(PumpUntil([&] {
        BrowserArea* tab = w->GetCurrentTab();
        return TitleOf(tab) == "Words" && tab->GetDocument()->IsLoadComplete() &&
               !tab->GetDocument()->IsLayoutPending();
    }));
    w->Select();
    Document& document = *w->GetCurrentTab()->GetDocument();
    EXPECT_FALSE(Enabled(w, cmd_Copy));
    EXPECT_TRUE(Enabled(w, cmd_SelectAll));

    {
        auto user = Answer("two", true, 4, kKeyReturn);
        FindTargets::FindDialog();
    }
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(Preferences::sSearchKeyword + 1), Preferences::sSearchKeyword[0]),
        "two");
    EXPECT_EQ(Preferences::sSearchCase, 1);
    EXPECT_EQ(Preferences::sSearchTarget, kSearchFrontWindow);
    EXPECT_EQ(UTF16ToUTF8(document.GetSelection()), "two");
    EXPECT_TRUE(Enabled(w, cmd_Copy));

    // "Two" differs in case: nothing more, a beep, the selection stays.
    const unsigned long beeps = GetBeepCount();
    ASSERT_TRUE(FindTargets::IsFindAgainValid());
    FindTargets::FindAgain(true);
    EXPECT_EQ(GetBeepCount(), beeps + 1);
    EXPECT_EQ(UTF16ToUTF8(document.GetSelection()), "two");

    // The dialog proposes the words it stored; cancelled, it changes nothing.
    {
        auto user = Answer("three", false, 4, kKeyEscape);
        FindTargets::FindDialog();
        EXPECT_EQ(mShownWords, "two");
    }
    EXPECT_EQ(UTF16ToUTF8(document.GetSelection()), "two");
    EXPECT_EQ(Preferences::sSearchCase, 1);

    // Any case: found again from the top, then the second paragraph's.
    {
        auto user = Answer("two", false, 4, kKeyReturn);
        FindTargets::FindDialog();
    }
    FindTargets::FindAgain(true);
    EXPECT_EQ(UTF16ToUTF8(document.GetSelection()), "Two");

    // With the web as target Find Again has nothing to do.
    Preferences::sSearchTarget = kSearchInternet;
    EXPECT_FALSE(FindTargets::IsFindAgainValid());
    Preferences::sSearchTarget = kSearchFrontWindow;

    w->ObeyCommand(cmd_SelectAll);
    ClearCurrentScrap();
    w->ObeyCommand(cmd_Copy);
    Size size = 0;
    ASSERT_EQ(GetScrapFlavorSize(kScrapFlavorTypeText, &size), noErr);
    std::string text(size_t(size), '\0');
    GetScrapFlavorData(kScrapFlavorTypeText, &size, text.data());
    EXPECT_EQ(text, "one two\r\rTwo three");
}

}  // namespace
