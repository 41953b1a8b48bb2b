#pragma once

// List: the program's general container, a growable array of untyped pointers with 1-based
// indexes (0 means none) and at most kMaxItems entries. It never frees its items; the
// subclasses that copy what they are given (StringList, UnicodeList, UnicodeStringList,
// FSSpecList) own and free their entries.
//
// The base operations that build on others (InsertAfter, Remove by item, Contains) call them
// through the virtual slots, so a subclass's Remove(UInt16) also frees what Remove(void*)
// takes out. Nothing throws: failure is the false result, and the list is then unchanged.

#include "platform/toolbox/Types.h"

class List {
public:
    // Not 65535: the count must stay below the capacity-doubling limit of 16 bits.
    static constexpr UInt16 kMaxItems = 65000;

    List() = default;
    virtual ~List();
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    virtual UInt16 Count() const;
    // Null when the index is 0 or above the count.
    void* Get(UInt16 index) const;
    // Replaces without freeing the old item; false when out of range.
    virtual Boolean Set(UInt16 index, void* item);
    // Appends; false when the list is full or memory runs out.
    virtual Boolean Add(void* item);
    // Inserts after the given entry: slot 0 inserts at the front, a negative slot or one at or
    // above the count appends.
    virtual Boolean InsertAfter(SInt32 slot, void* item);
    // Removes the last entry equal to the pointer; nothing when absent.
    virtual void Remove(void* item);
    // Removes the entry, keeping the others' order; an out-of-range index is ignored.
    virtual void Remove(UInt16 index);
    // Frees the array, not the items.
    virtual void RemoveAll();
    virtual Boolean Contains(void* item) const;
    // The index of the last entry equal to the pointer, searching from the end; 0 when absent.
    virtual UInt16 GetIndex(void* item) const;

    UInt16 Capacity() const { return mCapacity; }

protected:
    // Entry i (1-based) is mItems[i - 1]. Null exactly when the capacity is 0.
    void** Items() const { return mItems; }

private:
    Boolean Grow();

    UInt16 mCapacity = 0;
    UInt16 mCount = 0;
    void** mItems = nullptr;
};
