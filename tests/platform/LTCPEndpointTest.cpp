// The TCP endpoint against small servers on 127.0.0.1 that each test starts: every failure
// with its code, aborts from the main thread while connecting and reading, and no thread left.

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/framework/LException.h"
#include "platform/framework/LThread.h"
#include "platform/net/DNSCache.h"
#include "platform/net/LTCPEndpoint.h"
#include "platform/net/NetErrors.h"
#include "tests/support/LoopbackTCP.h"

namespace {

// Keeps a connection open, sending nothing, until the flag is set.
void HoldUntil(const std::atomic<bool>& inRelease) {
    while (!inRelease) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

}  // namespace

TEST(LTCPEndpoint, ReadsLinesAndDataThenSeesThePeerClose) {
    LoopbackTCPServer server([](int client) {
        const std::string reply = "HTTP/1.0 200 OK\r\nbody bytes";
        send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
    });
    std::string line;
    std::string body;
    bool lineEnded = false;
    const long code = RunOnThread([&] {
        LTCPEndpoint endpoint;
        endpoint.Connect("127.0.0.1", server.Port(), 10);
        char buffer[513];
        UInt32 length = sizeof buffer;
        lineEnded = endpoint.ReceiveLine(buffer, length, 10);
        line.assign(buffer, length);
        for (;;) {
            char block[4];
            const UInt32 count = endpoint.ReceiveData(block, sizeof block, 10);
            body.append(block, count);
        }
    });
    EXPECT_EQ(code, kPeerClosedErr);
    EXPECT_TRUE(lineEnded);
    EXPECT_EQ(line, "HTTP/1.0 200 OK\r\n");
    EXPECT_EQ(body, "body bytes");
}

TEST(LTCPEndpoint, LongLineFillsTheBufferWithoutItsEnd) {
    LoopbackTCPServer server([](int client) { send(client, "0123456789\n", 11, MSG_NOSIGNAL); });
    std::string first;
    std::string rest;
    RunOnThread([&] {
        LTCPEndpoint endpoint;
        endpoint.Connect("localhost", server.Port(), 10);
        char buffer[8];
        UInt32 length = sizeof buffer;
        EXPECT_FALSE(endpoint.ReceiveLine(buffer, length, 10));
        first.assign(buffer, length);
        length = sizeof buffer;
        EXPECT_TRUE(endpoint.ReceiveLine(buffer, length, 10));
        rest.assign(buffer, length);
    });
    EXPECT_EQ(first, "01234567");
    EXPECT_EQ(rest, "89\n");
}

TEST(LTCPEndpoint, ResetByThePeerIsADroppedConnection) {
    LoopbackTCPServer server([](int client) {
        char ready;  // the client has connected and goes on to read
        recv(client, &ready, 1, 0);
        const linger abortive{1, 0};  // close with a reset
        setsockopt(client, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    });
    const long code = RunOnThread([&] {
        LTCPEndpoint endpoint;
        endpoint.Connect("127.0.0.1", server.Port(), 10);
        endpoint.SendData("r", 1, 10);
        char block[16];
        endpoint.ReceiveData(block, sizeof block, 10);
    });
    EXPECT_EQ(code, kPeerDroppedErr);
}

TEST(LTCPEndpoint, SilentPeerTimesOut) {
    std::atomic<bool> release{false};
    LoopbackTCPServer holding([&release](int) { HoldUntil(release); });
    const auto start = std::chrono::steady_clock::now();
    const long code = RunOnThread([&] {
        LTCPEndpoint endpoint;
        endpoint.Connect("127.0.0.1", holding.Port(), 10);
        char block[16];
        endpoint.ReceiveData(block, sizeof block, 1);
    });
    EXPECT_EQ(code, kReadTimedOutErr);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    release = true;
}

TEST(LTCPEndpoint, AbortFromTheMainThreadEndsARead) {
    std::atomic<bool> release{false};
    LoopbackTCPServer holding([&release](int) { HoldUntil(release); });
    LTCPEndpoint endpoint;
    const long code = RunOnThread(
        [&] {
            endpoint.Connect("127.0.0.1", holding.Port(), 10);
            char block[16];
            endpoint.ReceiveData(block, sizeof block, LTCPEndpoint::kNoTimeout);
        },
        [&] { endpoint.AbortThreadOperation(); });
    EXPECT_EQ(code, kRequestAbortedErr);
    release = true;
}

TEST(LTCPEndpoint, AbortFromTheMainThreadEndsAConnect) {
    // A listener whose queue is full lets further connections wait in their handshake.
    LoopbackTCPServer server(nullptr, 0);
    std::vector<int> fillers;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(server.Port());
    for (int i = 0; i < 4; ++i) {
        const int filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers.push_back(filler);
    }
    // The queue is full once one of them has connected.
    std::vector<pollfd> waits;
    for (const int filler : fillers) waits.push_back(pollfd{filler, POLLOUT, 0});
    ASSERT_GT(poll(waits.data(), waits.size(), 60000), 0);
    LTCPEndpoint endpoint;
    const long code = RunOnThread([&] { endpoint.Connect("127.0.0.1", server.Port(), 30); },
                                  [&] { endpoint.AbortThreadOperation(); });
    EXPECT_EQ(code, kRequestAbortedErr);
    for (const int filler : fillers) close(filler);
}

TEST(LTCPEndpoint, RefusedConnectionAndUnknownNameHaveTheirCodes) {
    const RefusingPort refusing;
    EXPECT_EQ(RunOnThread([&] { LTCPEndpoint().Connect("127.0.0.1", refusing.Port(), 10); }), kECONNREFUSEDErr);
    EXPECT_EQ(RunOnThread([&] { LTCPEndpoint().Connect("no-such-host.invalid", 80, 10); }), kOTBadNameErr);
    // A lookup that fails after the owner aborted is reported as the abort.
    const volatile SInt8 aborted = 2;
    EXPECT_EQ(RunOnThread([&] {
                  LTCPEndpoint endpoint;
                  endpoint.SetReplyState(&aborted);
                  endpoint.Connect("no-such-host.invalid", 80, 10);
              }),
              kRequestAbortedErr);
}

// A name server that never answers: the lookup waits the connection's time-out, not for ever,
// and ends as a name that does not resolve (the abandoned lookup finishes on its own later).
namespace {

std::atomic<bool> gResolverReleased{false};
std::atomic<int> gResolverReturns{0};

int SilentNameServer(const char*, const char*, const addrinfo*, addrinfo** outResult) {
    HoldUntil(gResolverReleased);
    *outResult = nullptr;
    ++gResolverReturns;
    return EAI_AGAIN;
}

}  // namespace

TEST(LTCPEndpoint, ALookupThatNeverAnswersEndsAtTheTimeOut) {
    DNSCache::Forget("silent.example", "80");
    const LTCPEndpoint::NameResolver saved = LTCPEndpoint::SetNameResolver(&SilentNameServer);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunOnThread([&] { LTCPEndpoint().Connect("silent.example", 80, 1); }), kOTBadNameErr);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    // Aborted by its owner meanwhile, the same wait is the abort.
    const volatile SInt8 aborted = 2;
    EXPECT_EQ(RunOnThread([&] {
                  LTCPEndpoint endpoint;
                  endpoint.SetReplyState(&aborted);
                  endpoint.Connect("silent.example", 80, 1);
              }),
              kRequestAbortedErr);
    LTCPEndpoint::SetNameResolver(saved);
    gResolverReleased = true;
    while (gResolverReturns < 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// The name cache keeps what a lookup found for a minute, forgets a name none of whose
// addresses answers, and keeps nothing while switched off.
TEST(LTCPEndpoint, TheNameCacheKeepsReachableNamesWhileItIsOn) {
    const bool saved = DNSCache::IsEnabled();
    LoopbackTCPServer server([](int) {});
    const std::string port = std::to_string(server.Port());
    std::vector<DNSCacheAddress> found;
    DNSCache::SetEnabled(false);
    DNSCache::SetEnabled(true);  // empty
    EXPECT_FALSE(DNSCache::Find("localhost", port, found));
    EXPECT_EQ(RunOnThread([&] { LTCPEndpoint().Connect("localhost", server.Port(), 10); }), 0);
    ASSERT_TRUE(DNSCache::Find("localhost", port, found));
    EXPECT_FALSE(found.empty());

    // The server went: the kept addresses are refused, and the name is asked again next time.
    server.Stop();
    EXPECT_EQ(RunOnThread([&] { LTCPEndpoint().Connect("localhost", server.Port(), 10); }), kECONNREFUSEDErr);
    EXPECT_FALSE(DNSCache::Find("localhost", port, found));

    LoopbackTCPServer again([](int) {});
    DNSCache::SetEnabled(false);
    EXPECT_EQ(RunOnThread([&] { LTCPEndpoint().Connect("localhost", again.Port(), 10); }), 0);
    EXPECT_FALSE(DNSCache::Find("localhost", std::to_string(again.Port()), found));
    DNSCache::SetEnabled(saved);
}
