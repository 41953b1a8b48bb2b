#pragma once

// The named CSS counters of one element (counter-reset and counter-increment), whose values
// the list-marker functions of UnicodeText format. Names are unique, compared exactly, and
// keep the order in which they were added.

#include "platform/toolbox/Types.h"

class Counter {
public:
    struct Entry {
        UniChar* name;  // owned, a UnicodeText string
        long value;
        Entry* next;
    };

    Counter() = default;
    virtual ~Counter();
    Counter(const Counter&) = delete;
    Counter& operator=(const Counter&) = delete;

    // Sets the named counter, appending a new one at the tail when the name is new. Returns
    // the value, or 0 when the entry cannot be allocated.
    long Add(const UniChar* name, long value);
    // Change an existing counter; a name that is not in the set changes nothing. Values
    // saturate at the ends of the 32-bit range.
    void Increment(const UniChar* name, long amount);
    void SetValue(const UniChar* name, long value);
    // 0 for a name that is not in the set.
    long GetValue(const UniChar* name) const;
    Entry* FindCounter(const UniChar* name) const;

    const Entry* First() const { return mHead; }

    // value + amount inside the 32-bit range, ends included.
    static long Saturated(long value, long amount);

private:
    Entry* mHead = nullptr;
    Entry* mTail = nullptr;
};
