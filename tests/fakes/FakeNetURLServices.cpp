/*
 * Answers the URL code's questions by table lookup: a miss returns false and leaves the output
 * argument as it was. Host names, file extensions and plug-in types are lower-cased before the
 * lookup, so their table keys must be lower case, while cache URLs must match exactly and posted
 * data plays no part.
 */
#include "tests/fakes/FakeNetURLServices.h"

#include "document/tree/parser/ElementList.h"

#include <algorithm>
#include <cctype>

namespace {

std::string Lower(std::string s) {
    // The unsigned char parameter matters: std::tolower is undefined for the negative values a
    // plain char can hold.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

}  // namespace

FakeNetURLServices::FakeNetURLServices() { SetURLServices(this); }

FakeNetURLServices::~FakeNetURLServices() { SetURLServices(nullptr); }

bool FakeNetURLServices::CacheContains(const char* url, const char* /*post*/) {
    return url && cachedFiles.count(url) != 0;
}

bool FakeNetURLServices::CacheFile(const char* url, const char* /*post*/, std::string& path) {
    if (!url) return false;
    const auto it = cachedFiles.find(url);
    if (it == cachedFiles.end()) return false;
    path = it->second;
    return true;
}

bool FakeNetURLServices::ResolveHostName(std::string& name) {
    const auto it = resolvableNames.find(Lower(name));
    if (it == resolvableNames.end()) return false;
    if (!it->second.empty()) name = it->second;
    return true;
}

bool FakeNetURLServices::PluginTypeForFileName(const char* name, std::string& type) {
    const std::string n = name ? name : "";
    // The last dot decides: "a.tar.GZ" is looked up as "gz".
    const size_t dot = n.rfind('.');
    if (dot == std::string::npos) return false;
    const auto it = pluginExtensions.find(Lower(n.substr(dot + 1)));
    if (it == pluginExtensions.end()) return false;
    type = it->second;
    return true;
}

bool FakeNetURLServices::PluginHandlesType(const char* type) { return type && pluginTypes.count(Lower(type)) != 0; }

bool FakeNetURLServices::IsMarkupTagName(const char* name) { return name && ElementList::FindTag(name, 0) != 0; }
