/*
 * Answers host name questions through the system resolver, and finds the local address through the
 * routing of a datagram socket. Both lookups hold a StUnlockBaton just for the getaddrinfo call,
 * which can block, and look at the result after that scope ends. Addresses leave here in host byte
 * order, and an output is written only on success.
 */
#include "platform/net/NameLookup.h"

#include "platform/framework/StUnlockBaton.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

bool LookupIPv4Address(const char* inHost, UInt32& outAddress) {
    if (!inHost || !*inHost) return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int result = 0;
    {
        StUnlockBaton unlocked;
        result = getaddrinfo(inHost, nullptr, &hints, &found);
    }
    if (result != 0 || !found) return false;
    outAddress = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(found);
    return true;
}

bool LookupHostName(const char* inHost) {
    if (!inHost || !*inHost) return false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int result = 0;
    {
        StUnlockBaton unlocked;
        result = getaddrinfo(inHost, nullptr, &hints, &found);
    }
    if (found) freeaddrinfo(found);
    return result == 0 && found;
}

bool GetLocalIPv4Address(UInt32& outAddress) {
    // Connecting a datagram socket only chooses the route and the local address.
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(53);
    remote.sin_addr.s_addr = htonl(0xC0000201);  // 192.0.2.1, a documentation address
    sockaddr_in local{};
    socklen_t size = sizeof local;
    // getsockname has an address to report only once connect has picked the route, so it runs
    // second.
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0 &&
                    getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) == 0;
    close(fd);
    if (ok) outAddress = ntohl(local.sin_addr.s_addr);
    return ok;
}
