#pragma once

// Dialog boxes: a window ("dlgb") with a default button (Return and Enter press it) and a
// cancel button (Escape and Command-period press it), named in its description by pane id
// ("default", "cancel"). StDialogHandler runs one modally: it hears every control of the
// dialog, and each DoDialog pass of its loop answers the message that came (msg_Nothing when
// none did) while the other windows refuse clicks and the periodicals keep running. Nothing
// holds it for ever: once the application is ending, a pass answers msg_Cancel; on a display
// nobody sits at (Display::DialogAnswerTicks), the default button is pressed once the dialog
// has been up that long.

#include "platform/framework/LListener.h"
#include "platform/views/LControl.h"
#include "platform/views/LWindow.h"

class ViewData;

class LDialogBox : public LWindow {
public:
    LDialogBox(const Rect& inBounds, const std::string& inTitle, UInt32 inAttributes,
               LCommander* inSuperCommander = nullptr);
    ~LDialogBox() override;
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    void SetDefaultButton(PaneIDT inButtonID);
    PaneIDT GetDefaultButtonID() const { return mDefaultButtonID; }
    void SetCancelButton(PaneIDT inButtonID);
    PaneIDT GetCancelButtonID() const { return mCancelButtonID; }

    bool HandleKeyPress(const EventRecord& inKeyEvent) override;
    // The close box presses the cancel button; a dialog without one stays (its handler owns it).
    void AttemptClose() override;

    // Every control inside the window, depth first.
    void CollectControls(std::vector<LControl*>& outControls);

private:
    PaneIDT mDefaultButtonID = PaneIDT_Undefined;
    PaneIDT mCancelButtonID = PaneIDT_Undefined;
};

class StDialogHandler : public LListener {
public:
    // The dialog from view resource inResID (which must describe a window), shown in front.
    StDialogHandler(SInt16 inResID, LCommander* inSuper);
    // An existing dialog window; the handler owns it from now on.
    explicit StDialogHandler(LWindow* inDialog);
    ~StDialogHandler() override;  // closes the dialog
    StDialogHandler(const StDialogHandler&) = delete;
    StDialogHandler& operator=(const StDialogHandler&) = delete;

    LWindow* GetDialog() const { return mDialog; }
    // One pass of the modal loop: the message a control sent meanwhile, or msg_Nothing.
    MessageT DoDialog();
    void ListenToMessage(MessageT inMessage, void* ioParam) override;

private:
    void Start();
    // Presses the button as a click would; false when it is not there to press.
    bool Press(PaneIDT inButtonID);

    LWindow* mDialog;
    MessageT mMessage = msg_Nothing;
    UInt32 mShownAt = 0;  // tick
};
