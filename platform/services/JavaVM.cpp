/*
 * Finds libjvm.so, makes the one Java VM of the process from it and gives threads their JNI
 * environments. StartJavaVM sets sVM only after a successful start; from then on it and
 * CurrentJavaEnv both answer from that VM, attaching the calling thread when needed. A
 * thread-local record remembers the attachment and undoes it as the thread ends.
 */
#include "platform/services/JavaVM.h"

#include "platform/services/SharedLibrary.h"

#include <sys/stat.h>

#include <cstdlib>

namespace {

using CreateVMFunction = jint (*)(JavaVM**, void**, void*);

std::string sDefaultFolder = "/usr/lib/jvm";
JavaVM* sVM = nullptr;

bool IsFile(const std::string& inPath) {
    struct stat info {};
    return ::stat(inPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string LibraryUnder(const std::string& inHome) {
    // An empty JAVA_HOME would otherwise name a path from the root folder.
    if (inHome.empty()) return {};
    const std::string path = inHome + "/lib/server/libjvm.so";
    return IsFile(path) ? path : std::string();
}

// Detaches the thread it belongs to when the thread ends: the VM keeps a record of every
// attached thread, and a thread that ended attached would stay in it.
struct Attachment {
    // Set only where this code made the attachment; a thread that something else attached is not
    // detached here.
    bool attached = false;
    ~Attachment() {
        if (attached && sVM) sVM->DetachCurrentThread();
    }
};
thread_local Attachment tAttachment;

}  // namespace

std::string FindJavaLibrary() {
    if (const char* home = std::getenv("JAVA_HOME")) {
        // A JAVA_HOME without the library does not end the search; the default folder is tried
        // next.
        if (std::string path = LibraryUnder(home); !path.empty()) return path;
    }
    return LibraryUnder(sDefaultFolder + "/default-java");
}

bool JavaVMAvailable() { return sVM != nullptr || !FindJavaLibrary().empty(); }

JNIEnv* StartJavaVM(const std::vector<std::string>& inOptions, std::string* outError) {
    // With a VM running, the new options have no effect and outError is left untouched.
    if (sVM) return CurrentJavaEnv();
    const std::string path = FindJavaLibrary();
    if (path.empty()) {
        if (outError) *outError = "no Java runtime (libjvm.so) under $JAVA_HOME or " + sDefaultFolder + "/default-java";
        return nullptr;
    }
    // The library stays loaded for the rest of the run, as the VM does.
    void* library = OpenSharedLibrary(path);
    auto create =
        library ? reinterpret_cast<CreateVMFunction>(FindSharedLibraryEntry(library, "JNI_CreateJavaVM")) : nullptr;
    if (!create) {
        if (outError) *outError = "cannot load " + path;
        if (library) CloseSharedLibrary(library);
        return nullptr;
    }
    std::vector<JavaVMOption> options(inOptions.size());
    for (size_t i = 0; i < inOptions.size(); ++i) {
        // The options borrow the caller's strings, so inOptions must stay unchanged until create
        // returns.
        options[i].optionString = const_cast<char*>(inOptions[i].c_str());
        options[i].extraInfo = nullptr;
    }
    JavaVMInitArgs arguments{};
    arguments.version = JNI_VERSION_1_8;
    arguments.nOptions = jint(options.size());
    arguments.options = options.data();
    arguments.ignoreUnrecognized = JNI_FALSE;
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    const jint result = create(&vm, reinterpret_cast<void**>(&env), &arguments);
    // sVM is still null here, which is what lets a later call try again.
    if (result != JNI_OK || !vm || !env) {
        if (outError) *outError = "the Java VM did not start (" + std::to_string(result) + ")";
        return nullptr;
    }
    sVM = vm;
    // Making the VM attaches the calling thread, so this thread needs its detach at the end as
    // well.
    tAttachment.attached = true;
    return env;
}

JavaVM* RunningJavaVM() { return sVM; }

JNIEnv* CurrentJavaEnv() {
    if (!sVM) return nullptr;
    JNIEnv* env = nullptr;
    // GetEnv fails for a thread that is not attached yet; one that is gets its environment back
    // without a second attachment.
    if (sVM->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_8) == JNI_OK) return env;
    if (sVM->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) return nullptr;
    tAttachment.attached = true;
    return env;
}

void SetJavaDefaultFolder(const std::string& inFolder) { sDefaultFolder = inFolder; }
