#pragma once

// The narrow ZIP container the stores need (site-settings exports today), over libzip: an
// archive made from named entries, and the entries of an existing archive by name and
// position. Nothing else of ZIP is used here.

#include "platform/toolbox/Types.h"

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ZipArchive {
public:
    struct Entry {
        std::string name;
        std::string data;
        std::time_t modified = 0;
    };

    // Writes the entries, in order, to a new archive at path (replacing what was there only
    // once the archive is complete). noErr or an error.
    static OSErr Create(const std::string& path, const std::vector<Entry>& entries);
    // The names of the entries in order; nullopt when the file is not a readable archive.
    static std::optional<std::vector<std::string>> List(const std::string& path);
    // The data of the named entry; nullopt when there is none or it cannot be read. Entries
    // larger than limit are refused.
    static std::optional<std::string> Read(const std::string& path, std::string_view name,
                                           size_t limit = 16 << 20);
};
