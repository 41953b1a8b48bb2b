#pragma once

// File-system questions that the file tools ask beyond platform/files/Files.h: times,
// permissions, named extended attributes, and moving a file to another folder.

#include <string>
#include <string_view>

#include "platform/files/FSSpec.h"
#include "platform/toolbox/Types.h"

// Seconds since 1970-01-01 UTC of the last change of the file's data (follows aliases).
[[nodiscard]] OSErr GetModificationUnixTime(const FSSpec& inFile, SInt64* outUnixTime);

// True for a file (not a folder) that anyone may run: an execute bit is set.
bool IsExecutableFile(const FSSpec& inFile);
// True when the item itself is an alias (a symbolic link), whatever it names.
bool IsAliasFile(const FSSpec& inFile);
// True when the item itself (an alias is not followed) is a folder (inFolder) or a plain file
// that belongs to the user running the program and that neither its group nor others may
// change: what a file and its folder must be before the program loads code from them.
bool IsUserOwnedAndUnshared(const FSSpec& inItem, bool inFolder);

// Extended attributes in the "user." namespace (the caller gives the whole name). Where the
// file system keeps none, setting answers the error and getting answers fnfErr.
[[nodiscard]] OSErr SetNamedAttribute(const FSSpec& inFile, const char* inName, std::string_view inValue);
[[nodiscard]] OSErr GetNamedAttribute(const FSSpec& inFile, const char* inName, std::string& outValue);

// Moves a file or folder to another place by renaming; never replaces an existing item
// (dupFNErr). Across file systems the rename is impossible and diffVolErr is answered, so the
// caller copies instead.
enum : OSErr { diffVolErr = -1303 };
[[nodiscard]] OSErr MoveItem(const FSSpec& inFrom, const FSSpec& inTo);
