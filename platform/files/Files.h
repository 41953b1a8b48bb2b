#pragma once

// The file calls the program makes, on paths. All answer a platform error code: noErr,
// fnfErr (-43) for a missing file, dirNFErr (-120) for a missing folder on the way,
// dupFNErr (-48) for a name already taken, permErr (-54), wPrErr (-44) on a read-only
// file system, dskFulErr (-34), bdNamErr (-37) for an unusable name, else ioErr (-36).
//
// Type and creator codes are kept in the user extended attributes "user.tolm.type" and
// "user.tolm.creator" where the file system has them, and silently not kept where it has
// not. Aliases are symbolic links.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/FSSpec.h"
#include "platform/toolbox/Types.h"

inline constexpr OSType kTolmCreator = FOUR_CHAR_CODE("TOLM");

enum : ScriptCode { smSystemScript = -1, smRoman = 0 };

// Open permissions of LFileStream::OpenDataFork.
enum : SInt16 { fsCurPerm = 0, fsRdPerm = 1, fsWrPerm = 2, fsRdWrPerm = 3, fsRdWrShPerm = 4 };

struct FInfo {
    OSType fdType = 0;
    OSType fdCreator = 0;
    UInt16 fdFlags = 0;
};

// The errno of a failed system call as a platform error code.
OSErr OSErrFromErrno(int inErrno);

// Makes the reference of inRelativePath inside inFolder (or of an absolute path):
// noErr when it exists, fnfErr when only its folder exists (the reference is still
// filled and can be used to create it), dirNFErr when the folder is missing too.
[[nodiscard]] OSErr FSMakeFSSpec(const FSSpec& inFolder, std::string_view inRelativePath, FSSpec* outSpec);
[[nodiscard]] OSErr FSMakeFSSpec(std::string_view inPath, FSSpec* outSpec);

bool FSpExists(const FSSpec& inSpec);
bool FSpIsFolder(const FSSpec& inSpec);  // follows aliases

// Creates an empty file (dupFNErr when the name exists).
[[nodiscard]] OSErr FSpCreate(const FSSpec* inSpec, OSType inCreator, OSType inFileType, ScriptCode inScript);
// Creates a folder, private to the user (dupFNErr when the name exists). The folder
// number means nothing here and is answered as 0.
[[nodiscard]] OSErr FSpDirCreate(const FSSpec* inSpec, ScriptCode inScript, SInt32* outCreatedDirID);
// Creates the folder and every missing folder above it; an existing folder is success.
[[nodiscard]] OSErr CreateFolderPath(const FSSpec& inFolder);
// Deletes a file, an alias (not its target) or an empty folder (fBsyErr when not empty).
[[nodiscard]] OSErr FSpDelete(const FSSpec* inSpec);
// Renames in place (dupFNErr when the new name exists; bdNamErr for a name with "/").
[[nodiscard]] OSErr FSpRename(const FSSpec* inSpec, std::string_view inNewName);
[[nodiscard]] OSErr FSpRename(const FSSpec* inSpec, ConstStr255Param inNewName);

[[nodiscard]] OSErr FSpGetFInfo(const FSSpec* inSpec, FInfo* outInfo);
[[nodiscard]] OSErr FSpSetFInfo(const FSSpec* inSpec, const FInfo* inInfo);
[[nodiscard]] OSErr FSpGetFileSize(const FSSpec& inSpec, SInt64* outSize);
// The bytes the file occupies on its volume (whole blocks), which can differ from its length.
[[nodiscard]] OSErr FSpGetPhysicalSize(const FSSpec& inSpec, SInt64* outSize);
// The bytes still free for the user on the volume that holds the file or folder.
[[nodiscard]] OSErr FSpGetVolumeFreeBytes(const FSSpec& inSpec, SInt64* outBytes);
// The names of the items in a folder (not "." and ".."), in byte order.
[[nodiscard]] OSErr FSpGetFolderItems(const FSSpec& inFolder, std::vector<std::string>& outNames);

// Follows aliases (symbolic links) to what they name. A missing target gives fnfErr and
// leaves the reference as it was.
[[nodiscard]] OSErr ResolveAliasFile(FSSpec* ioSpec, Boolean inResolveChains, Boolean* outTargetIsFolder,
                                     Boolean* outWasAliased);
// Makes an alias at inAlias that names inTarget by its absolute path.
[[nodiscard]] OSErr MakeAliasFile(const FSSpec& inTarget, const FSSpec& inAlias);

// Replaces a file's content as one step: the bytes go to a new private file in the same
// folder, are flushed to disk and renamed over the file by Commit. Until then, and on any
// failure, the old file is untouched; a writer destroyed without Commit leaves nothing behind.
// An alias is written through to its target. The old file's permissions, type and creator are
// kept; a new file is private to the user and gets 'TOLM' and the type given. With kPrivate the
// file is private to the user whatever it was before (for files that hold secrets).
class AtomicFileWriter {
public:
    enum Access { kKeepAccess, kPrivate };
    explicit AtomicFileWriter(const FSSpec& inFile, OSType inFileType = FOUR_CHAR_CODE("TEXT"),
                              Access inAccess = kKeepAccess);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // noErr while everything so far went well; else the first error, which every later call answers.
    OSErr GetError() const { return mError; }
    [[nodiscard]] OSErr Write(std::span<const std::byte> inBytes);
    [[nodiscard]] OSErr Write(std::string_view inBytes);
    // Makes the written bytes the file's content.
    [[nodiscard]] OSErr Commit();

private:
    FSSpec mFile;
    std::string mTemp;
    int mFD = -1;
    OSErr mError = noErr;
    bool mCommitted = false;
};

// The whole content at once, through an AtomicFileWriter.
[[nodiscard]] OSErr WriteFileAtomically(const FSSpec& inFile, std::span<const std::byte> inBytes,
                                        OSType inFileType = FOUR_CHAR_CODE("TEXT"));
[[nodiscard]] OSErr WriteFileAtomically(const FSSpec& inFile, std::string_view inBytes,
                                        OSType inFileType = FOUR_CHAR_CODE("TEXT"));

// Moves a file a store could not read aside, to its name plus ".bak" in the same folder, so that
// the next save does not overwrite it; an older backup of the same name is replaced. The
// backup is answered in outBackup (may be null).
[[nodiscard]] OSErr KeepAsBackup(const FSSpec& inFile, FSSpec* outBackup);

// Keeps a file a store could not read, or read only in part, under a second name before the
// store rewrites it: its name plus inSuffix (then inSuffix plus ".1", ".2", … up to ".99").
// Kept in place, the second name is a hard link: the file stays where it is until the atomic
// write replaces it (a folder, or a file on a file system without hard links, moves instead).
// Moved, the file leaves its name, so the store starts a new file there. Unlike KeepAsBackup no
// older file is ever replaced, since each may hold what a store could not read. The second name
// is answered in outKept.
enum class KeepAsideMode { kKeepInPlace, kMove };
[[nodiscard]] OSErr KeepAside(const FSSpec& inFile, std::string_view inSuffix, FSSpec* outKept,
                              KeepAsideMode inMode = KeepAsideMode::kKeepInPlace);

// Reads a whole file (fnfErr when missing).
[[nodiscard]] OSErr ReadWholeFile(const FSSpec& inFile, std::string& outBytes);
