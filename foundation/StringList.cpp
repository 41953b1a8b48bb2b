/*
 * Keeps heap copies of strings in the untyped slots of List, so each path that drops or replaces
 * an entry frees it first. Indexes run from 1 to Count(). The length-prefixed overloads convert
 * their argument in place and pass it to the zero-terminated ones.
 */
#include "foundation/StringList.h"

#include "foundation/StringTools.h"

#include <cstdlib>
#include <cstring>

// The strings must go before the base destructor runs, because it sees only untyped pointers.
StringList::~StringList() { StringList::RemoveAll(); }

Boolean StringList::Get(UInt16 index, unsigned char* out) const {
    PStrCopy(out, Get(index), 255);
    return true;
}

Boolean StringList::Add(const char* text) { return Add(text, -1); }

Boolean StringList::Add(const char* text, long n) {
    char* copy = nullptr;
    if (text && text[0]) {
        copy = NewString(text, n);
        if (!copy) return false;
    }
    if (!List::Add(copy)) {
        // The list did not take the copy, so it is still owned here; freeing null is harmless.
        std::free(copy);
        return false;
    }
    return true;
}

Boolean StringList::Add(unsigned char* text) { return Add(text ? PStr2CStr(text) : nullptr); }

Boolean StringList::Set(UInt16 index, const char* text) {
    if (index == 0 || index > Count()) return false;
    char* copy = nullptr;
    if (text && text[0]) {
        copy = NewString(text);
        if (!copy) return false;
    }
    // The old entry is freed only after the new copy exists, so a failed allocation leaves it
    // intact and text may point into it.
    std::free(Get(index));
    List::Set(index, copy);
    return true;
}

Boolean StringList::Set(UInt16 index, unsigned char* text) { return Set(index, text ? PStr2CStr(text) : nullptr); }

Boolean StringList::Set(StringList* other) {
    if (!other || other == this) return true;
    RemoveAll();
    for (UInt16 i = 1; i <= other->Count(); ++i) Add(other->Get(i));
    return true;
}

void StringList::Remove(UInt16 index) {
    if (index == 0 || index > Count()) return;
    std::free(Get(index));
    List::Remove(index);
}

void StringList::RemoveAll() {
    for (UInt16 i = 1; i <= Count(); ++i) std::free(Get(i));
    List::RemoveAll();
}

UInt16 StringList::GetIndex(const char* text) const {
    if (!text || !text[0]) return 0;
    for (UInt16 i = 1; i <= Count(); ++i) {
        const char* entry = Get(i);
        // Null entries stand for empty text and must not reach strcmp.
        if (entry && std::strcmp(entry, text) == 0) return i;
    }
    return 0;
}

UInt16 StringList::GetIndex(unsigned char* text) const { return GetIndex(text ? PStr2CStr(text) : nullptr); }

Boolean StringList::Contains(const char* text) const { return !text || !text[0] || GetIndex(text) > 0; }

Boolean StringList::Contains(unsigned char* text) const { return Contains(text ? PStr2CStr(text) : nullptr); }
