/*
 * Keeps the entries in order of arrival in one vector and names each by its place counted from 1,
 * so removing one moves the later ones down, and a number or pointer held from before may then
 * mean another entry or none.
 */
#include "scripting/diagnostics/JSDebuggerError.h"

#include <algorithm>

void JSDebuggerError::Add(bool runtime, bool error, int32_t column, int32_t line, const std::string& message,
                          const std::string& source, bool selected, long documentID) {
    while (mEntries.size() >= kMaxEntries) mEntries.erase(mEntries.begin());
    mEntries.push_back(Entry{runtime, error, selected, column, line, source, message, documentID});
}

const JSDebuggerError::Entry* JSDebuggerError::Get(size_t number) const {
    return number >= 1 && number <= mEntries.size() ? &mEntries[number - 1] : nullptr;
}

bool JSDebuggerError::Select(size_t number) {
    const bool choose = number >= 1 && number <= mEntries.size() && !mEntries[number - 1].selected;
    // The choice is made before this loop because the loop overwrites the flag it was read from.
    // With entry 2 selected, Select(2) and Select(0) both clear every flag.
    for (size_t i = 0; i < mEntries.size(); ++i) mEntries[i].selected = choose && i == number - 1;
    return choose;
}

size_t JSDebuggerError::GetSelected() const {
    for (size_t i = 0; i < mEntries.size(); ++i)
        if (mEntries[i].selected) return i + 1;
    return 0;
}

void JSDebuggerError::Remove(size_t number) {
    if (number >= 1 && number <= mEntries.size()) mEntries.erase(mEntries.begin() + long(number - 1));
}

void JSDebuggerError::RemoveDocument(long documentID) {
    mEntries.erase(std::remove_if(mEntries.begin(), mEntries.end(),
                                  [documentID](const Entry& e) { return e.documentID == documentID; }),
                   mEntries.end());
}
