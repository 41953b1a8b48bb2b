#pragma once

// nginx started on a loopback port with a configuration written for the test, as a child of
// the test (no daemon), serving a folder of files the test makes. The test binds the port and
// hands nginx the listening socket (nginx's NGINX variable), so no other program can take the
// port between its choice and nginx's start. nginx takes inherited sockets only with its master
// process, which then runs one worker. Not running when nginx is not installed
// (scripts/install-deps); tests then skip. Each request is logged as "URI STATUS" in AccessLog().

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/toolbox/Types.h"
#include "tests/net/NetTestSupport.h"
#include "tests/support/LoopbackTCP.h"

extern char** environ;

class NginxServer {
public:
    // inLocations: extra lines of the server block (locations); files go under html/ by Make.
    explicit NginxServer(const std::string& inLocations = std::string()) : mLocations(inLocations) {}
    ~NginxServer() { Stop(); }
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    // A file of the site; its full path.
    std::string Make(const std::string& inName, const std::string& inContent) const {
        return mFolder.Make("html/" + inName, inContent);
    }
    std::string Path(const std::string& inName) const { return mFolder.Path() + "/html/" + inName; }
    std::string AccessLogPath() const { return mFolder.Path() + "/access.log"; }

    void Start() {
        if (access("/usr/sbin/nginx", X_OK) != 0 || mPid > 0) return;
        const int listener = ListenOnLoopback(mPort, 128);
        if (listener < 0) return;
        StartOn(listener);
        close(listener);  // nginx holds it now
    }
    void Stop() {
        if (mPid > 0) {
            kill(mPid, SIGTERM);
            waitpid(mPid, nullptr, 0);
            mPid = 0;
        }
    }
    bool Running() const { return mPid > 0 && Accepts(mPort); }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(mPort); }
    UInt16 Port() const { return mPort; }

    static bool Accepts(UInt16 inPort) {
        const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(inPort);
        const bool ok = connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(probe);
        return ok;
    }

private:
    void StartOn(int inListener) {
        // The child's copy of the socket, under a number of its own that stays open across exec.
        const int inherited = inListener == kInheritedSocket ? kInheritedSocket + 1 : kInheritedSocket;
        const std::string root = mFolder.Path();
        mFolder.Make("tmp/x", "");
        mFolder.Make("html/.keep", "");
        std::ofstream(root + "/nginx.conf")
            << "daemon off;\nworker_processes 1;\npid " << root << "/nginx.pid;\n"
            << (geteuid() == 0 ? "user root;\n" : "")  // the worker reads the test's private folder
            << "error_log " << root << "/error.log;\nevents { worker_connections 256; }\nhttp {\n"
            << "  log_format tolm '$uri $status';\n  access_log " << root << "/access.log tolm;\n"
            << "  client_body_temp_path " << root << "/tmp/body;\n  proxy_temp_path " << root
            << "/tmp/proxy;\n  fastcgi_temp_path " << root << "/tmp/fastcgi;\n  uwsgi_temp_path " << root
            << "/tmp/uwsgi;\n  scgi_temp_path " << root << "/tmp/scgi;\n"
            << "  types { text/html html; text/plain txt; }\n  default_type application/octet-stream;\n"
            << "  server {\n    listen 127.0.0.1:" << mPort << ";\n    root " << root << "/html;\n"
            << mLocations << "  }\n}\n";
        const std::string conf = root + "/nginx.conf";
        const std::string errorLog = root + "/error.log";
        const char* argv[] = {"nginx", "-p", root.c_str(), "-e", errorLog.c_str(), "-c", conf.c_str(), nullptr};
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e)
            if (std::strncmp(*e, "NGINX=", 6) != 0) env.emplace_back(*e);
        env.push_back("NGINX=" + std::to_string(inherited) + ";");
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, inListener, inherited);
        unlink((root + "/nginx.pid").c_str());
        const int spawned =
            posix_spawn(&mPid, "/usr/sbin/nginx", &actions, nullptr, const_cast<char**>(argv), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            mPid = 0;
            return;
        }
        // It writes its pid file once it is set up; its worker then takes the connections waiting
        // on the socket. A loaded machine may take long to start it: wait up to a minute, no
        // longer than needed.
        for (int i = 0; i < 6000; ++i) {
            if (waitpid(mPid, nullptr, WNOHANG) == mPid) {
                mPid = 0;  // it could not start (its error log says why)
                return;
            }
            if (access((root + "/nginx.pid").c_str(), F_OK) == 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    static constexpr int kInheritedSocket = 200;

    TempFolder mFolder;
    std::string mLocations;
    pid_t mPid = 0;
    UInt16 mPort = 0;
};
