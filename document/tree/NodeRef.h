#pragma once

// NodeRef: the 32-bit name of a node that scripts, script messages and the bridge carry.
// A node's address does not fit in 32 bits, so the name is a handle: a slot in one
// process-wide table plus the slot's generation count. When a node dies its slot's
// generation moves on, so an old reference finds no node instead of whatever node lives at
// that address now. Three negative values keep their meanings: -1 the document's root node,
// -2 no node, -3 several nodes (in a node answer).
//
// Bit layout of a reference to a node (always positive, never 0):
//   bits 0-20   slot index, 1 to 2^21-1
//   bits 21-30  generation of the slot, 0 to 1023
// A slot whose generation is used up is retired, never reused, so a reference can never
// name a second node. Threads are cooperative (one runs at a time), so the table takes no lock.

#include <cstdint>

class Node;

class NodeRef {
public:
    static constexpr int32_t kDocument = -1;
    static constexpr int32_t kNone = -2;
    static constexpr int32_t kSeveral = -3;

    constexpr NodeRef() = default;
    constexpr explicit NodeRef(int32_t value) : mValue(value) {}

    constexpr int32_t GetValue() const { return mValue; }
    constexpr bool IsNone() const { return mValue == kNone; }
    friend constexpr bool operator==(NodeRef, NodeRef) = default;

    // The reference of a node, made on first demand and kept until the node dies. A null node
    // gives kNone; so does a full table (two million nodes named at once).
    static NodeRef For(Node* node);

    // The node a reference names, or null when it names none (a stale, negative or unknown
    // reference). kDocument answers documentRoot.
    Node* Resolve(Node* documentRoot = nullptr) const;

    // Called by the node's destructor: the slot's generation moves on.
    static void Release(int32_t value);

    // Live slots, for tests and the inspector.
    static long CountLive();

private:
    int32_t mValue = kNone;
};
