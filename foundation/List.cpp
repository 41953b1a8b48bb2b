/*
 * Keeps untyped pointers packed in one heap array that grows by doubling and is released when the
 * last entry goes. Add and InsertAfter ask Grow for room before they touch anything, so a refusal
 * leaves count and entries alone. Removal by item goes through GetIndex to removal by index, which
 * closes the gap.
 */
#include "foundation/List.h"

#include <cstdlib>
#include <cstring>

List::~List() { std::free(mItems); }

UInt16 List::Count() const { return mCount; }

void* List::Get(UInt16 index) const {
    if (index == 0 || index > mCount) return nullptr;
    return mItems[index - 1];
}

Boolean List::Set(UInt16 index, void* item) {
    if (index == 0 || index > mCount) return false;
    mItems[index - 1] = item;
    return true;
}

// Doubles the capacity (at least 8, at most kMaxItems). A failed growth leaves the list as it was.
Boolean List::Grow() {
    // Worked out in a wider type, since doubling 40000 gives 80000, which 16 bits cannot hold; the
    // cap then brings it to 65000.
    unsigned long capacity = static_cast<unsigned long>(mCapacity) * 2;
    if (capacity < 8) capacity = 8;
    if (capacity > kMaxItems) capacity = kMaxItems;
    if (capacity <= mCount) return false;
    void** items = static_cast<void**>(std::realloc(mItems, capacity * sizeof(void*)));
    if (!items) return false;
    mItems = items;
    mCapacity = static_cast<UInt16>(capacity);
    return true;
}

Boolean List::Add(void* item) {
    if ((!mItems || mCount >= mCapacity) && !Grow()) return false;
    mItems[mCount++] = item;
    return true;
}

Boolean List::InsertAfter(SInt32 slot, void* item) {
    if (slot < 0 || slot >= mCount) return Add(item);
    if (mCount >= mCapacity && !Grow()) return false;
    // With 5 entries and slot 2, three pointers move up one place and the new item becomes entry
    // 3. The ranges overlap, hence memmove.
    std::memmove(mItems + slot + 1, mItems + slot, static_cast<size_t>(mCount - slot) * sizeof(void*));
    mItems[slot] = item;
    ++mCount;
    return true;
}

void List::Remove(void* item) {
    const UInt16 index = GetIndex(item);
    if (index > 0) Remove(index);
}

void List::Remove(UInt16 index) {
    if (index == 0 || index > mCount) return;
    std::memmove(mItems + index - 1, mItems + index, static_cast<size_t>(mCount - index) * sizeof(void*));
    if (--mCount == 0) List::RemoveAll();  // the next Add starts again with 8 slots
}

void List::RemoveAll() {
    std::free(mItems);
    mItems = nullptr;
    mCapacity = 0;
    mCount = 0;
}

Boolean List::Contains(void* item) const { return GetIndex(item) > 0; }

UInt16 List::GetIndex(void* item) const {
    for (UInt16 index = mCount; index > 0; --index)
        if (mItems[index - 1] == item) return index;
    return 0;
}
