#pragma once

// The Object constructor and the members of Object.prototype that scripts need first
// (toString, valueOf, hasOwnProperty), and the toString of Error.prototype.

#include "zeph/ZephFunction.h"

class ZephObjectFunction final : public ZephFunction {
public:
    enum : int32_t { kToString = 0, kValueOf = 1, kHasOwnProperty = 2, kErrorToString = 11 };

    ZephObjectFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity);
    ZephValue Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject* scope) override;

    // "[object " + class name + "]".
    static ZephTypeString* hostFnObjToString(Zeph* engine, ZephTypeObject* object);
    static void createPrototypeMembers(Zeph* engine);

private:
    int32_t mFunctionId;
};

class ZephObjObject final : public ZephFunction {
public:
    explicit ZephObjObject(Zeph* engine);
    ZephValue Construct(ZephList* arguments, ZephTypeObject* scope) override;
    bool canConstruct() override { return true; }
    ZephValue Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject* scope) override;
};
