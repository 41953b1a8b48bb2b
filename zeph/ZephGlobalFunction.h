#pragma once

// The global functions of the ECMAScript library. So far only eval (id 0) is built; the others
// come with the rest of the library.

#include "zeph/ZephFunction.h"

class ZephGlobalFunction final : public ZephFunction {
public:
    enum : int32_t { kEval = 0 };

    ZephGlobalFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity);
    ZephValue Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject* scope) override;

    // Runs the first argument as eval code in the current context, with scope (when given)
    // in front of the scope chain.
    static ZephValue hostFnEval(Zeph* engine, ZephList* arguments, ZephTypeObject* scope);

private:
    int32_t mFunctionId;
};
