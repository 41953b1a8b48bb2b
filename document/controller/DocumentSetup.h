#pragma once

#include <string>

// What page documents need from program start to quit: the network error collector they
// report to, the URL code's knowledge of the markup vocabulary (the content sniffer asks it
// which names are tags), layout's maker of the boxes elements get from their display, and the shared cache of text styles. The program calls Initialize before it opens its first page and
// Finalize after the last document is gone; tools that load pages do the same.

class DocumentSetup {
public:
    static void Initialize();
    static void Finalize();

    // The installed plug-ins' answers to the URL code's questions (the types of files and
    // responses a plug-in shows), given by the plug-in registry; without them no plug-in
    // claims anything.
    struct PluginTypes {
        bool (*handlesType)(const char* type);
        // The type of the plug-in that claims a file name; false when none does.
        bool (*typeForFileName)(const char* name, std::string& type);
    };
    static void SetPluginTypes(const PluginTypes* types);
};

// What loading pages needs while pages are shown, as one scope: DocumentSetup, the load
// scheduler and its request helper. The program (or a tool, or a test) keeps one while it has
// page documents; at the end of the last scope alive the running loads are let finish for a
// few seconds and everything is stopped. Scopes nest: only the outermost starts and stops.
class PageLoadingScope {
public:
    PageLoadingScope();
    ~PageLoadingScope();
    PageLoadingScope(const PageLoadingScope&) = delete;
    PageLoadingScope& operator=(const PageLoadingScope&) = delete;
};
