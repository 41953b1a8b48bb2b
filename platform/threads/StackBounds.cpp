#include "platform/threads/StackBounds.h"

#include <pthread.h>

namespace {

struct CachedBounds {
    uintptr_t low = 0;
    uintptr_t high = 0;
    bool known = false;
    bool asked = false;
};

// Asking is not cheap (for the main thread glibc reads /proc/self/maps), and a thread's stack
// never moves, so each thread asks once.
thread_local CachedBounds tBounds;

}  // namespace

bool GetCurrentStackBounds(uintptr_t* outLow, uintptr_t* outHigh) {
    if (!tBounds.asked) {
        tBounds.asked = true;
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
            void* address = nullptr;
            size_t size = 0;
            if (pthread_attr_getstack(&attributes, &address, &size) == 0 && address && size) {
                tBounds.low = reinterpret_cast<uintptr_t>(address);
                tBounds.high = tBounds.low + size;
                tBounds.known = true;
            }
            pthread_attr_destroy(&attributes);
        }
    }
    if (!tBounds.known) return false;
    *outLow = tBounds.low;
    *outHigh = tBounds.high;
    return true;
}
