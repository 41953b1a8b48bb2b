#pragma once

// The plug-in registry: the browser plug-ins found at start-up in the plug-in folders (the
// profile's "tolm/plugins" folder and the "plugins" folder beside the program), the MIME types
// and file extensions each handles, which plug-in currently handles which type (the user's
// choice, kept in Preferences::sPlugins), and the lookups the page, the script engine's
// plug-in lists and the plug-ins page make. Only files from those folders are ever loaded;
// a page can name a type, never a plug-in file.

#include <memory>
#include <string>
#include <vector>

#include "platform/files/FSSpec.h"
#include "platform/toolbox/Types.h"

class Document;
class PluginObject;

struct PluginDescription {
    FSSpec file;                                // the plug-in's shared library
    std::string name;                           // its own name, else its file name
    std::string description;                    // empty when it gave none
    std::vector<std::string> types;             // MIME type of each handled type
    std::vector<std::string> extensions;        // comma-separated extensions, without dots
    std::vector<std::string> typeDescriptions;  // may be empty
    std::vector<uint8_t> enabled;               // 1 while this plug-in handles the type

    UInt16 CountEnabled() const;
};

class Plugins {
public:
    // Scans the plug-in folders and applies the stored choice.
    static void Init();
    // Adds the plug-in in one file (examined in a plug-in host); false when it is none.
    static bool Init(const FSSpec& inFile);
    static void RemoveAll();
    static void Remove(UInt16 inPlugin);
    // Rewrites Preferences::sPlugins from the current flags.
    static void InitPrefs();
    // Applies Preferences::sPlugins to the plug-ins found.
    static void ValidateWithPrefs();
    // Sets a type's flag (inType 0: every type of the plug-in); the changed check boxes as
    // (flag, plug-in, type) triples.
    struct Change {
        bool enabled;
        UInt16 plugin, type;
    };
    static std::vector<Change> UseMIME(UInt16 inPlugin, UInt16 inType, bool inEnable);

    // The plug-in for a content by MIME type, else by the URL's extension; ioType gets the
    // 1-based type index (0 when none).
    static PluginDescription* FindPlugin(const char* inURL, const char* inMIMEType, UInt16* outType);
    // A new instance for the content, its code module loaded; null when none can be made.
    static std::unique_ptr<PluginObject> Create(const char* inURL, const char* inMIMEType, Document* inDocument);

    // Reads a MIME description ("type:ext,ext:description;...") into the plug-in's types.
    static void CheckResources(PluginDescription& ioPlugin, const char* inDescription);

    // The script engine's lists. A built-in type's id is its index (below 0x10000); a
    // plug-in type's is plug-in number * 0x10000 + type index.
    static SInt32 CountMIME();
    static SInt32 GetMIMEID(SInt32 inPosition);
    static SInt32 GetMIMEID(const char* inName);
    static const char* GetMIMEDescription(SInt32 inID);
    static const char* GetMIMEExtensions(SInt32 inID);
    static const char* GetMIMEType(SInt32 inID);
    static SInt32 CountPlugins();
    static SInt32 GetPluginID(SInt32 inPosition);
    static SInt32 GetPluginID(const char* inName);
    static const char* GetPluginName(SInt32 inPlugin);
    static const char* GetPluginDescription(SInt32 inPlugin);
    static std::string GetPluginFileName(SInt32 inPlugin);
    static SInt32 CountPluginMIMETypes(SInt32 inPlugin);
    static SInt32 GetPluginMIMEType(SInt32 inPlugin, SInt32 inPosition);
    // The plug-in number of a plug-in type's id (the id's high half); -1 for a built-in type.
    static SInt32 GetPluginIDForMIME(SInt32 inID);

    // The folders searched, in order.
    static std::vector<FSSpec> GetPluginFolders();

    static std::vector<std::unique_ptr<PluginDescription>> sPluginList;

private:
    static void SearchFolder(const FSSpec& inFolder, int inDepth);
    static PluginDescription* Get(SInt32 inPlugin);
};
