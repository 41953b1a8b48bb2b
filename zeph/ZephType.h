#pragma once

// Heap values: the base class of every value that lives on the heap (strings, objects and the
// two internal kinds the evaluator uses, references and completions). Numbers, booleans,
// undefined and null are immediates of ZephValue (ZephValue.h) and never come here.
//
// Ownership: every heap value is owned by the collector. A value enters the engine-wide value
// list in its constructor and is deleted by the collector's sweep; code that made a value never
// deletes it, except an internal reference its user has just resolved
// (ZephControl::resolveRef). Allocation goes through ZephMemory's budget: `new` of a value
// answers null when the script heap is exhausted, so every constructor call is checked.

#include "zeph/Forward.h"
#include "zeph/ZephValue.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Type tags; the same numbers serve as hints of ToPrimitive and DefaultValue (3 string,
// 4 number, anything else no hint).
enum zeType : int32_t {
    zeUndefined = 0,
    zeNull = 1,
    zeBoolean = 2,
    zeString = 3,
    zeNumber = 4,
    zeObject = 5,
    zeReference = 6,
    zeCompletion = 7,
    zeNone = 8,
};

// Completion kinds.
enum cpType : int32_t {
    cpNormal = 0,
    cpBreak = 1,
    cpContinue = 2,
    cpReturn = 3,
    cpThrow = 4,
};

class ZephType {
public:
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block, std::size_t size) noexcept;

    ZephType(Zeph* engine, int32_t type);
    virtual ~ZephType();
    ZephType(const ZephType&) = delete;
    ZephType& operator=(const ZephType&) = delete;

    // The conversions of a heap value (ZephValue calls them). Each answers empty / null (and
    // leaves the error pending) when it fails; callers test ZephErrors::isError after every call.
    virtual ZephValue ToPrimitive(int32_t hint);
    virtual ZephValue ToNumber();
    virtual ZephTypeString* ToString();
    virtual ZephTypeObject* ToObject(Zeph* engine);
    virtual bool isInternal() const { return false; }
    virtual bool isPrimitive() const { return true; }
    virtual bool toBoolValue() { return false; }
    virtual double toNumValue();

    static const char* const typeNames[9];
    static const char* getTypeName(int32_t type);
    const char* getTypeName() const;

    int32_t getType() const { return mType; }
    Zeph* getEngine() const { return mEngine; }

    // Marks this value and, through an explicit stack, everything it reaches that is not
    // marked yet; also marks the owning engine reached. Stores into long-lived structures
    // call it at once (the collector's write rule).
    // Outside a cycle there is nothing to keep: a mark set now would outlive the value's last
    // reference and spare it from the next sweep. Every store calls it, so the test is inline.
    void gcMark() {
        if (!mMark && gcCycleOpen) markNow();
    }
    bool isMarked() const { return mMark != 0; }

    // From the collector call that starts marking until the sweep that ends the cycle; only
    // then are values born marked and stores marked (the write rule).
    static inline bool gcCycleOpen = false;

protected:
    // Marks what this value refers to. Subclasses that hold further values override it and
    // call their base; they call gcMark on each value (which never recurses).
    virtual void gcMarkReferences() {}

private:
    friend class ZephControl;

    void markNow();

    Zeph* mEngine;                // the engine whose value this is
    ZephType* mGCPrev = nullptr;  // value list ZephControl::gcList, newest first
    ZephType* mGCNext = nullptr;
    int32_t mType;
    uint8_t mMark = 0;
};

inline ZephValue::ZephValue(ZephType* heap) noexcept : mHeap(heap), mType(heap ? heap->getType() : kEmpty) {}

inline void ZephValue::gcMark() const {
    if (isHeap()) mHeap->gcMark();
}

// Base of the values only the evaluator sees: converting one is runtime error 5.
class ZephTypeInternal : public ZephType {
public:
    ZephTypeInternal(Zeph* engine, int32_t type) : ZephType(engine, type) {}
    ZephValue ToPrimitive(int32_t hint) override;
    ZephValue ToNumber() override;
    ZephTypeString* ToString() override;
    ZephTypeObject* ToObject(Zeph* engine) override;
    bool isInternal() const override { return true; }
    bool isPrimitive() const override { return false; }
    bool toBoolValue() override;
    double toNumValue() override;
};

// A resolved name: a base object (null when no scope object has the name) and the name.
class ZephTypeReference final : public ZephTypeInternal {
public:
    // A null name is kept as such: reading or writing the reference raises runtime error 15.
    ZephTypeReference(Zeph* engine, ZephTypeObject* base, const char* name);

    ZephValue GetValue();
    void PutValue(ZephValue value);
    ZephTypeObject* getBase() const { return mBase; }
    const char* getName() const { return mHasName ? mName.c_str() : nullptr; }

protected:
    void gcMarkReferences() override;

private:
    ZephTypeObject* mBase;
    std::string mName;
    bool mHasName;
};

// The result of evaluating a statement: its kind, value and the label of a break or continue.
class ZephTypeCompletion final : public ZephTypeInternal {
public:
    // A return or throw completion made without a value carries undefined.
    ZephTypeCompletion(Zeph* engine, int32_t kind, ZephValue value, const char* label = nullptr);

    int32_t getKind() const { return mKind; }
    ZephValue getValue() const { return mValue; }
    const char* getLabel() const { return mHasLabel ? mLabel.c_str() : nullptr; }

protected:
    void gcMarkReferences() override;

private:
    int32_t mKind;
    ZephValue mValue;
    std::string mLabel;
    bool mHasLabel;
};

inline ZephTypeReference* ZephValue::asReference() const {
    return mType == zeReference ? static_cast<ZephTypeReference*>(mHeap) : nullptr;
}

inline ZephTypeCompletion* ZephValue::asCompletion() const {
    return mType == zeCompletion ? static_cast<ZephTypeCompletion*>(mHeap) : nullptr;
}
