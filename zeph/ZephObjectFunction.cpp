#include "zeph/ZephObjectFunction.h"

#include "zeph/Zeph.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephList.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephTypeNumber.h"
#include "zeph/ZephTypeString.h"

#include <string>

ZephObjectFunction::ZephObjectFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity)
    : ZephFunction(engine, name, nullptr, arity), mFunctionId(functionId)
{
}

ZephTypeString* ZephObjectFunction::hostFnObjToString(Zeph* engine, ZephTypeObject* object)
{
    std::string text = "[object ";
    text += object->getClassName();
    text += ']';
    return new ZephTypeString(engine, text.c_str());
}

void ZephObjectFunction::createPrototypeMembers(Zeph* engine)
{
    ZephTypeObject* prototype = engine->prototypes[kProtoObject];
    prototype->Put("toString", new ZephObjectFunction(engine, "toString", kToString, 0), prDontEnum, false);
    prototype->Put("valueOf", new ZephObjectFunction(engine, "valueOf", kValueOf, 0), prDontEnum, false);
    prototype->Put("hasOwnProperty", new ZephObjectFunction(engine, "hasOwnProperty", kHasOwnProperty, 1),
                   prDontEnum, false);
    prototype->Put("toSource", prototype->Get("toString"), prDontEnum, false);
    engine->prototypes[kProtoError]->Put("toString", new ZephObjectFunction(engine, "toString", kErrorToString, 0),
                                         prDontEnum, false);
}

ZephValue ZephObjectFunction::Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject*)
{
    if (ZephErrors::isStackTooLow())
        return nullptr;
    Zeph* engine = getEngine();
    if (!thisObject)
        thisObject = engine->globalObject;
    switch (mFunctionId) {
    case kToString:
        return hostFnObjToString(engine, thisObject);
    case kValueOf:
        return thisObject->getPrimitiveValue() ? thisObject->getPrimitiveValue() : thisObject;
    case kHasOwnProperty: {
        if (!arguments || arguments->getCount() < 1)
            return ZephGlobals::globalFalse;
        char* name = arguments->getValue(0)->toPropertyName();
        if (!name || ZephErrors::isError()) {
            ZephMemory::freeChar(name);
            return nullptr;
        }
        const bool own = thisObject->HasProperty(name, true);
        ZephMemory::freeChar(name);
        return own ? ZephGlobals::globalTrue : ZephGlobals::globalFalse;
    }
    case kErrorToString: {
        // "name: message", or the name alone when the message is empty.
        ZephValue name = thisObject->Get("name");
        if (!name || ZephErrors::isError())
            return nullptr;
        ZephTypeString* text = name->ToString();
        if (!text || ZephErrors::isError())
            return nullptr;
        ZephValue message = thisObject->Get("message");
        if (!message || ZephErrors::isError())
            return nullptr;
        if (message->getType() == zeUndefined)
            return text;
        ZephTypeString* messageText = message->ToString();
        if (!messageText || ZephErrors::isError())
            return nullptr;
        if (messageText->getLength() == 0)
            return text;
        text = ZephTypeString::addStrings(text, new ZephTypeString(engine, ": "));
        return ZephTypeString::addStrings(text, messageText);
    }
    default:
        ZephErrors::messageRuntimeWarning(7, "Unknown Object function");
        return ZephGlobals::globalUndefined;
    }
}

ZephObjObject::ZephObjObject(Zeph* engine) : ZephFunction(engine, "Object", nullptr, 1)
{
    setClass(zcObject);
    ZephTypeObject::Put("prototype", engine->prototypes[kProtoObject], prReadOnly | prDontEnum | prDontDelete, false);
}

ZephValue ZephObjObject::Construct(ZephList* arguments, ZephTypeObject*)
{
    Zeph* engine = getEngine();
    if (arguments && arguments->getCount() > 0) {
        ZephValue value = arguments->getValue(0);
        if (value->getType() != zeUndefined && value->getType() != zeNull)
            return value->ToObject(engine);
    }
    auto* object = new ZephTypeObject(engine, engine->prototypes[kProtoObject]);
    if (!object)
        ZephErrors::messageRuntimeError(1);
    return object;
}

ZephValue ZephObjObject::Call(ZephList* arguments, ZephTypeObject*, ZephTypeObject* scope)
{
    return Construct(arguments, scope);
}
