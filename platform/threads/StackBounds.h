#pragma once

// The stack of the calling thread, for guards that must stop deep recursion before the
// process crashes.

#include <cstdint>

// Lowest and highest address of the calling thread's stack (the stack grows downwards from
// high). False when the system cannot tell.
bool GetCurrentStackBounds(uintptr_t* outLow, uintptr_t* outHigh);
