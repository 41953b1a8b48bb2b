/*
 * Gives a List of UTF-16 strings its 8-bit interface. Text in either 8-bit form is decoded first
 * and then stored as a UTF-16 copy, while storing, freeing and searching are left to the
 * UnicodeListEntries functions.
 */
#include "foundation/UnicodeList.h"

#include "foundation/UnicodeListEntries.h"
#include "foundation/UnicodeText.h"

// Once the base destructor runs, this class's RemoveAll can no longer be reached, so the strings
// are freed here.
UnicodeList::~UnicodeList() { UnicodeListEntries::RemoveAll(*this); }

Boolean UnicodeList::Get(UInt16 index, unsigned char* out) const {
    const UniChar* entry = Get(index);
    UnicodeText::UnicodeToStr255(entry, out);
    return entry != nullptr;
}

Boolean UnicodeList::Add(unsigned char* text) {
    UniChar* decoded = UnicodeText::Str255ToUnicode(text);
    if (!decoded) return false;
    // The decoded string goes into the list without a second copy; if the list refuses it, it has
    // no owner and is freed here.
    if (!List::Add(decoded)) {
        UnicodeText::FreeUniCharString(decoded);
        return false;
    }
    return true;
}

Boolean UnicodeList::Add(const char* text) {
    // The extra unit leaves room for the terminator after 510 decoded units.
    UniChar units[kMaxDecodedUnits + 1];
    UnicodeText::SystemToUnicode(text, -1, units, kMaxDecodedUnits);
    return Add(units, -1);
}

Boolean UnicodeList::Add(const UniChar* text, long n) { return UnicodeListEntries::Add(*this, text, n); }

Boolean UnicodeList::Set(UInt16 index, unsigned char* text) {
    return Set(index, UnicodeText::Str255ToUnicodeStatic(text));
}

Boolean UnicodeList::Set(UInt16 index, const char* text) {
    UniChar units[kMaxDecodedUnits + 1];
    UnicodeText::SystemToUnicode(text, -1, units, kMaxDecodedUnits);
    return Set(index, units);
}

Boolean UnicodeList::Set(UInt16 index, const UniChar* text) { return UnicodeListEntries::Set(*this, index, text); }

Boolean UnicodeList::Set(UnicodeList* other) {
    UnicodeListEntries::CopyFrom(*this, other);
    return true;
}

void UnicodeList::Remove(UInt16 index) { UnicodeListEntries::Remove(*this, index); }

void UnicodeList::RemoveAll() { UnicodeListEntries::RemoveAll(*this); }

UInt16 UnicodeList::GetIndex(const UniChar* text) const { return UnicodeListEntries::GetIndex(*this, text); }

Boolean UnicodeList::Contains(const UniChar* text) const { return UnicodeListEntries::Contains(*this, text); }
