/*
 * Holds the one pointer through which URL code reaches other subsystems, with a default object
 * whose lookups all answer false while nothing is installed.
 */
#include "net/url/URLServices.h"

namespace {

URLServices& DefaultServices() {
    static URLServices sDefault;
    return sDefault;
}

URLServices* sInstalled = nullptr;

}  // namespace

URLServices::~URLServices() = default;

// A loopback name: the word never sends anyone to a host the program does not control.
std::string URLServices::SpecialCompletionHost() { return "tolm.localhost"; }

bool URLServices::CacheContains(const char*, const char*) { return false; }

bool URLServices::CacheFile(const char*, const char*, std::string&) { return false; }

bool URLServices::ResolveHostName(std::string&) { return false; }

bool URLServices::PluginTypeForFileName(const char*, std::string&) { return false; }

bool URLServices::PluginHandlesType(const char*) { return false; }

bool URLServices::IsMarkupTagName(const char*) { return false; }

URLServices& GetURLServices() { return sInstalled ? *sInstalled : DefaultServices(); }

// The previous object is not deleted. An installed one must outlive its use here, so its owner
// passes null or a successor before destroying it.
void SetURLServices(URLServices* services) { sInstalled = services; }
