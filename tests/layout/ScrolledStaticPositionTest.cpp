// The static position of an absolutely positioned box whose containing block lies outside a
// scrolled element: the box starts where the scrolled content is drawn, not where it would be
// unscrolled. A page loaded as the browser loads it; the element is scrolled as a script or
// its bars scroll it, then the box is laid out again.

#include "document/controller/Document.h"
#include "document/layout/LayoutObject.h"
#include "document/layout/NodeScroller.h"
#include "document/tree/Node.h"
#include "tests/layout/LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The n-th element child of a node (0 first), or null.
Node* ElementChildAt(Node* parent, int n) {
    for (Node* child = parent ? parent->GetFirstChild() : nullptr; child; child = child->GetNextSibling()) {
        if (!child->IsElement()) continue;
        if (n-- == 0) return child;
    }
    return nullptr;
}

TEST(ScrolledStaticPosition, AnAbsoluteBoxFollowsTheContentItsAncestorScrolled) {
    // The scroller (100 by 100) holds a plain block 80 pixels down and 10 in; the absolute box
    // in it has no offsets and the view as containing block.
    const std::string markup =
        "<body style='margin:0'><div style='height:20px'></div>"
        "<div style='overflow:scroll;width:100px;height:100px'>"
        "<div style='height:80px;width:300px'></div>"
        "<div style='margin-left:10px'><div style='position:absolute;width:10px;height:10px'></div></div>"
        "<div style='height:200px'></div></div>";
    LoadedPage page;
    ASSERT_TRUE(page.Load(markup, "file:///scrolled.html"));
    Node* scroller = ElementChildAt(page.GetDocument().GetBodyNode(), 1);
    Node* absolute = ElementChildAt(ElementChildAt(scroller, 1), 0);
    ASSERT_NE(absolute, nullptr);
    LayoutObject* box = LayoutObject::Of(absolute);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetLeft(), 10);
    EXPECT_EQ(box->GetTop(), 100);

    const auto layOutAgain = [&] {
        box->SetLayouted(false);
        box->Layout(false);
    };
    struct Case {
        long x, y;
        int32_t left, top;
    };
    for (const Case& c : {Case{0, 30, 10, 70}, Case{25, 50, -15, 50}, Case{0, 0, 10, 100}}) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        NodeScroller::ScrollTo(*scroller, c.x, c.y);
        ASSERT_EQ(LayoutObject::Of(scroller)->GetVerticalScrollOffset(), c.y);
        layOutAgain();
        EXPECT_EQ(box->GetLeft(), c.left);
        EXPECT_EQ(box->GetTop(), c.top);
    }
}

}  // namespace
