// Form controls in loaded pages: their sizes, values, checked states and choices, and the
// requests their forms build (encodings, charsets, which button is sent), with a fake text
// editor standing in for the browser's.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "document/controller/Document.h"
#include "document/controller/HeadlessPage.h"
#include "document/layout/LayoutObject.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/NodeText.h"
#include "document/tree/forms/NodeForm.h"
#include "document/tree/forms/NodeInput.h"
#include "document/tree/forms/NodeSelect.h"
#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "platform/text/UTF.h"
#include "tests/fakes/FakeFormTextEdit.h"
#include "tests/platform/PinnedFonts.h"
#include "tests/support/LoopbackTCP.h"
#include "tests/support/TemporaryProfile.h"
#include "tests/support/Deadline.h"

namespace {

// Loads small pages from memory and checks their form controls through the document tree, the
// layout boxes and the requests the forms build. A test passes markup to the loader, finds
// controls by id, acts on them with typed keys, clicks or choices, and then reads values or the
// request as one string. Most requests are only built, not sent; two tests submit to scripted
// servers on the local machine and read what arrived. The page and the maker of fake text editors
// belong to the fixture, so each test starts with new ones.
class FormsTest : public ::testing::Test {
protected:
    void SetUp() override { PinTestFonts(); }

    // The body must already be in the bytes of the given charset, as nothing is converted here. A
    // failed ASSERT leaves only this helper, and the calling test goes on.
    void Load(const std::string& body, const char* charset = "utf-8") {
        const std::string markup = "<html><body>" + body + "</body></html>";
        std::string failure;
        // A new address each time: a page is never taken from the cache of an earlier one.
        static int sPages = 0;
        const std::string url = "http://example.org/dir/page" + std::to_string(++sPages) + ".html";
        ASSERT_TRUE(mPage.LoadBytes(url.c_str(), "text/html", charset, std::vector<char>(markup.begin(), markup.end()),
                                    30, failure))
            << failure;
    }
    Node* Root() { return mPage.GetDocument().GetRootNode(); }
    // Collects the text of the node, its descendants and its later siblings. To read one element
    // alone, pass its first child; passing the element itself would also take in what follows it.
    static std::string TreeText(Node* node) {
        std::string out;
        for (; node; node = node->GetNextSibling()) {
            if (node->IsTextNode()) {
                auto* text = static_cast<NodeText*>(node);
                out += UTF16ToUTF8(
                    std::u16string(reinterpret_cast<const char16_t*>(text->GetText()), size_t(text->GetLength())));
            }
            out += TreeText(node->GetFirstChild());
        }
        return out;
    }
    // Compares ids exactly and returns the first match in the walk, the root included. A missing
    // id is recorded as a failure and gives null, which most callers use without a check.
    Node* ById(const char* id) {
        const std::u16string wanted = UTF8ToUTF16(id);
        NodeIterator walk(Root(), nullptr);
        for (Node* n = Root(); n; n = walk.GetNext()) {
            const UniChar* own = n->IsElement() ? n->GetIDAttribute() : nullptr;
            if (own && wanted == reinterpret_cast<const char16_t*>(own)) return n;
        }
        ADD_FAILURE() << "no element " << id;
        return nullptr;
    }
    // These casts are not checked: the id must belong to an element of that kind.
    NodeInput* Input(const char* id) { return static_cast<NodeInput*>(ById(id)); }
    NodeSelect* Select(const char* id) { return static_cast<NodeSelect*>(ById(id)); }
    NodeForm* Form(const char* id) { return static_cast<NodeForm*>(ById(id)); }
    static std::string Value(NodeFormElement* control) {
        const UniChar* value = control->GetValue(nullptr);
        // A control without a value reads as "(null)", so that it can be told from one whose value
        // is empty.
        return value ? UTF16ToUTF8(reinterpret_cast<const char16_t*>(value)) : "(null)";
    }
    // Sends one key press per byte, so the text should be plain ASCII. The cast to unsigned keeps
    // a byte above 127 from turning into a huge message value.
    static void Type(NodeFormElement* control, const std::string& text) {
        for (char c : text) {
            EventRecord key;
            key.what = keyDown;
            key.message = uintptr_t(static_cast<unsigned char>(c));
            control->ProcessKeyPress(key);
        }
    }
    // The request the form builds: the URL, then the post data when it posts.
    static std::string Request(NodeForm* form, NodeFormElement* submitter = nullptr, bool noButton = false) {
        CURL url;
        // The two -1 values stand in for a click position, as no mouse was used. With no submitter
        // the form picks its own button, unless noButton forbids it.
        EXPECT_TRUE(form->GetSubmitData(url, submitter, -1, -1, nullptr, noButton));
        std::string out = url.GetURL() ? url.GetURL() : "";
        // The post data is appended as a C string, so this helper suits only bodies without a zero
        // byte.
        if (url.GetPostData()) out += std::string(" POST ") + url.GetFormEnctype() + " " + url.GetPostData();
        return out;
    }

    // Declared before the page, so it is built first and destroyed last: the fake editors' maker
    // is there for as long as the page is.
    FakeFormTextEditMaker mEditors;
    HeadlessPage mPage{400, 300};
};

TEST_F(FormsTest, ControlsAreSizedByTheirKindAndAttributes) {
    Load(
        "<input id=plain><input id=bogus type=bogus><input id=twenty size=20><input id=zero size=0>"
        "<input id=small size=20 style='font-size:12px'><input id=box type=checkbox size=50>"
        "<input id=radio type=radio><input id=wide style='width:200px'><input id=hidden type=hidden name=h>"
        "<select id=popup><option>One<option>Two</select><select id=list multiple><option>A</select>"
        "<select id=row multiple size=1><option>A</select>");
    long plainWidth = 0, plainHeight = 0;
    Input("plain")->GetDefaultSize(plainWidth, plainHeight);
    // The other sizes are compared with the plain field's, so a width near zero would make those
    // checks worthless.
    EXPECT_GT(plainWidth, 40);
    struct Case {
        const char* id;
        long width, height;  // -1: as the plain text field
    } cases[] = {
        {"bogus", -1, -1}, {"twenty", -1, -1},
        {"zero", -1, -1},  {"small", 12 * 20 / 2 + 4, -1},  // no wider than half the font size per column
        {"box", 18, 13},   {"radio", 18, 13},
        {"hidden", 0, 0},
    };
    // The "small" field works out as 12 * 20 / 2 + 4 = 124 wide. An unknown type and a size of 0
    // both fall back to the plain field, and the size of 50 on the checkbox has no effect.
    for (const Case& c : cases) {
        long width = 0, height = 0;
        static_cast<NodeFormElement*>(ById(c.id))->GetDefaultSize(width, height);
        EXPECT_EQ(width, c.width < 0 ? plainWidth : c.width) << c.id;
        EXPECT_EQ(height, c.height < 0 ? plainHeight : c.height) << c.id;
    }
    // Layout gives each control its own size unless the style sets one.
    EXPECT_EQ(LayoutObject::Of(Input("box"))->ContentWidth(), 18);
    EXPECT_EQ(LayoutObject::Of(Input("plain"))->ContentWidth(), plainWidth);
    // Only the layout box takes the 200 pixels from the style; the boxes of the unstyled controls
    // keep their default sizes.
    EXPECT_EQ(LayoutObject::Of(Input("wide"))->ContentWidth(), 200);
    EXPECT_TRUE(Input("hidden")->IsHidden());

    long popupWidth = 0, popupHeight = 0, listWidth = 0, listHeight = 0, rowWidth = 0, rowHeight = 0;
    Select("popup")->GetDefaultSize(popupWidth, popupHeight);
    Select("list")->GetDefaultSize(listWidth, listHeight);
    Select("row")->GetDefaultSize(rowWidth, rowHeight);
    // All list heights are derived from this row. If the pop-up were 20 high, a row would be 14,
    // the list of four rows 4 * 14 + 4 = 60 and the list of one row 18.
    const long line = popupHeight - 6;    // one row of the pop-up
    EXPECT_EQ(listHeight, 4 * line + 4);  // multiple without size: four rows
    EXPECT_EQ(rowHeight, line + 4);       // multiple with size 1: a list of one row
    // The multiple attribute alone makes it a list box, even with size 1.
    EXPECT_TRUE(Select("row")->IsListBox());
    EXPECT_FALSE(Select("popup")->IsListBox());
}

// An image button's align of left or right floats it to that side of the paragraph, the
// text beside it; a text field keeps its place in the line whatever its align.
TEST_F(FormsTest, AnImageButtonFloatsToTheSideItsAlignNames) {
    Load(
        "<p id=p>Words <input type=image id=right align=right width=50 height=40>"
        "<input type=image id=left align=left width=30 height=20><input id=text align=right> more</p>");
    const LayoutObject* paragraph = LayoutObject::Of(ById("p"));
    ASSERT_NE(paragraph, nullptr);
    // Adds the box's offset to its own left edge, so that edges of boxes in different containers
    // can be compared. An element without a layout box gives -1.
    const auto left = [](Node* node) {
        LayoutObject* box = LayoutObject::Of(node);
        return box ? box->GetHorizontalOffset(true) + box->GetLeft() : -1;
    };
    const auto right = [](Node* node) {
        LayoutObject* box = LayoutObject::Of(node);
        return box ? box->GetHorizontalOffset(true) + box->GetRight() : -1;
    };
    LayoutObject* rightBox = LayoutObject::Of(Input("right"));
    LayoutObject* leftBox = LayoutObject::Of(Input("left"));
    ASSERT_TRUE(rightBox && leftBox);
    EXPECT_TRUE(rightBox->IsFloating());
    EXPECT_TRUE(leftBox->IsFloating());
    // Both floats must touch the paragraph's own edges, whatever the order of the buttons in the
    // markup: the right one comes first there.
    EXPECT_EQ(right(Input("right")), right(ById("p")));
    EXPECT_EQ(left(Input("left")), left(ById("p")));
    EXPECT_FALSE(LayoutObject::Of(Input("text"))->IsFloating());
    // The left picture is 30 wide, so the text field has to begin beyond its right edge.
    EXPECT_GT(left(Input("text")), left(Input("left")) + 30) << "the line starts past the left picture";
}

TEST_F(FormsTest, TypedTextIsTheValueAndResetBringsBackTheMarkup) {
    Load(
        "<form id=f><input id=t name=t value=start maxlength=8><input id=p type=password name=p>"
        "<input id=c type=checkbox name=c checked><input id=r1 type=radio name=r value=1>"
        "<input id=r2 type=radio name=r value=2 checked>"
        "<select id=s name=s><option>A<option selected>B</select></form>");
    NodeInput* text = Input("t");
    ASSERT_NE(text->GetTextField(), nullptr);
    EXPECT_EQ(Value(text), "start");
    Type(text, "!!!!!");  // three fit
    EXPECT_EQ(Value(text), "start!!!");
    EXPECT_TRUE(text->HasControlFlag(NodeFormElement::kControlContentChanged));
    // The cast to the fake editor gives access to the options the control was created with, here
    // that it hides its text.
    auto* password = static_cast<FakeFormTextEdit*>(Input("p")->GetTextField());
    ASSERT_NE(password, nullptr);
    EXPECT_TRUE(password->Options().password);
    Type(Input("p"), "s3cret");
    EXPECT_EQ(Value(Input("p")), "s3cret");

    // From here each control is moved away from its markup state, so that the reset below has
    // something to undo in all of them.
    Input("c")->ClickInside(0, 0);
    Input("r1")->ClickInside(0, 0);
    // Items count from 1, so this picks A in place of the preselected B.
    Select("s")->ChooseItem(1);
    EXPECT_FALSE(Input("c")->IsChecked());
    EXPECT_TRUE(Input("r1")->IsChecked());
    EXPECT_FALSE(Input("r2")->IsChecked());
    EXPECT_EQ(Value(Select("s")), "A");

    // The password input has no value in the markup and therefore becomes empty, while the text
    // field returns to "start". The radio group has to move back as a pair: r2 on and r1 off.
    Form("f")->Reset();
    EXPECT_EQ(Value(text), "start");
    EXPECT_EQ(Value(Input("p")), "");
    EXPECT_TRUE(Input("c")->IsChecked());
    EXPECT_FALSE(Input("r1")->IsChecked());
    EXPECT_TRUE(Input("r2")->IsChecked());
    EXPECT_EQ(Value(Select("s")), "B");
}

TEST_F(FormsTest, OneRadioButtonOfANameIsChecked) {
    // Parsing: the last checked one of a form wins. Clicking: the group is the form's (the
    // other form keeps its choice) and names match without case.
    Load(
        "<form><input id=a1 type=radio name=A checked><input id=a2 type=radio name=A checked>"
        "<input id=a3 type=radio name=A checked><input id=a4 type=radio name=a></form>"
        "<form><input id=b type=radio name=a></form><input id=c type=checkbox>");
    // All of a1, a2 and a3 are marked as checked, and each later one takes the check from the one
    // before.
    EXPECT_FALSE(Input("a1")->IsChecked());
    EXPECT_FALSE(Input("a2")->IsChecked());
    EXPECT_TRUE(Input("a3")->IsChecked());
    // This button has the same name as the group in the first form, apart from case, yet a3 must
    // stay checked because the forms differ.
    Input("b")->ClickInside(0, 0);
    EXPECT_TRUE(Input("b")->IsChecked());
    EXPECT_TRUE(Input("a3")->IsChecked());
    // The name is "a" while the others have "A"; a3 losing its check shows that they are one
    // group.
    Input("a4")->ClickInside(0, 0);
    EXPECT_TRUE(Input("a4")->IsChecked());
    EXPECT_FALSE(Input("a3")->IsChecked());
    EXPECT_TRUE(Input("b")->IsChecked());
    Input("b")->ClickInside(0, 0);  // a checked radio button stays checked
    EXPECT_TRUE(Input("b")->IsChecked());
    // Unlike a radio button, a checkbox toggles, so two clicks bring it back to unchecked.
    Input("c")->ClickInside(0, 0);
    Input("c")->ClickInside(0, 0);
    EXPECT_FALSE(Input("c")->IsChecked());
}

TEST_F(FormsTest, SelectionListsTakeTheirItemsFromTheMarkup) {
    Load(
        "<select id=two><option selected>X<option selected>Y</select>"
        "<select id=text name=t><option>  A   B </option><option value=''>empty</option></select>"
        "<select id=first><option disabled>no<option>yes</select>"
        "<select id=multi name=m multiple><option selected value=1>1<option value=2>2"
        "<option selected disabled value=3>3<option selected value=4>4</select>");
    EXPECT_EQ(Value(Select("two")), "Y");  // the later selected wins
    // An option without a value attribute uses its text, with the outer spaces removed and the
    // inner ones reduced to one.
    EXPECT_EQ(Value(Select("text")), "A B");
    Select("text")->ChooseItem(2);
    EXPECT_EQ(Value(Select("text")), "");  // an empty value, not the text
    // With nothing marked as selected, the first option that is not disabled becomes the choice.
    EXPECT_EQ(Value(Select("first")), "yes");
    Select("first")->ChooseItem(1);  // disabled: not choosable
    EXPECT_EQ(Value(Select("first")), "yes");

    NodeSelect* multi = Select("multi");
    NodeFormElement* submitter = nullptr;
    // Option 3 is selected in the markup but disabled, so it is not sent. Each remaining choice
    // gives its own pair under the same name.
    EXPECT_EQ(multi->GetSubmitData(&submitter, -1, -1, NodeFormElement::kMethodURLEncoded, false), "m=1&m=4");
    // Rows count from 1, and the second argument holds the modifier keys, 0 for none.
    multi->ClickRow(2, 0);  // a plain click selects the row alone
    EXPECT_EQ(multi->GetSubmitData(&submitter, -1, -1, NodeFormElement::kMethodURLEncoded, false), "m=2");
    multi->ClickRow(4, cmdKey);  // Command adds a row
    EXPECT_EQ(multi->GetSubmitData(&submitter, -1, -1, NodeFormElement::kMethodURLEncoded, false), "m=2&m=4");
    // The range covers rows 1 to 4 without the disabled row 3, which leaves 1, 2 and 4.
    multi->ClickRow(1, shiftKey);  // Shift: the range from the anchor, the disabled row left out
    EXPECT_EQ(multi->GetSubmitData(&submitter, -1, -1, NodeFormElement::kMethodURLEncoded, false), "m=1&m=2&m=4");
}

TEST_F(FormsTest, AGetFormSendsItsSuccessfulControlsAsTheQuery) {
    // The controls cover the cases that must stay out of the query: an unchecked box, disabled
    // controls, and reset and plain buttons. The query already in the action is there to be
    // replaced.
    Load(
        "<form id=f action='search?old=1'><input id=q name=q><input type=checkbox name=c checked>"
        "<input type=checkbox name=u><input type=hidden name=h value=v><input name=d value=x disabled>"
        "<input type=submit id=go name=go value=Go><input type=submit id=two name=two>"
        "<input type=reset name=r><input type=button name=b value=B>"
        "<select name=s disabled><option>A</select><input type=image id=img></form>");
    // The space and the ampersand show the encoding: they become + and %26, so the typed text
    // can't be mistaken for a second field.
    Type(Input("q"), "a b&c");
    // Return: the first submit button; a click: that button; a script's submit: none.
    EXPECT_EQ(Request(Form("f")), "http://example.org/dir/search?q=a+b%26c&c=on&h=v&go=Go");
    // A submit button without a value sends "Submit", just as the checked box without one sends
    // "on".
    EXPECT_EQ(Request(Form("f"), Input("two")), "http://example.org/dir/search?q=a+b%26c&c=on&h=v&two=Submit");
    EXPECT_EQ(Request(Form("f"), nullptr, true), "http://example.org/dir/search?q=a+b%26c&c=on&h=v");
    // The image button has no name, so its coordinates go out as plain x and y. The position of -1
    // passed by the helper comes out as 1.
    EXPECT_EQ(Request(Form("f"), Input("img")), "http://example.org/dir/search?q=a+b%26c&c=on&h=v&x=1&y=1");
}

TEST_F(FormsTest, ValuesAreSentInTheCharsetOfThePageOrTheForm) {
    // The same letter is two bytes in UTF-8, C3 A9, and one byte in ISO-8859-1, E9, so the query
    // shows which charset was used.
    const std::string field = "<input id=e name=e value='\xC3\xA9'>";
    struct Case {
        const char* charset;
        const char* accept;  // the form's accept-charset, or null
        const char* query;
    } cases[] = {
        {"utf-8", nullptr, "e=%C3%A9"},
        {"iso-8859-1", nullptr, "e=%E9"},
        {"iso-8859-1", "utf-8", "e=%C3%A9"},
    };
    // In the third row the page is ISO-8859-1 but the form accepts UTF-8: the byte E9 is read as
    // the letter and sent as C3 A9, so the form's charset goes before the page's.
    for (const Case& c : cases) {
        std::string markup =
            std::string("<form id=f action=x") + (c.accept ? std::string(" accept-charset=") + c.accept : "") + ">";
        // The page's bytes are in its own charset.
        markup += c.charset == std::string("utf-8") ? field : "<input id=e name=e value='\xE9'>";
        Load(markup + "</form>", c.charset);
        EXPECT_EQ(Request(Form("f")), std::string("http://example.org/dir/x?") + c.query) << c.charset;
    }
}

TEST_F(FormsTest, APostFormEncodesByItsEnctype) {
    // The attributes are pasted into the form tag as they stand. The row with the file input uses
    // this to close the form tag early and open an input, which the pasted-on bracket then closes.
    struct Case {
        const char* attributes;
        const char* expected;
    } cases[] = {
        {"method=POST", "http://example.org/dir/p POST application/x-www-form-urlencoded a=1&t=x%0D%0Ay"},
        {"method=post enctype=Text/plain", "http://example.org/dir/p POST text/plain a=1\r\nt=x\r\ny"},
        {"method=post enctype=multipart/form-data",
         "http://example.org/dir/p POST multipart/form-data; boundary=----gB7hgPZqhx86 "
         "------gB7hgPZqhx86\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n"
         "------gB7hgPZqhx86\r\nContent-Disposition: form-data; name=\"t\"\r\n\r\nx\r\ny\r\n------gB7hgPZqhx86--\r\n"},
        // A file input makes any form multipart and posted; no file is chosen.
        {"method=get><input type=file name=f",
         "http://example.org/dir/p POST multipart/form-data; boundary=----gB7hgPZqhx86 "
         "------gB7hgPZqhx86\r\nContent-Disposition: form-data; name=\"f\"; filename=\"\"\r\n\r\n\r\n"
         "------gB7hgPZqhx86\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n"
         "------gB7hgPZqhx86\r\nContent-Disposition: form-data; name=\"t\"\r\n\r\nx\r\ny\r\n"
         "------gB7hgPZqhx86--\r\n"},
    };
    for (const Case& c : cases) {
        Load(std::string("<form id=f action=p ") + c.attributes + "><input name=a value=1><input id=t name=t></form>");
        // The lone line feed must leave as a carriage return and line feed in every encoding: as
        // %0D%0A when URL-encoded, and as the two raw bytes in text/plain and multipart.
        Input("t")->SetValue(reinterpret_cast<const UniChar*>(u"x\ny"));
        EXPECT_EQ(Request(Form("f")), c.expected) << c.attributes;
    }
}

TEST_F(FormsTest, ASubmittedPostReachesTheServer) {
    // The server has to exist before the page is loaded, because its port is part of the form's
    // action.
    ScriptedServer server({"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<p>thanks"}, true);
    Load("<form id=f method=post action='http://127.0.0.1:" + std::to_string(server.Port()) +
         "/post'><input id=q name=q><input type=password id=p name=p></form>");
    Type(Input("q"), "hello world");
    Type(Input("p"), "pw");
    Form("f")->Submit(nullptr, -1, -1);
    Document& document = mPage.GetDocument();
    // The result of the wait is not checked; after a timeout, the checks on the request below
    // would show what is missing.
    HeadlessPage::PumpUntil([&] { return !document.IsLoading() && document.IsLoadComplete(); }, TestDeadline().count());
    const std::string request = server.Request();
    // The minor HTTP version is left open, so the check doesn't depend on which one the client
    // sends.
    EXPECT_EQ(request.rfind("POST /post HTTP/1.", 0), 0u) << request;
    EXPECT_NE(request.find("Content-Type: application/x-www-form-urlencoded\r\n"), std::string::npos) << request;
    // Matching at the end, from the blank line on, shows that the body holds exactly the two
    // fields and nothing after them.
    EXPECT_TRUE(request.ends_with("\r\n\r\nq=hello+world&p=pw")) << request;
}

// A GET form puts its password in the URL: the server gets it, and so does the Referer of the
// next page's request, but the traffic log writes neither the password nor the user-info's.
TEST_F(FormsTest, APasswordSentInTheURLStaysOutOfTheTrafficLog) {
    TemporaryProfile profile;
    const std::string path = profile.GetPath() + "/traffic.log";
    // Creates the log as an empty file before recording is turned on.
    std::ofstream(path) << "";
    // Puts both settings back on any way out of the test, a failed ASSERT included. It is declared
    // after the profile, so the log path is restored before the profile is destroyed.
    struct Restore {
        UInt8 on = Preferences::sProtocolFile;
        FSSpec path = Preferences::sProtocolFilePath;
        ~Restore() {
            Preferences::sProtocolFile = on;
            Preferences::sProtocolFilePath = path;
        }
    } restore;
    Preferences::sProtocolFile = 1;
    Preferences::sProtocolFilePath = FSSpec(path);

    // This server is made first because the page served by the login server contains its address.
    ScriptedServer next({"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<p>next"}, true);
    const std::string nextURL = "http://127.0.0.1:" + std::to_string(next.Port()) + "/next";
    ScriptedServer login(
        {"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<form id=g action='" + nextURL + "'></form>"}, true);
    const std::string host = "127.0.0.1:" + std::to_string(login.Port());
    // Two secrets are in play: the user-info password in the action and the one typed into the
    // form. The log has to hide both.
    Load("<form id=f action='http://bob:hunter2@" + host +
         "/login'><input id=u name=user><input type=password id=p name=pw></form>");
    Type(Input("u"), "alice");
    Type(Input("p"), "s3cret");
    Document& document = mPage.GetDocument();
    // Waiting for a finished load is not enough, since the page being left is finished too. The
    // address must also contain the expected path.
    auto loaded = [&](const char* path) {
        return HeadlessPage::PumpUntil(
            [&] {
                return !document.IsLoading() && document.IsLoadComplete() && document.GetPageURL() &&
                       std::strstr(document.GetPageURL(), path) != nullptr;
            },
            60);
    };
    // The form names no method, so it is sent as GET and its fields end up in the address.
    Form("f")->Submit(nullptr, -1, -1);
    ASSERT_TRUE(loaded("/login?"));
    // The served form has no fields; it is submitted only to make a second request that carries a
    // Referer.
    Form("g")->Submit(nullptr, -1, -1);
    ASSERT_TRUE(loaded("/next"));

    const std::string sent = "/login?user=alice&pw=s3cret";
    // The server must get the real password: hiding it is a matter for the log and must not change
    // the request.
    EXPECT_EQ(login.Request().rfind("GET " + sent + " HTTP/1.", 0), 0u);
    // The expected Referer keeps the query but has no "bob:hunter2@" before the host.
    EXPECT_NE(next.Request().find("\r\nReferer: http://" + host + sent + "\r\n"), std::string::npos);
    std::ifstream in(path, std::ios::binary);
    const std::string log{std::istreambuf_iterator<char>(in), {}};
    // Only the value after "pw=" is replaced, while the user name stays readable. Both the request
    // line and the Referer must be masked, as both contain the address.
    for (const std::string& expected : {std::string("GET /login?user=alice&pw=[not recorded] HTTP/1."),
                                        "\r\nReferer: http://" + host + "/login?user=alice&pw=[not recorded]\r\n"})
        EXPECT_NE(log.find(expected), std::string::npos) << expected << " in\n" << log;
    // Searches the whole log, so that a secret written in some other place would be caught as
    // well.
    EXPECT_EQ(log.find("s3cret"), std::string::npos) << log;
    EXPECT_EQ(log.find("hunter2"), std::string::npos) << log;
}

TEST_F(FormsTest, ATextAreaHoldsItsTextContentAndSendsLineBreaksEncoded) {
    Load(
        "<form id=f action=x><textarea id=t name=t rows=2 cols=10>\nline one\nline two</textarea>"
        "<textarea id=big rows=4 cols=10></textarea><textarea id=none name=n disabled>x</textarea></form> after");
    auto* area = static_cast<NodeFormElement*>(ById("t"));
    ASSERT_NE(area->GetTextField(), nullptr);
    EXPECT_FALSE(static_cast<FakeFormTextEdit*>(area->GetTextField())->Options().singleLine);
    EXPECT_EQ(Value(area), "line one\nline two");  // the line break after the start tag is dropped
    long width = 0, height = 0, bigWidth = 0, bigHeight = 0;
    area->GetDefaultSize(width, height);
    static_cast<NodeFormElement*>(ById("big"))->GetDefaultSize(bigWidth, bigHeight);
    EXPECT_EQ(width, bigWidth);
    // Taking off the fixed 4 pixels leaves the rows alone, and four rows must be twice as high as
    // two. With rows of 14 the heights would be 60 and 32, and 56 = 2 * 28.
    EXPECT_EQ(bigHeight - 4, 2 * (height - 4));  // rows of one height each
    Type(area, "!");
    // The line feed is sent as %0D%0A and the typed mark as %21. The second area has no name and
    // the third is disabled, so neither appears.
    EXPECT_EQ(Request(Form("f")), "http://example.org/dir/x?t=line+one%0D%0Aline+two%21");
    Form("f")->Reset();
    EXPECT_EQ(Value(area), "line one\nline two");
    // The text nodes from the markup remain in the tree after typing and reset. The "x" of the
    // disabled area follows directly because the area between them is empty.
    EXPECT_TRUE(TreeText(Root()).ends_with("line twox after"));
}

TEST_F(FormsTest, ASelectsEndClosesTheOptionLeftOpen) {
    // The page goes on after the select, not inside its last option.
    Load("x <select id=s><option>A</select> after <button id=b><b>B</button> end");
    // Had the option stayed open, the text after the select would be inside it and show up here.
    EXPECT_EQ(TreeText(Select("s")->GetFirstChild()), "A");
    // The bold element is left open on purpose: the end of the button must close it, so that "
    // end" stays outside.
    EXPECT_EQ(TreeText(ById("b")->GetFirstChild()), "B");
    // Reading the whole tree shows that no text was lost or moved while the open elements were
    // closed.
    EXPECT_EQ(TreeText(Root()), "x A after B end");
}

}  // namespace
