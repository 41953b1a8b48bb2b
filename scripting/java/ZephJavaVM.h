#pragma once

// The Java bridge's foundation: Java types by kind, Java exceptions as script errors, the
// script objects Java holds, and values crossing between scripts and Java both ways. Every
// Java call goes through JNI and the reflection classes; nothing is cached, every operation
// looks up what it needs again.

#include "platform/services/JavaVM.h"
#include "zeph/ZephValue.h"

#include <cstdint>
#include <string>

class Zeph;
class ZephList;
class ZephTypeObject;

// The Java type of a field, parameter, return value or array element.
enum zeJavaType : int32_t {
    zjNone = 0,
    zjArray = 1,
    zjObject = 2,
    zjBoolean = 3,
    zjChar = 4,
    zjByte = 5,
    zjShort = 6,
    zjInt = 7,
    zjLong = 8,
    zjFloat = 9,
    zjDouble = 10,
    zjVoid = 11,
};

// The class of the JSObjects the bridge makes (the program's archive): a netscape.javascript.JSObject
// whose int field jsObjectPointer names the script object, answered by the bridge's natives.
inline constexpr const char* kScriptObjectClass = "tolm/bridge/ScriptObject";

// Class ids of the bridge's script objects.
enum ZeJavaClassID : int32_t {
    zcJavaPackage = 85,
    zcJavaClass = 86,
    zcJavaObject = 87,
    zcJavaArray = 88,
    zcJavaMethod = 89,
};

// The bridge's JNI work of one operation runs in a local frame of its own: the program's
// threads are attached to the VM and never return to it, so local references made outside a
// frame would stay for the thread's life. It also marks the thread as inside the bridge, which
// the natives Java calls back require.
class StJavaFrame {
public:
    explicit StJavaFrame(JNIEnv* environment);
    ~StJavaFrame();
    StJavaFrame(const StJavaFrame&) = delete;
    StJavaFrame& operator=(const StJavaFrame&) = delete;
    static bool isInsideBridge();

private:
    JNIEnv* mEnvironment;
    bool mPushed;
};

// A Java argument array: one jvalue per argument, the object entries global references.
struct ZephJavaArguments {
    jvalue* values = nullptr;
    bool* references = nullptr;
    int32_t count = 0;
};

class ZephJavaVM {
public:
    // The script objects Java holds through a netscape.javascript.JSObject, and the 32-bit
    // handles that name them there. A handle names its object while Java holds it; any other
    // handle names nothing.
    static void gcMark();
    static void addToGCRoot(ZephTypeObject* object);
    static void removeFromGCRoot(ZephTypeObject* object);
    static int32_t handleOf(ZephTypeObject* object);
    static ZephTypeObject* objectOf(int32_t handle);
    // Gives back the handles of JSObject instances Java has collected (on the engine's thread).
    static void releaseCollected(JNIEnv* environment);
    // Every script value has gone (the engines were shut down): Java's handles name nothing now.
    static void forgetRoots();
    // The same for the objects of one engine.
    static void forgetRoots(Zeph* engine);

    static zeJavaType fieldName2Type(const char* name);
    static void freeJavaArguments(Zeph* engine, ZephJavaArguments& arguments);
    static void throwException(JNIEnv* environment, const char* className, const char* message);
    static bool ignoreException(JNIEnv* environment);
    // A pending Java exception becomes runtime error 36 with its toString text; true when there
    // was one.
    static bool exceptionOccurred(JNIEnv* environment);
    static bool isAssignable(JNIEnv* environment, jobject object, const std::string& className);
    static ZephValue unwrapJSObject(Zeph* engine, JNIEnv* environment, jobject object);
    static jobject wrapJSObject(JNIEnv* environment, ZephTypeObject* object);
    static jstring toJavaString(JNIEnv* environment, jobject object);
    static ZephValue callToString(Zeph* engine, JNIEnv* environment, jobject object);
    // A new script string of a Java string's UTF-16 units; empty after an error.
    static ZephValue stringValue(Zeph* engine, JNIEnv* environment, jstring text);
    static jstring newJavaString(JNIEnv* environment, ZephTypeString* text);

    // The script value as a Java value of the type; error 40 (and a zero value) when it cannot
    // be one. ok is false after any error.
    static jvalue jsType2JavaArg(Zeph* engine, JNIEnv* environment, ZephValue value, zeJavaType type,
                                 const std::string& className, bool& ok);
    static jobject jsType2JavaObject(Zeph* engine, JNIEnv* environment, ZephValue value);
    // A Java object without a declared type as a script value.
    static ZephValue javaObject2jsType(Zeph* engine, JNIEnv* environment, jobject object);
    // A Java value of a declared type as a script value (fields, results, elements).
    static ZephValue javaValue2jsType(Zeph* engine, JNIEnv* environment, jvalue value, zeJavaType type,
                                      const std::string& className);
    static bool convert2JavaArguments(Zeph* engine, JNIEnv* environment, ZephList* arguments,
                                      jobjectArray parameterClasses, ZephJavaArguments& out);

    static jobject getField(JNIEnv* environment, const char* name, jclass javaClass);
    static jobject getObjectArrayElement(JNIEnv* environment, jobjectArray array, int32_t index);
    static int32_t getArrayLength(JNIEnv* environment, jarray array);
    static bool testModifier(JNIEnv* environment, jobject member, const char* test);
    static bool isAbstract(JNIEnv* environment, jobject member) {
        return testModifier(environment, member, "isAbstract");
    }
    static bool isPublic(JNIEnv* environment, jobject member) { return testModifier(environment, member, "isPublic"); }
    static bool isStatic(JNIEnv* environment, jobject member) { return testModifier(environment, member, "isStatic"); }

    // The type of a class object with, for arrays and objects, its name as Class.getName gives
    // it ("java.lang.String", "[I"); zjNone after an exception (error 36).
    static zeJavaType getClassType(JNIEnv* environment, jclass classObject, std::string& name);
    static zeJavaType getMethodType(JNIEnv* environment, jobject method, std::string& name);
    static zeJavaType getFieldType(JNIEnv* environment, jobject field, std::string& name);
    // Class.getName of the object's own class ("" after an exception, which is cleared).
    static std::string runtimeClassName(JNIEnv* environment, jobject object);

    // The JNI name of a dotted name ("java/lang/String").
    static std::string slashName(std::string name);
    static std::string dotName(std::string name);

    // The classes scripts may reach: names of the Java SE library free of file, network,
    // process, class-loading and reflection access, with their nested classes; allowClass adds
    // one (tests reach their own classes so).
    static bool isClassAllowed(const std::string& dottedName);
    static bool isObjectAllowed(JNIEnv* environment, jobject object);
    static void allowClass(const std::string& dottedName);
};
