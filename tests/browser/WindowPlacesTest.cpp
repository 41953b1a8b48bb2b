// Remembered window places: the positions file record by record (order, gaps, limits, damage),
// its atomic save in the profile, stacking of browser windows, placing a window on its screen
// and where a link opens by the modifier keys.

#include "browser/window/WindowManager.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "browser/window/WindowTools.h"
#include "foundation/StoreFiles.h"
#include "foundation/settings/Preferences.h"
#include "platform/files/Files.h"
#include "platform/toolbox/Endian.h"
#include "tests/support/HeadlessUI.h"
#include "tests/support/TemporaryProfile.h"

namespace {

using Bounds = WindowManager::WindowBounds;

// A record is 14 bytes: a four-character key, a big-endian length, then left, top, width and
// height as big-endian 16-bit values. `length` changes only what the record claims; eight bytes of
// value follow whatever it says, which is how the damaged files are built.
std::string Record(const char* key, SInt16 left, SInt16 top, SInt16 width, SInt16 height, UInt16 length = 8) {
    std::string r(key, 4);
    char value[10];
    WriteBigEndian16(value, length);
    WriteBigEndian16(value + 2, UInt16(left));
    WriteBigEndian16(value + 4, UInt16(top));
    WriteBigEndian16(value + 6, UInt16(width));
    WriteBigEndian16(value + 8, UInt16(height));
    return r + std::string(value, 10);
}

// The keys of a file's records, in order.
std::vector<std::string> Keys(const std::string& bytes) {
    std::vector<std::string> keys;
    // The fixed step of 14 suits files whose values are all eight bytes long; a shorter tail is
    // ignored, so callers that care check the size as well.
    for (size_t at = 0; at + 14 <= bytes.size(); at += 14) keys.push_back(bytes.substr(at, 4));
    return keys;
}

// Starting from -1 lets a call that fills nothing in be told apart from an empty slot, which reads
// as zeros.
Bounds Slot(UInt8 kind) {
    Bounds b{-1, -1, -1, -1};
    WindowManager::GetSize(kind, b.left, b.top, b.width, b.height);
    return b;
}

// The places and the stacking preference are static and outlive a test. Both ends of the fixture
// clear the places, and the preference is put back afterwards, so no test sees what another one
// left.
class WindowPlaces : public ::testing::Test {
protected:
    void SetUp() override {
        WindowManager::Clear();
        mStack = Preferences::sWindowStack;
        Preferences::sWindowStack = 0;
    }
    void TearDown() override {
        WindowManager::Clear();
        Preferences::sWindowStack = mStack;
    }
    UInt8 mStack = 0;
};

// The places are set out of file order on purpose, to show that the order comes from the writer.
// The twelve fixed keys after WPHo are written even though most were never set, while the arrays
// stop at their first empty slot: kind 12 is empty, so 13 is lost although it holds a place.
TEST_F(WindowPlaces, SaveWritesTheRecordsInTheirOrderAndALoadedFileSavesByteForByte) {
    WindowManager::SetSize(7, 1, 2, 3, 4);  // script debugger
    WindowManager::SetSize(1, 5, 6, 7, 8);  // preferences
    WindowManager::SetSize(10, 20, 40, 800, 600);
    WindowManager::SetSize(11, 36, 56, 640, 480);
    WindowManager::SetSize(13, 99, 99, 99, 99);  // after an empty slot: not written
    WindowManager::SetSize(100, 9, 9, 300, 200);
    for (UInt8 k = 0; k < 17; ++k) WindowManager::SetSize(UInt8(200 + k), k, k, 100 + k, 50);
    const std::string bytes = WindowManager::SaveToBytes();
    // 2 + 17 + 1 + 12 + 2 = 34 records are expected, or 476 bytes.
    std::vector<std::string> expected = {"WPJS", "WPEr"};
    expected.insert(expected.end(), 17, "WPHi");
    expected.push_back("WPHo");
    for (const char* k :
         {"WPPr", "WPFi", "WPCo", "WPSr", "WPJa", "WPDL", "WEML", "WFML", "WFIL", "WPCr", "WPCM", "WAHD"})
        expected.push_back(k);
    expected.insert(expected.end(), {"WPBr", "WPBr"});
    EXPECT_EQ(Keys(bytes), expected);
    ASSERT_EQ(bytes.size(), expected.size() * 14);
    EXPECT_EQ(bytes.substr(0, 14), Record("WPJS", 1, 2, 3, 4));
    EXPECT_EQ(bytes.substr(bytes.size() - 14), Record("WPBr", 36, 56, 640, 480));

    WindowManager::Clear();
    WindowManager::LoadFromBytes(bytes);
    // Clearing first makes sure these bytes come from the loaded file and not from the places set
    // above.
    EXPECT_EQ(WindowManager::SaveToBytes(), bytes);
    EXPECT_EQ(Slot(1), (Bounds{5, 6, 7, 8}));
    EXPECT_EQ(Slot(216), (Bounds{16, 16, 116, 50}));
}

TEST_F(WindowPlaces, ArraysFillInFileOrderUpToTheirSizeAndKindsMapToTheirSlots) {
    std::string file;
    // Sixty records meet fifty slots: lefts 0 to 49 fill kinds 10 to 59, and the last ten records
    // are dropped without overwriting earlier ones.
    for (int i = 0; i < 60; ++i) file += Record("WPBr", SInt16(i), 0, 100, 100);
    file += Record("WPPr", 7, 7, 7, 7);
    file += Record("WPHo", 1, 2, 3, 4);
    file += Record("WPHi", 5, 6, 7, 8);
    file += Record("WPPr", 8, 8, 8, 8);  // a repeated fixed key wins
    WindowManager::LoadFromBytes(file);
    EXPECT_EQ(Slot(10), (Bounds{0, 0, 100, 100}));
    EXPECT_EQ(Slot(59), (Bounds{49, 0, 100, 100}));
    EXPECT_EQ(Slot(60), Slot(10));               // (60 - 10) mod 50
    EXPECT_EQ(Slot(150), (Bounds{1, 2, 3, 4}));  // (150 - 100) mod 50
    EXPECT_EQ(Slot(217), (Bounds{5, 6, 7, 8}));  // (217 - 200) mod 17
    EXPECT_EQ(Slot(1), (Bounds{8, 8, 8, 8}));
    // Kind 0 has no slot, so GetSize must leave the caller's values alone.
    Bounds untouched{-1, -1, -1, -1};
    WindowManager::GetSize(0, untouched.left, untouched.top, untouched.width, untouched.height);
    EXPECT_EQ(untouched, (Bounds{-1, -1, -1, -1}));
    // Two leading records, one WPHi, one WPHo, twelve fixed and fifty WPBr, 66 in all; the ten
    // surplus windows are not written back.
    EXPECT_EQ(Keys(WindowManager::SaveToBytes()).size(), 2u + 1 + 1 + 12 + 50);
}

TEST_F(WindowPlaces, DamagedFilesKeepWhatWasReadAndLoseNothingElse) {
    // Set once and not reset between the cases, so every row also shows that a load leaves alone
    // the places its file does not validly give.
    WindowManager::SetSize(3, 1, 1, 1, 1);  // the error window, placed before the load
    struct Case {
        const char* name;
        std::string file;
        Bounds prefs, error;
    };
    // Skipping relies on the length field: the two-byte value takes 4 + 2 + 2 = 8 bytes and the
    // next record is still found. The literal needs its explicit 8 because of the null byte in it.
    // In the long case 8 + 12 bytes make up the claimed 20, so the record is complete and refused
    // for its length alone. The cut record has three of its eight value bytes.
    const Case cases[] = {
        {"an unknown key is skipped",
         Record("XXXX", 9, 9, 9, 9) + Record("WPPr", 1, 2, 3, 4),
         {1, 2, 3, 4},
         {1, 1, 1, 1}},
        {"a value of another length is skipped by its length",
         std::string("WPPr\0\2ab", 8) + Record("WPPr", 1, 2, 3, 4),
         {1, 2, 3, 4},
         {1, 1, 1, 1}},
        {"a long value is never stored", Record("WPEr", 9, 9, 9, 9, 20) + std::string(12, 'x'), {}, {1, 1, 1, 1}},
        {"a cut record ends the load",
         Record("WPPr", 1, 2, 3, 4) + Record("WPEr", 5, 5, 5, 5).substr(0, 9),
         {1, 2, 3, 4},
         {1, 1, 1, 1}},
        {"an empty file", "", {}, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The preferences place is zeroed for each case, so a row expecting {} shows that nothing
        // was stored.
        WindowManager::SetSize(1, 0, 0, 0, 0);
        WindowManager::LoadFromBytes(c.file);
        EXPECT_EQ(Slot(1), c.prefs);
        EXPECT_EQ(Slot(3), c.error);
    }
}

TEST_F(WindowPlaces, TheFileInTheProfileIsReplacedInOneStepAndSurvivesARestart) {
    // Declared before the first Load, so that loading, saving and looking up the file work in a
    // profile made for this test.
    TemporaryProfile profile;
    WindowManager::Load();  // no file: nothing changes
    EXPECT_EQ(Slot(10), Bounds{});
    WindowManager::SetSize(10, 20, 40, 800, 600);
    ASSERT_EQ(WindowManager::Save(), noErr);
    FSSpec file;
    ASSERT_EQ(GetPrefsFile(&file, kWindowPositionsItem, false), noErr);
    std::string first;
    ASSERT_EQ(ReadWholeFile(file, first), noErr);
    EXPECT_EQ(first, WindowManager::SaveToBytes());

    // A new run: the place comes back, and saving again writes the same bytes.
    WindowManager::Clear();
    WindowManager::Load();
    EXPECT_EQ(Slot(10), (Bounds{20, 40, 800, 600}));
    ASSERT_EQ(WindowManager::Save(), noErr);
    std::string second;
    ASSERT_EQ(ReadWholeFile(file, second), noErr);
    EXPECT_EQ(second, first);

    // A save that cannot write keeps the old file whole and says so.
    const std::filesystem::path folder = std::filesystem::path(file.GetPath()).parent_path();
    // Mode 0500 forbids creating or renaming entries in the folder but leaves the existing file
    // writable. A save that overwrote the file in place would thus succeed and be caught by the
    // checks below.
    ASSERT_EQ(chmod(folder.c_str(), 0500), 0);
    WindowManager::SetSize(10, 1, 1, 1, 1);
    // The result is kept and the folder's mode put back before anything is checked, so a failing
    // assertion cannot leave the folder locked when the profile is removed.
    const OSErr refused = WindowManager::Save();
    chmod(folder.c_str(), 0700);
    if (geteuid() != 0) {  // root writes anyway
        EXPECT_NE(refused, noErr);
        std::string after;
        ASSERT_EQ(ReadWholeFile(file, after), noErr);
        EXPECT_EQ(after, first);
    }
}

// A new window starts 16 right and down from the frontmost one, with its size. Sharing a left or a
// top with a window moves it another 16 and gives it that window's size. In the last case it goes
// from (16, 16) to (32, 32) on meeting the third window; only a fresh walk from the front then
// finds the second window's top of 32, which leads to (48, 48) at 200 by 200.
TEST(WindowStacking, ANewBrowserWindowStepsPastEveryWindowItWouldMeetAtAnEdge) {
    const Bounds slot{5, 5, 500, 400};
    // With no window open the remembered slot is used unchanged, without a step.
    EXPECT_EQ(WindowManager::Stack(slot, {}), slot);
    // Frontmost first: (36, 56) meets the second window's left edge and moves on.
    EXPECT_EQ(WindowManager::Stack(slot, {{20, 40, 700, 500}, {36, 56, 640, 480}}), (Bounds{52, 72, 640, 480}));
    // After a move the walk starts again at the front.
    EXPECT_EQ(WindowManager::Stack(slot, {{0, 0, 300, 300}, {100, 32, 200, 200}, {16, 16, 400, 400}}),
              (Bounds{48, 48, 200, 200}));
}

TEST(WindowPlacement, RememberedPlacesAreKeptInsideTheUsableScreen) {
    const Rect limit{22, 0, 768, 1024};  // top, left, bottom, right
    const Rect window{100, 100, 400, 500};
    struct Case {
        const char* name;
        SInt32 left, top, width, height;
        Rect expected;
    };
    // Inputs are left, top, width, height; expected rectangles are top, left, bottom, right. A
    // window is moved before it is cut: 900 + 400 passes the right edge, so it ends at 1023 and
    // begins at 623 with its width kept. Under the menu bar the first free row is 22 + 1 = 23, and
    // from there a height of 1000 is cut at 768.
    const Case cases[] = {
        {"nothing remembered: the window stays", 0, 0, 0, 0, window},
        {"a remembered size moves and sizes it", 300, 200, 200, 100, Rect{200, 300, 300, 500}},
        {"beyond the right edge it comes back one pixel inside", 900, 100, 400, 300, Rect{100, 623, 400, 1023}},
        {"taller than the screen it is cut at the bottom", 10, 0, 300, 1000, Rect{23, 10, 768, 310}},
        {"above the menu bar it moves down", 10, 5, 300, 100, Rect{23, 10, 123, 310}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WindowTools::PlaceOnScreen(window, limit, c.left, c.top, c.width, c.height), c.expected);
    }
}

// Tests with real windows need a fixture, and googletest does not let TEST and TEST_F share a
// suite name, hence one apart from WindowPlacement.
class WindowPlacementUI : public HeadlessUITest {};

TEST_F(WindowPlacementUI, ResizeForScreenMovesARealWindowAndGetWindSizeReadsItBack) {
    LWindow* window = MakeWindow("");  // content [100, 100, 500, 400] (left, top, right, bottom)
    SInt16 l, t, w, h;
    // Four zeros mean nothing is remembered, so the window keeps both its place and its size.
    WindowTools::ResizeForScreen(window, 0, 0, 0, 0);
    WindowTools::GetWindSize(window, l, t, w, h);
    EXPECT_EQ((std::vector<SInt16>{l, t, w, h}), (std::vector<SInt16>{100, 100, 400, 300}));
    WindowTools::ResizeForScreen(window, 300, 200, 0, 0);  // at (300, 200) with its own size
    WindowTools::GetWindSize(window, l, t, w, h);
    EXPECT_EQ((std::vector<SInt16>{l, t, w, h}), (std::vector<SInt16>{300, 200, 400, 300}));
    // The full width overrides the left of 20: the window starts at 1 and runs 1023 wide to the
    // screen's edge at 1024, while the top and the height are taken as given.
    WindowTools::ResizeForScreen(window, 20, 40, -1, 100);  // a negative width means "as wide as it may be"
    WindowTools::GetWindSize(window, l, t, w, h);
    EXPECT_EQ((std::vector<SInt16>{l, t, w, h}), (std::vector<SInt16>{1, 40, 1023, 100}));
}

TEST(WindowDestination, CommandOpensElsewhereAndShiftAndOptionOnlyWithIt) {
    struct Case {
        UInt16 modifiers;
        bool newWin, inBack, asTab;
    };
    const Case cases[] = {
        {0, false, false, false},
        {shiftKey | optionKey, false, false, false},
        {cmdKey, true, false, false},
        {cmdKey | shiftKey, true, true, false},
        {cmdKey | optionKey, true, false, true},
        {cmdKey | shiftKey | optionKey, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modifiers);
        // All three start true, so a false in the table has to be written by the call.
        bool newWin = true, inBack = true, asTab = true;
        // The order here is newWin, inBack, asTab, whereas DecideOpen takes asTab before inBack;
        // as all are bools, the compiler would not notice a swap.
        WindowTools::GetDestination(c.modifiers, newWin, inBack, asTab);
        EXPECT_EQ(newWin, c.newWin);
        EXPECT_EQ(inBack, c.inBack);
        EXPECT_EQ(asTab, c.asTab);
    }
}

}  // namespace

namespace {

TEST(WindowArranging, CascadeSideBySideAndStackedFillTheUsableArea) {
    const Rect area{0, 0, 768, 1024};
    // A single window has nothing to be arranged against, so no places come back.
    EXPECT_TRUE(WindowTools::ArrangePlaces(WindowTools::kCascade, 1, area).empty());
    // Steps of 16 for three windows take 32 off the height: each is 768 - 32 = 736 high and the
    // last one ends exactly at the bottom.
    EXPECT_EQ(WindowTools::ArrangePlaces(WindowTools::kCascade, 3, area),
              (std::vector<Rect>{{0, 0, 736, 850}, {16, 16, 752, 866}, {32, 32, 768, 882}}));
    // A third of 1024 is 341, less than the 350 each window gets, so they overlap: the step is
    // (1024 - 350) / 2 = 337 and the last one still ends at 1024.
    EXPECT_EQ(WindowTools::ArrangePlaces(WindowTools::kSideBySide, 3, area),
              (std::vector<Rect>{{0, 0, 768, 350}, {0, 337, 768, 687}, {0, 674, 768, 1024}}));
    EXPECT_EQ(WindowTools::ArrangePlaces(WindowTools::kStacked, 2, area),
              (std::vector<Rect>{{0, 0, 384, 1024}, {384, 0, 768, 1024}}));
    // Forty windows: smaller steps, and none leaves the area.
    const std::vector<Rect> many = WindowTools::ArrangePlaces(WindowTools::kCascade, 40, area);
    // An assertion that stops the test, because the lines below index the list and would read past
    // an empty one.
    ASSERT_EQ(many.size(), 40u);
    // With steps of 16 the fortieth window would start 39 * 16 = 624 in, leaving only 144 of the
    // height; 12 brings that start back to 468.
    EXPECT_EQ(many[1].left - many[0].left, 12);
    for (const Rect& r : many) {
        EXPECT_LE(r.bottom, area.bottom);
        EXPECT_LE(r.right, area.right);
    }
    EXPECT_EQ(many.back().bottom, 768);
}

TEST_F(WindowPlacementUI, ArrangingMovesOnlyBrowserWindowsTheBackmostFirst) {
    LWindow* back = MakeWindow("");
    // Pane ID 1200 is what marks a window for arranging; `other` goes without it and must keep its
    // bounds.
    back->SetPaneID(1200);
    LWindow* other = MakeWindow("");
    LWindow* front = MakeWindow("");
    front->SetPaneID(1200);
    const Rect otherBefore = other->GetGlobalBounds();
    WindowTools::ArrangeWindows(WindowTools::kSideBySide);
    // The usable area is [22, 0, 768, 1024] less 3 on every side: 1018 wide.
    EXPECT_EQ(back->GetGlobalBounds(), (Rect{25, 3, 765, 512}));
    // Half of 1018 is 509, so the backmost window spans 3 to 512 and the front one 512 to 1021.
    EXPECT_EQ(front->GetGlobalBounds(), (Rect{25, 512, 765, 1021}));
    EXPECT_EQ(other->GetGlobalBounds(), otherBefore);
    EXPECT_TRUE(WindowTools::IsTop(1200));
    // Arranging moves windows without reordering them: the last one made is still in front.
    EXPECT_EQ(WindowTools::GetTop(), front);
    EXPECT_FALSE(WindowTools::TopWindowIsModal());
}

}  // namespace
