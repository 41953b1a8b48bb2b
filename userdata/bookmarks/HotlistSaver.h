#pragma once

// The bookmark store's autosave: every change pushes the save one minute (3600 ticks) past
// itself, so a burst of changes is written once.

#include "platform/framework/LPeriodical.h"
#include "platform/toolbox/Types.h"

class HotlistSaver : public LPeriodical {
public:
    static constexpr UInt64 kDelay = 3600;

    void StartIdling() override;
    void SpendTime(const EventRecord& inMacEvent) override;
    UInt64 GetDueTick() const { return mDue; }

private:
    UInt64 mDue = 0;
};
