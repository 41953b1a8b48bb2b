// A dialog, a pop-up menu, an edit field with a selection, a help tag and an outline table
// with row icons, drawn by the real display
// (SDL2 on an X server of the test's own) and read back from the screen, against golden
// images. The test runs itself again under Xvfb for the drawing part.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/display/Display.h"
#include "platform/graphics/GrafPort.h"
#include "platform/graphics/IconSuite.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/text/TXNObject.h"
#include "platform/text/UTF.h"
#include "platform/views/DisplayEventSource.h"
#include "platform/views/LEditField.h"
#include "platform/views/LMenu.h"
#include "platform/views/LOutlineTable.h"
#include "platform/views/LStdPopupMenu.h"
#include "platform/views/UHelpTag.h"
#include "platform/views/UMenuTracking.h"
#include "platform/views/URegistrar.h"
#include "tests/support/HeadlessUI.h"
#include "tests/support/XvfbShots.h"

namespace {

const char* const kShots[] = {"ui-dialog", "ui-popup-menu", "ui-edit-selection", "ui-help-tag", "ui-outline-table"};

// A row of a list window: a name and a date, with a folder or document icon.
class ShotRow : public LOutlineItem {
public:
    ShotRow(std::string inName, std::string inDate, IconSuiteRef inIcon, int inChildren = 0)
        : mName(std::move(inName)), mDate(std::move(inDate)), mIcon(std::move(inIcon)), mChildren(inChildren) {}
    bool CanExpand() const override { return mChildren > 0; }
    IconSuiteRef mDocumentIcon;

protected:
    void GetDrawContentsSelf(const STableCell& inCell, SOutlineDrawContents& ioContents) override {
        ioContents.outTextString = UTF8ToUTF16(inCell.col == 1 ? mName : mDate);
        ioContents.outShowSelection = inCell.col == 1;
        if (inCell.col == 1) ioContents.outIconSuite = mIcon;
    }
    void ExpandSelf() override {
        LOutlineItem* after = nullptr;
        for (int i = 1; i <= mChildren; ++i) {
            auto* row = new ShotRow("Page " + std::to_string(i) + ".html", "15 Dec", mDocumentIcon);
            GetOutlineTable()->InsertItem(row, this, after);
            after = row;
        }
    }

private:
    std::string mName, mDate;
    IconSuiteRef mIcon;
    int mChildren;
};

IconSuiteRef SourceIcon(const char* inKind) {
    const char* top = std::getenv("TOLM_SOURCE_DIR");
    std::ifstream in(std::string(top ? top : ".") + "/resources/icons/" + inKind + ".png", std::ios::binary);
    IconSuiteRef suite;
    if (NewIconSuiteFromPNG(&suite, std::string(std::istreambuf_iterator<char>(in), {})) != noErr) return nullptr;
    return suite;
}

LWindow* Open(HeadlessUIApp& app, const std::string& json) {
    auto* window = static_cast<LWindow*>(UReanimator::CreateFromText(json, nullptr, &app));
    window->Show();
    window->Select();
    return window;
}

// Lets the display settle, then writes what the screen shows of the window.
void ShootSettled(HeadlessUIApp& app, LWindow* window, const std::string& path) {
    for (int i = 0; i < 20; ++i) app.ProcessNextEvent();
    window->UpdatePort();
    WriteWindowShot(window, path);
}

}  // namespace

// The drawing half: only when the other half runs it, on an X server.
class InterfaceShotsDrawing : public RealDisplayTest {};

TEST_F(InterfaceShotsDrawing, DrawnByTheRealDisplay) {
    HeadlessUIApp& app = *mApp;
    const std::string out = mShots.string();

    LWindow* dialog = Open(app, R"({"class": "dlgb", "bounds": [40, 40, 460, 180], "title": "Tolm", "default": 1,
        "cancel": 2, "panes": [
        {"class": "capt", "id": 3, "frame": [20, 20, 400, 90], "text": "Delete the selected items? This cannot be undone."},
        {"class": "push", "id": 1, "frame": [320, 100, 400, 122], "title": "OK", "message": 900, "default": true},
        {"class": "push", "id": 2, "frame": [220, 100, 300, 122], "title": "Cancel", "message": 901}]})");
    ShootSettled(app, dialog, out + "/ui-dialog.png");
    delete dialog;

    LWindow* menuWindow = Open(app, R"({"class": "wind", "bounds": [40, 40, 340, 240], "title": "Menu", "panes": [
        {"class": "popm", "id": 7, "frame": [20, 20, 200, 42], "value": 2,
         "items": [{"text": "Alpha"}, {"text": "Beta"}, {"text": "-"}, {"text": "Gamma \u2026"}]}]})");
    for (int i = 0; i < 20; ++i) app.ProcessNextEvent();
    menuWindow->UpdatePort();
    auto* popup = dynamic_cast<LStdPopupMenu*>(menuWindow->FindPaneByID(7));
    ASSERT_NE(popup, nullptr);
    // The menu as tracking shows it, with "Beta" under the mouse.
    const Rect frame = UMenuTracking::MenuFrame(*popup->GetMacMenu(), Point{20, 20});
    {
        StPortSaver saver;
        SetPort(menuWindow->GetWindowPort());
        UMenuTracking::DrawMenu(*popup->GetMacMenu(), frame, 2);
    }
    GetDisplay().Present(menuWindow->GetDisplayWindow(), Region(frame));
    WriteWindowShot(menuWindow, out + "/ui-popup-menu.png");
    delete menuWindow;

    LWindow* fieldWindow = Open(app, R"({"class": "wind", "bounds": [40, 40, 340, 100], "title": "Field", "panes": [
        {"class": "edit", "id": 5, "frame": [10, 15, 290, 39], "text": "Hello, selected w\u00f6rld"}]})");
    auto* field = dynamic_cast<LEditField*>(fieldWindow->FindPaneByID(5));
    ASSERT_NE(field, nullptr);
    LCommander::SwitchTarget(field);
    field->GetTextEngine().SetSelection(7, 15);
    field->Refresh();
    ShootSettled(app, fieldWindow, out + "/ui-edit-selection.png");
    delete fieldWindow;

    // A help tag under a button, its text wrapped on two lines.
    LWindow* tagWindow = Open(app, R"({"class": "wind", "bounds": [40, 40, 380, 160], "title": "Tag", "panes": [
        {"class": "push", "id": 1, "frame": [20, 20, 100, 42], "title": "Reload", "message": 900}]})");
    for (int i = 0; i < 20; ++i) app.ProcessNextEvent();
    Rect button;
    ASSERT_TRUE(tagWindow->FindPaneByID(1)->CalcPortFrameRect(button));
    Point topLeft{button.top, button.left}, bottomRight{button.bottom, button.right};
    tagWindow->PortToGlobalPoint(topLeft);
    tagWindow->PortToGlobalPoint(bottomRight);
    UHelpTag::Show("Loads this page again from the server; with Shift held, without the copy in the cache",
                   Rect{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h}, 0);
    ShootSettled(app, tagWindow, out + "/ui-help-tag.png");
    UHelpTag::Hide();
    delete tagWindow;

    // An outline table: an expanded folder with two pages, the second selected, and a document.
    LWindow* listWindow = Open(app, R"({"class": "wind", "bounds": [40, 40, 340, 140], "title": "List"})");
    auto* table = new LOutlineTable(1, Rect{4, 4, 96, 296}, listWindow);
    table->SetDefaultRowHeight(18);
    table->InsertCols(2, 0, 200);
    table->SetColWidth(92, 2, 2);
    const IconSuiteRef folder = SourceIcon("folder"), document = SourceIcon("document");
    ASSERT_NE(folder, nullptr);
    ASSERT_NE(document, nullptr);
    auto* folderRow = new ShotRow("Bookmarks", "14 Dec", folder, 2);
    folderRow->mDocumentIcon = document;
    table->InsertItem(folderRow, nullptr, nullptr);
    table->InsertItem(new ShotRow("Notes.txt", "12 Dec", document), nullptr, folderRow);
    folderRow->Expand();
    table->Activate();
    table->SelectOnly(STableCell{3, 1});
    ShootSettled(app, listWindow, out + "/ui-outline-table.png");
    delete listWindow;
}

class InterfaceShots : public ShotsUnderX {};

TEST_F(InterfaceShots, UnderXMatchTheirGoldens) {
    Draw("InterfaceShotsDrawing.DrawnByTheRealDisplay");
    for (const char* name : kShots) ExpectMatchesGolden(name);
}
