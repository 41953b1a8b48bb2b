/*
 * Serves HTTP from threads inside the test process: an acceptor thread takes connections and gives
 * each its own thread, which cuts request heads out of the received bytes and sends back what
 * Answer builds for the path. The threads share the stop flag and the two atomic counters, which
 * the test may read while loading goes on. Destruction raises the flag, and the 50 ms polls let
 * each idle thread notice it soon.
 */
#pragma once

// A server on 127.0.0.1 for the pages that load many pictures: "/page.html" is a page of
// kPictures pictures "/p0.gif" … each a 1-pixel GIF. It answers every request of a connection
// in turn (each answer sized, so the connection can serve the next) until the client closes
// it, and counts connections and requests.

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/toolbox/Types.h"
#include "tests/support/LoopbackTCP.h"
#include "tests/support/Deadline.h"

class PicturesPageServer {
public:
    static constexpr int kPictures = 30;

    PicturesPageServer() {
        mListener = ListenOnLoopback(mPort, 64);
        mAcceptor = std::thread([this] {
            while (!mStop) {
                pollfd waiting{mListener, POLLIN, 0};
                if (poll(&waiting, 1, 50) <= 0) continue;
                const int client = accept(mListener, nullptr, nullptr);
                if (client < 0) continue;
                ++mConnections;
                std::lock_guard<std::mutex> hold(mLock);
                mClients.emplace_back([this, client] { Serve(client); });
            }
        });
    }
    ~PicturesPageServer() {
        // The acceptor is joined before the client threads, so mClients can no longer grow while
        // it is walked; the listener closes last because the acceptor polls it.
        mStop = true;
        mAcceptor.join();
        for (std::thread& client : mClients) client.join();
        close(mListener);
    }
    UInt16 Port() const { return mPort; }
    int Connections() const { return mConnections; }
    int Requests() const { return mRequests; }

private:
    void Serve(int inClient) {
        // Bytes left after one head stay here for the next turn, so a head split over several
        // reads or several heads in one read both work.
        std::string pending;
        char buffer[4096];
        // The limit covers the whole connection, not each request.
        const auto limit = TestDeadlineFromNow();
        while (!mStop && std::chrono::steady_clock::now() < limit) {
            const size_t end = pending.find("\r\n\r\n");
            if (end == std::string::npos) {
                pollfd readable{inClient, POLLIN, 0};
                if (poll(&readable, 1, 50) <= 0) continue;
                const ssize_t got = recv(inClient, buffer, sizeof buffer, 0);
                if (got <= 0) break;
                pending.append(buffer, size_t(got));
                continue;
            }
            const std::string head = pending.substr(0, end);
            // Only the head and its blank line are removed, so requests must come without a body.
            pending.erase(0, end + 4);
            ++mRequests;
            // The path lies between the first two spaces: in "GET /p3.gif HTTP/1.1" they are at 3
            // and 11, giving 7 characters from 4, "/p3.gif".
            const std::string answer =
                Answer(head.substr(head.find(' ') + 1, head.find(' ', head.find(' ') + 1) - head.find(' ') - 1));
            // Without MSG_NOSIGNAL, a client that has already closed could end the test process
            // with SIGPIPE.
            send(inClient, answer.data(), answer.size(), MSG_NOSIGNAL);
        }
        close(inClient);
    }
    static std::string Answer(const std::string& inPath) {
        std::string type = "text/html", body;
        // Tested before the "/p" prefix, which "/page.html" also matches.
        if (inPath == "/page.html") {
            body = "<html><head><title>Pictures</title></head><body>";
            for (int i = 0; i < kPictures; ++i) body += "<img src=/p" + std::to_string(i) + ".gif width=10 height=10>";
            body += "</body></html>";
        } else if (inPath.rfind("/p", 0) == 0) {
            type = "image/gif";
            static const unsigned char kGIF[] = {'G', 'I',  'F',  '8',  '9', 'a',  1, 0, 1, 0,   0x80, 0, 0,   0, 0,
                                                 0,   0xff, 0xff, 0xff, '!', 0xf9, 4, 1, 0, 0,   0,    0, ',', 0, 0,
                                                 0,   0,    1,    0,    1,   0,    0, 2, 2, 'D', 1,    0, ';'};
            // The explicit length keeps the zero bytes, which would end a C string.
            body.assign(reinterpret_cast<const char*>(kGIF), sizeof kGIF);
        } else {
            return "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
        }
        return "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\n\r\n" + body;
    }

    int mListener = -1;
    UInt16 mPort = 0;
    std::atomic<bool> mStop{false};
    std::atomic<int> mConnections{0}, mRequests{0};
    std::mutex mLock;
    std::thread mAcceptor;
    std::vector<std::thread> mClients;
};
