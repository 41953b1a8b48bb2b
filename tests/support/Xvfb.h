#pragma once

// Running programs in tests, and an X server of their own (Xvfb) for tests of the real
// display: it picks a free display number itself (-displayfd) and stops at the end.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

// Runs argv with extra environment entries (replacing inherited ones of the same name);
// answers the exit status (-1 when it could not run). With `background` it does not wait
// and gives the process id instead.
inline int RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
                      pid_t* background = nullptr, posix_spawn_file_actions_t* actions = nullptr) {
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
        // -noreset: by default the server starts over each time its last client leaves, and
        // refuses connections meanwhile; a test's short-lived xdotool calls left it so at
        // random moments, and a program starting then found no display.
        RunProgram({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                    "-noreset"},
                   {}, &mPid, &actions);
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
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    const std::string& Display() const { return mDisplay; }

private:
    pid_t mPid = -1;
    std::string mDisplay;
};
