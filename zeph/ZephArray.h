#pragma once

// Array objects, the Array constructor and the members of Array.prototype. Elements are
// ordinary properties named by their index; an array keeps "length" (DontEnum, DontDelete) in
// step with them. The members work on any object with a "length" (they are generic), and
// poll the run-time limit as they go, so a huge array reaches the slow-script question.

#include "zeph/ZephFunction.h"
#include "zeph/ZephWorld.h"

class ZephArray final : public ZephTypeObject {
public:
    ZephArray(Zeph* engine, ZephTypeObject* prototype, uint32_t length = 0);

    void Put(const char* name, ZephValue value, int32_t attributes = 0, bool checkCanPut = true) override;

    // Put of an array index (0 to 4294967294) without its text: the same checks and result.
    void putIndex(uint32_t index, ZephValue value);
    // Adds value at index length and grows the length by one.
    void addArrayElement(ZephValue value);
    // Grows the length by one, leaving a hole.
    void incArrayLength();
    uint32_t getLength();
    void setLength(uint32_t length);

private:
    ZephProperty* mLengthRecord = nullptr;  // "length" is DontDelete: it stays for the array's life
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
    };

    ZephArrayFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity);
    ZephValue Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject* scope) override;

    static ZephWorldFamily family();

private:
    static void AddArrayMembers(Zeph& engine);
    ZephValue sort(ZephTypeObject* thisObject, double length, ZephValue comparator);
    ZephValue iterate(ZephTypeObject* thisObject, double length, ZephList* arguments);

public:

private:
    int32_t mFunctionId;
};
