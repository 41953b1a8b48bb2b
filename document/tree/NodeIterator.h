#pragma once

// NodeIterator: a pre-order walk over a subtree between a start and a stop node, without
// recursion and without allocation; a small value kept on the caller's stack. The caller must
// not delete or move the current node while the walk goes on: fetch the next node first, then
// change the current one.

#include "document/tree/Forward.h"

class NodeIterator {
public:
    // A null stop means start's parent, so that the walk covers exactly start's subtree.
    NodeIterator(Node* start, Node* stop);
    virtual ~NodeIterator();

    Node* GetCurrent() const { return mCurrent; }
    Node* GetNext();
    // Enters the current node's children only when descend is set; *depth goes up by one for
    // each step into a child and down by one for each step up to a parent.
    Node* GetNext(unsigned char descend, short* depth);
    // The mirrored walk: last child first, previous siblings, parents before their children.
    Node* GetPrev();

private:
    Node* mCurrent;
    Node* mStop;
    // With a defaulted stop, the start node itself: the walk never steps to the start's own
    // siblings, so it stays inside the start's subtree.
    Node* mRoot;
};
