#pragma once

// What the network benchmarks share: a free loopback port for the servers they start, and big
// files that both clients read from the page cache.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/toolbox/Types.h"

// A port of 127.0.0.1 nothing listens on now (the system's choice for a socket bound to 0).
inline UInt16 FreeLoopbackPort() {
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
    close(probe);
    return ntohs(address.sin_port);
}

// A file of `size` zero bytes, read through once: the first read of a sparse file has the
// kernel fill its pages, which would be charged to whichever client ran first.
inline void MakeCachedFile(const std::string& path, long long size) {
    std::filesystem::resize_file((std::ofstream(path), path), std::uintmax_t(size));
    std::ifstream warm(path, std::ios::binary);
    std::vector<char> block(1 << 20);
    while (warm.read(block.data(), std::streamsize(block.size())) || warm.gcount() > 0) {}
}
