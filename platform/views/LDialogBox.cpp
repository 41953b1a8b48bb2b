/*
 * Runs dialogs whose keys and close box act by simulating clicks on buttons found by pane id. The
 * handler listens to the dialog's controls, so a simulated click comes back through
 * ListenToMessage as the same message a mouse click would send. The caller repeats DoDialog until
 * it answers something other than msg_Nothing. Start must have shown the dialog and noted the tick
 * before the first pass, since the unattended answer is timed from there.
 */
#include "platform/views/LDialogBox.h"

#include "platform/display/Display.h"
#include "platform/framework/LApplication.h"
#include "platform/framework/LException.h"
#include "platform/toolbox/Clock.h"
#include "platform/views/LControl.h"
#include "platform/views/UEventLoop.h"
#include "platform/views/URegistrar.h"

namespace {

// Both casts are tried on each pane: a control that is also a view is added first, and then its
// own subpanes are searched.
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
    // The old button has to be looked up before the id is overwritten; both buttons are refreshed
    // because the role passes from one to the other.
    if (auto* old = dynamic_cast<LControl*>(FindPaneByID(mDefaultButtonID))) old->Refresh();
    mDefaultButtonID = inButtonID;
    if (auto* button = dynamic_cast<LControl*>(FindPaneByID(inButtonID))) button->Refresh();
}

void LDialogBox::SetCancelButton(PaneIDT inButtonID) { mCancelButtonID = inButtonID; }

void LDialogBox::CollectControls(std::vector<LControl*>& outControls) { Collect(*this, outControls); }

bool LDialogBox::HandleKeyPress(const EventRecord& inKeyEvent) {
    const int key = int(inKeyEvent.message & charCodeMask);
    PaneIDT buttonID = PaneIDT_Undefined;
    // Return or Enter with Command held matches neither branch and goes on to the window's
    // ordinary key handling.
    if ((key == 0x0D || key == 0x03) && (inKeyEvent.modifiers & cmdKey) == 0)
        buttonID = mDefaultButtonID;
    else if (key == 0x1B || (key == '.' && (inKeyEvent.modifiers & cmdKey) != 0))
        buttonID = mCancelButtonID;
    if (buttonID != PaneIDT_Undefined) {
        auto* button = dynamic_cast<LControl*>(FindPaneByID(buttonID));
        // A hidden or disabled button does not swallow the key, which then reaches
        // LWindow::HandleKeyPress.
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
    // Listening is set up once, here: a control added to the dialog later is not heard unless the
    // handler is made its listener separately.
    for (LControl* control : controls) control->AddListener(this);
    if (!mDialog->IsVisible()) mDialog->Show();
    mDialog->Select();
    LCommander::SwitchTarget(mDialog);
    mShownAt = TickCount();
}

bool StDialogHandler::Press(PaneIDT inButtonID) {
    if (inButtonID == PaneIDT_Undefined) return false;
    auto* button = dynamic_cast<LControl*>(mDialog->FindPaneByID(inButtonID));
    if (!button || !button->IsEnabled()) return false;
    button->SimulateHotSpotClick(1);
    return true;
}

MessageT StDialogHandler::DoDialog() {
    // Each pass starts clean, so a message that arrives between two passes is dropped; if several
    // arrive during one pass, the last one is answered.
    mMessage = msg_Nothing;
    // A run that ends (a quit time passed, a forced quit) is held by no question: the dialog
    // ends as cancelled, the answer that changes least and the one every modal loop ends on.
    if (const LApplication* app = LApplication::GetApplication(); app && app->IsEnding()) return msg_Cancel;
    UEventLoop::ModalPass(mDialog);
    const int32_t answerAfter = GetDisplay().DialogAnswerTicks();
    // A negative answerAfter turns the timed answer off. The unsigned difference survives a wrap
    // of the tick counter: shown at 0xFFFFFFF0 and now at 0x10 counts as 32 ticks.
    if (mMessage == msg_Nothing && answerAfter >= 0 && TickCount() - mShownAt >= UInt32(answerAfter)) {
        auto* box = dynamic_cast<LDialogBox*>(mDialog);
        const PaneIDT defaultID = box ? box->GetDefaultButtonID() : PaneIDT_Undefined;
        const PaneIDT cancelID = box ? box->GetCancelButtonID() : PaneIDT_Undefined;
        // The cancel button is tried when the default one is missing or disabled. A plain LWindow
        // has neither id, so it ends with msg_Cancel.
        if (!Press(defaultID)) (void)Press(cancelID);
        if (mMessage == msg_Nothing) mMessage = msg_Cancel;  // no button to press
    }
    return mMessage;
}

void StDialogHandler::ListenToMessage(MessageT inMessage, void*) { mMessage = inMessage; }
