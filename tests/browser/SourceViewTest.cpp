// The source window on the headless display: line ends and display lines, the colouring of
// tags, comments and declarations, the token a line and column select, copying, and a page's
// source shown from its bytes in its charset.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "browser/controls/ScrapTools.h"
#include "browser/fields/CSourceTextField.h"
#include "browser/fields/CSourceWindow.h"
#include "browser/page/BrowserArea.h"
#include "browser/window/BrowserWindow.h"
#include "document/controller/Document.h"
#include "document/controller/DocumentServices.h"
#include "foundation/settings/Preferences.h"
#include "platform/framework/LCommander.h"
#include "platform/text/UTF.h"
#include "tests/support/BrowserUI.h"
#include "tests/support/HeadlessUI.h"

namespace {

class SourceViewTest : public HeadlessUITest {
protected:
    void TearDown() override {
        Preferences::sSourceUseColors = 1;
        HeadlessUITest::TearDown();
    }
    // A source window showing the text, coloured to its end.
    CSourceTextField& Show(const std::u16string& inText, SInt32 inLine = 0, SInt32 inColumn = 0) {
        mText = inText;
        CSourceWindow* window = CSourceWindow::OpenOnce(mApp.get());
        window->SetContent(reinterpret_cast<const UniChar*>(mText.data()), SInt32(mText.size()), inLine, inColumn);
        CSourceTextField& field = *window->GetTextField();
        for (int i = 0; i < 1000 && !field.IsColoured(); ++i) mApp->ProcessNextEvent();
        return field;
    }
    std::u16string mText;
};

TEST_F(SourceViewTest, LineEndsAndLongLinesMakeDisplayLines) {
    CSourceTextField& field = Show(u"one\r\ntwo\nthree\r" + std::u16string(350, u'x'));
    // CRLF: a space and a carriage return; a line feed alone: a carriage return.
    EXPECT_EQ(field.GetText().substr(0, 15), u"one \rtwo\rthree\r");
    ASSERT_EQ(field.CountDisplayLines(), 5);
    const SInt32 ends[] = {5, 9, 15, 15 + 300, 15 + 350};
    for (SInt32 i = 0; i < 5; ++i) EXPECT_EQ(field.GetDisplayLineEnd(i), ends[i]) << "line " << i;
}

TEST_F(SourceViewTest, TagsCommentsAndDeclarationsAreColouredApart) {
    const std::u16string text = u"<!DOCTYPE x><?xml y?>a<3 b</p><!-- c > d -- >e<p class=\"z\">";
    CSourceTextField& field = Show(text);
    ASSERT_TRUE(field.IsColoured());
    using K = CSourceTextField::ETokenKind;
    const struct {
        std::u16string_view at;
        K kind;
    } cases[] = {
        {u"<!DOCTYPE", K::kDeclaration},
        {u"<?xml", K::kDeclaration},
        {u"a<3", K::kText},
        {u"<3", K::kText},
        {u"</p>", K::kTag},
        {u"> d", K::kComment},
        {u"-- >", K::kComment},
        {u"e<p", K::kText},
        {u"class", K::kTag},
    };
    for (const auto& c : cases) {
        const size_t at = text.find(c.at);
        SCOPED_TRACE(UTF16ToUTF8(c.at));
        ASSERT_NE(at, std::u16string::npos);
        EXPECT_EQ(field.GetTokenKind(SInt32(at)), c.kind);
    }
    // The comment's ">" before its two hyphens does not end it; the one after them does.
    EXPECT_EQ(field.GetTokenKind(SInt32(text.find(u"e<p"))), K::kText);
}

TEST_F(SourceViewTest, WithoutColoursEverythingIsText) {
    Preferences::sSourceUseColors = 0;
    CSourceTextField& field = Show(u"<p>text<!-- c --></p>");
    for (SInt32 i = 0; i < SInt32(field.GetText().size()); ++i)
        EXPECT_EQ(field.GetTokenKind(i), CSourceTextField::kText) << i;
}

// Line 2 of the text starts after the first line's end; columns count from there, and the
// character before the column decides what is selected.
TEST_F(SourceViewTest, ALineAndColumnSelectTheTokenThere) {
    const std::u16string text = u"<html>\n<body class=\"main page\" id='x'>\nsome words; color: red}\n";
    const struct {
        const char* what;
        SInt32 line, column;
        std::u16string selected;
    } cases[] = {
        {"a tag from its start", 2, 2, u"<body class=\"main page\" id='x'>"},
        {"a word with the blank before it", 2, 9, u" class"},
        {"a quoted value from its quote", 2, 14, u"\"main page\""},
        {"an apostrophe value", 2, 29, u"'x'"},
        {"a tag's name up to its end", 1, 3, u"<html"},
        {"a word before a blank", 3, 12, u"words;"},
        {"a value before a brace", 3, 23, u"red"},
        {"no place at all", 0, 0, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CSourceTextField& field = Show(text, c.line, c.column);
        EXPECT_EQ(field.GetText().substr(size_t(field.GetSelectionStart()),
                                         size_t(field.GetSelectionEnd() - field.GetSelectionStart())),
                  c.selected);
    }
}

TEST_F(SourceViewTest, SelectAllThenCopyPutsTheWholeTextAndCopyNeedsASelection) {
    CSourceTextField& field = Show(u"<p>caf\u00e9</p>");
    (void)ScrapTools::PutText(std::string("before"));
    bool enabled = true, usesMark = false;
    UInt16 mark = 0;
    Str255 name{};
    field.FindCommandStatus(cmd_Copy, enabled, usesMark, mark, name);
    EXPECT_FALSE(enabled);
    field.ObeyCommand(cmd_Copy);
    EXPECT_EQ(ScrapTools::GetText(), "before");
    field.ObeyCommand(cmd_SelectAll);
    field.ObeyCommand(cmd_Copy);
    EXPECT_EQ(ScrapTools::GetText(), "<p>caf\xc3\xa9</p>");
}

// The page's bytes in its charset: a Latin-1 page's e-acute is one byte, shown as the letter.
class PageSourceTest : public PageAreaTest<> {
protected:
    void SetUp() override {
        PageAreaTest::SetUp();
        InstallBrowserWindowServices(true);
        OpenArea(400, 300);
    }
    void TearDown() override {
        for (bool found = true; found;) {
            found = false;
            for (LWindow* w : LWindow::GetWindowList())
                if (dynamic_cast<CSourceWindow*>(w)) {
                    delete w;
                    found = true;
                    break;
                }
        }
        CloseArea();
        InstallBrowserWindowServices(false);
        PageAreaTest::TearDown();
    }
};

TEST_F(PageSourceTest, ThePageSourceShowsItsBytesInItsCharset) {
    const std::string url = Write("latin.html",
                                  "<html><head><meta charset=\"iso-8859-1\"><title>Caf\xe9</title></head>"
                                  "<body>caf\xe9</body></html>");
    mArea->Open(CURL(url.c_str()));
    ASSERT_TRUE(WaitUntil([&] { return Address() == UrlOf("latin.html") && mArea->GetDocument()->IsLoadComplete(); }))
        << Address();
    ASSERT_TRUE(ShowDocumentSource(*mArea->GetDocument(), 0, 0));
    CSourceWindow* window = nullptr;
    for (LWindow* w : LWindow::GetWindowList())
        if (auto* source = dynamic_cast<CSourceWindow*>(w)) window = source;
    ASSERT_NE(window, nullptr) << "no source window opened";
    EXPECT_NE(window->GetTextField()->GetText().find(u"<body>caf\u00e9</body>"), std::u16string::npos);
    // Asked again, the one window shows it again.
    ASSERT_TRUE(ShowDocumentSource(*mArea->GetDocument(), 0, 0));
    int windows = 0;
    for (LWindow* w : LWindow::GetWindowList()) windows += dynamic_cast<CSourceWindow*>(w) != nullptr;
    EXPECT_EQ(windows, 1);
}

}  // namespace
