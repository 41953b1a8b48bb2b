#pragma once

// Watches files for changes through the kernel's file notifications (inotify), without
// polling: TakeChanges answers at once which of the watched files were written (and closed by
// their writer) or replaced since it was last asked. A file is watched through its folder, so
// a file that an editor saves by writing a new one and renaming it over the old stays watched.

#include <string>
#include <vector>

class FileWatcher {
public:
    FileWatcher();
    ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    // False when the file's folder cannot be watched (it is missing, or the system's limit of
    // watches is reached).
    bool Add(const std::string& inPath);
    // The watched paths that changed since the last call, each once, in the order given to Add.
    std::vector<std::string> TakeChanges();

private:
    struct Watched {
        int folder = -1;  // the watch descriptor of its folder
        std::string path;
        std::string name;
        bool changed = false;
    };
    int mNotify = -1;
    std::vector<Watched> mFiles;
};
