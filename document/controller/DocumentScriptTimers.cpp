#include "document/controller/Document.h"

#include <algorithm>

#include "platform/toolbox/Clock.h"

namespace {

// A timer this fast keeps the application's event loop from sleeping.
constexpr UInt32 kFastTimerTicks = 4;

}  // namespace

void Document::AddScriptTimer(long id, UInt32 milliseconds) {
    // The engine's milliseconds in ticks, in 32-bit unsigned arithmetic as the engine sends them.
    const UInt32 period = milliseconds * 60u / 1000u;
    mScriptTimers.push_back(ScriptTimer{id, UInt32(TickCount()) + period, period});
    if (period <= kFastTimerTicks) mFastScriptTimer = true;
    // FIXME: the heartbeat runs due timers once the engine can be called back for them.
}

void Document::RemoveScriptTimer(long id) {
    std::erase_if(mScriptTimers, [id](const ScriptTimer& timer) { return timer.id == id; });
    mFastScriptTimer = std::any_of(mScriptTimers.begin(), mScriptTimers.end(),
                                   [](const ScriptTimer& timer) { return timer.period <= kFastTimerTicks; });
    if (mScriptTimers.empty()) mScriptTimers.shrink_to_fit();
}
