// A page's text field in the running program: its selected text dragged out with the mouse
// lands in another field of the page (the page opens nothing for it), and a password field's
// selection is never dragged.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "browser/page/BrowserArea.h"
#include "browser/window/BrowserWindow.h"
#include "document/controller/Document.h"
#include "document/tree/forms/NodeFormElement.h"
#include "net/url/CURL.h"
#include "platform/text/UTF.h"
#include "tests/support/ProgramInProcess.h"

namespace field_selection_drag_test {

class FieldSelectionDragTest : public ProgramInProcessTest {
protected:
    NodeFormElement* Control(Document* inPage, const std::string& inName) {
        for (Node* node : inPage->GetFormControls()) {
            auto* control = static_cast<NodeFormElement*>(node);
            const UniChar* name = control->GetNameAttribute();
            if (name && UTF16ToUTF8(reinterpret_cast<const char16_t*>(name)) == inName) return control;
        }
        return nullptr;
    }
    static std::string Value(NodeFormElement* inControl) {
        const UniChar* value = inControl ? inControl->GetValue(nullptr) : nullptr;
        return value ? UTF16ToUTF8(reinterpret_cast<const char16_t*>(value)) : "";
    }
    // A point of the page (its view's coordinates) in the window's.
    static Point InWindow(BrowserArea* inTab, SInt32 inH, SInt32 inV) {
        Rect frame{};
        inTab->CalcPortFrameRect(frame);
        return Point{SInt16(frame.top + inV), SInt16(frame.left + inH)};
    }
};

TEST_F(FieldSelectionDragTest, AFieldsSelectionDraggedOutLandsInAnotherField) {
    const std::string path = mProfile.GetPath() + "/fields.html";
    // Fields where the test knows them: absolutely placed, in the page's top left corner.
    std::ofstream(path) << "<html><head><title>Fields</title></head><body>"
                           "<input name=\"from\" value=\"hello\" style=\"position:absolute;left:20px;top:20px;"
                           "width:200px;height:22px\">"
                           "<input type=\"password\" name=\"secret\" value=\"hidden\" style=\"position:absolute;"
                           "left:20px;top:140px;width:200px;height:22px\">"
                           "<textarea name=\"to\" style=\"position:absolute;left:20px;top:70px;width:200px;"
                           "height:50px\"></textarea></body></html>";
    BrowserWindow* window = BrowserWindow::Open(CURL(("file://" + path).c_str()), true);
    ASSERT_NE(window, nullptr);
    window->Select();
    BrowserArea* tab = window->GetCurrentTab();
    ASSERT_TRUE(WaitFor([&] {
        Document* page = tab->GetDocument();
        return page && page->IsLoadComplete() && !page->IsLayoutPending() && Control(page, "to");
    }));
    Document* page = tab->GetDocument();
    NodeFormElement* from = Control(page, "from");
    NodeFormElement* to = Control(page, "to");
    ASSERT_TRUE(from && to);
    struct Case {
        const char* why;
        SInt32 fieldTop;  // where the field dragged from is on the page
        const char* landed;
    };
    const Case cases[] = {
        {"a text field's selection is copied into the text area", 20, "hello"},
        {"a password field's is not dragged: the text area stays as it was", 140, "hello"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Into the field, all of its text selected.
        const Point field = InWindow(tab, 30, c.fieldTop + 11);
        Click(window, field.h, field.v);
        ASSERT_TRUE(WaitFor([&] { return mDisplay->PendingEvents() == 0; }));
        LCommander* target = LCommander::GetTarget();
        ASSERT_NE(dynamic_cast<NodeFormElement*>(target), nullptr) << "the click gave the field no focus";
        target->ProcessCommand(cmd_SelectAll);
        // Pressed on the selection, moved and released over the text area.
        Drag(window, InWindow(tab, 26, c.fieldTop + 11), InWindow(tab, 60, 95));
        ASSERT_TRUE(WaitFor([&] { return mDisplay->PendingEvents() == 0; }));
        WaitFor([&] { return Value(to) == c.landed; });
        EXPECT_EQ(Value(to), c.landed);
        EXPECT_EQ(Value(from), "hello") << "the text left the field it came from";
        EXPECT_EQ(tab->GetDocument(), page) << "the page opened the text";
    }
}

}  // namespace field_selection_drag_test
