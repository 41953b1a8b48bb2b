#pragma once

// Array objects, the Array constructor and the members of Array.prototype that scripts need
// first (join and toString, push). Elements are ordinary properties named by their index; an
// array keeps "length" (DontEnum, DontDelete) in step with them.

#include "zeph/ZephFunction.h"

class ZephArray final : public ZephTypeObject {
public:
    ZephArray(Zeph* engine, ZephTypeObject* prototype, uint32_t length = 0);

    void Put(const char* name, ZephValue value, int32_t attributes = 0, bool checkCanPut = true) override;

    // Put of an array index (0 to 4294967294) without its text: the same checks and result.
    void putIndex(uint32_t index, ZephValue value);
    // Adds value at index length and grows the length by one.
    void addArrayElement(ZephValue value);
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
    enum : int32_t { kJoin = 0, kPush = 6 };

    ZephArrayFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity);
    ZephValue Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject* scope) override;

    // The members built so far, on the engine's Array prototype.
    static void createPrototypeMembers(Zeph* engine);

private:
    int32_t mFunctionId;
};
