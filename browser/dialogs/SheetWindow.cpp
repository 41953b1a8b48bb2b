/*
 * Builds a dialog bound to one window from a view resource, places it over that window and turns
 * buttons and keys into one ending. Create makes the sheet and links it to its parent, ShowSheet
 * places and shows it, and End stores the result before Close tells the listeners, so that they
 * can already read it. A parent is counted in sParents from Create until the sheet is destroyed;
 * hiding the sheet does not take it out.
 */
#include "browser/dialogs/SheetWindow.h"

#include "platform/framework/LException.h"
#include "platform/toolbox/DebugOutput.h"
#include "platform/views/LControl.h"
#include "platform/views/URegistrar.h"

// A multiset, so that two sheets on one window make two entries and deleting one sheet leaves the
// other counted.
std::multiset<const LWindow*> SheetWindow::sParents;

namespace {

constexpr PaneIDT kOKButton = 1;
constexpr PaneIDT kCancelButton = 2;

}  // namespace

// The modal bit is masked out of the resource's attributes, since a sheet must leave the other
// windows usable.
SheetWindow::SheetWindow(const Rect& inBounds, const std::string& inTitle, UInt32 inAttributes, LCommander* inSuper)
    : LDialogBox(inBounds, inTitle, inAttributes & ~UInt32(windAttr_Modal), inSuper) {}

SheetWindow::~SheetWindow() {
    if (mParent) {
        // Erasing by iterator takes out a single entry; erasing by key would drop those of all
        // sheets on this parent.
        if (auto it = sParents.find(mParent); it != sParents.end()) sParents.erase(it);
    }
}

LPane* SheetWindow::CreateFromData(const ViewData& inData, LView*, LCommander* inCommander) {
    return URegistrar::MakeWindow<SheetWindow>(inData, inCommander, PaneIDT_Unspecified);
}

void SheetWindow::FinishCreateSelf() {
    mParent = nullptr;
    mUserValue = 0;
    mResult = 0;
    if (auto* ok = dynamic_cast<LControl*>(FindPaneByID(kOKButton))) {
        ok->AddListener(this);
        SetDefaultButton(kOKButton);
    }
    if (auto* cancel = dynamic_cast<LControl*>(FindPaneByID(kCancelButton))) {
        cancel->AddListener(this);
        SetCancelButton(kCancelButton);
    }
    // Every other control reports through the sheet as well.
    std::vector<LControl*> controls;
    CollectControls(controls);
    for (LControl* control : controls) control->AddListener(this);
}

SheetWindow* SheetWindow::Create(SInt16 inResID, LWindow* inParent, SInt32 inUserValue) {
    if (inResID < 0) return nullptr;
    LWindow* window = nullptr;
    try {
        window = UReanimator::CreateWindow(inResID, LCommander::GetTopCommander());
    } catch (const LException& e) {
        DebugMessage(("Sheet " + std::to_string(inResID) + " could not be made: error " +
                      std::to_string(e.GetErrorCode()) + "\n")
                         .c_str());
        return nullptr;
    }
    auto* sheet = dynamic_cast<SheetWindow*>(window);
    if (!sheet) {
        delete window;
        return nullptr;
    }
    if (sheet->GetPaneID() == PaneIDT_Unspecified) sheet->SetPaneID(inResID);
    sheet->mParent = inParent;
    sheet->mUserValue = inUserValue;
    if (inParent) {
        sParents.insert(inParent);
        if (auto* listener = dynamic_cast<LListener*>(inParent)) sheet->AddListener(listener);
    }
    return sheet;
}

void SheetWindow::ShowSheet() {
    if (mParent) {
        // Over the top edge of the parent's content, centred.
        const Rect parent = mParent->GetGlobalBounds();
        const Rect own = GetGlobalBounds();
        const SInt32 width = own.right - own.left, height = own.bottom - own.top;
        // A parent from 100 to 700 and a sheet 400 wide give 100 + (600 - 400) / 2 = 200. A sheet
        // wider than its parent gets a negative offset and sticks out on both sides.
        const SInt32 left = parent.left + ((parent.right - parent.left) - width) / 2;
        DoSetBounds(Rect{parent.top, left, parent.top + height, left + width});
    }
    Show();
    Select();
    UpdatePort();
}

void SheetWindow::Close() {
    // Listeners get the address of this local copy, which is gone once Close returns, so they must
    // not keep the pointer. Hide still runs on the sheet after the broadcast, which is why a
    // listener must not delete it.
    SInt32 value = mUserValue;
    BroadcastMessage(msg_Ended, &value);
    Hide();
}

void SheetWindow::End(MessageT inResult) {
    mResult = inResult;
    Close();
}

void SheetWindow::ListenToMessage(MessageT inMessage, void*) {
    if (inMessage == msg_OK || inMessage == msg_Cancel) {
        End(inMessage);
    } else if (inMessage != msg_Nothing) {
        MessageT message = inMessage;
        BroadcastMessage(msg_Control, &message);
    }
}

bool SheetWindow::HandleKeyPress(const EventRecord& inKeyEvent) {
    const int key = int(inKeyEvent.message & charCodeMask);
    const bool command = (inKeyEvent.modifiers & cmdKey) != 0;
    // 0x0D is Return and 0x03 is Enter; with Command held they go on to LWindow instead.
    if ((key == 0x0D || key == 0x03) && !command) {
        End(msg_OK);
        return true;
    }
    if (key == 0x1B || (key == '.' && command)) {
        End(msg_Cancel);
        return true;
    }
    return LWindow::HandleKeyPress(inKeyEvent);
}

void SheetWindow::AttemptClose() { End(msg_Cancel); }
