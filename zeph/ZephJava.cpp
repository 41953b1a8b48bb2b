#include "zeph/ZephJava.h"

#include "platform/services/JavaVM.h"
#include "zeph/Zeph.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephMessages.h"

namespace {

ZephJavaBridge* sBridge = nullptr;

}  // namespace

void ZephJavaBridge::install(ZephJavaBridge* bridge) { sBridge = bridge; }

ZephJavaBridge* ZephJavaBridge::get() { return sBridge; }

void ZephControl::JavaVMStart(JNIEnv_* environment, bool) {
    // The security manager of old VMs is not installed: the bridge's class allow-list stands in
    // for it.
    if (sBridge && environment) sBridge->javaVMStarted(environment);
}

JNIEnv_* Zeph::getJNIEnv() {
    if (!jniEnv) {
        javaHostWord = 0;
        javaRefCount = 0;
        ZephJavaEnvironmentMessage block{documentID, nullptr, 0};
        BroadcastMessage(kZephMsgJavaEnvironment, &block);
        jniEnv = block.environment;
        javaHostWord = block.hostWord;
    }
    // The environment belongs to the thread that asked first; a script on another thread
    // (a page's inline scripts run on its parser's) gets its own.
    JNIEnv_* environment = jniEnv ? CurrentJavaEnv() : nullptr;
    if (!environment) ZephErrors::throwRuntimeError(35);
    return environment;
}

void Zeph::releaseJNIEnv() {
    if (!jniEnv) return;
    ZephJavaEnvironmentMessage block{documentID, jniEnv, javaHostWord};
    BroadcastMessage(kZephMsgJavaRelease, &block);
    jniEnv = nullptr;
    javaHostWord = 0;
    javaRefCount = 0;
}

_jobject* Zeph::newJavaRef(_jobject* object) {
    JNIEnv* environment = jniEnv && object ? CurrentJavaEnv() : nullptr;
    if (!environment) return nullptr;
    jobject reference = environment->NewGlobalRef(object);
    if (reference) ++javaRefCount;
    return reference;
}

void Zeph::deleteJavaRef(_jobject* reference) {
    // The reference goes even when the environment was given back: it would outlive the wrapper.
    if (JNIEnv* environment = reference ? CurrentJavaEnv() : nullptr) {
        environment->DeleteGlobalRef(reference);
        --javaRefCount;
    }
    if (javaRefCount <= 0) releaseJNIEnv();
}
