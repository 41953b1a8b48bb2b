#pragma once

// One running modal dialog of the dialog library, opened by its view id: its loop runs to
// an ending message, and the dialog closes when this goes out of scope.

#include <memory>

#include "browser/window/WindowTools.h"
#include "platform/views/LDialogBox.h"
#include "platform/views/LEditField.h"
#include "platform/views/LWindow.h"

class RunningDialog {
public:
    RunningDialog(SInt16 inResID, LCommander* inSuper) : mWindow(WindowTools::Open(inResID, inSuper)) {}
    ~RunningDialog() {
        if (mHandler)
            WindowTools::EndDialog(std::move(mHandler));
        else
            delete mWindow;
    }
    RunningDialog(const RunningDialog&) = delete;
    RunningDialog& operator=(const RunningDialog&) = delete;

    LWindow* Window() const { return mWindow; }
    explicit operator bool() const { return mWindow != nullptr; }

    void Start(LCommander* inSuper) { mHandler = WindowTools::StartDialog(mWindow, inSuper); }
    // The next message of the loop (msg_Nothing between messages).
    MessageT Next() { return WindowTools::DoDialog(*mHandler); }
    // Runs the loop to 900 or 901 (or 3 when inThirdEnds).
    MessageT Run(bool inThirdEnds = false) {
        for (;;) {
            const MessageT message = Next();
            if (message == msg_OK || message == msg_Cancel || (inThirdEnds && message == 3)) return message;
        }
    }
    void Focus(PaneIDT inID) {
        if (auto* field = dynamic_cast<LEditField*>(mWindow->FindPaneByID(inID))) {
            LCommander::SwitchTarget(field);
            field->SelectAll();
        }
    }
    void SetDefaultButton(PaneIDT inID) {
        if (auto* box = dynamic_cast<LDialogBox*>(mWindow)) box->SetDefaultButton(inID);
    }
    void SetCancelButton(PaneIDT inID) {
        if (auto* box = dynamic_cast<LDialogBox*>(mWindow)) box->SetCancelButton(inID);
    }

private:
    LWindow* mWindow;
    std::unique_ptr<StDialogHandler> mHandler;
};
