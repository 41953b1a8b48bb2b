// What a page's link elements offer the links bar and the feed button: each link once per
// address and title, without the credentials its address carries, and feeds once per address.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/controller/Document.h"
#include "document/controller/HeadlessPage.h"
#include "platform/text/UTF.h"
#include "tests/platform/PinnedFonts.h"

namespace {

TEST(PageLinks, TheLinksBarGetsEachLinkOnceWithoutCredentialsAndFeedsOncePerAddress) {
    PinTestFonts();
    HeadlessPage page(400, 300);
    const std::string markup =
        "<html><head><title>Links</title>"
        "<link rel=next href=2.html title=Onward>"
        "<link rel=next href=2.html title=Onward>"         // the same again: not offered twice
        "<link rel=next href=2.html title='Also onward'>"  // another title: its own entry
        "<link rel=help href='http://user:secret@example.org/help.html' title=Help>"
        "<link rel=alternate type='application/rss+xml' href=feed.xml title=News>"
        "<link rel=alternate type='application/rss+xml' href=feed.xml title='News again'>"
        "<link type='application/atom+xml' href=atom.xml>"  // no title nor relation
        "</head><body>Text</body></html>";
    std::string failure;
    ASSERT_TRUE(page.LoadBytes("http://example.org/dir/1.html", "text/html", "utf-8",
                               std::vector<char>(markup.begin(), markup.end()), 30, failure))
        << failure;
    Document& document = page.GetDocument();

    std::vector<std::string> links;
    for (const PageLink& link : document.GetStdLinks())
        links.push_back(link.url + " " + UTF16ToUTF8(link.name) + " " + std::to_string(link.direction));
    EXPECT_EQ(links, (std::vector<std::string>{"http://example.org/dir/2.html Onward -1",
                                               "http://example.org/dir/2.html Also onward -1",
                                               "http://example.org/help.html Help -1"}));

    std::vector<PageMenuItem> feeds;
    ASSERT_TRUE(document.HasRSSFeeds());
    document.GetRSSFeeds(feeds);
    std::vector<std::string> listed;
    for (const PageMenuItem& feed : feeds) listed.push_back(std::to_string(feed.index) + " " + feed.label);
    // A feed with neither title nor relation to name it is listed by its address.
    EXPECT_EQ(listed, (std::vector<std::string>{"1 News", "2 http://example.org/dir/atom.xml"}));
}

}  // namespace
