/*
 * Walks a tree in pre-order, first or last child first, using only the nodes' own links. Each call
 * moves mCurrent one node; once the walk ends mCurrent is null and later calls return null too.
 */
#include "document/tree/NodeIterator.h"

#include "document/tree/Node.h"

// With an explicit stop mRoot stays null, so the walk may leave start's subtree and go through its
// following siblings.
NodeIterator::NodeIterator(Node* start, Node* stop)
    : mCurrent(start), mStop(stop ? stop : (start ? start->GetParent() : nullptr)), mRoot(stop ? nullptr : start) {}

NodeIterator::~NodeIterator() = default;

Node* NodeIterator::GetNext() { return GetNext(1, nullptr); }

Node* NodeIterator::GetNext(unsigned char descend, short* depth) {
    if (!mCurrent) return nullptr;
    if (descend && mCurrent->GetFirstChild()) {
        mCurrent = mCurrent->GetFirstChild();
        if (mCurrent == mStop) return mCurrent = nullptr;
        if (depth) ++*depth;
        return mCurrent;
    }
    // A start without children, or one not descended into, ends the walk here instead of moving on
    // to its sibling.
    if (mCurrent == mStop || mCurrent == mRoot) return mCurrent = nullptr;
    while (!mCurrent->GetNextSibling()) {
        mCurrent = mCurrent->GetParent();
        if (!mCurrent || mCurrent == mStop || mCurrent == mRoot) return mCurrent = nullptr;
        // The last climb, onto stop or root, returns above and is not counted.
        if (depth) --*depth;
    }
    mCurrent = mCurrent->GetNextSibling();
    if (mCurrent == mStop) return mCurrent = nullptr;
    return mCurrent;
}

Node* NodeIterator::GetPrev() {
    if (!mCurrent) return nullptr;
    if (mCurrent->GetLastChild()) {
        mCurrent = mCurrent->GetLastChild();
        if (mCurrent == mStop) return mCurrent = nullptr;
        return mCurrent;
    }
    if (mCurrent == mStop || mCurrent == mRoot) return mCurrent = nullptr;
    while (!mCurrent->GetPrevSibling()) {
        mCurrent = mCurrent->GetParent();
        if (!mCurrent || mCurrent == mStop || mCurrent == mRoot) return mCurrent = nullptr;
    }
    mCurrent = mCurrent->GetPrevSibling();
    if (mCurrent == mStop) return mCurrent = nullptr;
    return mCurrent;
}
