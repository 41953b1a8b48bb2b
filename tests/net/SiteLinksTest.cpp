// Site downloads: which links and embedded objects of a fetched page an item queues, by its
// path rule, extension filters, depth and limits.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/dlm/DLItem.h"
#include "net/load/GlobalDownloadManager.h"

namespace {

// The expected list is compared with vector equality, so document order and repeats count as well
// as the addresses.
struct SiteLinksCase {
    const char* name;
    const char* page;
    // The rule for which links are followed: the case with 0 queues no link at all, yet still
    // takes an image from the page's folder.
    SInt8 source;
    // With 1 left the page's links are dropped while its images still come; with 2 the links pass
    // as well.
    SInt16 levels;
    std::vector<std::string> queued;
};

std::vector<std::string> QueuedLinks(const SiteLinksCase& inCase) {
    DLItem item;
    item.url = "http://site.example/docs/start.html";
    item.currentURL = item.url;
    item.source = inCase.source;
    item.levelsLeft = inCase.levels;
    item.embedFlags = 1;  // images
    // These extensions are kept out, not let in: photo.JPG and anim.gif?x=1 are dropped and
    // photo.jpeg stays. The image cases use .png so that this filter leaves them alone.
    item.filters[0] = ".gif,.jpg";
    item.filterFlags = 1;
    // Zero sets no ceiling for files or size; otherwise no case could queue anything.
    item.maxFiles = 0;
    item.maxSizeKB = 0;
    GlobalDownloadManager::ExtractURLs(&item, inCase.page);
    return item.pendingLinks;
}

}  // namespace

TEST(SiteLinksTest, APageQueuesTheLinksItsRulesAllow) {
    const SiteLinksCase cases[] = {
        {"links below the start folder, images of it",
         R"(<a href="a.html">a</a> <A HREF='sub/b.html'>b</A>
            <a href="/other/c.html">c</a> <img src="pic.png"> <a href="http://else.example/d.html">d</a>)",
         1,
         2,
         {"http://site.example/docs/a.html", "http://site.example/docs/sub/b.html",
          "http://site.example/docs/pic.png"}},
        {"this page only: links stay, images in its folder come",
         R"(<a href="a.html">a</a><img src="pic.png">
            <img src="/elsewhere/x.png">)",
         0,
         2,
         {"http://site.example/docs/pic.png"}},
        {"depth 1: the page alone, but its images",
         R"(<a href="a.html">a</a><img src="pic.png">)",
         3,
         1,
         {"http://site.example/docs/pic.png"}},
        {"a base tag moves relative links",
         R"(<base href="http://site.example/docs/v2/"><a href="a.html">a</a>)",
         1,
         2,
         {"http://site.example/docs/v2/a.html"}},
        {"comments, mail, fragments and repeats",
         R"(<!-- <a href="hidden.html"> --><a href="mailto:me@site.example">m</a>
            <a href="a.html#top">a</a><a href="a.html">again</a><a href="start.html">self</a>)",
         3,
         2,
         {"http://site.example/docs/a.html"}},
        {"an attribute found inside a longer name",
         R"(<input type="image" dynsrc="clip.png">)",
         1,
         2,
         {"http://site.example/docs/clip.png"}},
        {"the extension filters: any case, a whole extension only",
         R"(<a href="photo.JPG">1</a><a href="photo.jpeg">2</a><a href="anim.gif?x=1">3</a>)",
         3,
         2,
         {"http://site.example/docs/photo.jpeg"}},
        {"character references in a link",
         R"(<a href="list.html?a=1&amp;b=2">l</a>)",
         3,
         2,
         {"http://site.example/docs/list.html?a=1&b=2"}},
    };
    for (const SiteLinksCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QueuedLinks(c), c.queued);
    }
}

// Files already done count towards the limit. With maxFiles at 2 and one link done there is room
// for one more, so a.html is queued while b.html and c.html are dropped.
TEST(SiteLinksTest, LimitsOfFilesAndSizeStopTheQueue) {
    DLItem item;
    item.url = item.currentURL = "http://site.example/";
    item.source = 3;
    item.levelsLeft = 3;
    item.maxFiles = 2;
    item.doneLinks = {"http://site.example/done.html"};
    GlobalDownloadManager::ExtractURLs(&item, R"(<a href="a.html"></a><a href="b.html"></a><a href="c.html"></a>)");
    EXPECT_EQ(item.pendingLinks, std::vector<std::string>{"http://site.example/a.html"});
    // A queued link carries one level less than its page, here 3 - 1 = 2, in a list parallel to
    // pendingLinks.
    EXPECT_EQ(item.pendingLevels, std::vector<SInt16>{2});
    EXPECT_EQ(item.postProcess, 0);  // a site download opens no file

    DLItem full;
    full.url = full.currentURL = "http://site.example/";
    full.source = 3;
    full.levelsLeft = 3;
    full.maxSizeKB = 1;
    // The total is already past the limit of 1 KB, so even the first link is refused.
    full.transferredTotal = 2048;
    GlobalDownloadManager::ExtractURLs(&full, R"(<a href="a.html"></a>)");
    EXPECT_TRUE(full.pendingLinks.empty());
}
