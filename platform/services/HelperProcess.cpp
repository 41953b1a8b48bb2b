#include "platform/services/HelperProcess.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/framework/StUnlockBaton.h"
#include "platform/toolbox/Clock.h"

extern char** environ;

namespace {

// Waits until the descriptor can be read; false when the limit passed first. Bytes already
// there, or coming within inHoldMs, are waited for without letting the other threads run.
bool WaitReadable(int inDescriptor, const ProgressLimit& inLimit, int inHoldMs) {
    pollfd ready{inDescriptor, POLLIN, 0};
    int hold = inHoldMs;
    if (inLimit.LeftMs() >= 0) hold = int(std::clamp<int64_t>(inLimit.LeftMs(), 0, hold));
    if (poll(&ready, 1, hold) > 0) return true;
    for (;;) {
        int wait = -1;
        if (const int64_t left = inLimit.LeftMs(); left >= 0) {
            if (left == 0) return false;
            wait = int(std::min<int64_t>(left, INT32_MAX));
        }
        pollfd entry{inDescriptor, POLLIN, 0};
        int n = 0;
        {
            StUnlockBaton unlocked;
            n = poll(&entry, 1, wait);
        }
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return true;  // the read reports the error
    }
}

}  // namespace

MessageChannel::MessageChannel(int inDescriptor) : mDescriptor(inDescriptor) {}

MessageChannel::~MessageChannel() { Close(); }

void MessageChannel::Close() {
    if (mDescriptor >= 0) close(mDescriptor);
    mDescriptor = -1;
}

MessageChannel::Status MessageChannel::Send(const std::string& inFrame, int inPassed, std::string_view inTail) {
    if (mDescriptor < 0 || inFrame.size() + inTail.size() > kMaxFrame) return Status::kClosed;
    const uint32_t length = uint32_t(inFrame.size() + inTail.size());
    unsigned char header[4] = {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)};
    iovec parts[3] = {{header, sizeof header},
                      {const_cast<char*>(inFrame.data()), inFrame.size()},
                      {const_cast<char*>(inTail.data()), inTail.size()}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = inTail.empty() ? 2 : 3;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    if (inPassed >= 0) {
        std::memset(control, 0, sizeof control);
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* entry = CMSG_FIRSTHDR(&message);
        entry->cmsg_level = SOL_SOCKET;
        entry->cmsg_type = SCM_RIGHTS;
        entry->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(entry), &inPassed, sizeof(int));
    }
    size_t total = sizeof header + length, sent = 0;
    while (sent < total) {
        // MSG_NOSIGNAL: a peer that died must not end this process with SIGPIPE.
        // Other threads run only while the peer's buffer is full: a frame that fits goes at
        // once, without the two turns of the baton a wait costs.
        ssize_t n = sendmsg(mDescriptor, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            StUnlockBaton unlocked;
            n = sendmsg(mDescriptor, &message, MSG_NOSIGNAL);
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            return Status::kClosed;
        }
        sent += size_t(n);
        // What is left of the parts after n bytes; the descriptor went with the first bytes.
        message.msg_control = nullptr;
        message.msg_controllen = 0;
        size_t skip = size_t(n);
        while (message.msg_iovlen > 0 && skip >= message.msg_iov[0].iov_len) {
            skip -= message.msg_iov[0].iov_len;
            ++message.msg_iov;
            --message.msg_iovlen;
        }
        if (message.msg_iovlen > 0) {
            message.msg_iov[0].iov_base = static_cast<char*>(message.msg_iov[0].iov_base) + skip;
            message.msg_iov[0].iov_len -= skip;
        }
    }
    return Status::kOK;
}

MessageChannel::Status MessageChannel::Receive(std::string& outFrame, int inLimitMs, int* outPassed, int inHoldMs) {
    if (outPassed) *outPassed = -1;
    if (mDescriptor < 0) return Status::kClosed;
    ProgressLimit limit(inLimitMs, mPeer);
    int passed = -1;
    // Reads exactly inSize bytes; the limit starts again whenever bytes arrive.
    auto readAll = [&](char* inTo, size_t inSize) -> Status {
        size_t got = 0;
        while (got < inSize) {
            limit.Restart();
            if (!WaitReadable(mDescriptor, limit, inHoldMs)) return Status::kTimedOut;
            inHoldMs = 0;
            iovec part{inTo + got, inSize - got};
            msghdr message{};
            message.msg_iov = &part;
            message.msg_iovlen = 1;
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            const ssize_t n = recvmsg(mDescriptor, &message, MSG_CMSG_CLOEXEC);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return Status::kClosed;
            for (cmsghdr* entry = CMSG_FIRSTHDR(&message); entry; entry = CMSG_NXTHDR(&message, entry)) {
                if (entry->cmsg_level != SOL_SOCKET || entry->cmsg_type != SCM_RIGHTS) continue;
                int fd = -1;
                std::memcpy(&fd, CMSG_DATA(entry), sizeof(int));
                if (passed >= 0) close(passed);
                passed = fd;
            }
            got += size_t(n);
        }
        return Status::kOK;
    };
    unsigned char header[4];
    Status status = readAll(reinterpret_cast<char*>(header), sizeof header);
    if (status == Status::kOK) {
        const size_t length = size_t(header[0]) << 24 | size_t(header[1]) << 16 | size_t(header[2]) << 8 | header[3];
        if (length > kMaxFrame) {
            status = Status::kClosed;
        } else {
            outFrame.resize(length);
            status = readAll(outFrame.data(), length);
        }
    }
    if (status != Status::kOK || !outPassed) {
        if (passed >= 0) close(passed);
        passed = -1;
    }
    // A frame cut short leaves the stream out of step: nothing more can be read from it.
    if (status != Status::kOK) Close();
    if (outPassed) *outPassed = passed;
    return status;
}

std::unique_ptr<HelperProcess> HelperProcess::Start(const std::vector<std::string>& inArguments) {
    if (inArguments.empty() || inArguments[0].empty()) return nullptr;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return nullptr;
    // The child's end must not already be descriptor 3: dup2 onto itself would keep its
    // close-on-exec flag.
    if (pair[1] == 3) {
        const int moved = fcntl(pair[1], F_DUPFD_CLOEXEC, 4);
        close(pair[1]);
        pair[1] = moved;
    }
    std::vector<char*> argv;
    for (const std::string& argument : inArguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pair[1], 3);
    pid_t id = 0;
    const int err = pair[1] < 0 ? EBADF : posix_spawn(&id, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (pair[1] >= 0) close(pair[1]);
    if (err != 0) {
        close(pair[0]);
        return nullptr;
    }
    return std::unique_ptr<HelperProcess>(new HelperProcess(id, pair[0]));
}

HelperProcess::HelperProcess(pid_t inID, int inDescriptor) : mID(inID), mChannel(inDescriptor) {
    mChannel.SetPeer(inID);
}

HelperProcess::~HelperProcess() {
    if (mID <= 0) return;
    // The closed channel tells the helper to end; one that does not within a moment is ended.
    mChannel.Close();
    int status = 0;
    for (int i = 0; i < 50; ++i) {
        if (waitpid(mID, &status, WNOHANG) == mID) return;
        timespec pause{0, 4 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    Kill();
}

void HelperProcess::Kill() {
    mChannel.Close();
    if (mID <= 0) return;
    kill(mID, SIGKILL);
    int status = 0;
    while (waitpid(mID, &status, 0) < 0 && errno == EINTR) {}
    mID = 0;
}

std::unique_ptr<SharedMemory> SharedMemory::Create(size_t inSize) {
    if (inSize == 0) return nullptr;
    const int fd = memfd_create("tolm-shared", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    if (ftruncate(fd, off_t(inSize)) != 0) {
        close(fd);
        return nullptr;
    }
    return Map(fd, inSize);
}

std::unique_ptr<SharedMemory> SharedMemory::Map(int inDescriptor, size_t inSize) {
    if (inDescriptor < 0) return nullptr;
    struct stat info {};
    // The block must be as large as claimed, or touching its end would fault.
    if (inSize == 0 || fstat(inDescriptor, &info) != 0 || size_t(info.st_size) < inSize) {
        close(inDescriptor);
        return nullptr;
    }
    // Its pages are made at once: touched one by one, each costs a fault, together many times
    // the copy of a block that is written whole.
    void* data = mmap(nullptr, inSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, inDescriptor, 0);
    if (data == MAP_FAILED) {
        close(inDescriptor);
        return nullptr;
    }
    return std::unique_ptr<SharedMemory>(new SharedMemory(inDescriptor, data, inSize));
}

SharedMemory::SharedMemory(int inDescriptor, void* inData, size_t inSize)
    : mDescriptor(inDescriptor), mData(inData), mSize(inSize) {}

SharedMemory::~SharedMemory() {
    munmap(mData, mSize);
    close(mDescriptor);
}

void CloseDescriptor(int inDescriptor) {
    if (inDescriptor >= 0) close(inDescriptor);
}
