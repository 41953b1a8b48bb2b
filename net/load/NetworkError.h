#pragma once

// Network errors of page loads are shown to the user one at a time, from the main thread's
// idle time, so that download threads and message handlers never block on a dialog. A report
// of the same code and kind that already waits is not queued again: a page with many failing
// images shows its error once. A document (by its id, new at each page start) is reported
// once: a page whose every request fails shows one alert, not one per request.

#include <set>
#include <string>
#include <vector>

#include "platform/framework/LPeriodical.h"

class NetworkError : public LPeriodical {
public:
    NetworkError();
    ~NetworkError() override;

    // The owner is the reporting document's id. Kind 7 shows the code, kind 0 nothing.
    void Add(long inOwner, long inCode, const char* inText, SInt16 inKind);
    // Drops the waiting reports of a document (it stopped).
    void Remove(long inOwner);
    // A document's reports that belong to the page replacing it (the error of the download that
    // brings that page) are set aside while the old page goes, then given to the new page's id.
    void SetAside(long inOwner) { MoveReports(inOwner, kSetAside); }
    void GiveSetAside(long inOwner) { MoveReports(kSetAside, inOwner); }
    // Shows at most one report per call.
    void SpendTime(const EventRecord& inMacEvent) override;

    size_t CountWaiting() const { return mReports.size(); }

private:
    static constexpr long kSetAside = -1;  // document ids are positive
    void MoveReports(long inFrom, long inTo);

    struct Report {
        long owner;
        long code;
        std::string text;
        SInt16 kind;
    };
    std::vector<Report> mReports;
    std::set<long> mReported;  // owners whose error was queued (shown) already
    bool mBusy = false;        // the dialog runs a loop of its own, which gives periodicals time
};
