// Pages that once crashed or never finished loading: each must load, lay out and give a box
// tree. The markup is the smallest that showed the fault.

#include "document/layout/LayoutObject.h"
#include "tests/layout/LayoutTestSupport.h"

#include <gtest/gtest.h>

namespace {

struct BrokenPage {
    const char* fault;
    const char* markup;
};

const BrokenPage kBrokenPages[] = {
    {"a block after inline content in a table row: a correction continuing a correction",
     "<body><div><span style='display:table-row'><span>a</span><div>b</div><span>c</span></span></div>"},
    {"a first line whose first run is an inline-block",
     "<style>span { display: inline-block } div:first-line { color: green }</style>"
     "<div> <span>a<br>b</span> c</div>"},
    {"a floated root element", "<html style='float:right;width:50%'><body><p>x</p></body></html>"},
};

TEST(PagesThatBrokeLayout, LoadAndLayOut) {
    for (const BrokenPage& page : kBrokenPages) {
        SCOPED_TRACE(page.fault);
        LoadedPage loaded(page.markup, "file:///broken.html");
        ASSERT_TRUE(loaded.Loaded());
        Node* root = loaded.Root();
        ASSERT_NE(root, nullptr);
        EXPECT_NE(LayoutObject::Of(root), nullptr);
    }
}

}  // namespace
