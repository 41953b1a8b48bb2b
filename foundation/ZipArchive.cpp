#include "foundation/ZipArchive.h"


#include <zip.h>

#include <cstdio>
#include <string_view>

namespace {

struct Closer {
    zip_t* archive;
    ~Closer() {
        if (archive)
            zip_discard(archive);
    }
};

OSErr AddEntry(zip_t* inArchive, const ZipArchive::Entry& inEntry) {
    zip_source_t* source = zip_source_buffer(inArchive, inEntry.data.data(), inEntry.data.size(), 0);
    if (!source)
        return ioErr;
    const zip_int64_t index = zip_file_add(inArchive, inEntry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        return ioErr;
    }
    if (inEntry.modified)
        zip_file_set_mtime(inArchive, zip_uint64_t(index), inEntry.modified, 0);
    if (!inEntry.comment.empty() &&
        zip_file_set_comment(inArchive, zip_uint64_t(index), inEntry.comment.data(), zip_uint16_t(inEntry.comment.size()),
                             ZIP_FL_ENC_UTF_8) != 0)
        return ioErr;
    return noErr;
}

}  // namespace

OSErr ZipArchive::Create(const std::string& path, const std::vector<Entry>& entries) {
    // Written beside the target and moved over it, so a failure never leaves half an archive.
    const std::string temporary = path + ".part";
    std::remove(temporary.c_str());
    int error = 0;
    Closer zip{zip_open(temporary.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error)};
    if (!zip.archive)
        return ioErr;
    for (const Entry& entry : entries)
        if (AddEntry(zip.archive, entry) != noErr)
            return ioErr;
    zip_t* archive = zip.archive;
    zip.archive = nullptr;
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        std::remove(temporary.c_str());
        return ioErr;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return ioErr;
    }
    return noErr;
}

OSErr ZipArchive::Add(const std::string& path, const Entry& entry) {
    int error = 0;
    Closer zip{zip_open(path.c_str(), 0, &error)};
    if (!zip.archive)
        return error == ZIP_ER_NOENT ? fnfErr : ioErr;
    // An entry of the same name and comment is there already: the archive stays as it is.
    const zip_int64_t count = zip_get_num_entries(zip.archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(zip.archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        zip_uint32_t length = 0;
        const char* comment = zip_file_get_comment(zip.archive, zip_uint64_t(i), &length, ZIP_FL_ENC_GUESS);
        if (name && entry.name == name && std::string_view(comment ? comment : "", comment ? length : 0) == entry.comment)
            return dupFNErr;
    }
    if (AddEntry(zip.archive, entry) != noErr)
        return ioErr;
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
    if (!zip.archive)
        return std::nullopt;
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
    if (!zip.archive)
        return std::nullopt;
    const std::string entryName(name);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(zip.archive, entryName.c_str(), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
        stat.size > limit)
        return std::nullopt;
    zip_file_t* file = zip_fopen(zip.archive, entryName.c_str(), 0);
    if (!file)
        return std::nullopt;
    std::string data(size_t(stat.size), '\0');
    const zip_int64_t got = data.empty() ? 0 : zip_fread(file, data.data(), data.size());
    zip_fclose(file);
    if (got < 0 || zip_uint64_t(got) != stat.size)
        return std::nullopt;
    return data;
}
