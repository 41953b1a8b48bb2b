#pragma once

// A List of UTF-16 strings (UnicodeText strings) that it copies and owns. Besides UTF-16 it
// takes and gives 8-bit text in the system script (UTF-8), length-prefixed or zero-terminated.

#include "foundation/List.h"

class UnicodeList : public List {
public:
    ~UnicodeList() override;

    using List::Count;
    UniChar* Get(UInt16 index) const { return static_cast<UniChar*>(List::Get(index)); }
    // Encodes the entry into a length-prefixed string; true when the entry exists and is not null.
    Boolean Get(UInt16 index, unsigned char* out) const;

    // An empty string gives an empty entry, not a null one.
    Boolean Add(unsigned char* text);
    // Decoded into at most kMaxDecodedUnits units; longer text is cut there.
    Boolean Add(const char* text);
    // A copy of n units (negative: up to the terminator).
    Boolean Add(const UniChar* text, long n);
    Boolean Set(UInt16 index, unsigned char* text);
    Boolean Set(UInt16 index, const char* text);
    Boolean Set(UInt16 index, const UniChar* text);
    // Becomes a copy of the other list; null or the list itself changes nothing.
    Boolean Set(UnicodeList* other);

    using List::Remove;
    void Remove(UInt16 index) override;
    void RemoveAll() override;

    // The first index whose entry is equal unit by unit; 0 for null or empty text.
    UInt16 GetIndex(const UniChar* text) const;
    // True for null or empty text.
    Boolean Contains(const UniChar* text) const;

    static constexpr long kMaxDecodedUnits = 510;
};
