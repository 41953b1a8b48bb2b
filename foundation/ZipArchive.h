#pragma once

// The narrow ZIP container the stores need (site-settings exports, web archives and session
// recordings), over libzip: an archive made from named entries, entries added to it one at a
// time, and the entries of an existing archive by name and position. Nothing else of ZIP is
// used here. Entries are deflated, except empty ones and pictures that are compressed
// already (GIF, JPEG, PNG), which are stored as they are.

#include "platform/toolbox/Types.h"

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ZipArchive {
public:
    // The first entry of a web archive: empty, stored, without comment.
    static constexpr char kWebArchiveKind[] = "TolmWebArchive";

    struct Entry {
        std::string name;
        std::string data;
        std::time_t modified = 0;
        std::string comment{};  // none when empty
    };

    // Writes the entries, in order, to a new archive at path (replacing what was there only
    // once the archive is complete). noErr or an error.
    static OSErr Create(const std::string& path, const std::vector<Entry>& entries);
    // Adds one entry to an existing archive, which is a complete archive before and after.
    // dupFNErr when an entry of that name and comment is there already; fnfErr without an
    // archive; ioErr when writing fails.
    static OSErr Add(const std::string& path, const Entry& entry);
    // The names of the entries in order; nullopt when the file is not a readable archive.
    static std::optional<std::vector<std::string>> List(const std::string& path);
    // The data of the named entry; nullopt when there is none or it cannot be read (its
    // data does not match its checksum, or its method is unknown). Entries larger than limit
    // are refused.
    static std::optional<std::string> Read(const std::string& path, std::string_view name, size_t limit = 16 << 20);

    // One entry of the directory, without its data.
    struct Info {
        std::string name;
        std::string comment;
        std::time_t modified = 0;
        UInt64 size = 0;  // uncompressed
    };
    // The entries in order; nullopt when the file is not a readable archive.
    static std::optional<std::vector<Info>> Directory(const std::string& path);
    // The data of the entry at a 0-based index, as Read.
    static std::optional<std::string> ReadAt(const std::string& path, size_t index, size_t limit = 16 << 20);

    // Whether the first bytes of a file are those of a web archive: a local header at the
    // start for an empty, stored entry named kWebArchiveKind. The rest of the file is not
    // looked at: a damaged archive passes, and its reading fails later.
    static bool StartsAsWebArchive(const void* data, size_t length);
    static bool StartsAsWebArchive(const std::string& path);
};
