// Menus, controls, dialogs and edit fields driven by scripted events on the headless display.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/display/HeadlessDisplay.h"
#include "platform/framework/LApplication.h"
#include "platform/framework/LListener.h"
#include "platform/services/Scrap.h"
#include "platform/text/TXNObject.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/DebugOutput.h"
#include "platform/views/DisplayEventSource.h"
#include "platform/views/LDialogBox.h"
#include "platform/views/LEditField.h"
#include "platform/views/LMenu.h"
#include "platform/views/LMenuBarView.h"
#include "platform/views/LStdControl.h"
#include "platform/views/LStdPopupMenu.h"
#include "platform/views/UMenuTracking.h"
#include "platform/views/URegistrar.h"
#include "tests/support/HeadlessUI.h"

namespace {

// Keeps each message in the order it was sent, so a test can check how many came as well as which
// ones.
class Recorder : public LListener {
public:
    std::vector<MessageT> heard;
    void ListenToMessage(MessageT inMessage, void*) override { heard.push_back(inMessage); }
};

using ControlsTest = HeadlessUITest;

// Frames here are left, top, right, bottom, while Rect and Point in the tests put the vertical
// value first: OK covers h 300 to 380 and v 250 to 270. The text is a list of panes without its
// outer brackets. The tests tell the buttons apart by their messages and find the radio buttons by
// pane ID.
const char* kDialogPanes =
    R"({"class": "push", "id": 1, "frame": [300, 250, 380, 270], "title": "OK", "message": 900, "default": true},
       {"class": "push", "id": 2, "frame": [210, 250, 290, 270], "title": "Cancel", "message": 901},
       {"class": "push", "id": 3, "frame": [10, 250, 90, 270], "title": "Other", "message": 3},
       {"class": "radi", "id": 4, "frame": [10, 10, 200, 30], "title": "One", "value": 1},
       {"class": "radi", "id": 5, "frame": [10, 40, 200, 60], "title": "Two"})";

// Skips whatever else DoDialog returns, such as a radio button's msg_ControlClicked, and ends at
// the first message of one of the three buttons. The cap of 200 calls turns a dialog that nobody
// ends into msg_Nothing instead of a test that hangs.
MessageT RunDialog(StDialogHandler& handler) {
    for (int i = 0; i < 200; ++i) {
        const MessageT m = handler.DoDialog();
        if (m == msg_OK || m == msg_Cancel || m == 3) return m;
    }
    return msg_Nothing;
}

TEST_F(ControlsTest, DialogEndsByClicksAndByKeys) {
    struct Case {
        const char* name;
        std::function<void(ControlsTest&, LWindow*)> script;
        MessageT expected;
    };
    // The clicks aim at the middle of a button, h before v: 340, 260 lies in OK's frame of 300 to
    // 380 by 250 to 270. The key cases name no button; they reach one through the dialog's
    // "default" and "cancel" entries.
    const Case cases[] = {
        {"click OK", [](ControlsTest& t, LWindow* w) { t.Click(w, 340, 260); }, msg_OK},
        {"click Cancel", [](ControlsTest& t, LWindow* w) { t.Click(w, 250, 260); }, msg_Cancel},
        {"click a third button", [](ControlsTest& t, LWindow* w) { t.Click(w, 50, 260); }, 3},
        {"Return", [](ControlsTest& t, LWindow* w) { t.mDisplay->PostKey(w->GetDisplayWindow(), kKeyReturn); }, msg_OK},
        {"Enter", [](ControlsTest& t, LWindow* w) { t.mDisplay->PostKey(w->GetDisplayWindow(), kKeyEnter); }, msg_OK},
        {"Escape", [](ControlsTest& t, LWindow* w) { t.mDisplay->PostKey(w->GetDisplayWindow(), kKeyEscape); },
         msg_Cancel},
        {"Command-period",
         [](ControlsTest& t, LWindow* w) { t.mDisplay->PostKey(w->GetDisplayWindow(), '.', kCmdKeyMask); }, msg_Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a dialog and handler of its own, gone at the end of the pass, so no state
        // of one dialog reaches the next. The numbers 1 and 2 are the pane IDs of OK and Cancel.
        StDialogHandler handler(MakeWindow(kDialogPanes, "dlgb", R"(, "default": 1, "cancel": 2)"));
        // The script only queues its events; the DoDialog calls inside RunDialog take them up
        // afterwards.
        c.script(*this, handler.GetDialog());
        EXPECT_EQ(RunDialog(handler), c.expected);
    }
}

// Where nobody sits at the display, a dialog set to be answered gets its default button once it
// has been up that long, and an application that ends leaves no dialog open: it ends cancelled.
TEST_F(ControlsTest, ADialogNobodyAnswersEndsByItsDefaultButtonOrWithTheRun) {
    const std::string buttons = R"(, "default": 1, "cancel": 2)";
    {
        mDisplay->SetDialogAnswerTicks(30);
        StDialogHandler handler(MakeWindow(kDialogPanes, "dlgb", buttons));
        const UInt32 shown = TickCount();
        EXPECT_EQ(RunDialog(handler), msg_OK);
        // The difference of two unsigned tick counts stays right even if the counter wraps between
        // the readings: 5 - 0xFFFFFFF0 gives 21.
        EXPECT_GE(TickCount() - shown, 30u);
        // Undone before the next block, which expects its dialog to stay open through all 200
        // calls; with 30 ticks still set it could end by its default button.
        mDisplay->SetDialogAnswerTicks(-1);
    }
    {
        StDialogHandler handler(MakeWindow(kDialogPanes, "dlgb", buttons));
        EXPECT_EQ(RunDialog(handler), msg_Nothing);  // waits for its user
        // The end is a point on the tick clock, not a duration: at tick 1000 this sets 1020. The
        // same dialog that has just gone unanswered must now end cancelled.
        mApp->SetEndTick(TickCount() + 20);
        const UInt32 from = TickCount();
        EXPECT_EQ(RunDialog(handler), msg_Cancel);
        EXPECT_GE(TickCount() - from, 20u);
        // Cleared so that the cancel in the next block comes from QuitWithoutAsking and not from
        // this end tick.
        mApp->SetEndTick(0);
    }
    {
        StDialogHandler handler(MakeWindow(kDialogPanes, "dlgb", buttons));
        mApp->QuitWithoutAsking();
        // One direct call instead of RunDialog: the cancel has to come at the first round after
        // the quit, not some rounds later.
        EXPECT_EQ(handler.DoDialog(), msg_Cancel);
        // The cancelled dialog must not call off the quit that ended it.
        EXPECT_EQ(mApp->GetState(), programState_Quitting);
    }
}

TEST_F(ControlsTest, PressingAndReleasingOutsideAButtonSendsNothing) {
    StDialogHandler handler(MakeWindow(kDialogPanes, "dlgb", R"(, "default": 1, "cancel": 2)"));
    LWindow* w = handler.GetDialog();
    // Point takes v first, so the press is at h 340, v 260, inside OK. The release keeps the
    // column but goes up to v 150, a hundred above the button's top edge and clear of the other
    // panes.
    DisplayEvent down{DisplayEventKind::MouseDown, w->GetDisplayWindow(), Point{260, 340}};
    DisplayEvent up{DisplayEventKind::MouseUp, w->GetDisplayWindow(), Point{150, 340}};
    mDisplay->PostEvent(down);
    mDisplay->PostEvent(up);
    // More rounds than there are events, so a message that came late would be caught too.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(handler.DoDialog(), msg_Nothing);
}

TEST_F(ControlsTest, RadioButtonsSwitchEachOtherOff) {
    StDialogHandler handler(MakeWindow(kDialogPanes, "dlgb", R"(, "default": 1, "cancel": 2)"));
    LWindow* w = handler.GetDialog();
    // The cast gives null both for a missing pane and for one of another class; the assertion
    // below stops the test before either pointer is used.
    auto* one = dynamic_cast<LRadioButton*>(w->FindPaneByID(4));
    auto* two = dynamic_cast<LRadioButton*>(w->FindPaneByID(5));
    ASSERT_TRUE(one && two);
    Click(w, 30, 50);
    MessageT m = msg_Nothing;
    // RunDialog would not do here: it skips msg_ControlClicked and would report msg_Nothing.
    for (int i = 0; i < 10 && m == msg_Nothing; ++i) m = handler.DoDialog();
    EXPECT_EQ(m, msg_ControlClicked);
    // "One" started with value 1 and nothing in the test resets it, so the 0 comes from the click
    // on "Two".
    EXPECT_EQ(one->GetValue(), 0);
    EXPECT_EQ(two->GetValue(), 1);
}

TEST_F(ControlsTest, ClicksIntoOtherWindowsDuringADialogOnlyBeep) {
    LWindow* behind = MakeWindow("");
    behind->DoSetBounds(Rect{500, 600, 600, 700});
    StDialogHandler handler(MakeWindow(kDialogPanes, "dlgb", R"(, "default": 1, "cancel": 2)"));
    // The beep count is a running total that other tests add to as well, so only the difference
    // from this reading counts.
    const unsigned long beeps = GetBeepCount();
    mDisplay->PostClick(behind->GetDisplayWindow(), Point{10, 10});
    for (int i = 0; i < 5; ++i) handler.DoDialog();
    // Exactly one more: a beep for the press and another for the release would fail, and so would
    // one in each round.
    EXPECT_EQ(GetBeepCount(), beeps + 1);
    EXPECT_TRUE(handler.GetDialog()->IsFront());
}

// Builds on the headless fixture: its SetUp runs first and its TearDown last, so the application
// and display are there for as long as the bar is. The menus are installed before the window with
// the "mbar" pane is made.
class MenuBarTest : public HeadlessUITest {
protected:
    void SetUp() override {
        HeadlessUITest::SetUp();
        mBar = std::make_unique<LMenuBar>();
        mBar->InstallMenu(std::make_unique<LMenu>(129));
        mBar->InstallMenu(std::make_unique<LMenu>(130));
        mWindow = MakeWindow(R"({"class": "mbar", "id": 9, "frame": [0, 0, 400, 22]})");
        // Tall enough for the whole File menu below its title, whatever items it gains.
        mWindow->DoSetBounds(Rect{100, 100, 700, 500});
        mWindow->UpdatePort();
    }
    void TearDown() override {
        // The bar goes while the base fixture still stands; left to the member's destructor, it
        // would outlive the base's TearDown.
        mBar.reset();
        HeadlessUITest::TearDown();
    }
    std::unique_ptr<LMenuBar> mBar;
    LWindow* mWindow = nullptr;
};

TEST_F(MenuBarTest, OpensByMouseAndChoosesAnItem) {
    // A click on "File" opens the menu; it stays open for the next click, on "Close Window"
    // (after four items and a separator).
    Click(mWindow, 20, 10);
    // Walks down from the bar's bottom edge at 22: 4 more to the first row, then four rows and the
    // separator. The last half row puts the click in the middle of the fifth item, away from its
    // edges.
    const SInt32 closeItemV = 22 + 4 + 4 * kMenuItemHeight + kMenuSeparatorHeight + kMenuItemHeight / 2;
    Click(mWindow, 40, closeItemV);
    RunPending();
    // Comparing the whole list also shows that the command was obeyed once and that the click on
    // the title sent none.
    EXPECT_EQ(mApp->obeyed, std::vector<CommandT>{4});
    EXPECT_EQ(UMenuTracking::GetOpenMenu(), nullptr);
}

TEST_F(MenuBarTest, DisabledItemsAndClicksOutsideChooseNothing) {
    Click(mWindow, 20, 10);
    // Three whole rows and a half lead to the middle of the fourth item.
    Click(mWindow, 40, 22 + 4 + 3 * kMenuItemHeight + kMenuItemHeight / 2);  // Open File, disabled
    Click(mWindow, 390, 290);                                                // outside: closes
    RunPending();
    EXPECT_TRUE(mApp->obeyed.empty());
}

TEST_F(MenuBarTest, CommandKeysChooseTheirItems) {
    mDisplay->PostKey(mWindow->GetDisplayWindow(), 'w', kCmdKeyMask);
    mDisplay->PostKey(mWindow->GetDisplayWindow(), 'z', kCmdKeyMask | kShiftKeyMask);
    mDisplay->PostKey(mWindow->GetDisplayWindow(), 'o', kCmdKeyMask);  // disabled: nothing
    RunPending();
    // The list shows the order as well, and that the disabled 'o' added nothing between or after
    // the two.
    EXPECT_EQ(mApp->obeyed, (std::vector<CommandT>{4, cmd_Redo}));
}

TEST_F(MenuBarTest, KeysMoveThroughAnOpenMenu) {
    LMenu* edit = mBar->FetchMenu(130);
    auto* view = dynamic_cast<LMenuBarView*>(mWindow->FindPaneByID(9));
    ASSERT_TRUE(edit && view);
    // Down twice passes the separator-free top: Undo, Redo; Return chooses Redo.
    mDisplay->PostKey(mWindow->GetDisplayWindow(), kKeyDownArrow);
    mDisplay->PostKey(mWindow->GetDisplayWindow(), kKeyDownArrow);
    mDisplay->PostKey(mWindow->GetDisplayWindow(), kKeyReturn);
    // OpenMenu handles the menu until something is chosen and returns the command itself, so the
    // keys have to be queued before the call and the result is read here rather than from
    // mApp->obeyed.
    EXPECT_EQ(view->OpenMenu(*edit, false), cmd_Redo);
}

TEST_F(ControlsTest, PopupMenuChoosesAndKeepsItsValueWhenDismissed) {
    LWindow* w = MakeWindow(
        R"({"class": "popm", "id": 7, "frame": [10, 100, 200, 122], "message": 77, "value": 1,
            "items": [{"text": "Alpha"}, {"text": "Beta"}, {"text": "Gamma"}]})");
    auto* popup = dynamic_cast<LStdPopupMenu*>(w->FindPaneByID(7));
    ASSERT_NE(popup, nullptr);
    Recorder recorder;
    popup->AddListener(&recorder);
    // Item 1 opens over the button's middle (v = 111); Gamma is two rows further down.
    DisplayEvent down{DisplayEventKind::MouseDown, w->GetDisplayWindow(), Point{111, 50}};
    DisplayEvent move{DisplayEventKind::MouseMoved, w->GetDisplayWindow(), Point{111 + 2 * kMenuItemHeight, 50}};
    DisplayEvent up{DisplayEventKind::MouseUp, w->GetDisplayWindow(), Point{111 + 2 * kMenuItemHeight, 50}};
    for (const DisplayEvent& e : {down, move, up}) mDisplay->PostEvent(e);
    RunPending();
    // Values count from 1: Alpha is 1, Beta 2 and Gamma 3.
    EXPECT_EQ(popup->GetValue(), 3);
    // The press and the move over the other rows send nothing; the one message comes with the
    // choice.
    EXPECT_EQ(recorder.heard, std::vector<MessageT>{77});
    // Opened and dismissed by a click far away: the value stays.
    Click(w, 50, 111);
    Click(w, 390, 290);
    RunPending();
    EXPECT_EQ(popup->GetValue(), 3);
    // Still the one message from before: dismissing the menu does not broadcast the old value
    // again.
    EXPECT_EQ(recorder.heard.size(), 1u);
}

// Gives each test an empty field of at most 20 characters that receives the keys. Type and Key
// only queue events, so a test must call RunPending before it looks at the field or calls it
// directly.
class EditFieldTest : public HeadlessUITest {
protected:
    void SetUp() override {
        HeadlessUITest::SetUp();
        mWindow = MakeWindow(R"({"class": "edit", "id": 5, "frame": [10, 10, 390, 32], "maxChars": 20})");
        mField = dynamic_cast<LEditField*>(mWindow->FindPaneByID(5));
        // A fatal failure in SetUp keeps the test body from running, so the tests may use mField
        // without a check.
        ASSERT_NE(mField, nullptr);
        // Keys are posted to the window, and the field gets them as the current target.
        LCommander::SwitchTarget(mField);
    }
    void Type(const std::string& text) { HeadlessUITest::Type(mWindow, text); }
    void Key(int32_t key, uint32_t modifiers = 0) { HeadlessUITest::Key(mWindow, key, modifiers); }
    // Start and end as offsets into the text; equal values mean a caret with nothing selected.
    std::pair<SInt32, SInt32> Selection() {
        SInt32 s, e;
        mField->GetTextEngine().GetSelection(s, e);
        return {s, e};
    }
    LWindow* mWindow = nullptr;
    LEditField* mField = nullptr;
};

TEST_F(EditFieldTest, KeysEditSelectAndStepByWords) {
    Type("hello brave world");
    Key(kKeyLeftArrow, kOptionKeyMask);                  // before "world"
    Key(kKeyLeftArrow, kOptionKeyMask | kShiftKeyMask);  // extends over "brave "
    RunPending();
    // "world" starts at offset 12 and "brave " at 6, so the second step leaves 6 to 12 selected.
    EXPECT_EQ(Selection(), (std::pair<SInt32, SInt32>{6, 12}));
    Key(kKeyBackspace);
    RunPending();
    EXPECT_EQ(mField->GetDescriptor(), "hello world");
    Key(kKeyRightArrow, kCmdKeyMask);
    Key(kKeyLeftArrow, kShiftKeyMask);
    RunPending();
    // The text now has 11 characters: Command-Right goes to 11, and Shift-Left extends back to 10.
    EXPECT_EQ(Selection(), (std::pair<SInt32, SInt32>{10, 11}));
}

TEST_F(EditFieldTest, UndoAndRedoTakeTypingAsOneStep) {
    Type("abc");
    Key(kKeyBackspace);
    RunPending();
    EXPECT_EQ(mField->GetDescriptor(), "ab");
    // The commands go straight to the field, past the event queue. The first undo takes back the
    // deletion alone, the second all three typed letters together.
    mField->ObeyCommand(cmd_Undo);
    EXPECT_EQ(mField->GetDescriptor(), "abc");
    mField->ObeyCommand(cmd_Undo);
    EXPECT_EQ(mField->GetDescriptor(), "");
    mField->ObeyCommand(cmd_Redo);
    // One redo brings back the typing and not yet the deletion, which would give "ab".
    EXPECT_EQ(mField->GetDescriptor(), "abc");
}

TEST_F(EditFieldTest, TheLimitBeepsAndKeepsTheText) {
    Type("12345678901234567890");
    RunPending();
    const unsigned long beeps = GetBeepCount();
    Type("x");
    RunPending();
    EXPECT_EQ(mField->GetDescriptor(), "12345678901234567890");
    EXPECT_EQ(GetBeepCount(), beeps + 1);
    // Replacing a selection is allowed up to the limit; a paste past it is refused whole.
    PutScrapFlavor(kScrapFlavorTypeText, "abc", 3);
    // Two characters out and three in would make 21, one over the limit of 20, so nothing is
    // pasted, not even a part that would fit.
    mField->GetTextEngine().SetSelection(0, 2);
    mField->ObeyCommand(cmd_Paste);
    EXPECT_EQ(mField->GetDescriptor(), "12345678901234567890");
    EXPECT_EQ(GetBeepCount(), beeps + 2);
    // Three out and three in stay at 20, so the same paste is accepted.
    mField->GetTextEngine().SetSelection(0, 3);
    mField->ObeyCommand(cmd_Paste);
    EXPECT_EQ(mField->GetDescriptor(), "abc45678901234567890");
}

TEST_F(EditFieldTest, ClipboardRoundTripGoesThroughTheDisplay) {
    Type("copy me \xC3\xA9t\xC3\xA9");  // "copy me été"
    RunPending();
    mField->SelectAll();
    mField->ObeyCommand(cmd_Copy);
    std::string shared;
    // Read from the display and not from the field or scrap, to show that the copy reached what
    // other programs see.
    ASSERT_TRUE(mDisplay->GetClipboardText(shared));
    EXPECT_EQ(shared, "copy me \xC3\xA9t\xC3\xA9");
    // Another program copies: the field pastes that.
    mDisplay->SetClipboardText("other");
    mField->ObeyCommand(cmd_Paste);
    // The text selected for the copy is still selected, so the paste replaces all of it, and one
    // undo brings it back.
    EXPECT_EQ(mField->GetDescriptor(), "other");
    mField->ObeyCommand(cmd_Undo);
    EXPECT_EQ(mField->GetDescriptor(), "copy me \xC3\xA9t\xC3\xA9");
}

TEST_F(EditFieldTest, ClipboardGivesTheDesktopLineFeeds) {
    // The program's own text parts lines with carriage returns; the desktop gets line feeds
    // and the program reads its own text back unchanged.
    const char text[] = "row one\rrow two\r\nend\r";
    // The size leaves out the array's closing zero byte, which would otherwise become part of the
    // clipboard text.
    ASSERT_EQ(PutScrapFlavor(kScrapFlavorTypeText, text, Size(sizeof text - 1)), noErr);
    std::string shared;
    ASSERT_TRUE(mDisplay->GetClipboardText(shared));
    // The pair \r\n becomes a single \n, not two, so no empty line appears after "row two".
    EXPECT_EQ(shared, "row one\nrow two\nend\n");
    Size size = 0;
    // The size is asked for first, to make the buffer, and must count the original text with its
    // \r\n, not the shorter text the desktop got.
    ASSERT_EQ(GetScrapFlavorSize(kScrapFlavorTypeText, &size), noErr);
    std::string back(size_t(size), '\0');
    ASSERT_EQ(GetScrapFlavorData(kScrapFlavorTypeText, &size, back.data()), noErr);
    EXPECT_EQ(back, text);
}

TEST_F(EditFieldTest, MouseSelectsByDraggingAndByThreeClicks) {
    Type("one two three");
    RunPending();
    // A drag from the left edge of the text to far right selects everything.
    DisplayEvent down{DisplayEventKind::MouseDown, mWindow->GetDisplayWindow(), Point{21, 14}};
    DisplayEvent move{DisplayEventKind::MouseMoved, mWindow->GetDisplayWindow(), Point{21, 380}};
    DisplayEvent up{DisplayEventKind::MouseUp, mWindow->GetDisplayWindow(), Point{21, 380}};
    for (const DisplayEvent& e : {down, move, up}) mDisplay->PostEvent(e);
    RunPending();
    // The text is 13 characters long; h 380 lies past its end, so the selection stops at the last
    // one.
    EXPECT_EQ(Selection(), (std::pair<SInt32, SInt32>{0, 13}));
    Click(mWindow, 30, 21);
    RunPending();
    // Only a caret is asked for, not its place, which would depend on the width of the letters. It
    // also clears the drag's selection, so the next full selection must come from the triple
    // click.
    EXPECT_EQ(Selection().first, Selection().second);
    Click(mWindow, 30, 21, 0, 3);
    RunPending();
    EXPECT_EQ(Selection(), (std::pair<SInt32, SInt32>{0, 13}));
}

// Lines re-broken around an edit must be the lines a full break gives.
TEST(TXNObject, IncrementalWrappingMatchesAFullBreak) {
    // Line breaks depend on measured widths, so the fonts are fixed before any text is laid out.
    PinTestFonts();
    TXNObject edited(Rect{0, 0, 300, 120}, kTXNAlwaysWrapAtViewEdgeMask);
    std::u16string text;
    const std::u16string words[] = {u"lorem ", u"ipsum ", u"dolor\r", u"sit ", u"amet, ", u"consectetur ", u"x"};
    for (int i = 0; i < 120; ++i) {
        // The index comes to i % 7, so the seven words follow each other in turn; "dolor" with its
        // return is the third of them.
        const std::u16string& w = words[size_t(i * 7 % 7 + i) % 7];
        // Insert in the middle now and then, at the end otherwise.
        const int32_t at = i % 5 == 0 ? edited.GetLength() / 2 : edited.GetLength();
        edited.SetSelection(at, at);
        edited.Type(w);
        // The plain string gets the same insertion at the same offset, as a reference that knows
        // nothing of lines.
        text.insert(size_t(at), w);
    }
    edited.SetSelection(10, 40);
    // Typing normally replaces the selection; an empty text must leave characters 10 to 40 in
    // place, for Clear to remove below.
    edited.Type(u"");  // nothing typed: nothing changes
    EXPECT_EQ(edited.GetText(), text);
    edited.Clear();
    // erase takes a start and a count, SetSelection a start and an end: 10 and 30 here are the 10
    // to 40 above.
    text.erase(10, 30);
    TXNObject fresh(Rect{0, 0, 300, 120}, kTXNAlwaysWrapAtViewEdgeMask);
    fresh.SetText(text);
    // Must hold before the loop, which uses the fresh object's line numbers to ask the edited one.
    ASSERT_EQ(edited.CountLines(), fresh.CountLines());
    for (int32_t i = 0; i < fresh.CountLines(); ++i) EXPECT_EQ(edited.LineStart(i), fresh.LineStart(i)) << "line " << i;
    // The 120 words hold 17 returns, which alone make at most 18 lines. More than 20 shows that
    // lines were also wrapped at the view's edge, so the comparison did test wrapping.
    EXPECT_GT(fresh.CountLines(), 20);
}

TEST(TXNObject, SingleLineDropsLineEndsAndEchoHidesTheText) {
    TXNObject field(Rect{0, 0, 20, 200}, kTXNSingleLineOnlyMask);
    field.SetData(u"a\r\nb\nc", 0, kTXNEndOffset);
    EXPECT_EQ(field.GetText(), u"abc");
    EXPECT_EQ(field.CountLines(), 1);
    field.SetEchoMode(0x2022);
    field.SelectAll();
    // Emptied first, so that text left by an earlier copy cannot be found below; with everything
    // selected, Copy does have something it could have put there.
    ClearCurrentScrap();
    field.Copy();
    Size size = 0;
    EXPECT_NE(GetScrapFlavorSize(kScrapFlavorTypeText, &size), noErr);  // a password is never copied
}

// Where a menu goes on a 1024 by 768 screen: where wanted when it fits, else moved onto the
// screen; one opened from a title stays off it, above when only there it fits, else cut to
// the side with more room (it scrolls there).
TEST(MenuPlacement, MenusGoWhereTheyFit) {
    const Rect screen{0, 0, 768, 1024};
    // Rects are top, left, bottom, right. Above and below them on the 768 high screen, highTitle
    // leaves 100 and 646, lowTitle 600 and 146, middleTitle 300 and 446.
    const Rect highTitle{100, 50, 122, 90}, lowTitle{600, 50, 622, 90}, middleTitle{300, 50, 322, 90};
    // A null title stands for a menu that was not opened from one and may be moved anywhere on the
    // screen.
    struct Case {
        const char* what;
        Rect wanted;
        const Rect* title;
        Rect placed;
    } cases[] = {
        {"fits", {30, 40, 130, 140}, nullptr, {30, 40, 130, 140}},
        {"past the right edge", {30, 1000, 130, 1100}, nullptr, {30, 924, 130, 1024}},
        {"past the bottom", {700, 10, 800, 110}, nullptr, {668, 10, 768, 110}},
        {"taller than the screen", {-50, 10, 900, 110}, nullptr, {0, 10, 768, 110}},
        {"below its title", {122, 50, 322, 150}, &highTitle, {122, 50, 322, 150}},
        {"above its title", {622, 50, 922, 150}, &lowTitle, {300, 50, 600, 150}},
        {"cut below its title", {322, 50, 1022, 150}, &middleTitle, {322, 50, 768, 150}},
        {"cut above its title", {622, 50, 1322, 150}, &lowTitle, {0, 50, 600, 150}},
    };
    for (const Case& c : cases) {
        // The 300 high menu of lowTitle does not fit into the 146 below, so it ends at the title's
        // top: 600 - 300 = 300. At 700 high it fits on neither side and is cut to 0 to 600 there,
        // but to 322 to 768 at middleTitle, where below has more room.
        const Rect placed = UMenuTracking::PlaceMenu(c.wanted, screen, c.title);
        EXPECT_TRUE(placed.top == c.placed.top && placed.left == c.placed.left && placed.bottom == c.placed.bottom &&
                    placed.right == c.placed.right)
            << c.what << ": " << placed.top << "," << placed.left << "," << placed.bottom << "," << placed.right;
    }
}

}  // namespace
