/*
 * Keeps a script call's locals where inner functions can reach them, and turns them into named
 * records when code must find them by name. An activation made with function info takes a block of
 * values and ties its slot table to itself. slotsAt walks the parent chain to such a table, and
 * spillChain converts each one on the chain.
 */
#include "zeph/ZephActivation.h"

#include "zeph/ZephErrors.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephProperty.h"

#include <new>

ZephValue ZeSlots::getSpilled(int32_t slot) const {
    ZephValue value = records[size_t(slot)]->getValue();
    return ZephErrors::isError() ? nullptr : value;
}

bool ZeSlots::setSpilled(int32_t slot, ZephValue value) {
    records[size_t(slot)]->setValue(value);
    return !ZephErrors::isError();
}

// One index serves names, values and records alike, so records[i] stands for slot i. The flag is
// set after the last record is made; until then get and set still use values.
bool ZeSlots::spill() {
    if (spilled) return true;
    const std::vector<std::string>& names = info->slotNames;
    records.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        // Parameters come first; the rest are declared variables and functions.
        const int32_t attributes = i < info->parameters.size() ? prDontDelete : prVar | prDontDelete;
        auto* record = new ZephProperty(names[i].c_str(), values[i], attributes);
        if (!record) {
            ZephErrors::messageRuntimeError(1);
            return false;
        }
        activation->addProperty(record);
        records.push_back(record);
    }
    spilled = true;
    return true;
}

ZephActivation::ZephActivation(Zeph* engine, ZephActivation* parent, const ZeFunctionInfo* heapInfo)
    : ZephTypeObject(engine, nullptr), mParent(parent) {
    setActivation(true);
    if (!heapInfo) return;
    const size_t count = heapInfo->slotNames.size();
    // From the script heap's budget, as the values they hold are.
    slots.values = static_cast<ZephValue*>(ZephMemory::allocBlock(sizeof(ZephValue) * (count ? count : 1)));
    if (!slots.values) return;
    for (size_t i = 0; i < count; ++i) new (&slots.values[i]) ZephValue();
    slots.count = int32_t(count);
    slots.heap = true;
    slots.activation = this;
    slots.info = heapInfo;
}

ZephActivation::~ZephActivation() {
    // The size must equal the one allocated, which is one value even for a function without names.
    if (slots.heap) ZephMemory::freeBlock(slots.values, sizeof(ZephValue) * size_t(slots.count ? slots.count : 1));
}

// Depth 1 is this activation, depth 3 its parent's parent.
ZeSlots* ZephActivation::slotsAt(int32_t depth) {
    ZephActivation* at = this;
    for (int32_t d = 1; at && d < depth; ++d) at = at->mParent;
    return at && at->slots.heap ? &at->slots : nullptr;
}

bool ZephActivation::spillChain() {
    for (ZephActivation* at = this; at; at = at->mParent) {
        if (at->slots.heap && !at->slots.spill()) return false;
    }
    return true;
}

void ZephActivation::gcMarkReferences() {
    ZephTypeObject::gcMarkReferences();
    if (mParent) mParent->gcMark();
    if (slots.heap && !slots.spilled) {
        for (int32_t i = 0; i < slots.count; ++i) slots.values[i].gcMark();
    }
}
