// The small controls driven by scripted clicks on the headless display.

#include "browser/controls/SmallControls.h"

#include <gtest/gtest.h>

#include "browser/controls/CHelpMenuAttachment.h"
#include "browser/controls/ControlClasses.h"
#include "foundation/AppearanceThemes.h"
#include "platform/framework/LException.h"
#include "platform/framework/LListener.h"
#include "platform/framework/LPeriodical.h"
#include "platform/graphics/GrafPort.h"
#include "platform/toolbox/DebugOutput.h"
#include "platform/views/LMenuBarView.h"
#include "platform/views/UColorPicker.h"
#include "platform/views/UMenuTracking.h"
#include "tests/support/HeadlessUI.h"

namespace {

// Notes each message with the number its parameter points to, or -1 without one. Use it only on
// broadcasters whose parameter is an SInt32 or null, because the cast is not checked.
class ValueRecorder : public LListener {
public:
    std::vector<std::pair<MessageT, SInt32>> heard;
    void ListenToMessage(MessageT inMessage, void* ioParam) override {
        heard.emplace_back(inMessage, ioParam ? *static_cast<SInt32*>(ioParam) : -1);
    }
};

class SmallControlsTest : public HeadlessUITest {
protected:
    void SetUp() override {
        HeadlessUITest::SetUp();
        RegisterInterfaceClasses();
        // Frames are left, top, right, bottom. The popup starts at value 2, "Two", so a test can
        // tell an unchanged popup from one set to its first item.
        mWindow = MakeWindow(R"({"class": "PopU", "id": 1, "frame": [10, 100, 200, 122], "message": 71, "value": 2,
                                 "items": [{"text": "One"}, {"text": "Two"}, {"text": "Three"}]},
                                {"class": "DisB", "id": 2, "frame": [10, 10, 26, 26], "message": 72},
                                {"class": "TCap", "id": 3, "frame": [10, 40, 110, 56], "framed": true,
                                 "text": "A caption far too long for its little frame"})");
    }
    LWindow* mWindow = nullptr;
};

TEST_F(SmallControlsTest, DisclosureTriangleTogglesAndComesBack) {
    auto* triangle = dynamic_cast<CDisclosureButton*>(mWindow->FindPaneByID(2));
    ASSERT_NE(triangle, nullptr);
    ValueRecorder recorder;
    triangle->AddListener(&recorder);
    // The middle of the triangle, whose frame runs from 10 to 26 both ways.
    Click(mWindow, 18, 18);
    RunPending();
    EXPECT_EQ(triangle->GetValue(), 1);
    Click(mWindow, 18, 18);
    RunPending();
    EXPECT_EQ(triangle->GetValue(), 0);
    // Each click sends the new value, not the old one: 1 on opening, 0 on closing.
    EXPECT_EQ(recorder.heard, (std::vector<std::pair<MessageT, SInt32>>{{72, 1}, {72, 0}}));
}

TEST_F(SmallControlsTest, PopupWithoutAChoiceKeepsItsItemQuietly) {
    auto* popup = dynamic_cast<CStdPopup*>(mWindow->FindPaneByID(1));
    ASSERT_NE(popup, nullptr);
    ValueRecorder recorder;
    popup->AddListener(&recorder);
    // Opened, then released far outside the menu, then dismissed by a click outside.
    Drag(mWindow, Point{111, 50}, Point{290, 390});
    // Click takes across then down, while Point holds down then across: this is the same spot as
    // Point{290, 390} above. The menu stays open after a release outside it, so this second click
    // is what closes it.
    Click(mWindow, 390, 290);
    RunPending();
    EXPECT_EQ(popup->GetValue(), 2);
    EXPECT_TRUE(recorder.heard.empty());
    // Opened with no item marked (item 1 at the mouse): choosing "Three" two rows down.
    Drag(mWindow, Point{111, 50}, Point{111 + 2 * kMenuItemHeight, 50});
    RunPending();
    // Item 1 lies under the mouse when the menu opens, so a release two item heights lower lands
    // on item 1 + 2 = 3.
    EXPECT_EQ(popup->GetValue(), 3);
    EXPECT_EQ(recorder.heard, (std::vector<std::pair<MessageT, SInt32>>{{71, 3}}));
    // Choosing the item it already shows is a choice too.
    Drag(mWindow, Point{111, 50}, Point{111 + 2 * kMenuItemHeight, 50});
    RunPending();
    // The value is still 3, yet a second message arrives: listeners hear of every choice, not only
    // of changes.
    EXPECT_EQ(recorder.heard.size(), 2u);
}

TEST_F(SmallControlsTest, CaptionTooWideIsShortenedInTheMiddle) {
    auto* caption = dynamic_cast<CTruncCaption*>(mWindow->FindPaneByID(3));
    ASSERT_NE(caption, nullptr);
    // The frame is 100 pixels wide, too narrow for the whole caption, so the text shown differs
    // from the text set.
    const std::u16string shown = caption->ShownText();
    const size_t ellipsis = shown.find(u'\u2026');
    ASSERT_NE(ellipsis, std::u16string::npos);
    // The ellipsis may be neither first nor last. Together with the "A " at the start and the
    // final "e" of "frame" this shows that the cut was made inside the text.
    EXPECT_GT(ellipsis, 0u);
    EXPECT_LT(ellipsis, shown.size() - 1);
    EXPECT_EQ(shown.substr(0, 2), u"A ");
    EXPECT_EQ(shown.back(), u'e');
}

// The user at the colour picker: once it is in front, types what the case says.
class PickerUser : public LPeriodical {
public:
    PickerUser(HeadlessDisplay* display, std::vector<DisplayEvent> events)
        : mDisplay(display), mEvents(std::move(events)) {}
    bool sawPicker = false;
    // Called again and again while the loop turns. It waits until the picker is the front window,
    // then posts its events once; sawPicker keeps later calls from posting them again and also
    // tells the test that the picker opened.
    void SpendTime(const EventRecord&) override {
        LWindow* front = LWindow::GetFrontWindow();
        if (sawPicker || !front || front->GetPaneID() != UColorPicker::kWindowID) return;
        sawPicker = true;
        for (DisplayEvent e : mEvents) {
            // The events are made before the picker exists, so their window can only be filled in
            // now, on a copy.
            e.window = front->GetDisplayWindow();
            mDisplay->PostEvent(e);
        }
    }

private:
    HeadlessDisplay* mDisplay;
    std::vector<DisplayEvent> mEvents;
};

// The window is left unset here and in PressedKey; PickerUser fills it in before posting.
DisplayEvent TypedText(const char* text) {
    DisplayEvent e{};
    e.kind = DisplayEventKind::TextInput;
    e.text = text;
    return e;
}

DisplayEvent PressedKey(int32_t key) {
    DisplayEvent e{};
    e.kind = DisplayEventKind::KeyDown;
    e.key = key;
    return e;
}

class ColourControlsTest : public HeadlessUITest {
protected:
    void SetUp() override {
        HeadlessUITest::SetUp();
        RegisterInterfaceClasses();
        // Colour parts have sixteen bits: 4660, 22136 and 39612 are 0x1234, 0x5678 and 0x9ABC,
        // whose low bytes would be lost in a trip through eight bits. Pane 4 is a single pixel
        // high, from 170 to 171.
        mWindow = MakeWindow(R"({"class": "ClrC", "id": 1, "frame": [10, 10, 50, 40], "message": 81,
                                 "color": [4660, 22136, 39612]},
                                {"class": "CGrp", "id": 2, "frame": [60, 10, 260, 90], "title": "Colours",
                                 "border": [0, 0, 65535]},
                                {"class": "CGrp", "id": 3, "frame": [60, 100, 260, 160]},
                                {"class": "CGrp", "id": 4, "frame": [60, 170, 260, 171], "userCon": 1,
                                 "border": [65535, 0, 0]},
                                {"class": "pane", "id": 5, "frame": [10, 200, 50, 240],
                                 "attachments": [{"class": "Ccer", "fore": [0, 0, 0], "back": [0, 65535, 0]}]})");
    }
    // The flag is static and a test here turns it on; left on, it would change what later tests
    // draw.
    void TearDown() override {
        AppearanceThemes::sThemesSupported = false;
        HeadlessUITest::TearDown();
    }
    // Takes across, then down. The mask drops the top byte, so results compare directly with
    // 0xRRGGBB values.
    uint32_t Pixel(SInt32 h, SInt32 v) const { return mWindow->GetWindowPort()->GetPixel(h, v) & 0xFFFFFF; }
    LWindow* mWindow = nullptr;
};

TEST_F(ColourControlsTest, SwatchOpensThePickerAndKeepsOnlyAConfirmedColour) {
    // 4660 = 0x1234 reads as 18 in eight bits; the parts left alone keep all sixteen bits.
    struct Case {
        const char* name;
        std::vector<DisplayEvent> user;
        RGBColor expected;
        // How many messages the swatch sends: an accepted picker sends one even if the colour is
        // the same, a cancelled one sends none.
        size_t broadcasts;
        unsigned long beeps;
    };
    // A typed part fills both bytes: 200 * 257 = 51400, or 0xC8C8. With nothing typed, red must
    // stay 4660; rebuilt from its eight-bit 18 it would be 18 * 257 = 4626.
    const Case cases[] = {
        {"red typed, then OK", {TypedText("200"), PressedKey(kKeyReturn)}, RGBColor{200 * 257, 22136, 39612}, 1, 0},
        {"cancelled", {TypedText("200"), PressedKey(kKeyEscape)}, RGBColor{4660, 22136, 39612}, 0, 0},
        {"nothing changed, OK", {PressedKey(kKeyReturn)}, RGBColor{4660, 22136, 39612}, 1, 0},
        // Beyond 255: a beep, the picker stays open; Escape then leaves the colour as it was.
        {"bad part",
         {TypedText("300"), PressedKey(kKeyReturn), PressedKey(kKeyEscape)},
         RGBColor{4660, 22136, 39612},
         0,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* swatch = dynamic_cast<CColorControl*>(mWindow->FindPaneByID(1));
        ASSERT_NE(swatch, nullptr);
        // The cases share one swatch, so each starts by putting the colour back.
        swatch->SetColor(RGBColor{4660, 22136, 39612});
        ValueRecorder recorder;
        swatch->AddListener(&recorder);
        PickerUser user(mDisplay, c.user);
        // Started before the click, so that it is already watching when the picker comes to the
        // front.
        user.StartRepeating();
        // The count runs on through the whole program, so only the difference belongs to this
        // case.
        const unsigned long beeps = GetBeepCount();
        Click(mWindow, 30, 25);
        RunPending();
        EXPECT_TRUE(user.sawPicker);
        EXPECT_EQ(GetBeepCount() - beeps, c.beeps);
        EXPECT_EQ(swatch->GetColor().red, c.expected.red);
        EXPECT_EQ(swatch->GetColor().green, c.expected.green);
        EXPECT_EQ(swatch->GetColor().blue, c.expected.blue);
        EXPECT_EQ(recorder.heard.size(), c.broadcasts);
        // However the picker ended, its window must be gone from the list.
        for (LWindow* w : LWindow::GetWindowList()) EXPECT_NE(w->GetPaneID(), UColorPicker::kWindowID);
        // The swatch lives on into the next case, but this recorder ends with the loop pass.
        swatch->RemoveListener(&recorder);
    }
}

TEST_F(ColourControlsTest, ClickOnTheSwatchRimOpensNothing) {
    // The Escape is there for a picker that opens against expectation: it would be closed again,
    // and sawPicker would fail the test.
    PickerUser user(mDisplay, {PressedKey(kKeyEscape)});
    user.StartRepeating();
    Click(mWindow, 11, 11);  // inside the frame, outside the hot spot two pixels in
    RunPending();
    EXPECT_FALSE(user.sawPicker);
}

TEST_F(ColourControlsTest, GroupBoxBorderStartsBelowHalfTheTitle) {
    auto* titled = dynamic_cast<CGroupBox*>(mWindow->FindPaneByID(2));
    auto* untitled = dynamic_cast<CGroupBox*>(mWindow->FindPaneByID(3));
    ASSERT_NE(titled, nullptr);
    ASSERT_NE(untitled, nullptr);
    Rect frame;
    untitled->CalcLocalFrameRect(frame);
    // Without a title there is nothing to make room for, so the border begins at the top of the
    // frame.
    EXPECT_EQ(untitled->CalcBorderRect().top, frame.top);
    const Rect box = titled->CalcTextBoxRect();
    titled->CalcLocalFrameRect(frame);
    ASSERT_GT(box.bottom - box.top, 0);
    // The border's top line runs through the middle of the title. The half is a whole number: a
    // title 15 high moves it down by 7.
    EXPECT_EQ(titled->CalcBorderRect().top, frame.top + (box.bottom - box.top) / 2);
    // Without the theme the border is the border colour; the title is not crossed by it.
    mWindow->UpdatePort();
    // 10 is the top of pane 2 in the window, so this is the row of its top border line. The first
    // pixel tested on it lies far right of the title, the second within it.
    const SInt32 borderV = 10 + (box.bottom - box.top) / 2;
    EXPECT_EQ(Pixel(250, borderV), 0x0000FFu);
    EXPECT_NE(Pixel(box.left + 8, borderV), 0x0000FFu);  // local is the window's here
    // A box one pixel thin with a user constant is a line in its border colour.
    EXPECT_EQ(Pixel(150, 170), 0xFF0000u);
}

TEST_F(ColourControlsTest, EraseAttachmentPaintsBeforeThePaneDraws) {
    mWindow->UpdatePort();
    EXPECT_EQ(Pixel(30, 220), 0x00FF00u);  // its own background colour without the theme
    struct Case {
        const char* name;
        RGBColor fore;
        bool themes;
        bool expectWhite;
    };
    const Case cases[] = {
        {"white, with the theme", RGBColor{0xFFFF, 0xFFFF, 0xFFFF}, true, true},
        {"dark, with the theme", RGBColor{0, 0, 0}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppearanceThemes::sThemesSupported = c.themes;
        // Made directly, without a pane, so that EraseColor can be checked apart from any drawing.
        // The theme flag has to be set before EraseColor is asked.
        CColorEraseAttachment erase(c.fore, RGBColor{0, 0xFFFF, 0});
        const RGBColor colour = erase.EraseColor();
        RGBColor dialog{};
        AppearanceThemes::GetThemeBrushAsColor(kThemeBrushDialogBackgroundActive, dialog);
        // White as the fore colour leaves the erase colour white; a dark one darkens the theme's
        // dialog background.
        if (c.expectWhite) {
            EXPECT_EQ(colour.red, 0xFFFF);
        } else {
            // Divide first, then multiply, to match to the last unit: 65535 / 6 * 5 gives 54610,
            // while 65535 * 5 / 6 would give 54612.
            EXPECT_EQ(colour.red, dialog.red / 6 * 5);  // darkened to five sixths
            EXPECT_LT(colour.red, dialog.red);
        }
    }
    // With the theme the pane shows the darkened dialog background, not its own green.
    AppearanceThemes::sThemesSupported = true;
    // The pane was already drawn in green; Refresh marks it for drawing again, without which
    // UpdatePort would have nothing to repaint there.
    mWindow->FindPaneByID(5)->Refresh();
    mWindow->UpdatePort();
    const uint32_t shown = Pixel(30, 220);
    // Red equals green in a grey, whereas the pane's own colour has 0 and 255 there.
    EXPECT_EQ(shown >> 16, (shown >> 8) & 0xFF);  // grey
    EXPECT_NE(shown, 0x00FF00u);
}

TEST_F(ColourControlsTest, UnknownAttachmentIsRefusedWholly) {
    try {
        UReanimator::CreateFromText(R"({"class": "view", "frame": [0, 0, 10, 10],
                                        "attachments": [{"class": "none"}]})",
                                    mWindow, mApp.get());
        // Reached only if nothing was thrown.
        FAIL() << "an unknown attachment class was accepted";
    } catch (const LException& e) {
        EXPECT_EQ(e.GetErrorCode(), paramErr);
    }
    // The window was given as the parent, so a view left over from the failed build would be a
    // sixth pane.
    EXPECT_EQ(mWindow->GetSubPanes().size(), 5u);  // nothing half-built was left
}

class HelpMenuTest : public HeadlessUITest {
protected:
    void SetUp() override {
        HeadlessUITest::SetUp();
        mBar = std::make_unique<LMenuBar>();
    }
    void TearDown() override {
        // Taken down in the reverse order of SetUp: the bar goes before the base fixture.
        mBar.reset();
        HeadlessUITest::TearDown();
    }
    std::unique_ptr<LMenuBar> mBar;
};

TEST_F(HelpMenuTest, WithoutASystemHelpMenuOursStaysInTheBarUntilItGoes) {
    auto* help = new CHelpMenuAttachment(141);
    mApp->AddAttachment(help);
    // With no system help menu to append to, the attachment puts menu 141 itself into the bar.
    LMenu* ours = mBar->FetchMenu(141);
    ASSERT_NE(ours, nullptr);
    EXPECT_EQ(ours->GetTitle(), "Help");
    // Detached before it is deleted, so the application does not keep a pointer to it. Its menu
    // must leave the bar with it.
    mApp->RemoveAttachment(help);
    delete help;
    EXPECT_EQ(mBar->FetchMenu(141), nullptr);
}

TEST_F(HelpMenuTest, AppendedItemsRunOurCommands) {
    auto system = std::make_unique<LMenu>(kSystemHelpMenuID, "Help");
    // The second argument is the item to insert after: 0 puts "Search" first, and 1 puts "Desktop
    // Help" below it.
    system->InsertItem(SMenuItem{"Search"}, 0);
    system->InsertItem(SMenuItem{"Desktop Help"}, 1);
    // The system menu has to be in the bar before the attachment is added, since its presence
    // decides whether our items are appended to it.
    mBar->InstallMenu(std::move(system));
    mApp->AddAttachment(new CHelpMenuAttachment(141));
    LMenu* help = mBar->FetchMenu(kSystemHelpMenuID);
    // Two system items and four appended ones, so ours begin at item 3.
    ASSERT_EQ(help->CountItems(), 6);
    EXPECT_EQ(help->GetItem(3)->text, "About Tolm");
    EXPECT_EQ(help->GetItem(5)->text, "Tolm Help");
    EXPECT_EQ(help->GetItem(6)->text, "Check for Updates\u2026");
    EXPECT_EQ(mBar->FetchMenu(141), nullptr);  // ours left the bar
    // Choosing the appended item: enabled as About is, and About (1) is what is obeyed.
    help->UpdateCommandStatus();
    EXPECT_TRUE(help->GetItem(3)->enabled);
    // The third item of the system's menu must lead back to our own command, 1, and not to a
    // command numbered by its place in that menu.
    EXPECT_TRUE(LMenuBarView::SendMenuCommand(help->CommandFromIndex(3)));
    EXPECT_EQ(mApp->obeyed, (std::vector<CommandT>{1}));
    // The system's own items are not ours to map.
    mApp->obeyed.clear();
    // Item 1 is the system's "Search". Its place has the same number as our About command, and the
    // two must not be confused.
    LMenuBarView::SendMenuCommand(help->CommandFromIndex(1));
    EXPECT_NE(mApp->obeyed, (std::vector<CommandT>{1}));
}

// The constructor itself throws when no menu has the given number, so no half-made attachment is
// left for the caller to handle.
TEST(HelpMenu, MissingMenuIsANilPointerError) {
    try {
        CHelpMenuAttachment help(9999);
        FAIL() << "a missing menu was accepted";
    } catch (const LException& e) {
        EXPECT_EQ(e.GetErrorCode(), err_NilPointer);
    }
}

}  // namespace
