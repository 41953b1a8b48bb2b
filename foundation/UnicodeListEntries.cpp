/*
 * Keeps a plain List as the owner of heap UTF-16 strings, with indexes from 1. Changes go through
 * qualified List:: calls, which bypass virtual overrides; otherwise UnicodeList's Remove and
 * RemoveAll would call back into these functions without end.
 */
#include "foundation/UnicodeListEntries.h"

#include "foundation/List.h"
#include "foundation/UnicodeText.h"

namespace UnicodeListEntries {

namespace {

UniChar* Entry(const List& list, UInt16 index) { return static_cast<UniChar*>(list.Get(index)); }

}  // namespace

Boolean Add(List& list, const UniChar* text, long n) {
    UniChar* copy = UnicodeText::NewUniCharString(text, n);
    // A null copy is a failure only when there was text to copy; for null text or n = 0 it is
    // stored as a null entry.
    if (!copy && text && n != 0) return false;
    if (!list.List::Add(copy)) {
        UnicodeText::FreeUniCharString(copy);
        return false;
    }
    return true;
}

Boolean Set(List& list, UInt16 index, const UniChar* text) {
    if (index == 0 || index > list.Count()) return false;
    // Copied before the old entry is freed, so a failed copy leaves the entry intact and text may
    // be that very entry.
    UniChar* copy = UnicodeText::NewUniCharString(text, -1);
    if (!copy && text) return false;
    UnicodeText::FreeUniCharString(Entry(list, index));
    list.List::Set(index, copy);
    return true;
}

void CopyFrom(List& list, const List* source) {
    // Without the self test, RemoveAll would empty the source before it is read.
    if (!source || source == &list) return;
    RemoveAll(list);
    for (UInt16 i = 1; i <= source->Count(); ++i) Add(list, Entry(*source, i), -1);
}

void Remove(List& list, UInt16 index) {
    if (index == 0 || index > list.Count()) return;
    UnicodeText::FreeUniCharString(Entry(list, index));
    list.List::Remove(index);
}

void RemoveAll(List& list) {
    for (UInt16 i = 1; i <= list.Count(); ++i) UnicodeText::FreeUniCharString(Entry(list, i));
    list.List::RemoveAll();
}

UInt16 GetIndex(const List& list, const UniChar* text) {
    if (!text || !text[0]) return 0;
    for (UInt16 i = 1; i <= list.Count(); ++i) {
        const UniChar* entry = Entry(list, i);
        if (entry && UnicodeText::UniCharStringCompare(entry, text) == 0) return i;
    }
    return 0;
}

Boolean Contains(const List& list, const UniChar* text) { return !text || !text[0] || GetIndex(list, text) > 0; }

}  // namespace UnicodeListEntries
