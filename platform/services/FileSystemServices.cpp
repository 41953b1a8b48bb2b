/*
 * Answers questions about files, and changes them, with direct system calls on an FSSpec's path,
 * keeping no state between calls. Functions returning OSErr translate errno, while the yes-or-no
 * questions answer false when the item cannot be examined. stat follows a symbolic link and lstat
 * looks at the link itself, so exchanging one for the other changes what a function means.
 */
#include "platform/services/FileSystemServices.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/files/Files.h"

OSErr GetModificationUnixTime(const FSSpec& inFile, SInt64* outUnixTime) {
    struct stat info {};
    if (stat(inFile.GetPath().c_str(), &info) != 0) return OSErrFromErrno(errno);
    *outUnixTime = SInt64(info.st_mtim.tv_sec);
    return noErr;
}

bool IsExecutableFile(const FSSpec& inFile) {
    struct stat info {};
    if (stat(inFile.GetPath().c_str(), &info) != 0) return false;
    // Folders are ruled out first because their execute bits mean permission to search. For a
    // plain file, mode 0644 gives false and 0744 true.
    return S_ISREG(info.st_mode) && (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

bool IsAliasFile(const FSSpec& inFile) {
    struct stat info {};
    return lstat(inFile.GetPath().c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool IsUserOwnedAndUnshared(const FSSpec& inItem, bool inFolder) {
    struct stat info {};
    if (lstat(inItem.GetPath().c_str(), &info) != 0) return false;
    if (inFolder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode)) return false;
    // Mode 0755 passes, while 0775 fails on the group's write bit.
    return info.st_uid == geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

OSErr SetNamedAttribute(const FSSpec& inFile, const char* inName, std::string_view inValue) {
    if (setxattr(inFile.GetPath().c_str(), inName, inValue.data(), inValue.size(), 0) != 0)
        return OSErrFromErrno(errno);
    return noErr;
}

OSErr GetNamedAttribute(const FSSpec& inFile, const char* inName, std::string& outValue) {
    outValue.clear();
    const std::string& path = inFile.GetPath();
    for (int attempt = 0; attempt < 4; ++attempt) {  // the value may grow between the calls
        // A size of 0 only asks for the value's length. ERANGE from the second call means the
        // value has outgrown the buffer, so the length is asked again, up to four rounds before
        // ioErr.
        const ssize_t size = getxattr(path.c_str(), inName, nullptr, 0);
        if (size < 0) return errno == ENODATA || errno == ENOTSUP ? OSErr(fnfErr) : OSErrFromErrno(errno);
        outValue.resize(size_t(size));
        const ssize_t got = getxattr(path.c_str(), inName, outValue.data(), outValue.size());
        if (got >= 0) {
            outValue.resize(size_t(got));
            return noErr;
        }
        if (errno != ERANGE) return OSErrFromErrno(errno);
    }
    return ioErr;
}

OSErr MoveItem(const FSSpec& inFrom, const FSSpec& inTo) {
    if (inFrom.IsEmpty() || inTo.IsEmpty()) return paramErr;
    // renameat2 refuses to replace in one step, with no window between a check and the move.
    if (renameat2(AT_FDCWD, inFrom.GetPath().c_str(), AT_FDCWD, inTo.GetPath().c_str(), RENAME_NOREPLACE) == 0)
        return noErr;
    if (errno == EINVAL || errno == ENOSYS) {
        // A file system without the no-replace flag: check, then rename.
        struct stat info {};
        // lstat also finds a dangling link, which stat would report as absent and rename would
        // then replace.
        if (lstat(inTo.GetPath().c_str(), &info) == 0) return dupFNErr;
        if (rename(inFrom.GetPath().c_str(), inTo.GetPath().c_str()) == 0) return noErr;
    }
    // errno here comes from whichever rename call ran last.
    switch (errno) {
        case EXDEV: return diffVolErr;
        case EEXIST: return dupFNErr;
        default: return OSErrFromErrno(errno);
    }
}
