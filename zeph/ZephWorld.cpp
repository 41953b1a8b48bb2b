#include "zeph/ZephWorld.h"

#include "zeph/Zeph.h"
#include "zeph/ZephArray.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephFunctionFunction.h"
#include "zeph/ZephGlobalFunction.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephNativeError.h"
#include "zeph/ZephObjectFunction.h"
#include "zeph/ZephPrimitiveObjects.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephTypeNumber.h"
#include "zeph/ZephTypeString.h"

namespace {

constexpr const char* kErrorNames[] = {
    "Error", "EvalError", "RangeError", "ReferenceError", "SyntaxError", "TypeError", "URIError",
};

}  // namespace

void ZephWorld::createGlobalProperties(Zeph& engine)
{
    ZephErrors::resetError();
    createPrototypes(engine);
    createECMAObjects(engine, engine.getGlobalPredefObject());
    engine.gcReached = 1;
    engine.gcProcessed = 0;
}

void ZephWorld::createPrototypes(Zeph& e)
{
    auto& slots = e.prototypes;
    slots[kProtoObject] = new ZephTypeObject(&e, nullptr);
    ZephTypeObject* object = slots[kProtoObject];
    slots[kProtoFunction] = new ZephFunction(&e, "", object, 1);
    slots[kProtoBoolean] = new ZephBoolean(&e, object, ZephGlobals::globalFalse);
    slots[kProtoNumber] = new ZephNumber(&e, object, ZephGlobals::getInt(&e, 0));
    slots[kProtoString] = new ZephString(&e, object, ZephGlobals::globalEmptyString);
    slots[kProtoArray] = new ZephArray(&e, object);
    // FIXME: Date and RegExp prototypes become Date and RegExp objects with their built-ins.
    slots[kProtoDate] = new ZephTypeObject(&e, object);
    slots[kProtoRegExp] = new ZephTypeObject(&e, object);
    slots[kProtoClosure] = new ZephTypeObject(&e, slots[kProtoFunction]);
    for (int i = 0; i < 7; ++i) {
        ZephTypeObject* base = i == 0 ? object : slots[kProtoError];
        auto* prototype = new ZephNativeError(&e, base);
        if (!prototype)
            continue;
        ZephTypeString* name = ZephGlobals::getString(&e, kErrorNames[i]);
        prototype->Put("message", name, prDontEnum, false);
        prototype->Put("name", name, prDontEnum, false);
        slots[size_t(kProtoError + i)] = prototype;
    }
    ZephObjectFunction::createPrototypeMembers(&e);
    ZephFunctionFunction::createPrototypeMembers(&e);
    ZephArrayFunction::createPrototypeMembers(&e);
}

void ZephWorld::createECMAObjects(Zeph& e, ZephTypeObject* holder)
{
    constexpr int32_t kConstant = prDontEnum | prDontDelete;
    holder->Put("NaN", ZephGlobals::globalNAN, kConstant, false);
    holder->Put("Infinity", ZephGlobals::globalPosInfinity, kConstant, false);
    holder->Put("undefined", ZephGlobals::globalUndefined, kConstant, false);
    holder->Put("self", e.globalObject, prReadOnly | prDontEnum, false);
    holder->Put("eval", new ZephGlobalFunction(&e, "eval", ZephGlobalFunction::kEval, 1),
                prReadOnly | prDontEnum | prDontDelete, false);

    auto define = [&](ZephFunction* constructor, const char* name, int32_t slot) {
        if (!constructor)
            return;
        holder->Put(name, constructor, prDontEnum, false);
        e.prototypes[size_t(slot)]->Put("constructor", constructor, prDontEnum, false);
    };
    define(new ZephObjObject(&e), "Object", kProtoObject);
    define(new ZephObjFunction(&e), "Function", kProtoFunction);
    define(new ZephObjArray(&e), "Array", kProtoArray);

    ZephObjError* errors[7] = {};
    for (int i = 0; i < 7; ++i)
        errors[i] = new ZephObjError(&e, kErrorNames[i], e.prototypes[size_t(kProtoError + i)]);
    for (int i = 0; i < 7; ++i)
        holder->Put(kErrorNames[i], errors[i], prDontEnum, false);
    for (int i = 0; i < 7; ++i)
        e.prototypes[size_t(kProtoError + i)]->Put("constructor", errors[i], prDontEnum, false);

    define(new ZephObjClosure(&e), "Closure", kProtoClosure);
}
