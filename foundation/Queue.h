#pragma once

// A List used first in, first out. It never frees its items, not even when destroyed.

#include "foundation/List.h"

class Queue : public List {
public:
    ~Queue() override;

    Boolean IsEmpty() const { return Count() == 0; }
    Boolean Push(void* item) { return Add(item); }
    // The oldest item, removed; null when empty.
    void* Pop();
    void* Peek() const { return Get(1); }
};
