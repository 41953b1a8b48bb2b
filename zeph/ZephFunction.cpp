/*
 * Sets up the state callable objects share and answers whether an object was made by a function.
 * The constructor links the object to its prototype and then defines the fixed properties. Call
 * answers undefined until a derived class overrides it, and HasInstance follows a prototype chain.
 */
#include "zeph/ZephFunction.h"

#include "zeph/Zeph.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephTypeNumber.h"
#include "zeph/ZephTypeString.h"

ZephFunction::ZephFunction(Zeph* engine, const char* name, ZephTypeObject* prototype, int32_t arity)
    : ZephTypeObject(engine, prototype ? prototype : engine->prototypes[kProtoFunction]),
      mName(name ? name : ""),
      mHasName(name != nullptr) {
    setClass(zcFunction);
    Put("name", ZephGlobals::getString(engine, name), kConstantAttributes, false);
    if (arity >= 0) {
        ZephValue length = ZephGlobals::getInt(engine, arity);
        Put("length", length, kConstantAttributes, false);
        Put("arity", length, kConstantAttributes, false);
    }
}

ZephValue ZephFunction::Call(ZephList*, ZephTypeObject*, ZephTypeObject*) { return ZephGlobals::globalUndefined; }

bool ZephFunction::HasInstance(ZephValue value) {
    if (!value || value->getType() != zeObject) return false;
    ZephValue prototype = Get("prototype");
    if (!prototype || ZephErrors::isError()) return false;
    // False here comes with a pending error, so the caller must test isError before trusting it.
    if (prototype->getType() != zeObject) {
        ZephErrors::throwRuntimeError(28);
        return false;
    }
    // The walk starts above the value itself, so a function's own prototype object does not count
    // as its instance.
    for (ZephTypeObject* o = value.asObject()->getPrototype(); o; o = o->getPrototype()) {
        if (o == prototype) return true;
    }
    return false;
}
