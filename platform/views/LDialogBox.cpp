#include "platform/views/LDialogBox.h"

#include "platform/framework/LException.h"
#include "platform/views/LControl.h"
#include "platform/views/UEventLoop.h"
#include "platform/views/URegistrar.h"

namespace {

void Collect(LView& inView, std::vector<LControl*>& outControls) {
    for (LPane* pane : inView.GetSubPanes()) {
        if (auto* control = dynamic_cast<LControl*>(pane)) outControls.push_back(control);
        if (auto* view = dynamic_cast<LView*>(pane)) Collect(*view, outControls);
    }
}

}  // namespace

LDialogBox::LDialogBox(const Rect& inBounds, const std::string& inTitle, UInt32 inAttributes,
                       LCommander* inSuperCommander)
    : LWindow(inBounds, inTitle, inAttributes, inSuperCommander) {}

LDialogBox::~LDialogBox() = default;

LPane* LDialogBox::Create(const ViewData& inData, LView*, LCommander* inCommander) {
    Rect bounds{};
    UInt32 attributes = 0;
    URegistrar::WindowDataOf(inData, bounds, attributes);
    auto* dialog = new LDialogBox(bounds, inData.GetString("title"), attributes | windAttr_Modal, inCommander);
    dialog->SetPaneID(inData.GetInt("id", PaneIDT_Unspecified));
    dialog->mDefaultButtonID = inData.GetInt("default", PaneIDT_Undefined);
    dialog->mCancelButtonID = inData.GetInt("cancel", PaneIDT_Undefined);
    return dialog;
}

void LDialogBox::SetDefaultButton(PaneIDT inButtonID) {
    if (auto* old = dynamic_cast<LControl*>(FindPaneByID(mDefaultButtonID))) old->Refresh();
    mDefaultButtonID = inButtonID;
    if (auto* button = dynamic_cast<LControl*>(FindPaneByID(inButtonID))) button->Refresh();
}

void LDialogBox::SetCancelButton(PaneIDT inButtonID) { mCancelButtonID = inButtonID; }

void LDialogBox::CollectControls(std::vector<LControl*>& outControls) { Collect(*this, outControls); }

bool LDialogBox::HandleKeyPress(const EventRecord& inKeyEvent) {
    const int key = int(inKeyEvent.message & charCodeMask);
    PaneIDT buttonID = PaneIDT_Undefined;
    if ((key == 0x0D || key == 0x03) && (inKeyEvent.modifiers & cmdKey) == 0)
        buttonID = mDefaultButtonID;
    else if (key == 0x1B || (key == '.' && (inKeyEvent.modifiers & cmdKey) != 0))
        buttonID = mCancelButtonID;
    if (buttonID != PaneIDT_Undefined) {
        auto* button = dynamic_cast<LControl*>(FindPaneByID(buttonID));
        if (button && button->IsEnabled() && button->IsVisible()) {
            button->SimulateHotSpotClick(1);
            return true;
        }
    }
    return LWindow::HandleKeyPress(inKeyEvent);
}

void LDialogBox::AttemptClose() {
    auto* button = dynamic_cast<LControl*>(FindPaneByID(mCancelButtonID));
    if (button && button->IsEnabled()) button->SimulateHotSpotClick(1);
}

StDialogHandler::StDialogHandler(SInt16 inResID, LCommander* inSuper)
    : mDialog(UReanimator::CreateWindow(inResID, inSuper)) {
    Start();
}

StDialogHandler::StDialogHandler(LWindow* inDialog) : mDialog(ThrowIfNil(inDialog, paramErr)) { Start(); }

StDialogHandler::~StDialogHandler() { delete mDialog; }

void StDialogHandler::Start() {
    std::vector<LControl*> controls;
    Collect(*mDialog, controls);
    for (LControl* control : controls) control->AddListener(this);
    if (!mDialog->IsVisible()) mDialog->Show();
    mDialog->Select();
    LCommander::SwitchTarget(mDialog);
}

MessageT StDialogHandler::DoDialog() {
    mMessage = msg_Nothing;
    UEventLoop::ModalPass(mDialog);
    return mMessage;
}

void StDialogHandler::ListenToMessage(MessageT inMessage, void*) { mMessage = inMessage; }
