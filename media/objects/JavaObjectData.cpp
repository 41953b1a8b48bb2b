/*
 * Starts the process's Java machine on demand and keeps what belongs to its start. StartJava
 * writes the archive to disk, passes its path through VMOptions, and tells ZephControl after the
 * first success. Paths from AddClassPath are read only when the options are built, so they must be
 * added before the start. InitLiveConnect reports a running machine's environment but starts
 * nothing.
 */
#include "media/objects/JavaObjectData.h"

#include "media/plugins/PluginHandler.h"
#include "platform/files/Files.h"
#include "platform/files/ProfileFolders.h"
#include "platform/services/JavaVM.h"
#include "platform/toolbox/Resources.h"
#include "zeph/ZephControl.h"

namespace {

std::string sStartError;
std::vector<std::string> sExtraClassPath;
bool sToldEngine = false;

// Writes the program's archive to "Tolm/Tolm.jar" of the application-support folder (else the
// temporary folder), afresh at every first start of a run; "" when there is no place for it.
std::string WriteArchive() {
    std::string_view bytes;
    if (!GetResourceBytes(kJavaDataType, 128, bytes)) return {};
    FSSpec folder;
    std::string path;
    if (FindProfileFolder(ProfileFolder::ApplicationSupport, true, &folder) == noErr) {
        const FSSpec own = folder.MakeChild("Tolm");
        // A failure here gives no archive at all; the temporary folder is tried only when the
        // support folder cannot be found.
        if (CreateFolderPath(own) != noErr) return {};
        path = own.MakeChild("Tolm.jar").GetPath();
    } else if (FindProfileFolder(ProfileFolder::Temporary, true, &folder) == noErr) {
        path = folder.MakeChild("Tolm.jar").GetPath();
    } else {
        return {};
    }
    if (WriteFileAtomically(FSSpec(path), bytes, FOUR_CHAR_CODE("ZIP\xA5")) != noErr) return {};
    return path;
}

}  // namespace

std::vector<std::string> JavaObjectData::VMOptions(const std::string& classPath) {
    std::vector<std::string> options{"-Djava.awt.headless=true",
                                     // The program keeps its own signal handling.
                                     "-Xrs",
                                     // One collector thread: scripts' Java is small.
                                     "-XX:+UseSerialGC"};
    std::string path = classPath;
    // The colon goes only between entries: without an archive, "a" and "b" give "a:b".
    for (const std::string& extra : sExtraClassPath) path += (path.empty() ? "" : ":") + extra;
    if (!path.empty()) options.push_back("-Djava.class.path=" + path);
    return options;
}

bool JavaObjectData::StartJava() {
    // A running machine is used as it is, without writing the archive again.
    if (RunningJavaVM()) return true;
    if (!JavaVMAvailable()) {
        sStartError = "no Java runtime";
        return false;
    }
    std::string error;
    // An archive that could not be written does not prevent the start; the class path just lacks
    // it.
    JNIEnv* env = StartJavaVM(VMOptions(WriteArchive()), &error);
    sStartError = env ? std::string() : error;
    if (env && !sToldEngine) {
        sToldEngine = true;
        ZephControl::JavaVMStart(env, true);
    }
    return env != nullptr;
}

void JavaObjectData::InitLiveConnect(int32_t, JNIEnv_** environment, int32_t* context) {
    if (environment) *environment = RunningJavaVM() ? CurrentJavaEnv() : nullptr;
    if (context) *context = 0;
}

const std::string& JavaObjectData::GetStartError() { return sStartError; }

void JavaObjectData::Resume(bool inActive) { PluginHandler::TellActivation(inActive); }

void JavaObjectData::AddClassPath(const std::string& path) { sExtraClassPath.push_back(path); }
