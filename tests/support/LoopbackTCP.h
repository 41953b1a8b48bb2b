#pragma once

// The one loopback TCP server of the network tests, and a way to run a body on a cooperative
// thread while the main thread turns.
//
// LoopbackTCPServer listens on a free port of 127.0.0.1 and hands the first connection to its
// behaviour on a thread of its own. ScriptedServer is the HTTP tests' use of it: it records
// the request (through its empty line and the body its Content-Length announces), sends the
// reply pieces with a pause between them, and then closes, or holds the connection until the
// client closes it, sends anything more, or the test stops the server (a client that keeps its
// connections alive would otherwise hold it for ever).
// PageServer answers connection after connection, one answer each from its handler, and keeps
// the requests; FolderServer is one for the files of a folder.
// RefusingPort is a port where connections are refused. ListenOnLoopback is the listening
// socket every loopback server of the tests starts from.

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/framework/LException.h"
#include "platform/framework/LThread.h"
#include "platform/toolbox/Types.h"
#include "tests/support/Deadline.h"

// A socket listening on a port of 127.0.0.1 that the system chose, written to outPort; -1 when
// none could be had (a failure of the test).
inline int ListenOnLoopback(UInt16& outPort, int inBacklog = 16) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0 || listen(listener, inBacklog) != 0) {
        ADD_FAILURE() << "no loopback port to listen on: " << std::strerror(errno);
        if (listener >= 0) close(listener);
        return -1;
    }
    outPort = ntohs(address.sin_port);
    return listener;
}

class LoopbackTCPServer {
public:
    // A null behaviour accepts nothing (connections wait in the backlog).
    explicit LoopbackTCPServer(std::function<void(int)> inBehaviour, int inBacklog = 8)
        : mBehaviour(std::move(inBehaviour)) {
        if (pipe2(mStopPipe, O_CLOEXEC) != 0) mStopPipe[0] = mStopPipe[1] = -1;
        mListener = ListenOnLoopback(mPort, inBacklog);
        if (mBehaviour)
            mAcceptor = std::thread([this] {
                const int client = accept(mListener, nullptr, nullptr);
                if (client >= 0) {
                    mAccepted = true;
                    mBehaviour(client);
                    close(client);
                }
            });
    }
    ~LoopbackTCPServer() {
        Stop();
        for (int end : mStopPipe)
            if (end >= 0) close(end);
    }
    LoopbackTCPServer(const LoopbackTCPServer&) = delete;
    LoopbackTCPServer& operator=(const LoopbackTCPServer&) = delete;

    UInt16 Port() const { return mPort; }
    bool Accepted() const { return mAccepted; }
    // Stops listening, tells the behaviour to end (HoldUntilDone) and waits for it.
    void Stop() {
        if (mStopPipe[1] >= 0 && !mStopSent.exchange(true)) (void)!write(mStopPipe[1], "x", 1);
        if (mListener >= 0) {
            shutdown(mListener, SHUT_RDWR);
            close(mListener);
            mListener = -1;
        }
        if (mAcceptor.joinable()) mAcceptor.join();
    }

    // For a behaviour: keeps the client's connection until the client closes it or sends
    // anything (a server that answers once), or Stop is called (half a minute at most).
    void HoldUntilDone(int inClient) const {
        pollfd both[2] = {{inClient, POLLIN, 0}, {mStopPipe[0], POLLIN, 0}};
        int ready = 0;
        do {
            ready = poll(both, mStopPipe[0] >= 0 ? 2 : 1, 30000);
        } while (ready < 0 && errno == EINTR);
    }

private:
    std::function<void(int)> mBehaviour;
    int mStopPipe[2] = {-1, -1};
    std::atomic<bool> mStopSent{false};
    int mListener = -1;
    UInt16 mPort = 0;
    std::thread mAcceptor;
    std::atomic<bool> mAccepted{false};
};

// A port of 127.0.0.1 that refuses every connection while this lives: a socket bound to it
// that never listens holds it, so no other program can start listening there meanwhile (a port
// bound and closed again may be taken by the time the test connects).
class RefusingPort {
public:
    RefusingPort() {
        mSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        EXPECT_EQ(bind(mSocket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(getsockname(mSocket, reinterpret_cast<sockaddr*>(&address), &size), 0);
        mPort = ntohs(address.sin_port);
    }
    ~RefusingPort() { close(mSocket); }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    UInt16 Port() const { return mPort; }

private:
    int mSocket = -1;
    UInt16 mPort = 0;
};

class ScriptedServer {
public:
    ScriptedServer(std::vector<std::string> inPieces, bool inCloseAfter)
        : mServer([this, pieces = std::move(inPieces), inCloseAfter](int client) {
              ReadRequest(client);
              for (const std::string& piece : pieces) {
                  send(client, piece.data(), piece.size(), MSG_NOSIGNAL);
                  std::this_thread::sleep_for(std::chrono::milliseconds(15));
              }
              if (!inCloseAfter) mServer.HoldUntilDone(client);
          }) {}
    UInt16 Port() const { return mServer.Port(); }
    // What the server received; a server that no client reached answers "".
    std::string Request() {
        const auto start = std::chrono::steady_clock::now();
        while (!mServer.Accepted() && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(300))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        mServer.Stop();
        return mRequest;
    }

private:
    void ReadRequest(int inClient) {
        char block[4096];
        size_t wanted = std::string::npos;
        pollfd wait{inClient, POLLIN, 0};
        while (mRequest.size() < wanted && poll(&wait, 1, 3000) > 0) {
            const ssize_t count = recv(inClient, block, sizeof block, 0);
            if (count <= 0) return;
            mRequest.append(block, size_t(count));
            const size_t end = mRequest.find("\r\n\r\n");
            if (end != std::string::npos && wanted == std::string::npos) {
                wanted = end + 4;
                const size_t length = mRequest.find("Content-Length: ");
                if (length != std::string::npos && length < end) wanted += std::stoul(mRequest.substr(length + 16));
            }
        }
    }

    std::string mRequest;
    LoopbackTCPServer mServer;  // last: its thread ends before mRequest goes
};

// A web server on loopback: each connection gets one answer from the handler, then closes.
class PageServer {
public:
    explicit PageServer(std::function<std::string(const std::string&)> inHandler) : mHandler(std::move(inHandler)) {
        mListener = ListenOnLoopback(mPort);
        mThread = std::thread([this] { Serve(); });
    }
    ~PageServer() {
        mStop = true;
        mThread.join();
        close(mListener);
    }
    UInt16 Port() const { return mPort; }
    std::vector<std::string> Requests() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mRequests;
    }
    // The requests whose request line holds the text.
    size_t CountRequests(const std::string& inText) {
        size_t n = 0;
        for (const std::string& request : Requests())
            if (request.substr(0, request.find("\r\n")).find(inText) != std::string::npos) ++n;
        return n;
    }

    static std::string Answer(int inStatus, const std::string& inBody, const std::string& inHeaders = "",
                              const char* inType = "text/html") {
        return "HTTP/1.1 " + std::to_string(inStatus) + " X\r\nContent-Type: " + inType +
               "\r\nContent-Length: " + std::to_string(inBody.size()) + "\r\nConnection: close\r\n" + inHeaders +
               "\r\n" + inBody;
    }

private:
    void Serve() {
        while (!mStop) {
            pollfd wait{mListener, POLLIN, 0};
            if (poll(&wait, 1, 50) <= 0) continue;
            const int client = accept(mListener, nullptr, nullptr);
            if (client < 0) continue;
            std::string request;
            char block[4096];
            pollfd in{client, POLLIN, 0};
            while (request.find("\r\n\r\n") == std::string::npos && poll(&in, 1, 3000) > 0) {
                const ssize_t count = recv(client, block, sizeof block, 0);
                if (count <= 0) break;
                request.append(block, size_t(count));
            }
            {
                std::lock_guard<std::mutex> lock(mMutex);
                mRequests.push_back(request);
            }
            const std::string answer = mHandler(request);
            send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
            shutdown(client, SHUT_WR);
            while (poll(&in, 1, 200) > 0 && recv(client, block, sizeof block, 0) > 0) {}
            close(client);
        }
    }

    std::function<std::string(const std::string&)> mHandler;
    int mListener = -1;
    UInt16 mPort = 0;
    std::atomic<bool> mStop{false};
    std::mutex mMutex;
    std::vector<std::string> mRequests;
    std::thread mThread;
};

// A web server on loopback for the files of one folder: pages that must share their origin
// with their frames and windows (local files are each an origin of their own).
class FolderServer : public PageServer {
public:
    explicit FolderServer(std::string inFolder)
        : PageServer([folder = std::move(inFolder)](const std::string& request) {
              // "GET /name?query HTTP/1.1": the file of that name in the folder.
              const size_t start = request.find(' ') + 1, end = request.find_first_of(" ?#", start);
              const std::string name = end != std::string::npos ? request.substr(start, end - start) : "/";
              std::error_code kind;
              if (name.find("..") != std::string::npos || !std::filesystem::is_regular_file(folder + name, kind))
                  return Answer(404, "none");
              std::ifstream file(folder + name, std::ios::binary);
              return Answer(200, std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
          }) {}
};

// Runs inBody on a cooperative thread while the main thread turns; inWhileWaiting is called
// from the main thread once inReady answers true (without inReady: once the body has run for
// about 100 ms). Answers the code the body failed with (0 when it ended normally).
inline long RunOnThread(std::function<void()> inBody, std::function<void()> inWhileWaiting = nullptr,
                        std::function<bool()> inReady = nullptr) {
    class BodyThread : public LThread {
    public:
        BodyThread(std::function<void()> inRun, std::atomic<long>* outCode, std::atomic<bool>* outDone)
            : mRun(std::move(inRun)), mCode(outCode), mDone(outDone) {}

    protected:
        void* Run() override {
            try {
                mRun();
                *mCode = 0;
            } catch (const LException& e) {
                *mCode = e.GetErrorCode();
            }
            *mDone = true;
            return nullptr;
        }

    private:
        std::function<void()> mRun;
        std::atomic<long>* mCode;
        std::atomic<bool>* mDone;
    };
    std::atomic<long> code{-1};
    std::atomic<bool> done{false};
    (new BodyThread(std::move(inBody), &code, &done))->Resume();
    const auto start = std::chrono::steady_clock::now();
    bool called = false;
    bool reported = false;
    while (!done) {
        LThread::Yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const bool ready =
            inReady ? inReady() : std::chrono::steady_clock::now() - start > std::chrono::milliseconds(100);
        if (!called && inWhileWaiting && ready) {
            called = true;
            inWhileWaiting();
        }
        if (!reported && std::chrono::steady_clock::now() - start > TestDeadline()) {
            reported = true;
            ADD_FAILURE() << "the thread did not end";
        }
    }
    while (LThread::CountThreads() > 0) LThread::Yield();
    return code;
}
