#include "foundation/ZipArchive.h"

#include "platform/files/FSSpec.h"
#include "platform/files/Files.h"

#include <zip.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string_view>

namespace {

// Pictures that are compressed already gain nothing from deflating; empty entries neither.
bool ShouldStore(std::string_view data) {
    return data.empty() || data.starts_with("GIF87a") || data.starts_with("GIF89a") ||
           data.starts_with("\xFF\xD8\xFF") || data.starts_with("\x89PNG");
}

struct Closer {
    zip_t* archive;
    ~Closer() {
        if (archive) zip_discard(archive);
    }
};

struct SourceRef {
    zip_source_t* source;
    ~SourceRef() { zip_source_free(source); }
};

// The whole content of a buffer source an archive was written to.
bool ReadWhole(zip_source_t* inSource, std::string& outBytes) {
    if (zip_source_open(inSource) < 0) return false;
    bool ok = zip_source_seek(inSource, 0, SEEK_END) == 0;
    const zip_int64_t size = ok ? zip_source_tell(inSource) : -1;
    ok = size >= 0 && zip_source_seek(inSource, 0, SEEK_SET) == 0;
    if (ok) {
        outBytes.resize(size_t(size));
        ok = zip_source_read(inSource, outBytes.data(), zip_uint64_t(size)) == size;
    }
    zip_source_close(inSource);
    return ok;
}

OSErr AddEntry(zip_t* inArchive, const ZipArchive::Entry& inEntry) {
    zip_source_t* source = zip_source_buffer(inArchive, inEntry.data.data(), inEntry.data.size(), 0);
    if (!source) return ioErr;
    const zip_int64_t index = zip_file_add(inArchive, inEntry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        return ioErr;
    }
    if (ShouldStore(inEntry.data) && zip_set_file_compression(inArchive, zip_uint64_t(index), ZIP_CM_STORE, 0) != 0)
        return ioErr;
    if (inEntry.modified) zip_file_set_mtime(inArchive, zip_uint64_t(index), inEntry.modified, 0);
    if (!inEntry.comment.empty() && zip_file_set_comment(inArchive, zip_uint64_t(index), inEntry.comment.data(),
                                                         zip_uint16_t(inEntry.comment.size()), ZIP_FL_ENC_UTF_8) != 0)
        return ioErr;
    return noErr;
}

// The ZIP format's CRC-32 (reflected polynomial EDB88320, all ones in and out).
UInt32 ZipChecksum(std::string_view inData) {
    static const auto table = [] {
        std::array<UInt32, 256> made{};
        for (UInt32 n = 0; n < 256; ++n) {
            UInt32 c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            made[n] = c;
        }
        return made;
    }();
    UInt32 crc = 0xFFFFFFFFu;
    for (const unsigned char byte : inData) crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// The data of the entry at index, checked against the checksum its directory entry gives:
// libzip does not compare it when the reader stops at the entry's size.
std::optional<std::string> ReadEntry(zip_t* inArchive, zip_uint64_t inIndex, size_t inLimit) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(inArchive, inIndex, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) || stat.size > inLimit)
        return std::nullopt;
    zip_file_t* file = zip_fopen_index(inArchive, inIndex, 0);
    if (!file) return std::nullopt;
    std::string data(size_t(stat.size) + 1, '\0');
    const zip_int64_t got = zip_fread(file, data.data(), data.size());
    zip_fclose(file);
    if (got < 0 || zip_uint64_t(got) != stat.size) return std::nullopt;
    data.resize(size_t(stat.size));
    if ((stat.valid & ZIP_STAT_CRC) && ZipChecksum(data) != stat.crc) return std::nullopt;
    return data;
}

}  // namespace

OSErr ZipArchive::Create(const std::string& path, const std::vector<Entry>& entries) {
    // Built in memory (the entries are there already) and written by the one atomic writer,
    // so a failure never leaves half an archive and a file replaced keeps its permissions.
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_error_fini(&error);
    if (!buffer) return ioErr;
    SourceRef kept{buffer};
    // A second reference: closing the archive writes into the buffer and drops the archive's.
    zip_source_keep(buffer);
    zip_error_init(&error);
    zip_t* opened = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (!opened) {
        zip_source_free(buffer);  // the reference the archive would have taken
        return ioErr;
    }
    Closer zip{opened};
    for (const Entry& entry : entries)
        if (AddEntry(zip.archive, entry) != noErr) return ioErr;
    zip_t* archive = zip.archive;
    zip.archive = nullptr;
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return ioErr;
    }
    std::string bytes;
    if (!ReadWhole(buffer, bytes)) return ioErr;
    return WriteFileAtomically(FSSpec(path), bytes, FOUR_CHAR_CODE("ZIP "));
}

OSErr ZipArchive::Add(const std::string& path, const Entry& entry) {
    int error = 0;
    Closer zip{zip_open(path.c_str(), 0, &error)};
    if (!zip.archive) return error == ZIP_ER_NOENT ? fnfErr : ioErr;
    // An entry of the same name and comment is there already: the archive stays as it is.
    const zip_int64_t count = zip_get_num_entries(zip.archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(zip.archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        zip_uint32_t length = 0;
        const char* comment = zip_file_get_comment(zip.archive, zip_uint64_t(i), &length, ZIP_FL_ENC_GUESS);
        if (name && entry.name == name &&
            std::string_view(comment ? comment : "", comment ? length : 0) == entry.comment)
            return dupFNErr;
    }
    if (AddEntry(zip.archive, entry) != noErr) return ioErr;
    // libzip writes the whole archive beside the old one and moves it over it: the file is a
    // complete archive before and after.
    zip_t* archive = zip.archive;
    zip.archive = nullptr;
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return ioErr;
    }
    return noErr;
}

std::optional<std::vector<std::string>> ZipArchive::List(const std::string& path) {
    int error = 0;
    Closer zip{zip_open(path.c_str(), ZIP_RDONLY, &error)};
    if (!zip.archive) return std::nullopt;
    std::vector<std::string> names;
    const zip_int64_t count = zip_get_num_entries(zip.archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(zip.archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        names.emplace_back(name ? name : "");
    }
    return names;
}

std::optional<std::string> ZipArchive::Read(const std::string& path, std::string_view name, size_t limit) {
    int error = 0;
    Closer zip{zip_open(path.c_str(), ZIP_RDONLY, &error)};
    if (!zip.archive) return std::nullopt;
    const zip_int64_t index = zip_name_locate(zip.archive, std::string(name).c_str(), 0);
    if (index < 0) return std::nullopt;
    return ReadEntry(zip.archive, zip_uint64_t(index), limit);
}

std::optional<std::string> ZipArchive::ReadAt(const std::string& path, size_t index, size_t limit) {
    int error = 0;
    Closer zip{zip_open(path.c_str(), ZIP_RDONLY, &error)};
    if (!zip.archive || zip_int64_t(index) >= zip_get_num_entries(zip.archive, 0)) return std::nullopt;
    return ReadEntry(zip.archive, zip_uint64_t(index), limit);
}

std::optional<std::vector<ZipArchive::Info>> ZipArchive::Directory(const std::string& path) {
    int error = 0;
    Closer zip{zip_open(path.c_str(), ZIP_RDONLY, &error)};
    if (!zip.archive) return std::nullopt;
    std::vector<Info> entries;
    const zip_int64_t count = zip_get_num_entries(zip.archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(zip.archive, zip_uint64_t(i), 0, &stat) != 0) return std::nullopt;
        Info info;
        info.name = stat.name ? stat.name : "";
        zip_uint32_t length = 0;
        if (const char* comment = zip_file_get_comment(zip.archive, zip_uint64_t(i), &length, ZIP_FL_ENC_GUESS))
            info.comment.assign(comment, length);
        info.modified = (stat.valid & ZIP_STAT_MTIME) ? stat.mtime : 0;
        info.size = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
        entries.push_back(std::move(info));
    }
    return entries;
}

bool ZipArchive::StartsAsWebArchive(const void* data, size_t length) {
    // The local header: method at 8, compressed and uncompressed sizes at 18 and 22, the
    // name's length at 26 and the name at 30, all little-endian.
    const auto* bytes = static_cast<const unsigned char*>(data);
    const size_t nameLength = sizeof kWebArchiveKind - 1;
    if (bytes == nullptr || length < 30 + nameLength) return false;
    auto number = [&](size_t at, size_t size) {
        UInt32 value = 0;
        for (size_t i = size; i-- > 0;) value = (value << 8) | bytes[at + i];
        return value;
    };
    return number(8, 2) == 0 && number(18, 4) == 0 && number(22, 4) == 0 && number(26, 2) == nameLength &&
           std::memcmp(bytes + 30, kWebArchiveKind, nameLength) == 0;
}

bool ZipArchive::StartsAsWebArchive(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char start[64] = {};
    in.read(start, sizeof start);
    return StartsAsWebArchive(start, size_t(in.gcount()));
}
