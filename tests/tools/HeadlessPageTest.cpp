// Headless pages as the tools and benchmarks use them: several alive at once, each loading
// through the shared scheduler, in any order of coming and going.

#include "document/controller/Document.h"
#include "document/controller/HeadlessPage.h"
#include "document/style/StyleDump.h"
#include "tests/support/DumpRun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

// A page in the scratch folder with a linked sheet that indents its paragraph; its file: URL.
std::string PageWithSheet(const std::string& name, int indent) {
    const std::string folder = ScratchFolder();
    std::ofstream(folder + "/" + name + ".css") << "p { text-indent: " << indent << "px }";
    std::ofstream(folder + "/" + name + ".html")
        << "<html><head><link rel=stylesheet href=\"" << name << ".css\"></head><body><p>text</p></body></html>";
    return "file://" + folder + "/" + name + ".html";
}

// Whether the loaded page's paragraph has the indent its sheet gave it.
bool HasIndent(HeadlessPage& page, int indent) {
    Document& document = page.GetDocument();
    const std::string dump = DumpStyle(document.GetRootNode(), document.GetElementList());
    return dump.find("text-indent: " + std::to_string(indent) + "px") != std::string::npos;
}

}  // namespace

TEST(HeadlessPage, PagesAliveTogetherKeepTheSharedSchedulerUntilTheLastGoes) {
    std::string failure;
    auto first = std::make_unique<HeadlessPage>(200, 100);
    ASSERT_TRUE(first->Load(PageWithSheet("first", 3).c_str(), 30, failure)) << failure;
    EXPECT_TRUE(HasIndent(*first, 3));
    {
        HeadlessPage second(200, 100);
        ASSERT_TRUE(second.Load(PageWithSheet("second", 5).c_str(), 30, failure)) << failure;
        EXPECT_TRUE(HasIndent(second, 5));
        // The first going must not stop the scheduler the second still loads through.
        first.reset();
        ASSERT_TRUE(second.Load(PageWithSheet("again", 7).c_str(), 30, failure)) << failure;
        EXPECT_TRUE(HasIndent(second, 7));
    }
    // All gone: a new page starts the shared setup afresh.
    HeadlessPage third(200, 100);
    ASSERT_TRUE(third.Load(PageWithSheet("third", 9).c_str(), 30, failure)) << failure;
    EXPECT_TRUE(HasIndent(third, 9));
}
