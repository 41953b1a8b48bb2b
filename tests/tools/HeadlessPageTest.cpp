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
#include <vector>

namespace {

// Loads a page whose linked sheet, in the scratch folder, indents its paragraph: the sheet
// comes through the shared scheduler.
bool LoadPageWithSheet(HeadlessPage& page, const std::string& name, int indent, std::string& failure) {
    const std::string folder = ScratchFolder();
    std::ofstream(folder + "/" + name + ".css") << "p { text-indent: " << indent << "px }";
    const std::string html =
        "<html><head><link rel=stylesheet href=\"" + name + ".css\"></head><body><p></p></body></html>";
    const std::string url = "file://" + folder + "/" + name + ".html";
    return page.LoadBytes(url.c_str(), "text/html", "utf-8", std::vector<char>(html.begin(), html.end()), 30, failure);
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
    ASSERT_TRUE(LoadPageWithSheet(*first, "first", 3, failure)) << failure;
    EXPECT_TRUE(HasIndent(*first, 3));
    {
        HeadlessPage second(200, 100);
        ASSERT_TRUE(LoadPageWithSheet(second, "second", 5, failure)) << failure;
        EXPECT_TRUE(HasIndent(second, 5));
        // The first going must not stop the scheduler the second still loads through.
        first.reset();
        ASSERT_TRUE(LoadPageWithSheet(second, "again", 7, failure)) << failure;
        EXPECT_TRUE(HasIndent(second, 7));
    }
    // All gone: a new page starts the shared setup afresh.
    HeadlessPage third(200, 100);
    ASSERT_TRUE(LoadPageWithSheet(third, "third", 9, failure)) << failure;
    EXPECT_TRUE(HasIndent(third, 9));
}
