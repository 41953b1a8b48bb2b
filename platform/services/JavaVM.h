#pragma once

// The Java virtual machine of the distribution's JDK, loaded the first time a page's script
// reaches Java, never at start-up. The library is libjvm.so under $JAVA_HOME, else under the
// default-java link of the system's JVM folder; the VM is made once and stays for the run.
//
// JNI environments belong to threads. The program's cooperative threads are real OS threads:
// each one that asks is attached to the VM (as a daemon) and detached again when it ends.

#include <jni.h>

#include <string>
#include <vector>

// The library that would be loaded; empty when no JDK is found.
std::string FindJavaLibrary();
bool JavaVMAvailable();

// Makes the VM with the given options (JNI 1.8, unknown options refused) unless it runs
// already, and answers the calling thread's environment; null when there is no JDK or the VM
// does not start, with the reason in *outError. A failed start may be tried again.
JNIEnv* StartJavaVM(const std::vector<std::string>& inOptions, std::string* outError);
// The VM once made; null before.
JavaVM* RunningJavaVM();
// The calling thread's environment, attaching the thread when it is not yet; null without a VM.
JNIEnv* CurrentJavaEnv();

// Tests: the folder holding the default-java link (normally /usr/lib/jvm), so a test can hide it.
void SetJavaDefaultFolder(const std::string& inFolder);
