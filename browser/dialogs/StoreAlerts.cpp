/*
 * Turns reports about the store into alerts. While mClosing is set, Report shows the alert at
 * once, and OK on a failed save asks for another try. Otherwise it queues the text, answers
 * kGiveUp immediately and leaves the showing to SpendTime, which takes one text per idle call,
 * oldest first, and stops idling once the queue is empty.
 */
#include "browser/dialogs/StoreAlerts.h"

#include <memory>

#include "browser/window/WindowTools.h"
#include "platform/views/LDialogBox.h"
#include "platform/views/LWindow.h"

namespace {

constexpr PaneIDT kTextPane = 3;

MessageT ShowAlert(SInt16 inResID, const std::string& inText) {
    LWindow* dialog = WindowTools::Open(inResID, nullptr);
    if (!dialog) return msg_Cancel;
    WindowTools::SetText(dialog, kTextPane, inText);
    std::unique_ptr<StDialogHandler> handler = WindowTools::StartDialog(dialog, nullptr);
    MessageT message = msg_Nothing;
    while (!WindowTools::IsEndingMessage(message)) message = WindowTools::DoDialog(*handler);
    WindowTools::EndDialog(std::move(handler));
    return message;
}

}  // namespace

StoreAlerts::StoreAlerts() {
    SetStoreReportHandler([this](const StoreReport& inReport) { return Report(inReport); });
}

// The handler captured this, so it is replaced before the object goes away.
StoreAlerts::~StoreAlerts() { SetStoreReportHandler({}); }

StoreReportAnswer StoreAlerts::Report(const StoreReport& inReport) {
    const std::string text = DescribeStoreReport(inReport);
    if (mClosing) {
        const bool retry = inReport.kind == StoreReport::Kind::kSaveFailed;
        const MessageT answer = ShowAlert(retry ? kStoreRetryAlert : kStoreAlert, text);
        return retry && answer == msg_OK ? StoreReportAnswer::kTryAgain : StoreReportAnswer::kGiveUp;
    }
    mWaiting.push_back(text);
    StartIdling();
    return StoreReportAnswer::kGiveUp;
}

void StoreAlerts::SpendTime(const EventRecord&) {
    // An alert's own loop gives idle time too: one alert at a time.
    if (mShowing) return;
    if (mWaiting.empty()) {
        StopIdling();
        return;
    }
    mShowing = true;
    // Copied and removed before the alert runs: a report arriving during its loop may append to
    // mWaiting, which would invalidate a reference into it.
    const std::string text = mWaiting.front();
    mWaiting.erase(mWaiting.begin());
    (void)ShowAlert(kStoreAlert, text);
    mShowing = false;
}
