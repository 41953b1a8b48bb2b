// The page form editor: keys, completion of form values, the page's key events, maximum
// length, password echo and drops, on the headless display.

#include "browser/fields/MLTextEdit.h"

#include <gtest/gtest.h>

#include "browser/controls/ScrapTools.h"
#include "foundation/UnicodeList.h"
#include "foundation/settings/Preferences.h"
#include "platform/graphics/GrafPort.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/text/TXNObject.h"
#include "platform/toolbox/DebugOutput.h"
#include "tests/support/HeadlessUI.h"

namespace {

// The form control's side, recording what the editor asked of it.
class RecordingOwner : public MLTextEditOwner {
public:
    // Running totals for the whole test, never reset, so a test checks either an exact total or
    // the growth since a value it noted earlier.
    int changes = 0, selects = 0, keyStarts = 0, keyEnds = 0;
    std::u16string accessKeys;
    // When set, ProcessKeyEventStart answers false and the editor must leave the key out of its
    // text, though the start is still counted.
    bool refuseKeys = false;
    void ContentChanged(bool) override { ++changes; }
    void Refresh(bool) override {}
    bool ProcessKeyEventStart(const EventRecord&) override {
        ++keyStarts;
        return !refuseKeys;
    }
    void ProcessKeyEventEnd(const EventRecord&) override { ++keyEnds; }
    void FireSelectEvent() override { ++selects; }
    void HandleAccessKey(char16_t key) override { accessKeys += key; }
    bool GetVisibleRect(Rect& out) override {
        out = Rect{0, 0, 300, 400};
        return true;
    }
    // Unlike the fixed visible rectangle above, this one comes from a field, so a test can move
    // the page view before it sets the editor's bounds.
    bool GetViewPortFrame(Rect& out) override {
        out = view;
        return true;
    }
    void SetDragSource(bool) override {}
    Rect view{0, 0, 300, 400};
};

class MLTextEditTest : public HeadlessUITest {
protected:
    void SetUp() override {
        HeadlessUITest::SetUp();
        mWindow = MakeWindow("");
        // The completion setting and the list of form strings are static and shared by the whole
        // program. The setting is saved here and put back in TearDown, and the list is emptied at
        // both ends so that no test is offered another's values.
        mSavedComplete = Preferences::sFormAutoComplete;
        Preferences::sFormAutoComplete = 1;
        Preferences::sFormStrings.RemoveAll();
    }
    void TearDown() override {
        // The editors were built on mWindow and point to mOwner, so they go before the base class
        // takes down the user interface.
        mEditors.clear();
        Preferences::sFormStrings.RemoveAll();
        Preferences::sFormAutoComplete = mSavedComplete;
        HeadlessUITest::TearDown();
    }
    // The reference stays good when a later Make grows the vector, because the vector holds
    // pointers and the editors themselves do not move. All editors share the same bounds, and a
    // maxLength of 0 sets no maximum.
    MLTextEdit& Make(bool singleLine, bool password = false, SInt32 maxLength = 0, bool readOnly = false) {
        mEditors.push_back(std::make_unique<MLTextEdit>(mWindow, Rect{10, 10, 110, 300}, Rect{0, 0, 300, 400}, readOnly,
                                                        false, !singleLine, singleLine, password, maxLength));
        mEditors.back()->SetOwner(&mOwner);
        return *mEditors.back();
    }
    // Keys as the form control hands them over: one call per character.
    void TypeInto(MLTextEdit& editor, std::u16string_view text, EventModifiers modifiers = 0) {
        for (char16_t c : text) {
            // Only the low byte of the character goes into the event, so text typed this way must
            // stay below U+0100.
            EventRecord e{keyDown, uintptr_t(c & 0xFF)};
            e.modifiers = modifiers;
            editor.ProcessKeyPress(e);
        }
    }
    // For keys that are codes rather than text, such as arrows, Tab or a control code, sent as a
    // single key press.
    void KeyInto(MLTextEdit& editor, int key, EventModifiers modifiers = 0) {
        EventRecord e{keyDown, uintptr_t(key)};
        e.modifiers = modifiers;
        editor.ProcessKeyPress(e);
    }
    std::pair<SInt32, SInt32> Selection(MLTextEdit& editor) {
        SInt32 s, e;
        editor.GetSelectionRange(s, e);
        return {s, e};
    }

    LWindow* mWindow = nullptr;
    RecordingOwner mOwner;
    std::vector<std::unique_ptr<MLTextEdit>> mEditors;
    UInt8 mSavedComplete = 1;
};

TEST_F(MLTextEditTest, CompletesFromStoredFormValues) {
    for (const char* v : {"berlin", "bern", "paris"}) Preferences::sFormStrings.Add(v);
    MLTextEdit& field = Make(true);
    TypeInto(field, u"b");
    EXPECT_EQ(field.GetText(), u"ber");
    // "berlin" and "bern" both match and agree only as far as "ber", so completion stops there.
    // The added part, offsets 1 to 3, is selected so that the next key typed replaces it.
    EXPECT_EQ(Selection(field), (std::pair<SInt32, SInt32>{1, 3}));
    TypeInto(field, u"erl");
    EXPECT_EQ(field.GetText(), u"berlin");
    // After "berl" only "berlin" still matches, so the whole value is filled in with "in"
    // selected.
    EXPECT_EQ(Selection(field), (std::pair<SInt32, SInt32>{4, 6}));
    // Typing inside the text never completes.
    MLTextEdit& other = Make(true);
    const std::u16string text = u"xb";
    other.SetText(reinterpret_cast<const UniChar*>(text.data()), 2, true);
    // The caret stands before "xb", so the typed "b" has text after it, although it would match a
    // stored value at the end of a field.
    other.SetSelectionRange(0, 0);
    TypeInto(other, u"b");
    EXPECT_EQ(other.GetText(), u"bxb");
}

TEST_F(MLTextEditTest, ValuesLongerThanTheMaximumAreNeverOffered) {
    Preferences::sFormStrings.Add("berlin");
    Preferences::sFormStrings.Add("be");
    MLTextEdit& field = Make(true, false, 4);
    TypeInto(field, u"b");
    EXPECT_EQ(field.GetText(), u"be");
}

TEST_F(MLTextEditTest, MaximumLengthBeepsAndKeepsTheText) {
    MLTextEdit& field = Make(true, false, 5);
    // The beep count runs on across tests, so only the difference counts. Seven characters against
    // a maximum of five give one beep each for "f" and "g".
    const unsigned long beeps = GetBeepCount();
    TypeInto(field, u"abcdefg");
    EXPECT_EQ(field.GetText(), u"abcde");
    EXPECT_EQ(GetBeepCount(), beeps + 2);
    // A paste past the maximum is refused whole, with a beep.
    ScrapTools::PutText("xyz", 0);
    // An empty selection at the end means the paste replaces nothing: five characters plus three
    // would make eight.
    field.SetSelectionRange(5, 5);
    field.Paste();
    EXPECT_EQ(field.GetText(), u"abcde");
    EXPECT_EQ(GetBeepCount(), beeps + 3);
    // A long text set by the page is kept whole (never cut below the maximum silently).
    MLTextEdit& area = Make(false);
    // 40000 is more than a signed 16-bit length can hold (32767).
    const std::u16string big(40000, u'a');
    area.SetText(reinterpret_cast<const UniChar*>(big.data()), SInt32(big.size()), true);
    EXPECT_EQ(area.GetLength(), 40000);
}

TEST_F(MLTextEditTest, TheCallersTextIsNotRewritten) {
    MLTextEdit& area = Make(false);
    // Deliberately not const, so that a conversion of line ends made in the caller's buffer would
    // show in the check below.
    std::u16string text = u"one\ntwo";
    area.SetTextRange(reinterpret_cast<const UniChar*>(text.data()), SInt32(text.size()), 0, 0, true);
    EXPECT_EQ(text, u"one\ntwo");
    EXPECT_EQ(area.GetText(), u"one\rtwo");
    MLTextEdit& field = Make(true);
    const std::u16string three = u"a\r\nb\nc";
    field.SetText(reinterpret_cast<const UniChar*>(three.data()), SInt32(three.size()), true);
    // A single-line field drops line breaks altogether, the pair "\r\n" as well as the lone "\n",
    // where the text area above keeps one as "\r".
    EXPECT_EQ(field.GetText(), u"abc");
}

TEST_F(MLTextEditTest, TabAndReturnGoOnInAFieldAndReturnBreaksInATextArea) {
    MLTextEdit& field = Make(true);
    TypeInto(field, u"ab");
    KeyInto(field, kKeyTab);
    KeyInto(field, kKeyReturn);
    EXPECT_EQ(field.GetText(), u"ab");
    MLTextEdit& area = Make(false);
    TypeInto(area, u"ab");
    KeyInto(area, kKeyTab);
    KeyInto(area, kKeyReturn);
    TypeInto(area, u"c");
    // The Tab leaves no character behind, while Return adds a single "\r" and so a second line.
    EXPECT_EQ(area.GetText(), u"ab\rc");
    EXPECT_EQ(area.CountLines(), 2);
}

TEST_F(MLTextEditTest, ControlWithALetterIsThePagesAccessKey) {
    MLTextEdit& field = Make(true);
    KeyInto(field, 1, controlKey);  // Control-A arrives as code 1
    KeyInto(field, '7', controlKey);
    // Code 1 is turned back into its letter, 1 + 0x40 = 'A', while the digit arrives as itself.
    // Neither enters the text.
    EXPECT_EQ(mOwner.accessKeys, u"A7");
    EXPECT_EQ(field.GetLength(), 0);
}

TEST_F(MLTextEditTest, ARefusedKeyStaysOutButItsKeyUpComes) {
    MLTextEdit& field = Make(true);
    mOwner.refuseKeys = true;
    TypeInto(field, u"x");
    EXPECT_EQ(field.GetLength(), 0);
    EXPECT_EQ(mOwner.keyEnds, 0);
    RunPending();  // the key's end comes one pass later
    EXPECT_EQ(mOwner.keyEnds, 1);
    mOwner.refuseKeys = false;
    TypeInto(field, u"y");
    RunPending();
    EXPECT_EQ(field.GetText(), u"y");
    EXPECT_EQ(mOwner.keyEnds, 2);
    // Only the accepted "y" changed the content; the refused "x" reported no change.
    EXPECT_EQ(mOwner.changes, 1);
}

TEST_F(MLTextEditTest, SelectingByKeysFiresTheSelectEvent) {
    MLTextEdit& field = Make(true);
    TypeInto(field, u"hello");
    // Noted after the typing, so that any select events it caused do not count.
    const int before = mOwner.selects;
    KeyInto(field, kKeyLeftArrow, shiftKey);
    EXPECT_EQ(mOwner.selects, before + 1);
    EXPECT_EQ(Selection(field), (std::pair<SInt32, SInt32>{4, 5}));
}

TEST_F(MLTextEditTest, PasswordEchoesBulletsLiveAndStarsStatic) {
    MLTextEdit& field = Make(true, true);
    TypeInto(field, u"pw");
    // The text stays the real characters; the bullet is only what the engine echoes on screen.
    EXPECT_EQ(field.GetText(), u"pw");
    EXPECT_EQ(field.GetEngine()->GetEchoChar(), 0x2022);
    // Drawn as static text with "*": the pixels differ from the live bullets.
    GrafPort port(320, 120);
    SetPort(&port);
    field.Draw(false);
    const std::vector<uint32_t> live = port.CopyPixels();
    field.Draw(true);
    EXPECT_NE(port.CopyPixels(), live);
    // The port is a local variable, so it must not stay the current port once the test returns.
    SetPort(nullptr);
    // The star is used for the static drawing only: the engine has its bullet back afterwards.
    EXPECT_EQ(field.GetEngine()->GetEchoChar(), 0x2022);
}

TEST_F(MLTextEditTest, APageViewParkedOffScreenDrawsInPlace) {
    MLTextEdit& field = Make(true);
    mOwner.view = Rect{-8050, -8000, -7700, -7600};
    field.SetBounds(Rect{20, 10, 40, 200});
    // The view's left edge of -8000 is taken as the parking offset and removed from every edge:
    // top -8050 + 8000 = -50, left 0, bottom -7700 + 8000 = 300, right -7600 + 8000 = 400.
    EXPECT_EQ(field.GetClip(), (Rect{-50, 0, 300, 400}));
}

TEST_F(MLTextEditTest, DropsMoveOrCopyWithinTheEditor) {
    MLTextEdit& area = Make(false);
    TypeInto(area, u"abc def");
    // A drag of "abc" dropped inside itself changes nothing.
    area.SetSelectionRange(0, 3);
    struct OwnDrop : public LDragTask {
        OwnDrop(Point mouse, EventModifiers modifiers) : LDragTask(EventRecord{mouseDown, 0, 0, mouse, modifiers}) {
            const std::u16string text = u"abc";
            // The size is in bytes: three UTF-16 characters of two bytes each. The item number 1
            // is the one handed to ReceiveDragItem below.
            AddFlavor(1, FOUR_CHAR_CODE("utxt"), text.data(), 6);
        }
    };
    // Drops come as the drag tells where the mouse is: the end of the text is far right.
    Point end = area.GetEngine()->OffsetToPoint(7);
    // The engine answers in the window's own coordinates, but a drag reports the mouse in global
    // ones.
    mWindow->PortToGlobalPoint(end);
    OwnDrop copy(end, optionKey);
    area.ReceiveDragItem(&copy, 0, 1, Rect{});
    // With the option key held the drop copies, so the selected "abc" stays at the start and a
    // second one lands at offset 7.
    EXPECT_EQ(area.GetText(), u"abc defabc");
}

}  // namespace
