#pragma once

// The UTF-16-only sibling of UnicodeList: copies and owns UnicodeText strings.

#include "foundation/List.h"

class UnicodeStringList : public List {
public:
    ~UnicodeStringList() override;

    using List::Count;
    UniChar* Get(UInt16 index) const { return static_cast<UniChar*>(List::Get(index)); }

    // A copy of n units (negative: up to the terminator).
    Boolean Add(const UniChar* text, long n = -1);
    Boolean Set(UInt16 index, const UniChar* text);
    // Becomes a copy of the other list; null or the list itself changes nothing.
    Boolean Set(UnicodeStringList* other);

    using List::Remove;
    void Remove(UInt16 index) override;
    void RemoveAll() override;

    // The first index whose entry is equal unit by unit; 0 for null or empty text.
    UInt16 GetIndex(const UniChar* text) const;
    // True for null or empty text.
    Boolean Contains(const UniChar* text) const;
};
