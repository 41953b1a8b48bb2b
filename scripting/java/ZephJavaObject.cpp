/*
 * Gives scripts property access to Java objects and Java arrays. Reads try the Java side first, in
 * a fixed order, and fall back to ordinary script properties; writes go to a Java field or array
 * element when one matches and are otherwise stored on the wrapper. Method wrappers built during a
 * read are kept as ordinary properties, so later reads find them without another reflection
 * search. Each wrapper holds an engine reference to its Java value from construction to
 * destruction.
 */
#include "scripting/java/ZephJavaObjects.h"

#include "foundation/AsciiCase.h"
#include "zeph/Zeph.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephTypeString.h"

#include <cstring>

namespace {

// Wrapped Java strings inherit from the script string prototype, so script string methods can be
// found on them. The comparison needs the dotted class name, which is why callers run the name
// through dotName first.
ZephTypeObject* ObjectPrototype(Zeph* engine, const std::string& className) {
    return engine->prototypes[className == "java.lang.String" ? kProtoString : kProtoObject];
}

}  // namespace

// ---- Objects ----

ZephJavaObject::ZephJavaObject(Zeph* engine, ZephJavaClass* classObject, jobject object, const std::string& className)
    : ZephJavaFields(engine, ObjectPrototype(engine, ZephJavaVM::dotName(className))) {
    init(className, classObject, object);
}

// Used when the caller has no class object at hand. It walks the package tree one name part at a
// time: java.util.List asks Packages for java, that result for util, and that one for List.
ZephJavaObject::ZephJavaObject(Zeph* engine, jobject object, const std::string& className)
    : ZephJavaFields(engine, ObjectPrototype(engine, ZephJavaVM::dotName(className))) {
    init(className, nullptr, object);
    if (mClassName.empty() || !mObject) return;
    // The class object is the one of the package tree, so instanceof finds it.
    ZephValue step = engine->globalObject ? engine->globalObject->Get("Packages") : ZephValue();
    size_t start = 0;
    // The walk stops early as soon as a step gives no object. For the last part there is no
    // further dot, so substr takes the rest of the name and the loop ends.
    while (step.asObject()) {
        const size_t dot = mClassName.find('.', start);
        const std::string part = mClassName.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        step = step.asObject()->Get(part.c_str());
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    ZephTypeObject* found = step.asObject();
    // Anything other than a class object is ignored, for example a package found under that name.
    // The wrapper then works without a class object and getClass returns undefined.
    if (found && found->getClass() == zcJavaClass) {
        mClassObject = static_cast<ZephJavaClass*>(found);
        mClassObject->gcMark();
    }
    // An empty step can come from a failed lookup. Its error is cleared because a missing class
    // object must not make the wrapping itself fail.
    if (!step) ZephErrors::resetError();
}

// Shared by both constructors. The class name is stored in dotted form, which the comparison in
// DefaultValue and the package walk rely on.
void ZephJavaObject::init(const std::string& className, ZephJavaClass* classObject, jobject object) {
    setClass(zcJavaObject);
    mClassObject = classObject;
    if (mClassObject) mClassObject->gcMark();
    mObject = getEngine()->newJavaRef(object);
    mClassName = ZephJavaVM::dotName(className);
    ZephJavaConnectFunction::addToString(getEngine(), this, ZephJavaConnectFunction::kObjectToString);
}

ZephJavaObject::~ZephJavaObject() {
    if (mObject) getEngine()->deleteJavaRef(mObject);
}

// Marks the class object along with the base references, so it is not collected while a wrapper
// still points to it.
void ZephJavaObject::gcMarkReferences() {
    ZephJavaFields::gcMarkReferences();
    if (mClassObject) mClassObject->gcMark();
}

// A wrapped java.lang.String turns into its text whatever the hint says. Other classes, and
// wrappers without an object, use the inherited conversion.
ZephValue ZephJavaObject::DefaultValue(int32_t hint) {
    if (mClassName != "java.lang.String" || !mObject) return ZephJavaFields::DefaultValue(hint);
    JNIEnv* env = getEngine()->getJNIEnv();
    if (!env) return nullptr;
    StJavaFrame frame(env);
    return ZephJavaVM::callToString(getEngine(), env, mObject);
}

// Hides the inherited getClass, which returns the numeric class ID. Code that wants the ID has to
// call it through a ZephTypeObject pointer, as the checks against zcJavaClass and zcJavaObject do.
ZephValue ZephJavaObject::getClass() const { return mClassObject ? ZephValue(mClassObject) : ZephValue::undefined(); }

// Looks a name up on the Java object. The flag found tells the caller whether the Java side has
// answered; when it is false, the ordinary script lookup goes on. It can be true together with an
// error, so the error state has to be tested first.
ZephValue ZephJavaObject::javaGet(const char* name, bool& found) {
    found = false;
    JNIEnv* env = mObject && name ? getEngine()->getJNIEnv() : nullptr;
    if (!env) return nullptr;
    StJavaFrame frame(env);
    // Members of classes scripts may not reach are not offered (the object may still be
    // handed back to Java or shown).
    if (!ZephJavaVM::isObjectAllowed(env, mObject)) return nullptr;
    jclass own = env->GetObjectClass(mObject);
    // Set before the lookups so that an early return on an error counts as answered. It is taken
    // back only if neither a field nor a method has this name.
    found = true;
    // A parenthesis means that the name spells out a parameter list, so the overload is picked by
    // the script and not by scoring.
    if (std::strchr(name, '(')) return getExplicitMethod(env, name, own, mObject, false, mClassName);
    // Only a Java method wrapper is accepted from the script properties. Any other script value of
    // the same name does not hide a Java field.
    if (getProperty(name, true)) {
        ZephValue value = ZephTypeObject::Get(name);
        if (IsJavaMethod(value)) return value;
    }
    // Fields are tried before methods, so when a class has both under one name, the script gets
    // the field.
    if (jobject field = ZephJavaVM::getField(env, name, own)) {
        if (ZephJavaVM::isStatic(env, field)) return getStaticFieldValue(getEngine(), env, field, name, own);
        if (ZephErrors::isError()) return nullptr;
        return readField(getEngine(), env, field, name, own, mObject);
    }
    if (ZephErrors::isError()) return nullptr;
    std::vector<jobject> methods = getMethods(env, name, own, false);
    if (ZephErrors::isError() || methods.empty()) {
        found = false;
        return nullptr;
    }
    auto* method = new ZephJavaMethod(getEngine(), own, mObject, methods, name);
    if (!method) {
        ZephErrors::messageRuntimeError(1);
        return nullptr;
    }
    // The base Put is called directly, because this class's own Put would first search for a Java
    // field of that name. Later reads return the same wrapper.
    ZephTypeObject::Put(name, method, 0, false);
    return method;
}

ZephValue ZephJavaObject::Get(const char* name) {
    bool found = false;
    ZephValue value = javaGet(name, found);
    if (ZephErrors::isError()) return nullptr;
    if (found) return value;
    return ZephTypeObject::Get(name);
}

// Returns true when the write is finished, which includes failures: the caller must not then store
// a script property as well. False means that no Java field took the value.
bool ZephJavaObject::javaPut(const char* name, ZephValue value) {
    JNIEnv* env = mObject && name && getEngine()->hasJNIEnv() ? getEngine()->getJNIEnv() : nullptr;
    if (!env) return false;
    StJavaFrame frame(env);
    if (!ZephJavaVM::isObjectAllowed(env, mObject)) return false;
    jclass own = env->GetObjectClass(mObject);
    jobject field = ZephJavaVM::getField(env, name, own);
    if (ZephErrors::isError()) return true;
    if (!field) return false;
    // When watch returns true, the write is over and the Java field is left untouched.
    if (watch(name, value)) return true;
    if (ZephJavaVM::isStatic(env, field))
        putStaticFieldValue(getEngine(), env, field, name, value, own);
    else if (!ZephErrors::isError())
        writeField(getEngine(), env, field, name, value, own, mObject);
    return true;
}

// The attributes and the checkCanPut flag apply only to script properties; a Java field write
// ignores both.
void ZephJavaObject::Put(const char* name, ZephValue value, int32_t attributes, bool checkCanPut) {
    if (javaPut(name, value)) return;
    ZephTypeObject::Put(name, value, attributes, checkCanPut);
}

// Script properties are asked first, which needs no JNI. The Java lookup does not look at ownOnly,
// so a Java member is reported either way.
bool ZephJavaObject::HasProperty(const char* name, bool ownOnly) {
    if (ZephTypeObject::HasProperty(name, ownOnly)) return true;
    JNIEnv* env = mObject && name ? getEngine()->getJNIEnv() : nullptr;
    if (!env) return false;
    StJavaFrame frame(env);
    if (!ZephJavaVM::isObjectAllowed(env, mObject)) return false;
    return hasMethodOrField(env, name, env->GetObjectClass(mObject), false);
}

// ---- Arrays ----

ZephJavaArray::ZephJavaArray(Zeph* engine, jobject array, const std::string& className)
    : ZephJavaFields(engine, engine->prototypes[kProtoArray]) {
    setClass(zcJavaArray);
    mArray = engine->newJavaRef(array);
    if (className.size() > 1) {
        mElementSignature = ZephJavaVM::dotName(className.substr(1));
        if (const size_t semicolon = mElementSignature.find(';'); semicolon != std::string::npos)
            mElementSignature.erase(semicolon);
    }
    // The length can be stored once as a read-only property because a Java array never changes its
    // size.
    if (JNIEnv* env = engine->hasJNIEnv() && mArray ? CurrentJavaEnv() : nullptr) {
        const int32_t length = ZephJavaVM::getArrayLength(env, static_cast<jarray>(mArray));
        ZephTypeObject::Put("length", ZephValue::number(length), prReadOnly | prDontEnum, false);
    }
    ZephJavaConnectFunction::addToString(engine, this, ZephJavaConnectFunction::kObjectToString);
}

ZephJavaArray::~ZephJavaArray() {
    if (mArray) getEngine()->deleteJavaRef(mArray);
}

// Accepts plain decimal names up to 4294967294, so "12" gives 12 while "1a" and "-1" are refused.
// A true result also guarantees a non-empty element signature, which getArrayValue and
// putArrayValue need when they read its first character.
bool ZephJavaArray::isElementIndex(const char* name, uint32_t& index) const {
    if (!name || mElementSignature.empty() || !IsAsciiDigit(name[0])) return false;
    uint64_t number = 0;
    const char* digit = name;
    for (; IsAsciiDigit(*digit); ++digit) {
        number = number * 10 + uint64_t(*digit - '0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the name is.
        if (number >= 4294967295u) return false;
    }
    if (*digit) return false;
    index = uint32_t(number);
    return true;
}

// Tries an explicit signature, then an element index, then a stored method wrapper, then the Java
// methods. No field search is made; the length comes from the script property set in the
// constructor.
ZephValue ZephJavaArray::Get(const char* name) {
    JNIEnv* env = mArray && name ? getEngine()->getJNIEnv() : nullptr;
    if (!env) {
        // Without a Java environment the read falls back to script properties, and an error left
        // by the attempt must not spoil that result.
        ZephErrors::resetError();
        return ZephTypeObject::Get(name);
    }
    StJavaFrame frame(env);
    jclass own = env->GetObjectClass(mArray);
    if (std::strchr(name, '(')) return getExplicitMethod(env, name, own, mArray, false, std::string());
    if (uint32_t index = 0; isElementIndex(name, index)) return getArrayValue(env, index);
    if (getProperty(name, true)) {
        ZephValue value = ZephTypeObject::Get(name);
        if (IsJavaMethod(value)) return value;
    }
    std::vector<jobject> methods = getMethods(env, name, own, false);
    if (ZephErrors::isError()) return nullptr;
    if (methods.empty()) return ZephTypeObject::Get(name);
    auto* method = new ZephJavaMethod(getEngine(), own, mArray, methods, name);
    if (!method) {
        ZephErrors::messageRuntimeError(1);
        return nullptr;
    }
    ZephTypeObject::Put(name, method, 0, false);
    return method;
}

// Index names go to the Java array and leave no script property behind. Other names are stored on
// the wrapper.
void ZephJavaArray::Put(const char* name, ZephValue value, int32_t attributes, bool checkCanPut) {
    if (uint32_t index = 0; mArray && getEngine()->hasJNIEnv() && isElementIndex(name, index)) {
        if (watch(name, value)) return;
        putArrayValue(index, value);
        return;
    }
    ZephTypeObject::Put(name, value, attributes, checkCanPut);
}

bool ZephJavaArray::HasProperty(const char* name, bool ownOnly) {
    if (ZephTypeObject::HasProperty(name, ownOnly)) return true;
    JNIEnv* env = mArray && name ? getEngine()->getJNIEnv() : nullptr;
    if (!env) return false;
    StJavaFrame frame(env);
    return hasMethodOrField(env, name, env->GetObjectClass(mArray), false);
}

// Reads one element by copying a region of length 1. Bounds are left to the Java runtime: a bad
// index raises an exception, and the result is then an empty value. Indexes above 2147483647 turn
// negative as jsize, for example 3000000000 into -1294967296, and are refused the same way.
ZephValue ZephJavaArray::getArrayValue(JNIEnv* env, uint32_t index) {
    const auto i = jsize(index);
    jvalue value{};
    zeJavaType type = zjNone;
    switch (mElementSignature[0]) {
        case 'Z':
            env->GetBooleanArrayRegion(static_cast<jbooleanArray>(mArray), i, 1, &value.z);
            type = zjBoolean;
            break;
        case 'B':
            env->GetByteArrayRegion(static_cast<jbyteArray>(mArray), i, 1, &value.b);
            type = zjByte;
            break;
        case 'C':
            env->GetCharArrayRegion(static_cast<jcharArray>(mArray), i, 1, &value.c);
            type = zjChar;
            break;
        case 'S':
            env->GetShortArrayRegion(static_cast<jshortArray>(mArray), i, 1, &value.s);
            type = zjShort;
            break;
        case 'I':
            env->GetIntArrayRegion(static_cast<jintArray>(mArray), i, 1, &value.i);
            type = zjInt;
            break;
        case 'J':
            env->GetLongArrayRegion(static_cast<jlongArray>(mArray), i, 1, &value.j);
            type = zjLong;
            break;
        case 'F':
            env->GetFloatArrayRegion(static_cast<jfloatArray>(mArray), i, 1, &value.f);
            type = zjFloat;
            break;
        case 'D':
            env->GetDoubleArrayRegion(static_cast<jdoubleArray>(mArray), i, 1, &value.d);
            type = zjDouble;
            break;
        case 'L':
        // Each read creates a new wrapper, so two reads of one element give different script
        // objects. The wrapper is named after the declared element type. For nested arrays the
        // signature is passed whole, because the array constructor strips one level itself.
        case '[': {
            jobject element = ZephJavaVM::getObjectArrayElement(env, static_cast<jobjectArray>(mArray), i);
            if (ZephErrors::isError()) return nullptr;
            if (!element) return ZephValue::null();
            // Elements are not unwrapped: a JSObject element is a Java object like any other.
            if (mElementSignature[0] == 'L')
                return new ZephJavaObject(getEngine(), element, mElementSignature.substr(1));
            return new ZephJavaArray(getEngine(), element, mElementSignature);
        }
        default: return ZephValue::undefined();
    }
    if (ZephJavaVM::exceptionOccurred(env)) return nullptr;
    return ZephJavaVM::javaValue2jsType(getEngine(), env, value, type, std::string());
}

// Handles object elements first, then nested arrays, then primitives, since only the primitives go
// through a common number conversion. The caller must have checked the name with isElementIndex.
void ZephJavaArray::putArrayValue(uint32_t index, ZephValue value) {
    Zeph* engine = getEngine();
    JNIEnv* env = engine->getJNIEnv();
    if (!env) return;
    StJavaFrame frame(env);
    const auto i = jsize(index);
    const char kind = mElementSignature[0];
    if (kind == 'L') {
        const std::string elementClass = mElementSignature.substr(1);
        ZephTypeObject* given = value.asObject();
        jobject stored = nullptr;
        // Cleared by any refused or failed conversion, so the array element keeps its old value in
        // those cases. A null stored with this flag still set is a real null write.
        bool store = true;
        if (value.getType() == zeNull) {
            stored = nullptr;
        } else if (given && given->getClass() == zcJavaObject) {
            jobject wrapped = static_cast<ZephJavaObject*>(given)->getJavaObject();
            if (ZephJavaVM::isAssignable(env, wrapped, elementClass)) {
                stored = wrapped;
            } else {
                // The assignability test can fail with an error of its own, which is kept in place
                // of error 38.
                if (!ZephErrors::isError()) ZephErrors::throwRuntimeError(38);
                store = false;
            }
        } else if (elementClass == "java.lang.Double" || elementClass == "java.lang.Boolean" ||
                   elementClass == "java.lang.String") {
            // The value is first converted by script rules and then turned into a Java object. The
            // string "2.5" written to a Double array becomes the number 2.5 and then a
            // java.lang.Double.
            bool ok = true;
            const zeJavaType target = zjObject;
            ZephValue converted = value;
            if (elementClass == "java.lang.Double") converted = ZephValue::number(value.toNumValue());
            if (elementClass == "java.lang.Boolean") converted = ZephValue::boolean(value.toBoolValue());
            if (elementClass == "java.lang.String") {
                ZephTypeString* text = value.ToString();
                converted = text ? ZephValue(text) : ZephValue();
            }
            store = converted && !ZephErrors::isError();
            if (store) stored = ZephJavaVM::jsType2JavaArg(engine, env, converted, target, elementClass, ok).l;
            store = store && ok;
        } else if (elementClass == "java.lang.Class" && given && given->getClass() == zcJavaClass) {
            stored = static_cast<ZephJavaClass*>(given)->getJavaClass();
        } else if (elementClass == "java.lang.Object" || elementClass == "netscape.javascript.JSObject") {
            // Primitive script values are turned into script objects and wrapped, so the number 5
            // written to an Object array does not arrive as a java.lang.Double.
            ZephTypeObject* asObject = value.ToObject(engine);
            store = asObject && !ZephErrors::isError();
            if (store) stored = ZephJavaVM::wrapJSObject(env, asObject);
            store = store && !ZephErrors::isError();
        } else {
            ZephErrors::throwRuntimeError(38);
            store = false;
        }
        if (store) env->SetObjectArrayElement(static_cast<jobjectArray>(mArray), i, stored);
        // The store can raise a Java exception, for a bad index or an unsuitable element type, and
        // it has to be dealt with before more JNI calls are made.
        ZephJavaVM::exceptionOccurred(env);
        return;
    }
    if (kind == '[') {
        // An element that is itself an array takes no value from scripts: a Java array or a
        // script array stores nothing, anything else is refused.
        ZephTypeObject* given = value.asObject();
        const bool array = given && (given->getClass() == zcJavaArray || given->getClass() == zcArray);
        // The rfind call tests for a prefix. A script array is refused as well when the elements
        // are arrays of arrays, as with the element signature [[I.
        if (!array || (given->getClass() == zcArray && mElementSignature.rfind("[[", 0) == 0))
            ZephErrors::throwRuntimeError(38);
        ZephJavaVM::exceptionOccurred(env);
        return;
    }
    ZephTypeString* text = value.asString();
    // Boolean elements skip the number conversion, because they use the truth value of the
    // original. For the other kinds a failed conversion ends the write before the array is
    // touched.
    const double number = kind == 'Z' ? 0 : value.toNumValue();
    if (ZephErrors::isError()) return;
    const ZephValue asNumber = ZephValue::number(number);
    switch (kind) {
        case 'B': {
            // Narrowing keeps the low bits, so 300 is stored as 44. Short elements behave alike:
            // 70000 becomes 4464.
            const auto b = jbyte(asNumber.ToInt32());
            env->SetByteArrayRegion(static_cast<jbyteArray>(mArray), i, 1, &b);
            break;
        }
        case 'C': {
            // A string of exactly one character is stored as that character. Anything else goes
            // through its number, so "A" and "65" both store the code 65.
            const jchar c = text && text->getLength() == 1 ? jchar(text->getUnicode()[0]) : asNumber.ToUint16();
            env->SetCharArrayRegion(static_cast<jcharArray>(mArray), i, 1, &c);
            break;
        }
        case 'S': {
            const auto s = jshort(asNumber.ToInt32());
            env->SetShortArrayRegion(static_cast<jshortArray>(mArray), i, 1, &s);
            break;
        }
        case 'I': {
            const jint n = asNumber.ToInt32();
            env->SetIntArrayRegion(static_cast<jintArray>(mArray), i, 1, &n);
            break;
        }
        case 'J': {
            bool ok = true;
            // Goes through the argument conversion because ToInt32 would cut the value down to 32
            // bits.
            const jlong l = ZephJavaVM::jsType2JavaArg(engine, env, asNumber, zjLong, std::string(), ok).j;
            env->SetLongArrayRegion(static_cast<jlongArray>(mArray), i, 1, &l);
            break;
        }
        case 'F': {
            const auto f = float(number);
            env->SetFloatArrayRegion(static_cast<jfloatArray>(mArray), i, 1, &f);
            break;
        }
        case 'D': env->SetDoubleArrayRegion(static_cast<jdoubleArray>(mArray), i, 1, &number); break;
        case 'Z': {
            const jboolean z = value.toBoolValue() ? JNI_TRUE : JNI_FALSE;
            env->SetBooleanArrayRegion(static_cast<jbooleanArray>(mArray), i, 1, &z);
            break;
        }
        default: break;
    }
    // The region setters check the index themselves, so an index past the end shows up here as a
    // Java exception.
    ZephJavaVM::exceptionOccurred(env);
}
