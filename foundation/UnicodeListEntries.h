#pragma once

// Entry handling shared by UnicodeList and UnicodeStringList, which keep the same kind of
// entries (UnicodeText strings, owned) but are separate classes. Not for other callers.

#include "platform/toolbox/Types.h"

class List;

namespace UnicodeListEntries {

// A copy of n units (negative: all); null text stores a null entry.
Boolean Add(List& list, const UniChar* text, long n);
// Copies the whole text over the entry, freeing the old one; false when out of range.
Boolean Set(List& list, UInt16 index, const UniChar* text);
// Becomes a copy of the source; null or the list itself changes nothing.
void CopyFrom(List& list, const List* source);
void Remove(List& list, UInt16 index);
void RemoveAll(List& list);
// The first index whose entry equals the text unit by unit; 0 for null or empty text.
UInt16 GetIndex(const List& list, const UniChar* text);
Boolean Contains(const List& list, const UniChar* text);

}  // namespace UnicodeListEntries
