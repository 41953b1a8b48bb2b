#pragma once

// A stand-in for what the URL code asks of other subsystems (disk cache, name lookup,
// plug-ins), answering from tables the test fills; tag names come from the real element list. Constructing one
// installs it; destroying it puts the defaults back.

#include "net/url/URLServices.h"

#include <map>
#include <set>
#include <string>

class FakeNetURLServices : public URLServices {
public:
    FakeNetURLServices();
    ~FakeNetURLServices() override;

    std::string SpecialCompletionHost() override { return specialCompletionHost; }
    bool CacheContains(const char* url, const char* post) override;
    bool CacheFile(const char* url, const char* post, std::string& path) override;
    bool ResolveHostName(std::string& name) override;
    bool PluginTypeForFileName(const char* name, std::string& type) override;
    bool PluginHandlesType(const char* type) override;
    // The document tree's own vocabulary.
    bool IsMarkupTagName(const char* name) override;

    std::string specialCompletionHost = "tolm.localhost";
    std::map<std::string, std::string> cachedFiles;  // URL text to data file
    // Names that resolve (lower case), with the name the lookup leaves (empty: unchanged).
    std::map<std::string, std::string> resolvableNames;
    std::map<std::string, std::string> pluginExtensions;  // lower-case extension to type
    std::set<std::string> pluginTypes;
};
