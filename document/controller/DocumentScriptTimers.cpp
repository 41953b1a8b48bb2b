// The page's script timers: the engine keeps what each timer runs, the document keeps when
// it is due, in ticks, and calls the engine back from its heartbeat.

#include "document/controller/Document.h"
#include "document/controller/DocumentScripting.h"

#include <algorithm>

#include "platform/toolbox/Clock.h"

namespace {

// A timer this fast keeps the application's event loop from sleeping.
constexpr UInt32 kFastTimerTicks = 4;

}  // namespace

void Document::AddScriptTimer(uint32_t id, uint32_t milliseconds) {
    // The engine's milliseconds in ticks, in 32-bit unsigned arithmetic as the engine sends them.
    const UInt32 period = UInt32(milliseconds * 60u / 1000u);
    mScriptTimers.push_back(DocumentScriptTimer{id, UInt32(TickCount()) + period, period});
    if (period <= kFastTimerTicks) mFastScriptTimer = true;
    StartIdling();
}

void Document::RemoveScriptTimer(uint32_t id) {
    std::erase_if(mScriptTimers, [id](const DocumentScriptTimer& timer) { return timer.id == id; });
    mFastScriptTimer = std::any_of(mScriptTimers.begin(), mScriptTimers.end(),
                                   [](const DocumentScriptTimer& timer) { return timer.period <= kFastTimerTicks; });
    if (mScriptTimers.empty()) mScriptTimers.shrink_to_fit();
}

void Document::ClearScriptTimers() {
    mScriptTimers.clear();
    mScriptTimers.shrink_to_fit();
    mFastScriptTimer = false;
}

bool Document::ExecuteScriptTimer(UInt32 now) {
    if (mScriptTimers.empty() || mEngine == nullptr || mScript.mRunScripts == 0) return false;
    // Timers wait for the page's load and for any script of the page that runs.
    if (mScriptNesting != 0 || !(mFlags & kLoadComplete)) return true;
    auto due = std::find_if(mScriptTimers.begin(), mScriptTimers.end(),
                            [now](const DocumentScriptTimer& timer) { return SInt32(now - timer.due) >= 0; });
    if (due == mScriptTimers.end()) return true;
    // The next due time counts from now: a late timer is not run twice to catch up.
    due->due = now + due->period;
    GetDocumentScripting().RunScriptTimer(*this, due->id);
    return true;
}
