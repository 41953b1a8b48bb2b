// Element classes on pages loaded through the page document: list bullets (their mark's size,
// place and colour), marquees (their content moved step by step where layout, painting and
// hit testing see it), and the document's id lookup as ids change.

#include "document/controller/Document.h"
#include "document/controller/HeadlessPage.h"
#include "document/layout/LayoutObject.h"
#include "document/layout/NodeHitTest.h"
#include "document/layout/NodePainter.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeBullet.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/NodeMarquee.h"
#include "document/tree/NodeMarquee.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "platform/graphics/GrafPort.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/toolbox/Events.h"
#include "platform/toolbox/Events.h"
#include "tests/platform/PinnedFonts.h"
#include "tests/support/DumpRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

class ElementPage {
public:
    explicit ElementPage(const std::string& html) : mPage((PinTestFonts(), 200), 100) {
        std::string failure;
        EXPECT_TRUE(mPage.LoadBytes("file:///elements.html", "text/html", "utf-8",
                                    std::vector<char>(html.begin(), html.end()), 30, failure))
            << failure;
    }
    Document& GetDocument() { return mPage.GetDocument(); }
    Node* Root() { return mPage.GetDocument().GetRootNode(); }
    template <typename T>
    std::vector<T*> All() {
        std::vector<T*> found;
        NodeIterator walk(Root(), nullptr);
        for (Node* n = Root(); n; n = walk.GetNext())
            if (T* t = dynamic_cast<T*>(n)) found.push_back(t);
        return found;
    }
    std::unique_ptr<GrafPort> Draw() {
        auto canvas = std::make_unique<GrafPort>(200, 100);
        StPortSaver saver;
        SetPort(canvas.get());
        Rect update{0, 0, 100, 200};
        if (Node* root = Root()) NodePainter::Draw(root, update);
        return canvas;
    }

private:
    HeadlessPage mPage;
};

std::u16string ElementText(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::string ElementPixelDifference(const GrafPort& got, const GrafPort& want) {
    if (got.Width() != want.Width() || got.Height() != want.Height()) return "size differs";
    for (int32_t v = 0; v < got.Height(); ++v)
        for (int32_t h = 0; h < got.Width(); ++h)
            if (got.GetPixel(h, v) != want.GetPixel(h, v)) {
                char text[96];
                std::snprintf(text, sizeof text, "pixel %d,%d is %08x, not %08x", h, v, got.GetPixel(h, v),
                              want.GetPixel(h, v));
                return text;
            }
    return {};
}

// The document position of a box's top-left corner as painting places it.
Point Corner(Node* node) {
    LayoutObject* box = LayoutObject::Of(node);
    if (!box) return Point{};
    return Point{box->GetTop() + box->GetVerticalOffset(true), box->GetLeft() + box->GetHorizontalOffset(true)};
}

// One row of the canvas from h to h + n - 1: '#' for the colour, '.' for anything else.
std::string ElementRow(const GrafPort& port, int32_t v, int32_t h, int32_t n, uint32_t colour) {
    std::string out;
    for (int32_t i = 0; i < n; ++i) out += port.GetPixel(h + i, v) == colour ? '#' : '.';
    return out;
}

}  // namespace

// A bullet of size 12 (a 15-pixel font) has its mark two thirds of that, a third of it in from
// the box's corner: a disc of 8, a square of 7 by 7 (one pixel short). A bullet coloured with
// the visited-link code takes the page's visited-link colour (the body's vlink here).
TEST(BulletPaint, MarksTakeTheirSizePlaceAndColour) {
    ElementPage page(
        "<body vlink='#00aa00' style='margin:0; font: 15px/20px Ahem; color:#000'>"
        "<ul style='margin:0; padding-left:40px'><li>a<li style='list-style-type:square'>b"
        "<li style='color:-tolm-vlink-color'>c<li style='list-style-type:none'>d</ul>");
    const std::vector<NodeBullet*> bullets = page.All<NodeBullet>();
    ASSERT_EQ(bullets.size(), 3u) << "no bullet for list-style-type none";
    EXPECT_EQ(bullets[0]->GetSize(), 12);
    std::unique_ptr<GrafPort> canvas = page.Draw();
    constexpr uint32_t kBlack = 0xFF000000u;

    const Point disc = Corner(bullets[0]);
    EXPECT_EQ(ElementRow(*canvas, disc.v + 8, disc.h, 14, kBlack), "....########..");  // the middle row
    EXPECT_EQ(ElementRow(*canvas, disc.v + 3, disc.h, 14, kBlack), "..............");
    EXPECT_EQ(ElementRow(*canvas, disc.v + 12, disc.h, 14, kBlack), "..............");

    const Point square = Corner(bullets[1]);
    for (int32_t v = 4; v < 11; ++v)
        EXPECT_EQ(ElementRow(*canvas, square.v + v, square.h, 14, kBlack), "....#######...") << v;
    EXPECT_EQ(ElementRow(*canvas, square.v + 11, square.h, 14, kBlack), "..............");

    const Point visited = Corner(bullets[2]);
    EXPECT_EQ(canvas->GetPixel(visited.h + 8, visited.v + 8), 0xFF00AA00u);
}

// Text and borders coloured with the link codes take the page's link colours from its body
// attributes, as bullets do.
TEST(LinkColourPaint, TextAndBordersTakeThePagesLinkColours) {
    ElementPage page(
        "<body link='#aa0000' vlink='#00aa00' style='margin:0; font: 15px/20px Ahem; color:#000'>"
        "<div style='color:-tolm-link-color'>X</div>"
        "<div style='color:-tolm-vlink-color; border-top: 4px solid -tolm-link-color'>X</div>");
    std::unique_ptr<GrafPort> canvas = page.Draw();
    EXPECT_EQ(canvas->GetPixel(6, 7), 0xFFAA0000u);       // the middle of the first line's X
    EXPECT_EQ(canvas->GetPixel(7, 21), 0xFFAA0000u);      // the border above the second
    EXPECT_EQ(canvas->GetPixel(6, 24 + 7), 0xFF00AA00u);  // the middle of the second line's X
}

// The document's id lookup remembers ids it did not find, and forgets one as soon as an
// element takes it: by a new attribute or by a value changed in place. Ten are remembered.
TEST(ElementIdLookup, StaysRightWhenIdsChange) {
    ElementPage page("<p id=a>one</p><p>two</p>");
    Document& document = page.GetDocument();
    std::vector<Node*> paragraphs;
    for (NodeElement* e : page.All<NodeElement>())
        if (e->GetTag() == kTagP) paragraphs.push_back(e);
    ASSERT_EQ(paragraphs.size(), 2u);
    const auto find = [&](const char* id) { return document.GetElementByIDOnly(AsUniChar(ElementText(id))); };

    EXPECT_EQ(find("a"), paragraphs[0]);
    EXPECT_EQ(find("b"), nullptr);
    EXPECT_TRUE(document.CheckDOMCache(AsUniChar(ElementText("b"))));
    auto* id = new NodeAttr(&document, kAttrId);
    id->SetSourceValue("b");
    paragraphs[1]->AddAttribute(id, false);
    EXPECT_FALSE(document.CheckDOMCache(AsUniChar(ElementText("b"))));
    EXPECT_EQ(find("b"), paragraphs[1]);

    EXPECT_EQ(find("c"), nullptr);
    paragraphs[0]->GetAttribute(int16_t(kAttrId))->SetSourceValue("c");
    EXPECT_EQ(find("c"), paragraphs[0]);
    EXPECT_EQ(find("a"), nullptr);
    delete paragraphs[1]->RemoveAttribute(int16_t(kAttrId));
    EXPECT_EQ(find("b"), nullptr);

    // Eleven misses: the one used longest ago makes room.
    document.RemoveDOMCache(nullptr);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(find(("missing" + std::to_string(i)).c_str()), nullptr);
    EXPECT_FALSE(document.CheckDOMCache(AsUniChar(ElementText("missing0"))));
    for (int i = 1; i < 11; ++i)
        EXPECT_TRUE(document.CheckDOMCache(AsUniChar(ElementText(("missing" + std::to_string(i)).c_str())))) << i;
}

namespace {

// Steps a marquee as its idle time would, each step when it is due, until it stops.
void StepMarquee(NodeMarquee* marquee, int steps) {
    for (int i = 0; i < steps && marquee->IsIdling(); ++i) {
        EventRecord event;
        event.when = marquee->GetMotion().nextStep + 1;
        marquee->SpendTime(event);
    }
}

}  // namespace

// Each step moves the content by the scroll amount, where painting and hit testing find it:
// a scrolling marquee enters at the right and leaves at the left; a sliding one rises from
// below and stops at the top. The frame after five steps is a golden picture
// (tests/fixtures/paint/marquee.png, looked at by hand; TOLM_WRITE_GOLDENS=1 writes it).
TEST(MarqueePage, ContentMovesByTheAmountEachStep) {
    // A delay of a minute: no step falls due on its own while the page loads.
    ElementPage page(
        "<body style='margin:0; font: 10px/10px Ahem; color:#036'>"
        "<marquee scrollamount=10 scrolldelay=60000 width=100 height=10 bgcolor='#fd6'>abc</marquee>"
        "<marquee direction=up behavior=slide scrollamount=4 scrolldelay=60000 width=100 height=20 "
        "bgcolor='#6cf'>x</marquee>");
    const std::vector<NodeMarquee*> marquees = page.All<NodeMarquee>();
    ASSERT_EQ(marquees.size(), 2u);
    NodeMarquee* scroll = marquees[0];
    NodeMarquee* slide = marquees[1];
    LayoutObject* box = LayoutObject::Of(scroll);
    ASSERT_TRUE(box && scroll->GetFirstChild());
    const auto contentLeft = [&] {
        return LayoutObject::Of(scroll->GetFirstChild())->GetLeft() - box->GetContentLeft();
    };

    // The first step of a pass places the content at the right edge (it may have run already).
    if (scroll->GetMotion().newPass) StepMarquee(scroll, 1);
    EXPECT_EQ(scroll->GetMotion().x, 100);
    EXPECT_EQ(contentLeft(), 100);
    StepMarquee(scroll, 5);
    EXPECT_EQ(scroll->GetMotion().x, 50);
    EXPECT_EQ(contentLeft(), 50);
    // Painted and hit where it moved to: its text at 50..80, the marquee's own box elsewhere.
    const long row = box->GetContentTop() + box->GetVerticalOffset(true) + 5;
    Node* hit = NodeHitTest::GetNodeAt(page.Root(), box->GetContentLeft() + 55, row);
    EXPECT_TRUE(hit && hit != scroll) << "the moved text";
    EXPECT_EQ(NodeHitTest::GetNodeAt(page.Root(), box->GetContentLeft() + 5, row), scroll);

    if (slide->GetMotion().newPass) StepMarquee(slide, 1);
    LayoutObject* slideBox = LayoutObject::Of(slide);
    const auto contentTop = [&] {
        return LayoutObject::Of(slide->GetFirstChild())->GetTop() - slideBox->GetContentTop();
    };
    EXPECT_EQ(contentTop(), 20);
    StepMarquee(slide, 2);
    EXPECT_EQ(contentTop(), 12);

    std::unique_ptr<GrafPort> frame = page.Draw();
    const std::string golden = std::string(std::getenv("TOLM_SOURCE_DIR")) + "/tests/fixtures/paint/marquee.png";
    if (std::getenv("TOLM_WRITE_GOLDENS")) {
        ASSERT_EQ(frame->WritePNG(golden), noErr);
    }
    std::unique_ptr<GrafPort> want = GrafPort::ReadPNG(golden);
    ASSERT_TRUE(want);
    EXPECT_EQ(ElementPixelDifference(*frame, *want), "");

    StepMarquee(slide, 10);
    EXPECT_EQ(contentTop(), 0) << "a slide stops at the far edge";
    EXPECT_FALSE(slide->IsIdling());
}
