/*
 * Pops by reading item 1 first, since removal loses it.
 */
#include "foundation/Queue.h"

Queue::~Queue() = default;

void* Queue::Pop() {
    void* item = Get(1);
    Remove(UInt16(1));
    return item;
}
