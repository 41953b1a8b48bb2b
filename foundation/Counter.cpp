/*
 * Keeps named numbers in a singly linked list that owns copies of the names. Add, Increment,
 * SetValue and GetValue all look a name up through FindCounter, a walk from the head, and each
 * stored value passes through Saturated first.
 */
#include "foundation/Counter.h"

#include "foundation/UnicodeText.h"

#include <algorithm>
#include <cstdint>
#include <new>

Counter::~Counter() {
    for (Entry* entry = mHead; entry;) {
        // Read before the delete, since entry is gone afterwards.
        Entry* next = entry->next;
        UnicodeText::FreeUniCharString(entry->name);
        delete entry;
        entry = next;
    }
}

Counter::Entry* Counter::FindCounter(const UniChar* name) const {
    for (Entry* entry = mHead; entry; entry = entry->next)
        if (UnicodeText::UniCharStringCompare(entry->name, name) == 0) return entry;
    return nullptr;
}

// Counter values stay inside 32 bits, as style sheets write them: a sum beyond either end stops
// there instead of wrapping to the other sign.
long Counter::Saturated(long value, long amount) {
    constexpr long kMax = INT32_MAX;
    constexpr long kMin = INT32_MIN;
    // Both operands are clamped before the sum, so a 64-bit long cannot overflow: 2147483647 + 5
    // gives 2147483652, cut back to 2147483647.
    value = std::clamp(value, kMin, kMax);
    amount = std::clamp(amount, kMin, kMax);
    return std::clamp(value + amount, kMin, kMax);
}

long Counter::Add(const UniChar* name, long value) {
    value = Saturated(value, 0);
    if (Entry* entry = FindCounter(name)) {
        entry->value = value;
        return value;
    }
    UniChar* copy = UnicodeText::NewUniCharString(name, -1);
    Entry* entry = copy ? new (std::nothrow) Entry{copy, value, nullptr} : nullptr;
    if (!entry) {
        UnicodeText::FreeUniCharString(copy);
        return 0;
    }
    // The tail pointer makes appending cheap and keeps the order of insertion; in an empty list
    // the entry becomes the head too.
    if (mTail)
        mTail->next = entry;
    else
        mHead = entry;
    mTail = entry;
    return value;
}

void Counter::Increment(const UniChar* name, long amount) {
    if (Entry* entry = FindCounter(name)) entry->value = Saturated(entry->value, amount);
}

void Counter::SetValue(const UniChar* name, long value) {
    if (Entry* entry = FindCounter(name)) entry->value = Saturated(value, 0);
}

long Counter::GetValue(const UniChar* name) const {
    const Entry* entry = FindCounter(name);
    return entry ? entry->value : 0;
}
