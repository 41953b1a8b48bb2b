#pragma once

// A fresh profile folder (TOLM_PROFILE) with its own keychain file for the network stores'
// tests; removed with everything in it when the test ends.

#include "platform/net/LDynamicBuffer.h"
#include "platform/net/LInternetMessage.h"
#include "platform/services/Keychain.h"
#include "tests/support/Deadline.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

class StoreProfile {
public:
    StoreProfile() {
        char pattern[] = "/tmp/tolm-netstore-XXXXXX";
        if (!mkdtemp(pattern)) ADD_FAILURE() << "no temporary folder";
        mPath = pattern;
        if (const char* old = std::getenv("TOLM_PROFILE")) mOld = old;
        setenv("TOLM_PROFILE", mPath.c_str(), 1);
        Keychain::SetFilePath(mPath + "/keychain");
    }
    ~StoreProfile() {
        Keychain::SetFilePath("");
        if (mOld.empty())
            unsetenv("TOLM_PROFILE");
        else
            setenv("TOLM_PROFILE", mOld.c_str(), 1);
        std::filesystem::remove_all(mPath);
    }
    StoreProfile(const StoreProfile&) = delete;
    StoreProfile& operator=(const StoreProfile&) = delete;
    const std::string& Path() const { return mPath; }

private:
    std::string mPath;
    std::string mOld;
};

// A server program started for one test: its first line of output is the port it listens on
// (127.0.0.1). Stopped, by its own process id, when the object goes.
class LoopbackServer {
public:
    explicit LoopbackServer(std::vector<std::string> argv) {
        int out[2];
        if (pipe(out) != 0) return;
        mPid = fork();
        if (mPid == 0) {
            // A test that dies takes its servers along, so none keeps the test's output open.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            std::vector<char*> args;
            for (std::string& arg : argv) args.push_back(arg.data());
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
        close(out[1]);
        // The port line, or the end of the output when the program fails to start.
        std::string line;
        char c;
        pollfd wait{out[0], POLLIN, 0};
        const int limitMs = int(std::chrono::milliseconds(TestDeadline()).count());
        while (poll(&wait, 1, limitMs) > 0 && read(out[0], &c, 1) == 1 && c != '\n') line += c;
        close(out[0]);
        mPort = UInt16(std::atoi(line.c_str()));
    }
    ~LoopbackServer() {
        if (mPid <= 0) return;
        kill(mPid, SIGTERM);
        for (int i = 0; i < 500; ++i) {
            if (waitpid(mPid, nullptr, WNOHANG) == mPid) return;
            usleep(10000);
        }
        kill(mPid, SIGKILL);
        waitpid(mPid, nullptr, 0);
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;
    UInt16 Port() const { return mPort; }

private:
    pid_t mPid = -1;
    UInt16 mPort = 0;
};

inline std::string SourceDir() {
    const char* dir = std::getenv("TOLM_SOURCE_DIR");
    return dir ? dir : ".";
}

// Sends the bytes to 127.0.0.1:port and reads until the peer closes; "" when nobody answers.
inline std::string Exchange(UInt16 port, const std::string& request) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
        char block[4096];
        pollfd wait{fd, POLLIN, 0};
        ssize_t count = 0;
        while (poll(&wait, 1, 5000) > 0 && (count = recv(fd, block, sizeof block, 0)) > 0)
            reply.append(block, size_t(count));
    }
    close(fd);
    return reply;
}

// A reply's status line and header block as the HTTP code reads them; the body in outBody.
inline void ParseReply(const std::string& reply, LHTTPResponse& response, std::string* outBody = nullptr) {
    response.ResetResponse();
    const size_t lineEnd = reply.find('\n');
    response.SetResponse(reply.substr(0, lineEnd == std::string::npos ? 0 : lineEnd + 1).c_str());
    if (lineEnd == std::string::npos) return;
    LDynamicBuffer buffer;
    const std::string rest = reply.substr(lineEnd + 1);
    buffer.Append(rest.data(), SInt64(rest.size()));
    response.GetReturnMessage().SetPartialMessage(buffer);
    if (outBody) *outBody = response.GetReturnMessage().GetInternalMessageBody().GetBytes();
}
