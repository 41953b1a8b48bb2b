#include "platform/files/FileWatcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

// A file counts as changed once its writer closed it, or when another file is moved over it
// (how many editors save): never half written. A file deleted is no change to show.
constexpr uint32_t kFolderEvents = IN_CLOSE_WRITE | IN_MOVED_TO;

}  // namespace

FileWatcher::FileWatcher() : mNotify(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

FileWatcher::~FileWatcher() {
    if (mNotify >= 0) close(mNotify);
}

bool FileWatcher::Add(const std::string& inPath) {
    if (mNotify < 0 || inPath.empty()) return false;
    const std::filesystem::path path(inPath);
    std::string folder = path.parent_path().string();
    if (folder.empty()) folder = ".";
    // The same folder gives the same descriptor: several files of one folder share it.
    const int watch = inotify_add_watch(mNotify, folder.c_str(), kFolderEvents);
    if (watch < 0) return false;
    for (const Watched& file : mFiles)
        if (file.path == inPath) return true;
    mFiles.push_back({watch, inPath, path.filename().string(), false});
    return true;
}

std::vector<std::string> FileWatcher::TakeChanges() {
    if (mNotify >= 0) {
        alignas(inotify_event) char buffer[16 * 1024];
        for (;;) {
            const ssize_t got = read(mNotify, buffer, sizeof buffer);
            if (got <= 0) break;  // EAGAIN: nothing more for now
            for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                const char* name = event->len > 0 ? event->name : "";
                for (Watched& file : mFiles)
                    if (file.folder == event->wd && file.name == name) file.changed = true;
                at += ssize_t(sizeof(inotify_event)) + ssize_t(event->len);
            }
        }
    }
    std::vector<std::string> changed;
    for (Watched& file : mFiles)
        if (file.changed) changed.push_back(file.path), file.changed = false;
    return changed;
}
