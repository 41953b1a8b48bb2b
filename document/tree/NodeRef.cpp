/*
 * Hands out integer handles for nodes and turns them back into pointers through one table built on
 * first use. For takes a slot and writes the handle into the node, Resolve compares the handle's
 * generation with the slot's, and Release empties the slot and queues it for reuse. Release has to
 * be given the value that For stored in the node.
 */
#include "document/tree/NodeRef.h"

#include "document/tree/Node.h"

#include <deque>
#include <vector>

namespace {

constexpr int kIndexBits = 21;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
constexpr uint32_t kMaxGeneration = 1023;

struct Slot {
    Node* node = nullptr;
    uint32_t generation = 0;
};

struct Table {
    std::vector<Slot> slots = std::vector<Slot>(1);  // slot 0 unused: a reference is never 0
    std::deque<uint32_t> free;                       // oldest freed first, to spread reuse
    long live = 0;
};

Table& TheTable() {
    static Table table;
    return table;
}

// Index 5 in generation 2 gives 2 * 2097152 + 5 = 4194309. The highest generation in use, 1023,
// still leaves the sign bit clear.
int32_t Encode(uint32_t index, uint32_t generation) { return int32_t((generation << kIndexBits) | index); }

}  // namespace

NodeRef NodeRef::For(Node* node) {
    if (!node) return NodeRef(kNone);
    if (node->mNodeReference > 0) return NodeRef(node->mNodeReference);
    Table& t = TheTable();
    uint32_t index;
    if (!t.free.empty()) {
        index = t.free.front();
        t.free.pop_front();
    } else if (t.slots.size() <= kIndexMask) {
        index = uint32_t(t.slots.size());
        t.slots.push_back(Slot{});
    } else {
        return NodeRef(kNone);
    }
    Slot& slot = t.slots[index];
    slot.node = node;
    ++t.live;
    node->mNodeReference = Encode(index, slot.generation);
    return NodeRef(node->mNodeReference);
}

Node* NodeRef::Resolve(Node* documentRoot) const {
    if (mValue == kDocument) return documentRoot;
    if (mValue <= 0) return nullptr;
    const uint32_t index = uint32_t(mValue) & kIndexMask;
    const uint32_t generation = uint32_t(mValue) >> kIndexBits;
    const Table& t = TheTable();
    if (index >= t.slots.size()) return nullptr;
    const Slot& slot = t.slots[index];
    return slot.generation == generation ? slot.node : nullptr;
}

void NodeRef::Release(int32_t value) {
    if (value <= 0) return;
    Table& t = TheTable();
    const uint32_t index = uint32_t(value) & kIndexMask;
    if (index >= t.slots.size()) return;
    Slot& slot = t.slots[index];
    // A second release of the same value stops here, because the first moved the generation on.
    // Otherwise the slot would be queued twice and could be given to two nodes.
    if (slot.generation != (uint32_t(value) >> kIndexBits) || !slot.node) return;
    slot.node = nullptr;
    --t.live;
    if (slot.generation == kMaxGeneration) {
        slot.generation = kMaxGeneration + 1;  // retired: no reference encodes this generation
        return;
    }
    ++slot.generation;
    t.free.push_back(index);
}

long NodeRef::CountLive() { return TheTable().live; }
