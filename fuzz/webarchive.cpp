// Web archives as they come from disk: the input is taken as an archive file and opened as the
// browser opens one (the page it shows, that page's entry, the frame tree, every entry). Each
// entry that reads must be as long as the directory says; a damaged one must read as missing.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "foundation/ZipArchive.h"
#include "net/store/WebArchive.h"
#include "net/url/CURL.h"
#include "platform/files/FSSpec.h"

namespace {

const std::string& ArchiveFile() {
    static const std::string path = [] {
        const char* folder = std::getenv("TMPDIR");
        std::string name =
            std::string(folder != nullptr && *folder == '/' ? folder : "/tmp") + "/fuzz-webarchive-XXXXXX";
        const int file = mkstemp(name.data());
        std::FILE* made = file >= 0 ? fdopen(file, "wb") : nullptr;
        if (made == nullptr) std::abort();
        std::fclose(made);
        std::atexit([] { std::remove(ArchiveFile().c_str()); });
        return name;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        std::ofstream out(ArchiveFile(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    const FSSpec archive(ArchiveFile());
    (void)WebArchive::IsWebArchive(archive);
    if (const auto start = WebArchive::StartURL(archive)) {
        CURL page(start->c_str());
        (void)WebArchive::Read(archive, page);
    }
    (void)WebArchive::FrameLayout(archive);
    if (const auto entries = ZipArchive::Directory(archive.GetPath())) {
        for (size_t i = 0; i < entries->size() && i < 64; ++i) {
            const auto bytes = ZipArchive::ReadAt(archive.GetPath(), i, 1 << 20);
            if (bytes && bytes->size() != (*entries)[i].size) {
                std::fprintf(stderr, "entry %zu read %zu bytes, its directory says %llu\n", i, bytes->size(),
                             static_cast<unsigned long long>((*entries)[i].size));
                std::abort();
            }
        }
    }
    return 0;
}
