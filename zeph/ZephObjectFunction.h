#pragma once

// The Object and Boolean constructors, the members of Object.prototype, and the toString of
// Boolean.prototype and Error.prototype.

#include "zeph/ZephFunction.h"
#include "zeph/ZephWorld.h"

class ZephObjectFunction final : public ZephFunction {
public:
    enum : int32_t {
        kToString = 0,
        kValueOf = 1,
        kHasOwnProperty = 2,
        kIsPrototypeOf = 3,
        kPropertyIsEnumerable = 4,
        kToLocaleString = 5,
        kWatch = 6,
        kUnwatch = 7,
        kEval = 8,
        kBooleanToString = 10,
        kErrorToString = 11,
        // valueOf (and String's toString) of the wrapper classes: the primitive value, and a
        // TypeError for an object of another class.
        kStringValueOf = 12,
        kNumberValueOf = 13,
        kBooleanValueOf = 14,
    };

    ZephObjectFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity);
    ZephValue Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject* scope) override;

    // "[object " + class name + "]".
    static ZephTypeString* hostFnObjToString(Zeph* engine, ZephTypeObject* object);
    static void createErrorMembers(Zeph* engine);
    static ZephWorldFamily family();
    static ZephWorldFamily booleanFamily();
    int32_t getFunctionId() const { return mFunctionId; }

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

class ZephObjBoolean final : public ZephFunction {
public:
    explicit ZephObjBoolean(Zeph* engine);
    ZephValue Construct(ZephList* arguments, ZephTypeObject* scope) override;
    bool canConstruct() override { return true; }
    ZephValue Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject* scope) override;
};
