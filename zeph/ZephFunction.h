#pragma once

// The base of every callable value: built-in functions, constructors and script functions.
// Families of built-in functions derive from it and dispatch on a function id.

#include "zeph/ZephTypeObject.h"

#include <string>

class ZephFunction : public ZephTypeObject {
public:
    // Defines "name" and, for an arity of 0 or more, "length" and "arity" (all ReadOnly,
    // DontEnum, DontDelete). A null prototype means the engine's Function prototype.
    ZephFunction(Zeph* engine, const char* name, ZephTypeObject* prototype, int32_t arity);

    ZephValue Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject* scope) override;
    bool canCall() override { return true; }
    bool HasInstance(ZephValue value) override;
    bool isFunction() override { return true; }
    virtual bool isNative() { return false; }

    const char* getName() const { return mHasName ? mName.c_str() : nullptr; }

private:
    std::string mName;
    bool mHasName;
};
