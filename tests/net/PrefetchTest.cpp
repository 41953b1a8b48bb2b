// The link prefetcher's rules: which links it takes, and how many of its loads may run.

#include <gtest/gtest.h>

#include "foundation/settings/Preferences.h"
#include "net/load/Prefetch.h"
#include "net/url/CURL.h"

// Checks the rule twice, first through IsPrefetchable and then through what Add puts in the queue.
TEST(Prefetch, TakesOnlyLinksToPages) {
    struct Case {
        const char* url;
        bool taken;
    };
    const Case cases[] = {
        {"http://site.test/page.html", true},
        {"http://site.test/dir/page.shtml", true},
        {"http://site.test/dir/", true},
        {"http://site.test/page.HTM", false},  // the extension must hold a lower-case "htm"
        {"http://site.test/file.php", false},
        {"http://site.test/file", false},
        {"http://site.test", false},  // a host without a path
        {"http://site.test/page.html?x=1", false},
        {"http://site.test/dir/?", false},
        {nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url ? c.url : "(null)");
        EXPECT_EQ(Prefetch::IsPrefetchable(c.url), c.taken);
    }
    const UInt8 saved = Preferences::sPrefetch;
    CURL page("http://site.test/");
    Prefetch prefetch(page);
    Preferences::sPrefetch = 0;
    // This link would be taken with the setting on, so the zero below is due to the setting alone.
    prefetch.Add("http://site.test/a.html");
    EXPECT_EQ(prefetch.CountWaiting(), 0) << "taken while prefetching is off";
    Preferences::sPrefetch = 1;
    for (const Case& c : cases) prefetch.Add(c.url);
    // The three cases marked true are waiting. The a.html offered earlier was not kept for later,
    // and the null link was passed over.
    EXPECT_EQ(prefetch.CountWaiting(), 3);
    Preferences::sPrefetch = saved;
}

TEST(Prefetch, LoadsOfAllDocumentsStayBelowTwoThirdsOfTheConnections) {
    const UInt8 saved = Preferences::sNumConnection;
    // The limits are two thirds rounded down, but at least 2: 8 connections give 16 / 3, so 5, and
    // 4 give 8 / 3, so 2. A single connection would give 0 and gets 2.
    for (const auto& [connections, limit] : {std::pair{1, 2}, std::pair{4, 2}, std::pair{6, 4}, std::pair{8, 5}}) {
        Preferences::sNumConnection = UInt8(connections);
        EXPECT_EQ(Prefetch::Limit(), limit) << connections;
    }
    Preferences::sNumConnection = saved;
}
