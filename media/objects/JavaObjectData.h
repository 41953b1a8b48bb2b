#pragma once

// Java for pages. The program runs no applets (an applet element gets no applet object); what
// it offers is the Java VM for the scripts' bridge to Java: started on the first request of a
// page whose settings let it reach Java, with the program's own Java archive (resource 'jdat'
// 128, the classes Java code uses to reach scripts) written out and put on the class path.

#include <cstdint>
#include <string>
#include <vector>

struct JNIEnv_;

class JavaObjectData {
public:
    // Applets are not run.
    static bool JavaSupported() { return false; }
    static bool IsJavaRunning() { return false; }

    // Starts the VM once (a failed start is tried again at the next request) and tells the
    // script engine; true when it runs.
    static bool StartJava();
    // The environment of the calling thread when the VM runs, else null; no security context.
    static void InitLiveConnect(int32_t documentID, JNIEnv_** environment, int32_t* context);
    static void ExitLiveConnect() {}
    // The program went to the background (false) or came back (true): the running plug-ins are
    // told (no applets run to hear it).
    static void Resume(bool inActive);
    // Why the last start failed ("" when it did not).
    static const std::string& GetStartError();

    // The options the VM is made with, the archive first on the class path.
    static std::vector<std::string> VMOptions(const std::string& classPath);
    // Tests: a folder or archive put after the program's own on the class path of the VM to come.
    static void AddClassPath(const std::string& path);
};
