/*
 * Stores heap copies of file specs as the list's raw pointers and deletes each one when its entry
 * is replaced or removed; indexes start at 1.
 */
#include "foundation/FSSpecList.h"

#include "platform/files/FSSpec.h"

#include <new>

// Must run here: once List's own destructor runs, this override can no longer be reached.
FSSpecList::~FSSpecList() { FSSpecList::RemoveAll(); }

Boolean FSSpecList::Add(const FSSpec* file) {
    if (!file) return false;
    FSSpec* copy = new (std::nothrow) FSSpec(*file);
    if (!copy) return false;
    if (!List::Add(copy)) {
        delete copy;
        return false;
    }
    return true;
}

Boolean FSSpecList::Set(UInt16 index, const FSSpec* file) {
    if (index == 0 || index > Count() || !file) return false;
    // Copied before the old entry is deleted, so a failed allocation changes nothing.
    FSSpec* copy = new (std::nothrow) FSSpec(*file);
    if (!copy) return false;
    delete Get(index);
    List::Set(index, copy);
    return true;
}

void FSSpecList::Set(FSSpecList* other) {
    if (!other || other == this) return;
    RemoveAll();
    for (UInt16 i = 1; i <= other->Count(); ++i)
        if (const FSSpec* file = other->Get(i)) Add(file);
}

void FSSpecList::Remove(UInt16 index) {
    if (index == 0 || index > Count()) return;
    delete Get(index);
    List::Remove(index);
}

void FSSpecList::RemoveAll() {
    for (UInt16 i = 1; i <= Count(); ++i) delete Get(i);
    List::RemoveAll();
}
