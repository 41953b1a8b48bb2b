// Pages drawn one after another in one process, each with its own loading scope (as tolm-render
// --batch draws them): what one page's set-up made must not be used after it ended. An image's
// alternative text is measured with a style kept for the whole run, which used to keep the
// first set-up's text styles.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "document/controller/Document.h"
#include "document/controller/HeadlessPage.h"
#include "tests/platform/PinnedFonts.h"
#include "tests/support/TemporaryProfile.h"

namespace {

TEST(PageAfterPage, AnImagesAlternativeTextMeasuresAlikeInEverySetUp) {
    PinTestFonts();
    TemporaryProfile profile;
    const std::string page = profile.GetPath() + "/page.html";
    std::ofstream(page) << "<body style='margin:0'><img alt='an image that is not there' src='missing.png'>";
    auto measure = [&] {
        HeadlessPage view{800, 600};
        std::string error;
        EXPECT_TRUE(view.Load(("file://" + page).c_str(), 60, error)) << error;
        SInt32 width = 0, height = 0;
        view.GetDocument().GetDocumentSize(width, height);
        return height;
    };
    const SInt32 first = measure();
    EXPECT_GT(first, 0);
    // The first set-up ended with its page; each later page starts another.
    EXPECT_EQ(measure(), first);
    EXPECT_EQ(measure(), first);
}

}  // namespace
