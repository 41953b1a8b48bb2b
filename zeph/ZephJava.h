#pragma once

// The engine's side of the Java bridge. The bridge's script objects (packages, classes, Java
// objects and arrays, methods) belong to the layer that owns the Java VM's use
// (scripting/java); it plugs them in here, and the engine calls them where its own work meets
// Java: building a window's global names, comparing two objects, collecting.

#include <cstdint>

struct JNIEnv_;
class Zeph;
class ZephTypeObject;

class ZephJavaBridge {
public:
    virtual ~ZephJavaBridge() = default;
    // The names java, sun, netscape, Packages and getClass of a window engine's global object.
    virtual void createGlobalNames(Zeph& engine, ZephTypeObject* holder) = 0;
    // Script equality beyond identity: two wrappers of one Java object are equal.
    virtual bool sameJavaObject(ZephTypeObject* a, ZephTypeObject* b) = 0;
    // Called by the collector after its other roots: the script objects Java holds.
    virtual void gcMarkJavaRoots() = 0;
    // The window's engine closes: what Java holds of it is let go (Java's handles of it name
    // nothing from now on), so Java cannot keep a closed window's objects alive.
    virtual void windowClosed(Zeph& engine) = 0;
    // The browser's Java VM has started; environment is the starting thread's.
    virtual void javaVMStarted(JNIEnv_* environment) = 0;

    // Null until the bridge is installed; engines made before keep no Java names.
    static void install(ZephJavaBridge* bridge);
    static ZephJavaBridge* get();
};
