/*
 * Gives heap values what they share: budgeted allocation, a place in the collector's list, default
 * conversions and marking, plus the references and completions the evaluator works with. The
 * constructor links a value into the list and the destructor takes it out. Conversions report
 * failure through ZephErrors, since false or NaN alone cannot tell a failure from a result.
 * Marking only queues a value; what it refers to is marked through gcMarkReferences.
 */
#include "zeph/ZephType.h"

#include "zeph/Zeph.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephPrimitiveObjects.h"
#include "zeph/ZephTypeNumber.h"
#include "zeph/ZephTypeObject.h"
#include "zeph/ZephTypeString.h"

#include <cmath>

// Indexed by zeType, so the order must follow the enumeration; null reads "object", as typeof
// answers in the language.
const char* const ZephType::typeNames[9] = {
    "undefined", "object", "boolean", "string", "number", "object", "[[reference]]", "[[completion]]", "[[none]]",
};

// Being noexcept, the operator may answer null: the new expression then skips the constructor and
// yields null.
void* ZephType::operator new(std::size_t size) noexcept { return ZephMemory::allocValue(size); }

void ZephType::operator delete(void* block, std::size_t size) noexcept { ZephMemory::freeValue(block, size); }

ZephType::ZephType(Zeph* engine, int32_t type) : mEngine(engine), mType(type) {
    // Born marked only while a collection cycle is under way, so a value made between its
    // marking calls survives their sweep. Outside a cycle values are born unmarked: the next
    // sweep frees them unless its marking reaches them.
    if (gcCycleOpen) {
        mMark = 1;
        if (mEngine) mEngine->gcReached = 1;
    }
    ZephControl::addToGCList(this);
}

ZephType::~ZephType() { ZephControl::removeFromGCList(this); }

ZephValue ZephType::ToPrimitive(int32_t) { return this; }

// A subclass that overrides only toNumValue gets its number value here; the pending error is
// tested because a double cannot carry a failure.
ZephValue ZephType::ToNumber() {
    const double value = toNumValue();
    if (ZephErrors::isError()) return nullptr;
    return ZephGlobals::getNumber(mEngine, value);
}

ZephTypeString* ZephType::ToString() { return nullptr; }

ZephTypeObject* ZephType::ToObject(Zeph*) { return nullptr; }

double ZephType::toNumValue() { return NAN; }

const char* ZephType::getTypeName(int32_t type) {
    if (type < 0 || type > zeNone) return typeNames[zeUndefined];
    return typeNames[type];
}

const char* ZephType::getTypeName() const {
    if (mType == zeObject) {
        // canCall is not const in the object interface: asking it changes nothing.
        auto* object = const_cast<ZephTypeObject*>(static_cast<const ZephTypeObject*>(this));
        return object->canCall() ? "function" : "object";
    }
    return getTypeName(mType);
}

// The mark is set before the push, so values that refer to each other are pushed once and marking
// comes to an end.
void ZephType::markNow() {
    mMark = 1;
    if (mEngine) mEngine->gcReached = 1;
    ZephControl::gcPushMark(this);
}

// Internal values: references and completions never convert.

ZephValue ZephTypeInternal::ToPrimitive(int32_t) {
    ZephErrors::throwRuntimeError(5);
    return nullptr;
}

ZephValue ZephTypeInternal::ToNumber() {
    ZephErrors::throwRuntimeError(5);
    return nullptr;
}

ZephTypeString* ZephTypeInternal::ToString() {
    ZephErrors::throwRuntimeError(5);
    return nullptr;
}

ZephTypeObject* ZephTypeInternal::ToObject(Zeph*) {
    ZephErrors::throwRuntimeError(5);
    return nullptr;
}

bool ZephTypeInternal::toBoolValue() {
    ZephErrors::throwRuntimeError(5);
    return false;
}

double ZephTypeInternal::toNumValue() {
    ZephErrors::throwRuntimeError(5);
    return NAN;
}

ZephTypeReference::ZephTypeReference(Zeph* engine, ZephTypeObject* base, const char* name)
    : ZephTypeInternal(engine, zeReference), mBase(base), mName(name ? name : ""), mHasName(name != nullptr) {
    // A reference made during an open cycle is born marked, and gcMark passes over marked values,
    // so its base has to be marked here.
    if (mBase) mBase->gcMark();
}

ZephValue ZephTypeReference::GetValue() {
    if (!mHasName) {
        ZephErrors::throwRuntimeError(15);
        return nullptr;
    }
    if (!mBase) {
        ZephErrors::throwRuntimeError(6, mName.c_str());
        return nullptr;
    }
    return mBase->Get(mName.c_str());
}

void ZephTypeReference::PutValue(ZephValue value) {
    if (!mHasName) {
        ZephErrors::throwRuntimeError(15);
        return;
    }
    // An assignment to a name no scope object has creates a global property.
    ZephTypeObject* target = mBase ? mBase : getEngine()->globalObject;
    // Attributes 0 with the CanPut check make this a script's assignment: a ReadOnly property
    // keeps its value.
    if (target) target->Put(mName.c_str(), value, 0, true);
}

void ZephTypeReference::gcMarkReferences() {
    if (mBase) mBase->gcMark();
}

ZephTypeCompletion::ZephTypeCompletion(Zeph* engine, int32_t kind, ZephValue value, const char* label)
    : ZephTypeInternal(engine, zeCompletion),
      mKind(kind),
      mValue(value),
      mLabel(label ? label : ""),
      mHasLabel(label != nullptr) {
    // The other kinds keep an empty value as it is.
    if (!mValue && (kind == cpReturn || kind == cpThrow)) mValue = ZephGlobals::globalUndefined;
    mValue.gcMark();
}

void ZephTypeCompletion::gcMarkReferences() { mValue.gcMark(); }
