// The program opens a real window through SDL2 on an X server of its own (Xvfb), and what
// the window shows is the start window, not a blank area.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/graphics/GrafPort.h"

extern char** environ;

namespace {

std::string Env(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v ? v : fallback;
}

// Runs argv with extra environment entries; answers the exit status (-1 when it could not run).
int RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, pid_t* background = nullptr,
        posix_spawn_file_actions_t* actions = nullptr) {
    // The extra entries replace inherited ones of the same name.
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        bool replaced = false;
        for (const std::string& x : extraEnv) {
            if (entry.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0) replaced = true;
        }
        if (!replaced) envStore.push_back(entry);
    }
    for (const std::string& e : extraEnv) envStore.push_back(e);
    std::vector<char*> envp, args;
    for (std::string& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStore = argv;
    for (std::string& a : argStore) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], actions, nullptr, args.data(), envp.data()) != 0) return -1;
    if (background) {
        *background = pid;
        return 0;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An X server on a display number it chooses itself (-displayfd), stopped at the end.
class Xvfb {
public:
    Xvfb() {
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const int devnull = open("/dev/null", O_WRONLY);
        posix_spawn_file_actions_adddup2(&actions, devnull, 2);
        RunProgram({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {},
            &mPid, &actions);
        posix_spawn_file_actions_destroy(&actions);
        close(devnull);
        close(fds[1]);
        // The server writes its display number when it is ready.
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) mDisplay = ":" + number;
    }
    ~Xvfb() {
        if (mPid > 0) {
            kill(mPid, SIGTERM);
            waitpid(mPid, nullptr, 0);
        }
    }
    const std::string& Display() const { return mDisplay; }

private:
    pid_t mPid = -1;
    std::string mDisplay;
};

}  // namespace

TEST(Tolm, OpensAWindowUnderXThatIsNotBlank) {
    Xvfb x;
    ASSERT_FALSE(x.Display().empty()) << "Xvfb did not start (scripts/install-deps installs it)";
    const std::string tolm = Env("TOLM_BINARY_DIR", "build") + "/app/tolm";
    const std::string shot = (std::filesystem::temp_directory_path() / ("tolm-shot-" + std::to_string(getpid()) + ".png")).string();
    const int status = RunProgram({tolm, "--screenshot", shot, "--quit-after", "30"},
                           // The X and font libraries keep some memory to the end on purpose;
                           // leak checks of this program run in the headless tests.
                           {"DISPLAY=" + x.Display(), "TOLM_DISPLAY=sdl2", "ASAN_OPTIONS=detect_leaks=0"});
    ASSERT_EQ(status, 0);
    auto image = GrafPort::ReadPNG(shot);
    std::filesystem::remove(shot);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width(), 640);
    EXPECT_EQ(image->Height(), 480);
    // The start window: its title band and text, in more than a couple of colours.
    std::set<uint32_t> colours;
    for (uint32_t p : image->CopyPixels()) colours.insert(p);
    EXPECT_GT(colours.size(), 10u);
    EXPECT_EQ(image->GetPixel(5, 5), 0xFF2E4A7Au);
}

TEST(Tolm, RefusesUnknownArguments) {
    const std::string tolm = Env("TOLM_BINARY_DIR", "build") + "/app/tolm";
    EXPECT_EQ(RunProgram({tolm, "--no-such-flag"}, {}), 2);
    EXPECT_EQ(RunProgram({tolm, "--quit-after", "soon"}, {}), 2);
}
