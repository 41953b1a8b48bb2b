// The edit-field context menu of a page's text fields and text areas: what it offers follows
// the field (its text, its id or name, its selection), and its items edit the field and
// remember its text for the form completion.

#include <gtest/gtest.h>

#include <string>

#include "app/shell/PageContextMenu.h"
#include "browser/controls/ScrapTools.h"
#include "browser/search/INSearchList.h"
#include "browser/window/WindowTools.h"
#include "browser/fields/FormTextEditor.h"
#include "document/controller/Document.h"
#include "document/tree/Node.h"
#include "foundation/StringList.h"
#include "foundation/UnicodeList.h"
#include "foundation/settings/Preferences.h"
#include "platform/framework/LCommander.h"
#include "platform/text/UTF.h"
#include "platform/views/LMenu.h"
#include "tests/support/BrowserUI.h"
#include "tests/support/DialogUser.h"
#include "tests/support/TemporaryProfile.h"

namespace edit_field_menu_test {

using namespace PageContextMenu;

class EditFieldMenuTest : public PageAreaTest<> {
protected:
    void SetUp() override {
        PageAreaTest::SetUp();
        InstallFormTextEditor(true);
        OpenArea(400, 300);
        mFormStrings.Set(&Preferences::sFormStrings);
        mGeneralStrings.Set(&Preferences::sFormGeneralStrings);
        mEngines.Set(INSearchList());
    }
    void TearDown() override {
        CloseArea();
        InstallFormTextEditor(false);
        Preferences::sFormStrings.Set(&mFormStrings);
        Preferences::sFormGeneralStrings.Set(&mGeneralStrings);
        INSearchList().Set(mEngines);
        PageAreaTest::TearDown();
    }
    Node* Element(const char16_t* id) {
        return mArea->GetDocument()->GetElementByIDOnly(reinterpret_cast<const UniChar*>(id));
    }
    // The enabled items of the field's menu by command, "-" for a disabled one.
    static std::string Enabled(Node& field) {
        const std::unique_ptr<LMenu> menu = BuildEditField(field);
        if (!menu) return "(no menu)";
        std::string out;
        for (SInt16 i = 1; i <= menu->CountItems(); ++i) {
            const SMenuItem* item = menu->GetItem(i);
            // Undo follows the editor's own history, which a page's value may start.
            if (item->IsSeparator() || item->command == cmd_Undo) continue;
            out += (out.empty() ? "" : " ") + (item->enabled ? std::to_string(item->command) : std::string("-"));
        }
        return out;
    }
    static std::string Last(const UnicodeList& list) {
        const UniChar* text = list.Count() > 0 ? list.Get(UInt16(list.Count())) : nullptr;
        return text ? UTF16ToUTF8(std::u16string(reinterpret_cast<const char16_t*>(text))) : "";
    }

    // The form-search dialog answered: the shortcut letter typed, then Return (or Escape).
    DialogUser AnswerFormSearch(const char* shortcut, int32_t key = kKeyReturn) {
        return DialogUser(157, [this, shortcut, key](LWindow& w) {
            WindowTools::SetText(&w, 6, shortcut);
            mDisplay->PostKey(w.GetDisplayWindow(), key);
        });
    }

    TemporaryProfile mProfile;
    StringList mEngineList;
    INSearchList mEngines{mEngineList};
    UnicodeList mFormStrings;
    UnicodeList mGeneralStrings;
};

TEST_F(EditFieldMenuTest, ItOffersWhatTheFieldAllowsAndRemembersItsText) {
    const std::string url = Write("form.html",
                                  "<html><body><form><input id=q value='hello'></form>"
                                  "<textarea id=area></textarea></body></html>");
    mArea->Open(CURL(url.c_str()));
    ASSERT_TRUE(WaitUntil([&] { return Address() == UrlOf("form.html") && mArea->GetDocument()->IsLoadComplete(); }));
    Node* field = Element(u"q");
    ASSERT_NE(field, nullptr);
    (void)ScrapTools::PutText(std::string("pasted"));
    // Menu order: cut, copy, paste, delete, select all, add the form as a search engine,
    // remember, remember for the field.
    EXPECT_EQ(Enabled(*field), "- - 14 - 16 473 474 507");
    ObeyEditField(*field, cmd_SelectAll);
    EXPECT_EQ(Enabled(*field), "12 13 14 15 16 473 474 507");
    ObeyEditField(*field, cmd_Copy);
    EXPECT_EQ(ScrapTools::GetText(), "hello");

    const long before = long(Preferences::sFormStrings.Count());
    ObeyEditField(*field, kRememberText);
    ObeyEditField(*field, kRememberText);  // once only
    EXPECT_EQ(long(Preferences::sFormStrings.Count()), before + 1);
    EXPECT_EQ(Last(Preferences::sFormStrings), "hello");
    ObeyEditField(*field, kRememberNamedText);
    const UInt16 count = UInt16(Preferences::sFormGeneralStrings.Count());
    ASSERT_GE(count, 2);
    Str255 name{};
    ASSERT_TRUE(Preferences::sFormGeneralStrings.Get(UInt16(count - 1), name));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name + 1), name[0]), "q");
    EXPECT_EQ(Last(Preferences::sFormGeneralStrings), "hello");

    // An empty text area outside a form: nothing to copy, select or remember, no form to
    // search with; it can take a paste.
    Node* area = Element(u"area");
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(Enabled(*area), "- - 14 - - - - -");
}

// A field's form becomes a search engine: the request the form makes with the field's piece
// last and empty (what the user typed is not kept), named in the form-search dialog, the
// page's UTF-8 marked in the name's shortcut. A cancelled dialog adds nothing, nor does a form
// with a password field.
TEST_F(EditFieldMenuTest, AddsTheFieldsFormAsASearchEngine) {
    const std::string url = Write("search.html",
                                  "<html><head><meta charset=utf-8></head><body>"
                                  "<form action='http://find.example/go'>"
                                  "<input type=hidden name=lang value=en><input id=q name=q value=typed>"
                                  "<input name=n value=10></form>"
                                  "<form action='http://find.example/post' method=post>"
                                  "<input id=p name=p><input type=hidden name=k value=v></form>"
                                  "<form action='http://find.example/login'><input id=user name=u>"
                                  "<input type=password name=secret value=hidden></form>"
                                  "</body></html>");
    mArea->Open(CURL(url.c_str()));
    ASSERT_TRUE(WaitUntil([&] { return Address() == UrlOf("search.html") && mArea->GetDocument()->IsLoadComplete(); }));
    INSearchList engines;
    const UInt16 before = engines.Count();
    {
        DialogUser user = AnswerFormSearch("f");
        ObeyEditField(*Element(u"q"), kAddFormSearch);
        EXPECT_TRUE(user.Answered());
    }
    SearchEngine added;
    ASSERT_EQ(engines.Count(), before + 1);
    ASSERT_TRUE(engines.Get(UInt16(before + 1), added));
    EXPECT_EQ(added.name, "{f}find.example");
    EXPECT_EQ(added.urlPrefix, "http://find.example/go?lang=en&n=10&q=");
    EXPECT_EQ(added.postPrefix, "");
    {
        DialogUser user = AnswerFormSearch("");
        ObeyEditField(*Element(u"p"), kAddFormSearch);
    }
    ASSERT_EQ(engines.Count(), before + 2);
    ASSERT_TRUE(engines.Get(UInt16(before + 2), added));
    EXPECT_EQ(added.name, "{ }find.example");
    EXPECT_EQ(added.urlPrefix, "http://find.example/post");
    EXPECT_EQ(added.postPrefix, "k=v&p=");
    {
        DialogUser user = AnswerFormSearch("x", kKeyEscape);
        ObeyEditField(*Element(u"q"), kAddFormSearch);
    }
    EXPECT_EQ(engines.Count(), before + 2);
    // A form with a password field would keep its text in the settings: it is refused, said
    // in an alert.
    DialogUser alert(156, [this](LWindow& w) { mDisplay->PostKey(w.GetDisplayWindow(), kKeyReturn); });
    ObeyEditField(*Element(u"user"), kAddFormSearch);
    EXPECT_TRUE(alert.Answered());
    EXPECT_EQ(engines.Count(), before + 2);
}

}  // namespace edit_field_menu_test
