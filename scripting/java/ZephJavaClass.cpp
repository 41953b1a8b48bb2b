/*
 * Lets a script walk from Java packages to classes to instances by name. Reading a member of a
 * package yields a nested package or a class object and stores it there, so java.lang.String is
 * resolved one step at a time and later reads find the stored step. A class object then offers
 * static fields, static methods and construction. Lookups and construction run inside a
 * StJavaFrame, and a class object keeps its own references through the engine's newJavaRef.
 * Failures come back as false or an empty value, with ZephErrors telling a real error from a plain
 * "not found".
 */
#include "scripting/java/ZephJavaObjects.h"

#include "zeph/Zeph.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephList.h"
#include "zeph/ZephProperty.h"

#include <cstring>

// ---- Packages ----

ZephJavaPackage::ZephJavaPackage(Zeph* engine, const char* path)
    : ZephTypeObject(engine, engine->prototypes[kProtoObject]), mPath(path ? path : "") {
    setClass(zcJavaPackage);
    ZephJavaConnectFunction::addToString(engine, this, ZephJavaConnectFunction::kPackageToString);
}

// Builds the slash form that FindClass takes: "java/lang" and "String" give "java/lang/String".
// The root package has an empty path, so its member "java" gets no leading slash.
std::string ZephJavaPackage::createSearchName(const char* member) const {
    std::string name = mPath;
    if (!mPath.empty() && member && *member) name += '/';
    if (member) name += member;
    return name;
}

ZephValue ZephJavaPackage::Get(const char* name) {
    // A step resolved earlier is returned from here, so each name costs at most one class lookup
    // per package object.
    if (getProperty(name, true)) return ZephTypeObject::Get(name);
    if (!name || !*name) return ZephValue::undefined();
    Zeph* engine = getEngine();
    JNIEnv* env = engine->getJNIEnv();
    if (!env) return nullptr;
    StJavaFrame frame(env);
    const std::string search = createSearchName(name);
    // Only classes scripts may reach are looked for; any other name stays a package, as a
    // misspelt one does.
    jclass found = nullptr;
    // The allow check wants the dotted name while FindClass wants the slashed one, hence the
    // conversion for the check alone.
    if (ZephJavaVM::isClassAllowed(ZephJavaVM::dotName(search))) {
        const bool console = ZephControl::enableConsoleOutput(false);
        found = env->FindClass(search.c_str());
        // FindClass leaves a Java exception pending when there is no such class. It has to be
        // cleared before the next JNI call, and here it only means that the name is a package.
        ZephJavaVM::ignoreException(env);
        ZephControl::enableConsoleOutput(console);
    }
    ZephTypeObject* step =
        found ? static_cast<ZephTypeObject*>(new ZephJavaClass(engine, found, search, nullptr, nullptr))
              : new ZephJavaPackage(engine, search.c_str());
    if (!step) {
        ZephErrors::messageRuntimeError(1);
        return nullptr;
    }
    // Goes straight to the base Put and makes the step read-only and undeletable, so a script
    // cannot replace a package or class once it has been resolved.
    ZephTypeObject::Put(name, step, prReadOnly | prDontDelete, false);
    return step;
}

// With a Java environment any non-empty name counts as present, because Get would make a package
// for it; ownOnly matters only to the base lookup.
bool ZephJavaPackage::HasProperty(const char* name, bool ownOnly) {
    if (ZephTypeObject::HasProperty(name, ownOnly)) return true;
    if (!name || !*name) return false;
    return getEngine()->getJNIEnv() != nullptr;
}

// ---- Classes ----

ZephJavaClass::ZephJavaClass(Zeph* engine, jclass javaClass, const std::string& className, jobject constructor,
                             ZephJavaClass* parent)
    : ZephJavaFields(engine, engine->prototypes[kProtoObject]), mClassName(className), mParent(parent) {
    setClass(zcJavaClass);
    // The jclass passed in may be a local reference that dies with the caller's StJavaFrame, so
    // the object takes its own through the engine. The destructor gives back both this one and the
    // constructor's.
    mClass = static_cast<jclass>(engine->newJavaRef(javaClass));
    if (constructor) mConstructor = engine->newJavaRef(constructor);
    if (mParent) mParent->gcMark();
    ZephJavaConnectFunction::addToString(engine, this, ZephJavaConnectFunction::kClassToString);
}

ZephJavaClass::~ZephJavaClass() {
    Zeph* engine = getEngine();
    if (mConstructor) engine->deleteJavaRef(mConstructor);
    if (mClass) engine->deleteJavaRef(mClass);
}

// A class object bound to one constructor uses its parent as the class of the instances it makes,
// so the parent must stay alive as long as it does.
void ZephJavaClass::gcMarkReferences() {
    ZephJavaFields::gcMarkReferences();
    if (mParent) mParent->gcMark();
}

// Looks in a fixed order: explicit signature, stored method, static field, static methods, then
// ordinary script properties. A field therefore hides methods of the same name.
ZephValue ZephJavaClass::Get(const char* name) {
    JNIEnv* env = mClass && name ? getEngine()->getJNIEnv() : nullptr;
    if (!env) {
        ZephErrors::resetError();
        return ZephTypeObject::Get(name);
    }
    StJavaFrame frame(env);
    if (std::strchr(name, '(')) return getExplicitMethod(env, name, mClass, nullptr, true, mClassName);
    if (getProperty(name, true)) {
        ZephValue value = ZephTypeObject::Get(name);
        // Only a stored Java method is returned directly. Any other stored value falls through, so
        // that a static field of that name is read from Java afresh.
        if (IsJavaMethod(value)) return value;
    }
    if (jobject field = ZephJavaVM::getField(env, name, mClass)) {
        if (ZephJavaVM::isStatic(env, field)) return getStaticFieldValue(getEngine(), env, field, name, mClass);
    }
    if (ZephErrors::isError()) return nullptr;
    std::vector<jobject> methods = getMethods(env, name, mClass, true);
    if (ZephErrors::isError()) return nullptr;
    if (methods.empty()) return ZephTypeObject::Get(name);
    auto* method = new ZephJavaMethod(getEngine(), mClass, nullptr, methods, name);
    if (!method) {
        ZephErrors::messageRuntimeError(1);
        return nullptr;
    }
    // Stored through the base Put, since this class's own Put would first search Java for a static
    // field of that name.
    ZephTypeObject::Put(name, method, 0, false);
    return method;
}

void ZephJavaClass::Put(const char* name, ZephValue value, int32_t attributes, bool checkCanPut) {
    // Asks hasJNIEnv first, so an assignment uses Java only if the engine already has an
    // environment; otherwise it is an ordinary property write.
    JNIEnv* env = mClass && name && getEngine()->hasJNIEnv() ? getEngine()->getJNIEnv() : nullptr;
    if (env) {
        StJavaFrame frame(env);
        jobject field = ZephJavaVM::getField(env, name, mClass);
        if (ZephErrors::isError()) return;
        if (field && ZephJavaVM::isStatic(env, field)) {
            if (watch(name, value)) return;
            putStaticFieldValue(getEngine(), env, field, name, value, mClass);
            return;
        }
        if (ZephErrors::isError()) return;
    }
    ZephTypeObject::Put(name, value, attributes, checkCanPut);
}

bool ZephJavaClass::HasProperty(const char* name, bool ownOnly) {
    if (ZephTypeObject::HasProperty(name, ownOnly)) return true;
    JNIEnv* env = mClass && name ? getEngine()->getJNIEnv() : nullptr;
    if (!env) return false;
    StJavaFrame frame(env);
    return hasMethodOrField(env, name, mClass, true);
}

// Finds the constructor for the given arguments. False without a pending error means that none
// fits. The parameters, and a constructor found by scoring, are local references, valid only
// inside the caller's StJavaFrame.
bool ZephJavaClass::hasConstructor(JNIEnv* env, ZephList* arguments, jobject& constructor, jobjectArray& parameters) {
    constructor = nullptr;
    parameters = nullptr;
    const int32_t count = arguments ? arguments->getCount() : 0;
    jclass constructorClass = env->FindClass("java/lang/reflect/Constructor");
    jmethodID getParameterTypes =
        constructorClass ? env->GetMethodID(constructorClass, "getParameterTypes", "()[Ljava/lang/Class;") : nullptr;
    if (!getParameterTypes) {
        ZephJavaVM::exceptionOccurred(env);
        return false;
    }
    // A class object made from an explicit signature has its constructor already, so only the
    // argument count is compared and no scoring takes place.
    if (mConstructor) {
        auto bound = static_cast<jobjectArray>(env->CallObjectMethod(mConstructor, getParameterTypes));
        if (ZephJavaVM::exceptionOccurred(env)) return false;
        if (ZephJavaVM::getArrayLength(env, bound) != count) return false;
        constructor = mConstructor;
        parameters = bound;
        return true;
    }
    jclass classOfClasses = env->GetObjectClass(mClass);
    jmethodID getConstructors =
        env->GetMethodID(classOfClasses, "getDeclaredConstructors", "()[Ljava/lang/reflect/Constructor;");
    auto constructors =
        getConstructors ? static_cast<jobjectArray>(env->CallObjectMethod(mClass, getConstructors)) : nullptr;
    if (ZephJavaVM::exceptionOccurred(env) || !constructors) return false;
    const jsize total = env->GetArrayLength(constructors);
    if (total < 1) return false;
    // A score of -1 marks a constructor that cannot be used. With two arguments, (int) and a
    // private (int, int) both stay at -1, and only public two-parameter constructors are scored.
    std::vector<int32_t> scores(size_t(total), -1);
    for (jsize i = 0; i < total; ++i) {
        jobject candidate = env->GetObjectArrayElement(constructors, i);
        auto candidateParameters = static_cast<jobjectArray>(env->CallObjectMethod(candidate, getParameterTypes));
        if (ZephJavaVM::exceptionOccurred(env)) return false;
        // Only public constructors are offered to scripts.
        const bool reachable = ZephJavaVM::isPublic(env, candidate);
        if (ZephErrors::isError()) return false;
        if (reachable && candidateParameters && env->GetArrayLength(candidateParameters) == count) {
            scores[size_t(i)] = ZephJavaMethod::getMethodPreference(env, arguments, candidateParameters);
            if (ZephErrors::isError()) return false;
        }
        env->DeleteLocalRef(candidateParameters);
        env->DeleteLocalRef(candidate);
    }
    const int32_t best = ZephJavaMethod::chooseBest(scores, arguments, mClassName.c_str());
    if (best < 0) return false;
    constructor = env->GetObjectArrayElement(constructors, best);
    parameters = static_cast<jobjectArray>(env->CallObjectMethod(constructor, getParameterTypes));
    return !ZephJavaVM::exceptionOccurred(env);
}

ZephValue ZephJavaClass::Construct(ZephList* arguments, ZephTypeObject*) {
    if (!mClass) return ZephValue::undefined();
    Zeph* engine = getEngine();
    JNIEnv* env = engine->getJNIEnv();
    if (!env) return nullptr;
    StJavaFrame frame(env);
    jobject constructor = nullptr;
    jobjectArray parameters = nullptr;
    if (!hasConstructor(env, arguments, constructor, parameters)) {
        // Throws only when nothing fitted; an error already raised during the search is kept as it
        // is.
        if (!ZephErrors::isError())
            ZephErrors::throwRuntimeError(39, ZephJavaMethod::getJSSignature(arguments, mClassName.c_str()).c_str());
        return nullptr;
    }
    std::string signature;
    // JNI treats a constructor as a method named <init> that returns void, so the signature is
    // built with zjVoid: parameters (int, String) give "(ILjava/lang/String;)V".
    if (!ZephJavaMethod::getSignature(env, parameters, zjVoid, std::string(), signature)) return nullptr;
    ZephJavaArguments converted;
    if (!ZephJavaVM::convert2JavaArguments(engine, env, arguments, parameters, converted)) return nullptr;
    jmethodID init = env->GetMethodID(mClass, "<init>", signature.c_str());
    jobject made = init ? env->NewObjectA(mClass, init, converted.values) : nullptr;
    // The exception is tested before the arguments are freed, and freeing comes before the return,
    // so a throwing constructor releases them too.
    const bool thrown = ZephJavaVM::exceptionOccurred(env);
    ZephJavaVM::freeJavaArguments(engine, converted);
    if (thrown || !made) return nullptr;
    // An instance made through a bound constructor is given the parent as its class, so it matches
    // instanceof on the ordinary class object by identity.
    auto* wrapper = new ZephJavaObject(engine, mParent ? mParent : this, made, mClassName);
    if (!wrapper) ZephErrors::messageRuntimeError(1);
    return wrapper;
}

bool ZephJavaClass::HasInstance(ZephValue value) {
    ZephTypeObject* object = value.asObject();
    if (!object || object->getClass() != zcJavaObject) return false;
    ZephValue classObject = static_cast<ZephJavaObject*>(object)->getClass();
    if (classObject.asObject() == this) return true;
    auto* other = static_cast<ZephJavaClass*>(classObject.asObject());
    if (!mClass || !other || other->getClass() != zcJavaClass || !other->mClass) return false;
    JNIEnv* env = getEngine()->getJNIEnv();
    // Reached when the two class objects differ. A subclass counts as well: a java.lang.String
    // instance is an instance of java.lang.Object, but not the other way round.
    return env && env->IsAssignableFrom(other->mClass, mClass);
}
