// Import of other browsers' bookmarks: at the first start (when the bookmark file is empty),
// on the import command and for a file the user opens or drops.
//
// Where the browsers of a Linux user keep bookmark files, searched in this order (the home
// folder is $HOME):
//   Firefox        ~/.mozilla/firefox/<profile>/bookmarks.html   (the HTML export it keeps)
//   SeaMonkey      ~/.mozilla/seamonkey/<profile>/bookmarks.html
//   Chromium       ~/.config/chromium/<profile>/Bookmarks          (JSON)
//   Google Chrome  ~/.config/google-chrome/<profile>/Bookmarks
//   Opera          ~/.opera/bookmarks.adr                        (the hotlist text)
// Firefox keeps its bookmarks in a database and writes bookmarks.html only when asked to; the
// user can export one and open it.
// A folder of profiles may give several sources of the same name, one per profile.

#include "userdata/bookmarks/GlobalHotlist.h"

#include "platform/files/Files.h"
#include "platform/toolbox/PString.h"
#include "platform/toolbox/Resources.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {

constexpr SInt16 kDefaultBookmarks = 140;

struct SourceRow {
    const char* path;  // below the home folder
    const char* name;
    bool profiles;  // path is a folder of profiles, each holding file
    const char* file;
};

constexpr SourceRow kSources[] = {
    {".mozilla/firefox", "Firefox", true, "bookmarks.html"},
    {".mozilla/seamonkey", "SeaMonkey", true, "bookmarks.html"},
    {".config/chromium", "Chromium", true, "Bookmarks"},
    {".config/google-chrome", "Google Chrome", true, "Bookmarks"},
    {".opera/bookmarks.adr", "Opera", false, nullptr},
};

}  // namespace

GlobalHotlist::ImportChooser GlobalHotlist::sImportChooser = nullptr;

std::vector<GlobalHotlist::ImportSource> GlobalHotlist::FindImportSources() {
    std::vector<ImportSource> sources;
    const char* home = std::getenv("HOME");
    if (!home || !*home) return sources;
    const std::filesystem::path base(home);
    for (const SourceRow& row : kSources) {
        std::error_code error;
        const std::filesystem::path path = base / row.path;
        if (!row.profiles) {
            if (std::filesystem::is_regular_file(path, error)) sources.push_back({path.string(), row.name});
            continue;
        }
        std::vector<std::filesystem::path> profiles;
        for (std::filesystem::directory_iterator it(path, error), end; !error && it != end; it.increment(error))
            if (it->is_directory(error)) profiles.push_back(it->path());
        std::sort(profiles.begin(), profiles.end());  // a stable order, whatever the file system gives
        for (const auto& profile : profiles)
            if (std::filesystem::is_regular_file(profile / row.file, error))
                sources.push_back({(profile / row.file).string(), row.name});
    }
    return sources;
}

bool GlobalHotlist::CopyImportData(std::string& data, unsigned char* source, bool inCommand) {
    data.clear();
    if (source) source[0] = 0;
    const std::vector<ImportSource> sources = FindImportSources();
    SInt32 chosen = sources.empty() ? -1 : 0;
    if (!sources.empty() && sImportChooser) chosen = sImportChooser(sources);
    if (chosen >= 0 && size_t(chosen) < sources.size()) {
        FSSpec file(sources[size_t(chosen)].path);
        Boolean isFolder = false, wasAlias = false;
        (void)ResolveAliasFile(&file, true, &isFolder, &wasAlias);
        (void)ReadWholeFile(file, data);  // a file that fails part way still gives what it read
        if (source) SetPString(source, sources[size_t(chosen)].name);
        return true;
    }
    if (inCommand) return false;  // the command then asks for a file instead
    // The first start falls back to the built-in list.
    std::string_view builtIn;
    if (!GetTextResource(kDefaultBookmarks, builtIn)) return false;
    data.assign(builtIn);
    return true;
}

bool GlobalHotlist::Import() {
    // A folder of the imported data may become the favourites folder only when the store
    // had no bookmarks at all.
    sImportFavorites = !sRoot || !sRoot->firstChild;
    std::string data;
    Str255 source = {0};
    const bool found = CopyImportData(data, source, true);
    if (found) Read(data, true, source[0] ? source : nullptr);
    sImportFavorites = 1;
    return found && !data.empty();
}

bool GlobalHotlist::Import(const FSSpec& file) {
    std::string data;
    if (ReadWholeFile(file, data) != noErr || data.empty()) return false;
    sImportFavorites = !sRoot || !sRoot->firstChild;
    Read(data, true, nullptr);
    sImportFavorites = 1;
    return true;
}
