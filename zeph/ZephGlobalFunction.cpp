#include "zeph/ZephGlobalFunction.h"

#include "zeph/ZeEvaluator.h"
#include "zeph/Zeph.h"
#include "zeph/ZephContext.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephList.h"
#include "zeph/ZephTypeNumber.h"
#include "zeph/ZephTypeString.h"

ZephGlobalFunction::ZephGlobalFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity)
    : ZephFunction(engine, name, nullptr, arity), mFunctionId(functionId)
{
}

ZephValue ZephGlobalFunction::Call(ZephList* arguments, ZephTypeObject*, ZephTypeObject* scope)
{
    if (ZephErrors::isStackTooLow())
        return nullptr;
    switch (mFunctionId) {
    case kEval:
        return hostFnEval(getEngine(), arguments, scope);
    default:
        ZephErrors::messageRuntimeWarning(7, "Unknown Global function");
        return ZephGlobals::globalUndefined;
    }
}

ZephValue ZephGlobalFunction::hostFnEval(Zeph* engine, ZephList* arguments, ZephTypeObject* scope)
{
    if (!arguments || arguments->getCount() < 1)
        return ZephGlobals::globalUndefined;
    ZephValue code = arguments->getValue(0);
    if (code->getType() != zeString)
        return code;
    ZephContext* context = ZephContexts::context;
    if (!context)
        return ZephGlobals::globalUndefined;
    // Eval called on another window's function runs in that window's global scope.
    const bool foreign = context->getEngine() != engine;
    ZephTypeObject* previousVariables = nullptr;
    if (foreign) {
        previousVariables = context->setVariableObject(engine->globalObject);
        context->pushScope(engine->globalObject);
    }
    if (scope)
        context->pushScope(scope);
    const int32_t previousBits = context->setVariableAttribute(0);

    ZephTypeCompletion* record = ZeEvaluator::runEvalCode(*engine, code.asString());

    context->setVariableAttribute(previousBits);
    if (scope)
        context->popScope();
    if (foreign) {
        context->popScope();
        context->setVariableObject(previousVariables);
    }
    if (ZephErrors::isError() || !record)
        return ZephErrors::isError() ? nullptr : ZephGlobals::globalUndefined;
    switch (record->getKind()) {
    case cpNormal:
        return record->getValue() ? record->getValue() : ZephGlobals::globalUndefined;
    case cpThrow:
        ZephErrors::throwException(record->getValue());
        return nullptr;
    default:
        ZephErrors::throwRuntimeError(34);
        return nullptr;
    }
}
