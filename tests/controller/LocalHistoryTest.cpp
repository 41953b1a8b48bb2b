// The back/forward list: visits cut the forward part, replacements, steps kept within the
// ends, the 16-slot growth and its 16-bit limit, copies handed out, and the menu texts.

#include "document/controller/LocalHistory.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/text/UTF.h"

namespace {

std::unique_ptr<HistoryDocument> Entry(const std::string& url, std::u16string_view title = {}) {
    return std::make_unique<HistoryDocument>(url.c_str(), title);
}

// A list of pages p1..pN with the current index at `current`.
void Fill(LocalHistory& list, int count, int current) {
    for (int i = 1; i <= count; ++i) list.Add(Entry("http://site.test/p" + std::to_string(i) + ".html"));
    list.MoveCurrentIndex(SInt16(current - count));
}

std::string URLs(const LocalHistory& list) {
    std::string out;
    for (SInt16 i = 1; i <= list.Count(); ++i) {
        std::string url = list.Get(i)->GetURL().GetURL();
        out += (out.empty() ? "" : " ") + url.substr(url.rfind('/') + 1);
    }
    return out;
}

}  // namespace

TEST(LocalHistoryTest, OperationsKeepEntriesAndCurrentIndexInStep) {
    struct Case {
        const char* what;
        int count, current;
        std::function<void(LocalHistory&)> act;
        const char* urls;
        int wantCurrent;
    } cases[] = {
        {"a visit while at 3 of 5 cuts 4 and 5", 5, 3,
         [](LocalHistory& l) { l.Add(Entry("http://site.test/new.html")); }, "p1.html p2.html p3.html new.html", 4},
        {"a visit at the end appends", 2, 2, [](LocalHistory& l) { l.Add(Entry("http://site.test/new.html")); },
         "p1.html p2.html new.html", 3},
        {"a null visit changes nothing", 3, 2, [](LocalHistory& l) { l.Add(nullptr); }, "p1.html p2.html p3.html", 2},
        {"a reload replaces the current entry only", 3, 2,
         [](LocalHistory& l) { l.Set(Entry("http://site.test/r.html")); }, "p1.html r.html p3.html", 2},
        {"replacing into an empty list drops the entry", 0, 0,
         [](LocalHistory& l) { l.Set(Entry("http://site.test/r.html")); }, "", 0},
        {"SetAt leaves the current index", 3, 3, [](LocalHistory& l) { l.SetAt(1, Entry("http://site.test/s.html")); },
         "s.html p2.html p3.html", 3},
        {"SetAt out of range drops the entry", 2, 1,
         [](LocalHistory& l) { l.SetAt(3, Entry("http://site.test/s.html")); }, "p1.html p2.html", 1},
        {"Remove keeps n and lowers the index", 5, 4, [](LocalHistory& l) { l.Remove(2); }, "p1.html p2.html", 2},
        {"Remove above the index leaves it", 5, 1, [](LocalHistory& l) { l.Remove(3); }, "p1.html p2.html p3.html", 1},
        {"Clear empties", 3, 2, [](LocalHistory& l) { l.Clear(); }, "", 0},
        {"back 10 from 3 stops at 1", 5, 3, [](LocalHistory& l) { EXPECT_EQ(l.MoveCurrentIndex(-10), 1); },
         "p1.html p2.html p3.html p4.html p5.html", 1},
        {"forward 10 from 3 stops at the count", 5, 3, [](LocalHistory& l) { EXPECT_EQ(l.MoveCurrentIndex(10), 5); },
         "p1.html p2.html p3.html p4.html p5.html", 5},
        {"a step in an empty list stays 0", 0, 0, [](LocalHistory& l) { EXPECT_EQ(l.MoveCurrentIndex(1), 0); }, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LocalHistory list;
        Fill(list, c.count, c.current);
        c.act(list);
        EXPECT_EQ(URLs(list), c.urls);
        EXPECT_EQ(list.GetCurrentIndex(), c.wantCurrent);
    }
}

TEST(LocalHistoryTest, CopiesAreHandedOutAndOutOfRangeGivesNull) {
    LocalHistory list;
    Fill(list, 3, 3);
    std::unique_ptr<HistoryDocument> copy = list.Get(2);
    ASSERT_NE(copy, nullptr);
    copy->SetURL("http://site.test/changed.html");
    EXPECT_EQ(URLs(list), "p1.html p2.html p3.html");
    EXPECT_EQ(list.Get(0), nullptr);
    EXPECT_EQ(list.Get(4), nullptr);
    EXPECT_EQ(list.GetTitle(0), nullptr);
    EXPECT_EQ(list.GetTitle(4), nullptr);
    std::unique_ptr<HistoryDocument> found = list.Find("p2");
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->GetURL().GetURL(), "http://site.test/p2.html");
    EXPECT_EQ(list.Find("nowhere"), nullptr);
    EXPECT_EQ(list.Find(nullptr), nullptr);
}

TEST(LocalHistoryTest, SlotsGrowBy16UpToTheLimitThenAVisitReplacesTheCurrentEntry) {
    LocalHistory list;
    EXPECT_EQ(list.GetCapacity(), 0);
    Fill(list, 16, 16);
    EXPECT_EQ(list.GetCapacity(), 16);
    list.Add(Entry("http://site.test/17.html"));
    EXPECT_EQ(list.GetCapacity(), 32);
    EXPECT_EQ(list.Count(), 17);

    const auto filler = Entry("http://site.test/x.html");
    for (int i = list.Count(); i < LocalHistory::kMaxEntries; ++i) list.Add(filler->Clone());
    EXPECT_EQ(list.Count(), LocalHistory::kMaxEntries);
    EXPECT_EQ(list.GetCapacity(), LocalHistory::kMaxEntries);
    list.Add(Entry("http://site.test/last.html"));
    EXPECT_EQ(list.Count(), LocalHistory::kMaxEntries);
    EXPECT_EQ(list.GetCurrentIndex(), LocalHistory::kMaxEntries);
    EXPECT_STREQ(list.Get(list.Count())->GetURL().GetURL(), "http://site.test/last.html");
    // Stepping back and visiting again still works at the limit.
    list.MoveCurrentIndex(-2);
    list.Add(Entry("http://site.test/again.html"));
    EXPECT_EQ(list.Count(), LocalHistory::kMaxEntries - 1);
}

TEST(LocalHistoryTest, MenuTextsShowTitleFragmentAndFrameFiles) {
    LocalHistory list;
    list.Add(Entry("http://site.test/page.html#top?x=1", u"Page"));
    list.Add(Entry("http://site.test/a.html?q=1#later", u"Query first"));
    list.Add(Entry("http://site.test/untitled.html#end"));
    auto frameset = Entry("http://site.test/frames.html", u"Frames");
    frameset->AddChild(Entry("http://site.test/dir/a.html"));
    frameset->AddChild(Entry("http://site.test/dir/"));
    list.Add(std::move(frameset));
    auto named = Entry("http://site.test/f.html", u"F");
    named->AddChild(Entry("about:blank"));
    list.Add(std::move(named));
    auto secret = Entry("http://user:pw@site.test/s.html");
    list.Add(std::move(secret));

    EXPECT_EQ(UTF16ToUTF8(*list.GetTitle(1)), "Page (#top)");
    EXPECT_EQ(UTF16ToUTF8(*list.GetTitle(2)), "Query first");  // the '#' comes after the '?'
    EXPECT_EQ(UTF16ToUTF8(*list.GetTitle(3)), "http://site.test/untitled.html#end (#end)");
    EXPECT_EQ(UTF16ToUTF8(*list.GetTitle(4)), "Frames [a.html, ]");
    EXPECT_EQ(UTF16ToUTF8(*list.GetTitle(5)), "F [index.html]");
    const std::string shown = UTF16ToUTF8(*list.GetTitle(6));
    EXPECT_EQ(shown.find("pw"), std::string::npos) << shown;
    EXPECT_NE(shown.find("site.test/s.html"), std::string::npos) << shown;
}
