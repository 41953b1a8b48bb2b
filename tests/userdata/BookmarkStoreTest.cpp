/*
 * Tests the bookmark tree in memory: adding, addressing, moving, sorting and removing, and what a
 * change sets off. A change may send a message to listeners, marks the store dirty and starts the
 * saver, which writes the file after a quiet time. Two ways of counting meet here: the index given
 * to Add starts at 0, while GetItem, Remove and AddMoveItem start at 1, and in both -1 can stand
 * for the end. The last argument of Add and Remove says whether listeners are told.
 */
#include "tests/userdata/HotlistTestSupport.h"

#include "platform/files/Files.h"
#include "platform/framework/LBroadcaster.h"
#include "platform/framework/LCommander.h"
#include "platform/framework/LListener.h"
#include "platform/toolbox/Clock.h"
#include "net/url/URLText.h"

#include <vector>

namespace {

// The titles of a folder's children in order.
std::string Titles(HotlistEntry* folder) {
    // Joins with commas and puts none before the first title, so three children give "a,b,c" and
    // an empty folder gives "". A null folder lists the root.
    std::string out;
    for (HotlistEntry* child = GlobalHotlist::FirstItem(folder); child; child = child->next)
        out += (out.empty() ? "" : ",") + Title(child);
    return out;
}

// Stands in as the top commander and keeps the commands that reach it. Returning true reports each
// as handled.
class CommandRecorder : public LCommander {
public:
    bool ObeyCommand(CommandT command, void*) override {
        commands.push_back(command);
        return true;
    }
    std::vector<CommandT> commands;
};

class MessageRecorder : public LListener {
public:
    void ListenToMessage(MessageT message, void*) override { messages.push_back(message); }
    std::vector<MessageT> messages;
};

}  // namespace

// Add has no argument for the kind. No URL and no title makes a separator, no URL but a title
// makes a folder, and a URL makes a bookmark.
TEST_F(HotlistTest, AddMakesTheKindItsArgumentsAsk) {
    HotlistEntry* separator = GlobalHotlist::Add(nullptr, -1, nullptr, u"", nullptr, false);
    // Read after the separator and just before the folder, so it is the number the next folder has
    // to receive.
    const SInt32 before = GlobalHotlist::sFolderID;
    HotlistEntry* folder = GlobalHotlist::Add(nullptr, -1, nullptr, u"News", nullptr, false);
    HotlistEntry* byFile = GlobalHotlist::Add(nullptr, -1, "http://example.com/dir/page.html", u"", nullptr, false);
    HotlistEntry* byHost = GlobalHotlist::Add(nullptr, -1, "http://example.com/dir/", u"", nullptr, false);
    EXPECT_TRUE(GlobalHotlist::IsSeparator(separator));
    EXPECT_TRUE(GlobalHotlist::HasChilds(folder));
    EXPECT_FALSE(GlobalHotlist::IsOpen(nullptr, 2));  // made folded
    EXPECT_EQ(folder->folderNumber, before);
    EXPECT_TRUE(GlobalHotlist::IsEntry(byFile));
    // With an empty title Add makes one from the URL: the last part of the path, or the host when
    // the path ends in a slash.
    EXPECT_EQ(Title(byFile), "page.html");
    EXPECT_EQ(Title(byHost), "example.com");
    EXPECT_NE(byFile->command, byHost->command);
    EXPECT_EQ(GlobalHotlist::sDirty, 1);
}

TEST_F(HotlistTest, AddPlacesItemsByZeroBasedIndex) {
    struct Case {
        SInt32 index;
        const char* order;
    };
    // An index is the place the new item will have, so 2 puts x after a and b. 9 lies beyond the
    // three children and appends, as -1 does.
    const Case cases[] = {{0, "x,a,b,c"}, {2, "a,b,x,c"}, {9, "a,b,c,x"}, {-1, "a,b,c,x"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        Reset();
        HotlistEntry* folder = GlobalHotlist::Add(nullptr, -1, nullptr, u"f", nullptr, false);
        GlobalHotlist::Add(folder, -1, nullptr, u"a", nullptr, false);
        GlobalHotlist::Add(folder, -1, nullptr, u"b", nullptr, false);
        GlobalHotlist::Add(folder, -1, nullptr, u"c", nullptr, false);
        GlobalHotlist::Add(folder, c.index, nullptr, u"x", nullptr, false);
        EXPECT_EQ(Titles(folder), c.order);
    }
    Reset();
    HotlistEntry* empty = GlobalHotlist::Add(nullptr, -1, nullptr, u"e", nullptr, false);
    GlobalHotlist::Add(empty, -1, nullptr, u"only", nullptr, false);
    EXPECT_EQ(Titles(empty), "only");
}

TEST_F(HotlistTest, AddressesChildrenByOneBasedIndex) {
    for (const char16_t* title : {u"a", u"b", u"c"}) GlobalHotlist::Add(nullptr, -1, nullptr, title, nullptr, false);
    // 0 is taken as 1 and -1 as the last child, while a number past the end gives null.
    EXPECT_EQ(GlobalHotlist::GetItem(nullptr, 0), GlobalHotlist::GetItem(nullptr, 1));
    EXPECT_EQ(Title(GlobalHotlist::GetItem(nullptr, -1)), "c");
    EXPECT_EQ(GlobalHotlist::GetItem(nullptr, 4), nullptr);
    SInt32 index = 0;
    // The parent of a top item is reported as null, the same value that the other calls take for
    // the root.
    EXPECT_EQ(GlobalHotlist::GetParentAndIndex(GlobalHotlist::GetItem(nullptr, 3), index), nullptr);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(GlobalHotlist::Count(nullptr), 3);
    GlobalHotlist::Remove(nullptr, 7, true);  // past the end: nothing
    EXPECT_EQ(GlobalHotlist::Count(nullptr), 3);
}

TEST_F(HotlistTest, MovingAFolderWithItsChildMovesTheFolderAndNeverIntoItself) {
    HotlistEntry* a = GlobalHotlist::Add(nullptr, -1, nullptr, u"A", nullptr, false);
    GlobalHotlist::Add(a, -1, nullptr, u"a1", nullptr, false);
    HotlistEntry* b = GlobalHotlist::Add(nullptr, -1, nullptr, u"B", nullptr, false);
    GlobalHotlist::Add(nullptr, -1, nullptr, u"C", nullptr, false);

    // Starts a new list, so that nothing from an earlier move is carried along.
    GlobalHotlist::InitMove();
    GlobalHotlist::AddMoveItem(nullptr, 1);  // A
    // If a1 were listed beside its folder, the move would pull it out of A and make it a neighbour
    // in the root.
    GlobalHotlist::AddMoveItem(a, 1);        // a1, inside A: not listed again
    GlobalHotlist::DoMove(nullptr, -1);      // after the last child
    EXPECT_EQ(Titles(nullptr), "B,C,A");
    EXPECT_EQ(Titles(a), "a1");

    GlobalHotlist::InitMove();
    GlobalHotlist::AddMoveItem(nullptr, 3);  // A
    GlobalHotlist::AddMoveItem(nullptr, 1);  // B
    // The target is given as a folder and the child to insert after. The order is B, C, A by now,
    // so 3 names A and 1 names B. Moving A into itself would cut it off from the root, so only B
    // goes.
    GlobalHotlist::DoMove(a, 1);             // into A, after a1: A itself is skipped
    EXPECT_EQ(Titles(nullptr), "C,A");
    EXPECT_EQ(Titles(a), "a1,B");
    EXPECT_EQ(b->parent, a);
}

TEST_F(HotlistTest, RemovingTheFavouritesFolderFallsBackToTheRootAndRefreshesOnce) {
    CommandRecorder application;
    LCommander::SetTopCommander(&application);
    HotlistEntry* favourites = GlobalHotlist::Add(nullptr, -1, nullptr, u"Fav", nullptr, false);
    GlobalHotlist::SetFavorites(nullptr, 1);
    EXPECT_EQ(GlobalHotlist::GetFavorites(), favourites);
    // Drops the commands sent while setting up, so the count below belongs to the removal alone.
    application.commands.clear();
    GlobalHotlist::Remove(nullptr, 1, true);
    EXPECT_EQ(GlobalHotlist::GetFavorites(), GlobalHotlist::sRoot);
    EXPECT_EQ(std::count(application.commands.begin(), application.commands.end(), 40002), 1);
    // The recorder is a local object, so it must be unhooked before the test ends and it goes
    // away.
    LCommander::SetTopCommander(nullptr);
}

TEST_F(HotlistTest, ChangesBroadcastAndRestartTheAutosaveOnlyWhenTheyChangeSomething) {
    MessageRecorder window;
    GlobalHotlist::sNotify.AddListener(&window);
    HotlistEntry* item = GlobalHotlist::Add(nullptr, -1, "http://a/", u"A", nullptr, true);
    GlobalHotlist::Remove(nullptr, 1, true);
    item = GlobalHotlist::Add(nullptr, -1, "http://a/", u"A", nullptr, false);
    // There were two additions but only one message for them, as the second passed false.
    EXPECT_EQ(window.messages, (std::vector<MessageT>{msg_HotlistAdded, msg_HotlistRemoved}));

    // The additions have started the saver and set the flag. Both are put back by hand, so that
    // what follows shows the effect of SetURL alone, which is given the URL the item already has.
    GlobalHotlist::sSaver.StopIdling();
    GlobalHotlist::sDirty = 0;
    GlobalHotlist::SetURL(item, "http://a/");
    EXPECT_FALSE(GlobalHotlist::sSaver.IsIdling());
    EXPECT_EQ(GlobalHotlist::sDirty, 0);
    // A Pascal string begins with its length, so a single zero byte is the empty string.
    const unsigned char none[] = {0};
    GlobalHotlist::SetPassword(item, none);  // the same (empty) value still marks the store
    EXPECT_EQ(GlobalHotlist::sDirty, 1);
    GlobalHotlist::sNotify.RemoveListener(&window);
}

// Uses a virtual clock, so no real time passes. The titles alternate, as setting the same title
// twice might not count as a change.
TEST_F(HotlistTest, TenQuickChangesGiveOneSaveAMinuteAfterTheLast) {
    VirtualClock clock;
    StPlatformClock useClock(clock);
    HotlistEntry* item = GlobalHotlist::Add(nullptr, -1, "http://a/", u"A", nullptr, false);
    for (int i = 0; i < 10; ++i) {
        GlobalHotlist::SetTitle(item, i % 2 ? u"odd" : u"even");
        clock.AdvanceTicks(60);
    }
    const EventRecord event{};
    const std::string path = StorePath("bookmarks.html");
    // The loop has already let 60 ticks pass after the last change, so this makes kDelay - 60: too
    // early to save. Counted from the first change it is kDelay + 480, so a timer that was not
    // restarted by the later changes would have saved by now.
    clock.AdvanceTicks(HotlistSaver::kDelay - 120);
    GlobalHotlist::sSaver.SpendTime(event);
    EXPECT_FALSE(FSpExists(FSSpec(path)));
    // Brings the time since the last change to kDelay + 61, so the save is due.
    clock.AdvanceTicks(121);
    GlobalHotlist::sSaver.SpendTime(event);
    EXPECT_TRUE(FSpExists(FSSpec(path)));
    EXPECT_FALSE(GlobalHotlist::sSaver.IsIdling());
    EXPECT_EQ(GlobalHotlist::sDirty, 0);
}

TEST_F(HotlistTest, SortsByLastCheckNumerically) {
    // Chosen so that comparing digits would go wrong. As numbers they are 268435456, 9 and 160; as
    // hexadecimal text "10000000" would come before "9" and "A0". The decimal value is also the
    // title, so the second sort, by title, gives yet another order.
    const SInt64 times[] = {0x10000000, 0x9, 0xA0};
    for (SInt64 time : times) {
        HotlistEntry* item =
            GlobalHotlist::Add(nullptr, -1, "http://a/", urltext::FromUTF8(std::to_string(time)), nullptr, false);
        item->lastUpdate = time;
    }
    GlobalHotlist::Sort(nullptr, 3);
    EXPECT_EQ(Titles(nullptr), "9,160,268435456");
    GlobalHotlist::Sort(nullptr, 0);  // as text
    EXPECT_EQ(Titles(nullptr), "160,268435456,9");
}

TEST_F(HotlistTest, HoldsMoreItemsThanMenuNumbers) {
    // Menu command numbers run out at 9,999; the store does not.
    for (int i = 0; i < 10050; ++i) GlobalHotlist::Add(nullptr, -1, "http://a/", u"x", nullptr, false);
    EXPECT_EQ(GlobalHotlist::Count(nullptr), 10050);
    // The last item got no menu number, which is recorded as 0, but it is stored and counted like
    // the rest.
    EXPECT_EQ(GlobalHotlist::GetItem(nullptr, -1)->command, 0);
}
