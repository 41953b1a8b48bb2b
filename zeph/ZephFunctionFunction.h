#pragma once

// The members of Function.prototype (toString and toSource, apply, call), the Function
// constructor, which builds a script function from parameter and body texts, and the Closure
// constructor.

#include "zeph/ZephFunction.h"
#include "zeph/ZephWorld.h"

class ZephFunctionFunction final : public ZephFunction {
public:
    enum : int32_t { kToString = 0, kApply = 1, kCall = 2 };

    ZephFunctionFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity);
    ZephValue Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject* scope) override;

    static ZephWorldFamily family();

private:
    int32_t mFunctionId;
};

class ZephObjFunction final : public ZephFunction {
public:
    explicit ZephObjFunction(Zeph* engine);
    ZephValue Construct(ZephList* arguments, ZephTypeObject* scope) override;
    bool canConstruct() override { return true; }
    ZephValue Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject* scope) override;
};

class ZephObjClosure final : public ZephFunction {
public:
    explicit ZephObjClosure(Zeph* engine);
    ZephValue Construct(ZephList* arguments, ZephTypeObject* scope) override;
    bool canConstruct() override { return true; }
    ZephValue Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject* scope) override;
};
