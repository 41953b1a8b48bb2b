#pragma once

// The script objects that stand for Java packages, classes, objects, arrays and methods, and
// the bridge's built-in functions (the toString of each and the global getClass).

#include "scripting/java/ZephJavaVM.h"
#include "zeph/ZephFunction.h"
#include "zeph/ZephTypeObject.h"

#include <string>
#include <vector>

class ZephJavaMethod;
class ZephJavaClass;

inline bool IsJavaMethod(ZephValue value) {
    ZephTypeObject* object = value.asObject();
    return object && object->getClass() == zcJavaMethod;
}

// A package step: Packages.java.awt is the package "java/awt". Reading a name asks the VM
// whether a class of that path exists (and may be reached); it yields a class object if so,
// else another package. Both are kept as ReadOnly, DontDelete properties.
class ZephJavaPackage final : public ZephTypeObject {
public:
    ZephJavaPackage(Zeph* engine, const char* path);
    ZephValue Get(const char* name) override;
    bool HasProperty(const char* name, bool ownOnly) override;
    const std::string& getPath() const { return mPath; }
    std::string createSearchName(const char* member) const;

private:
    std::string mPath;
};

// The member lookup shared by classes, objects and arrays.
class ZephJavaFields : public ZephTypeObject {
public:
    ZephJavaFields(Zeph* engine, ZephTypeObject* prototype);

    // The public methods of that name (not abstract; static only when asked), as new local
    // references; empty when none or after an error.
    static std::vector<jobject> getMethods(JNIEnv* environment, const char* name, jclass javaClass, bool staticOnly);
    static bool hasMethodOrField(JNIEnv* environment, const char* name, jclass javaClass, bool staticOnly);
    // "name(type, ...)" or "(type, ...)": one method, or a class object bound to one
    // constructor; empty after error 39 or 36.
    ZephValue getExplicitMethod(JNIEnv* environment, const char* text, jclass javaClass, jobject object,
                                bool staticOnly, const std::string& className);
    // The JNI signature, return type V, of a parameter list ("int, java.lang.String[]" gives
    // "(I[Ljava/lang/String;)V"); false for a malformed list.
    static bool user2JavaSig(const char* list, std::string& signature);
    static std::string className2Signature(const std::string& dottedName);

    static ZephValue getStaticFieldValue(Zeph* engine, JNIEnv* environment, jobject field, const char* name,
                                         jclass javaClass);
    static void putStaticFieldValue(Zeph* engine, JNIEnv* environment, jobject field, const char* name, ZephValue value,
                                    jclass javaClass);

protected:
    // The field read and write of both kinds: a null object means the static field.
    static ZephValue readField(Zeph* engine, JNIEnv* environment, jobject field, const char* name, jclass javaClass,
                               jobject object);
    static void writeField(Zeph* engine, JNIEnv* environment, jobject field, const char* name, ZephValue value,
                           jclass javaClass, jobject object);
};

class ZephJavaClass final : public ZephJavaFields {
public:
    // Keeps its own global references to the class and the constructor.
    ZephJavaClass(Zeph* engine, jclass javaClass, const std::string& className, jobject constructor,
                  ZephJavaClass* parent);
    ~ZephJavaClass() override;

    ZephValue Get(const char* name) override;
    void Put(const char* name, ZephValue value, int32_t attributes = 0, bool checkCanPut = true) override;
    bool HasProperty(const char* name, bool ownOnly) override;
    ZephValue Construct(ZephList* arguments, ZephTypeObject* scope) override;
    bool canConstruct() override { return true; }
    bool HasInstance(ZephValue value) override;

    bool hasConstructor(JNIEnv* environment, ZephList* arguments, jobject& constructor, jobjectArray& parameters);
    jclass getJavaClass() const { return mClass; }
    const std::string& getClassName() const { return mClassName; }

protected:
    void gcMarkReferences() override;

private:
    std::string mClassName;  // the slash path of the package step that found it
    jclass mClass = nullptr;
    jobject mConstructor = nullptr;
    ZephJavaClass* mParent = nullptr;
};

class ZephJavaObject final : public ZephJavaFields {
public:
    // An object made by a class object's constructor.
    ZephJavaObject(Zeph* engine, ZephJavaClass* classObject, jobject object, const std::string& className);
    // Any other Java object: its class object is found through Packages.
    ZephJavaObject(Zeph* engine, jobject object, const std::string& className);
    ~ZephJavaObject() override;

    ZephValue Get(const char* name) override;
    void Put(const char* name, ZephValue value, int32_t attributes = 0, bool checkCanPut = true) override;
    bool HasProperty(const char* name, bool ownOnly) override;
    // A Java String is its text, so it joins and compares as a script string does (the String
    // prototype's valueOf would refuse it).
    ZephValue DefaultValue(int32_t hint) override;

    // The Java part of a read: found is false when Java has no such member (or after an error).
    ZephValue javaGet(const char* name, bool& found);
    bool javaPut(const char* name, ZephValue value);
    ZephValue getClass() const;
    jobject getJavaObject() const { return mObject; }

protected:
    void gcMarkReferences() override;

private:
    void init(const std::string& className, ZephJavaClass* classObject, jobject object);

    std::string mClassName;  // dotted
    jobject mObject = nullptr;
    ZephJavaClass* mClassObject = nullptr;
};

class ZephJavaArray final : public ZephJavaFields {
public:
    ZephJavaArray(Zeph* engine, jobject array, const std::string& className);
    ~ZephJavaArray() override;

    ZephValue Get(const char* name) override;
    void Put(const char* name, ZephValue value, int32_t attributes = 0, bool checkCanPut = true) override;
    bool HasProperty(const char* name, bool ownOnly) override;

    ZephValue getArrayValue(JNIEnv* environment, uint32_t index);
    void putArrayValue(uint32_t index, ZephValue value);
    jobject getJavaArray() const { return mArray; }

private:
    bool isElementIndex(const char* name, uint32_t& index) const;

    std::string mElementSignature;  // "I", "Ljava.lang.String", "[D"; empty when unknown
    jobject mArray = nullptr;
};

class ZephJavaMethod final : public ZephTypeObject {
public:
    // Takes global references of the overloads, the class and the object (null for static use).
    ZephJavaMethod(Zeph* engine, jclass javaClass, jobject object, const std::vector<jobject>& methods,
                   const char* name);
    ~ZephJavaMethod() override;

    ZephValue Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject* scope) override;
    bool canCall() override { return true; }

    const std::string& getName() const { return mName; }
    int32_t getOverloadCount() const { return int32_t(mOverloads.size()); }

    jobject findMethod(JNIEnv* environment, ZephList* arguments, jobjectArray& parameters);
    // The sum of the arguments' type preferences for the parameter classes; 11 for no arguments.
    static int32_t getMethodPreference(JNIEnv* environment, ZephList* arguments, jobjectArray parameters);
    // How well one value fits one parameter: 11 exactly, 0 not at all.
    static int32_t getTypePreference(JNIEnv* environment, ZephValue value, zeJavaType type,
                                     const std::string& className);
    // The JNI signature of the parameter classes and the return type; false after an error.
    static bool getSignature(JNIEnv* environment, jobjectArray parameters, zeJavaType returnType,
                             const std::string& returnClass, std::string& signature);
    static std::string sigCode(zeJavaType type, const std::string& className);
    // "name(number,string)" for error messages.
    static std::string getJSSignature(ZephList* arguments, const char* name);
    // The choice among candidates by score: the index of the one best, -1 when none; ties
    // raise error 41 with the signature and answer -1.
    static int32_t chooseBest(const std::vector<int32_t>& scores, ZephList* arguments, const char* name);

private:
    std::string mName;
    std::vector<jobject> mOverloads;
    jobject mObject = nullptr;
    jclass mClass = nullptr;
};

// toString of packages, classes, objects and methods, and the global getClass.
class ZephJavaConnectFunction final : public ZephFunction {
public:
    enum : int32_t {
        kPackageToString = 0,
        kClassToString = 1,
        kObjectToString = 2,
        kMethodToString = 3,
        kGetClass = 4,
    };
    ZephJavaConnectFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity);
    ZephValue Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject* scope) override;

    // Adds the DontEnum "toString" of that id to a bridge object.
    static void addToString(Zeph* engine, ZephTypeObject* object, int32_t functionId);

private:
    int32_t mFunctionId;
};

// The natives of netscape.javascript.JSObject.
void registerJSObjectNativeMethods(JNIEnv* environment);
