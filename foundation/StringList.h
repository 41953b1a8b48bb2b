#pragma once

// A List of zero-terminated 8-bit strings that it copies and owns (freed with free). Null
// or empty text is stored as a null entry. Lookups compare contents, from the front.

#include "foundation/List.h"

class StringList : public List {
public:
    ~StringList() override;

    using List::Count;
    // The list's own copy, valid until the entry is set or removed; null when out of range.
    char* Get(UInt16 index) const { return static_cast<char*>(List::Get(index)); }
    // Copies the entry into a length-prefixed string (empty for a null or missing entry).
    Boolean Get(UInt16 index, unsigned char* out) const;

    Boolean Add(const char* text);
    // The first n bytes (n below 1: all).
    Boolean Add(const char* text, long n);
    // Converts the caller's length-prefixed string in place (PStr2CStr), then adds it.
    Boolean Add(unsigned char* text);
    Boolean Set(UInt16 index, const char* text);
    Boolean Set(UInt16 index, unsigned char* text);
    // Becomes a copy of the other list; null or the list itself changes nothing.
    Boolean Set(StringList* other);

    using List::Remove;
    void Remove(UInt16 index) override;
    void RemoveAll() override;

    // The lowest index whose entry equals the text exactly; 0 for null or empty text.
    UInt16 GetIndex(const char* text) const;
    UInt16 GetIndex(unsigned char* text) const;
    // True for null or empty text.
    Boolean Contains(const char* text) const;
    Boolean Contains(unsigned char* text) const;
};
