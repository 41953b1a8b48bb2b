/*
 * Hands word lists from one start of the program to another over a Unix socket whose path both
 * sides compute from the profile name. Send connects, writes a magic and the words, closes its
 * writing half and waits for "ok". Poll accepts what has queued up, checks each peer's user id,
 * reads to the end of the stream, and answers "ok" once the request has parsed. Listen makes the
 * object Poll needs, after trying to connect to the path, so a live listener is told apart from a
 * leftover socket file.
 */
#include "platform/services/InstanceChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kRequestMagic[] = "TOLM1\n";
constexpr size_t kMaxRequest = 64 * 1024;
// Connections queue in the kernel until the running program next calls Poll, so this wait has to
// cover the time between two of its calls.
constexpr int kReplyWaitMs = 3000;

// A name for the profile that stays the same from one build to the next (FNV-1a).
std::string ProfileKey(const std::string& inProfile) {
    unsigned long long hash = 1469598103934665603ull;
    for (unsigned char c : inProfile) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    // 16 hex digits and the closing 0: the name has a fixed length and no slash, whatever the
    // profile is called.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", hash);
    return text;
}

// The private folder in the runtime directory: made 0700, and used only when it is a real
// folder of this user that nobody else can enter.
bool PrivateFolder(std::string& outFolder) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/') return false;
    outFolder = std::string(runtime) + "/tolm";
    if (mkdir(outFolder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info {};
    // mkdir accepts an existing name, so what it names is checked here; lstat does not follow a
    // symbolic link, which therefore fails the folder test.
    if (lstat(outFolder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()) return false;
    // A folder left at 0755 gives 0755 & 077 = 055 and is narrowed to 0700 first; 0700 gives 0 and
    // passes as it is.
    return (info.st_mode & 077) == 0 || chmod(outFolder.c_str(), 0700) == 0;
}

bool FillAddress(const std::string& inPath, sockaddr_un& outAddress) {
    outAddress = sockaddr_un{};
    outAddress.sun_family = AF_UNIX;
    // The length must stay below the array's size, since the copy below takes the closing 0 too.
    // An empty path, SocketPath's failure answer, is refused here for Listen.
    if (inPath.empty() || inPath.size() >= sizeof outAddress.sun_path) return false;
    std::memcpy(outAddress.sun_path, inPath.c_str(), inPath.size() + 1);
    return true;
}

// Connects to the socket; -1 with errno when nothing listens there.
int ConnectTo(const std::string& inPath) {
    sockaddr_un address;
    if (!FillAddress(inPath, address)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // close may overwrite errno, which the caller is promised from connect.
        const int saved = errno;
        close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

bool WriteAll(int inFD, const std::string& inBytes) {
    size_t done = 0;
    while (done < inBytes.size()) {
        // send may take only part of the bytes, hence the loop; MSG_NOSIGNAL turns a peer that has
        // gone into an error instead of a SIGPIPE that would end the program.
        const ssize_t n = send(inFD, inBytes.data() + done, inBytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// Reads one request from a connection that has been checked; empty when it is not one.
std::vector<std::string> ReadRequest(int inFD) {
    std::string bytes;
    char buffer[4096];
    for (;;) {
        pollfd wait{inFD, POLLIN, 0};
        if (poll(&wait, 1, 1000) <= 0) return {};  // a peer that says nothing is dropped
        const ssize_t n = recv(inFD, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return {};
        // The request carries no length: its end is the end of the stream, which Send makes with
        // shutdown.
        if (n == 0) break;
        bytes.append(buffer, size_t(n));
        if (bytes.size() > kMaxRequest) return {};
    }
    const size_t magic = sizeof kRequestMagic - 1;
    if (bytes.compare(0, magic, kRequestMagic) != 0) return {};
    std::vector<std::string> words;
    // After the 6 magic bytes, "ab\0\0" gives two words, "ab" and an empty one.
    for (size_t at = magic; at < bytes.size();) {
        const size_t end = bytes.find('\0', at);
        if (end == std::string::npos) return {};  // every word ends with its 0
        words.push_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    words.insert(words.begin(), "");  // a request may hold no words: keep it non-empty
    return words;
}

}  // namespace

InstanceChannel::~InstanceChannel() {
    close(mSocket);
    // Closing a Unix socket leaves its name in the folder, so the name is removed separately.
    unlink(mPath.c_str());
}

std::string InstanceChannel::SocketPath(const std::string& inProfile) {
    std::string folder;
    if (!PrivateFolder(folder)) return {};
    return folder + "/" + ProfileKey(inProfile) + ".sock";
}

OSErr InstanceChannel::Send(const std::string& inProfile, const std::vector<std::string>& inWords) {
    const std::string path = SocketPath(inProfile);
    if (path.empty()) return fnfErr;
    const int fd = ConnectTo(path);
    if (fd < 0) return fnfErr;
    std::string request = kRequestMagic;
    for (const std::string& word : inWords) {
        // A 0 inside a word would reach the other side as two words.
        if (word.find('\0') != std::string::npos) {
            close(fd);
            return paramErr;
        }
        request += word;
        request.push_back('\0');
    }
    OSErr result = ioErr;
    // Only the writing half is closed: ReadRequest needs the end of the stream before it parses,
    // and the reply still has to come back on this connection.
    if (WriteAll(fd, request) && shutdown(fd, SHUT_WR) == 0) {
        pollfd wait{fd, POLLIN, 0};
        char reply[3] = {0};
        if (poll(&wait, 1, kReplyWaitMs) > 0 && recv(fd, reply, 2, MSG_WAITALL) == 2 &&
            std::memcmp(reply, "ok", 2) == 0)
            result = noErr;
    }
    close(fd);
    return result;
}

std::unique_ptr<InstanceChannel> InstanceChannel::Listen(const std::string& inProfile, OSErr& outErr) {
    outErr = fnfErr;
    const std::string path = SocketPath(inProfile);
    sockaddr_un address;
    if (!FillAddress(path, address)) return nullptr;
    // Someone answers there: that program runs the profile.
    if (const int other = ConnectTo(path); other >= 0) {
        // The connection was only a test; the other side's Poll sees a request without the magic
        // and drops it.
        close(other);
        outErr = dupFNErr;
        return nullptr;
    }
    unlink(path.c_str());  // left by a program that ended without removing it
    // Non-blocking so that accept4 in Poll returns at once when nobody waits; on Linux the
    // accepted connections do not inherit this.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return nullptr;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || chmod(path.c_str(), 0600) != 0 ||
        listen(fd, 8) != 0) {
        // The old name was just removed, so an address in use means another start bound it in
        // between. errno is read before close can change it.
        outErr = errno == EADDRINUSE ? dupFNErr : ioErr;
        close(fd);
        return nullptr;
    }
    outErr = noErr;
    return std::unique_ptr<InstanceChannel>(new InstanceChannel(fd, path));
}

std::vector<std::vector<std::string>> InstanceChannel::Poll() {
    std::vector<std::vector<std::string>> requests;
    for (;;) {
        const int fd = accept4(mSocket, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) break;  // none waiting
        ucred peer{};
        socklen_t size = sizeof peer;
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid()) {
            std::vector<std::string> words = ReadRequest(fd);
            if (!words.empty()) {
                // "ok" goes out before the caller sees the words: it tells the sender they were
                // received, not that they were carried out.
                WriteAll(fd, "ok");
                words.erase(words.begin());
                requests.push_back(std::move(words));
            }
        }
        close(fd);
    }
    return requests;
}
