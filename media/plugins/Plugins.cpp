/*
 * Finds plug-ins at start-up, records which MIME types and extensions they handle, and answers who
 * handles what from then on. Init scans the folders, Init(file) adds a description for a library
 * that names some type, and ValidateWithPrefs sets the type flags before the lookups are hooked
 * into the rest of the browser. The shared state is sPluginList: a plug-in's number is its index
 * plus one and a type's likewise, so removing an entry renumbers those after it. FindPlugin picks
 * by type or extension, and Create builds an instance from its choice.
 */
#include "media/plugins/Plugins.h"

#include <algorithm>

#include "document/controller/DocumentSetup.h"
#include "document/controller/PluginScripting.h"
#include "foundation/cstringtools.h"
#include "foundation/StringList.h"
#include "foundation/settings/Preferences.h"
#include "media/plugins/PluginHandler.h"
#include "media/plugins/PluginObject.h"
#include "media/plugins/PluginScriptCalls.h"
#include "net/url/CURL.h"
#include "platform/files/Files.h"
#include "platform/files/ProfileFolders.h"
#include "platform/services/FileSystemServices.h"

std::vector<std::unique_ptr<PluginDescription>> Plugins::sPluginList;

namespace {

// The browser's own types, ids 0 to 6 of the script engine's MIME-type list.
struct BuiltInType {
    const char* type;
    const char* extensions;
};
// The order is part of the contract: an entry's index is the id handed to scripts, so image/gif is
// 2.
constexpr BuiltInType kBuiltInTypes[] = {
    {"text/html", "htm,html,shtml"},
    {"text/plain", "txt,text"},
    {"image/gif", "gif"},
    {"image/jpeg", "jpg,jpeg"},
    {"image/png", "png"},
    {"image/xbm", "xbm"},
    {"text/css", "css"},
};
constexpr SInt32 kBuiltInCount = SInt32(std::size(kBuiltInTypes));

// The folders are searched this deep.
constexpr int kSearchDepth = 5;
// At most this many type flags are stored for one plug-in.
constexpr size_t kMaxStoredTypes = 255;

bool EqualNoCase(const std::string& inA, const char* inB) { return inB && stricmp(inA.c_str(), inB) == 0; }

std::string Upper(std::string inText) {
    for (char& c : inText)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return inText;
}

// At least one character must come before the ending: "a.so" passes, while ".so" and "a.so.1" do
// not.
bool IsSharedLibraryName(const std::string& inName) {
    return inName.size() > 3 && inName.compare(inName.size() - 3, 3, ".so") == 0;
}

bool HandlesType(const char* inType) { return Plugins::FindPlugin(nullptr, inType, nullptr) != nullptr; }

// With no MIME type given, FindPlugin goes by the extension. The result can be true with an empty
// outType, because a plug-in may list extensions without a type.
bool TypeForFileName(const char* inName, std::string& outType) {
    UInt16 type = 0;
    const PluginDescription* plugin = Plugins::FindPlugin(inName, nullptr, &type);
    if (!plugin) return false;
    outType = type >= 1 && type <= plugin->types.size() ? plugin->types[type - 1] : std::string();
    return true;
}

// DocumentSetup is given the address of this table, so it needs static storage.
constexpr DocumentSetup::PluginTypes kPluginTypes{HandlesType, TypeForFileName};

}  // namespace

UInt16 PluginDescription::CountEnabled() const { return UInt16(std::count(enabled.begin(), enabled.end(), 1)); }

// The profile's folder comes first, so its plug-ins get the lower numbers and are met first by the
// lookups. A folder that does not exist is left out.
std::vector<FSSpec> Plugins::GetPluginFolders() {
    std::vector<FSSpec> folders;
    FSSpec support;
    if (FindProfileFolder(ProfileFolder::ApplicationSupport, false, &support) == noErr) {
        // The user's own folder counts only while nobody else can write to it.
        const FSSpec folder = support.MakeChild("tolm/plugins");
        if (FSpIsFolder(folder) && IsUserOwnedAndUnshared(folder, true)) folders.push_back(folder);
    }
    FSSpec program;
    if (!UsesSingleProfileFolder() && GetApplicationFolder(&program) == noErr) {
        const FSSpec folder = program.MakeChild("plugins");
        if (FSpIsFolder(folder)) folders.push_back(folder);
    }
    return folders;
}

void Plugins::Init() {
    const std::vector<FSSpec> folders = GetPluginFolders();
    for (const FSSpec& folder : folders) SearchFolder(folder, kSearchDepth);
    // Without a folder there is nothing the stored flags could apply to; the hooks below are set
    // all the same.
    if (!folders.empty()) ValidateWithPrefs();
    // Files and responses of the plug-ins' types are theirs from now on, and a Java plug-in
    // lets applets run.
    DocumentSetup::SetPluginTypes(&kPluginTypes);
    Preferences::sPluginHandlesTypeHook = HandlesType;
    SetPluginScripting(&PluginScriptCalls());
}

// Depth counts down from 5: at 0 the libraries in a folder are still taken, but its subfolders are
// not entered. An unreadable folder is skipped without ending the search.
void Plugins::SearchFolder(const FSSpec& inFolder, int inDepth) {
    std::vector<std::string> names;
    if (FSpGetFolderItems(inFolder, names) != noErr) return;
    for (const std::string& name : names) {
        FSSpec item = inFolder.MakeChild(name);
        if (FSpIsFolder(item)) {
            if (inDepth > 0) SearchFolder(item, inDepth - 1);
        } else if (IsSharedLibraryName(name)) {
            (void)Init(item);
        }
    }
}

bool Plugins::Init(const FSSpec& inFile) {
    std::string name, description, types;
    if (!PluginHandler::Describe(inFile, name, description, types)) return false;
    auto plugin = std::make_unique<PluginDescription>();
    plugin->file = inFile;
    // The types decide whether the file is listed at all, so they are read before the description
    // joins the list; a library that names none is dropped.
    CheckResources(*plugin, types.c_str());
    if (plugin->types.empty()) return false;
    plugin->name = name.empty() ? inFile.GetName() : name;
    plugin->description = description;
    sPluginList.push_back(std::move(plugin));
    return true;
}

// Appends to four parallel vectors, which must stay equally long because a single index is used
// across them. "audio/x-a:aa,ab:Sound;video/x-b" gives two entries: the first has extensions
// "aa,ab" and description "Sound", the second has a type and two empty texts.
void Plugins::CheckResources(PluginDescription& ioPlugin, const char* inDescription) {
    std::string_view rest = inDescription ? inDescription : "";
    // Stored texts are limited to 255 characters.
    auto cut = [](std::string_view inText) { return std::string(inText.substr(0, 255)); };
    while (!rest.empty()) {
        // Without a further semicolon, find gives npos and min turns it into the remaining length,
        // so the last entry needs no terminator.
        const size_t end = std::min(rest.find(';'), rest.size());
        std::string_view entry = rest.substr(0, end);
        rest = end < rest.size() ? rest.substr(end + 1) : std::string_view();
        std::string_view type, extensions, description;
        const size_t first = entry.find(':');
        type = entry.substr(0, first);
        if (first != std::string_view::npos) {
            std::string_view after = entry.substr(first + 1);
            const size_t second = after.find(':');
            extensions = after.substr(0, second);
            // Just the first two colons separate; later ones stay in the description.
            if (second != std::string_view::npos) description = after.substr(second + 1);
        }
        // An entry with extensions but no type is kept, since it can still be found by extension.
        if (type.empty() && extensions.empty()) continue;
        ioPlugin.types.push_back(cut(type));
        ioPlugin.extensions.push_back(cut(extensions));
        ioPlugin.typeDescriptions.push_back(cut(description));
        ioPlugin.enabled.push_back(1);
    }
}

// The type hooks go first, so that nobody looks up types through them while the list is being
// emptied.
void Plugins::RemoveAll() {
    DocumentSetup::SetPluginTypes(nullptr);
    Preferences::sPluginHandlesTypeHook = nullptr;
    while (!sPluginList.empty()) Remove(1);
}

// Takes a plug-in number from 1; 0 or one past the end does nothing. Numbers and type ids of the
// plug-ins after it shift down, so ids fetched earlier no longer fit.
void Plugins::Remove(UInt16 inPlugin) {
    if (inPlugin >= 1 && inPlugin <= sPluginList.size()) sPluginList.erase(sPluginList.begin() + (inPlugin - 1));
}

// A plug-in "Foo" with three types, the second one off, is stored as "Foo101". ValidateWithPrefs
// relies on this form and on the same limit of 255 flags.
void Plugins::InitPrefs() {
    Preferences::sPlugins.RemoveAll();
    for (const auto& plugin : sPluginList) {
        std::string entry = plugin->name;
        for (size_t i = 0; i < plugin->enabled.size() && i < kMaxStoredTypes; ++i)
            entry += plugin->enabled[i] ? '1' : '0';
        Preferences::sPlugins.Add(entry.c_str());
    }
}

void Plugins::ValidateWithPrefs() {
    // A stored entry is the plug-in's name followed by one flag per type.
    std::vector<bool> matched(sPluginList.size(), false);
    for (UInt16 i = 1; i <= Preferences::sPlugins.Count(); ++i) {
        const char* stored = Preferences::sPlugins.Get(i);
        if (!stored) continue;
        const std::string entry(stored);
        for (size_t p = 0; p < sPluginList.size(); ++p) {
            PluginDescription& plugin = *sPluginList[p];
            // An entry fits when its length is the name's plus one per type: "Foo" with 3 types
            // needs 6 characters. A plug-in whose number of types has changed therefore counts as
            // new.
            const size_t count = std::min(plugin.types.size(), kMaxStoredTypes);
            // A plug-in takes one entry and an entry serves one plug-in, so two plug-ins with the
            // same name and type count get their entries in list order.
            if (matched[p] || entry.size() != plugin.name.size() + count) continue;
            if (entry.compare(0, std::min<size_t>(plugin.name.size(), 250), plugin.name, 0, 250) != 0) continue;
            const std::string flags = entry.substr(plugin.name.size());
            // The length can fit by chance; a tail that is not all flags shows that the entry
            // belongs to something else.
            if (flags.find_first_not_of("01") != std::string::npos) continue;
            // Types past the 255th have no stored flag and keep the 1 that CheckResources gave
            // them.
            for (size_t t = 0; t < count; ++t) plugin.enabled[t] = flags[t] == '1';
            matched[p] = true;
            break;
        }
    }
    // A new plug-in gives way to any other that already handles one of its types.
    for (size_t p = 0; p < sPluginList.size(); ++p) {
        // The flags change as this pass goes along. If new plug-ins A and B both list one type, A
        // comes first, sees B's flag and drops its own; B then finds A's flag off and keeps the
        // type.
        if (matched[p]) continue;
        PluginDescription& plugin = *sPluginList[p];
        for (size_t t = 0; t < plugin.types.size(); ++t) {
            if (!plugin.enabled[t]) continue;
            for (size_t o = 0; o < sPluginList.size() && plugin.enabled[t]; ++o) {
                if (o == p) continue;
                const PluginDescription& other = *sPluginList[o];
                for (size_t u = 0; u < other.types.size(); ++u)
                    if (other.enabled[u] && EqualNoCase(other.types[u], plugin.types[t].c_str())) plugin.enabled[t] = 0;
            }
        }
    }
}

// A change with type 0 stands for the plug-in as a whole. An unknown plug-in or type number yields
// no changes and alters nothing.
std::vector<Plugins::Change> Plugins::UseMIME(UInt16 inPlugin, UInt16 inType, bool inEnable) {
    std::vector<Change> changes;
    PluginDescription* plugin = Get(inPlugin);
    if (!plugin || inType > plugin->types.size()) return changes;
    // Enabling a type takes it from every other plug-in.
    auto takeFromOthers = [&](const std::string& inName) {
        for (size_t o = 0; o < sPluginList.size(); ++o) {
            PluginDescription& other = *sPluginList[o];
            if (&other == plugin) continue;
            bool changed = false;
            for (size_t u = 0; u < other.types.size(); ++u) {
                if (!EqualNoCase(other.types[u], inName.c_str())) continue;
                other.enabled[u] = 0;
                changes.push_back({false, UInt16(o + 1), UInt16(u + 1)});
                changed = true;
            }
            // Losing its last type switches the other plug-in off as a whole, which is reported as
            // well.
            if (changed && other.CountEnabled() == 0) changes.push_back({false, UInt16(o + 1), 0});
        }
    };
    if (inType >= 1) {
        plugin->enabled[inType - 1] = inEnable;
        // Reports the whole plug-in's state after the change: it stays true while some other type
        // is still enabled.
        changes.push_back({plugin->CountEnabled() > 0, inPlugin, 0});
        if (inEnable) takeFromOthers(plugin->types[inType - 1]);
    } else if (inEnable) {
        for (size_t t = 0; t < plugin->types.size(); ++t) {
            // Types that are already on are passed over: they are neither reported nor taken from
            // others again.
            if (plugin->enabled[t]) continue;
            plugin->enabled[t] = 1;
            changes.push_back({true, inPlugin, UInt16(t + 1)});
            takeFromOthers(plugin->types[t]);
        }
    } else {
        for (size_t t = 0; t < plugin->types.size(); ++t) {
            plugin->enabled[t] = 0;
            changes.push_back({false, inPlugin, UInt16(t + 1)});
        }
    }
    return changes;
}

PluginDescription* Plugins::FindPlugin(const char* inURL, const char* inMIMEType, UInt16* outType) {
    if (outType) *outType = 0;
    std::string type = inMIMEType ? inMIMEType : "";
    // Parameters do not take part in the comparison: "audio/x-a ; rate=8" is looked up as
    // "audio/x-a".
    if (const size_t semicolon = type.find(';'); semicolon != std::string::npos) {
        type.resize(semicolon);
        while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.pop_back();
    }
    // A given type decides alone: if no plug-in has it enabled, the URL's extension is not tried.
    // Among several matches the first in list order wins.
    if (!type.empty()) {
        for (const auto& plugin : sPluginList)
            for (size_t t = 0; t < plugin->types.size(); ++t)
                if (plugin->enabled[t] && EqualNoCase(plugin->types[t], type.c_str())) {
                    if (outType) *outType = UInt16(t + 1);
                    return plugin.get();
                }
        return nullptr;
    }
    if (!inURL || !*inURL) return nullptr;
    Str255 file{};
    CURL::GetFile(inURL, file);
    // A Str255 holds its length in byte 0 and its text from byte 1.
    std::string name(reinterpret_cast<const char*>(file + 1), file[0]);
    if (name.empty()) name = std::string(inURL).substr(0, 255);
    const size_t dot = name.rfind('.');
    // A slash after the last dot means that the dot belongs to a folder, as in "a.b/c", so there
    // is no extension.
    if (dot == std::string::npos || name.find('/', dot) != std::string::npos) return nullptr;
    // Commas around both sides make the search match whole extensions: ",MP," is not found in
    // ",MP3,MPA,", while ",MPA," is.
    const std::string extension = "," + Upper(name.substr(dot + 1)) + ",";
    // A name ending in a dot stops here; ",," would otherwise match any type whose extension list
    // is empty.
    if (extension == ",,") return nullptr;
    for (const auto& plugin : sPluginList)
        for (size_t t = 0; t < plugin->types.size(); ++t)
            if (plugin->enabled[t] && ("," + Upper(plugin->extensions[t]) + ",").find(extension) != std::string::npos) {
                if (outType) *outType = UInt16(t + 1);
                return plugin.get();
            }
    return nullptr;
}

std::unique_ptr<PluginObject> Plugins::Create(const char* inURL, const char* inMIMEType, Document* inDocument) {
    UInt16 type = 0;
    PluginDescription* plugin = FindPlugin(inURL, inMIMEType, &type);
    if (!plugin) return nullptr;
    // A module already present for the file is used again, so instances of one plug-in can share
    // it.
    PluginHandler* module = PluginHandler::Find(plugin->file);
    if (!module) module = new PluginHandler(plugin->file);
    (void)module->InitCodeResource();
    // The running state decides, not the result of the call above. A module that did not come up
    // is given back and the caller gets null.
    if (!module->IsRunning()) {
        if (module->HasUsers()) module->CloseCodeResource();
        module->Release();
        return nullptr;
    }
    auto instance = std::make_unique<PluginObject>(module, inURL);
    instance->SetDocument(inDocument);
    // FindPlugin sets the index to 1 or more whenever it returns a plug-in, so the subtraction
    // holds. The instance gets the type as the plug-in spells it, not as the page did.
    instance->SetMime(plugin->types[type - 1].c_str());
    return instance;
}

// ---- The script engine's lists ----

PluginDescription* Plugins::Get(SInt32 inPlugin) {
    return inPlugin >= 1 && size_t(inPlugin) <= sPluginList.size() ? sPluginList[size_t(inPlugin - 1)].get() : nullptr;
}

// Gives the range for GetMIMEID by position: built-in types first, then the enabled plug-in types.
SInt32 Plugins::CountMIME() {
    SInt32 count = kBuiltInCount;
    for (const auto& plugin : sPluginList) count += plugin->CountEnabled();
    return count;
}

SInt32 Plugins::GetMIMEID(SInt32 inPosition) {
    if (inPosition < 0) return -1;
    if (inPosition < kBuiltInCount) return inPosition;
    // The countdown below runs on enabled types alone. Position 7 is the first of them; if that is
    // type 3 of plug-in 2, its id is 0x20003.
    SInt32 n = inPosition - kBuiltInCount;
    for (size_t p = 0; p < sPluginList.size(); ++p)
        for (size_t t = 0; t < sPluginList[p]->types.size(); ++t)
            if (sPluginList[p]->enabled[t] && n-- == 0) return SInt32((p + 1) << 16 | (t + 1));
    return -1;
}

// Plug-ins are asked before the built-in table, so a plug-in that has taken over "image/png" is
// the one reported.
SInt32 Plugins::GetMIMEID(const char* inName) {
    if (!inName) return -1;
    for (size_t p = 0; p < sPluginList.size(); ++p)
        for (size_t t = 0; t < sPluginList[p]->types.size(); ++t)
            if (sPluginList[p]->enabled[t] && EqualNoCase(sPluginList[p]->types[t], inName))
                return SInt32((p + 1) << 16 | (t + 1));
    for (SInt32 i = 0; i < kBuiltInCount; ++i)
        if (stricmp(kBuiltInTypes[i].type, inName) == 0) return i;
    return -1;
}

namespace {

// The plug-in type an id above 0xFFFF names, while it is enabled: (plug-in, type index).
std::pair<PluginDescription*, size_t> PluginType(SInt32 inID) {
    if (inID <= 0xFFFF) return {nullptr, 0};
    const SInt32 plugin = inID >> 16, type = inID & 0xFFFF;
    if (plugin < 1 || size_t(plugin) > Plugins::sPluginList.size()) return {nullptr, 0};
    PluginDescription* description = Plugins::sPluginList[size_t(plugin - 1)].get();
    if (type < 1 || size_t(type) > description->types.size() || !description->enabled[size_t(type - 1)])
        return {nullptr, 0};
    return {description, size_t(type - 1)};
}

}  // namespace

// Built-in types have no description and give null. The returned text belongs to the plug-in's
// entry and lasts no longer than that.
const char* Plugins::GetMIMEDescription(SInt32 inID) {
    auto [plugin, type] = PluginType(inID);
    return plugin ? plugin->typeDescriptions[type].c_str() : nullptr;
}

const char* Plugins::GetMIMEExtensions(SInt32 inID) {
    if (inID > 0xFFFF) {
        auto [plugin, type] = PluginType(inID);
        return plugin ? plugin->extensions[type].c_str() : nullptr;
    }
    return inID >= 0 && inID < kBuiltInCount ? kBuiltInTypes[inID].extensions : nullptr;
}

const char* Plugins::GetMIMEType(SInt32 inID) {
    if (inID > 0xFFFF) {
        auto [plugin, type] = PluginType(inID);
        return plugin ? plugin->types[type].c_str() : nullptr;
    }
    return inID >= 0 && inID < kBuiltInCount ? kBuiltInTypes[inID].type : nullptr;
}

// Plug-ins with all types off are not counted, which agrees with the positions GetPluginID takes.
SInt32 Plugins::CountPlugins() {
    return SInt32(std::count_if(sPluginList.begin(), sPluginList.end(),
                                [](const auto& plugin) { return plugin->CountEnabled() > 0; }));
}

// Turns a position among the enabled plug-ins into a plug-in number: if plug-in 1 has all types
// off, position 0 gives 2.
SInt32 Plugins::GetPluginID(SInt32 inPosition) {
    SInt32 n = inPosition;
    for (size_t p = 0; p < sPluginList.size(); ++p)
        if (sPluginList[p]->CountEnabled() > 0 && n-- == 0) return SInt32(p + 1);
    return -1;
}

// A null name matches nothing and gives -1.
SInt32 Plugins::GetPluginID(const char* inName) {
    for (size_t p = 0; p < sPluginList.size(); ++p)
        if (sPluginList[p]->CountEnabled() > 0 && EqualNoCase(sPluginList[p]->name, inName)) return SInt32(p + 1);
    return -1;
}

const char* Plugins::GetPluginName(SInt32 inPlugin) {
    PluginDescription* plugin = Get(inPlugin);
    return plugin ? plugin->name.c_str() : nullptr;
}

// An empty description is reported as null, like an unknown plug-in.
const char* Plugins::GetPluginDescription(SInt32 inPlugin) {
    PluginDescription* plugin = Get(inPlugin);
    return plugin && !plugin->description.empty() ? plugin->description.c_str() : nullptr;
}

std::string Plugins::GetPluginFileName(SInt32 inPlugin) {
    PluginDescription* plugin = Get(inPlugin);
    return plugin ? plugin->file.GetName() : std::string();
}

SInt32 Plugins::CountPluginMIMETypes(SInt32 inPlugin) {
    PluginDescription* plugin = Get(inPlugin);
    return plugin ? plugin->CountEnabled() : 0;
}

// Positions count from 0 over the enabled types. With flags 0, 1, 1 in plug-in 1, position 1 is
// the third type, id 0x10003.
SInt32 Plugins::GetPluginMIMEType(SInt32 inPlugin, SInt32 inPosition) {
    PluginDescription* plugin = Get(inPlugin);
    if (!plugin) return -1;
    SInt32 n = inPosition;
    for (size_t t = 0; t < plugin->types.size(); ++t)
        if (plugin->enabled[t] && n-- == 0) return SInt32(inPlugin << 16 | SInt32(t + 1));
    return -1;
}

SInt32 Plugins::GetPluginIDForMIME(SInt32 inID) { return inID > 0xFFFF ? inID >> 16 : -1; }
