#pragma once

// A scripted user of a modal dialog: the dialog's loop runs the periodicals, so this one waits
// until a window of the given view id is in front and then does what the test says. Several
// steps are taken one a pass of the loop, so that what a step set off (a button's message) is
// handled by the dialog before the next step looks.

#include <functional>
#include <utility>
#include <vector>

#include "platform/framework/LPeriodical.h"
#include "platform/views/LWindow.h"

class DialogUser : public LPeriodical {
public:
    using Step = std::function<void(LWindow&)>;
    DialogUser(PaneIDT inDialogID, Step inAnswer) : DialogUser(inDialogID, std::vector<Step>{std::move(inAnswer)}) {}
    DialogUser(PaneIDT inDialogID, std::vector<Step> inSteps) : mDialogID(inDialogID), mSteps(std::move(inSteps)) {
        StartRepeating();
    }
    void SpendTime(const EventRecord&) override {
        LWindow* front = LWindow::GetFrontWindow();
        if (!front || front->GetPaneID() != mDialogID || mNext >= mSteps.size()) return;
        mSteps[mNext++](*front);
    }
    bool Answered() const { return mNext >= mSteps.size(); }

private:
    PaneIDT mDialogID;
    std::vector<Step> mSteps;
    size_t mNext = 0;
};
