/*
 * Turns environment variables into the folders the program uses, and makes new files in the
 * temporary one. FindProfileFolder picks a path from TOLM_PROFILE, then the XDG variables, then a
 * default below the home folder; the temporary folder takes its own route, which insists on a
 * private folder. The variables are read again on each call, while the temporary folder made as a
 * last resort is remembered for the life of the process. One lock guards that name and the
 * replaced application folder.
 */
#include "platform/files/ProfileFolders.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string>

#include "platform/files/Files.h"

namespace {

std::mutex sLock;
FSSpec* sApplicationFolder = nullptr;  // replaced by tests; owned here
std::string sProcessTempFolder;        // made once when no better place exists

// An unset variable and an empty one both come back as an empty string, so callers treat them
// alike.
std::string Environment(const char* inName) {
    const char* value = getenv(inName);
    return value != nullptr ? std::string(value) : std::string();
}

std::string HomeFolder() {
    std::string home = Environment("HOME");
    return home.empty() ? std::string("/tmp") : home;
}

// An XDG variable counts only when it holds an absolute path.
std::string XDGFolder(const char* inVariable, const char* inDefaultBelowHome) {
    std::string value = Environment(inVariable);
    if (!value.empty() && value.front() == '/') return value;
    return HomeFolder() + "/" + inDefaultBelowHome;
}

// A folder that only this user can enter: made 0700, and refused when it is a link or
// belongs to someone else (another user could otherwise swap files under us).
OSErr MakePrivateFolder(const std::string& inPath) {
    // An existing name is no failure yet: the checks below decide whether it is acceptable. ENOENT
    // means a folder above is missing, so the whole path is made instead.
    if (mkdir(inPath.c_str(), 0700) != 0 && errno != EEXIST) {
        if (errno == ENOENT) {
            if (const OSErr err = CreateFolderPath(FSSpec(inPath)); err != noErr) return err;
        } else {
            return OSErrFromErrno(errno);
        }
    }
    struct stat info {};
    // lstat describes a link itself rather than its target, so a link to a folder fails the
    // S_ISDIR test.
    if (lstat(inPath.c_str(), &info) != 0) return OSErrFromErrno(errno);
    if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid()) return permErr;
    // Mode 0755 leaves 055 under the mask and is tightened; 0700 leaves 0 and needs no chmod.
    if ((info.st_mode & 077) != 0 && chmod(inPath.c_str(), 0700) != 0) return OSErrFromErrno(errno);
    return noErr;
}

OSErr TemporaryFolder(std::string* outPath) {
    const std::string profile = Environment("TOLM_PROFILE");
    if (!profile.empty()) {
        *outPath = FSSpec(profile + "/tmp").GetPath();
        return MakePrivateFolder(*outPath);
    }
    const std::string runtime = Environment("XDG_RUNTIME_DIR");
    if (!runtime.empty() && runtime.front() == '/') {
        *outPath = FSSpec(runtime + "/tolm").GetPath();
        return MakePrivateFolder(*outPath);
    }
    // Held through mkdtemp, so that two threads asking first at the same moment share one folder.
    std::lock_guard<std::mutex> lock(sLock);
    if (sProcessTempFolder.empty()) {
        std::string base = Environment("TMPDIR");
        if (base.empty() || base.front() != '/') base = "/tmp";
        std::string pattern = base + "/tolm-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)  // mode 0700, a new name nobody had
            return OSErrFromErrno(errno);
        // Stored only after success, so a failed attempt is tried again at the next call.
        sProcessTempFolder = pattern;
    }
    *outPath = sProcessTempFolder;
    return noErr;
}

}  // namespace

OSErr CreateTemporaryFileWith(const std::string& inPrefix, std::string_view inBytes, FSSpec* outFile) {
    if (!outFile || inPrefix.find('/') != std::string::npos) return paramErr;
    FSSpec folder;
    if (OSErr err = FindProfileFolder(ProfileFolder::Temporary, true, &folder); err != noErr) return err;
    std::string path = folder.GetPath() + "/" + inPrefix + "-XXXXXX";
    // mkstemp writes the chosen ending over the X's in path, which then names the real file for
    // unlink and the answer.
    const int fd = mkstemp(path.data());
    if (fd < 0) return OSErrFromErrno(errno);
    size_t written = 0;
    while (written < inBytes.size()) {
        // One call may take only part of the bytes: with 10 to write and 4 taken, the next pass
        // starts at offset 4 with 6 left.
        const ssize_t n = write(fd, inBytes.data() + written, inBytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += size_t(n);
    }
    const int closed = close(fd);
    // A failed close counts as a failed write, since some file systems report write errors only
    // then.
    if (written != inBytes.size() || closed != 0) {
        unlink(path.c_str());
        return ioErr;
    }
    *outFile = FSSpec(path);
    return noErr;
}

bool UsesSingleProfileFolder() { return !Environment("TOLM_PROFILE").empty(); }

OSErr FindProfileFolder(ProfileFolder inFolder, bool inCreate, FSSpec* outFolder) {
    std::string path;
    const std::string profile = Environment("TOLM_PROFILE");
    switch (inFolder) {
        case ProfileFolder::Preferences:
            path = !profile.empty() ? profile + "/config" : XDGFolder("XDG_CONFIG_HOME", ".config");
            break;
        case ProfileFolder::Cache:
            path = !profile.empty() ? profile + "/cache" : XDGFolder("XDG_CACHE_HOME", ".cache");
            break;
        case ProfileFolder::ApplicationSupport:
            path = !profile.empty() ? profile + "/data" : XDGFolder("XDG_DATA_HOME", ".local/share");
            break;
        case ProfileFolder::Temporary: {
            // inCreate plays no part here, and the reference is filled even on failure, so callers
            // must go by the error.
            const OSErr err = TemporaryFolder(&path);
            *outFolder = FSSpec(path);
            return err;
        }
    }
    *outFolder = FSSpec(path);
    if (inCreate) return CreateFolderPath(*outFolder);
    // A plain file at that path also gives fnfErr.
    return FSpIsFolder(*outFolder) ? noErr : fnfErr;
}

OSErr GetApplicationFolder(FSSpec* outFolder) {
    {
        std::lock_guard<std::mutex> lock(sLock);
        if (sApplicationFolder != nullptr) {
            *outFolder = *sApplicationFolder;
            return noErr;
        }
    }
    char path[PATH_MAX];
    // readlink adds no terminating zero, so the text is bounded by the returned length.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0) return fnfErr;
    *outFolder = FSSpec(std::string_view(path, size_t(length))).GetParent();
    return noErr;
}

void SetApplicationFolder(const FSSpec* inFolder) {
    std::lock_guard<std::mutex> lock(sLock);
    // The old copy goes under the same lock that GetApplicationFolder holds while copying from it.
    delete sApplicationFolder;
    sApplicationFolder = inFolder != nullptr ? new FSSpec(*inFolder) : nullptr;
}
