#pragma once

// A List of file references that it copies and owns.

#include "foundation/List.h"

class FSSpec;

class FSSpecList : public List {
public:
    ~FSSpecList() override;

    using List::Count;
    FSSpec* Get(UInt16 index) const { return static_cast<FSSpec*>(List::Get(index)); }

    // Appends a copy; false for null or when the copy cannot be made or stored.
    Boolean Add(const FSSpec* file);
    // Stores a copy and releases the old one; false when out of range.
    Boolean Set(UInt16 index, const FSSpec* file);
    // Becomes a copy of the other list's entries; null or the list itself changes nothing.
    void Set(FSSpecList* other);

    using List::Remove;
    void Remove(UInt16 index) override;
    void RemoveAll() override;
};
