#include "zeph/ZephNativeFunction.h"

#include "zeph/ZeEvaluator.h"
#include "zeph/Zeph.h"
#include "zeph/ZephContext.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephList.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephTypeNumber.h"
#include "zeph/ZephTypeString.h"

ZephNativeFunction::ZephNativeFunction(Zeph* engine, const char* name, const std::vector<std::string>& parameters,
                                       const char* body, bool wrap, int32_t line, int32_t column,
                                       const char* callID, const ZephContext* scopeFrom, bool isExpression)
    : ZephFunction(engine, name, nullptr, int32_t(parameters.size())), mCallID(callID ? callID : ""),
      mHasCallID(callID != nullptr), mParameters(parameters), mLine(line), mColumn(column)
{
    if (scopeFrom) {
        if (isExpression && name) {
            // A named function expression sees its own name, which it cannot change.
            auto* own = new ZephTypeObject(engine, engine->prototypes[kProtoObject]);
            if (own) {
                own->Put(name, this, prReadOnly | prDontDelete, false);
                pushReverseScope(own);
            }
        }
        for (auto* scope = scopeFrom->getScopeChain(); scope; scope = scope->next)
            pushReverseScope(scope->object);
    }
    replaceFunctionBody(body, wrap);
    auto* prototype = new ZephTypeObject(engine, engine->prototypes[kProtoObject]);
    if (prototype) {
        prototype->Put("constructor", this, prDontEnum, false);
        Put("prototype", prototype, prDontEnum, false);
    }
    Put("arguments", ZephGlobals::globalNull, prDontDelete, false);
    Put("caller", ZephGlobals::globalNull, prDontDelete, false);
}

ZephNativeFunction::~ZephNativeFunction() = default;

void ZephNativeFunction::setTree(ZeTreeRef tree, const ZeFunctionInfo* info)
{
    mTree = std::move(tree);
    mInfo = info;
}

void ZephNativeFunction::replaceFunctionBody(const char* text, bool wrap)
{
    mTree.reset();
    mInfo = nullptr;
    if (!text)
        mBody = "{}";
    else if (wrap)
        mBody = std::string("{") + text + "}";
    else
        mBody = text;
}

ZephTypeString* ZephNativeFunction::buildFunctionSource()
{
    std::string source = "function ";
    if (const char* name = getName())
        source += name;
    source += '(';
    for (size_t i = 0; i < mParameters.size(); ++i) {
        if (i)
            source += ',';
        source += mParameters[i];
    }
    source += ") ";
    source += mBody;
    return new ZephTypeString(getEngine(), source.c_str());
}

ZephValue ZephNativeFunction::Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject* scope)
{
    if (ZephErrors::isStackTooLow())
        return nullptr;
    Zeph* engine = getEngine();
    if (!thisObject)
        thisObject = engine->globalObject;
    const int32_t count = arguments ? arguments->getCount() : 0;

    auto* activation = new ZephTypeObject(engine, nullptr);
    auto* argumentsObject = new ZephTypeObject(engine, engine->prototypes[kProtoArray]);
    if (!activation || !argumentsObject) {
        ZephErrors::messageRuntimeError(1);
        return nullptr;
    }
    activation->setActivation(true);
    // Both objects are new and hold no record yet: records go in without a lookup.
    if (!addRecord(argumentsObject, "callee", this, prDontEnum) ||
        !addRecord(argumentsObject, "length", ZephGlobals::getInt(engine, count), prDontEnum) ||
        !addRecord(activation, "arguments", argumentsObject, prDontDelete))
        return nullptr;

    // f.arguments and f.caller describe the innermost running call.
    ZephProperty* ownArguments = findProperty("arguments");
    ZephProperty* ownCaller = findProperty("caller");
    ZephValue savedArguments = ownArguments ? ownArguments->getValue() : nullptr;
    ZephValue savedCaller = ownCaller ? ownCaller->getValue() : nullptr;
    setOwn(ownArguments, "arguments", argumentsObject);

    for (int32_t i = 0; i < count; ++i) {
        ZephValue value = arguments->getValue(i);
        auto* indexRecord = new ZephProperty(engine, uint32_t(i), value, prDontEnum | prDontDelete);
        if (!indexRecord) {
            ZephErrors::messageRuntimeError(1);
            return nullptr;
        }
        argumentsObject->addProperty(indexRecord);
        if (size_t(i) >= mParameters.size())
            continue;
        const char* name = mParameters[size_t(i)].c_str();
        // A parameter and its arguments element share their value.
        if (ZephProperty* existing = activation->findProperty(name)) {
            existing->clearSharedProperty();
            existing->setValue(value);
            existing->setSharedProperty(indexRecord);  // links both ways
        } else if (auto* record = new ZephProperty(engine, name, value, prDontDelete, indexRecord)) {
            activation->addProperty(record);  // the constructor linked both ways
        }
    }
    for (size_t i = size_t(count); i < mParameters.size(); ++i)
        activation->Put(mParameters[i].c_str(), ZephGlobals::globalUndefined, prDontDelete, false);

    ZephValue callerArguments = ZephGlobals::globalNull;
    ZephValue callerFunction = ZephGlobals::globalNull;
    if (ZephContext* current = ZephContexts::context) {
        ZephTypeObject* variables = current->getVariableObject();
        if (variables && variables->isActivation()) {
            if (ZephValue a = variables->getPropertyValue("arguments")) {
                callerArguments = a;
                if (a->getType() == zeObject) {
                    ZephValue callee = a.asObject()->getPropertyValue("callee");
                    if (callee && callee->getType() == zeObject)
                        callerFunction = callee;
                }
            }
        }
    }
    if (!addRecord(argumentsObject, "caller", callerArguments, prDontEnum))
        return nullptr;
    setOwn(ownCaller, "caller", callerFunction);

    auto* context = new ZephContext(engine, thisObject, activation, prDontDelete);
    if (!context) {
        ZephErrors::messageRuntimeError(1);
        return nullptr;
    }
    if (const ScopeNode* list = getScopeList()) {
        for (; list; list = list->next)
            context->pushScope(list->object);
    } else {
        context->pushScope(engine->globalObject);
    }
    if (scope)
        context->pushScope(scope);
    context->pushScope(activation);
    ZephContexts::pushContext(context);

    ZephTypeCompletion* record = ZeEvaluator::runFunctionBody(*engine, *this);

    ZephValue result = nullptr;
    if (!ZephErrors::isError()) {
        if (!record) {
            result = ZephGlobals::globalUndefined;
        } else if (record->getKind() == cpThrow) {
            ZephErrors::throwException(record->getValue());
        } else if (record->getKind() == cpBreak || record->getKind() == cpContinue) {
            ZephErrors::throwRuntimeError(34);
        } else if (record->getKind() == cpReturn && record->getValue()) {
            result = record->getValue();
        } else {
            result = ZephGlobals::globalUndefined;
        }
    }
    ZephContexts::popContext();
    setOwn(ownArguments, "arguments", savedArguments ? savedArguments : ZephGlobals::globalNull);
    setOwn(ownCaller, "caller", savedCaller ? savedCaller : ZephGlobals::globalNull);
    return result;
}

bool ZephNativeFunction::addRecord(ZephTypeObject* object, const char* name, ZephValue value, int32_t attributes)
{
    auto* record = new ZephProperty(getEngine(), name, value, attributes);
    if (!record) {
        ZephErrors::messageRuntimeError(1);
        return false;
    }
    object->addProperty(record);
    return true;
}

void ZephNativeFunction::setOwn(ZephProperty* record, const char* name, ZephValue value)
{
    // The record found at the call's start is still ours (DontDelete); a watch on the name
    // still sees the store.
    if (record && !hasWatches()) {
        record->setValue(value);
        record->setAttributes(prDontDelete);
    } else {
        Put(name, value, prDontDelete, false);
    }
}

ZephValue ZephNativeFunction::Construct(ZephList* arguments, ZephTypeObject* scope)
{
    Zeph* engine = getEngine();
    ZephValue prototype = Get("prototype");
    if (ZephErrors::isError())
        return nullptr;
    ZephTypeObject* base = (prototype && prototype->getType() == zeObject) ? prototype.asObject()
                                                                          : engine->prototypes[kProtoObject];
    auto* object = new ZephTypeObject(engine, base);
    if (!object) {
        ZephErrors::messageRuntimeError(1);
        return nullptr;
    }
    ZephValue result = Call(arguments, object, scope);
    if (ZephErrors::isError())
        return nullptr;
    if (result && result->getType() == zeObject)
        return result;
    return object;
}

ZephClosure::ZephClosure(Zeph* engine, ZephTypeObject* function, ZephTypeObject* scope)
    : ZephTypeObject(engine, engine->prototypes[kProtoClosure]), mFunction(function), mScope(scope)
{
    setClass(zcClosure);
    if (mFunction)
        mFunction->gcMark();
    if (mScope)
        mScope->gcMark();
}

ZephValue ZephClosure::Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject*)
{
    if (!mFunction)
        return ZephGlobals::globalUndefined;
    return mFunction->Call(arguments, thisObject, mScope);
}

ZephValue ZephClosure::Construct(ZephList* arguments, ZephTypeObject*)
{
    if (!mFunction)
        return ZephGlobals::globalUndefined;
    return mFunction->Construct(arguments, mScope);
}

bool ZephClosure::canCall()
{
    return mFunction && mFunction->canCall();
}

bool ZephClosure::canConstruct()
{
    return mFunction && mFunction->canConstruct();
}

void ZephClosure::gcMarkReferences()
{
    ZephTypeObject::gcMarkReferences();
    if (mFunction)
        mFunction->gcMark();
    if (mScope)
        mScope->gcMark();
}
