#pragma once

// Collects what the stores report about their files while it lives, answering failed saves as
// told (give up, unless a test asks to try again a number of times).

#include <functional>
#include <string>
#include <vector>

#include "foundation/StoreFileGuard.h"

class StoreReportRecorder {
public:
    StoreReportRecorder() {
        SetStoreReportHandler([this](const StoreReport& inReport) {
            reports.push_back(inReport);
            texts.push_back(DescribeStoreReport(inReport));
            if (inReport.kind == StoreReport::Kind::kSaveFailed && retries > 0) {
                --retries;
                if (beforeRetry) beforeRetry();
                return StoreReportAnswer::kTryAgain;
            }
            return StoreReportAnswer::kGiveUp;
        });
    }
    ~StoreReportRecorder() { SetStoreReportHandler({}); }
    StoreReportRecorder(const StoreReportRecorder&) = delete;
    StoreReportRecorder& operator=(const StoreReportRecorder&) = delete;

    size_t Count(StoreReport::Kind inKind) const {
        size_t count = 0;
        for (const StoreReport& report : reports) count += report.kind == inKind ? 1 : 0;
        return count;
    }

    std::vector<StoreReport> reports;
    std::vector<std::string> texts;
    int retries = 0;                    // failed saves still to be answered "try again"
    std::function<void()> beforeRetry;  // what the user does before trying again
};
