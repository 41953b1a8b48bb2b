// Hit testing on laid-out pages: what is painted later wins, and clipping hides what it clips.

#include "document/controller/Document.h"
#include "document/layout/NodeHitTest.h"
#include "document/controller/HeadlessPage.h"
#include "document/tree/Node.h"
#include "document/tree/NodeAttr.h"
#include "foundation/UnicodeText.h"
#include "tests/support/DumpRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

class Page {
public:
    explicit Page(const std::string& markup) : mPage(400, 300) {
        std::string failure;
        const std::vector<char> bytes(markup.begin(), markup.end());
        EXPECT_TRUE(mPage.LoadBytes("file:///hit.html", "text/html", "utf-8", bytes, 30, failure)) << failure;
    }
    // The id of the element hit at (h, v), "" for none.
    std::string At(long h, long v) const {
        Node* root = const_cast<HeadlessPage&>(mPage).GetDocument().GetRootNode();
        Node* hit = root ? NodeHitTest::GetNodeAt(root, h, v) : nullptr;
        while (hit && !hit->IsElement()) hit = hit->GetParent();
        NodeAttr* id = hit ? hit->GetAttribute("id") : nullptr;
        if (!id || !id->GetSourceValue()) return hit ? "<no id>" : "";
        char* narrow = UnicodeText::UnicodeToUTF8(id->GetSourceValue(), -1);
        std::string out = narrow ? narrow : "";
        std::free(narrow);
        return out;
    }

private:
    HeadlessPage mPage;
};

TEST(HitTest, WhatIsPaintedLaterWins) {
    const Page page(
        "<html><body id=body style='margin:0'>"
        "<div id=float style='float:left; width:50px; height:50px'></div>"
        "<div id=block style='height:100px'></div>"
        "<div id=under style='position:relative; height:40px'></div>"
        "<div id=over style='position:relative; z-index:1; top:-20px; height:40px; width:100px'></div>"
        "<div id=below style='position:relative; z-index:-1; top:-60px; height:40px'></div>"
        "</body></html>");
    EXPECT_EQ(page.At(10, 10), "float");  // a float over a block's background
    EXPECT_EQ(page.At(100, 10), "block");
    EXPECT_EQ(page.At(50, 50), "float");  // the float's edge counts
    // under: 100 to 140; over (z-index 1): 120 to 160, 100 wide; below (z-index -1): 120 to 160.
    EXPECT_EQ(page.At(10, 130), "over");
    EXPECT_EQ(page.At(200, 130), "under");  // positioned without z-index over the level below zero
    EXPECT_EQ(page.At(200, 150), "below");
}

TEST(HitTest, AClippedOverflowIsNotHit) {
    const Page page(
        "<html><body id=body style='margin:0'>"
        "<div id=clip style='overflow:hidden; width:50px; height:50px'>"
        "<div id=wide style='width:200px; height:200px'></div></div>"
        "<div id=open style='width:50px; height:50px'>"
        "<div id=spill style='width:200px; height:20px'></div></div>"
        "</body></html>");
    EXPECT_EQ(page.At(10, 10), "wide");
    EXPECT_EQ(page.At(100, 10), "body");   // outside the clip: not the overflowing child
    EXPECT_EQ(page.At(100, 55), "spill");  // visible overflow is hit
}

}  // namespace
