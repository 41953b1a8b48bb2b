/*
 * Carries calls across the border between scripts and Java in both directions. One half is a
 * single function type whose id selects the behaviour: the toString of each kind of Java wrapper,
 * and the global getClass. The other half is the set of native methods behind
 * netscape.javascript.JSObject, through which Java evaluates, calls, reads and writes script
 * objects named by integer handles. Most natives resolve the handle with Target, open a StZephRun
 * on the object's engine, do the work and convert the result back to a Java object.
 * registerJSObjectNativeMethods binds them and must run before Java code calls them.
 */
#include "scripting/java/ZephJavaObjects.h"

#include "zeph/ZeEvaluator.h"
#include "zeph/Zeph.h"
#include "zeph/ZephContext.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephList.h"
#include "zeph/ZephMessages.h"
#include "zeph/ZephObjectFunction.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephRun.h"
#include "zeph/ZephTypeString.h"

#include <string>

// ---- The connect functions ----

ZephJavaConnectFunction::ZephJavaConnectFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity)
    : ZephFunction(engine, name, nullptr, arity), mFunctionId(functionId) {}

// Uses the base Put by qualified name, so installing toString on a class or object wrapper does
// not go through an override that would look for a Java field.
void ZephJavaConnectFunction::addToString(Zeph* engine, ZephTypeObject* object, int32_t functionId) {
    if (auto* function = new ZephJavaConnectFunction(engine, "toString", functionId, 0))
        object->ZephTypeObject::Put("toString", function, prDontEnum, false);
}

// The same function object type serves every id, and a script can call it on any this. Each case
// therefore checks the class of self before casting, and a mismatch falls out of the switch to the
// engine's generic toString.
ZephValue ZephJavaConnectFunction::Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject*) {
    if (ZephErrors::isStackTooLow()) return nullptr;
    Zeph* engine = getEngine();
    // Called without a this object, the function works on the global object, as ordinary script
    // functions do.
    ZephTypeObject* self = thisObject ? thisObject : engine->globalObject;
    const int32_t classID = self ? self->getClass() : 0;
    auto text = [engine](const std::string& made) -> ZephValue {
        ZephTypeString* string = ZephGlobals::getString(engine, made.c_str());
        if (!string) ZephErrors::messageRuntimeError(1);
        return string;
    };
    switch (mFunctionId) {
        case kPackageToString:
            // The root package has an empty path and so gets the generic text, while the path
            // "java/lang" gives "[JavaPackage java.lang]".
            if (classID == zcJavaPackage && !static_cast<ZephJavaPackage*>(self)->getPath().empty())
                return text("[JavaPackage " + ZephJavaVM::dotName(static_cast<ZephJavaPackage*>(self)->getPath()) +
                            "]");
            break;
        case kClassToString:
            if (classID == zcJavaClass && !static_cast<ZephJavaClass*>(self)->getClassName().empty())
                return text("[JavaClass " + static_cast<ZephJavaClass*>(self)->getClassName() + "]");
            break;
        case kObjectToString:
            if (classID == zcJavaObject || classID == zcJavaArray) {
                jobject wrapped = classID == zcJavaObject ? static_cast<ZephJavaObject*>(self)->getJavaObject()
                                                          : static_cast<ZephJavaArray*>(self)->getJavaArray();
                // A wrapper that holds no Java reference answers undefined before any environment
                // is asked for.
                if (!wrapped) return ZephValue::undefined();
                JNIEnv* env = engine->getJNIEnv();
                if (!env) return nullptr;
                StJavaFrame frame(env);
                return ZephJavaVM::callToString(engine, env, wrapped);
            }
            break;
        case kMethodToString:
            if (classID == zcJavaMethod && !static_cast<ZephJavaMethod*>(self)->getName().empty()) {
                auto* method = static_cast<ZephJavaMethod*>(self);
                // The number in brackets is the count of overloads: a method object holding three
                // of them prints as "[JavaMethod name (3)]".
                return text("[JavaMethod " + method->getName() + " (" + std::to_string(method->getOverloadCount()) +
                            ")]");
            }
            break;
        case kGetClass: {
            if (!arguments || arguments->getCount() < 1) return ZephValue::undefined();
            ZephTypeObject* given = arguments->getValue(0).asObject();
            // For a ZephJavaObject, getClass yields the script's class object, unlike the numeric
            // getClass of the base type tested just before; the cast selects it. Anything that is
            // not a Java object raises error 37.
            if (given && given->getClass() == zcJavaObject) return static_cast<ZephJavaObject*>(given)->getClass();
            ZephErrors::throwRuntimeError(37);
            return nullptr;
        }
        default:
            ZephErrors::messageRuntimeWarning(7, "Unknown JavaConnect function");
            // The warning itself may leave an error set; in that case the empty value signals
            // failure instead of undefined.
            return ZephErrors::isError() ? ZephValue() : ZephValue::undefined();
    }
    return ZephObjectFunction::hostFnObjToString(engine, self);
}

// ---- The natives of netscape.javascript.JSObject ----
// Each enters the engine as one run (StZephRun): the engine is the active one for the native's
// duration, its nesting and the count of runs keep the browser's entries and the collector out.

namespace {

// The script object a handle names, when Java calls on a thread that is inside the bridge (a
// script's call into Java calling back) and the calling script may reach it. Calls from Java's
// own threads are refused: the engine runs on the program's threads alone.
ZephTypeObject* Target(JNIEnv* env, jint handle) {
    // Tested before the handle is looked up, so a call from outside the bridge never touches the
    // object table.
    if (!env || !StJavaFrame::isInsideBridge()) return nullptr;
    ZephTypeObject* object = ZephJavaVM::objectOf(handle);
    if (!object || !object->getEngine()) return nullptr;
    // Java reaches the object for the script that called it: a window of another site stays
    // out of reach as it does for the script itself.
    Zeph* caller = ZephControl::activeDocument;
    if (caller && caller != object->getEngine()) {
        ZephSecurity::checkAccess(caller, object->getEngine());
        // checkAccess reports a refusal through the error state, not through a return value, so
        // the state must be read straight after it.
        if (ZephErrors::isError()) return nullptr;
    }
    return object;
}

// Copies the characters so that the Java buffer can be released at once. A null name gives an
// empty string, so callers for whom null is an error test it themselves.
std::string NameOf(JNIEnv* env, jstring name) {
    std::string text;
    if (!name) return text;
    if (const char* chars = env->GetStringUTFChars(name, nullptr)) {
        text = chars;
        env->ReleaseStringUTFChars(name, chars);
    }
    return text;
}

void JNICALL jnAddToGCRoot(JNIEnv*, jclass, jint handle) {
    if (!StJavaFrame::isInsideBridge()) return;
    ZephJavaVM::addToGCRoot(ZephJavaVM::objectOf(handle));
}

void JNICALL jnRemoveFromGCRoot(JNIEnv*, jclass, jint handle) {
    if (!StJavaFrame::isInsideBridge()) return;
    ZephJavaVM::removeFromGCRoot(ZephJavaVM::objectOf(handle));
}

jobject JNICALL jnGetWindow(JNIEnv* env, jclass, jobject applet) {
    if (!applet || !StJavaFrame::isInsideBridge()) return nullptr;
    // The listener that knows the applet fills in engine and scriptingAllowed. If none does,
    // engine stays null and Java receives null, without an exception.
    ZephJavaWindowMessage block{-1, applet, nullptr, 0};
    ZephControl::BroadcastMessage(kZephMsgJavaWindow, &block);
    if (!block.engine) return nullptr;
    // A page that was found but does not allow scripting is told apart from a missing one by a
    // JSException with a text from the resources.
    if (!block.scriptingAllowed) {
        char16_t* units = nullptr;
        const int32_t length = ZephControl::getResourceString(10021, 1, &units);
        std::string text;
        // The exception text is narrowed to ASCII, with each unit from 0x80 up turned into '?',
        // and cut at 254 characters. A length of zero or less leaves it empty.
        for (int32_t i = 0; i < length && i < 254; ++i) text += units[i] < 0x80 ? char(units[i]) : '?';
        ZephMemory::freeUnicode(units);
        ZephJavaVM::throwException(env, "netscape/javascript/JSException", text.c_str());
        return nullptr;
    }
    // Makes sure the window's engine has a Java environment of its own before its global object is
    // wrapped.
    if (!block.engine->getJNIEnv()) return nullptr;
    StZephRun entered(block.engine, prDontDelete, StZephRun::Errors::Keep);
    return ZephJavaVM::wrapJSObject(env, block.engine->globalObject);
}

jobject JNICALL jnEval(JNIEnv* env, jclass, jint handle, jstring text) {
    ZephTypeObject* object = Target(env, handle);
    if (!object || !text) return nullptr;
    Zeph* engine = object->getEngine();
    StZephRun entered(engine, 0, StZephRun::Errors::Keep);
    const jsize length = env->GetStringLength(text);
    // Empty text yields null without running anything.
    if (length < 1) return nullptr;
    ZephValue code = ZephJavaVM::stringValue(engine, env, text);
    if (!code) return nullptr;
    engine->initTimeoutTime();
    ZephTypeCompletion* completion = ZeEvaluator::runEvalCode(*engine, code.asString());
    if (!completion || ZephErrors::isError()) return nullptr;
    // A normal completion without a value, such as that of "var x;", gives null. A script throw is
    // raised again as an engine error, and a stray break, continue or return becomes error 34.
    switch (completion->getKind()) {
        case cpNormal: {
            ZephValue value = completion->getValue();
            return value ? ZephJavaVM::jsType2JavaObject(engine, env, value) : nullptr;
        }
        case cpThrow: ZephErrors::throwException(completion->getValue()); return nullptr;
        default: ZephErrors::throwRuntimeError(34); return nullptr;
    }
}

jobject JNICALL jnCall(JNIEnv* env, jclass, jint handle, jstring name, jobjectArray arguments) {
    ZephTypeObject* object = Target(env, handle);
    if (!object || !name) return nullptr;
    Zeph* engine = object->getEngine();
    StZephRun entered(engine, prDontDelete, StZephRun::Errors::Keep);
    const int32_t count = arguments ? ZephJavaVM::getArrayLength(env, arguments) : 0;
    if (ZephErrors::isError()) return nullptr;
    const std::string member = NameOf(env, name);
    // The function is looked up on the object before the arguments are converted, so a wrong name
    // fails with error 11 and no argument is touched.
    ZephValue function = object->getPropertyValue(member.c_str());
    ZephTypeObject* callee = function.asObject();
    if (!callee || !callee->canCall()) {
        ZephErrors::throwRuntimeError(11, member.c_str());
        return nullptr;
    }
    engine->initTimeoutTime();
    ZephList list(engine);
    for (int32_t i = 0; i < count; ++i) {
        jobject element = ZephJavaVM::getObjectArrayElement(env, arguments, i);
        ZephValue value = ZephErrors::isError() ? ZephValue() : ZephJavaVM::javaObject2jsType(engine, env, element);
        // One element that cannot be converted abandons the whole call; the function never runs
        // with a partial argument list.
        if (!value || ZephErrors::isError()) return nullptr;
        list.addValue(value);
    }
    // The object named by the handle is passed as this, so Java's call behaves like
    // object.member(...) in a script.
    ZephValue result = callee->Call(&list, object, nullptr);
    if (!result || ZephErrors::isError()) return nullptr;
    return ZephJavaVM::jsType2JavaObject(engine, env, result);
}

// Shared by named and indexed reads. An indexed read passes the decimal text of the index, so slot
// 3 reads the property "3", just as object[3] does in a script.
jobject GetMember(JNIEnv* env, jint handle, const std::string& name) {
    ZephTypeObject* object = Target(env, handle);
    if (!object) return nullptr;
    Zeph* engine = object->getEngine();
    StZephRun entered(engine, prDontDelete, StZephRun::Errors::Keep);
    ZephValue value = object->Get(name.c_str());
    if (!value || ZephErrors::isError()) return nullptr;
    return ZephJavaVM::jsType2JavaObject(engine, env, value);
}

void SetMember(JNIEnv* env, jint handle, const std::string& name, jobject value) {
    ZephTypeObject* object = Target(env, handle);
    if (!object) return;
    Zeph* engine = object->getEngine();
    StZephRun entered(engine, prDontDelete, StZephRun::Errors::Keep);
    // Converted before the write, so a value that fails to convert leaves the property as it was.
    ZephValue converted = ZephJavaVM::javaObject2jsType(engine, env, value);
    // Passes true for checkCanPut, so the write from Java is subject to the same check as a
    // script's assignment.
    if (converted && !ZephErrors::isError()) object->Put(name.c_str(), converted, 0, true);
}

jobject JNICALL jnGetMember(JNIEnv* env, jclass, jint handle, jstring name) {
    if (!name) return nullptr;
    return GetMember(env, handle, NameOf(env, name));
}

jobject JNICALL jnGetSlot(JNIEnv* env, jclass, jint handle, jint index) {
    return GetMember(env, handle, std::to_string(index));
}

void JNICALL jnRemoveMember(JNIEnv* env, jclass, jint handle, jstring name) {
    ZephTypeObject* object = Target(env, handle);
    if (!object || !name) return;
    StZephRun entered(object->getEngine(), prDontDelete, StZephRun::Errors::Keep);
    // The outcome of the deletion is not passed on: the Java method returns void.
    object->Delete(NameOf(env, name).c_str());
}

void JNICALL jnSetMember(JNIEnv* env, jclass, jint handle, jstring name, jobject value) {
    if (name) SetMember(env, handle, NameOf(env, name), value);
}

void JNICALL jnSetSlot(JNIEnv* env, jclass, jint handle, jint index, jobject value) {
    SetMember(env, handle, std::to_string(index), value);
}

}  // namespace

// Called when the VM has started. If the JSObject class cannot be found, the exception is dropped
// and the VM goes on without these natives.
void registerJSObjectNativeMethods(JNIEnv* env) {
    jclass jsObject = env->FindClass(kScriptObjectClass);
    if (!jsObject) {
        ZephJavaVM::ignoreException(env);
        return;
    }
    // Each signature must match the Java declaration exactly and describes the C++ function
    // without its first two parameters. For jnCall, "(I", a String and an Object array stand for
    // handle, name and arguments. Changing a native's parameters means changing its entry here and
    // the Java class together.
    const JNINativeMethod kNatives[] = {
        {const_cast<char*>("jsAddToGCRoot"), const_cast<char*>("(I)V"), reinterpret_cast<void*>(jnAddToGCRoot)},
        {const_cast<char*>("jsRemoveFromGCRoot"), const_cast<char*>("(I)V"),
         reinterpret_cast<void*>(jnRemoveFromGCRoot)},
        {const_cast<char*>("getWindowNative"),
         const_cast<char*>("(Ljava/applet/Applet;)Lnetscape/javascript/JSObject;"),
         reinterpret_cast<void*>(jnGetWindow)},
        {const_cast<char*>("jsEval"), const_cast<char*>("(ILjava/lang/String;)Ljava/lang/Object;"),
         reinterpret_cast<void*>(jnEval)},
        {const_cast<char*>("jsCall"), const_cast<char*>("(ILjava/lang/String;[Ljava/lang/Object;)Ljava/lang/Object;"),
         reinterpret_cast<void*>(jnCall)},
        {const_cast<char*>("jsGetMember"), const_cast<char*>("(ILjava/lang/String;)Ljava/lang/Object;"),
         reinterpret_cast<void*>(jnGetMember)},
        {const_cast<char*>("jsGetSlot"), const_cast<char*>("(II)Ljava/lang/Object;"),
         reinterpret_cast<void*>(jnGetSlot)},
        {const_cast<char*>("jsRemoveMember"), const_cast<char*>("(ILjava/lang/String;)V"),
         reinterpret_cast<void*>(jnRemoveMember)},
        {const_cast<char*>("jsSetMember"), const_cast<char*>("(ILjava/lang/String;Ljava/lang/Object;)V"),
         reinterpret_cast<void*>(jnSetMember)},
        {const_cast<char*>("jsSetSlot"), const_cast<char*>("(IILjava/lang/Object;)V"),
         reinterpret_cast<void*>(jnSetSlot)},
    };
    // The count comes from the array itself, so an added entry is registered without further
    // change. A name or signature that Java does not know raises an exception, which the next line
    // drops.
    env->RegisterNatives(jsObject, kNatives, jint(sizeof kNatives / sizeof kNatives[0]));
    ZephJavaVM::ignoreException(env);
}
