#pragma once

// LayoutDepth: counts how deep the layout walk is, so that a box below
// LayoutObject::kMaxLayoutDepth is left unlaid instead of running the walk out of stack.
// One counter for the process: layout runs on the main thread only.

#include "document/layout/LayoutObject.h"

class LayoutDepth {
public:
    LayoutDepth() { ++sDepth; }
    ~LayoutDepth() { --sDepth; }
    LayoutDepth(const LayoutDepth&) = delete;
    LayoutDepth& operator=(const LayoutDepth&) = delete;

    bool Allowed() const { return sDepth <= LayoutObject::kMaxLayoutDepth; }

private:
    static inline int sDepth = 0;
};
