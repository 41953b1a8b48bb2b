#pragma once

// A print server of the test's own: cupsd on a socket in a temporary folder, with one queue
// whose backend keeps every job's file and arguments ("job-N.pdf", "job-N.args": job id,
// user, title, copies, options) in the folder's "out". CUPS_SERVER points at it while the
// object lives. Started() is false where cupsd cannot run (not installed, or refused).

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/Xvfb.h"
#include "tests/support/Deadline.h"

class PrivateCups {
public:
    explicit PrivateCups(const std::string& inQueue) : mQueue(inQueue) {
        std::string pattern = (std::filesystem::temp_directory_path() / "tolm-cups-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return;
        mRoot = pattern;
        namespace fs = std::filesystem;
        for (const char* folder : {"conf", "spool", "cache", "state", "log", "out", "lib/backend"})
            fs::create_directories(mRoot + "/" + folder);
        // The server runs its jobs as an unprivileged user, who writes into these.
        for (const char* folder : {"", "/spool", "/cache", "/state", "/log", "/out"})
            chmod((mRoot + folder).c_str(), 0777);
        fs::create_directory_symlink("/usr/lib/cups/daemon", mRoot + "/lib/daemon");
        std::ofstream(mRoot + "/conf/cupsd.conf")
            << "Listen " << Socket()
            << "\nLogLevel warn\nWebInterface No\n"
               "Browsing No\nDefaultAuthType None\n<Location />\n  Order allow,deny\n"
               "  Allow all\n</Location>\n";
        std::ofstream(mRoot + "/conf/cups-files.conf")
            << "ServerRoot " << mRoot << "/conf\nServerBin " << mRoot << "/lib\nRequestRoot " << mRoot
            << "/spool\nCacheDir " << mRoot << "/cache\nStateDir " << mRoot << "/state\nTempDir " << mRoot
            << "/spool\nErrorLog " << mRoot << "/log/error_log\nAccessLog " << mRoot << "/log/access_log\nPageLog "
            << mRoot << "/log/page_log\nUser nobody\nGroup nogroup\nSandboxing Relaxed\n";
        const std::string backend = mRoot + "/lib/backend/capture";
        std::ofstream(backend)
            << "#!/bin/sh\n"
               "if [ $# -eq 0 ]; then echo 'direct capture \"Unknown\" \"Capture\"'; exit 0; fi\n"
               "out=\"${DEVICE_URI#capture:}\"\n"
               "printf '%s\\n' \"$1\" \"$2\" \"$3\" \"$4\" \"$5\" > \"$out/job-$1.args.part\"\n"
               "if [ -n \"$6\" ]; then cat \"$6\" > \"$out/job-$1.pdf\"; else cat > \"$out/job-$1.pdf\"; fi\n"
               "chmod 644 \"$out/job-$1.pdf\" \"$out/job-$1.args.part\"\n"
               "mv \"$out/job-$1.args.part\" \"$out/job-$1.args\"\n";
        chmod(backend.c_str(), 0755);
        if (RunProgram({"cupsd", "-f", "-c", mRoot + "/conf/cupsd.conf", "-s", mRoot + "/conf/cups-files.conf"}, {},
                       &mServer) != 0) {
            mServer = 0;
            return;
        }
        setenv("CUPS_SERVER", Socket().c_str(), 1);
        // The server takes a moment to listen; lpadmin answers once it does.
        const auto limit = TestDeadlineFromNow();
        while (std::chrono::steady_clock::now() < limit) {
            if (RunProgram({"sh", "-c", "lpadmin -p " + mQueue + " -E -v capture:" + Out() + " >/dev/null 2>&1"}, {}) ==
                0) {
                mStarted = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }
    ~PrivateCups() {
        unsetenv("CUPS_SERVER");
        if (mServer > 0) {
            kill(mServer, SIGTERM);
            waitpid(mServer, nullptr, 0);
        }
        std::error_code ignored;
        if (!mRoot.empty()) std::filesystem::remove_all(mRoot, ignored);
    }
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    bool Started() const { return mStarted; }
    std::string Socket() const { return mRoot + "/cups.sock"; }
    std::string Out() const { return mRoot + "/out"; }
    // Waits (up to 60 s) for the job's arguments; empty when they never came.
    std::string WaitForJob(int inJob) const {
        const std::string args = Out() + "/job-" + std::to_string(inJob) + ".args";
        const auto limit = TestDeadlineFromNow();
        while (std::chrono::steady_clock::now() < limit) {
            if (std::filesystem::exists(args)) {
                std::ifstream in(args);
                return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return "";
    }
    std::string JobFile(int inJob) const { return Out() + "/job-" + std::to_string(inJob) + ".pdf"; }

private:
    std::string mQueue;
    std::string mRoot;
    pid_t mServer = 0;
    bool mStarted = false;
};
