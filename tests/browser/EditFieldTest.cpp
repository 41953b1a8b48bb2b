// The program's edit fields, the password field, the clipboard tools and drag and drop
// between fields, driven by scripted events on the headless display.

#include "browser/fields/CEditField.h"

#include <gtest/gtest.h>

#include "browser/controls/CDragAndDrop.h"
#include "browser/controls/ControlClasses.h"
#include "browser/controls/ScrapTools.h"
#include "platform/framework/LListener.h"
#include "platform/text/TXNObject.h"
#include "platform/toolbox/DebugOutput.h"
#include "tests/support/HeadlessUI.h"

namespace {

class Recorder : public LListener {
public:
    std::vector<std::pair<MessageT, intptr_t>> heard;
    void ListenToMessage(MessageT inMessage, void* ioParam) override {
        heard.emplace_back(inMessage, reinterpret_cast<intptr_t>(ioParam));
    }
};

class FieldTest : public HeadlessUITest {
protected:
    void SetUp() override {
        HeadlessUITest::SetUp();
        RegisterInterfaceClasses();
        mWindow = MakeWindow(R"({"class": "DDed", "id": 11, "frame": [10, 10, 390, 32]},
                                {"class": "DDed", "id": 12, "frame": [10, 50, 390, 72], "userCon": 1},
                                {"class": "PWed", "id": 13, "frame": [10, 90, 390, 112]})");
        mFirst = dynamic_cast<CEditField*>(mWindow->FindPaneByID(11));
        mSecond = dynamic_cast<CEditField*>(mWindow->FindPaneByID(12));
        mPassword = dynamic_cast<CPassWdField*>(mWindow->FindPaneByID(13));
        ASSERT_TRUE(mFirst && mSecond && mPassword);
        mFirst->AddListener(&mHeard);
        mSecond->AddListener(&mHeard);
        mPassword->AddListener(&mHeard);
    }
    std::pair<SInt32, SInt32> Selection(LEditField* field) {
        SInt32 s, e;
        field->GetTextEngine().GetSelection(s, e);
        return {s, e};
    }
    LWindow* mWindow = nullptr;
    CEditField* mFirst = nullptr;
    CEditField* mSecond = nullptr;
    CPassWdField* mPassword = nullptr;
    Recorder mHeard;
};

TEST_F(FieldTest, TheFirstClickOnlyMakesTheFieldTheTarget) {
    mFirst->SetDescriptor("some text");
    LCommander::SwitchTarget(mSecond);
    mFirst->GetTextEngine().SetSelection(9, 9);
    Click(mWindow, 30, 21);  // the frame grew by one pixel each way when it was made
    RunPending();
    EXPECT_TRUE(mFirst->IsTarget());
    EXPECT_EQ(Selection(mFirst), (std::pair<SInt32, SInt32>{9, 9}));  // the caret did not move
    Click(mWindow, 30, 21, 0, 3);
    RunPending();
    EXPECT_EQ(Selection(mFirst), (std::pair<SInt32, SInt32>{0, 9}));
}

TEST_F(FieldTest, OwnKeysMoveAndExtendTheSelection) {
    struct Case {
        const char* name;
        SInt32 start, end;
        int32_t key;
        uint32_t modifiers;
        SInt32 wantStart, wantEnd;
    };
    // "ab cd-ef": letters and digits against everything else.
    const Case cases[] = {
        {"Control-left", 4, 4, kKeyLeftArrow, kControlKeyMask, 0, 0},
        {"Control-right", 1, 1, kKeyRightArrow, kControlKeyMask, 8, 8},
        {"Command-Shift-left", 3, 5, kKeyLeftArrow, kCmdKeyMask | kShiftKeyMask, 0, 5},
        {"Command-Shift-right", 3, 5, kKeyRightArrow, kCmdKeyMask | kShiftKeyMask, 3, 8},
        {"Option-left at 1", 1, 1, kKeyLeftArrow, kOptionKeyMask, 0, 0},
        // Back over the run before the caret and the run before that: to the end of "ab".
        {"Option-left from a word", 5, 5, kKeyLeftArrow, kOptionKeyMask, 2, 2},
        {"Option-right", 0, 0, kKeyRightArrow, kOptionKeyMask, 3, 3},
        {"Option-Shift-right", 0, 0, kKeyRightArrow, kOptionKeyMask | kShiftKeyMask, 0, 3},
        {"Shift-left at 0", 0, 2, kKeyLeftArrow, kShiftKeyMask, 0, 2},
        {"Shift-right at the end", 5, 8, kKeyRightArrow, kShiftKeyMask, 5, 8},
        {"Shift-up", 4, 5, kKeyUpArrow, kShiftKeyMask, 0, 5},
        {"Shift-down", 4, 5, kKeyDownArrow, kShiftKeyMask, 4, 8},
    };
    mFirst->SetDescriptor("ab cd-ef");
    LCommander::SwitchTarget(mFirst);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mFirst->GetTextEngine().SetSelection(c.start, c.end);
        EventRecord key{keyDown, uintptr_t(c.key)};
        if (c.modifiers & kShiftKeyMask) key.modifiers |= shiftKey;
        if (c.modifiers & kControlKeyMask) key.modifiers |= controlKey;
        if (c.modifiers & kOptionKeyMask) key.modifiers |= optionKey;
        if (c.modifiers & kCmdKeyMask) key.modifiers |= cmdKey;
        EXPECT_TRUE(mFirst->HandleKeyPress(key));
        EXPECT_EQ(Selection(mFirst), (std::pair<SInt32, SInt32>{c.wantStart, c.wantEnd}));
    }
}

TEST_F(FieldTest, TypingSendsTheChangeMessageWithThePaneID) {
    LCommander::SwitchTarget(mFirst);
    Type(mWindow, "hi");
    RunPending();
    EXPECT_EQ(mFirst->GetDescriptor(), "hi");
    ASSERT_EQ(mHeard.heard.size(), 2u);
    EXPECT_EQ(mHeard.heard[0], (std::pair<MessageT, intptr_t>{msg_EditFieldChanged, 11}));
}

TEST_F(FieldTest, PasswordFieldNeverShowsOrGivesOutItsText) {
    LCommander::SwitchTarget(mPassword);
    Type(mWindow, "s3cr\xC3\xA9t");  // "s3crét"
    RunPending();
    EXPECT_EQ(mPassword->GetDescriptor(), "s3cr\xC3\xA9t");
    EXPECT_EQ(mPassword->GetTextEngine().GetText(), std::u16string(6, CPassWdField::kMaskChar));
    EXPECT_TRUE(mHeard.heard.empty());  // typing a password sends no change message
    // Nothing of it can be copied or cut.
    ScrapTools::PutText("before", 0);
    mPassword->SelectAll();
    bool enabled = true, usesMark = false;
    UInt16 mark = 0;
    Str255 name = {0};
    mPassword->ProcessCommandStatus(cmd_Copy, enabled, usesMark, mark, name);
    EXPECT_FALSE(enabled);
    mPassword->ProcessCommand(cmd_Copy, nullptr);
    mPassword->ProcessCommand(cmd_Cut, nullptr);
    EXPECT_EQ(ScrapTools::GetText(), "before");
    EXPECT_EQ(mPassword->GetDescriptor(), "s3cr\xC3\xA9t");
    // Typing inside the text beeps; at the end it goes on; Backspace takes the last character.
    const unsigned long beeps = GetBeepCount();
    mPassword->GetTextEngine().SetSelection(2, 4);
    Type(mWindow, "x");
    RunPending();
    EXPECT_EQ(GetBeepCount(), beeps + 1);
    mPassword->GetTextEngine().SetSelection(6, 6);
    Key(mWindow, kKeyBackspace);
    Type(mWindow, "!");
    RunPending();
    EXPECT_EQ(mPassword->GetDescriptor(), "s3cr\xC3\xA9!");
    // Whole text selected: typing replaces it.
    mPassword->SelectAll();
    Type(mWindow, "n");
    RunPending();
    EXPECT_EQ(mPassword->GetDescriptor(), "n");
}

TEST_F(FieldTest, AnInputMethodsCompositionShowsInPlaceAndOnlyTheCommittedTextStays) {
    mFirst->SetDescriptor("ab");
    LCommander::SwitchTarget(mFirst);
    TXNObject& engine = mFirst->GetTextEngine();
    engine.SetSelection(1, 2);  // the selection goes as the composition starts
    auto compose = [&](const std::string& utf8, int32_t caret) {
        mDisplay->PostComposition(mWindow->GetDisplayWindow(), utf8, caret);
        RunPending();
    };
    compose("ni", 1);
    EXPECT_EQ(engine.GetText(), u"ani");
    EXPECT_EQ(engine.GetInputArea(), u"ni");
    EXPECT_EQ(Selection(mFirst), (std::pair<SInt32, SInt32>{2, 2}));
    compose("\xF0\x9F\x98\x80x", 1);  // the caret counts characters: after the surrogate pair
    EXPECT_EQ(engine.GetText(), u"a\U0001F600x");
    EXPECT_EQ(Selection(mFirst), (std::pair<SInt32, SInt32>{3, 3}));
    compose("", 0);                 // the input method ends the composition, then commits
    Type(mWindow, "\xE4\xBD\xA0");  // "你"
    RunPending();
    EXPECT_FALSE(engine.HasInputArea());
    EXPECT_EQ(mFirst->GetDescriptor(), "a\xE4\xBD\xA0");
    // One undo takes back the committed text with the selection it replaced, as typing over a
    // selection does; no composition is left to undo.
    engine.Undo();
    EXPECT_EQ(mFirst->GetDescriptor(), "ab");
    EXPECT_FALSE(engine.CanUndo());
    // A key in the middle of a composition drops it before it acts.
    engine.SetSelection(2, 2);
    compose("zz", 2);
    Key(mWindow, kKeyBackspace);
    RunPending();
    EXPECT_EQ(mFirst->GetDescriptor(), "a");

    // A password field shows no composition; its committed text arrives as typing.
    LCommander::SwitchTarget(mPassword);
    compose("secret", 6);
    EXPECT_EQ(mPassword->GetDescriptor(), "");
    EXPECT_EQ(mPassword->GetTextEngine().GetText(), u"");
}

TEST_F(FieldTest, PastingALongPasswordKeepsWhatTheFieldHoldsAndSaysSo) {
    ScrapTools::PutText(std::string(300, 'p').c_str(), 0);
    const unsigned long beeps = GetBeepCount();
    mPassword->ProcessCommand(cmd_Paste, nullptr);
    EXPECT_EQ(mPassword->GetDescriptor(), std::string(255, 'p'));
    EXPECT_EQ(mPassword->GetTextEngine().GetLength(), 255);
    EXPECT_EQ(GetBeepCount(), beeps + 1);
}

TEST(ScrapTools, URLsLoseTheirCredentials) {
    struct Case {
        const char* url;
        const char* put;
    };
    const Case cases[] = {
        {"http://user:pass@example.com/a", "http://example.com/a"},
        {"https://a@b@example.com", "https://example.com"},
        {"http://example.com/mail@here", "http://example.com/mail@here"},  // "@" only in the path
        // A query or fragment may end the host part as well as a path.
        {"http://example.com?to=me@here", "http://example.com?to=me@here"},
        // Before the authority's "@" a "#" is part of the password: the URL names the host "here".
        {"http://example.com#me@here", "http://here"},
        {"http://example.com/#me@here", "http://example.com/#me@here"},
        {"http://u:p@example.com?q=a@b", "http://example.com?q=a@b"},
        {"mailto:someone@example.com", "mailto:someone@example.com"},
        {"MAILTO:someone@example.com", "MAILTO:someone@example.com"},
        {"ftp://example.com/", "ftp://example.com/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        ASSERT_EQ(ScrapTools::PutURL(c.url), noErr);
        EXPECT_EQ(ScrapTools::GetText(), c.put);
    }
}

TEST(ScrapTools, UnicodeTextCanFollowPlainText) {
    ASSERT_EQ(ScrapTools::PutText("plain", 0), noErr);
    const std::u16string wide = u"wide \u00e9";
    ASSERT_EQ(ScrapTools::PutText(reinterpret_cast<const UniChar*>(wide.data()), SInt32(wide.size()), true), noErr);
    EXPECT_EQ(ScrapTools::GetText(), "plain");
    EXPECT_TRUE(TXNObject::IsScrapPastable());
    EXPECT_EQ(ScrapTools::PutText(static_cast<const char*>(nullptr), 0), noErr);  // clears only
    EXPECT_EQ(ScrapTools::IsTextAvailable(), 0);
}

TEST_F(FieldTest, DraggedTextGoesToAnotherFieldButNotOntoItself) {
    mFirst->SetDescriptor("example");
    mSecond->SetDescriptor("old");
    LCommander::SwitchTarget(mFirst);
    mFirst->SelectAll();
    mWindow->UpdatePort();
    // From the selected text of the first field down onto the second.
    Drag(mWindow, Point{21, 25}, Point{61, 200});
    RunPending();
    // The second field takes drops as addresses: the bare name is completed.
    EXPECT_EQ(mSecond->GetDescriptor(), "http://www.example.com");
    EXPECT_EQ(mFirst->GetDescriptor(), "example");
    ASSERT_FALSE(mHeard.heard.empty());
    EXPECT_EQ(mHeard.heard.back(), (std::pair<MessageT, intptr_t>{msg_EditFieldChanged, 12}));
    // Dropped back on its own field: nothing changes.
    mHeard.heard.clear();
    mFirst->SelectAll();
    Drag(mWindow, Point{21, 25}, Point{21, 300});
    RunPending();
    EXPECT_EQ(mFirst->GetDescriptor(), "example");
    EXPECT_TRUE(mHeard.heard.empty());
    // Dragged from the address field to the plain one, the text goes as it stands.
    mSecond->SelectAll();
    mFirst->SetDescriptor("other");
    Drag(mWindow, Point{61, 40}, Point{21, 200});
    RunPending();
    EXPECT_EQ(mFirst->GetDescriptor(), "http://www.example.com");
}

// A dragged item carrying only 'TEXT'.
class TextDrag : public LDragTask {
public:
    explicit TextDrag(const std::string& text) : LDragTask(EventRecord{}) {
        AddFlavor(1, kFlavorTypeText, text.data(), Size(text.size()));
    }
};

TEST(DragDropTools, ReadsURLsAndTitlesFromDraggedText) {
    struct Case {
        const char* text;
        bool multiLine, asURL;
        const char* url;
        const char* title;
    };
    const Case cases[] = {
        {"[InternetShortcut]\r\nURL=http://example.com/", false, true, "http://example.com/", ""},
        {"http://example.com/\tExample", false, true, "http://example.com/", "Example"},
        {"http://example.com/\rTitle\rmore", false, true, "http://example.com/", "Title"},
        {"<http://example.com/>", false, true, "http://example.com/", ""},
        {"example", false, false, "example", ""},
        {"first\nsecond", false, false, "first", ""},
        {"first\nsecond", true, false, "first\nsecond", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TextDrag drag(c.text);
        std::string title;
        EXPECT_EQ(DragDropTools::GetDragURLTitle(&drag, 1, title, c.multiLine, c.asURL), c.url);
        EXPECT_EQ(title, c.title);
    }
    // A bare name dragged as an address is completed; as text it is kept.
    TextDrag bare("example");
    std::string title;
    const std::string completed = DragDropTools::GetDragURLTitle(&bare, 1, title, false, true);
    EXPECT_NE(completed, "example");
    EXPECT_NE(completed.find("example"), std::string::npos);
    std::u16string first;
    TextDrag two("one\rtwo");
    ASSERT_TRUE(DragDropTools::GetDragUnicharString(&two, 1, false, first));
    EXPECT_EQ(first, u"one");
}

}  // namespace
