#pragma once

// Helper programs the browser talks to over a private socket (the plug-in host): the child
// gets its end of a socket pair as descriptor 3 and nothing else of ours. Messages are
// frames (a 32-bit length, then the bytes); a frame may carry one open descriptor along
// (shared memory for drawing). A child that crashes or stops answering never takes the
// browser with it: every wait has a limit, and the browser can end the child at any time.

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One end of a frame channel. The descriptor is owned and closed with the channel.
class MessageChannel {
public:
    enum class Status { kOK, kClosed, kTimedOut };
    // Frames longer than this are refused: a peer that sends one is broken.
    static constexpr size_t kMaxFrame = size_t(64) << 20;

    explicit MessageChannel(int inDescriptor);
    ~MessageChannel();
    MessageChannel(const MessageChannel&) = delete;
    MessageChannel& operator=(const MessageChannel&) = delete;

    // Sends one frame, with inPassed (an open descriptor, or -1) travelling along. inTail, when
    // given, is the frame's end, sent from where it is (large blocks are not copied first).
    Status Send(const std::string& inFrame, int inPassed = -1, std::string_view inTail = {});
    // Waits at most inLimitMs (negative: without limit) for the next frame. A passed
    // descriptor lands in outPassed when that is given (else it is closed); -1 when none came.
    // The first inHoldMs of the wait keep the other threads waiting: a peer that answers within
    // them costs no turn of the baton, which takes far longer than a quick answer.
    // With a peer process named, the limit counts the time the peer could run (see
    // ProgressLimit): on a busy machine a helper that gets no processor is not taken for hung.
    Status Receive(std::string& outFrame, int inLimitMs, int* outPassed = nullptr, int inHoldMs = 0);
    int Descriptor() const { return mDescriptor; }
    void Close();
    void SetPeer(pid_t inPeer) { mPeer = inPeer; }

private:
    int mDescriptor;
    pid_t mPeer = 0;  // the process at the other end; 0: not known
};

// A started helper program and the browser's end of its channel.
class HelperProcess {
public:
    // Starts inArguments[0] (a path) with the arguments; null when it cannot be started.
    static std::unique_ptr<HelperProcess> Start(const std::vector<std::string>& inArguments);
    // Ends the program (if it still runs) and collects it.
    ~HelperProcess();
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    MessageChannel& Channel() { return mChannel; }
    pid_t GetID() const { return mID; }
    // Ends the program at once (it is not asked) and closes the channel.
    void Kill();

private:
    HelperProcess(pid_t inID, int inDescriptor);
    pid_t mID;
    MessageChannel mChannel;
};

// Memory shared with a helper through a descriptor (the plug-in's drawing surface).
class SharedMemory {
public:
    // A new block of inSize bytes (zeroed); null when it cannot be made.
    static std::unique_ptr<SharedMemory> Create(size_t inSize);
    // Maps a block another process made; takes the descriptor; null when it fails.
    static std::unique_ptr<SharedMemory> Map(int inDescriptor, size_t inSize);
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    void* Data() const { return mData; }
    size_t Size() const { return mSize; }
    int Descriptor() const { return mDescriptor; }

private:
    SharedMemory(int inDescriptor, void* inData, size_t inSize);
    int mDescriptor;
    void* mData;
    size_t mSize;
};

// Closes a descriptor that came over a channel and is not wanted.
void CloseDescriptor(int inDescriptor);
