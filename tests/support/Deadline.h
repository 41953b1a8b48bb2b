#pragma once

// The one limit for every wait of the tests. A wait ends on the event it waits for; only a
// fault lets it run to this limit, so it is generous: a machine busy with other work, under
// the sanitizers, starts a server, a helper program or a window many times slower than a
// quiet one. TOLM_TEST_DEADLINE (seconds) sets another, e.g. a short one while writing a test.
// See tests/LOAD.md for running the suite on a loaded machine.

#include <chrono>
#include <cstdlib>

inline std::chrono::seconds TestDeadline() {
    static const std::chrono::seconds limit = [] {
        if (const char* value = std::getenv("TOLM_TEST_DEADLINE"); value && *value) {
            char* end = nullptr;
            const long seconds = std::strtol(value, &end, 10);
            if (*end == 0 && seconds > 0) return std::chrono::seconds(seconds);
        }
        return std::chrono::seconds(180);
    }();
    return limit;
}

// When a wait that starts now gives up.
inline std::chrono::steady_clock::time_point TestDeadlineFromNow() {
    return std::chrono::steady_clock::now() + TestDeadline();
}
