// The tab list's rules, the window commands' enabling rules and the window's keys.

#include "browser/window/TabList.h"
#include "browser/window/WindowCommands.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/framework/LCommander.h"

namespace {

// Exercises three pieces of window logic without a window: a tab list that holds pointers to pages
// and counts tabs from 1, the rule that enables a command for a window state, and the rule that
// sorts key presses. The tab tests fill a small list through Tabs and compare the joined page
// names and the current name after each change. The command and key tests walk tables, with a
// fresh state or event for each row, so no row depends on an earlier one.
struct Page {
    std::string name;
};

// A list of the named pages, the one at inCurrent current.
struct Tabs {
    // The pages are all stored before the first pointer is taken: push_back may move the elements,
    // which would leave pointers already in the list dangling.
    explicit Tabs(std::initializer_list<const char*> names, int current = 1) {
        for (const char* n : names) pages.push_back(Page{n});
        for (Page& p : pages) list.Insert(&p, -1);
        list.SetCurrentIndex(current);
    }
    // Gives "-" when the current index names no tab, so the comparison fails readably instead of
    // dereferencing null.
    std::string Current() const {
        return list.Get(list.GetCurrentIndex()) ? list.Get(list.GetCurrentIndex())->name : "-";
    }
    std::string Order() const {
        std::string s;
        for (const Page* p : list.All()) s += p->name;
        return s;
    }
    std::vector<Page> pages;  // stays put: the list holds pointers into it
    TabList<Page> list;
};

TEST(TabList, ClosingATabHandsTheFocusToTheRightNeighbourOrTheLeftOneAtTheEnd) {
    struct Case {
        const char* name;
        int current, closed;
        std::string order, current_after;
    };
    // Each row starts from "abcde". Closing 3 while 3 is current lets d slide into place 3 and
    // become current. Closing 2 while 4 is current moves d from 4 to 3, so the current index must
    // drop by one to stay on the same page.
    const Case cases[] = {
        {"the current last tab: its left neighbour", 5, 5, "abcd", "d"},
        {"the current middle tab: its right neighbour", 3, 3, "abde", "d"},
        {"a tab left of the current one: the same page", 4, 2, "acde", "d"},
        {"a tab right of the current one: the same page", 2, 4, "abce", "b"},
        {"an index that is no tab: nothing", 2, 9, "abcde", "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tabs t({"a", "b", "c", "d", "e"}, c.current);
        t.list.Remove(c.closed);
        EXPECT_EQ(t.Order(), c.order);
        EXPECT_EQ(t.Current(), c.current_after);
    }
    Tabs one({"a"});
    // Index 0 means no tab, which is what remains after the only one closes.
    EXPECT_EQ(one.list.Remove(1), 0);
    EXPECT_EQ(one.list.Count(), 0);
}

// Insert takes the index of the tab to insert after, with 0 for the front and -1 for the end, and
// returns the new tab's own index. The list grows from "abc" to "xabc", "xaybc" and "xaybcz".
TEST(TabList, NewTabsGoWhereAskedAndTheCurrentPageStaysCurrent) {
    Tabs t({"a", "b", "c"}, 2);
    Page x{"x"}, y{"y"}, z{"z"};
    EXPECT_EQ(t.list.Insert(&x, 0), 1);  // first
    // b moved from place 2 to 3, so the insertion had to shift the current index with it.
    EXPECT_EQ(t.Current(), "b");
    EXPECT_EQ(t.list.Insert(&y, 2), 3);   // after the tab at 2
    EXPECT_EQ(t.list.Insert(&z, -1), 6);  // at the end
    EXPECT_EQ(t.Order(), "xaybcz");
    EXPECT_EQ(t.Current(), "b");
    EXPECT_EQ(t.list.IndexOf(&z), 6);
    EXPECT_EQ(t.list.IndexOf(nullptr), 0);
    // A background tab becomes current only when it is the only one.
    TabList<Page> empty;
    // x now sits in two lists and lives on the stack, so a list must not delete its pages.
    empty.Insert(&x, 0);
    EXPECT_TRUE(empty.BecomesCurrent(true));
    EXPECT_FALSE(t.list.BecomesCurrent(true));
    EXPECT_TRUE(t.list.BecomesCurrent(false));
}

TEST(TabList, CyclingWrapsAndKeepingOneClosesRightThenLeft) {
    Tabs t({"a", "b", "c", "d", "e"}, 5);
    EXPECT_EQ(t.list.NextIndex(), 1);
    t.list.SetCurrentIndex(1);
    EXPECT_EQ(t.list.PreviousIndex(), 5);
    // Asking for a neighbour does not move the current tab: it is still 1 after the PreviousIndex
    // call, hence 2 here.
    EXPECT_EQ(t.list.NextIndex(), 2);
    // Keep the third of five: tab 4 twice, then tab 1 twice.
    Tabs keep({"a", "b", "c", "d", "e"}, 1);
    // Each index is meant for the list as the earlier removals left it, so the order must be
    // followed exactly: "abcde", "abce", "abc", "bc", "c".
    const std::vector<int> order = keep.list.CloseOrderKeeping(3);
    EXPECT_EQ(order, (std::vector<int>{4, 4, 1, 1}));
    for (int index : order) keep.list.Remove(index);
    EXPECT_EQ(keep.Order(), "c");
    EXPECT_EQ(keep.Current(), "c");
    // An index that names no tab gives an empty order, so nothing would be closed.
    EXPECT_TRUE(keep.list.CloseOrderKeeping(9).empty());
}

TEST(WindowCommands, EachCommandIsEnabledByItsRule) {
    // The starting point of each row is one tab, with the other fields at their defaults.
    WindowCommandState base;
    base.hasTab = true;
    base.tabCount = 1;
    struct Case {
        CommandT command;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*change)(WindowCommandState&);
        bool enabled;
    };
    auto none = [](WindowCommandState&) {};
    auto kiosk = [](WindowCommandState& s) { s.kiosk = true; };
    // Both fields change together, since a state with no tab but a count of 1 would contradict
    // itself.
    auto noTab = [](WindowCommandState& s) {
        s.hasTab = false;
        s.tabCount = 0;
    };
    auto twoTabs = [](WindowCommandState& s) { s.tabCount = 2; };
    auto single = [](WindowCommandState& s) { s.showSingleTab = true; };
    // showSingleTab goes on as well, so a refusal is not for want of a shown single tab.
    auto noTabsAllowed = [](WindowCommandState& s) {
        s.tabsAllowed = false;
        s.showSingleTab = true;
    };
    auto selection = [](WindowCommandState& s) { s.hasSelection = true; };
    auto sheet = [](WindowCommandState& s) { s.sheetOpen = true; };
    auto configuring = [](WindowCommandState& s) { s.anyConfiguring = true; };
    const Case cases[] = {
        {cmd_OpenFile, none, true},
        {cmd_OpenFile, kiosk, false},
        {cmd_CloseWindow, kiosk, false},
        {cmd_PageSetup, kiosk, false},
        {cmd_SaveAs, none, true},
        {cmd_SaveAs, noTab, false},
        {cmd_SaveAs, kiosk, false},
        {cmd_PrintPage, noTab, false},
        {cmd_SelectAll, kiosk, false},
        {cmd_SelectAll, none, true},
        {cmd_Copy, none, false},
        {cmd_Copy, selection, true},
        {cmd_Clear, selection, true},
        {cmd_FocusLocation, none, true},
        {cmd_FocusLocation, sheet, false},
        {cmd_FocusLocation, configuring, false},
        {cmd_NewTab, none, true},
        {cmd_NewTab,
         [](WindowCommandState& s) {
             // Both fields change at once, so this row does not tell which of them alone would
             // refuse the command.
             s.kiosk = true;
             s.useTabs = false;
         },
         false},
        {cmd_NewTab, noTabsAllowed, false},
        {cmd_CloseTabAt, none, false},
        {cmd_CloseTabAt, twoTabs, true},
        {cmd_CloseTabAt, single, true},
        {cmd_TabIntoWindow, noTabsAllowed, false},
        {cmd_TabIntoWindowBehind, twoTabs, true},
        {cmd_CloseTab, none, true},
        {cmd_CloseTab, noTabsAllowed, false},
        {cmd_ConsumedOnly, none, false},
        {cmd_Back, none, false},
        {cmd_Back, [](WindowCommandState& s) { s.canGoBack = true; }, true},
        {cmd_Forward, [](WindowCommandState& s) { s.canGoForward = true; }, true},
        {cmd_StopLoading, none, false},
        {cmd_StopLoading, [](WindowCommandState& s) { s.busy = true; }, true},
        {cmd_Reload, noTab, true},
        {cmd_ConfigureToolbar, none, true},
        {cmd_ConfigureToolbar, configuring, false},
        {cmd_ConfigureToolbar, [](WindowCommandState& s) { s.toolBar = 3; }, false},
        {cmd_NextTab, none, false},
        {cmd_NextTab, twoTabs, true},
        {cmd_PreviousTab, twoTabs, true},
    };
    for (const Case& c : cases) {
        WindowCommandState s = base;
        c.change(s);
        // Starts as the opposite of the expected answer, so a call that leaves it untouched fails.
        bool enabled = !c.enabled;
        SCOPED_TRACE(testing::Message() << "command " << c.command);
        // True means the function knows the command; only then does enabled carry an answer.
        ASSERT_TRUE(GetWindowCommandStatus(c.command, s, enabled));
        EXPECT_EQ(enabled, c.enabled);
    }
    // The framework's rule: left to the commanders above.
    for (CommandT c : std::initializer_list<CommandT>{cmd_AllTabsIntoWindows, cmd_KeepOnlyTab, cmd_BookmarkTab,
                                                      cmd_ToolbarIconsOnly, cmd_RefreshIcons, cmd_StandardTextSize,
                                                      cmd_ToolbarsChanged, cmd_OnlineChanged, CommandT(12345)}) {
        bool enabled = false;
        // Only the return value matters here. The unnamed number 12345 is turned down like the
        // named commands.
        EXPECT_FALSE(GetWindowCommandStatus(c, base, enabled)) << c;
    }
}

TEST(WindowKeys, TheWindowTakesTabAndSearchKeysBeforeThePage) {
    struct Case {
        int key;
        EventModifiers modifiers;
        int tabs;
        WindowKey expected;
    };
    // With one tab the tab keys still come back as kConsumed, not kNotMine. An added option key
    // makes no difference to 29, but turns F from kSearchField into kSearchSelection.
    const Case cases[] = {
        {29, cmdKey | shiftKey, 3, WindowKey::kNextTab},
        {28, cmdKey | shiftKey, 3, WindowKey::kPreviousTab},
        {29, cmdKey | shiftKey | optionKey, 3, WindowKey::kNextTab},  // other keys are not asked about
        {29, cmdKey | shiftKey, 1, WindowKey::kConsumed},
        {29, cmdKey, 3, WindowKey::kNotMine},
        {'f', cmdKey | shiftKey, 1, WindowKey::kSearchField},
        {'F', cmdKey | shiftKey, 1, WindowKey::kSearchField},
        {'f', cmdKey, 1, WindowKey::kNotMine},
        {236, cmdKey | shiftKey | optionKey, 1, WindowKey::kSearchSelection},
        {'F', cmdKey | shiftKey | optionKey, 1, WindowKey::kSearchSelection},
        {236, cmdKey | shiftKey, 1, WindowKey::kNotMine},
        {'a', 0, 1, WindowKey::kNotMine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " modifiers " << c.modifiers);
        EventRecord e;
        e.what = keyDown;
        // The message holds the bare key value, with no other bits set.
        e.message = uintptr_t(c.key);
        e.modifiers = c.modifiers;
        EXPECT_EQ(ClassifyWindowKey(e, c.tabs), c.expected);
    }
}

}  // namespace
