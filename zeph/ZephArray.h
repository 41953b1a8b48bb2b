#pragma once

// Array objects, the Array constructor and the members of Array.prototype. An array keeps
// "length" (DontEnum, DontDelete) in step with its elements. Elements live in a vector of
// values (holes marked empty) while they are 0..n-1 with few holes, were added in increasing
// order and the array has no other own property: then they are what property records would
// be, in the same order. Anything else (a sparse index, a hole filled below the last element,
// a named property, an attribute, a watch, an operation on records) makes them ordinary
// properties named by their index, for good. The members work on any object with a "length" (they are generic), and
// poll the run-time limit as they go, so a huge array reaches the slow-script question.

#include "zeph/ZephFunction.h"
#include "zeph/ZephWorld.h"

class ZephArray final : public ZephTypeObject {
public:
    ZephArray(Zeph* engine, ZephTypeObject* prototype, uint32_t length = 0);
    ~ZephArray() override;

    void Put(const char* name, ZephValue value, int32_t attributes = 0, bool checkCanPut = true) override;
    ZephValue Get(const char* name) override;
    bool HasProperty(const char* name, bool ownOnly) override;

    // The own element at index, without its text: true with its value when there is one
    // (the value is empty after an error of a host record).
    // An element in the vector is read inline: the commonest read of a script's array loop.
    bool getElement(uint32_t index, ZephValue& value) {
        return getDenseElement(index, value) || getElementSlow(index, value);
    }
    // The element when the vector holds it: no lookup, and no error possible.
    bool getDenseElement(uint32_t index, ZephValue& value) const {
        if (mDenseElements && index < mDenseSize && mDense[index]) {
            value = mDense[index];
            return true;
        }
        return false;
    }

    // Put of an array index (0 to 4294967294) without its text: the same checks and result.
    // Replacing an element in the vector is done inline: it is below the length already.
    void putIndex(uint32_t index, ZephValue value) {
        if (mDenseElements && index < mDenseSize && mDense[index] && value && !hasWatches()) {
            mDense[index] = value;
            value.gcMark();  // the collector's write rule
            return;
        }
        putIndexSlow(index, value);
    }
    // Adds value at index length and grows the length by one.
    void addArrayElement(ZephValue value);
    // Grows the length by one, leaving a hole.
    void incArrayLength();
    uint32_t getLength();
    // One past the last element kept in the dense vector (0 when it keeps none).
    uint32_t getDenseSize() const { return mDenseElements ? mDenseSize : 0; }
    void setLength(uint32_t length);

protected:
    void gcMarkReferences() override;
    void leaveDense() override;
    ZephValue deleteDense(uint32_t index) override;

private:
    bool getElementSlow(uint32_t index, ZephValue& value);
    void putIndexSlow(uint32_t index, ZephValue value);
    // Stores an element in the vector; false when it must become a record instead.
    bool putDense(uint32_t index, ZephValue value, bool checkCanPut);
    bool growDense(uint32_t size);
    void truncateDense(uint32_t length);

    ZephProperty* mLengthRecord = nullptr;  // "length" is DontDelete: it stays for the array's life
    ZephValue* mDense = nullptr;            // from the script heap; empty values are holes
    uint32_t mDenseSize = 0;                // one past the last element present
    uint32_t mDenseCapacity = 0;
};

class ZephObjArray final : public ZephFunction {
public:
    explicit ZephObjArray(Zeph* engine);
    ZephValue Construct(ZephList* arguments, ZephTypeObject* scope) override;
    bool canConstruct() override { return true; }
    ZephValue Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject* scope) override;
};

class ZephArrayFunction final : public ZephFunction {
public:
    enum : int32_t {
        kJoin = 0,
        kReverse = 1,
        kSort = 2,
        kToLocaleString = 3,
        kConcat = 4,
        kPop = 5,
        kPush = 6,
        kShift = 7,
        kUnshift = 8,
        kSlice = 9,
        kSplice = 10,
        kItem = 11,
        kIndexOf = 12,
        kLastIndexOf = 13,
        kEvery = 14,
        kFilter = 15,
        kForEach = 16,
        kMap = 17,
        kSome = 18,
        kToString = 19,  // join with commas, for Array objects only
        kIdCount
    };

    ZephArrayFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity);
    ZephValue Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject* scope) override;

    static ZephWorldFamily family();

private:
    static void AddArrayMembers(Zeph& engine);

    int32_t mFunctionId;  // which built-in: the row of the member table in ZephArray.cpp
};
