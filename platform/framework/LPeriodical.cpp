#include "platform/framework/LPeriodical.h"

#include "platform/framework/EventSource.h"
#include "platform/framework/LThread.h"

#include <algorithm>
#include <vector>

namespace {

// A queue that can be changed while it is being served: removal during a pass blanks the
// entry (the pass walks by index) and the blanks go when the outermost pass ends.
class PeriodicalQueue {
public:
    bool Contains(const LPeriodical* inItem) const {
        return std::find(mItems.begin(), mItems.end(), inItem) != mItems.end();
    }
    void Add(LPeriodical* inItem) {
        if (!Contains(inItem)) mItems.push_back(inItem);
    }
    void Remove(const LPeriodical* inItem) {
        auto it = std::find(mItems.begin(), mItems.end(), inItem);
        if (it == mItems.end()) return;
        if (mPassDepth > 0)
            *it = nullptr;
        else
            mItems.erase(it);
    }
    SInt32 Count() const {
        return SInt32(std::count_if(mItems.begin(), mItems.end(), [](auto* p) { return p != nullptr; }));
    }
    void Serve(const EventRecord& inEvent) {
        ++mPassDepth;
        const size_t count = mItems.size();
        for (size_t i = 0; i < count && i < mItems.size(); ++i) {
            if (LPeriodical* item = mItems[i]) item->SpendTime(inEvent);
        }
        if (--mPassDepth == 0) mItems.erase(std::remove(mItems.begin(), mItems.end(), nullptr), mItems.end());
    }

private:
    std::vector<LPeriodical*> mItems;  // not owned
    int mPassDepth = 0;
};

// Made on first use and never destroyed: periodicals with static lifetime may stop in
// their destructors after other statics are gone.
PeriodicalQueue& Idlers() {
    static auto* queue = new PeriodicalQueue;
    return *queue;
}

PeriodicalQueue& Repeaters() {
    static auto* queue = new PeriodicalQueue;
    return *queue;
}

// A periodical started by another cooperative thread (a download's messages, a parser's) is
// served by the main thread, which may be asleep in its event wait.
void WakeMainThreadFromOthers() {
    if (!LThread::InMainThread()) EventSource::WakeMainThread();
}

}  // namespace

LPeriodical::LPeriodical() = default;

LPeriodical::LPeriodical(const LPeriodical&) {}

LPeriodical::~LPeriodical() {
    Idlers().Remove(this);
    Repeaters().Remove(this);
}

void LPeriodical::StartIdling() {
    Idlers().Add(this);
    WakeMainThreadFromOthers();
}

void LPeriodical::StopIdling() { Idlers().Remove(this); }

bool LPeriodical::IsIdling() const { return Idlers().Contains(this); }

void LPeriodical::StartRepeating() {
    Repeaters().Add(this);
    WakeMainThreadFromOthers();
}

void LPeriodical::StopRepeating() { Repeaters().Remove(this); }

bool LPeriodical::IsRepeating() const { return Repeaters().Contains(this); }

void LPeriodical::DevoteTimeToIdlers(const EventRecord& inMacEvent) { Idlers().Serve(inMacEvent); }

void LPeriodical::DevoteTimeToRepeaters(const EventRecord& inMacEvent) { Repeaters().Serve(inMacEvent); }

SInt32 LPeriodical::CountIdlers() { return Idlers().Count(); }
