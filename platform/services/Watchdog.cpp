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
};

WatchdogState& TheWatchdog() {
    static auto* state = new WatchdogState;  // used until exit, also from the watchdog's thread
    return *state;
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
        if (!state.running || !state.armed || Clock::now() < state.deadline)
            continue;
        const auto silent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - state.armedAt);
        state.deadline = Clock::now() + state.timeout;  // report again after another time-out
        auto notice = state.notice;
        guard.unlock();
        std::fprintf(stderr, "tolm: the main thread has not answered for %lld seconds\n",
                     static_cast<long long>(silent.count() / 1000));
        if (notice)
            notice(silent);
        guard.lock();
    }
}

}  // namespace

void Watchdog_Initialize() {
    WatchdogState& state = TheWatchdog();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.running)
        return;
    state.running = true;
    state.thread = std::thread(Watch);
}

void Watchdog_SetTimeout(std::chrono::milliseconds inTimeout) {
    WatchdogState& state = TheWatchdog();
    {
        std::lock_guard<std::mutex> guard(state.lock);
        state.armed = inTimeout.count() > 0;
        state.timeout = inTimeout;
        state.armedAt = Clock::now();
        state.deadline = state.armedAt + inTimeout;
    }
    state.changed.notify_all();
}

void Watchdog_Set(UInt32 inSeconds) {
    Watchdog_SetTimeout(std::chrono::seconds(inSeconds));
}

void Watchdog_SetNotice(std::function<void(std::chrono::milliseconds)> inNotice) {
    WatchdogState& state = TheWatchdog();
    std::lock_guard<std::mutex> guard(state.lock);
    state.notice = std::move(inNotice);
}

void Watchdog_Finalize() {
    WatchdogState& state = TheWatchdog();
    std::thread thread;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        state.running = false;
        state.armed = false;
        thread = std::move(state.thread);
    }
    state.changed.notify_all();
    if (thread.joinable())
        thread.join();
}
