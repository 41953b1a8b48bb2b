/*
 * Lets script print, call and apply functions, and build new functions and closures at run time.
 * One class serves the prototype's methods by switching on a function id, and its family record
 * supplies the callbacks that create the prototype, fill it and publish the constructor. The
 * Function constructor gathers parameter names, builds the function object and then parses its
 * body at once, putting the engine's source positions back after each parse. Failures stay pending
 * in the engine while the method answers null.
 */
#include "zeph/ZephFunctionFunction.h"

#include "zeph/ZeParser.h"
#include "zeph/ZeTree.h"
#include "zeph/Zeph.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobalFunction.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephList.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephNativeError.h"
#include "zeph/ZephNativeFunction.h"
#include "zeph/ZephObjectFunction.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephTypeNumber.h"
#include "zeph/ZephTypeString.h"

#include <string>
#include <vector>

namespace {

// Leaves a catchable TypeError pending, or fatal runtime error 1 when no error object could be
// made. It does not leave the calling method, which must still return null itself.
void ThrowTypeError(Zeph* engine) {
    ZephNativeError* error =
        ZephNativeError::createException(engine, engine->prototypes[kProtoTypeError], nullptr, nullptr);
    if (error)
        ZephErrors::throwException(error);
    else
        ZephErrors::messageRuntimeError(1);
}

// The this value of call and apply: the global object for none, undefined or null.
ZephTypeObject* ThisArgument(Zeph* engine, ZephList* arguments) {
    if (!arguments || arguments->getCount() < 1) return engine->globalObject;
    ZephValue first = arguments->getValue(0);
    if (first->getType() == zeUndefined || first->getType() == zeNull) return engine->globalObject;
    // Other primitives are converted to objects. The conversion can fail, so callers test both the
    // result and the error flag.
    return first->ToObject(engine);
}

}  // namespace

ZephFunctionFunction::ZephFunctionFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity)
    : ZephFunction(engine, name, nullptr, arity), mFunctionId(functionId) {}

ZephWorldFamily ZephFunctionFunction::family() {
    // Handing the base constructor a non-null prototype keeps it from falling back to the engine's
    // Function prototype, the very slot this object is meant for.
    auto makePrototype = [](Zeph& e, ZephTypeObject* prototype) -> ZephTypeObject* {
        return new ZephFunction(&e, "", prototype, 1);
    };
    // Needs the Function prototype in its slot already: the members are put on it, and each new
    // member also links to it because its constructor passes a null prototype.
    auto addMembers = [](Zeph& e) {
        Zeph* engine = &e;
        ZephTypeObject* prototype = engine->prototypes[kProtoFunction];
        prototype->Put("toString", new ZephFunctionFunction(engine, "toString", kToString, 0), prDontEnum, false);
        prototype->Put("apply", new ZephFunctionFunction(engine, "apply", kApply, 2), prDontEnum, false);
        prototype->Put("call", new ZephFunctionFunction(engine, "call", kCall, 1), prDontEnum, false);
        // Shares the id of toString, so both names give the same text.
        prototype->Put("toSource", new ZephFunctionFunction(engine, "toSource", kToString, 0), prDontEnum, false);
    };
    auto addNames = [](Zeph& e, ZephTypeObject* holder) {
        ZephWorld::defineConstructor(e, holder, "Function", new ZephObjFunction(&e), kProtoFunction);
    };
    return ZephWorldFamily{"Function", kProtoFunction, makePrototype, addMembers, addNames};
}

ZephValue ZephFunctionFunction::Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject*) {
    // call and apply enter other functions from here, so a script that recurses through them uses
    // up machine stack at each level. Null is answered with the fatal error already set.
    if (ZephErrors::isStackTooLow()) return nullptr;
    Zeph* engine = getEngine();
    if (!thisObject) thisObject = engine->globalObject;
    switch (mFunctionId) {
        case kToString: {
            if (!thisObject->isFunction()) {
                ThrowTypeError(engine);
                return nullptr;
            }
            auto* function = static_cast<ZephFunction*>(thisObject);
            // Functions reporting isNative are the ones built from a body text, and they rebuild
            // their source. The cast depends on it: a class that answers true must derive from
            // ZephNativeFunction.
            if (function->isNative()) return static_cast<ZephNativeFunction*>(function)->buildFunctionSource();
            const char* name = function->getName();
            // An empty name counts as none, which is the case for the Function prototype itself,
            // created with "". A named built-in such as apply goes on to give "function apply() {
            // [native code] }".
            if (!name || !*name) return ZephObjectFunction::hostFnObjToString(engine, thisObject);
            const std::string text = std::string("function ") + name + "() { [native code] }";
            return new ZephTypeString(engine, text.c_str());
        }
        case kCall: {
            if (!thisObject->canCall()) {
                ThrowTypeError(engine);
                return nullptr;
            }
            ZephTypeObject* self = ThisArgument(engine, arguments);
            if (!self || ZephErrors::isError()) return nullptr;
            ZephList rest(engine);
            // Argument 0 was the this value, so the rest move down by one: f.call(o, 1, 2) passes
            // 1 and 2. With no arguments the list stays empty.
            for (int32_t i = 1; arguments && i < arguments->getCount(); ++i) rest.addValue(arguments->getValue(i));
            // A null answer has two meanings, and the error flag tells them apart: with an error
            // pending the call ends, otherwise the ordinary call below goes ahead.
            if (ZephValue indirect = ZephGlobalFunction::callEvalIndirectly(thisObject, &rest)) return indirect;
            if (ZephErrors::isError()) return nullptr;
            ZephValue result = thisObject->Call(&rest, self, nullptr);
            return ZephErrors::isError() ? nullptr : result;
        }
        case kApply: {
            if (!thisObject->canCall()) {
                ThrowTypeError(engine);
                return nullptr;
            }
            ZephTypeObject* self = ThisArgument(engine, arguments);
            if (!self || ZephErrors::isError()) return nullptr;
            ZephList list(engine);
            if (arguments && arguments->getCount() > 1) {
                ZephValue second = arguments->getValue(1);
                // A missing, undefined or null second argument means an empty argument list, not
                // an error.
                if (second->getType() != zeUndefined && second->getType() != zeNull) {
                    ZephTypeObject* source = second->ToObject(engine);
                    if (!source || ZephErrors::isError()) return nullptr;
                    ZephValue length = source->getPropertyValue("length");
                    if (ZephErrors::isError()) return nullptr;
                    // No length value and no error pending means the object cannot serve as an
                    // argument list, which becomes a TypeError.
                    if (!length) {
                        ThrowTypeError(engine);
                        return nullptr;
                    }
                    const uint32_t count = length->ToUint32();
                    if (ZephErrors::isError()) return nullptr;
                    // Elements are read by decimal property name, so the source need not be an
                    // array: an object with length 2 and properties "0" and "1" passes two
                    // arguments. The first failing read abandons the call before the function
                    // runs.
                    for (uint32_t i = 0; i < count; ++i) {
                        ZephValue value = source->Get(std::to_string(i).c_str());
                        if (!value || ZephErrors::isError()) return nullptr;
                        list.addValue(value);
                    }
                }
            }
            if (ZephValue indirect = ZephGlobalFunction::callEvalIndirectly(thisObject, &list)) return indirect;
            if (ZephErrors::isError()) return nullptr;
            ZephValue result = thisObject->Call(&list, self, nullptr);
            return ZephErrors::isError() ? nullptr : result;
        }
        // An unknown id only warns. The script carries on with undefined, since a warning changes
        // no error flag.
        default: ZephErrors::messageRuntimeWarning(7, "Unknown Function function"); return ZephGlobals::globalUndefined;
    }
}

ZephObjFunction::ZephObjFunction(Zeph* engine) : ZephFunction(engine, "Function", nullptr, 1) {
    // The attributes keep script from replacing or deleting this property, which HasInstance reads
    // for instance tests against Function.
    ZephTypeObject::Put("prototype", engine->prototypes[kProtoFunction], prReadOnly | prDontEnum | prDontDelete, false);
}

// The last argument is the body and those before it are parameter texts: with three arguments, 0
// and 1 are parameters and 2 is the body. A single argument is a body alone.
ZephValue ZephObjFunction::Construct(ZephList* arguments, ZephTypeObject*) {
    Zeph* engine = getEngine();
    const int32_t count = arguments ? arguments->getCount() : 0;
    std::vector<std::string> names;
    if (count >= 2) {
        // The parameter texts are read on their own; the caller's positions stay.
        const int32_t line = engine->currentLine, column = engine->currentColumn;
        const int32_t prevLine = engine->prevTokenStartLine, prevColumn = engine->prevTokenStartColumn;
        bool ok = true;
        for (int32_t i = 0; ok && i < count - 1; ++i) {
            ZephTypeString* text = arguments->getValue(i)->ToString();
            if (!text || ZephErrors::isError()) return nullptr;
            // An empty text adds no parameter and is not handed to the parser.
            if (text->getLength() == 0) continue;
            char* chars = text->getSourceChar();
            if (!chars) return nullptr;
            // Names from successive texts collect in the same vector, in argument order. The
            // result is tested only after the loop, so the buffer is freed and the positions are
            // restored on failure too.
            ok = ZeParser::parseParameterText(*engine, chars, names);
            ZephMemory::freeChar(chars);
        }
        engine->currentLine = line;
        engine->currentColumn = column;
        engine->prevTokenStartLine = prevLine;
        engine->prevTokenStartColumn = prevColumn;
        if (!ok) {
            // A fatal error must stay as it is. An ordinary parse error is cleared and replaced by
            // a SyntaxError that script can catch.
            if (ZephErrors::isFatalError()) return nullptr;
            ZephErrors::resetError();
            ZephNativeError* error =
                ZephNativeError::createException(engine, engine->prototypes[kProtoSyntaxError], nullptr, nullptr);
            if (error) ZephErrors::throwException(error);
            return nullptr;
        }
    }
    // Stays null when there are no arguments; the function is then built without a body text.
    char* body = nullptr;
    if (count > 0) {
        ZephTypeString* text = arguments->getValue(count - 1)->ToString();
        if (!text || ZephErrors::isError()) return nullptr;
        body = text->getSourceChar();
        if (!body) return nullptr;
    }
    auto* function = new ZephNativeFunction(engine, "anonymous", names, body, true, -1, 0, nullptr, nullptr, false);
    // The buffer can go now because the parse below reads the function's own body text.
    ZephMemory::freeChar(body);
    if (!function) {
        ZephErrors::messageRuntimeError(1);
        return nullptr;
    }
    // A body that does not parse is a SyntaxError now, not at the first call. The tree read
    // here is the one the first call takes from the parse cache.
    const int32_t line = engine->currentLine, column = engine->currentColumn;
    const int32_t prevLine = engine->prevTokenStartLine, prevColumn = engine->prevTokenStartColumn;
    const int32_t startLine = engine->tokenStartLine, startColumn = engine->tokenStartColumn;
    ZeTreeRef tree = ZeParser::getTree(*engine, function->getBody().c_str(), function->getColumn(),
                                       ZeParser::Mode::FunctionBody, false);
    // Positions are put back before the outcome is examined, so a SyntaxError raised below is
    // placed at the calling script and not inside the body text.
    engine->currentLine = line;
    engine->currentColumn = column;
    engine->prevTokenStartLine = prevLine;
    engine->prevTokenStartColumn = prevColumn;
    engine->tokenStartLine = startLine;
    engine->tokenStartColumn = startColumn;
    if (ZephErrors::isFatalError()) return nullptr;
    // A bad body can show as a pending error, as no tree or as a tree marked failed. All three end
    // as one SyntaxError, and the function object is not handed out.
    if (ZephErrors::isError() || !tree || tree->failed) {
        ZephErrors::resetError();
        ZephNativeError* error =
            ZephNativeError::createException(engine, engine->prototypes[kProtoSyntaxError], nullptr, nullptr);
        if (error) ZephErrors::throwException(error);
        return nullptr;
    }
    return function;
}

// Calling Function without new builds a function just the same; the this value is ignored.
ZephValue ZephObjFunction::Call(ZephList* arguments, ZephTypeObject*, ZephTypeObject* scope) {
    return Construct(arguments, scope);
}

ZephObjClosure::ZephObjClosure(Zeph* engine) : ZephFunction(engine, "Closure", nullptr, 2) {
    ZephTypeObject::Put("prototype", engine->prototypes[kProtoClosure], prReadOnly | prDontEnum | prDontDelete, false);
}

ZephValue ZephObjClosure::Construct(ZephList* arguments, ZephTypeObject*) {
    Zeph* engine = getEngine();
    // An argument that is missing or not an object becomes null instead of raising an error: given
    // an object and the number 3, the closure receives the object and null.
    auto objectArgument = [&](int32_t i) -> ZephTypeObject* {
        if (!arguments || arguments->getCount() <= i) return nullptr;
        ZephValue value = arguments->getValue(i);
        return value->getType() == zeObject ? value.asObject() : nullptr;
    };
    auto* closure = new ZephClosure(engine, objectArgument(0), objectArgument(1));
    if (!closure) ZephErrors::messageRuntimeError(1);
    return closure;
}

// As with Function, a plain call constructs.
ZephValue ZephObjClosure::Call(ZephList* arguments, ZephTypeObject*, ZephTypeObject* scope) {
    return Construct(arguments, scope);
}
