/*
 * Builds script error objects and the constructor functions that make them. ZephObjError turns its
 * first argument into text and hands it, with its instance prototype, to createException. That
 * makes the object, stores its properties and records the source positions and call ID current at
 * that moment.
 */
#include "zeph/ZephNativeError.h"

#include "zeph/Zeph.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephList.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephTypeString.h"

ZephNativeError::ZephNativeError(Zeph* engine, ZephTypeObject* prototype) : ZephTypeObject(engine, prototype) {
    setClass(zcError);
}

ZephNativeError* ZephNativeError::createException(Zeph* engine, ZephTypeObject* prototype, ZephValue message,
                                                  const char* name) {
    auto* error = new ZephNativeError(engine, prototype ? prototype : engine->prototypes[kProtoError]);
    if (!error) return nullptr;
    if (message) error->Put("message", message, prDontEnum, false);
    if (name) error->Put("name", ZephGlobals::getString(engine, name), prDontEnum, false);
    const ZephErrorPositions p = ZephErrors::currentPositions();
    error->documentID = p.documentID;
    error->startLine = p.startLine;
    error->startColumn = p.startColumn;
    error->endLine = p.endLine;
    error->endColumn = p.endColumn;
    error->callID = ZephControl::callid;
    return error;
}

ZephObjError::ZephObjError(Zeph* engine, const char* name, ZephTypeObject* instancePrototype)
    : ZephFunction(engine, name, engine->prototypes[kProtoFunction], 1), mInstancePrototype(instancePrototype) {
    if (mInstancePrototype) {
        mInstancePrototype->gcMark();
        // Read-only and undeletable, so a script cannot part this property from the field that
        // Construct uses.
        Put("prototype", mInstancePrototype, prReadOnly | prDontEnum | prDontDelete, false);
    }
}

ZephValue ZephObjError::Construct(ZephList* arguments, ZephTypeObject*) {
    ZephValue message = nullptr;
    // A missing or undefined argument leaves message null, and createException then stores no
    // message property on the object.
    if (arguments && arguments->getCount() > 0 && arguments->getValue(0)->getType() != zeUndefined) {
        message = arguments->getValue(0)->ToString();
        // Converting an object can run script that throws; no error object is made then.
        if (ZephErrors::isError()) return nullptr;
    }
    return ZephNativeError::createException(getEngine(), mInstancePrototype, message, nullptr);
}

// Calling without new makes a fresh object just as Construct does.
ZephValue ZephObjError::Call(ZephList* arguments, ZephTypeObject*, ZephTypeObject* scope) {
    return Construct(arguments, scope);
}

void ZephObjError::gcMarkReferences() {
    ZephFunction::gcMarkReferences();
    // Construct reads this field directly, so it is marked here rather than relying on the
    // prototype property.
    if (mInstancePrototype) mInstancePrototype->gcMark();
}
