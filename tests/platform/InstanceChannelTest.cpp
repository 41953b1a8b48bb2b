// The channel between a later start and the program running on the same profile: a private
// socket folder, one listener per profile, requests handed over whole, and junk dropped.

#include "platform/services/InstanceChannel.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <thread>

namespace {

class InstanceChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        mRuntime = std::filesystem::temp_directory_path() / ("tolm-runtime-" + std::to_string(getpid()));
        std::filesystem::create_directories(mRuntime);
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        if (old) mOldRuntime = old;
        setenv("XDG_RUNTIME_DIR", mRuntime.c_str(), 1);
    }
    void TearDown() override {
        if (mOldRuntime.empty())
            unsetenv("XDG_RUNTIME_DIR");
        else
            setenv("XDG_RUNTIME_DIR", mOldRuntime.c_str(), 1);
        std::filesystem::remove_all(mRuntime);
    }
    // Polls until a request arrives while another thread sends it.
    std::vector<std::vector<std::string>> SendAndPoll(InstanceChannel& ioChannel, const std::string& inProfile,
                                                      const std::vector<std::string>& inWords, OSErr& outSent) {
        auto sent = std::async(std::launch::async, [&] { return InstanceChannel::Send(inProfile, inWords); });
        std::vector<std::vector<std::string>> got;
        for (int i = 0; i < 300 && got.empty(); ++i) {
            got = ioChannel.Poll();
            if (got.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        outSent = sent.get();
        return got;
    }

    std::filesystem::path mRuntime;
    std::string mOldRuntime;
};

TEST_F(InstanceChannelTest, ALaterStartHandsItsRequestToTheRunningProgram) {
    OSErr err = noErr;
    EXPECT_EQ(InstanceChannel::Send("/profiles/a", {"url", "http://example.org/"}), fnfErr) << "nobody runs yet";
    std::unique_ptr<InstanceChannel> channel = InstanceChannel::Listen("/profiles/a", err);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(err, noErr);
    // The folder is the user's alone, and so is the socket.
    struct stat folder {};
    ASSERT_EQ(stat((mRuntime / "tolm").c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);

    // A second program on the same profile does not listen; another profile has its own.
    EXPECT_EQ(InstanceChannel::Listen("/profiles/a", err), nullptr);
    EXPECT_EQ(err, dupFNErr);
    std::unique_ptr<InstanceChannel> other = InstanceChannel::Listen("/profiles/b", err);
    EXPECT_NE(other, nullptr);

    OSErr sent = ioErr;
    auto got = SendAndPoll(*channel, "/profiles/a", {"file", "/home/user/page with spaces.html"}, sent);
    EXPECT_EQ(sent, noErr);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (std::vector<std::string>{"file", "/home/user/page with spaces.html"}));
    got = SendAndPoll(*channel, "/profiles/a", {}, sent);  // no words: a new window
    EXPECT_EQ(sent, noErr);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].empty());
    EXPECT_TRUE(other->Poll().empty());
}

TEST_F(InstanceChannelTest, JunkIsDroppedAndALeftOverSocketIsReplaced) {
    OSErr err = noErr;
    const std::string path = InstanceChannel::SocketPath("/profiles/c");
    ASSERT_FALSE(path.empty());
    // A socket file left by a program that ended without removing it.
    {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        close(fd);
    }
    std::unique_ptr<InstanceChannel> channel = InstanceChannel::Listen("/profiles/c", err);
    ASSERT_NE(channel, nullptr);

    // Bytes that are not a request are closed unread.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(write(fd, "GET / HTTP/1.0\r\n\r\n", 18), 18);
    shutdown(fd, SHUT_WR);
    EXPECT_TRUE(channel->Poll().empty());
    close(fd);
    // A word holding a 0 byte cannot be sent.
    EXPECT_EQ(InstanceChannel::Send("/profiles/c", {std::string("a\0b", 3)}), paramErr);

    // Without a runtime directory there is no channel at all.
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_TRUE(InstanceChannel::SocketPath("/profiles/c").empty());
    EXPECT_EQ(InstanceChannel::Listen("/profiles/d", err), nullptr);
}

}  // namespace
