#pragma once

// Error instances and the seven error constructors (Error, EvalError, RangeError,
// ReferenceError, SyntaxError, TypeError, URIError).

#include "zeph/ZephFunction.h"

class ZephNativeError final : public ZephTypeObject {
public:
    ZephNativeError(Zeph* engine, ZephTypeObject* prototype);

    // A new error instance whose positions and call id are the active engine's now. A null
    // prototype means the engine's Error prototype; message and name become DontEnum
    // properties when given.
    static ZephNativeError* createException(Zeph* engine, ZephTypeObject* prototype, ZephValue message,
                                            const char* name);

    int32_t documentID = -1;
    int32_t startLine = -1;
    int32_t startColumn = -1;
    int32_t endLine = -1;
    int32_t endColumn = -1;
    const char* callID = nullptr;  // the caller's text, not owned
};

class ZephObjError final : public ZephFunction {
public:
    ZephObjError(Zeph* engine, const char* name, ZephTypeObject* instancePrototype);

    ZephValue Construct(ZephList* arguments, ZephTypeObject* scope) override;
    bool canConstruct() override { return true; }
    ZephValue Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject* scope) override;

protected:
    void gcMarkReferences() override;

private:
    ZephTypeObject* mInstancePrototype;
};
