#pragma once

// The variable object of a script function's call, and where the call keeps its locals.
//
// A function whose names are resolved when it is read (ZeFunctionInfo::slotted) keeps its
// parameters and variables in slots: on the machine stack when no inner function reads them,
// else in its activation on the heap (ZeFunctionInfo::heapSlots), where the inner functions
// made during the call find them by (depth, slot) through the chain of enclosing activations.
// Other functions keep their locals as named records of the activation, found by name.
//
// Spilling moves slot values into records of the activation, for whatever must find them by
// name (eval code, the arguments object); from then on the slots read and write through those
// records, for the call and its inner functions alike.

#include "zeph/ZeTree.h"
#include "zeph/ZephTypeObject.h"

#include <vector>

struct ZeSlots {
    ZephValue* values = nullptr;
    int32_t count = 0;
    bool spilled = false;
    bool heap = false;                   // values live in the activation, not on the stack
    std::vector<ZephProperty*> records;  // after spilling, one per slot
    ZephTypeObject* activation = nullptr;
    const ZeFunctionInfo* info = nullptr;  // the names; its tree outlives the slots' users

    // Every local read and write goes through these: the common case stays inline.
    ZephValue get(int32_t slot) const { return spilled ? getSpilled(slot) : values[slot]; }
    // False after an error (a setter of a shared arguments element).
    bool set(int32_t slot, ZephValue value) {
        if (spilled) return setSpilled(slot, value);
        values[slot] = value;
        // A heap activation is a long-lived structure: the collector's write rule.
        if (heap) value.gcMark();
        return true;
    }
    // Moves the values into new records of the activation; false (runtime error 1 raised)
    // when memory is short.
    bool spill();

private:
    ZephValue getSpilled(int32_t slot) const;
    bool setSpilled(int32_t slot, ZephValue value);
};

class ZephActivation final : public ZephTypeObject {
public:
    // parent: the activation of the call that made the function (null at the top of a
    // tree). With heapInfo the activation holds that slotted function's locals; check
    // slots.values, which is null when memory was short.
    ZephActivation(Zeph* engine, ZephActivation* parent, const ZeFunctionInfo* heapInfo);
    ~ZephActivation() override;

    ZephActivation* getParent() const { return mParent; }
    // The heap slots of the activation depth - 1 steps up the chain from this one; null when
    // the chain is shorter or that activation holds none.
    ZeSlots* slotsAt(int32_t depth);
    // Spills every activation of the chain that holds slots, so that code finding names
    // through scope objects sees them. False (runtime error 1 raised) when memory is short.
    bool spillChain();

    ZeSlots slots;

protected:
    void gcMarkReferences() override;

private:
    ZephActivation* mParent;
};
