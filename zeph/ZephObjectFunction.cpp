/*
 * Runs the built-in methods of the Object, Boolean and Error prototypes and the Object and Boolean
 * constructors. One function class serves the methods: an instance carries an id, and Call
 * switches on it with the receiver in thisObject. The two family descriptions carry the callbacks
 * that fill a prototype and put its constructor on a holder object. Those callbacks read
 * engine->prototypes, so the slots must be set before they run. A failing conversion or a wrong
 * receiver leaves an error pending and returns null, which callers must tell apart from the
 * undefined value.
 */
#include "zeph/ZephObjectFunction.h"

#include "zeph/Zeph.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobalFunction.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephPrimitiveObjects.h"
#include "zeph/ZephList.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephTypeNumber.h"
#include "zeph/ZephTypeString.h"

#include <string>

ZephObjectFunction::ZephObjectFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity)
    : ZephFunction(engine, name, nullptr, arity), mFunctionId(functionId) {}

// Builds the text from the class name alone and runs no script, so it can also serve as the
// fallback of toLocaleString in Call. An object whose class name is "Boolean" gives "[object
// Boolean]".
ZephTypeString* ZephObjectFunction::hostFnObjToString(Zeph* engine, ZephTypeObject* object) {
    std::string text = "[object ";
    text += object->getClassName();
    text += ']';
    return new ZephTypeString(engine, text.c_str());
}

namespace {

// The name of the first argument (ToString, then the property-name form); null when there is
// none, or when the conversion failed (the error is then pending).
char* NameArgument(ZephList* arguments) {
    if (!arguments || arguments->getCount() < 1) return nullptr;
    // The returned text belongs to the caller, which releases it with ZephMemory::freeChar on the
    // failure path as well as the normal one.
    return arguments->getValue(0)->toPropertyName();
}

void AddObjectMembers(Zeph& e) {
    ZephTypeObject* prototype = e.prototypes[kProtoObject];
    auto* toString = new ZephObjectFunction(&e, "toString", ZephObjectFunction::kToString, 0);
    // toSource carries the kToString id, so it answers the same "[object ...]" text as toString.
    constexpr ZephMethodRow kMembers[] = {
        {"toLocaleString", ZephObjectFunction::kToLocaleString, 0},
        {"valueOf", ZephObjectFunction::kValueOf, 0},
        {"hasOwnProperty", ZephObjectFunction::kHasOwnProperty, 1},
        {"isPrototypeOf", ZephObjectFunction::kIsPrototypeOf, 1},
        {"propertyIsEnumerable", ZephObjectFunction::kPropertyIsEnumerable, 1},
        {"toSource", ZephObjectFunction::kToString, 0},
        {"watch", ZephObjectFunction::kWatch, 2},
        {"unwatch", ZephObjectFunction::kUnwatch, 1},
        {"eval", ZephObjectFunction::kEval, 1},
    };
    prototype->Put("toString", toString, prDontEnum, false);
    ZephWorld::putMethods<ZephObjectFunction>(e, prototype, kMembers, prDontEnum);
}

void AddObjectNames(Zeph& e, ZephTypeObject* holder) {
    ZephWorld::defineConstructor(e, holder, "Object", new ZephObjObject(&e), kProtoObject);
}

// Boolean.prototype is itself a Boolean wrapper, holding false, and not a plain object.
ZephTypeObject* MakeBooleanPrototype(Zeph& e, ZephTypeObject* prototype) {
    return new ZephBoolean(&e, prototype, ZephGlobals::globalFalse);
}

void AddBooleanMembers(Zeph& e) {
    e.prototypes[kProtoBoolean]->Put(
        "valueOf", new ZephObjectFunction(&e, "valueOf", ZephObjectFunction::kBooleanValueOf, 0), prDontEnum, false);
    e.prototypes[kProtoBoolean]->Put(
        "toString", new ZephObjectFunction(&e, "toString", ZephObjectFunction::kBooleanToString, 0), prDontEnum, false);
}

void AddBooleanNames(Zeph& e, ZephTypeObject* holder) {
    ZephWorld::defineConstructor(e, holder, "Boolean", new ZephObjBoolean(&e), kProtoBoolean);
}

}  // namespace

ZephWorldFamily ZephObjectFunction::family() {
    // The null stands where the Boolean family passes its prototype maker: this family makes no
    // prototype, and AddObjectMembers expects the Object slot to be filled already.
    return ZephWorldFamily{"Object", kProtoObject, nullptr, AddObjectMembers, AddObjectNames};
}

ZephWorldFamily ZephObjectFunction::booleanFamily() {
    return ZephWorldFamily{"Boolean", kProtoBoolean, MakeBooleanPrototype, AddBooleanMembers, AddBooleanNames};
}

void ZephObjectFunction::createErrorMembers(Zeph* engine) {
    engine->prototypes[kProtoError]->Put("toString", new ZephObjectFunction(engine, "toString", kErrorToString, 0),
                                         prDontEnum, false);
}

ZephValue ZephObjectFunction::Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject*) {
    // Several cases run script again (eval, toString, name conversions), so calls can nest deeply;
    // this stops the recursion before the native stack runs out.
    if (ZephErrors::isStackTooLow()) return nullptr;
    Zeph* engine = getEngine();
    // A call without a receiver works on the global object, so the cases below can use thisObject
    // without a null test.
    if (!thisObject) thisObject = engine->globalObject;
    switch (mFunctionId) {
        case kToString: return hostFnObjToString(engine, thisObject);
        case kValueOf:
            // The object itself: the wrapper classes answer their primitive value through their
            // own valueOf.
            return thisObject;
        case kHasOwnProperty:
        case kPropertyIsEnumerable: {
            if (!arguments || arguments->getCount() < 1) return ZephGlobals::globalFalse;
            char* name = NameArgument(arguments);
            // The argument count was checked above, so a null name means the conversion failed. It
            // must not be reported as false, which would hide the pending error.
            if (!name || ZephErrors::isError()) {
                ZephMemory::freeChar(name);
                return nullptr;
            }
            bool yes = false;
            if (mFunctionId == kHasOwnProperty) {
                yes = thisObject->HasProperty(name, true);
            } else {
                ZephProperty* record = thisObject->findProperty(name);
                // A name without a record answers false, and so does a record marked prDontEnum,
                // such as the methods AddObjectMembers installs.
                yes = record && !(record->getAttributes() & prDontEnum);
            }
            ZephMemory::freeChar(name);
            return yes ? ZephGlobals::globalTrue : ZephGlobals::globalFalse;
        }
        case kIsPrototypeOf: {
            ZephTypeObject* object =
                arguments && arguments->getCount() > 0 ? arguments->getValue(0).asObject() : nullptr;
            // The walk starts at the argument's prototype, so an object is not its own prototype.
            // For a chain a, b, c with c as the receiver and a as the argument, p visits b and
            // then c, and the answer is true.
            for (ZephTypeObject* p = object ? object->getPrototype() : nullptr; p; p = p->getPrototype()) {
                if (p == thisObject) return ZephGlobals::globalTrue;
            }
            return ZephGlobals::globalFalse;
        }
        case kToLocaleString: {
            ZephList none(engine);
            // Calling toString by name lets an object's own or inherited replacement decide the
            // text.
            ZephValue result = thisObject->invokeMethod("toString", &none);
            // The error test comes before the null test: only a null result with no error pending
            // may fall back to the class text, otherwise a failure inside toString would be
            // covered up.
            if (ZephErrors::isError()) return nullptr;
            if (!result) return hostFnObjToString(engine, thisObject);
            return result->ToString();
        }
        case kWatch:
        case kUnwatch: {
            // watch needs both a name and a handler, so getValue(1) below is reached only with two
            // arguments. Too few arguments change nothing and answer undefined.
            if (!arguments || arguments->getCount() < (mFunctionId == kWatch ? 2 : 1))
                return ZephGlobals::globalUndefined;
            char* name = NameArgument(arguments);
            if (!name || ZephErrors::isError()) {
                ZephMemory::freeChar(name);
                return nullptr;
            }
            if (mFunctionId == kWatch)
                thisObject->addToWatchList(name, arguments->getValue(1));
            else
                thisObject->removeFromWatchList(name);
            ZephMemory::freeChar(name);
            return ZephGlobals::globalUndefined;
        }
        case kEval: return ZephGlobalFunction::hostFnEval(engine, arguments, thisObject);
        case kBooleanToString:
            if (thisObject->getClass() != zcBoolean) {
                ZephErrors::throwRuntimeError(42, "Boolean.prototype.toString");
                return nullptr;
            }
            return thisObject->getPrimitiveValue()->ToString();
        case kStringValueOf:
        case kNumberValueOf:
        case kBooleanValueOf: {
            const int32_t wanted = mFunctionId == kStringValueOf   ? zcString
                                   : mFunctionId == kNumberValueOf ? zcNumber
                                                                   : zcBoolean;
            // The receiver must match the id: Number's valueOf called on a String object raises
            // the error instead of converting. BuiltinNumberValue in ZephNumberFunction.cpp
            // recognises kNumberValueOf and reads the primitive value without calling this case,
            // so a change to its result must be made there too.
            if (thisObject->getClass() != wanted || !thisObject->getPrimitiveValue()) {
                ZephErrors::throwRuntimeError(42, mFunctionId == kStringValueOf   ? "String.prototype.valueOf"
                                                  : mFunctionId == kNumberValueOf ? "Number.prototype.valueOf"
                                                                                  : "Boolean.prototype.valueOf");
                return nullptr;
            }
            return thisObject->getPrimitiveValue();
        }
        case kErrorToString: {
            // "name: message", or the name alone when the message is empty.
            ZephValue name = thisObject->Get("name");
            // Get and ToString may both run script, so each step is checked before the next one
            // starts.
            if (!name || ZephErrors::isError()) return nullptr;
            ZephTypeString* text = name->ToString();
            if (!text || ZephErrors::isError()) return nullptr;
            ZephValue message = thisObject->Get("message");
            if (!message || ZephErrors::isError()) return nullptr;
            // Undefined is tested before the conversion, since ToString would turn it into the
            // word "undefined" and "Error" would become "Error: undefined".
            if (message->getType() == zeUndefined) return text;
            ZephTypeString* messageText = message->ToString();
            if (!messageText || ZephErrors::isError()) return nullptr;
            if (messageText->getLength() == 0) return text;
            text = ZephTypeString::addStrings(text, new ZephTypeString(engine, ": "));
            return ZephTypeString::addStrings(text, messageText);
        }
        // A new id needs a case above, or calls to it end here.
        default: ZephErrors::messageRuntimeWarning(7, "Unknown Object function"); return ZephGlobals::globalUndefined;
    }
}

ZephObjObject::ZephObjObject(Zeph* engine) : ZephFunction(engine, "Object", nullptr, 1) {
    // A constructor is a function to class tests (library type checks read the class string).
    setClass(zcFunction);
    // The qualified call runs ZephTypeObject's own Put even if a derived class overrides it. The
    // attributes keep script from replacing, deleting or enumerating the link.
    ZephTypeObject::Put("prototype", engine->prototypes[kProtoObject], prReadOnly | prDontEnum | prDontDelete, false);
}

ZephValue ZephObjObject::Construct(ZephList* arguments, ZephTypeObject*) {
    Zeph* engine = getEngine();
    if (arguments && arguments->getCount() > 0) {
        ZephValue value = arguments->getValue(0);
        // Undefined and null have no object form, so they count as no argument: Object(null) gives
        // a new empty object, while Object(5) goes through ToObject.
        if (value->getType() != zeUndefined && value->getType() != zeNull) return value->ToObject(engine);
    }
    auto* object = new ZephTypeObject(engine, engine->prototypes[kProtoObject]);
    if (!object) ZephErrors::messageRuntimeError(1);
    return object;
}

ZephValue ZephObjObject::Call(ZephList* arguments, ZephTypeObject*, ZephTypeObject* scope) {
    // Object(x) and new Object(x) give the same result.
    return Construct(arguments, scope);
}

ZephObjBoolean::ZephObjBoolean(Zeph* engine) : ZephFunction(engine, "Boolean", nullptr, 1) {
    ZephTypeObject::Put("prototype", engine->prototypes[kProtoBoolean], prReadOnly | prDontEnum | prDontDelete, false);
}

// Called without new, Boolean answers a primitive and makes no wrapper.
ZephValue ZephObjBoolean::Call(ZephList* arguments, ZephTypeObject*, ZephTypeObject*) {
    if (!arguments || arguments->getCount() < 1) return ZephGlobals::globalFalse;
    return arguments->getValue(0)->ToBoolean();
}

ZephValue ZephObjBoolean::Construct(ZephList* arguments, ZephTypeObject* scope) {
    Zeph* engine = getEngine();
    // Sharing Call keeps both forms in step: new Boolean() wraps the false that Call answers for
    // an empty list.
    ZephValue value = Call(arguments, nullptr, scope);
    if (!value) return nullptr;
    auto* object = new ZephBoolean(engine, engine->prototypes[kProtoBoolean], value);
    if (!object) ZephErrors::messageRuntimeError(1);
    return object;
}
