// Client-side image maps in a page on the headless display: a click on an area follows the
// area's link, an area's onclick that answers false keeps the page, the mouse coming onto an
// area runs its onmouseover, and the area's title is the image's tooltip there; the clicked
// area keeps the focus and its outline shows along its shape until the focus goes.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <cstring>
#include <string>

#include "browser/page/BrowserArea.h"
#include "document/controller/Document.h"
#include "document/tree/NodeObject.h"
#include "platform/graphics/GrafPort.h"
#include "foundation/UnicodeText.h"
#include "platform/display/Display.h"
#include "platform/text/UTF.h"
#include "scripting/bridge/ScriptBridge.h"
#include "tests/support/BrowserUI.h"
#include "tests/net/StoreTestSupport.h"
#include "zeph/Zeph.h"
#include "zeph/ZephTypeObject.h"
#include "zeph/ZephTypeString.h"
#include "tests/support/Deadline.h"

namespace {

class PageImageMapTest : public PageAreaTest<> {
protected:
    void SetUp() override {
        PageAreaTest::SetUp();
        ScriptBridge::Install(true);
        std::filesystem::copy_file(SourceDir() + "/tests/fixtures/images/quadrants.png", mDir / "p.png",
                                   std::filesystem::copy_options::overwrite_existing);
        Write("left.html", "<html><body><p>Left</p></body></html>");
        Write("right.html", "<html><body><p>Right</p></body></html>");
        OpenArea(400, 300);
    }
    void TearDown() override {
        CloseArea();
        ScriptBridge::Install(false);
        PageAreaTest::TearDown();
    }

    bool Shown(const std::string& url) {
        Document& document = *mArea->GetDocument();
        return Address() == url && document.IsLoadComplete() && !document.IsLayoutPending();
    }
    bool WaitFor(const std::function<bool()>& done) { return WaitUntil(done, TestDeadline()); }
    void Post(DisplayEventKind kind, Point where) {
        DisplayEvent event;
        event.kind = kind;
        event.window = mWindow->GetDisplayWindow();
        event.where = where;
        event.button = 1;
        mDisplay->PostEvent(event);
    }
};

// The picture covers the page's top left, 200 by 100: a rectangle area on its left half, a
// circle round (150, 50) on its right half.
constexpr const char* kMapPage =
    "<html><body style='margin:0'><script>var log = '';</script>"
    "<img src='p.png' width=200 height=100 usemap='#m' style='display:block'>"
    "<map name=m>"
    "<area shape=rect coords='0,0,99,99' href='left.html' title='Left half' "
    "onclick=\"log += 'left-click '; return false\" onmouseover=\"log += 'left-over '\">"
    "<area shape=circle coords='150,50,40' href='right.html' onclick=\"log += 'right-click '\">"
    "</map></body></html>";

TEST_F(PageImageMapTest, AreasTakeTheClicksTheMouseAndTheTooltipOfTheirPartOfThePicture) {
    const std::string url = Write("page.html", kMapPage);
    mArea->Open(CURL(url.c_str()));
    ASSERT_TRUE(WaitFor([&] { return Shown(UrlOf("page.html")); })) << Address();
    TakeLog();

    // The mouse comes onto the picture over the left area.
    Post(DisplayEventKind::MouseMoved, Point{250, 300});
    RunPending();
    Post(DisplayEventKind::MouseMoved, Point{50, 40});
    RunPending();
    EXPECT_EQ(TakeLog(), "left-over ");

    // The tooltip is the area's title on the left, the image has none on the right.
    Node* image = nullptr;
    for (Node* n = mArea->GetDocument()->GetBodyNode()->GetFirstChild(); n && !image; n = n->GetNextSibling())
        if (n->IsElement() && n->GetTag() == kTagImg) image = n;
    ASSERT_NE(image, nullptr);
    Point left{50, 40}, right{50, 150};
    UniChar* title = image->GetTitleString(left);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(UTF16ToUTF8(reinterpret_cast<const char16_t*>(title)), "Left half");
    UnicodeText::FreeUniCharString(title);
    EXPECT_EQ(image->GetTitleString(right), nullptr);

    Click(Point{50, 40});  // the left area's onclick answers false: the page stays
    EXPECT_EQ(TakeLog(), "left-click ");
    EXPECT_EQ(Address(), UrlOf("page.html"));

    Click(Point{50, 150});  // the circle: its link is followed
    EXPECT_TRUE(WaitFor([&] { return Shown(UrlOf("right.html")); })) << Address();
}

TEST_F(PageImageMapTest, HitTestsOfTheShapes) {
    const std::string url = Write("shapes.html",
                                  "<html><body style='margin:0'><img src='p.png' width=200 height=100 usemap=m "
                                  "style='display:block'><map name=m>"
                                  "<area id=poly shape=poly coords='0,0 100,0 0,100' href='a.html'>"
                                  "<area id=pct shape=rect coords='50%,0,100%,50%' href='b.html'>"
                                  "<area id=hole shape=rect coords='150,60,200,100' nohref>"
                                  "<area id=all shape=default href='c.html'>"
                                  "</map></body></html>");
    mArea->Open(CURL(url.c_str()));
    ASSERT_TRUE(WaitFor([&] { return Shown(UrlOf("shapes.html")); })) << Address();
    auto* image = dynamic_cast<NodeObject*>(mArea->GetDocument()->GetBodyNode()->GetFirstChild());
    ASSERT_NE(image, nullptr);
    struct Case {
        long h, v;
        const char* area;
        const char* link;
    };
    const Case cases[] = {
        {10, 10, "poly", "a.html"},  // inside the triangle
        {90, 90, "all", "c.html"},   // beyond its diagonal: the default area
        {120, 20, "pct", "b.html"},  // the top right quarter, given in percent
        {170, 80, "hole", ""},       // a nohref area: a hit without a link
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        Node* area = image->GetArea(c.h, c.v, true);
        ASSERT_NE(area, nullptr);
        const UniChar* id = area->GetIDAttribute();
        EXPECT_EQ(id ? UTF16ToUTF8(reinterpret_cast<const char16_t*>(id)) : "", c.area);
        const Point where{SInt32(c.v), SInt32(c.h)};
        const char* link = image->GetLinkURL(nullptr, &where, nullptr);
        ASSERT_NE(link, nullptr);
        const std::string text = link;
        EXPECT_EQ(text.substr(text.size() - std::min(text.size(), std::strlen(c.link))), c.link);
    }
}

// The pixels of the window at the points, the window drawn afresh.
std::vector<uint32_t> PixelsAt(LWindow* window, const std::vector<Point>& points) {
    window->Refresh();
    window->UpdatePort();
    std::vector<uint32_t> pixels;
    if (GrafPort* port = window->GetWindowPort())
        for (const Point& p : points) pixels.push_back(port->GetPixel(p.h, p.v));
    return pixels;
}

TEST_F(PageImageMapTest, TheFocusedAreaShowsItsOutlineAlongItsShape) {
    const std::string url = Write("page.html", kMapPage);
    mArea->Open(CURL(url.c_str()));
    ASSERT_TRUE(WaitFor([&] { return Shown(UrlOf("page.html")); })) << Address();
    // On the left rectangle's edge (its left and right columns, its top row), inside it, and
    // on the circle's edge; none where the tooltip of the click may show.
    const std::vector<Point> edge{{30, 0}, {30, 99}, {0, 40}}, inside{{20, 80}}, circle{{10, 150}};
    auto all = [&] {
        std::vector<Point> points = edge;
        points.insert(points.end(), inside.begin(), inside.end());
        points.insert(points.end(), circle.begin(), circle.end());
        return points;
    };
    const std::vector<uint32_t> before = PixelsAt(mWindow, all());
    ASSERT_EQ(before.size(), 5u);

    Click(Point{90, 90});  // the left area, whose onclick keeps the page; it has the focus
    ASSERT_EQ(Address(), UrlOf("page.html"));
    const std::vector<uint32_t> focused = PixelsAt(mWindow, all());
    ASSERT_EQ(focused.size(), 5u);
    for (size_t i = 0; i < edge.size(); ++i) EXPECT_NE(focused[i], before[i]) << "edge point " << i;
    EXPECT_EQ(focused[3], before[3]) << "the outline is drawn inside the area";
    EXPECT_EQ(focused[4], before[4]) << "the circle has no focus";

    Click(Point{250, 300});  // the page below the picture takes the focus: the outline goes
    EXPECT_EQ(PixelsAt(mWindow, all()), before);
}

}  // namespace
