#include "platform/services/Launch.h"

#include <errno.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/files/Files.h"

extern char** environ;

namespace {

// Spawns the program; outPid is its process id.
OSErr Spawn(const std::vector<std::string>& inArguments, pid_t* outPid) {
    if (inArguments.empty() || inArguments[0].empty()) return paramErr;
    std::vector<char*> argv;
    argv.reserve(inArguments.size() + 1);
    for (const std::string& argument : inArguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // A child that keeps our descriptors would hold files and sockets open after we close
    // them; the program's own descriptors are opened close-on-exec, so only 0..2 pass.
    const int err = posix_spawnp(outPid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (err != 0) return err == ENOENT ? OSErr(fnfErr) : OSErrFromErrno(err);
    return noErr;
}

class SystemLauncher final : public ProgramLauncher {
public:
    OSErr Launch(const std::vector<std::string>& inArguments) override {
        pid_t pid = 0;
        const OSErr err = Spawn(inArguments, &pid);
        if (err != noErr) return err;
        // Someone must collect the child's exit, or it stays as a zombie for our lifetime.
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        }).detach();
        return noErr;
    }
};

SystemLauncher sSystemLauncher;
std::atomic<ProgramLauncher*> sLauncher{&sSystemLauncher};

}  // namespace

ProgramLauncher::~ProgramLauncher() = default;

ProgramLauncher& GetProgramLauncher() { return *sLauncher.load(); }

void SetProgramLauncher(ProgramLauncher* inLauncher) {
    sLauncher.store(inLauncher != nullptr ? inLauncher : &sSystemLauncher);
}

OSErr LaunchProgram(const std::vector<std::string>& inArguments) { return GetProgramLauncher().Launch(inArguments); }

OSErr OpenWithDesktop(const std::string& inPathOrURL) {
    // A leading "-" would be taken as an option by the opener.
    if (inPathOrURL.empty() || inPathOrURL[0] == '-') return paramErr;
    return LaunchProgram({"xdg-open", inPathOrURL});
}

OSErr RunProgramAndWait(const std::vector<std::string>& inArguments, int* outExitStatus) {
    pid_t pid = 0;
    const OSErr err = Spawn(inArguments, &pid);
    if (err != noErr) return err;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return OSErrFromErrno(errno);
    }
    if (outExitStatus != nullptr) *outExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return noErr;
}
