// Pages that once crashed or never finished loading: each must load, lay out and give a box
// tree. The markup is the smallest that showed the fault.

#include "document/layout/LayoutObject.h"
#include "tests/layout/LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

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

// A block in an inline element (<font><p>, <a><div>) is carried by nesting corrections, which
// are blocks: the page showed nothing of the nested blocks when they took the inline's display.
TEST(PagesThatBrokeLayout, BlocksNestedInInlineElementsAreLaidOutInOrder) {
    const struct {
        const char* markup;
        std::vector<std::string> words;
    } cases[] = {
        {"<body><font face='Arial'><p>first</p><p>second</p></font></body>", {"first", "second"}},
        {"<body>one <span>three <div>four</div> five</span> two</body>", {"one", "four", "five", "two"}},
        {"<body><a href='x'><div>linked</div></a>after</body>", {"linked", "after"}},
        {"<body><em>a <p>b</p> c</em></body>", {"a", "b", "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markup);
        LoadedPage loaded(c.markup);
        ASSERT_TRUE(loaded.Loaded());
        const std::string boxes = loaded.Boxes();
        EXPECT_EQ(boxes.find("unlaid"), std::string::npos) << boxes;
        // Each word listed is on a line below the one of the word before.
        size_t at = 0;
        int lastY = -1;
        for (const std::string& word : c.words) {
            const size_t run = boxes.find("\"" + word + "\"", at);
            ASSERT_NE(run, std::string::npos) << word << " missing or out of order in\n" << boxes;
            const size_t line = boxes.rfind("line x=", run);
            ASSERT_NE(line, std::string::npos);
            const int y = std::atoi(boxes.c_str() + boxes.find(" y=", line) + 3);
            EXPECT_GT(y, lastY) << word << " is not below the word before it in\n" << boxes;
            lastY = y;
            at = run;
        }
    }
}

}  // namespace
