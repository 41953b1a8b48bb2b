// Forms in a page on the headless display, with the browser's real text editor: clicking
// into a text field and typing, toggling check boxes and radio buttons with the mouse,
// submitting with Return or a button, and a password field that never shows its text.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "browser/fields/FormTextEditor.h"
#include "browser/page/BrowserArea.h"
#include "document/controller/HistoryForm.h"
#include "foundation/UnicodeList.h"
#include "foundation/settings/Preferences.h"
#include "userdata/forms/FormDataList.h"
#include "userdata/forms/PageForms.h"
#include "document/controller/Document.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/forms/NodeInput.h"
#include "document/tree/forms/NodeSelect.h"
#include "platform/display/Display.h"
#include "platform/framework/LListener.h"
#include "platform/graphics/GrafPort.h"
#include "platform/services/FileChooser.h"
#include "platform/text/UTF.h"
#include "tests/support/BrowserUI.h"
#include "tests/net/StoreTestSupport.h"
#include "tests/fakes/RecordingDocumentView.h"
#include "tests/support/LoopbackTCP.h"
#include "tests/support/TemporaryProfile.h"
#include "platform/views/LDragAndDrop.h"
#include "platform/views/UMenuTracking.h"
#include "scripting/bridge/ScriptBridge.h"
#include "zeph/Zeph.h"
#include "zeph/ZephTypeObject.h"
#include "zeph/ZephTypeString.h"
#include "tests/support/Deadline.h"

namespace {

constexpr SInt32 kFormsViewWidth = 400, kFormsViewHeight = 300;

class PageFormsTest : public PageAreaTest<> {
protected:
    void SetUp() override {
        PageAreaTest::SetUp();
        InstallFormTextEditor(true);
        mServices = std::make_unique<RecordingDocumentServices>();
        OpenArea(kFormsViewWidth, kFormsViewHeight);
    }
    void TearDown() override {
        CloseArea();
        mServices.reset();
        InstallFormTextEditor(false);
        PageAreaTest::TearDown();
    }

    bool Shown(const std::string& url) {
        Document& document = *mArea->GetDocument();
        return Address() == url && document.IsLoadComplete() && !document.IsLayoutPending();
    }
    bool WaitFor(const std::function<bool()>& done) { return WaitUntil(done, TestDeadline()); }
    void LoadPage(const std::string& html) {
        const std::string url = Write("page.html", html);
        mArea->Open(CURL(url.c_str()));
        ASSERT_TRUE(WaitFor([&] { return Shown(UrlOf("page.html")); })) << url;
    }
    NodeInput* Input(const char* name) {
        const std::u16string wanted = UTF8ToUTF16(name);
        Node* root = mArea->GetDocument()->GetRootNode();
        NodeIterator walk(root, nullptr);
        for (Node* n = root; n; n = walk.GetNext()) {
            const UniChar* own = n->IsElement() && n->GetTag() == kTagInput ? n->GetNameAttribute() : nullptr;
            if (own && wanted == reinterpret_cast<const char16_t*>(own)) return static_cast<NodeInput*>(n);
        }
        ADD_FAILURE() << "no input " << name;
        return nullptr;
    }
    // The control of a name, of any kind.
    NodeFormElement* Control(const char* name) {
        const std::u16string wanted = UTF8ToUTF16(name);
        for (Node* n : mArea->GetDocument()->GetFormControls()) {
            const UniChar* own = n->GetNameAttribute();
            if (own && wanted == reinterpret_cast<const char16_t*>(own)) return static_cast<NodeFormElement*>(n);
        }
        ADD_FAILURE() << "no control " << name;
        return nullptr;
    }
    static std::string Value(NodeFormElement* input) {
        const UniChar* value = input ? input->GetValue(nullptr) : nullptr;
        return value ? UTF16ToUTF8(reinterpret_cast<const char16_t*>(value)) : "(null)";
    }

    // Text from another program dropped at a point of the screen (the window's top left is at
    // (100, 100)).
    static void DropText(Point inGlobal, const std::string& inText) {
        DisplayEvent event;
        event.text = inText;
        event.kind = DisplayEventKind::DragOver;
        LDragTask::HandleDisplayDrag(event, inGlobal);
        event.kind = DisplayEventKind::DragDropped;
        LDragTask::HandleDisplayDrag(event, inGlobal);
    }

    // Submitted and saved forms go to this profile's keychain, never the user's own.
    TemporaryProfile mProfile;
    std::unique_ptr<RecordingDocumentServices> mServices;
};

// One control a line, each line 30 pixels high from the top of the view; the form goes to a
// server on the loopback interface.
std::string FormPage(UInt16 port) {
    return "<html><body style='margin:0'><form style='margin:0' action='http://127.0.0.1:" + std::to_string(port) +
           "/s'>"
           "<div style='height:30px'><input name=q></div>"
           "<div style='height:30px'><input type=checkbox name=c></div>"
           "<div style='height:30px'><input type=radio name=r value=1 checked> <input type=radio name=r value=2></div>"
           "<div style='height:30px'><input type=password name=p></div>"
           "<div style='height:30px'><input type=submit name=go value=Go></div>"
           "</form></body></html>";
}

const char kFormsAnswer[] = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<p>done";

TEST_F(PageFormsTest, TypedTextAndClickedBoxesAreSubmittedWithReturn) {
    ScriptedServer server({kFormsAnswer}, true);
    LoadPage(FormPage(server.Port()));
    ASSERT_NE(Input("q")->GetTextField(), nullptr);
    // The window learns that a form control has the focus: it then gives Return to the page.
    struct FocusHeard : LListener {
        int count = 0;
        void ListenToMessage(MessageT inMessage, void*) override { count += inMessage == msg_AreaFormFocus; }
    } focus;
    mArea->AddListener(&focus);
    Click(Point{10, 20});  // into the text field
    ASSERT_TRUE(Input("q")->IsTarget());
    EXPECT_GT(focus.count, 0);
    mArea->RemoveListener(&focus);
    Type(mWindow, "a b");
    RunPending();
    EXPECT_EQ(Value(Input("q")), "a b");
    Click(Point{37, 5});   // the check box
    Click(Point{67, 30});  // the second radio button
    EXPECT_TRUE(Input("c")->IsChecked());
    Click(Point{10, 20});
    Key(mWindow, kKeyReturn);
    RunPending();
    const std::string sent = "/s?q=a+b&c=on&r=2&p=&go=Go";
    EXPECT_TRUE(WaitFor([&] { return Shown("http://127.0.0.1:" + std::to_string(server.Port()) + sent); }))
        << mArea->GetDocument()->GetDocumentURL().GetURL();
    EXPECT_EQ(server.Request().rfind("GET " + sent + " HTTP/1.", 0), 0u);
}

// The same with the script bridge: the page's handlers hear the user's clicks and keys.
class PageFormScriptsTest : public PageFormsTest {
protected:
    void SetUp() override {
        PageAreaTest::SetUp();
        ScriptBridge::Install(true);
        InstallFormTextEditor(true);
        // The program's own document services: pages get their script engines.
        OpenArea(kFormsViewWidth, kFormsViewHeight);
    }
    void TearDown() override {
        PageFormsTest::TearDown();
        ScriptBridge::Install(false);
    }
};

// Every control on a line of its own, 30 pixels high (the list box 60).
TEST_F(PageFormScriptsTest, ClicksOnControlsRunTheirHandlersAndChangesFireOnchange) {
    auto handlers = [](const std::string& name) {
        return " onmousedown=\"log += '" + name + "-down '\" onclick=\"log += '" + name + "-click '\"" +
               " onchange=\"log += '" + name + "-change '\" onmouseup=\"log += '" + name + "-up '\"";
    };
    LoadPage(
        "<html><body style='margin:0'><script>var log = '';</script><form style='margin:0'>"
        "<div style='height:30px'><input type=checkbox name=c" +
        handlers("c") +
        "></div>"
        "<div style='height:30px'><input type=checkbox name=k onclick='return false'"
        " onchange=\"log += 'k-change '\"></div>"
        "<div style='height:30px'><input type=radio name=r value=1 checked onchange=\"log += 'r1-change '\"> "
        "<input type=radio name=r value=2 onchange=\"log += 'r2-change '\">"
        " <input type=radio name=R value=3 onchange=\"log += 'R3-change '\"></div>"
        "<div style='height:30px'><input type=button name=b value=Press" +
        handlers("b") +
        "></div>"
        "<div style='height:30px'><input name=q value='some text' onselect=\"log += 'q-select '\"></div>"
        "<div style='height:60px'><select name=l size=3" +
        handlers("l") +
        ">"
        "<option>one<option>two<option>three</select></div>"
        "<div style='height:30px'><select name=p" +
        handlers("p") +
        ">"
        "<option>one<option>two<option>three</select></div>"
        "</form></body></html>");
    ASSERT_EQ(TakeLog(), "");

    Click(Point{7, 5});  // the check box: its handlers in the order of a click
    EXPECT_EQ(TakeLog(), "c-down c-click c-change c-up ");
    EXPECT_TRUE(Input("c")->IsChecked());

    Click(Point{37, 5});  // an onclick that answers false keeps the box as it was, with no onchange
    EXPECT_EQ(TakeLog(), "");
    EXPECT_FALSE(Input("k")->IsChecked());

    Click(Point{67, 30});  // the second radio button: the one that lost its check hears of it too
    EXPECT_EQ(TakeLog(), "r1-change r2-change ");
    std::string checked;
    for (Node* n : mArea->GetDocument()->GetFormControls()) {
        auto* control = static_cast<NodeFormElement*>(n);
        if (control->GetControlType() == NodeFormElement::kTypeRadio && control->IsChecked())
            checked += Value(control) + " ";
    }
    EXPECT_EQ(checked, "2 ");
    Click(Point{67, 30});  // already checked: nothing changes
    EXPECT_EQ(TakeLog(), "");

    Click(Point{97, 20});  // a plain push button
    EXPECT_EQ(TakeLog(), "b-down b-click b-up ");

    Click(Point{127, 20});  // into the text field, then Shift-Left selects a character
    TakeLog();
    Key(mWindow, kKeyLeftArrow, kShiftKeyMask);
    RunPending();
    EXPECT_EQ(TakeLog().rfind("q-select ", 0), 0u) << "the new selection is announced";

    Click(Point{171, 20});  // the list box's second row; the same row again changes nothing
    EXPECT_EQ(TakeLog(), "l-down l-change l-up l-click ");
    EXPECT_EQ(Control("l")->GetHistoryValue(), u"010");
    Click(Point{171, 20});
    EXPECT_EQ(TakeLog(), "l-down l-up l-click ");

    // The pop-up opens with its current item over the control's top; released one item lower,
    // the next item is chosen.
    Drag(mWindow, Point{217, 20}, Point{211 + kMenuItemHeight, 20});
    RunPending();
    EXPECT_EQ(static_cast<NodeSelect*>(Control("p"))->GetCurrentItem(), 2);
    EXPECT_EQ(TakeLog(), "p-down p-change p-up p-click ");
}

// The dark pixels of a control's line of the view.
int FormLineInk(GrafPort* port, int top) {
    int dark = 0;
    for (int v = top + 3; v < top + 18; ++v)
        for (int h = 3; h < 120; ++h)
            if ((port->GetPixel(h, v) & 0xFF) < 0x80) ++dark;
    return dark;
}

TEST_F(PageFormsTest, TextDroppedOnATextFieldGoesIntoItWhereTheMouseIs) {
    LoadPage(
        "<html><body style='margin:0'><div style='height:30px'><input name=q value='ab'></div>"
        "<div style='height:30px'><input name=r value='fixed' readonly></div></body></html>");
    // Right of the field's text: after it; the field then takes the keys.
    DropText(Point{100 + 10, 100 + 120}, "cd");
    EXPECT_EQ(Value(Input("q")), "abcd");
    EXPECT_EQ(LCommander::GetTarget(), Input("q"));
    // A read-only field keeps its text.
    DropText(Point{100 + 40, 100 + 120}, "cd");
    EXPECT_EQ(Value(Input("r")), "fixed");
}

TEST_F(PageFormsTest, APasswordIsDrawnAsDotsAndAClickedButtonIsSent) {
    ScriptedServer server({kFormsAnswer}, true);
    LoadPage(FormPage(server.Port()));
    Click(Point{10, 20});
    Type(mWindow, "WWWW");
    Click(Point{100, 20});  // the password field
    ASSERT_TRUE(Input("p")->IsTarget());
    Type(mWindow, "WWWW");
    RunPending();
    EXPECT_EQ(Value(Input("p")), "WWWW");
    // Cut and copy stay off in a password field.
    bool enabled = true, usesMark = false;
    UInt16 mark = 0;
    Str255 name{};
    Input("p")->FindCommandStatus(cmd_Copy, enabled, usesMark, mark, name);
    EXPECT_FALSE(enabled);
    Click(Point{280, 300});  // the page beside the form takes the focus back
    EXPECT_FALSE(Input("p")->IsTarget());
    mWindow->Refresh();
    mWindow->UpdatePort();
    GrafPort* port = mWindow->GetWindowPort();
    ASSERT_NE(port, nullptr);
    // The same text: four capital Ws in the text field, four small dots in the password field.
    const int text = FormLineInk(port, 0), password = FormLineInk(port, 90);
    EXPECT_GT(password, 0);
    EXPECT_LT(password * 3, text) << password << " " << text;

    Click(Point{130, 10});  // the submit button
    const std::string sent = "/s?q=WWWW&r=1&p=WWWW&go=Go";
    EXPECT_TRUE(WaitFor([&] { return Shown("http://127.0.0.1:" + std::to_string(server.Port()) + sent); }))
        << mArea->GetDocument()->GetDocumentURL().GetURL();
    EXPECT_EQ(server.Request().rfind("GET " + sent + " HTTP/1.", 0), 0u);
}

// The dark pixels of a rectangle of the window.
int InkIn(GrafPort* port, const Rect& r) {
    int dark = 0;
    for (int v = r.top; v < r.bottom; ++v)
        for (int h = r.left; h < r.right; ++h)
            if ((port->GetPixel(h, v) & 0xFF) < 0x80) ++dark;
    return dark;
}

// The page view lies right of and below the window's corner, as it does under the toolbars:
// a field's value, and what is typed, show inside the field at once; a text area's lines
// inside the area; nothing lands below the controls.
TEST_F(PageFormsTest, ValuesAndTypedTextShowInsideTheirControlsWhereverTheViewLies) {
    CloseArea();
    constexpr SInt32 kTop = 60, kLeft = 40;
    mWindow = new LWindow(Rect{100, 100, 100 + kTop + kFormsViewHeight, 100 + kLeft + kFormsViewWidth}, "T");
    mArea = new BrowserArea(1, Rect{kTop, kLeft, kTop + kFormsViewHeight, kLeft + kFormsViewWidth}, mWindow, mWindow);
    mWindow->Show();
    mWindow->Select();
    LCommander::SwitchTarget(mArea);
    LoadPage(
        "<html><body style='margin:0'><form style='margin:0'>"
        "<div style='height:30px'><input name=q style='width:150px'></div>"
        "<div style='height:60px'><textarea name=t rows=2 cols=20>WWW\nWWW</textarea></div>"
        "</form></body></html>");
    GrafPort* port = mWindow->GetWindowPort();
    ASSERT_NE(port, nullptr);
    const Rect field{kTop + 3, kLeft + 3, kTop + 18, kLeft + 147};
    const Rect below{kTop + 95, kLeft, kTop + kFormsViewHeight, kLeft + kFormsViewWidth};
    const int empty = InkIn(port, field);
    EXPECT_GT(InkIn(port, Rect{kTop + 33, kLeft + 3, kTop + 60, kLeft + 100}), 50) << "the text area's lines";
    Click(Point{kTop + 10, kLeft + 20});
    ASSERT_TRUE(Input("q")->IsTarget());
    Type(mWindow, "WWWW");
    RunPending();
    mWindow->UpdatePort();
    EXPECT_EQ(Value(Input("q")), "WWWW");
    EXPECT_GT(InkIn(port, field), empty + 40) << "the typed text shows in the field";
    EXPECT_EQ(InkIn(port, below), 0) << "nothing is drawn below the controls";
}

// The file dialog answered with a file the test names (none: cancelled).
class FileAnswer final : public FileChooser {
public:
    FileAnswer() { SetFileChooser(this); }
    ~FileAnswer() override { SetFileChooser(nullptr); }
    bool ChooseFilesToOpen(const OpenFileRequest&, std::vector<FSSpec>& outFiles) override {
        ++asked;
        if (!file.empty()) outFiles.emplace_back(file);
        return !file.empty();
    }
    bool ChooseFileToSave(const SaveFileRequest&, SaveFileAnswer&) override { return false; }
    bool ChooseFolder(const std::string&, FSSpec&) override { return false; }
    std::string file;
    int asked = 0;
};

// A click on a file input asks for a file; a cancelled dialog keeps the earlier choice; the
// form (posted as multipart though it says GET) carries the file's name, type and bytes.
TEST_F(PageFormsTest, AFileChosenInTheDialogIsSentWithItsBytes) {
    ScriptedServer server({kFormsAnswer}, true);
    const std::string bytes = std::string("first line\r\nsecond\0 line\xff", 25);
    std::ofstream(mDir / "report.txt", std::ios::binary) << bytes;
    LoadPage("<html><body style='margin:0'><form style='margin:0' action='http://127.0.0.1:" +
             std::to_string(server.Port()) +
             "/up'><div style='height:30px'><input type=file name=f></div>"
             "<input type=submit name=go value=Go></form></body></html>");
    FileAnswer dialog;
    dialog.file = (mDir / "report.txt").string();
    Click(Point{10, 10});
    EXPECT_EQ(dialog.asked, 1);
    EXPECT_EQ(Value(Input("f")), "report.txt");
    dialog.file.clear();
    Click(Point{10, 10});
    EXPECT_EQ(dialog.asked, 2);
    EXPECT_EQ(Value(Input("f")), "report.txt") << "a cancelled dialog keeps the choice";
    Click(Point{40, 10});  // the submit button
    EXPECT_TRUE(WaitFor([&] { return Shown("http://127.0.0.1:" + std::to_string(server.Port()) + "/up"); }))
        << Address();
    const std::string request = server.Request();
    EXPECT_EQ(request.rfind("POST /up HTTP/1.", 0), 0u) << request.substr(0, 200);
    // The type is the file's by its name or, as here, by its bytes.
    const size_t header = request.find(
        "Content-Disposition: form-data; name=\"f\"; filename=\"report.txt\"\r\n"
        "Content-Type: ");
    const size_t body = request.find("\r\nContent-Transfer-Encoding: binary\r\n\r\n" + bytes + "\r\n--");
    EXPECT_NE(header, std::string::npos) << request;
    EXPECT_NE(body, std::string::npos) << request;
    EXPECT_LT(header, body);
}

// An image button shows its picture at the size given (a missing one its alternative text on
// a button), and a click on it sends the form with the point clicked in the picture as
// name.x and name.y.
TEST_F(PageFormsTest, AnImageButtonShowsItsPictureAndSendsThePointClicked) {
    ScriptedServer server({kFormsAnswer}, true);
    std::filesystem::copy_file(SourceDir() + "/tests/fixtures/images/quadrants.png", mDir / "q.png",
                               std::filesystem::copy_options::overwrite_existing);
    LoadPage("<html><body style='margin:0'><form style='margin:0' action='http://127.0.0.1:" +
             std::to_string(server.Port()) +
             "/s'><input type=hidden name=h value=1>"
             "<input type=image name=go src='q.png' width=200 height=100 style='display:block'>"
             "<input type=image name=gone src='nowhere.png' alt='Send it' style='display:block'>"
             "</form></body></html>");
    GrafPort* port = nullptr;
    const auto drawn = [&] {
        mWindow->Refresh();
        mWindow->UpdatePort();
        port = mWindow->GetWindowPort();
        return port != nullptr && (port->GetPixel(20, 20) & 0xFFFFFF) == 0xFF0000u;
    };
    // The picture's quarters: red at the top left, blue at the bottom left, white at the
    // bottom right.
    ASSERT_TRUE(WaitFor(drawn)) << "the picture did not show";
    EXPECT_EQ(port->GetPixel(20, 80) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(port->GetPixel(180, 80) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_TRUE(WaitFor([&] { return Input("gone")->IsMissing(); })) << "a picture that is not there is missing";

    Click(Point{61, 137});
    const std::string sent = "/s?h=1&go.x=137&go.y=61";
    EXPECT_TRUE(WaitFor([&] { return Shown("http://127.0.0.1:" + std::to_string(server.Port()) + sent); }))
        << Address();
    EXPECT_EQ(server.Request().rfind("GET " + sent + " HTTP/1.", 0), 0u);
}

// A text area has a scroll bar of its own: typing past its last row scrolls the text to the
// caret and the thumb follows, the arrows step 12 pixels, the track pages, the arrow keys
// bring the text back; the text never runs under the bar.
TEST_F(PageFormsTest, ATextAreaScrollsWithItsOwnBarAndItsKeys) {
    LoadPage(
        "<html><body style='margin:0'><form style='margin:0'>"
        "<textarea name=t rows=5 cols=20></textarea></form></body></html>");
    auto* area = Control("t");
    ASSERT_NE(area, nullptr);
    Rect box;
    ASSERT_TRUE(area->GetContentBox(box));
    Click(Point{box.top + 5, box.left + 5});
    ASSERT_TRUE(area->IsTarget());
    Type(mWindow, "one\rtwo\rthree\rfour\rfive\rsix\rseven\reight");
    RunPending();
    FormTextEdit* text = area->GetTextField();
    ASSERT_NE(text, nullptr);
    const SInt32 line = text->LineHeight(), visible = box.bottom - box.top - 4;
    ASSERT_EQ(text->CountLines(), 8);
    const SInt32 end = text->GetScrollOffset();
    EXPECT_GT(end, 0) << "the caret's line was scrolled into the box";
    EXPECT_GE(end + visible, 8 * line) << "the last line shows";

    // The bar's column, top to bottom: its thumb stands at the bottom of the track now.
    const int32_t barColumn = box.right - 6;
    auto bar = [&] {
        mWindow->Refresh();
        mWindow->UpdatePort();
        std::vector<uint32_t> column;
        if (GrafPort* port = mWindow->GetWindowPort())
            for (int32_t v = box.top + 1; v < box.bottom - 1; ++v) column.push_back(port->GetPixel(barColumn, v));
        return column;
    };
    const std::vector<uint32_t> atEnd = bar();

    Click(Point{box.top + 5, barColumn});  // the up arrow
    EXPECT_EQ(text->GetScrollOffset(), end - 12);
    Click(Point{box.top + 18, barColumn});  // the track above the thumb: a page up
    EXPECT_EQ(text->GetScrollOffset(), std::max<SInt32>(0, end - 12 - (visible - 1)));
    EXPECT_TRUE(area->IsTarget()) << "the keys still go to the text area";

    // The caret is still on the last line: the up arrow walks it to the first, and the text
    // follows it to the top.
    for (int i = 0; i < 7; ++i) Key(mWindow, kKeyUpArrow);
    RunPending();
    EXPECT_EQ(text->GetScrollOffset(), 0);
    EXPECT_NE(bar(), atEnd) << "the thumb moved with the text";
}

// A click on a label is a click on its control: the check box its for attribute names
// toggles once a click, the field inside it takes the focus; labels naming each other end.
TEST_F(PageFormsTest, ALabelPassesItsClickToItsControl) {
    LoadPage(
        "<html><body style='margin:0'><form style='margin:0'>"
        "<div style='height:30px'><label for=c>Check it</label></div>"
        "<div style='height:30px'><input type=checkbox id=c name=c></div>"
        "<div style='height:30px'><label>Name <input name=q></label></div>"
        "<div style='height:30px'><label id=a for=b>First</label> <label id=b for=a>Second</label></div>"
        "</form></body></html>");
    Click(Point{8, 10});
    EXPECT_TRUE(Input("c")->IsChecked());
    Click(Point{8, 10});
    EXPECT_FALSE(Input("c")->IsChecked());
    Click(Point{68, 10});
    EXPECT_TRUE(Input("q")->IsTarget());
    Click(Point{98, 10});  // passed to the second label, which passes it back: the first is busy
    EXPECT_FALSE(Input("c")->IsChecked());
}

TEST_F(PageFormsTest, BackToAFormShowsWhatWasTypedAndChosenButNoPassword) {
    Write("second.html", "<html><body><p>Second</p></body></html>");
    LoadPage(
        "<html><body style='margin:0'><form style='margin:0' action='/s' name=f>"
        "<div style='height:30px'><input name=q value=start></div>"
        "<div style='height:30px'><input type=checkbox name=c></div>"
        "<div style='height:30px'><select name=s><option>one<option>two<option>three</select></div>"
        "<div style='height:60px'><textarea name=t></textarea></div>"
        "<div style='height:30px'><input type=password name=p></div>"
        "</form><a href='second.html'>Next page</a></body></html>");
    Click(Point{10, 120});  // past the value's end
    Type(mWindow, " more");
    Click(Point{37, 5});
    static_cast<NodeSelect*>(Control("s"))->ChooseItem(3);
    Click(Point{100, 20});
    ASSERT_TRUE(Control("t")->IsTarget());
    Type(mWindow, "two\rlines");
    Click(Point{160, 20});
    Type(mWindow, "secret");
    RunPending();
    ASSERT_EQ(Value(Control("q")), "start more");
    // Left by the link, returned to by Back.
    Click(Point{185, 10});
    ASSERT_TRUE(WaitFor([&] { return Shown(UrlOf("second.html")); })) << Address();
    mArea->HistoryPrev(1);
    ASSERT_TRUE(WaitFor([&] { return Shown(UrlOf("page.html")); })) << Address();
    EXPECT_EQ(Value(Control("q")), "start more");
    EXPECT_TRUE(Control("c")->IsChecked());
    EXPECT_EQ(static_cast<NodeSelect*>(Control("s"))->GetCurrentItem(), 3);
    EXPECT_EQ(Value(Control("t")), "two\nlines");
    EXPECT_EQ(Value(Control("p")), "");
    // The entry keeps the snapshot as a record of the form: a session file writes it so.
    std::unique_ptr<HistoryForm> form = mArea->GetDocument()->GetFormData(1);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->CountFormElements(), 5);
    EXPECT_EQ(form->GetFormElementPtr(1)->GetContent(), u"start more");
    EXPECT_EQ(form->GetFormElementPtr(5)->GetContent(), u"");
}

// Fill In Forms on a page with no saved forms takes the form data window's personal data: a
// pair's comma-separated names against each control's id, else its name, in any case; the
// last matching pair wins; a file field is never given a path.
TEST_F(PageFormsTest, FillingAPageWithoutSavedFormsTakesThePersonalDataByIdElseName) {
    FormDataList::GetSavedForms().RemoveAll();
    UnicodeList saved;
    saved.Set(&Preferences::sFormGeneralStrings);
    Preferences::sFormGeneralStrings.RemoveAll();
    for (const char* text : {"name, e-mail ,email", "ann@example.org", "City", "Bern", "city", "Basel"})
        Preferences::sFormGeneralStrings.Add(text);
    LoadPage(
        "<html><body><form><input id=EMail name=x><input name=city><input name=emailx>"
        "<input id=nothing name=email><input type=file name=email></form></body></html>");
    EXPECT_EQ(FillInPageForms(*mArea->GetDocument()), 1);
    EXPECT_EQ(Value(Control("x")), "ann@example.org");  // by its id
    EXPECT_EQ(Value(Control("city")), "Basel");         // the later pair
    EXPECT_EQ(Value(Control("emailx")), "");            // a whole name only
    EXPECT_EQ(Value(Control("email")), "");             // its id decides, and a file field stays empty
    Preferences::sFormGeneralStrings.Set(&saved);
}

TEST_F(PageFormsTest, ControlsAreInTabOrderByFormAndTabIndexAndTheWalkLeavesAtBothEnds) {
    // The second form's first control arrives between the first form's.
    LoadPage(
        "<html><body><form id=one><input name=a tabindex=3><input name=b tabindex=1>"
        "<input type=checkbox name=box></form>"
        "<form id=two><input name=c><textarea name=d tabindex=2></textarea><input type=submit name=go>"
        "</form><input name=e form=one></body></html>");
    std::vector<std::string> order;
    for (Node* n : mArea->GetDocument()->GetFormControls())
        order.push_back(UTF16ToUTF8(reinterpret_cast<const char16_t*>(n->GetNameAttribute())));
    EXPECT_EQ(order, (std::vector<std::string>{"box", "b", "a", "c", "go", "d", "e"}));
    // Tab skips what takes no focus; past the last the page lets go, the next Tab starts over.
    Document& page = *mArea->GetDocument();
    std::vector<std::string> walked;
    for (int i = 0; i < 6; ++i) {
        page.SetNextActiveFormElement();
        NodeFormElement* active = page.GetActiveFormElement();
        walked.push_back(active ? UTF16ToUTF8(reinterpret_cast<const char16_t*>(active->GetNameAttribute())) : "-");
    }
    EXPECT_EQ(walked, (std::vector<std::string>{"b", "a", "c", "d", "e", "-"}));
    // Shift-Tab from nowhere leaves at once; the next reaches the last.
    page.SetPrevActiveFormElement();
    EXPECT_EQ(page.GetActiveFormElement(), nullptr);
    page.SetPrevActiveFormElement();
    ASSERT_NE(page.GetActiveFormElement(), nullptr);
    EXPECT_EQ(Value(page.GetActiveFormElement()), "");
    ASSERT_TRUE(page.FocusActiveFormElement());
    EXPECT_TRUE(Control("e")->IsTarget());
}

}  // namespace
