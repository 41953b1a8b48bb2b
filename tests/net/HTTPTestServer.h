#pragma once

// A scripted HTTP server on 127.0.0.1 for the HTTP tests: one connection, a recorded request,
// a reply sent in pieces.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/toolbox/Types.h"

// One connection's worth of server on 127.0.0.1: it reads the request (through its empty
// line and the body its Content-Length announces), sends the reply pieces with a pause
// between them, and then either closes or waits for the client to close.
class ScriptedServer {
public:
    ScriptedServer(std::vector<std::string> inPieces, bool inCloseAfter) {
        mListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t size = sizeof address;
        getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &size);
        mPort = ntohs(address.sin_port);
        listen(mListener, 4);
        mThread = std::thread([this, pieces = std::move(inPieces), inCloseAfter] {
            const int client = accept(mListener, nullptr, nullptr);
            if (client < 0)
                return;
            mAccepted = true;
            ReadRequest(client);
            for (const std::string& piece : pieces) {
                send(client, piece.data(), piece.size(), MSG_NOSIGNAL);
                std::this_thread::sleep_for(std::chrono::milliseconds(15));
            }
            if (!inCloseAfter) {
                pollfd wait{client, POLLIN, 0};
                char byte;
                while (poll(&wait, 1, 5000) > 0 && recv(client, &byte, 1, 0) > 0) {
                }
            }
            close(client);
        });
    }
    ~ScriptedServer() {
        shutdown(mListener, SHUT_RDWR);
        close(mListener);
        mThread.join();
    }
    UInt16 Port() const { return mPort; }
    // What the server received; a server that no client reached answers "".
    std::string Request() {
        const auto start = std::chrono::steady_clock::now();
        while (!mAccepted && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(300))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        shutdown(mListener, SHUT_RDWR);
        mThread.join();
        mThread = std::thread([] {});
        return mRequest;
    }

private:
    void ReadRequest(int inClient) {
        char block[4096];
        size_t wanted = std::string::npos;
        pollfd wait{inClient, POLLIN, 0};
        while (mRequest.size() < wanted && poll(&wait, 1, 3000) > 0) {
            const ssize_t count = recv(inClient, block, sizeof block, 0);
            if (count <= 0)
                return;
            mRequest.append(block, size_t(count));
            const size_t end = mRequest.find("\r\n\r\n");
            if (end != std::string::npos && wanted == std::string::npos) {
                wanted = end + 4;
                const size_t length = mRequest.find("Content-Length: ");
                if (length != std::string::npos && length < end)
                    wanted += std::stoul(mRequest.substr(length + 16));
            }
        }
    }

    int mListener = -1;
    UInt16 mPort = 0;
    std::thread mThread;
    std::atomic<bool> mAccepted{false};
    std::string mRequest;
};

