/*
 * Queues network errors and shows them from idle time. Add filters the reports and starts the
 * idling; SpendTime hands the oldest to the current LoadServices and stops idling once the queue
 * is empty. Remove and MoveReports change the queue and the set of reported owners together.
 */
#include "net/load/NetworkError.h"

#include <algorithm>

#include "net/load/LoadServices.h"

namespace {
constexpr SInt16 kKindShowsCode = 7;
}

NetworkError::NetworkError() = default;

NetworkError::~NetworkError() = default;

void NetworkError::Add(long inOwner, long inCode, const char* inText, SInt16 inKind) {
    const bool waiting = std::any_of(mReports.begin(), mReports.end(),
                                     [&](const Report& r) { return r.code == inCode && r.kind == inKind; });
    // A waiting duplicate returns before the insert, so its owner stays unmarked and can still
    // report a different error. Kind 0 does not mark its owner either.
    if (waiting || (inKind != 0 && !mReported.insert(inOwner).second)) return;
    mReports.push_back({inOwner, inCode, inText != nullptr ? inText : "", inKind});
    StartIdling();
}

void NetworkError::Remove(long inOwner) {
    mReported.erase(inOwner);
    std::erase_if(mReports, [&](const Report& r) { return r.owner == inOwner; });
}

void NetworkError::MoveReports(long inFrom, long inTo) {
    for (Report& report : mReports)
        if (report.owner == inFrom) report.owner = inTo;
    if (mReported.erase(inFrom) != 0) mReported.insert(inTo);
}

void NetworkError::SpendTime(const EventRecord&) {
    if (mBusy) return;
    mBusy = true;
    if (!mReports.empty()) {
        // Copied and taken off the queue before the dialog opens, because Add or Remove may change
        // the vector while its loop runs.
        const Report report = mReports.front();
        mReports.erase(mReports.begin());
        if (report.kind == kKindShowsCode)
            GetLoadServices().NetError(report.kind, nullptr, report.code);
        else if (report.kind != 0)
            GetLoadServices().NetError(report.kind, report.text.c_str(), report.code);
    }
    mBusy = false;
    if (mReports.empty()) StopIdling();
}
