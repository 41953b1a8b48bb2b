#pragma once

// Tells the user what became of a store file (kept under a second name, not saved), in the
// alert kStoreAlert with the report's text. While the program runs, a store may save from
// inside another operation, so its alerts wait for the next idle time and a failed save is
// tried again by the store's next save. Once the program is closing its stores there is no
// next save: a failed one asks at once whether to try again (kStoreRetryAlert).

#include <string>
#include <vector>

#include "foundation/StoreFileGuard.h"
#include "platform/framework/LPeriodical.h"

class StoreAlerts : public LPeriodical {
public:
    enum : SInt16 { kStoreAlert = 270, kStoreRetryAlert = 271 };

    // Installs itself as the stores' report handler while it lives.
    StoreAlerts();
    ~StoreAlerts() override;

    // From now on failed saves ask at once (the program is closing its stores).
    void SetClosing(bool inClosing) { mClosing = inClosing; }
    StoreReportAnswer Report(const StoreReport& inReport);
    void SpendTime(const EventRecord& inMacEvent) override;

    // The texts still waiting to be shown, oldest first.
    const std::vector<std::string>& GetWaiting() const { return mWaiting; }

private:
    std::vector<std::string> mWaiting;
    bool mClosing = false;
    bool mShowing = false;
};
