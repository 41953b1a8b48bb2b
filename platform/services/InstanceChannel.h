#pragma once

// The channel through which a second start of the program hands its request (a page or a
// file to open) to the one already running on the same profile, instead of running beside it.
// It is a Unix socket in a folder of the user's runtime directory ($XDG_RUNTIME_DIR/tolm,
// made 0700); the running program takes requests only from peers of its own user id. Without
// a runtime directory there is no channel and every start runs on its own.

#include <memory>
#include <string>
#include <vector>

#include "platform/toolbox/Types.h"

class InstanceChannel {
public:
    ~InstanceChannel();
    InstanceChannel(const InstanceChannel&) = delete;
    InstanceChannel& operator=(const InstanceChannel&) = delete;

    // The socket's path for a profile folder; empty without a runtime directory.
    static std::string SocketPath(const std::string& inProfile);

    // Hands the words of a request to the program running on the profile: noErr once it took
    // them, connectionRefused (or fnfErr) when no program runs there.
    [[nodiscard]] static OSErr Send(const std::string& inProfile, const std::vector<std::string>& inWords);

    // Becomes the running program of the profile; null when another one answers there or the
    // channel cannot be made (outErr says which).
    static std::unique_ptr<InstanceChannel> Listen(const std::string& inProfile, OSErr& outErr);

    // The requests that arrived since the last call, without waiting; requests of other users
    // are closed unread.
    std::vector<std::vector<std::string>> Poll();

private:
    InstanceChannel(int inSocket, std::string inPath) : mSocket(inSocket), mPath(std::move(inPath)) {}
    int mSocket;
    std::string mPath;
};
