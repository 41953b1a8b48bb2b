#pragma once

// What the URL value and the media-type rules ask of subsystems that are started after them or
// stand above them: the disk cache, the name lookup, the plug-in registry and the markup
// vocabulary of the document tree. One object answers all of them; the program installs the
// real one as each subsystem starts, and tests install their own. Settings are read from
// Preferences.
//
// Until a subsystem is there the default answers are the honest ones for its absence: nothing
// is cached, no plug-in is installed, no name resolves, no tag name is known (so the content
// sniffer counts only "<!" as markup).

#include <string>

class URLServices {
public:
    virtual ~URLServices();

    // The host that the completion word "tolm" stands for.
    virtual std::string SpecialCompletionHost();
    // Whether the disk cache holds a response for the URL text and POST body.
    virtual bool CacheContains(const char* url, const char* post);
    // The disk cache's data file for the URL text and POST body; false when not cached.
    virtual bool CacheFile(const char* url, const char* post, std::string& path);
    // Looks the host name up; false when it does not resolve or there is no resolver. The
    // lookup may replace the name by the one it found.
    virtual bool ResolveHostName(std::string& name);
    // The media type of the plug-in that claims a file name: false when none claims it;
    // true with an empty type when the claiming plug-in has no type at the index it names.
    virtual bool PluginTypeForFileName(const char* name, std::string& type);
    // Whether an installed plug-in handles a media type.
    virtual bool PluginHandlesType(const char* type);
    // Whether a name (as written after "<", any case) is a tag of the markup vocabulary.
    virtual bool IsMarkupTagName(const char* name);
};

// The services in use; never null.
URLServices& GetURLServices();
// Installs services (null puts back the defaults); the caller keeps ownership.
void SetURLServices(URLServices* services);
