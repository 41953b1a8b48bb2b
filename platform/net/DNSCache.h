#pragma once

// The name cache: the addresses a host name resolved to, kept for a minute, so that the many
// connections of one page (its pictures, style sheets and scripts) ask the resolver once.
// The settings switch it on and off (Preferences::SetDNSCache); switching it off forgets
// what it holds. Failed lookups are never kept: a name that did not resolve is asked again.

#include <sys/socket.h>

#include <string>
#include <vector>

struct addrinfo;

// One address of a name, as getaddrinfo gave it.
struct DNSCacheAddress {
    int family = 0;
    int socketType = 0;
    int protocol = 0;
    sockaddr_storage address{};
    socklen_t length = 0;
};

class DNSCache {
public:
    static void SetEnabled(bool inOn);
    static bool IsEnabled();
    // The addresses of host and port while they are fresh; false when none are kept.
    static bool Find(const std::string& inHost, const std::string& inPort, std::vector<DNSCacheAddress>& outAddresses);
    // Keeps the answer of a lookup (when the cache is on) and copies it out.
    static void Store(const std::string& inHost, const std::string& inPort, const addrinfo* inAnswer,
                      std::vector<DNSCacheAddress>& outAddresses);
    // Drops the addresses of host and port (none of them could be reached).
    static void Forget(const std::string& inHost, const std::string& inPort);
};
