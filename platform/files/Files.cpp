/*
 * Carries out file operations on FSSpec paths with POSIX and Linux calls and answers with OSErr
 * codes. Failures go through OSErrFromErrno, in many places by way of ErrorFor, which looks at the
 * parent folder to tell a missing folder from a missing file. Whole-file saves go through
 * AtomicFileWriter: its constructor opens a temporary file beside the target, Write fills it and
 * Commit renames it into place, while the destructor removes it if that never happened. The last
 * part lists the mounted volumes from the system's mount table, or from a list set in its place.
 */
#include "platform/files/Files.h"
#include "platform/files/PrivateFiles.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/files/Volumes.h"
#include "platform/toolbox/Endian.h"
#include "platform/toolbox/PString.h"

namespace {

constexpr const char* kTypeAttribute = "user.tolm.type";
constexpr const char* kCreatorAttribute = "user.tolm.creator";

// Accepts a single path part. A "/" would lead into another folder, and a zero byte would cut the
// name short once it is passed on as a C string.
bool IsUsableName(std::string_view inName) {
    return !inName.empty() && inName != "." && inName != ".." && inName.find('/') == std::string_view::npos &&
           inName.find('\0') == std::string_view::npos;
}

// Why a path cannot be reached: a missing part on the way is dirNFErr, a missing last part fnfErr.
OSErr MissingError(const FSSpec& inSpec) {
    struct stat info {};
    if (stat(inSpec.GetParent().GetPath().c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return dirNFErr;
    return fnfErr;
}

// ENOENT does not say which part of the path was missing, so the parent is looked at again. Other
// errors map straight through the table.
OSErr ErrorFor(const FSSpec& inSpec, int inErrno) {
    if (inErrno == ENOENT || inErrno == ENOTDIR) return MissingError(inSpec);
    return OSErrFromErrno(inErrno);
}

// A code of 0 means none is given and leaves the attribute as it stands, so an existing code
// cannot be cleared this way. The bytes are big-endian so that the stored value does not depend on
// the machine.
void SetCode(const char* inPath, const char* inAttribute, OSType inCode) {
    if (inCode == 0) return;
    unsigned char bytes[4];
    WriteBigEndian32(bytes, inCode);
    // Where extended attributes are not supported the code is not recorded; nothing
    // depends on it but the desktop's file typing.
    setxattr(inPath, inAttribute, bytes, sizeof(bytes), 0);
}

// Gives 0 when the attribute is missing, unreadable or not exactly four bytes long.
OSType GetCode(const char* inPath, const char* inAttribute) {
    unsigned char bytes[4];
    if (getxattr(inPath, inAttribute, bytes, sizeof(bytes)) != ssize_t(sizeof(bytes))) return 0;
    return ReadBigEndian32(bytes);
}

// write may take fewer bytes than asked, so the loop goes on from where it stopped, and a call
// broken off by a signal is tried again. outErrno is set only on failure.
bool WriteAll(int inFD, const std::byte* inBytes, size_t inCount, int* outErrno) {
    while (inCount > 0) {
        const ssize_t written = write(inFD, inBytes, inCount);
        if (written < 0) {
            if (errno == EINTR) continue;
            *outErrno = errno;
            return false;
        }
        inBytes += written;
        inCount -= size_t(written);
    }
    return true;
}

}  // namespace

// Several causes share one code, and anything not listed becomes ioErr. ENOENT alone gives fnfErr
// here, even when a folder on the way is the missing part; ErrorFor makes that distinction.
OSErr OSErrFromErrno(int inErrno) {
    switch (inErrno) {
        case 0: return noErr;
        case ENOENT: return fnfErr;
        case ENOTDIR: return dirNFErr;
        case EEXIST: return dupFNErr;
        case ENOTEMPTY:
        case EBUSY: return fBsyErr;
        case EACCES:
        case EPERM: return permErr;
        case EROFS: return wPrErr;
        case ENOSPC:
        case EDQUOT: return dskFulErr;
        case ENAMETOOLONG:
        case EINVAL:
        case EISDIR: return bdNamErr;
        case EMFILE:
        case ENFILE: return tmfoErr;
        case ENOMEM: return memFullErr;
        default: return ioErr;
    }
}

// outSpec is filled in before the check, so after fnfErr it already names the place where a new
// file can be created. It is left untouched on bdNamErr. A link counts as existing even if its
// target is gone, because lstat does not follow it.
OSErr FSMakeFSSpec(const FSSpec& inFolder, std::string_view inRelativePath, FSSpec* outSpec) {
    if (inRelativePath.find('\0') != std::string_view::npos) return bdNamErr;
    *outSpec = inRelativePath.empty() ? inFolder : inFolder.MakeChild(inRelativePath);
    struct stat info {};
    if (lstat(outSpec->GetPath().c_str(), &info) == 0) return noErr;
    return ErrorFor(*outSpec, errno);
}

OSErr FSMakeFSSpec(std::string_view inPath, FSSpec* outSpec) {
    if (inPath.empty() || inPath.find('\0') != std::string_view::npos) return bdNamErr;
    *outSpec = FSSpec(inPath);
    struct stat info {};
    if (lstat(outSpec->GetPath().c_str(), &info) == 0) return noErr;
    return ErrorFor(*outSpec, errno);
}

bool FSpExists(const FSSpec& inSpec) {
    struct stat info {};
    return !inSpec.IsEmpty() && lstat(inSpec.GetPath().c_str(), &info) == 0;
}

// Follows links, unlike FSpExists: a link to a folder is a folder here, while a broken link exists
// but is no folder.
bool FSpIsFolder(const FSSpec& inSpec) {
    struct stat info {};
    return !inSpec.IsEmpty() && stat(inSpec.GetPath().c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

OSErr FSpCreate(const FSSpec* inSpec, OSType inCreator, OSType inFileType, ScriptCode) {
    if (inSpec->IsEmpty() || !IsUsableName(inSpec->GetName())) return bdNamErr;
    // O_EXCL makes the check for an existing file and the creation one step; a taken name, even a
    // broken link, gives dupFNErr.
    const int fd = open(inSpec->GetPath().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return ErrorFor(*inSpec, errno);
    close(fd);
    SetCode(inSpec->GetPath().c_str(), kTypeAttribute, inFileType);
    SetCode(inSpec->GetPath().c_str(), kCreatorAttribute, inCreator);
    return noErr;
}

// The folder is open to its owner only (0700). The folder number handed back is 0, as numbers
// carry no meaning here.
OSErr FSpDirCreate(const FSSpec* inSpec, ScriptCode, SInt32* outCreatedDirID) {
    if (outCreatedDirID != nullptr) *outCreatedDirID = 0;
    if (inSpec->IsEmpty() || !IsUsableName(inSpec->GetName())) return bdNamErr;
    if (mkdir(inSpec->GetPath().c_str(), 0700) != 0) return ErrorFor(*inSpec, errno);
    return noErr;
}

// Climbs until it meets an existing folder, then makes the missing ones on the way back. With only
// /a present, /a/b/c makes /a/b first and then /a/b/c. Folders already made stay if a later one
// fails.
OSErr CreateFolderPath(const FSSpec& inFolder) {
    if (inFolder.IsEmpty()) return bdNamErr;
    if (FSpIsFolder(inFolder)) return noErr;
    const FSSpec parent = inFolder.GetParent();
    // The root is its own parent; without this test the recursion would not end there.
    if (!(parent == inFolder)) {
        if (const OSErr err = CreateFolderPath(parent); err != noErr) return err;
    }
    // EEXIST is let through because another process may have made the folder since the check
    // above. The next line tells that case from a file in the way.
    if (mkdir(inFolder.GetPath().c_str(), 0700) != 0 && errno != EEXIST) return OSErrFromErrno(errno);
    return FSpIsFolder(inFolder) ? noErr : dupFNErr;  // a file of that name is in the way
}

OSErr FSpDelete(const FSSpec* inSpec) {
    struct stat info {};
    if (inSpec->IsEmpty()) return bdNamErr;
    // lstat looks at the link itself, so deleting a link to a folder unlinks the link and leaves
    // the folder alone.
    if (lstat(inSpec->GetPath().c_str(), &info) != 0) return ErrorFor(*inSpec, errno);
    const int result = S_ISDIR(info.st_mode) ? rmdir(inSpec->GetPath().c_str()) : unlink(inSpec->GetPath().c_str());
    // For a folder that is not empty, rmdir may report EEXIST instead of ENOTEMPTY; both become
    // fBsyErr here, where the general table would say dupFNErr.
    if (result != 0) return errno == EEXIST ? OSErr(fBsyErr) : ErrorFor(*inSpec, errno);
    return noErr;
}

OSErr FSpRename(const FSSpec* inSpec, std::string_view inNewName) {
    if (!IsUsableName(inNewName)) return bdNamErr;
    FSSpec target = *inSpec;
    target.SetName(inNewName);
    if (!FSpExists(*inSpec)) return MissingError(*inSpec);
    if (FSpExists(target) && !(target == *inSpec)) return dupFNErr;
    // The flag makes the kernel refuse a name that was taken after the check above.
    if (renameat2(AT_FDCWD, inSpec->GetPath().c_str(), AT_FDCWD, target.GetPath().c_str(), RENAME_NOREPLACE) != 0) {
        if (errno == EINVAL || errno == ENOSYS) {
            // File systems without the no-replace flag: the check above has to do.
            if (rename(inSpec->GetPath().c_str(), target.GetPath().c_str()) == 0) return noErr;
        }
        return ErrorFor(*inSpec, errno);
    }
    return noErr;
}

OSErr FSpRename(const FSSpec* inSpec, ConstStr255Param inNewName) { return FSpRename(inSpec, PStringView(inNewName)); }

OSErr FSpGetFInfo(const FSSpec* inSpec, FInfo* outInfo) {
    struct stat info {};
    if (stat(inSpec->GetPath().c_str(), &info) != 0) return ErrorFor(*inSpec, errno);
    *outInfo = FInfo{};
    outInfo->fdType = GetCode(inSpec->GetPath().c_str(), kTypeAttribute);
    outInfo->fdCreator = GetCode(inSpec->GetPath().c_str(), kCreatorAttribute);
    return noErr;
}

OSErr FSpSetFInfo(const FSSpec* inSpec, const FInfo* inInfo) {
    if (!FSpExists(*inSpec)) return MissingError(*inSpec);
    SetCode(inSpec->GetPath().c_str(), kTypeAttribute, inInfo->fdType);
    SetCode(inSpec->GetPath().c_str(), kCreatorAttribute, inInfo->fdCreator);
    return noErr;
}

OSErr FSpGetFileSize(const FSSpec& inSpec, SInt64* outSize) {
    struct stat info {};
    if (stat(inSpec.GetPath().c_str(), &info) != 0) return ErrorFor(inSpec, errno);
    *outSize = SInt64(info.st_size);
    return noErr;
}

// Space taken on disk, not length: st_blocks counts units of 512 bytes, so a one-byte file holding
// 8 blocks gives 4096. A file with holes may give less than FSpGetFileSize.
OSErr FSpGetPhysicalSize(const FSSpec& inSpec, SInt64* outSize) {
    struct stat info {};
    if (stat(inSpec.GetPath().c_str(), &info) != 0) return ErrorFor(inSpec, errno);
    *outSize = SInt64(info.st_blocks) * 512;
    return noErr;
}

OSErr FSpGetVolumeFreeBytes(const FSSpec& inSpec, SInt64* outBytes) {
    struct statvfs info {};
    if (statvfs(inSpec.GetPath().c_str(), &info) != 0) return ErrorFor(inSpec, errno);
    *outBytes = SInt64(info.f_bavail) * SInt64(info.f_frsize);
    return noErr;
}

OSErr FSpGetFolderItems(const FSSpec& inFolder, std::vector<std::string>& outNames) {
    outNames.clear();
    DIR* folder = opendir(inFolder.GetPath().c_str());
    if (!folder) return ErrorFor(inFolder, errno);
    while (const dirent* item = readdir(folder)) {
        const std::string_view name(item->d_name);
        if (name != "." && name != "..") outNames.emplace_back(name);
    }
    closedir(folder);
    // readdir gives no useful order. This one goes by bytes, so "Z" comes before "a".
    std::sort(outNames.begin(), outNames.end());
    return noErr;
}

// Given a link to b, itself a link to c, the answer is b without inResolveChains and c with it.
// ioSpec and outTargetIsFolder are written only on success, so a caller's values survive an error.
OSErr ResolveAliasFile(FSSpec* ioSpec, Boolean inResolveChains, Boolean* outTargetIsFolder, Boolean* outWasAliased) {
    if (outWasAliased != nullptr) *outWasAliased = false;
    FSSpec file = *ioSpec;
    bool aliased = false;
    // A link to a link is followed only when chains are asked for; 40 is the system's own limit.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info {};
        if (lstat(file.GetPath().c_str(), &info) != 0) return ErrorFor(file, errno);
        if (!S_ISLNK(info.st_mode) || (aliased && !inResolveChains)) break;
        char target[4096];
        const ssize_t length = readlink(file.GetPath().c_str(), target, sizeof(target) - 1);
        if (length < 0) return OSErrFromErrno(errno);
        // readlink adds no closing zero, so the length bounds the text.
        const std::string_view text(target, size_t(length));
        // A relative target counts from the link's own folder: /a/x pointing to "../b" gives /b.
        file = text.starts_with('/') ? FSSpec(text) : file.GetParent().MakeChild(text);
        aliased = true;
    }
    if (aliased && !FSpExists(file)) return fnfErr;
    *ioSpec = file;
    if (outWasAliased != nullptr) *outWasAliased = aliased;
    if (outTargetIsFolder != nullptr) *outTargetIsFolder = FSpIsFolder(file);
    return noErr;
}

// The target need not exist. Errors are worked out from inAlias, since that is the path being
// created.
OSErr MakeAliasFile(const FSSpec& inTarget, const FSSpec& inAlias) {
    if (symlink(inTarget.GetPath().c_str(), inAlias.GetPath().c_str()) != 0) return ErrorFor(inAlias, errno);
    return noErr;
}

// A constructor cannot return an error, so it is kept in mError and comes out of the first Write
// or Commit.
AtomicFileWriter::AtomicFileWriter(const FSSpec& inFile, OSType inFileType, Access inAccess) : mFile(inFile) {
    Boolean isFolder = false;
    if (FSpExists(mFile)) {
        // An existing link is followed first, so that Commit replaces the file it points to and
        // the link stays a link. The temporary file then lies in that file's folder, where a
        // rename can replace it in one step.
        if (const OSErr err = ResolveAliasFile(&mFile, true, &isFolder, nullptr); err != noErr) {
            mError = err;
            return;
        }
        if (isFolder) {
            mError = bdNamErr;
            return;
        }
    } else if (!FSpIsFolder(mFile.GetParent())) {
        mError = dirNFErr;
        return;
    }

    // mkostemp opens with O_CREAT|O_EXCL and mode 0600, so nobody else can have the file.
    mTemp = mFile.GetParent().GetPath() + "/." + mFile.GetName() + ".XXXXXX";
    mFD = mkostemp(mTemp.data(), O_CLOEXEC);
    if (mFD < 0) {
        mError = OSErrFromErrno(errno);
        // Without a temporary file the name must be empty, or the destructor would try to unlink
        // the bare pattern.
        mTemp.clear();
        return;
    }
    struct stat old {};
    // A file being replaced passes on its type and creator, and inFileType is ignored. Its
    // permissions carry over only with kKeepAccess; otherwise the new file keeps 0600.
    if (stat(mFile.GetPath().c_str(), &old) == 0) {
        if (inAccess == kKeepAccess && fchmod(mFD, old.st_mode & 07777) != 0) {
            mError = OSErrFromErrno(errno);
            return;
        }
        FInfo info;
        if (FSpGetFInfo(&mFile, &info) == noErr) {
            SetCode(mTemp.c_str(), kTypeAttribute, info.fdType);
            SetCode(mTemp.c_str(), kCreatorAttribute, info.fdCreator);
        }
    } else {
        SetCode(mTemp.c_str(), kTypeAttribute, inFileType);
        SetCode(mTemp.c_str(), kCreatorAttribute, kTolmCreator);
    }
}

AtomicFileWriter::~AtomicFileWriter() {
    if (mFD >= 0) close(mFD);
    if (!mCommitted && !mTemp.empty()) unlink(mTemp.c_str());
}

// The first error sticks: later calls to Write and Commit return it and do nothing, so a file with
// a gap cannot be put in place.
OSErr AtomicFileWriter::Write(std::span<const std::byte> inBytes) {
    if (mError != noErr) return mError;
    if (mFD < 0) return mError = fnOpnErr;  // after Commit
    int failure = 0;
    if (!WriteAll(mFD, inBytes.data(), inBytes.size(), &failure)) mError = OSErrFromErrno(failure);
    return mError;
}

OSErr AtomicFileWriter::Write(std::string_view inBytes) {
    return Write(std::as_bytes(std::span<const char>(inBytes.data(), inBytes.size())));
}

// The order matters: the contents reach the disk before the rename, so a crash should leave either
// the old file or the complete new one under the name. Until mCommitted is set, the destructor
// still removes the temporary file.
OSErr AtomicFileWriter::Commit() {
    if (mError != noErr) return mError;
    if (mFD < 0) return mError = fnOpnErr;
    const int fd = mFD;
    // Cleared before closing so that the destructor does not close the descriptor a second time,
    // and a later Write is refused.
    mFD = -1;
    if (fsync(fd) != 0) {
        mError = OSErrFromErrno(errno);
        close(fd);
        return mError;
    }
    if (close(fd) != 0) return mError = OSErrFromErrno(errno);
    if (rename(mTemp.c_str(), mFile.GetPath().c_str()) != 0) return mError = OSErrFromErrno(errno);
    mCommitted = true;
    // Make the rename itself durable.
    const int folder = open(mFile.GetParent().GetPath().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // By now the new file is in place, so trouble with the folder is not reported as a failed
    // save.
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return noErr;
}

// An error from opening the temporary file comes back through Write, even when inBytes is empty.
// Leaving early lets the destructor remove what was written.
OSErr WriteFileAtomically(const FSSpec& inFile, std::span<const std::byte> inBytes, OSType inFileType) {
    AtomicFileWriter writer(inFile, inFileType);
    if (const OSErr err = writer.Write(inBytes); err != noErr) return err;
    return writer.Commit();
}

// Afterwards nothing is left under the file's own name until the caller writes a new file there.
OSErr KeepAsBackup(const FSSpec& inFile, FSSpec* outBackup) {
    FSSpec backup(inFile.GetPath() + ".bak");
    // rename replaces the older backup in one step; the file itself is never copied.
    if (rename(inFile.GetPath().c_str(), backup.GetPath().c_str()) != 0) return ErrorFor(inFile, errno);
    if (outBackup != nullptr) *outBackup = backup;
    return noErr;
}

OSErr WriteFileAtomically(const FSSpec& inFile, std::string_view inBytes, OSType inFileType) {
    return WriteFileAtomically(inFile, std::as_bytes(std::span<const char>(inBytes.data(), inBytes.size())),
                               inFileType);
}

// With the suffix ".old", /a/x is kept as /a/x.old, then /a/x.old.1 and so on up to /a/x.old.99;
// if all are taken the answer is dupFNErr. Linking gives the same contents a second name, so a
// later save through AtomicFileWriter, which replaces the file, leaves the kept one as it was.
OSErr KeepAside(const FSSpec& inFile, std::string_view inSuffix, FSSpec* outKept, KeepAsideMode inMode) {
    const std::string base = inFile.GetPath() + std::string(inSuffix);
    bool linking = inMode == KeepAsideMode::kKeepInPlace;
    for (int n = 0; n < 100; ++n) {
        const std::string target = n == 0 ? base : base + "." + std::to_string(n);
        int done = linking ? link(inFile.GetPath().c_str(), target.c_str()) : -1;
        // A folder, or a file system without hard links: the file itself moves.
        if (done != 0 && linking && (errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK)) linking = false;
        // Once linking has been given up, later rounds come straight here, and the file no longer
        // stays under its old name.
        if (!linking) {
            // Never over another file, even where the file system cannot say so in one step.
            done = renameat2(AT_FDCWD, inFile.GetPath().c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
            if (done != 0 && errno == EINVAL) {
                struct stat taken {};
                if (lstat(target.c_str(), &taken) == 0)
                    errno = EEXIST;
                else
                    done = rename(inFile.GetPath().c_str(), target.c_str());
            }
        }
        if (done == 0) {
            if (outKept != nullptr) *outKept = FSSpec(target);
            return noErr;
        }
        // Only a taken name is worth another number; any other failure would repeat.
        if (errno != EEXIST) return ErrorFor(inFile, errno);
    }
    return dupFNErr;
}

// After a read error outBytes holds the part read so far, so the result must be checked before
// using it.
OSErr ReadWholeFile(const FSSpec& inFile, std::string& outBytes) {
    outBytes.clear();
    const int fd = open(inFile.GetPath().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ErrorFor(inFile, errno);
    char buffer[65536];
    for (;;) {
        const ssize_t count = read(fd, buffer, sizeof(buffer));
        if (count < 0) {
            if (errno == EINTR) continue;
            // Saved first, because close may change errno.
            const int failure = errno;
            close(fd);
            return OSErrFromErrno(failure);
        }
        if (count == 0) break;
        outBytes.append(buffer, size_t(count));
    }
    close(fd);
    return noErr;
}

// --- Mounted volumes (Volumes.h) ---

namespace mounted_volumes {

// Null means the mount table is read; an empty list means there are no volumes.
std::unique_ptr<std::vector<FSSpec>> sVolumes;  // set by tests

// The mount table writes a space, a tab, a line break and a backslash as octal escapes.
std::string Unescape(const std::string& inField) {
    std::string out;
    for (size_t i = 0; i < inField.size(); ++i) {
        // Three characters must follow the backslash, and a first digit of at most 3 keeps the
        // value within a byte. "\040" gives 0*64 + 4*8 + 0 = 32, a space.
        if (inField[i] == '\\' && i + 3 < inField.size() && inField[i + 1] >= '0' && inField[i + 1] <= '3') {
            out += char((inField[i + 1] - '0') * 64 + (inField[i + 2] - '0') * 8 + (inField[i + 3] - '0'));
            i += 3;
        } else {
            out += inField[i];
        }
    }
    return out;
}

// Something must follow the prefix: /media/disk counts, /mnt itself does not.
bool IsUserVolume(const std::string& inPath) {
    for (const char* root : {"/media/", "/run/media/", "/mnt/"})
        if (inPath.rfind(root, 0) == 0 && inPath.size() > std::string(root).size()) return true;
    return false;
}

}  // namespace mounted_volumes

std::vector<FSSpec> GetMountedVolumes() {
    if (mounted_volumes::sVolumes) return *mounted_volumes::sVolumes;
    std::vector<FSSpec> volumes;
    std::ifstream table("/proc/self/mounts");
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string device, mountPoint;
        if (!(fields >> device >> mountPoint)) continue;
        // Decoded only after the line is split, since a decoded space would have cut the path in
        // two.
        mountPoint = mounted_volumes::Unescape(mountPoint);
        if (mounted_volumes::IsUserVolume(mountPoint)) volumes.emplace_back(mountPoint);
    }
    return volumes;
}

// The list is copied, so the caller may drop its own; null goes back to the mount table.
void SetMountedVolumes(const std::vector<FSSpec>* inVolumes) {
    mounted_volumes::sVolumes = inVolumes ? std::make_unique<std::vector<FSSpec>>(*inVolumes) : nullptr;
}

// Sets the mode to exactly 0600, which also takes away any execute permission. chmod follows a
// link to its target.
OSErr FSpMakePrivate(const FSSpec& inSpec) {
    if (chmod(inSpec.GetPath().c_str(), S_IRUSR | S_IWUSR) != 0) return OSErrFromErrno(errno);
    return noErr;
}
