/*
 * Keeps resolver answers in one process-wide map behind a single mutex. A caller tries Find first
 * and, on a miss, passes the resolver's list to Store, which turns it into address records for the
 * caller and for the map; Forget removes an entry that proved useless. Expiry is measured on the
 * steady clock, so setting the system time neither prolongs nor shortens an entry's life.
 */
#include "platform/net/DNSCache.h"

#include <netdb.h>

#include <chrono>
#include <cstring>
#include <map>
#include <mutex>

namespace {

// A minute: long enough for a page and what it loads, short enough that a server which moved
// is found again soon.
constexpr auto kKeepFor = std::chrono::seconds(60);
// Names of a session stay few; past this many the oldest are not worth a search.
constexpr size_t kMaxNames = 256;

struct Entry {
    std::vector<DNSCacheAddress> addresses;
    std::chrono::steady_clock::time_point expires;
};

std::mutex sMutex;  // lookups end on the endpoints' threads
bool sEnabled = true;
std::map<std::string, Entry> sEntries;  // by "host port"

// The blank keeps the parts apart: "a1" with "2" and "a" with "12" give different keys.
std::string Key(const std::string& inHost, const std::string& inPort) { return inHost + ' ' + inPort; }

}  // namespace

void DNSCache::SetEnabled(bool inOn) {
    std::lock_guard<std::mutex> lock(sMutex);
    sEnabled = inOn;
    if (!inOn) sEntries.clear();
}

bool DNSCache::IsEnabled() {
    std::lock_guard<std::mutex> lock(sMutex);
    return sEnabled;
}

bool DNSCache::Find(const std::string& inHost, const std::string& inPort, std::vector<DNSCacheAddress>& outAddresses) {
    std::lock_guard<std::mutex> lock(sMutex);
    if (!sEnabled) return false;
    const auto found = sEntries.find(Key(inHost, inPort));
    if (found == sEntries.end()) return false;
    // There is no timer: a stale entry goes when it is next asked for, or when Store needs room.
    if (found->second.expires <= std::chrono::steady_clock::now()) {
        sEntries.erase(found);
        return false;
    }
    outAddresses = found->second.addresses;
    return true;
}

void DNSCache::Store(const std::string& inHost, const std::string& inPort, const addrinfo* inAnswer,
                     std::vector<DNSCacheAddress>& outAddresses) {
    // The caller's copy is made before the cache is consulted, so it is filled even while the
    // cache is off.
    outAddresses.clear();
    for (const addrinfo* at = inAnswer; at != nullptr; at = at->ai_next) {
        if (at->ai_addrlen > sizeof(sockaddr_storage)) continue;
        DNSCacheAddress address;
        address.family = at->ai_family;
        address.socketType = at->ai_socktype;
        address.protocol = at->ai_protocol;
        std::memcpy(&address.address, at->ai_addr, at->ai_addrlen);
        address.length = at->ai_addrlen;
        outAddresses.push_back(address);
    }
    std::lock_guard<std::mutex> lock(sMutex);
    if (!sEnabled || outAddresses.empty()) return;
    const auto now = std::chrono::steady_clock::now();
    if (sEntries.size() >= kMaxNames)
        std::erase_if(sEntries, [&](const auto& entry) { return entry.second.expires <= now; });
    // If the map is still full of fresh names it is emptied whole, which costs only new lookups.
    if (sEntries.size() >= kMaxNames) sEntries.clear();
    sEntries[Key(inHost, inPort)] = Entry{outAddresses, now + kKeepFor};
}

void DNSCache::Forget(const std::string& inHost, const std::string& inPort) {
    std::lock_guard<std::mutex> lock(sMutex);
    sEntries.erase(Key(inHost, inPort));
}
