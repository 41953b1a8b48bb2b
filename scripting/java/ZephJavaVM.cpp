/*
 * Carries values between scripts and Java over JNI, finds types and members by reflection, and
 * turns Java exceptions into script errors. A script object crosses as an integer handle:
 * wrapJSObject gives the number to a Java object, and unwrapJSObject reads it back and resolves
 * it. Two tables hold that state, sRoots counting the pins that keep an object marked and sHandles
 * mapping numbers to objects. For a call into Java, convert2JavaArguments types each parameter and
 * converts each value, and freeJavaArguments must follow; results return through javaValue2jsType
 * or javaObject2jsType. The class list near the top and the checks at the end decide by name which
 * classes are allowed.
 */
#include "scripting/java/ZephJavaVM.h"

#include "scripting/java/ZephJavaObjects.h"
#include "zeph/Zeph.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephList.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephTypeObject.h"
#include "zeph/ZephTypeString.h"

#include <cmath>
#include <cstring>
#include <set>
#include <unordered_map>

namespace {

// Counts the live StJavaFrame objects of this thread. It is thread-local so that a bridge call on
// one thread does not make isInsideBridge true on another.
thread_local int32_t tBridgeDepth = 0;

// One pinned object: its handle and the number of addToGCRoot calls not yet matched by
// removeFromGCRoot. Handle 0 means that none has been assigned yet.
struct RootRecord {
    int32_t handle = 0;
    int32_t count = 0;
};
// The keys are plain pointers, and gcMark walks this table alone. An entry in sHandles without a
// partner here does not keep its object alive.
std::unordered_map<ZephTypeObject*, RootRecord> sRoots;
std::unordered_map<int32_t, ZephTypeObject*> sHandles;
// The last number given out. 0 is kept to mean "no object", so handleOf starts at 1 and also wraps
// to 1.
int32_t sNextHandle = 0;

// The set is a function-local static, built on first use, so allowClass works even when called
// during the static initialization of another source file.
std::set<std::string>& AddedClasses() {
    static std::set<std::string> added;
    return added;
}

// The Java SE classes scripts may use: values, text, collections and geometry. Nothing here
// reaches files, the network, processes, threads, class loaders, reflection or the system's
// properties as text.
constexpr const char* kAllowedClasses[] = {
    "java.lang.Boolean",
    "java.lang.Byte",
    "java.lang.Character",
    "java.lang.Double",
    "java.lang.Float",
    "java.lang.Integer",
    "java.lang.Long",
    "java.lang.Math",
    "java.lang.Number",
    "java.lang.Object",
    "java.lang.Short",
    "java.lang.StrictMath",
    "java.lang.String",
    "java.lang.StringBuffer",
    "java.lang.StringBuilder",
    "java.math.BigDecimal",
    "java.math.BigInteger",
    "java.math.MathContext",
    "java.math.RoundingMode",
    "java.text.DecimalFormat",
    "java.text.NumberFormat",
    "java.text.SimpleDateFormat",
    "java.util.AbstractCollection",
    "java.util.AbstractList",
    "java.util.AbstractMap",
    "java.util.ArrayList",
    "java.util.Arrays",
    "java.util.BitSet",
    "java.util.Collection",
    "java.util.Collections",
    "java.util.Date",
    "java.util.Enumeration",
    "java.util.HashMap",
    "java.util.HashSet",
    "java.util.Hashtable",
    "java.util.ImmutableCollections",
    "java.util.Iterator",
    "java.util.LinkedHashMap",
    "java.util.LinkedHashSet",
    "java.util.LinkedList",
    "java.util.List",
    "java.util.Map",
    "java.util.Objects",
    "java.util.Random",
    "java.util.Set",
    "java.util.Stack",
    "java.util.StringTokenizer",
    "java.util.TreeMap",
    "java.util.TreeSet",
    "java.util.Vector",
    "java.awt.Dimension",
    "java.awt.Point",
    "java.awt.Rectangle",
};

// FindClass leaves a Java exception pending when it fails. It becomes a script error here, so the
// caller only has to test for null.
jclass FindReflection(JNIEnv* env, const char* name) {
    jclass found = env->FindClass(name);
    if (!found) ZephJavaVM::exceptionOccurred(env);
    return found;
}

// Calls a method of a reflection class that answers an object; null after an exception (left
// pending) or when the class or method is missing.
jobject CallReflect(JNIEnv* env, jobject target, const char* className, const char* method, const char* signature) {
    if (!target) return nullptr;
    // The method is looked up on the named reflection class, not on the target's own class. An
    // exception from any of these steps stays pending, so the caller has to collect it before
    // making further JNI calls.
    jclass owner = env->FindClass(className);
    if (!owner) return nullptr;
    jmethodID id = env->GetMethodID(owner, method, signature);
    if (!id) return nullptr;
    return env->CallObjectMethod(target, id);
}

// ToNumber of any value as a double; false after an error.
bool NumberOf(ZephValue value, double& out) {
    ZephValue number = value->ToNumber();
    if (!number || ZephErrors::isError()) return false;
    out = number.getNumber();
    return true;
}

jlong TruncateToLong(double number) {
    // Out of range and NaN give the lowest value, as the processor's conversion does.
    if (std::isnan(number) || number >= 9223372036854775808.0 || number < -9223372036854775808.0) return INT64_MIN;
    return jlong(number);
}

// NewObjectA takes its arguments as a jvalue array, so the address of the single value serves both
// "(Z)V" and "(D)V". The result is a local reference.
jobject NewBoxed(JNIEnv* env, const char* className, const char* signature, jvalue value) {
    jclass boxed = env->FindClass(className);
    if (!boxed) {
        ZephJavaVM::exceptionOccurred(env);
        return nullptr;
    }
    jmethodID constructor = env->GetMethodID(boxed, "<init>", signature);
    jobject made = constructor ? env->NewObjectA(boxed, constructor, &value) : nullptr;
    // One check covers both failures: a constructor that was not found and a constructor that
    // threw.
    if (ZephJavaVM::exceptionOccurred(env)) return nullptr;
    return made;
}

// Clears ok on failure but does not set it on success, so the caller must pass in a flag that is
// already true.
jobject NewJavaStringOf(JNIEnv* env, ZephValue value, bool& ok) {
    ZephTypeString* text = value->ToString();
    if (!text || ZephErrors::isError()) {
        ok = false;
        return nullptr;
    }
    jstring made = ZephJavaVM::newJavaString(env, text);
    if (!made) ok = false;
    return made;
}

}  // namespace

// PushLocalFrame answers 0 on success. The result is remembered because popping a frame that was
// not pushed would release the caller's local references. The depth is counted even when there is
// no environment.
StJavaFrame::StJavaFrame(JNIEnv* environment) : mEnvironment(environment), mPushed(false) {
    ++tBridgeDepth;
    if (mEnvironment) mPushed = mEnvironment->PushLocalFrame(64) == 0;
}

StJavaFrame::~StJavaFrame() {
    // Releases the local references made since the constructor in one step. Nothing is carried out
    // of the frame, so a Java object that must outlive it needs a global reference first.
    if (mPushed) mEnvironment->PopLocalFrame(nullptr);
    --tBridgeDepth;
}

bool StJavaFrame::isInsideBridge() { return tBridgeDepth > 0; }

// ---- Roots and handles ----

void ZephJavaVM::gcMark() {
    // Java's hold on a script object is invisible to the script heap, so each pinned object is
    // marked here whatever its count.
    for (auto& [object, record] : sRoots) object->gcMark();
}

// Drops all pins regardless of their counts. sNextHandle is left alone, so a number still stored
// in a Java object resolves to null instead of soon naming a new object.
void ZephJavaVM::forgetRoots() {
    sRoots.clear();
    sHandles.clear();
}

// Forgets the objects of one engine and leaves the others pinned. It calls getEngine on each
// object, so it has to run while those objects still exist.
void ZephJavaVM::forgetRoots(Zeph* engine) {
    for (auto it = sRoots.begin(); it != sRoots.end();) {
        if (it->first->getEngine() == engine) {
            sHandles.erase(it->second.handle);
            it = sRoots.erase(it);
        } else {
            ++it;
        }
    }
    // The first pass removed only handles that had a pin. This one finds those handed out by
    // handleOf but not pinned, for example after a wrapJSObject whose constructor failed.
    for (auto it = sHandles.begin(); it != sHandles.end();)
        it = it->second->getEngine() == engine ? sHandles.erase(it) : std::next(it);
}

// Pins are counted: an object added twice stays pinned until it has been removed twice.
void ZephJavaVM::addToGCRoot(ZephTypeObject* object) {
    if (!object) return;
    object->gcMark();
    // The first pin creates a record with handle 0, which makes handleOf go on to search sHandles.
    // If wrapJSObject has just given the object handle 7, the constructor's pin finds 7 again and
    // the record becomes handle 7, count 1.
    RootRecord& record = sRoots[object];
    if (record.handle == 0) record.handle = handleOf(object);
    ++record.count;
}

// An object that is not pinned is ignored. The last removal also erases the handle, after which
// objectOf answers null for that number.
void ZephJavaVM::removeFromGCRoot(ZephTypeObject* object) {
    auto found = sRoots.find(object);
    if (found == sRoots.end()) return;
    if (--found->second.count > 0) return;
    sHandles.erase(found->second.handle);
    sRoots.erase(found);
}

// Gives the same number for an object as long as its entry lasts, and 0 for null. Asking for a
// handle does not pin the object.
int32_t ZephJavaVM::handleOf(ZephTypeObject* object) {
    if (!object) return 0;
    if (auto found = sRoots.find(object); found != sRoots.end() && found->second.handle) return found->second.handle;
    // An object that is not pinned yet may already have a number. Without this search it would get
    // a second one, and removing the pin would erase only one of them.
    for (auto& [handle, held] : sHandles)
        if (held == object) return handle;
    // Handles are never given twice, so a stale one names nothing.
    do {
        // Wrapping by hand avoids signed overflow and skips 0; the loop condition then passes over
        // numbers still in use.
        sNextHandle = sNextHandle == INT32_MAX ? 1 : sNextHandle + 1;
    } while (sHandles.count(sNextHandle));
    sHandles[sNextHandle] = object;
    return sNextHandle;
}

// Answers null for an unknown number, and so for 0, which is not entered in the table.
ZephTypeObject* ZephJavaVM::objectOf(int32_t handle) {
    auto found = sHandles.find(handle);
    return found == sHandles.end() ? nullptr : found->second;
}

// The Java call comes first because it may unpin objects, and the loop afterwards drops handles
// left without a pin. A number from handleOf therefore has to be pinned before this runs again, or
// it stops resolving.
void ZephJavaVM::releaseCollected(JNIEnv* env) {
    if (!env) return;
    StJavaFrame frame(env);
    jclass jsObject = env->FindClass(kScriptObjectClass);
    jmethodID release = jsObject ? env->GetStaticMethodID(jsObject, "releaseCollected", "()V") : nullptr;
    if (release) env->CallStaticVoidMethod(jsObject, release);
    // A missing class, a missing method and an exception from the call all end here quietly, with
    // no script error.
    ignoreException(env);
    // A handle made for a JSObject that never came to be names nothing Java holds.
    for (auto it = sHandles.begin(); it != sHandles.end();) {
        if (sRoots.count(it->second))
            ++it;
        else
            it = sHandles.erase(it);
    }
}

// ---- Types, exceptions, reflection ----

zeJavaType ZephJavaVM::fieldName2Type(const char* name) {
    // Expects names in the form Class.getName gives: "int" is zjInt, "[I" is zjArray,
    // "java.lang.String" is zjObject. Whatever is neither an array nor a keyword counts as an
    // object, without checking that such a class exists.
    if (!name) return zjNone;
    if (name[0] == '[') return zjArray;
    static const struct {
        const char* name;
        zeJavaType type;
    } kKeywords[] = {{"boolean", zjBoolean}, {"char", zjChar},     {"byte", zjByte},
                     {"short", zjShort},     {"int", zjInt},       {"long", zjLong},
                     {"float", zjFloat},     {"double", zjDouble}, {"void", zjVoid}};
    for (const auto& keyword : kKeywords)
        if (std::strcmp(name, keyword.name) == 0) return keyword.type;
    return zjObject;
}

void ZephJavaVM::freeJavaArguments(Zeph* engine, ZephJavaArguments& arguments) {
    // A jvalue is a union, so reading .l of a primitive argument would take its bits for a
    // reference. The references array says which entries may be deleted.
    if (arguments.values && arguments.references) {
        for (int32_t i = 0; i < arguments.count; ++i)
            if (arguments.references[i] && arguments.values[i].l) engine->deleteJavaRef(arguments.values[i].l);
    }
    delete[] arguments.values;
    delete[] arguments.references;
    // Resetting the struct makes a second call find null arrays and do nothing.
    arguments = ZephJavaArguments{};
}

// Leaves the exception pending, so Java sees it once the native method returns. The class name may
// be dotted or slashed. If the class is not found, that failure is cleared and nothing is thrown.
void ZephJavaVM::throwException(JNIEnv* env, const char* className, const char* message) {
    if (!env || !className) return;
    jclass thrown = env->FindClass(slashName(className).c_str());
    if (!thrown) {
        env->ExceptionClear();
        return;
    }
    env->ThrowNew(thrown, message);
}

// For probes where failure is an expected answer: the exception is dropped without a script error,
// and the result says whether there was one.
bool ZephJavaVM::ignoreException(JNIEnv* env) {
    if (!env || !env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

// Raises script runtime error 36 with the exception's toString text and answers true. With nothing
// pending it answers false and leaves the script error state alone, so it can follow any JNI call.
bool ZephJavaVM::exceptionOccurred(JNIEnv* env) {
    if (!env) return false;
    jthrowable thrown = env->ExceptionOccurred();
    if (!thrown) return false;
    // JNI permits very few calls while an exception is pending, so it must be cleared before
    // toString can be looked up and called. The thrown object stays reachable through the local
    // reference.
    env->ExceptionClear();
    std::string detail;
    jclass thrownClass = env->GetObjectClass(thrown);
    jmethodID toString = thrownClass ? env->GetMethodID(thrownClass, "toString", "()Ljava/lang/String;") : nullptr;
    if (toString) {
        auto text = static_cast<jstring>(env->CallObjectMethod(thrown, toString));
        // toString can throw as well. That second exception is dropped, and the error is raised
        // without a detail text.
        if (env->ExceptionCheck()) {
            env->ExceptionClear();
        } else if (text) {
            if (const char* chars = env->GetStringUTFChars(text, nullptr)) {
                detail = chars;
                env->ReleaseStringUTFChars(text, chars);
            }
            env->DeleteLocalRef(text);
        }
    } else {
        env->ExceptionClear();
    }
    if (thrownClass) env->DeleteLocalRef(thrownClass);
    env->DeleteLocalRef(thrown);
    ZephErrors::throwRuntimeError(36, detail.empty() ? nullptr : detail.c_str());
    return true;
}

// False can mean "does not fit" or "could not be checked"; in the second case a script error is
// raised, so callers that try something else next must look at isError first.
bool ZephJavaVM::isAssignable(JNIEnv* env, jobject object, const std::string& className) {
    if (!env || !object || className.empty()) return false;
    jclass target = env->FindClass(slashName(className).c_str());
    jclass own = env->GetObjectClass(object);
    if (exceptionOccurred(env) || !target || !own) return false;
    return env->IsAssignableFrom(own, target);
}

// A null result and a script null differ: nullptr means the read failed, while ZephValue::null()
// means the Java reference was null or the handle no longer names an object.
ZephValue ZephJavaVM::unwrapJSObject(Zeph*, JNIEnv* env, jobject object) {
    if (!env) return nullptr;
    if (!object) return ZephValue::null();
    jclass own = env->GetObjectClass(object);
    // Despite its name the field holds the int handle, not an address, so it does not depend on
    // the pointer size.
    jfieldID pointer = own ? env->GetFieldID(own, "jsObjectPointer", "I") : nullptr;
    if (!pointer || exceptionOccurred(env)) return nullptr;
    const jint handle = env->GetIntField(object, pointer);
    if (exceptionOccurred(env)) return nullptr;
    ZephTypeObject* held = objectOf(handle);
    return held ? ZephValue(held) : ZephValue::null();
}

// Each call makes a new Java object, but wrappers of the same script object share its handle while
// that handle is registered. If the constructor fails, the unpinned handle stays in sHandles until
// releaseCollected drops it.
jobject ZephJavaVM::wrapJSObject(JNIEnv* env, ZephTypeObject* object) {
    if (!env || !object) return nullptr;
    jclass jsObject = env->FindClass(kScriptObjectClass);
    if (!jsObject) {
        exceptionOccurred(env);
        return nullptr;
    }
    jmethodID constructor = env->GetMethodID(jsObject, "<init>", "(I)V");
    if (!constructor) {
        exceptionOccurred(env);
        return nullptr;
    }
    // The constructor pins the object (jsAddToGCRoot) under its handle.
    jobject made = env->NewObject(jsObject, constructor, jint(handleOf(object)));
    if (exceptionOccurred(env)) return nullptr;
    return made;
}

// Null comes back both when toString returned null and when it threw. Only the second raises a
// script error, which is how callToString tells them apart.
jstring ZephJavaVM::toJavaString(JNIEnv* env, jobject object) {
    if (!env || !object) return nullptr;
    jclass own = env->GetObjectClass(object);
    jmethodID toString = own ? env->GetMethodID(own, "toString", "()Ljava/lang/String;") : nullptr;
    auto text = toString ? static_cast<jstring>(env->CallObjectMethod(object, toString)) : nullptr;
    if (exceptionOccurred(env)) return nullptr;
    return text;
}

// A null object gives undefined, a null text gives script null, and nullptr stands for failure.
ZephValue ZephJavaVM::callToString(Zeph* engine, JNIEnv* env, jobject object) {
    if (!env) return nullptr;
    if (!object) return ZephValue::undefined();
    jstring text = toJavaString(env, object);
    if (ZephErrors::isError()) return nullptr;
    if (!text) return ZephValue::null();
    return stringValue(engine, env, text);
}

// Copies UTF-16 units with an explicit length, so embedded zero characters and surrogate pairs
// arrive unchanged, which JNI's modified UTF-8 would encode differently.
ZephValue ZephJavaVM::stringValue(Zeph* engine, JNIEnv* env, jstring text) {
    const jsize length = env->GetStringLength(text);
    const jchar* units = env->GetStringChars(text, nullptr);
    if (!units) {
        exceptionOccurred(env);
        return nullptr;
    }
    ZephTypeString* made = ZephGlobals::copyString(engine, reinterpret_cast<const char16_t*>(units), length);
    // The units are released before the copy is tested, so the failure path does not leave them
    // held.
    env->ReleaseStringChars(text, units);
    if (!made) {
        ZephErrors::messageRuntimeError(1);
        return nullptr;
    }
    return made;
}

// The text must not be null. The result is a local reference, or null with a script error raised.
jstring ZephJavaVM::newJavaString(JNIEnv* env, ZephTypeString* text) {
    jstring made = env->NewString(reinterpret_cast<const jchar*>(text->getUnicode()), text->getLength());
    if (exceptionOccurred(env)) return nullptr;
    return made;
}

// ---- Script values to Java ----

namespace {

// One conversion's target: the Java type and, for an object, its class name; ok is cleared
// when the conversion fails (a refusal also raises runtime error 40).
struct JavaTarget {
    Zeph* engine;
    JNIEnv* env;
    zeJavaType type;
    const std::string& name;
    // Refers to the caller's flag, which is why const methods can change it and why a nested
    // jsType2JavaArg call can report through the same flag.
    bool& ok;

    bool Reference() const { return type == zjArray || type == zjObject; }
    // Relies on the order of zeJavaType: the values from zjChar to zjDouble must stay together and
    // hold only types that FromNumber handles. char counts as numeric, boolean does not.
    bool Numeric() const { return type >= zjChar && type <= zjDouble; }
    bool ObjectOf(const char* className) const { return type == zjObject && name == className; }
    jvalue Refuse() const {
        ZephErrors::throwRuntimeError(40);
        ok = false;
        return jvalue{};
    }
    // For cases where a script error is already raised; Refuse would raise error 40 on top of it.
    jvalue Fail() const {
        ok = false;
        return jvalue{};
    }
    // An object made by a call that reports its failure as a script error.
    jvalue Made(jobject object) const {
        jvalue out{};
        out.l = object;
        // Failure is read from the script error state, not from a null object, because a Java
        // toString may rightly return null.
        ok = !ZephErrors::isError();
        return out;
    }
    // An object made by a call that leaves its failure as a Java exception.
    jvalue MadeByJava(jobject object) const {
        jvalue out{};
        out.l = object;
        ok = !ZephJavaVM::exceptionOccurred(env);
        return out;
    }
    jvalue Object(jobject object) const {
        jvalue out{};
        out.l = object;
        return out;
    }
    jvalue StringOf(ZephValue value) const { return Object(NewJavaStringOf(env, value, ok)); }
};

// The small integer types keep the low bits of the script's integer conversion, so 300 as a byte
// gives 44 and -1 as a char gives 65535. A long does not wrap: out of range it takes the lowest
// value.
jvalue FromNumber(double number, zeJavaType type) {
    jvalue v{};
    switch (type) {
        case zjChar: v.c = ZephValue::number(number).ToUint16(); break;
        case zjByte: v.b = jbyte(ZephValue::number(number).ToInt32()); break;
        case zjShort: v.s = jshort(ZephValue::number(number).ToInt32()); break;
        case zjInt: v.i = ZephValue::number(number).ToInt32(); break;
        case zjLong: v.j = TruncateToLong(number); break;
        case zjFloat: v.f = float(number); break;
        case zjDouble: v.d = number; break;
        default: break;
    }
    return v;
}

// There is no conversion to numbers: true passed for an int is refused with error 40.
jvalue BooleanToJava(bool value, const JavaTarget& to) {
    jvalue out{};
    out.z = value ? JNI_TRUE : JNI_FALSE;
    if (to.type == zjBoolean) return out;
    if (to.ObjectOf("java.lang.Boolean") || to.ObjectOf("java.lang.Object"))
        return to.Made(NewBoxed(to.env, "java/lang/Boolean", "(Z)V", out));
    if (to.ObjectOf("java.lang.String")) return to.MadeByJava(to.env->NewStringUTF(value ? "true" : "false"));
    return to.Refuse();
}

jvalue StringToJava(ZephValue value, const JavaTarget& to) {
    ZephTypeString* text = value.asString();
    // A single character goes to a char as itself, so "5" gives code 53. Longer text falls through
    // to the numeric case, where "65" becomes the number 65 and so the char 'A'.
    if (to.type == zjChar && text->getLength() == 1) {
        jvalue out{};
        out.c = text->getUnicode()[0];
        return out;
    }
    if (to.Numeric()) {
        double number = 0;
        if (!NumberOf(value, number)) return to.Fail();
        return FromNumber(number, to.type);
    }
    if (to.ObjectOf("java.lang.String") || to.ObjectOf("java.lang.Object"))
        return to.Made(ZephJavaVM::newJavaString(to.env, text));
    return to.Refuse();
}

// For java.lang.Object a number becomes a Double, even a whole one: 3 arrives as 3.0. Other box
// classes such as java.lang.Integer are refused.
jvalue NumberToJava(ZephValue value, const JavaTarget& to) {
    const double number = value.getNumber();
    if (to.Numeric()) return FromNumber(number, to.type);
    if (to.ObjectOf("java.lang.Double") || to.ObjectOf("java.lang.Object")) {
        jvalue d{};
        d.d = number;
        return to.Made(NewBoxed(to.env, "java/lang/Double", "(D)V", d));
    }
    if (to.ObjectOf("java.lang.String")) return to.StringOf(value);
    return to.Refuse();
}

// A wrapped Java object or array: itself where it fits, its text for a string; for a number a
// number object gives its doubleValue, anything else its text.
jvalue JavaWrapperToJava(ZephTypeObject* object, const JavaTarget& to) {
    const int32_t classID = object->getClass();
    JNIEnv* env = to.env;
    jobject wrapped = classID == zcJavaObject ? static_cast<ZephJavaObject*>(object)->getJavaObject()
                                              : static_cast<ZephJavaArray*>(object)->getJavaArray();
    if (to.Reference()) {
        // Hands over the wrapper's own reference, not a new one. Whoever receives it must not
        // delete it.
        if (ZephJavaVM::isAssignable(env, wrapped, to.name)) return to.Object(wrapped);
        // Has to come before the String case: a failed check also answers false, and going on
        // would call Java after an error.
        if (ZephErrors::isError()) return to.Fail();
        if (to.name == "java.lang.String") return to.Made(ZephJavaVM::toJavaString(env, wrapped));
        return to.Refuse();
    }
    if (classID != zcJavaObject || !to.Numeric()) return to.Refuse();
    jclass own = env->GetObjectClass(wrapped);
    // Having no doubleValue is an ordinary answer here, so console output is off during the lookup
    // and its exception is dropped. The earlier setting is put back afterwards.
    const bool console = ZephControl::enableConsoleOutput(false);
    jmethodID doubleValue = own ? env->GetMethodID(own, "doubleValue", "()D") : nullptr;
    ZephJavaVM::ignoreException(env);
    ZephControl::enableConsoleOutput(console);
    if (doubleValue) {
        const double number = env->CallDoubleMethod(wrapped, doubleValue);
        if (ZephJavaVM::exceptionOccurred(env)) return to.Fail();
        // Starts again with a plain number, so a Java Integer 300 for a byte gives 44 just as a
        // script 300 does.
        return ZephJavaVM::jsType2JavaArg(to.engine, env, ZephValue::number(number), to.type, to.name, to.ok);
    }
    // An object without doubleValue goes on as text: a Java Character 'A' becomes "A", which the
    // string case passes to a char as code 65.
    ZephValue text = ZephJavaVM::callToString(to.engine, env, wrapped);
    if (!text || ZephErrors::isError()) return to.Fail();
    return ZephJavaVM::jsType2JavaArg(to.engine, env, text, to.type, to.name, to.ok);
}

// A Java class: itself as a Class, wrapped as a script object, or its text.
jvalue JavaClassToJava(ZephValue value, ZephTypeObject* object, const JavaTarget& to) {
    if (to.type != zjObject) return to.Refuse();
    if (to.name == "java.lang.Class") return to.Object(static_cast<ZephJavaClass*>(object)->getJavaClass());
    if (to.name == "netscape.javascript.JSObject" || to.name == "java.lang.Object")
        return to.Made(ZephJavaVM::wrapJSObject(to.env, object));
    if (to.name == "java.lang.String") return to.StringOf(value);
    return to.Refuse();
}

// Bridge objects must be recognized before the general cases; otherwise a Java object passed for
// java.lang.Object would arrive wrapped as a script object instead of as itself.
jvalue ObjectToJava(ZephValue value, const JavaTarget& to) {
    ZephTypeObject* object = value.asObject();
    const int32_t classID = object->getClass();
    if (classID == zcJavaObject || classID == zcJavaArray) return JavaWrapperToJava(object, to);
    if (classID == zcJavaClass) return JavaClassToJava(value, object, to);
    if (to.ObjectOf("netscape.javascript.JSObject") || to.ObjectOf("java.lang.Object"))
        return to.Made(ZephJavaVM::wrapJSObject(to.env, object));
    if (to.ObjectOf("java.lang.String")) return to.StringOf(value);
    if (to.Numeric()) {
        // Conversion restarts with the primitive, under that primitive's own rules: an object
        // whose valueOf gives 5 fits an int, while one that gives true is refused.
        ZephValue primitive = value->ToPrimitive(zeNumber);
        if (!primitive || ZephErrors::isError()) return to.Fail();
        return ZephJavaVM::jsType2JavaArg(to.engine, to.env, primitive, to.type, to.name, to.ok);
    }
    return to.Refuse();
}

}  // namespace

// The reference in the result may be a new local one or a wrapper's global one, so the caller has
// to check its kind before deleting it, as convert2JavaArguments does.
jvalue ZephJavaVM::jsType2JavaArg(Zeph* engine, JNIEnv* env, ZephValue value, zeJavaType type, const std::string& name,
                                  bool& ok) {
    ok = true;
    // An empty value is not an error: it yields a zeroed jvalue with ok still true.
    if (!value) return jvalue{};
    const JavaTarget to{engine, env, type, name, ok};
    switch (value.getType()) {
        case zeNull:
            // Script null fits any array or object type; for a primitive it is refused and does
            // not become 0 or false.
            return to.Reference() ? jvalue{} : to.Refuse();
        case zeBoolean:
            return BooleanToJava(value.getBoolean(), to);
        case zeString:
            return StringToJava(value, to);
        case zeNumber:
            return NumberToJava(value, to);
        case zeObject:
            return ObjectToJava(value, to);
        default:
            // undefined and the engine's internal kinds
            if (to.ObjectOf("java.lang.String") || to.ObjectOf("java.lang.Object"))
                return to.MadeByJava(env->NewStringUTF("undefined"));
            return to.Refuse();
    }
}

// Null can mean script null or a failure, and isError tells which. Text becomes a String, a
// boolean a Boolean, a number a Double, and a plain script object a JSObject.
jobject ZephJavaVM::jsType2JavaObject(Zeph* engine, JNIEnv* env, ZephValue value) {
    if (!engine || !env || !value) return nullptr;
    bool ok = true;
    jvalue converted = jsType2JavaArg(engine, env, value, zjObject, "java.lang.Object", ok);
    return ok && !ZephErrors::isError() ? converted.l : nullptr;
}

// ---- Java values to script values ----

ZephValue ZephJavaVM::javaObject2jsType(Zeph* engine, JNIEnv* env, jobject object) {
    // Chooses the wrapper by the object's run-time class, whereas javaValue2jsType goes by the
    // type its caller passes in.
    if (!env) return ZephValue::undefined();
    if (!object) return ZephValue::null();
    jclass jsObject = env->FindClass("netscape/javascript/JSObject");
    // If the JSObject class cannot be found, the exception is dropped and the object is treated as
    // an ordinary Java object.
    ignoreException(env);
    // A script object that went through Java comes back as itself, so its identity is kept and no
    // wrapper is put around it.
    if (jsObject && env->IsInstanceOf(object, jsObject)) return unwrapJSObject(engine, env, object);
    jclass own = env->GetObjectClass(object);
    std::string name;
    const zeJavaType type = getClassType(env, own, name);
    if (type == zjArray) return new ZephJavaArray(engine, object, name);
    if (type == zjObject) return new ZephJavaObject(engine, object, name);
    return ZephValue::undefined();
}

ZephValue ZephJavaVM::javaValue2jsType(Zeph* engine, JNIEnv* env, jvalue value, zeJavaType type,
                                       const std::string& className) {
    // The type selects which union member is read, so it has to be the type the value was stored
    // with. void falls to the default and gives undefined.
    switch (type) {
        case zjArray:
            if (!value.l) return ZephValue::null();
            return new ZephJavaArray(engine, value.l, className);
        case zjObject:
            if (!value.l) return ZephValue::null();
            if (className == "netscape.javascript.JSObject") return unwrapJSObject(engine, env, value.l);
            return new ZephJavaObject(engine, value.l, className);
        case zjBoolean: return ZephValue::boolean(value.z != 0);
        // A char arrives as its code, so 'A' gives 65 and not a string.
        case zjChar: return ZephValue::number(value.c);
        case zjByte: return ZephValue::number(value.b);
        case zjShort: return ZephValue::number(value.s);
        case zjInt: return ZephValue::number(value.i);
        // A double holds whole numbers exactly only up to 2^53, so the long 9007199254740993
        // arrives as 9007199254740992.
        case zjLong: return ZephValue::number(double(value.j));
        case zjFloat: return ZephValue::number(double(value.f));
        case zjDouble: return ZephValue::number(value.d);
        default: return ZephValue::undefined();
    }
}

bool ZephJavaVM::convert2JavaArguments(Zeph* engine, JNIEnv* env, ZephList* arguments, jobjectArray parameters,
                                       ZephJavaArguments& out) {
    // Whatever out held is overwritten without being freed, so pass an empty struct or one already
    // given to freeJavaArguments.
    out = ZephJavaArguments{};
    if (!env || !arguments || arguments->getCount() < 1) return true;
    const int32_t count = arguments->getCount();
    // The trailing parentheses zero both arrays, so entries not converted yet read as null and as
    // non-references. The nothrow form returns null on failure, which the test below turns into
    // error 1.
    out.values = new (std::nothrow) jvalue[size_t(count)]();
    out.references = new (std::nothrow) bool[size_t(count)]();
    if (!out.values || !out.references) {
        freeJavaArguments(engine, out);
        ZephErrors::messageRuntimeError(1);
        return false;
    }
    out.count = count;
    for (int32_t i = 0; i < count; ++i) {
        // The loop runs over the arguments, so there must be at least as many parameters. Reading
        // past the end raises a script error and fails the conversion.
        auto parameter = static_cast<jclass>(getObjectArrayElement(env, parameters, i));
        std::string name;
        const zeJavaType type = parameter ? getClassType(env, parameter, name) : zjNone;
        bool ok = !ZephErrors::isError();
        if (ok) out.values[i] = jsType2JavaArg(engine, env, arguments->getValue(i), type, name, ok);
        if (!ok || ZephErrors::isError()) {
            // No entry has been through newJavaRef yet, so the count is zeroed to stop
            // freeJavaArguments from deleting local references or a wrapper's own reference.
            out.count = 0;
            freeJavaArguments(engine, out);
            return false;
        }
        out.references[i] = type == zjArray || type == zjObject;
    }
    // Runs only once all arguments have converted. Each reference is replaced by one from
    // newJavaRef, which freeJavaArguments deletes later, so the values stay valid after the local
    // frame is popped.
    for (int32_t i = 0; i < count; ++i) {
        if (out.references[i] && out.values[i].l) {
            // A wrapper's own reference is global and stays the wrapper's.
            jobject given = out.values[i].l;
            out.values[i].l = engine->newJavaRef(given);
            if (env->GetObjectRefType(given) == JNILocalRefType) env->DeleteLocalRef(given);
        }
    }
    return true;
}

jobject ZephJavaVM::getField(JNIEnv* env, const char* name, jclass javaClass) {
    if (!env || !name || !javaClass) return nullptr;
    // The class of a class object is java.lang.Class, where getField is defined. That method also
    // finds public fields inherited from superclasses and interfaces.
    jclass classOfClasses = env->GetObjectClass(javaClass);
    jmethodID getFieldID =
        env->GetMethodID(classOfClasses, "getField", "(Ljava/lang/String;)Ljava/lang/reflect/Field;");
    if (!getFieldID) {
        exceptionOccurred(env);
        return nullptr;
    }
    jstring fieldName = env->NewStringUTF(name);
    if (exceptionOccurred(env)) return nullptr;
    jobject field = env->CallObjectMethod(javaClass, getFieldID, fieldName);
    // No such public field is no error: the name may be a method or a script property.
    if (ignoreException(env)) field = nullptr;
    env->DeleteLocalRef(fieldName);
    return field;
}

// Null is a valid element as well as the failure answer, so isError has to decide. An index out of
// range raises error 36.
jobject ZephJavaVM::getObjectArrayElement(JNIEnv* env, jobjectArray array, int32_t index) {
    if (!env || !array) return nullptr;
    jobject element = env->GetObjectArrayElement(array, index);
    if (exceptionOccurred(env)) return nullptr;
    return element;
}

// 0 stands for an empty array, a missing one and a failure alike.
int32_t ZephJavaVM::getArrayLength(JNIEnv* env, jarray array) {
    if (!env || !array) return 0;
    const jsize length = env->GetArrayLength(array);
    if (exceptionOccurred(env)) return 0;
    return length;
}

// The test is the name of a static Modifier method such as "isStatic". Methods, fields and
// constructors all implement Member, so one lookup serves them all. False may also mean that an
// error was raised.
bool ZephJavaVM::testModifier(JNIEnv* env, jobject member, const char* test) {
    if (!env || !member) return false;
    jclass memberClass = FindReflection(env, "java/lang/reflect/Member");
    jclass modifier = memberClass ? FindReflection(env, "java/lang/reflect/Modifier") : nullptr;
    if (!modifier) return false;
    jmethodID getModifiers = env->GetMethodID(memberClass, "getModifiers", "()I");
    jmethodID check = env->GetStaticMethodID(modifier, test, "(I)Z");
    if (!getModifiers || !check) {
        exceptionOccurred(env);
        return false;
    }
    const jint modifiers = env->CallIntMethod(member, getModifiers);
    if (exceptionOccurred(env)) return false;
    const jboolean answer = env->CallStaticBooleanMethod(modifier, check, modifiers);
    if (exceptionOccurred(env)) return false;
    return answer != JNI_FALSE;
}

// The name is filled only for arrays and objects, in dotted form: String[] gives zjArray with
// "[Ljava.lang.String;", and int gives zjInt with an empty name. zjNone means there was no class
// or the lookup failed.
zeJavaType ZephJavaVM::getClassType(JNIEnv* env, jclass classObject, std::string& name) {
    name.clear();
    if (!env || !classObject) return zjNone;
    auto text =
        static_cast<jstring>(CallReflect(env, classObject, "java/lang/Class", "getName", "()Ljava/lang/String;"));
    if (exceptionOccurred(env) || !text) return zjNone;
    const char* chars = env->GetStringUTFChars(text, nullptr);
    if (!chars) {
        exceptionOccurred(env);
        return zjNone;
    }
    const zeJavaType type = fieldName2Type(chars);
    if (type == zjArray || type == zjObject) name = chars;
    env->ReleaseStringUTFChars(text, chars);
    env->DeleteLocalRef(text);
    return type;
}

// A method without a result gives zjVoid, which javaValue2jsType turns into undefined; zjNone
// marks a null method or a failure.
zeJavaType ZephJavaVM::getMethodType(JNIEnv* env, jobject method, std::string& name) {
    auto returned = static_cast<jclass>(
        CallReflect(env, method, "java/lang/reflect/Method", "getReturnType", "()Ljava/lang/Class;"));
    if (exceptionOccurred(env)) return zjNone;
    return getClassType(env, returned, name);
}

zeJavaType ZephJavaVM::getFieldType(JNIEnv* env, jobject field, std::string& name) {
    auto type =
        static_cast<jclass>(CallReflect(env, field, "java/lang/reflect/Field", "getType", "()Ljava/lang/Class;"));
    if (exceptionOccurred(env)) return zjNone;
    return getClassType(env, type, name);
}

// Unlike getClassType, this raises no script error: any failure gives an empty name. It deletes
// its own local references, so repeated calls outside a StJavaFrame do not pile them up.
std::string ZephJavaVM::runtimeClassName(JNIEnv* env, jobject object) {
    if (!env || !object) return {};
    jclass own = env->GetObjectClass(object);
    auto text = static_cast<jstring>(CallReflect(env, own, "java/lang/Class", "getName", "()Ljava/lang/String;"));
    std::string name;
    if (text && !env->ExceptionCheck()) {
        if (const char* chars = env->GetStringUTFChars(text, nullptr)) {
            name = chars;
            env->ReleaseStringUTFChars(text, chars);
        }
    }
    ignoreException(env);
    if (text) env->DeleteLocalRef(text);
    if (own) env->DeleteLocalRef(own);
    return name;
}

// Takes its argument by value and changes only that copy. The '$' of a nested class stays:
// "java.util.Map$Entry" becomes "java/util/Map$Entry".
std::string ZephJavaVM::slashName(std::string name) {
    for (char& c : name)
        if (c == '.') c = '/';
    return name;
}

std::string ZephJavaVM::dotName(std::string name) {
    for (char& c : name)
        if (c == '/') c = '.';
    return name;
}

// ---- The classes scripts may reach ----

bool ZephJavaVM::isClassAllowed(const std::string& dottedName) {
    // A nested class goes with the class around it ("java.util.HashMap$KeySet").
    const std::string outer = dottedName.substr(0, dottedName.find('$'));
    // Whole names are compared, with case. "java.util.HashMap$KeySet" is cut to
    // "java.util.HashMap" and matches, while "java.util.HashMapX" or a class in a subpackage does
    // not.
    for (const char* allowed : kAllowedClasses)
        if (outer == allowed) return true;
    return AddedClasses().count(outer) > 0;
}

bool ZephJavaVM::isObjectAllowed(JNIEnv* env, jobject object) {
    // Judges the object by its run-time class, not by the declared type it came through. If the
    // name cannot be read it is empty, and the object is refused.
    const std::string name = runtimeClassName(env, object);
    // Arrays hold data; their only methods are those of java.lang.Object.
    return !name.empty() && (name[0] == '[' || isClassAllowed(name));
}

// Give the dotted name of an outer class. isClassAllowed cuts at '$' before searching, so an entry
// containing '$' would not match. Adding a name twice changes nothing.
void ZephJavaVM::allowClass(const std::string& dottedName) { AddedClasses().insert(dottedName); }
