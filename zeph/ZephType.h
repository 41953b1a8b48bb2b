#pragma once

// Script values: the base class of every value, the primitive values without payload
// (undefined, null, booleans) and the two internal kinds the evaluator uses (references and
// completions). Numbers, strings and objects have their own headers.
//
// Ownership: every value is owned by the collector. A value enters the engine-wide value list
// in its constructor and is deleted by the collector's sweep; code that made a value never
// deletes it, except an internal reference its user has just resolved
// (ZephControl::resolveRef). Allocation goes through ZephMemory's budget: `new` of a value
// answers null when the script heap is exhausted, so every constructor call is checked.

#include "zeph/Forward.h"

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

    // Conversions. Each answers null (and leaves the error pending) when it fails; callers
    // test ZephErrors::isError after every call.
    virtual ZephType* ToPrimitive(int32_t hint);
    ZephType* ToBoolean();
    virtual ZephType* ToNumber();
    virtual ZephTypeString* ToString();
    virtual ZephTypeObject* ToObject(Zeph* engine);
    virtual bool isInternal() const { return false; }
    virtual bool isPrimitive() const { return true; }
    virtual bool toBoolValue() { return false; }
    virtual double toNumValue();

    // ToString, then the 8-bit form (ZephTypeString::getChar); free with ZephMemory::freeChar.
    char* toCharArray();
    // ToString, then the property-name form (ZephTypeString::getName); free with freeChar.
    char* toPropertyName();
    // sign x floor(|ToNumber|) as a number value; NaN gives a number holding nanValue.
    ZephTypeNumber* ToInteger(double nanValue);
    int32_t ToInt32();
    uint32_t ToUint32();
    uint16_t ToUint16();

    static const char* const typeNames[9];
    static const char* getTypeName(int32_t type);
    const char* getTypeName() const;

    int32_t getType() const { return mType; }
    Zeph* getEngine() const { return mEngine; }

    // Marks this value and, through an explicit stack, everything it reaches that is not
    // marked yet; also marks the owning engine reached. Stores into long-lived structures
    // call it at once (the collector's write rule).
    void gcMark();
    bool isMarked() const { return mMark != 0; }

protected:
    // Marks what this value refers to. Subclasses that hold further values override it and
    // call their base; they call gcMark on each value (which never recurses).
    virtual void gcMarkReferences() {}

private:
    friend class ZephControl;

    Zeph* mEngine;       // the engine whose value this is
    ZephType* mGCPrev = nullptr;  // value list ZephControl::gcList, newest first
    ZephType* mGCNext = nullptr;
    int32_t mType;
    uint8_t mMark = 0;
};

class ZephTypeUndefined final : public ZephType {
public:
    explicit ZephTypeUndefined(Zeph* engine) : ZephType(engine, zeUndefined) {}
    ZephTypeString* ToString() override;
    ZephTypeObject* ToObject(Zeph* engine) override;
    double toNumValue() override;
};

class ZephTypeNull final : public ZephType {
public:
    explicit ZephTypeNull(Zeph* engine) : ZephType(engine, zeNull) {}
    ZephTypeString* ToString() override;
    ZephTypeObject* ToObject(Zeph* engine) override;
    double toNumValue() override { return 0.0; }
};

class ZephTypeBoolean final : public ZephType {
public:
    ZephTypeBoolean(Zeph* engine, bool value) : ZephType(engine, zeBoolean), mValue(value) {}
    ZephTypeString* ToString() override;
    ZephTypeObject* ToObject(Zeph* engine) override;
    bool toBoolValue() override { return mValue; }
    double toNumValue() override { return mValue ? 1.0 : 0.0; }
    bool getValue() const { return mValue; }

private:
    bool mValue;
};

// Base of the values only the evaluator sees: converting one is runtime error 5.
class ZephTypeInternal : public ZephType {
public:
    ZephTypeInternal(Zeph* engine, int32_t type) : ZephType(engine, type) {}
    ZephType* ToPrimitive(int32_t hint) override;
    ZephType* ToNumber() override;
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

    ZephType* GetValue();
    void PutValue(ZephType* value);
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
    ZephTypeCompletion(Zeph* engine, int32_t kind, ZephType* value, const char* label = nullptr);

    int32_t getKind() const { return mKind; }
    ZephType* getValue() const { return mValue; }
    const char* getLabel() const { return mHasLabel ? mLabel.c_str() : nullptr; }

protected:
    void gcMarkReferences() override;

private:
    int32_t mKind;
    ZephType* mValue;
    std::string mLabel;
    bool mHasLabel;
};
