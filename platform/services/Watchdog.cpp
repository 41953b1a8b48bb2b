/*
 * Runs a thread that sleeps until a deadline and reports when it passes without having been moved.
 * Arming sets a new deadline under the lock and wakes the thread, which then waits for that one.
 * All state sits in one WatchdogState guarded by its lock, which is let go while the thread waits
 * and while a report is made.
 */
#include "platform/services/Watchdog.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct WatchdogState {
    std::mutex lock;
    std::condition_variable changed;
    std::thread thread;
    bool running = false;
    bool armed = false;
    std::chrono::milliseconds timeout{0};
    Clock::time_point armedAt;
    Clock::time_point deadline;
    std::function<void(std::chrono::milliseconds)> notice;
    std::function<Clock::time_point()> now;  // a test's clock; the steady clock when empty
};

WatchdogState& TheWatchdog() {
    static auto* state = new WatchdogState;  // used until exit, also from the watchdog's thread
    return *state;
}

Clock::time_point Now(const WatchdogState& inState) { return inState.now ? inState.now() : Clock::now(); }

// Reports once when the time-out has passed without a re-arm; called with the lock held,
// which it lets go while it reports.
void CheckLocked(WatchdogState& ioState, std::unique_lock<std::mutex>& ioGuard) {
    const Clock::time_point now = Now(ioState);
    if (!ioState.armed || now < ioState.deadline) return;
    // Counted from the last arming, not the last report: with a time-out of 10 seconds the reports
    // name about 10, then 20.
    const auto silent = std::chrono::duration_cast<std::chrono::milliseconds>(now - ioState.armedAt);
    ioState.deadline = now + ioState.timeout;  // report again after another time-out
    // Copied under the lock and called without it, so the notice may itself re-arm the watchdog or
    // be replaced meanwhile.
    auto notice = ioState.notice;
    ioGuard.unlock();
    std::fprintf(stderr, "tolm: the main thread has not answered for %lld seconds\n",
                 static_cast<long long>(silent.count() / 1000));
    if (notice) notice(silent);
    ioGuard.lock();
}

void Watch() {
    WatchdogState& state = TheWatchdog();
    std::unique_lock<std::mutex> guard(state.lock);
    while (state.running) {
        if (!state.armed) {
            state.changed.wait(guard);
            continue;
        }
        if (state.changed.wait_until(guard, state.deadline) != std::cv_status::timeout)
            continue;  // re-armed, disarmed or stopped: look again
        // A re-arm can slip in between the time-out and getting the lock back; CheckLocked
        // compares with the current deadline again, so that case reports nothing.
        if (state.running) CheckLocked(state, guard);
    }
}

}  // namespace

void Watchdog_Initialize() {
    WatchdogState& state = TheWatchdog();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.running) return;
    state.running = true;
    state.thread = std::thread(Watch);
}

void Watchdog_SetTimeout(std::chrono::milliseconds inTimeout) {
    WatchdogState& state = TheWatchdog();
    {
        std::lock_guard<std::mutex> guard(state.lock);
        // Zero or less disarms; the wake-up below then sends the thread into its wait without a
        // deadline.
        state.armed = inTimeout.count() > 0;
        state.timeout = inTimeout;
        state.armedAt = Now(state);
        state.deadline = state.armedAt + inTimeout;
    }
    state.changed.notify_all();
}

void Watchdog_Set(UInt32 inSeconds) { Watchdog_SetTimeout(std::chrono::seconds(inSeconds)); }

void Watchdog_SetNotice(std::function<void(std::chrono::milliseconds)> inNotice) {
    WatchdogState& state = TheWatchdog();
    std::lock_guard<std::mutex> guard(state.lock);
    state.notice = std::move(inNotice);
}

void Watchdog_SetClock(std::function<std::chrono::steady_clock::time_point()> inNow) {
    WatchdogState& state = TheWatchdog();
    std::lock_guard<std::mutex> guard(state.lock);
    state.now = std::move(inNow);
}

void Watchdog_Check() {
    WatchdogState& state = TheWatchdog();
    std::unique_lock<std::mutex> guard(state.lock);
    CheckLocked(state, guard);
}

void Watchdog_Finalize() {
    WatchdogState& state = TheWatchdog();
    std::thread thread;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        state.running = false;
        state.armed = false;
        // Taken out under the lock but joined after it is released: Watch needs the lock to see
        // that running is false, so joining while holding it would hang.
        thread = std::move(state.thread);
    }
    state.changed.notify_all();
    if (thread.joinable()) thread.join();
}
