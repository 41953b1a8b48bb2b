/*
 * Finds Java members by reflection and moves field values between Java and scripts, for the
 * wrapper types built on ZephJavaFields. Methods are gathered by name into a list from which a
 * caller makes a method object; a text with a parameter list, such as "valueOf(int)", picks
 * exactly one method or constructor by comparing signatures. Field access finds the declared type
 * first, derives the JNI signature from it and then uses the matching JNI accessor, static when no
 * object is given. The references handed out are local, so callers need a StJavaFrame around their
 * use, and an empty result has to be checked against ZephErrors.
 */
#include "scripting/java/ZephJavaObjects.h"

#include "zeph/Zeph.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephTypeString.h"

#include <cstring>

namespace {

// The next type of a parameter list: its name and array depth; false for a syntax error (a
// list item that starts with "," or "["). At the end of the list, token is empty.
bool NextSigToken(const char*& position, int32_t& depth, std::string& token) {
    // Both outputs are reset on every call, since an empty token is what tells the caller that the
    // list has ended.
    token.clear();
    depth = 0;
    while (*position == ' ') ++position;
    if (!*position) return true;
    // A missing item is refused here: in "int,,long" the second call starts at the comma and
    // returns false.
    if (*position == ',' || *position == '[') return false;
    const char* start = position;
    while (*position && *position != ' ' && *position != '[' && *position != ',') ++position;
    token.assign(start, position);
    // Counts the opening brackets up to the next comma and skips everything else, so "int[][]"
    // gives the token "int" with depth 2, and spaces before the brackets do no harm.
    while (*position && *position != ',') {
        if (*position == '[') ++depth;
        ++position;
    }
    // Steps over the comma, so that the next call starts at the following item.
    if (*position == ',') ++position;
    return true;
}

// Gives the JNI letter of a primitive type, or 0 for any other name, which user2JavaSig then takes
// as a class name. The letters for boolean (Z) and long (J) are not the initials, because B and L
// have other meanings in a signature.
char KeywordCode(const std::string& name) {
    static const struct {
        const char* name;
        char code;
    } kCodes[] = {{"boolean", 'Z'}, {"char", 'C'}, {"byte", 'B'},  {"short", 'S'},
                  {"int", 'I'},     {"long", 'J'}, {"float", 'F'}, {"double", 'D'}};
    for (const auto& code : kCodes)
        if (name == code.name) return code.code;
    return 0;
}

// The JNI signature of a constructor's or method's parameters with return type V.
bool ParameterSignature(JNIEnv* env, jobject member, const char* reflectClass, std::string& signature) {
    jclass owner = env->FindClass(reflectClass);
    jmethodID getParameterTypes =
        owner ? env->GetMethodID(owner, "getParameterTypes", "()[Ljava/lang/Class;") : nullptr;
    if (!getParameterTypes) {
        ZephJavaVM::exceptionOccurred(env);
        return false;
    }
    auto parameters = static_cast<jobjectArray>(env->CallObjectMethod(member, getParameterTypes));
    if (ZephJavaVM::exceptionOccurred(env)) return false;
    // The return type is written as V even for methods, because user2JavaSig ends its text the
    // same way and the two are compared as strings. A method taking (String, int) gives
    // "(Ljava/lang/String;I)V" whatever it returns.
    const bool made = ZephJavaMethod::getSignature(env, parameters, zjVoid, std::string(), signature);
    env->DeleteLocalRef(parameters);
    return made;
}

std::string FieldSignature(zeJavaType type, const std::string& className) {
    // An array's class name already has the form of a signature, such as "[Ljava.lang.String;",
    // and needs only its dots turned into slashes. A plain class name has to be wrapped as well:
    // "java.lang.String" becomes "Ljava/lang/String;".
    if (type == zjArray) return ZephJavaVM::slashName(className);
    if (type == zjObject) return ZephJavaFields::className2Signature(className);
    return ZephJavaMethod::sigCode(type, className);
}

}  // namespace

ZephJavaFields::ZephJavaFields(Zeph* engine, ZephTypeObject* prototype) : ZephTypeObject(engine, prototype) {}

// Collects the methods of one name that scripts may call, inherited ones included, since
// Class.getMethods lists them too. The caller owns the local references returned. An empty list
// means either no match or a failure, and only ZephErrors tells which.
std::vector<jobject> ZephJavaFields::getMethods(JNIEnv* env, const char* name, jclass javaClass, bool staticOnly) {
    std::vector<jobject> taken;
    if (!javaClass || !name) {
        ZephJavaVM::exceptionOccurred(env);
        return taken;
    }
    jclass classOfClasses = env->GetObjectClass(javaClass);
    jclass methodClass = env->FindClass("java/lang/reflect/Method");
    jmethodID getMethodsID =
        classOfClasses ? env->GetMethodID(classOfClasses, "getMethods", "()[Ljava/lang/reflect/Method;") : nullptr;
    jmethodID getName = methodClass ? env->GetMethodID(methodClass, "getName", "()Ljava/lang/String;") : nullptr;
    jmethodID isBridge = methodClass ? env->GetMethodID(methodClass, "isBridge", "()Z") : nullptr;
    if (!getMethodsID || !getName || !isBridge) {
        ZephJavaVM::exceptionOccurred(env);
        return taken;
    }
    auto methods = static_cast<jobjectArray>(env->CallObjectMethod(javaClass, getMethodsID));
    // An exception from getMethods itself is dropped and treated as a class without methods,
    // whereas one raised while reading a single method is reported.
    if (ZephJavaVM::ignoreException(env) || !methods) return taken;
    const jsize count = env->GetArrayLength(methods);
    for (jsize i = 0; i < count; ++i) {
        jobject method = env->GetObjectArrayElement(methods, i);
        auto methodName = method ? static_cast<jstring>(env->CallObjectMethod(method, getName)) : nullptr;
        if (ZephJavaVM::exceptionOccurred(env)) {
            // On failure the references gathered so far are released, and the caller gets an empty
            // list instead of a partial one.
            for (jobject held : taken) env->DeleteLocalRef(held);
            return {};
        }
        bool wanted = false;
        if (methodName) {
            const char* chars = env->GetStringUTFChars(methodName, nullptr);
            // The comparison is exact and respects case, as Java names do.
            wanted = chars && std::strcmp(chars, name) == 0;
            if (chars) env->ReleaseStringUTFChars(methodName, chars);
            env->DeleteLocalRef(methodName);
        }
        // The compiler's bridge methods (a covariant override's twin taking the same
        // parameters) are left out: each would tie with the method it stands for.
        wanted = wanted && !env->CallBooleanMethod(method, isBridge) && !ZephJavaVM::exceptionOccurred(env);
        // The tests are chained on wanted, so the extra calls into Java are made only for methods
        // whose name matches. Abstract methods are left out, and with staticOnly the instance
        // methods as well.
        wanted = wanted && ZephJavaVM::isPublic(env, method) && !ZephJavaVM::isAbstract(env, method) &&
                 (!staticOnly || ZephJavaVM::isStatic(env, method));
        if (ZephErrors::isError()) {
            for (jobject held : taken) env->DeleteLocalRef(held);
            return {};
        }
        if (wanted)
            taken.push_back(method);
        else if (method)
            env->DeleteLocalRef(method);
    }
    env->DeleteLocalRef(methods);
    return taken;
}

bool ZephJavaFields::hasMethodOrField(JNIEnv* env, const char* name, jclass javaClass, bool staticOnly) {
    if (!javaClass) return false;
    if (jobject field = ZephJavaVM::getField(env, name, javaClass)) {
        // With staticOnly an instance field is not an answer, but the search goes on, since a
        // static method may share its name.
        const bool answer = !staticOnly || ZephJavaVM::isStatic(env, field);
        env->DeleteLocalRef(field);
        if (answer) return true;
    }
    // A failed field lookup ends the search with false and leaves the error for the caller to see.
    if (ZephErrors::isError()) return false;
    std::vector<jobject> methods = getMethods(env, name, javaClass, staticOnly);
    for (jobject method : methods) env->DeleteLocalRef(method);
    return !methods.empty();
}

// Turns a parameter list written by a script into a JNI signature: "int, java.lang.String[]"
// becomes "(I[Ljava/lang/String;)V", and an empty list becomes "()V". Class names need their
// package, as "String" alone gives "LString;", which matches no java.lang.String parameter. False
// means a syntax error.
bool ZephJavaFields::user2JavaSig(const char* list, std::string& signature) {
    signature = "(";
    const char* position = list;
    for (;;) {
        int32_t depth = 0;
        std::string token;
        if (!NextSigToken(position, depth, token)) return false;
        if (token.empty()) break;
        // JNI puts one bracket per dimension in front of the element type, whereas the script
        // writes them after it.
        signature.append(size_t(depth), '[');
        if (const char code = KeywordCode(token))
            signature += code;
        else
            signature += "L" + token + ";";
    }
    signature += ")V";
    // Dots are replaced once over the finished text; only class names contain them, so the letters
    // and brackets are unaffected.
    signature = ZephJavaVM::slashName(signature);
    return true;
}

std::string ZephJavaFields::className2Signature(const std::string& dottedName) {
    return "L" + ZephJavaVM::slashName(dottedName) + ";";
}

// Resolves a name with a parameter list to a single member, so that a script can settle an
// overload the automatic choice would leave open. Text starting with "(" names a constructor,
// anything else a method. Bad syntax and a missing match both raise error 39 with the script's own
// text.
ZephValue ZephJavaFields::getExplicitMethod(JNIEnv* env, const char* text, jclass javaClass, jobject object,
                                            bool staticOnly, const std::string& className) {
    if (!javaClass) {
        ZephJavaVM::exceptionOccurred(env);
        return nullptr;
    }
    const char* open = std::strchr(text, '(');
    const char* close = std::strchr(text, ')');
    auto refuse = [&]() {
        ZephErrors::throwRuntimeError(39, text);
        return ZephValue();
    };
    // Both parentheses are needed, in the right order, before the text between them can be cut
    // out.
    if (!open || !close || close < open) return refuse();
    std::string wanted;
    if (!user2JavaSig(std::string(open + 1, close).c_str(), wanted)) return refuse();

    const char* start = text;
    while (*start == ' ') ++start;
    if (*start == '(') {
        // A constructor: only a class object has them.
        if (!staticOnly || getClass() != zcJavaClass) return refuse();
        jclass classOfClasses = env->GetObjectClass(javaClass);
        jmethodID getConstructors =
            env->GetMethodID(classOfClasses, "getDeclaredConstructors", "()[Ljava/lang/reflect/Constructor;");
        auto constructors =
            getConstructors ? static_cast<jobjectArray>(env->CallObjectMethod(javaClass, getConstructors)) : nullptr;
        if (ZephJavaVM::exceptionOccurred(env)) return nullptr;
        if (!constructors) return refuse();
        const jsize count = env->GetArrayLength(constructors);
        for (jsize i = 0; i < count; ++i) {
            jobject constructor = env->GetObjectArrayElement(constructors, i);
            std::string signature;
            if (!ParameterSignature(env, constructor, "java/lang/reflect/Constructor", signature)) return nullptr;
            // JNI would call any constructor; scripts get the public ones.
            if (signature == wanted && ZephJavaVM::isPublic(env, constructor)) {
                // The result is a second class object for the same Java class, tied to this
                // constructor, with the present object as its parent. Using it with new then skips
                // the scoring of constructors.
                auto* bound = new ZephJavaClass(getEngine(), javaClass, className, constructor,
                                                static_cast<ZephJavaClass*>(this));
                if (!bound) ZephErrors::messageRuntimeError(1);
                return bound;
            }
            env->DeleteLocalRef(constructor);
        }
        return refuse();
    }

    // The name ends at the first space or parenthesis, so "valueOf (int)" and "valueOf(int)" both
    // look for valueOf.
    const std::string name(start, size_t(std::strcspn(start, " (")));
    std::vector<jobject> methods = getMethods(env, name.c_str(), javaClass, staticOnly);
    if (ZephErrors::isError()) return nullptr;
    for (jobject method : methods) {
        std::string signature;
        if (!ParameterSignature(env, method, "java/lang/reflect/Method", signature)) return nullptr;
        if (signature == wanted) {
            // The method object gets a one-element list, so a call through it has no other
            // overload to choose from.
            auto* chosen = new ZephJavaMethod(getEngine(), javaClass, object, {method}, name.c_str());
            if (!chosen) ZephErrors::messageRuntimeError(1);
            return chosen;
        }
    }
    return refuse();
}

// A static read is an ordinary read without an object; the null passed on selects the static
// accessors.
ZephValue ZephJavaFields::getStaticFieldValue(Zeph* engine, JNIEnv* env, jobject field, const char* name,
                                              jclass javaClass) {
    if (!javaClass) {
        ZephJavaVM::exceptionOccurred(env);
        return ZephValue::undefined();
    }
    return readField(engine, env, field, name, javaClass, nullptr);
}

void ZephJavaFields::putStaticFieldValue(Zeph* engine, JNIEnv* env, jobject field, const char* name, ZephValue value,
                                         jclass javaClass) {
    if (!javaClass) {
        ZephJavaVM::exceptionOccurred(env);
        return;
    }
    writeField(engine, env, field, name, value, javaClass, nullptr);
}

// Reads a field and converts it for the script. A null object means a static field, and that
// choice must be the same for the field ID and for the accessor, as JNI keeps the two kinds apart.
ZephValue ZephJavaFields::readField(Zeph* engine, JNIEnv* env, jobject field, const char* name, jclass javaClass,
                                    jobject object) {
    std::string typeName;
    const zeJavaType type = ZephJavaVM::getFieldType(env, field, typeName);
    if (ZephErrors::isError()) return nullptr;
    if (type == zjNone || type == zjVoid) return ZephValue::undefined();
    // JNI finds a field only by its exact declared type, so the signature comes from reflection
    // and not from the value.
    const std::string signature = FieldSignature(type, typeName);
    jfieldID id = object ? env->GetFieldID(javaClass, name, signature.c_str())
                         : env->GetStaticFieldID(javaClass, name, signature.c_str());
    if (!id) {
        ZephJavaVM::exceptionOccurred(env);
        return nullptr;
    }
    // Only the union member belonging to type is set, so the conversion at the end must be given
    // that same type to read the right one.
    jvalue value{};
    switch (type) {
        case zjArray:
        case zjObject:
            value.l = object ? env->GetObjectField(object, id) : env->GetStaticObjectField(javaClass, id);
            break;
        case zjBoolean:
            value.z = object ? env->GetBooleanField(object, id) : env->GetStaticBooleanField(javaClass, id);
            break;
        case zjChar: value.c = object ? env->GetCharField(object, id) : env->GetStaticCharField(javaClass, id); break;
        case zjByte: value.b = object ? env->GetByteField(object, id) : env->GetStaticByteField(javaClass, id); break;
        case zjShort:
            value.s = object ? env->GetShortField(object, id) : env->GetStaticShortField(javaClass, id);
            break;
        case zjInt: value.i = object ? env->GetIntField(object, id) : env->GetStaticIntField(javaClass, id); break;
        case zjLong: value.j = object ? env->GetLongField(object, id) : env->GetStaticLongField(javaClass, id); break;
        case zjFloat:
            value.f = object ? env->GetFloatField(object, id) : env->GetStaticFloatField(javaClass, id);
            break;
        case zjDouble:
            value.d = object ? env->GetDoubleField(object, id) : env->GetStaticDoubleField(javaClass, id);
            break;
        default: break;
    }
    if (ZephJavaVM::exceptionOccurred(env)) return nullptr;
    return ZephJavaVM::javaValue2jsType(engine, env, value, type, typeName);
}

// Converts a script value to the declared type of the field and stores it. Fields of array type
// are left unchanged and raise no error. A value that does not fit an object field raises error 38
// with the field's name.
void ZephJavaFields::writeField(Zeph* engine, JNIEnv* env, jobject field, const char* name, ZephValue value,
                                jclass javaClass, jobject object) {
    std::string typeName;
    const zeJavaType type = ZephJavaVM::getFieldType(env, field, typeName);
    if (ZephErrors::isError() || type == zjNone || type == zjVoid || type == zjArray) return;
    const std::string signature = FieldSignature(type, typeName);
    jfieldID id = object ? env->GetFieldID(javaClass, name, signature.c_str())
                         : env->GetStaticFieldID(javaClass, name, signature.c_str());
    if (!id) {
        ZephJavaVM::exceptionOccurred(env);
        return;
    }
    jvalue stored{};
    if (type == zjObject) {
        ZephTypeObject* given = value.asObject();
        // Makes a java.lang wrapper around a primitive through its constructor. Null means that
        // Java threw, and the caller then leaves the field as it was.
        auto box = [&](const char* boxClass, const char* constructorSignature, jvalue content) -> jobject {
            jclass boxed = env->FindClass(boxClass);
            jmethodID constructor = boxed ? env->GetMethodID(boxed, "<init>", constructorSignature) : nullptr;
            jobject made = constructor ? env->NewObjectA(boxed, constructor, &content) : nullptr;
            if (ZephJavaVM::exceptionOccurred(env)) return nullptr;
            return made;
        };
        // Only the script value null clears the field. For a String field, undefined goes on to
        // the text conversion and is stored as "undefined".
        if (value.getType() == zeNull) {
            stored.l = nullptr;
        } else if (given && given->getClass() == zcJavaObject) {
            jobject wrapped = static_cast<ZephJavaObject*>(given)->getJavaObject();
            // SetObjectField does not check types itself, so storing an object of the wrong class
            // would corrupt the field. This test has to stay ahead of the store.
            if (!ZephJavaVM::isAssignable(env, wrapped, typeName)) {
                if (!ZephErrors::isError()) ZephErrors::throwRuntimeError(38, name);
                return;
            }
            stored.l = wrapped;
        } else if (typeName == "java.lang.Double") {
            jvalue content{};
            // Follows the script's number conversion, so the text "1.5" is stored as 1.5 and "abc"
            // as NaN.
            content.d = value.toNumValue();
            if (ZephErrors::isError() || !(stored.l = box("java/lang/Double", "(D)V", content))) return;
        } else if (typeName == "java.lang.Boolean") {
            jvalue content{};
            content.z = value.toBoolValue() ? JNI_TRUE : JNI_FALSE;
            if (!(stored.l = box("java/lang/Boolean", "(Z)V", content))) return;
        } else if (typeName == "java.lang.String") {
            ZephTypeString* text = value.ToString();
            if (!text || ZephErrors::isError() || !(stored.l = ZephJavaVM::newJavaString(env, text))) return;
        } else if (typeName == "java.lang.Class" && given && given->getClass() == zcJavaClass) {
            stored.l = static_cast<ZephJavaClass*>(given)->getJavaClass();
        } else if (typeName == "java.lang.Object" || typeName == "netscape.javascript.JSObject") {
            // A primitive has to become an object before it can be wrapped, so the number 5
            // reaches an Object field as a JSObject around a Number object, not as a
            // java.lang.Integer.
            ZephTypeObject* asObject = value.ToObject(engine);
            if (!asObject || ZephErrors::isError() || !(stored.l = ZephJavaVM::wrapJSObject(env, asObject))) return;
        } else {
            ZephErrors::throwRuntimeError(38, name);
            return;
        }
        if (object)
            env->SetObjectField(object, id, stored.l);
        else
            env->SetStaticObjectField(javaClass, id, stored.l);
        ZephJavaVM::exceptionOccurred(env);
        return;
    }

    // The number is made once, before the switch, so a conversion that fails leaves the field
    // untouched. A boolean field skips this step, because truth follows other rules: the text "0"
    // is true but converts to the number 0.
    const double number = type == zjBoolean ? 0 : value.toNumValue();
    if (ZephErrors::isError()) return;
    // The cases below work from this result, so a script object's valueOf is not run a second
    // time.
    const ZephValue asNumber = ZephValue::number(number);
    switch (type) {
        case zjBoolean: {
            const jboolean flag = value.toBoolValue() ? JNI_TRUE : JNI_FALSE;
            object ? env->SetBooleanField(object, id, flag) : env->SetStaticBooleanField(javaClass, id, flag);
            break;
        }
        case zjChar: {
            ZephTypeString* text = value.asString();
            // A string of one character gives that character, so "7" stores the digit's code 55
            // and not the value 7. Anything else goes by number: 65 stores 'A', and "AB" is NaN
            // and stores 0.
            const jchar unit = text && text->getLength() == 1 ? jchar(text->getUnicode()[0]) : asNumber.ToUint16();
            object ? env->SetCharField(object, id, unit) : env->SetStaticCharField(javaClass, id, unit);
            break;
        }
        case zjByte: {
            // Goes to 32 bits first and then keeps the low 8, so 200 is stored as -56 instead of
            // being refused.
            const auto b = jbyte(asNumber.ToInt32());
            object ? env->SetByteField(object, id, b) : env->SetStaticByteField(javaClass, id, b);
            break;
        }
        case zjShort: {
            // Keeps the low 16 bits: 40000 is stored as -25536.
            const auto s = jshort(asNumber.ToInt32());
            object ? env->SetShortField(object, id, s) : env->SetStaticShortField(javaClass, id, s);
            break;
        }
        case zjInt: {
            // Wraps modulo 2 to the power 32, as script integer operators do: 4294967297 is stored
            // as 1, and NaN as 0.
            const jint i = asNumber.ToInt32();
            object ? env->SetIntField(object, id, i) : env->SetStaticIntField(javaClass, id, i);
            break;
        }
        case zjLong: {
            bool ok = true;
            // ToInt32 would lose everything above 32 bits, so a long takes the conversion that is
            // also used for method arguments.
            const jlong l = ZephJavaVM::jsType2JavaArg(engine, env, asNumber, zjLong, std::string(), ok).j;
            object ? env->SetLongField(object, id, l) : env->SetStaticLongField(javaClass, id, l);
            break;
        }
        case zjFloat: {
            // Narrowing rounds to the nearest float, so a script that stores 0.1 reads back a
            // slightly different number.
            const auto f = float(number);
            object ? env->SetFloatField(object, id, f) : env->SetStaticFloatField(javaClass, id, f);
            break;
        }
        case zjDouble:
            object ? env->SetDoubleField(object, id, number) : env->SetStaticDoubleField(javaClass, id, number);
            break;
        default: break;
    }
    ZephJavaVM::exceptionOccurred(env);
}
