/*
 * Presents a group of Java methods sharing one name as a single callable script object. A call
 * keeps the overloads whose parameter count matches, adds up how well each script argument fits
 * its parameter, and takes the highest total. The reflected parameter and return types of the
 * winner then give the JNI signature, the arguments are converted, and the method is invoked
 * through JNI. Failures are reported through ZephErrors, so that state is tested after steps that
 * can fail and before their results are used.
 */
#include "scripting/java/ZephJavaObjects.h"

#include "zeph/Zeph.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephList.h"

namespace {

// Returns a local reference, or null when the reflection lookup fails. The lookup or the call can
// leave a Java exception pending, so callers have to check for one before using the result.
jobjectArray ParameterClasses(JNIEnv* env, jobject method) {
    jclass methodClass = env->FindClass("java/lang/reflect/Method");
    jmethodID getParameterTypes =
        methodClass ? env->GetMethodID(methodClass, "getParameterTypes", "()[Ljava/lang/Class;") : nullptr;
    if (!getParameterTypes) return nullptr;
    return static_cast<jobjectArray>(env->CallObjectMethod(method, getParameterTypes));
}

}  // namespace

// The handles passed in belong to the caller's JNI frame, so the object takes its own engine
// references to the methods, the class and the receiver. A null receiver leaves mObject unset, and
// then only static overloads can be run.
ZephJavaMethod::ZephJavaMethod(Zeph* engine, jclass javaClass, jobject object, const std::vector<jobject>& methods,
                               const char* name)
    : ZephTypeObject(engine, engine->prototypes[kProtoObject]), mName(name ? name : "") {
    setClass(zcJavaMethod);
    // Methods for which no reference could be made are dropped, so mOverloads holds no null
    // entries and may end up empty.
    for (jobject method : methods)
        if (jobject held = engine->newJavaRef(method)) mOverloads.push_back(held);
    mClass = static_cast<jclass>(engine->newJavaRef(javaClass));
    if (object) mObject = engine->newJavaRef(object);
    ZephJavaConnectFunction::addToString(engine, this, ZephJavaConnectFunction::kMethodToString);
}

// Gives back each reference taken in the constructor. The values findMethod returns are these same
// references, so they must not be used after this point.
ZephJavaMethod::~ZephJavaMethod() {
    Zeph* engine = getEngine();
    for (jobject method : mOverloads) engine->deleteJavaRef(method);
    if (mObject) engine->deleteJavaRef(mObject);
    if (mClass) engine->deleteJavaRef(mClass);
}

// Rates how well one script value fits one Java parameter type, from 0 for no fit up to 11 for the
// best. The numbers matter only relative to each other: a script number gives 11 for double, 10
// for java.lang.Double and 3 for java.lang.String, so the primitive overload wins.
int32_t ZephJavaMethod::getTypePreference(JNIEnv* env, ZephValue value, zeJavaType type, const std::string& name) {
    if (!value) return 0;
    auto objectScore = [&](std::initializer_list<std::pair<const char*, int32_t>> table) {
        if (type != zjObject) return 0;
        for (const auto& [className, score] : table)
            if (name == className) return score;
        return 0;
    };
    // The tables are indexed by distance from zjChar, so the enumerators from zjChar to zjDouble
    // must stay seven consecutive values in the order the tables expect. Changing the enum order
    // would shift the scores silently.
    auto numericScore = [&](const int32_t(&scores)[7]) {
        return type >= zjChar && type <= zjDouble ? scores[type - zjChar] : 0;
    };
    switch (value.getType()) {
        case zeUndefined: return objectScore({{"java.lang.Object", 1}, {"java.lang.String", 1}});
        case zeNull: return type == zjObject ? 1 : 0;
        case zeBoolean:
            if (type == zjBoolean) return 11;
            return objectScore({{"java.lang.Boolean", 10}, {"java.lang.Object", 9}, {"java.lang.String", 8}});
        case zeString: {
            static const int32_t kScores[7] = {9, 8, 8, 8, 8, 8, 8};
            if (type == zjObject) return objectScore({{"java.lang.String", 11}, {"java.lang.Object", 10}});
            return numericScore(kScores);
        }
        case zeNumber: {
            static const int32_t kScores[7] = {5, 4, 6, 7, 8, 9, 11};
            if (type == zjObject)
                return objectScore({{"java.lang.Double", 10}, {"java.lang.String", 3}, {"java.lang.Object", 2}});
            return numericScore(kScores);
        }
        case zeObject: {
            ZephTypeObject* object = value.asObject();
            const int32_t classID = object->getClass();
            // Wrapped Java values are judged by real assignability instead of by a name table. An
            // object that is not assignable can still go to a String parameter, at 10, just below
            // a direct match. Only wrapped objects, not arrays, may match a numeric primitive.
            if (classID == zcJavaObject || classID == zcJavaArray) {
                jobject wrapped = classID == zcJavaObject ? static_cast<ZephJavaObject*>(object)->getJavaObject()
                                                          : static_cast<ZephJavaArray*>(object)->getJavaArray();
                if (type == zjObject || type == zjArray) {
                    if (ZephJavaVM::isAssignable(env, wrapped, name)) return 11;
                    return type == zjObject && name == "java.lang.String" ? 10 : 0;
                }
                static const int32_t kScores[7] = {4, 3, 5, 6, 7, 8, 9};
                return classID == zcJavaObject ? numericScore(kScores) : 0;
            }
            if (classID == zcJavaClass)
                return objectScore({{"java.lang.Class", 11},
                                    {"netscape.javascript.JSObject", 10},
                                    {"java.lang.Object", 9},
                                    {"java.lang.String", 8}});
            static const int32_t kScores[7] = {3, 2, 4, 5, 6, 7, 8};
            if (type == zjObject)
                return objectScore(
                    {{"netscape.javascript.JSObject", 11}, {"java.lang.Object", 10}, {"java.lang.String", 9}});
            return numericScore(kScores);
        }
        default: return 0;
    }
}

// Adds the scores of all arguments. For a call with a number and a string, (double, String) gets
// 11 + 11 = 22 and (int, Object) gets 7 + 10 = 17. A parameter scoring 0 does not rule the
// overload out; it only adds nothing. The caller must have matched the parameter count already,
// and must test for an error, because 0 is also returned on failure.
int32_t ZephJavaMethod::getMethodPreference(JNIEnv* env, ZephList* arguments, jobjectArray parameters) {
    if (!arguments || arguments->getCount() < 1) return 11;
    int32_t total = 0;
    for (int32_t i = 0; i < arguments->getCount(); ++i) {
        auto parameter = static_cast<jclass>(ZephJavaVM::getObjectArrayElement(env, parameters, i));
        std::string name;
        const zeJavaType type = ZephJavaVM::getClassType(env, parameter, name);
        if (ZephErrors::isError()) return 0;
        total += getTypePreference(env, arguments->getValue(i), type, name);
        if (ZephErrors::isError()) return 0;
        // Released on each pass so that long parameter lists do not pile up local references.
        env->DeleteLocalRef(parameter);
    }
    return total;
}

// Finds the index of the single highest score. Scores {-1, 22, 17} give 1, while {-1, 18, 18}
// raise error 41 because the call is ambiguous. A result of -1 therefore means either no candidate
// or a tie, and only the error state tells them apart.
int32_t ZephJavaMethod::chooseBest(const std::vector<int32_t>& scores, ZephList* arguments, const char* name) {
    int32_t best = -1, bestIndex = -1, ties = 0;
    for (size_t i = 0; i < scores.size(); ++i) {
        if (scores[i] > best) {
            best = scores[i];
            bestIndex = int32_t(i);
            ties = 1;
        } else if (scores[i] == best) {
            ++ties;
        }
    }
    // This test has to come before the tie test: entries of -1 equal the starting value of best
    // and are counted as ties, so two unsuitable overloads would otherwise be reported as
    // ambiguous.
    if (best < 0) return -1;
    if (ties >= 2) {
        ZephErrors::throwRuntimeError(41, getJSSignature(arguments, name).c_str());
        return -1;
    }
    return bestIndex;
}

// The returned method is still owned by mOverloads and must not be released by the caller, while
// parameters receives a local reference. Null without an error means that no overload takes this
// many arguments.
jobject ZephJavaMethod::findMethod(JNIEnv* env, ZephList* arguments, jobjectArray& parameters) {
    parameters = nullptr;
    if (mOverloads.empty()) return nullptr;
    const int32_t count = arguments ? arguments->getCount() : 0;
    // A score of -1 marks overloads with another parameter count. It stays below 0, the lowest
    // total a matching overload can have.
    std::vector<int32_t> scores(mOverloads.size(), -1);
    for (size_t i = 0; i < mOverloads.size(); ++i) {
        jobjectArray candidate = ParameterClasses(env, mOverloads[i]);
        if (ZephJavaVM::exceptionOccurred(env)) return nullptr;
        if (candidate && env->GetArrayLength(candidate) == count) {
            scores[i] = getMethodPreference(env, arguments, candidate);
            if (ZephErrors::isError()) return nullptr;
        }
        env->DeleteLocalRef(candidate);
    }
    const int32_t best = chooseBest(scores, arguments, mName.c_str());
    if (best < 0) return nullptr;
    // Fetched again because the loop released the array of each candidate.
    parameters = ParameterClasses(env, mOverloads[size_t(best)]);
    if (ZephJavaVM::exceptionOccurred(env)) return nullptr;
    return mOverloads[size_t(best)];
}

// Gives the JNI descriptor of one type. An array's class name is used unchanged, so it must
// already be in descriptor form, such as [I. Types without a case become V, which serves void
// returns.
std::string ZephJavaMethod::sigCode(zeJavaType type, const std::string& className) {
    switch (type) {
        case zjArray: return className;
        case zjObject: return "L" + className + ";";
        case zjBoolean: return "Z";
        case zjChar: return "C";
        case zjByte: return "B";
        case zjShort: return "S";
        case zjInt: return "I";
        case zjLong: return "J";
        case zjFloat: return "F";
        case zjDouble: return "D";
        default: return "V";
    }
}

// Builds the descriptor that the method ID lookup needs. Parameters int and java.lang.String with
// a void return give (ILjava/lang/String;)V. Names are joined in dotted form and turned to slashes
// once at the end.
bool ZephJavaMethod::getSignature(JNIEnv* env, jobjectArray parameters, zeJavaType returnType,
                                  const std::string& returnClass, std::string& signature) {
    signature = "(";
    const int32_t count = parameters ? ZephJavaVM::getArrayLength(env, parameters) : 0;
    for (int32_t i = 0; i < count; ++i) {
        auto parameter = static_cast<jclass>(ZephJavaVM::getObjectArrayElement(env, parameters, i));
        std::string name;
        const zeJavaType type = ZephJavaVM::getClassType(env, parameter, name);
        if (ZephErrors::isError()) return false;
        signature += sigCode(type, name);
        env->DeleteLocalRef(parameter);
    }
    signature += ")" + sigCode(returnType, returnClass);
    signature = ZephJavaVM::slashName(signature);
    return !ZephErrors::isError();
}

// Text for the error messages only: the method name followed by the script type names of the
// arguments, not Java types. A null list gives empty parentheses.
std::string ZephJavaMethod::getJSSignature(ZephList* arguments, const char* name) {
    std::string text = name ? name : "";
    text += '(';
    const int32_t count = arguments ? arguments->getCount() : 0;
    for (int32_t i = 0; i < count; ++i) {
        if (i) text += ',';
        text += arguments->getValue(i).getTypeName();
    }
    return text + ')';
}

// Both object parameters are ignored: the receiver is the one bound at construction, so a method
// value copied to another script object still acts on the original Java object.
ZephValue ZephJavaMethod::Call(ZephList* arguments, ZephTypeObject*, ZephTypeObject*) {
    Zeph* engine = getEngine();
    JNIEnv* env = engine->getJNIEnv();
    if (!env) return nullptr;
    if (!mClass) return ZephValue::undefined();
    StJavaFrame frame(env);
    jobjectArray parameters = nullptr;
    jobject method = findMethod(env, arguments, parameters);
    // Tested before the null check, so that an ambiguity error from findMethod is not replaced by
    // error 39.
    if (ZephErrors::isError()) return nullptr;
    if (!method) {
        ZephErrors::throwRuntimeError(39, getJSSignature(arguments, mName.c_str()).c_str());
        return nullptr;
    }
    const bool isStatic = ZephJavaVM::isStatic(env, method);
    std::string returnClass;
    const zeJavaType returnType = ZephJavaVM::getMethodType(env, method, returnClass);
    std::string signature;
    if (ZephErrors::isError() || !getSignature(env, parameters, returnType, returnClass, signature)) return nullptr;
    ZephJavaArguments converted;
    if (!ZephJavaVM::convert2JavaArguments(engine, env, arguments, parameters, converted)) return nullptr;
    // From here on the converted arguments are held, so each way out has to pass through
    // freeJavaArguments.
    jmethodID id = isStatic ? env->GetStaticMethodID(mClass, mName.c_str(), signature.c_str())
                            : env->GetMethodID(mClass, mName.c_str(), signature.c_str());
    if (ZephJavaVM::exceptionOccurred(env) || !id) {
        ZephJavaVM::freeJavaArguments(engine, converted);
        return nullptr;
    }
    // An instance method reached without a receiver gives undefined and raises no error.
    if (!isStatic && !mObject) {
        ZephJavaVM::freeJavaArguments(engine, converted);
        return ZephValue::undefined();
    }
    const jvalue* values = converted.values;
    jvalue result{};
    // JNI requires the call variant to match the declared return type. The jvalue member filled
    // here must also be the one that belongs to returnType, since the final conversion is told
    // that type.
    switch (returnType) {
        case zjArray:
        case zjObject:
            result.l = isStatic ? env->CallStaticObjectMethodA(mClass, id, values)
                                : env->CallObjectMethodA(mObject, id, values);
            break;
        case zjBoolean:
            result.z = isStatic ? env->CallStaticBooleanMethodA(mClass, id, values)
                                : env->CallBooleanMethodA(mObject, id, values);
            break;
        case zjChar:
            result.c =
                isStatic ? env->CallStaticCharMethodA(mClass, id, values) : env->CallCharMethodA(mObject, id, values);
            break;
        case zjByte:
            result.b =
                isStatic ? env->CallStaticByteMethodA(mClass, id, values) : env->CallByteMethodA(mObject, id, values);
            break;
        case zjShort:
            result.s =
                isStatic ? env->CallStaticShortMethodA(mClass, id, values) : env->CallShortMethodA(mObject, id, values);
            break;
        case zjInt:
            result.i =
                isStatic ? env->CallStaticIntMethodA(mClass, id, values) : env->CallIntMethodA(mObject, id, values);
            break;
        case zjLong:
            result.j =
                isStatic ? env->CallStaticLongMethodA(mClass, id, values) : env->CallLongMethodA(mObject, id, values);
            break;
        case zjFloat:
            result.f =
                isStatic ? env->CallStaticFloatMethodA(mClass, id, values) : env->CallFloatMethodA(mObject, id, values);
            break;
        case zjDouble:
            result.d = isStatic ? env->CallStaticDoubleMethodA(mClass, id, values)
                                : env->CallDoubleMethodA(mObject, id, values);
            break;
        default:
            isStatic ? env->CallStaticVoidMethodA(mClass, id, values) : env->CallVoidMethodA(mObject, id, values);
            break;
    }
    // The outcome is kept in a variable so that the arguments are freed whether or not the Java
    // method threw.
    const bool thrown = ZephJavaVM::exceptionOccurred(env);
    ZephJavaVM::freeJavaArguments(engine, converted);
    if (thrown) return nullptr;
    return ZephJavaVM::javaValue2jsType(engine, env, result, returnType, returnClass);
}
