// The edit-field context menu of a page's text fields and text areas: what it offers follows
// the field (its text, its id or name, its selection), and its items edit the field and
// remember its text for the form completion.

#include <gtest/gtest.h>

#include <string>

#include "app/shell/PageContextMenu.h"
#include "browser/controls/ScrapTools.h"
#include "browser/fields/FormTextEditor.h"
#include "document/controller/Document.h"
#include "document/tree/Node.h"
#include "foundation/UnicodeList.h"
#include "foundation/settings/Preferences.h"
#include "platform/framework/LCommander.h"
#include "platform/text/UTF.h"
#include "platform/views/LMenu.h"
#include "tests/browser/BrowserTestSupport.h"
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
    }
    void TearDown() override {
        CloseArea();
        InstallFormTextEditor(false);
        Preferences::sFormStrings.Set(&mFormStrings);
        Preferences::sFormGeneralStrings.Set(&mGeneralStrings);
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

    TemporaryProfile mProfile;
    UnicodeList mFormStrings;
    UnicodeList mGeneralStrings;
};

TEST_F(EditFieldMenuTest, ItOffersWhatTheFieldAllowsAndRemembersItsText) {
    const std::string url = Write("form.html", "<html><body><form><input id=q value='hello'></form>"
                                               "<textarea id=area></textarea></body></html>");
    mArea->Open(CURL(url.c_str()));
    ASSERT_TRUE(WaitUntil([&] { return Address() == UrlOf("form.html") && mArea->GetDocument()->IsLoadComplete(); }));
    Node* field = Element(u"q");
    ASSERT_NE(field, nullptr);
    (void)ScrapTools::PutText(std::string("pasted"));
    // Menu order: cut, copy, paste, delete, select all, remember, remember for the field.
    EXPECT_EQ(Enabled(*field), "- - 14 - 16 474 507");
    ObeyEditField(*field, cmd_SelectAll);
    EXPECT_EQ(Enabled(*field), "12 13 14 15 16 474 507");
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

    // An empty text area: nothing to copy, select or remember; it can take a paste.
    Node* area = Element(u"area");
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(Enabled(*area), "- - 14 - - - -");
}

}  // namespace edit_field_menu_test
