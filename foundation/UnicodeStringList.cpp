/*
 * Passes every list operation to the UnicodeListEntries function that does the same work, with the
 * list itself as the first argument, so no entry handling happens here.
 */
#include "foundation/UnicodeStringList.h"

#include "foundation/UnicodeListEntries.h"

UnicodeStringList::~UnicodeStringList() { UnicodeListEntries::RemoveAll(*this); }

Boolean UnicodeStringList::Add(const UniChar* text, long n) { return UnicodeListEntries::Add(*this, text, n); }

Boolean UnicodeStringList::Set(UInt16 index, const UniChar* text) {
    return UnicodeListEntries::Set(*this, index, text);
}

Boolean UnicodeStringList::Set(UnicodeStringList* other) {
    UnicodeListEntries::CopyFrom(*this, other);
    // Reports true even when CopyFrom changed nothing, so the result does not tell whether a copy
    // took place.
    return true;
}

void UnicodeStringList::Remove(UInt16 index) { UnicodeListEntries::Remove(*this, index); }

void UnicodeStringList::RemoveAll() { UnicodeListEntries::RemoveAll(*this); }

UInt16 UnicodeStringList::GetIndex(const UniChar* text) const { return UnicodeListEntries::GetIndex(*this, text); }

Boolean UnicodeStringList::Contains(const UniChar* text) const { return UnicodeListEntries::Contains(*this, text); }
