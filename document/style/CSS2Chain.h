#pragma once

// Declarations, rulesets, selector scopes and selector parts form lists as chains linked
// through their public mNext and mPrevious members; the owner holds the first and last member.

// Appends item to the chain held by first and last.
template <typename T>
void AppendLink(T*& first, T*& last, T* item) {
    item->mPrevious = last;
    if (last)
        last->mNext = item;
    else
        first = item;
    last = item;
}

// Deletes first and every member after it.
template <typename T>
void DeleteLinks(T* first) {
    while (first) {
        T* next = first->mNext;
        delete first;
        first = next;
    }
}
