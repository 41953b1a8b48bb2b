#pragma once

// File tools: names (extensions, legal, safe and unique names, names from URLs), paths, type
// and creator codes, copying and moving, opening files with other programs, the file choosers,
// and the small text records that the download manager keeps with a partial download.
//
// Results are platform error codes (noErr, fnfErr, dskFulErr, userCanceledErr...) or true and
// false as each function says; nothing throws out of these functions.
//
// Names that come from outside (URLs, headers, page titles) go through SanitizeFileName or
// MakeFileSpecInFolder before they name a file: no "/", NUL or control characters, not "." or
// "..", no leading "-" or ".", at most 255 bytes of UTF-8, and the file stays in its folder.

#include <functional>
#include <string>
#include <string_view>

#include "platform/files/FSSpec.h"
#include "platform/toolbox/Types.h"

class LStream;
struct AppParameters;  // launch parameters of the old platform; nothing here reads them

// ---- Names and paths ----

// The characters after the last "." of a name or path, without the dot; empty when a "/",
// "\" or ":" comes first (scanning from the end) or there is no dot.
void GetExtension(const unsigned char* inName, unsigned char* outExtension);
// Makes a length-prefixed name legal in place: ":" and "/" become "-", control characters "_";
// a name longer than inMaximum bytes is shortened, keeping an extension of up to 10 bytes
// (dot included) at its end. Cuts fall on character boundaries.
void ValidatefileName(unsigned char* ioName, short inMaximum);
// The file name at the end of a URL or path: after the last "/", "\" or ":" and before the
// first "#" or "?"; with inDecode, %XX escapes are decoded. The result is a safe name
// (SanitizeFileName) or empty when none can be made.
void GetFileName(const unsigned char* inURL, unsigned char* outName, Boolean inDecode);
// A name that can be used in any folder: "/", NUL, control characters and bytes that are not
// UTF-8 become "_", leading "-" and "." are removed, and a name over 255 bytes is shortened
// keeping its extension. False (and an empty name) when nothing usable is left.
bool SanitizeFileName(std::string_view inName, std::string& outName);
// The file inName (sanitised) directly inside inFolder. bdNamErr when the name is refused,
// permErr when an alias of that name is in the way (it could point out of the folder);
// otherwise noErr whether or not the file exists.
[[nodiscard]] OSErr MakeFileSpecInFolder(const FSSpec& inFolder, std::string_view inName, FSSpec& outFile);
// Makes the name unique in its folder: page.html, then page.1.html ... page.999.html. With
// inOverwritePartial a partial download (type 'abrt' or 'bzy0' to 'bzy5') counts as free.
// False when all are taken.
Boolean GetUniqueFileName(FSSpec& ioFile, Boolean inOverwritePartial);
// The same search with the caller's test of a free name (the download manager's also looks
// at the partial file beside each name).
Boolean GetUniqueFileName(FSSpec& ioFile, const std::function<bool(const FSSpec&)>& inFree);
// The path in colon form: the POSIX path with "/" and ":" exchanged (":home:me:file").
// There are no volumes here, so the old-style form is the same.
void GetPath(const FSSpec* inFile, unsigned char* outPath, Boolean inOldStyle);
void GetPath(const FSSpec* inFile, char* outPath, long inSize, Boolean inOldStyle);
// Both given and the same path. Names are compared exactly: file systems here tell case apart.
Boolean FSSpecIsEqual(const FSSpec* inA, const FSSpec* inB);

// ---- File information ----

// The type and creator codes; for an application bundle the codes of its Contents/PkgInfo.
// 0 on error or where the file system keeps no codes.
OSType GetFileType(const FSSpec& inFile);
OSType GetFileCreator(const FSSpec& inFile);
[[nodiscard]] OSErr SetFileType(const FSSpec& inFile, OSType inType);
[[nodiscard]] OSErr SetFileCreator(const FSSpec& inFile, OSType inCreator);
[[nodiscard]] OSErr SetFileTypeCreator(const FSSpec& inFile, OSType inType, OSType inCreator);
// The data's length; 0 on error.
SInt64 GetFileSize(const FSSpec& inFile);
// The modification date in platform seconds; 0 on error.
SInt64 GetModificationDate(const FSSpec& inFile);
// File managers watch the file system themselves: nothing to tell.
void NotifyFinderAboutChanges(const FSSpec& inFile);
[[nodiscard]] OSErr ResolveAliasFile(FSSpec& ioFile, Boolean inResolveChains, Boolean& outTargetIsFolder,
                                     Boolean& outWasAliased);
// Resolves in place; true when the file was an alias.
Boolean ResolveAliasFile(FSSpec& ioFile);
// Opens the file's folder in the desktop's file manager.
void RevealInFinder(const FSSpec& inFile);
// There is no system help file of that kind here: always false.
Boolean GetMacOSHelpFile(FSSpec& outFile);

// ---- Copying and moving ----

// Replaces the destination's content with the whole source, in blocks of 4096 bytes; the
// source's marker is kept. outTruncated (may be null) is set when the destination took less.
// False for a missing stream.
Boolean CopyStreams(LStream* inSource, LStream* inDestination, Boolean* outTruncated);
// Appends at most inCount bytes (negative: all) of the source from its start to the end of the
// destination; both markers are kept.
Boolean AppendStream(LStream* inSource, LStream* inDestination, long inCount, Boolean* outTruncated);
// Writes a whole stream (its marker is kept) into a file, replacing the file's content in one
// step (a new file gets 'TOLM' 'TEXT'), then gives it the codes of its name. 0 on success, 1
// on any failure, which leaves the file as it was.
OSErr CopyFile(LStream* inSource, const FSSpec& inDestination);
// Copies a file's data and its codes; the destination's content is replaced in one step, so a
// failed copy (dskFulErr when the disk is full) leaves it as it was.
[[nodiscard]] OSErr CopyFile(const FSSpec& inSource, const FSSpec& inDestination);
// Moves a file to another name or folder, copying across file systems; never replaces an
// existing file (dupFNErr).
[[nodiscard]] OSErr MoveFile(const FSSpec& inSource, const FSSpec& inDestination);

// ---- Opening with other programs ----

// Opens a document with the given program, or with the desktop's choice for it ("xdg-open").
// Creator codes name no program here: ioCreator is filled from the file and otherwise unused.
[[nodiscard]] OSErr LaunchTheDocument(const FSSpec& inDocument, UInt32& ioCreator, const FSSpec* inApplication);
[[nodiscard]] OSErr LaunchTheDocument(const FSSpec& inDocument, const FSSpec& inApplication);
// No program is found by creator code: an empty answer and noErr for '????' and 0, else fnfErr.
[[nodiscard]] OSErr GetApplicationFSSpec(UInt32 inCreator, FSSpec& outApplication);
[[nodiscard]] OSErr LaunchApplication(const FSSpec& inApplication, AppParameters* inParameters);
[[nodiscard]] OSErr LaunchApplication(UInt32 inCreator, AppParameters* inParameters);
// True for files that run code when opened: programs (an execute bit, or ELF, "MZ" or "#!" at
// the start), scripts and installers by extension, and desktop entries. Such files are never
// opened without the user asking for it.
bool IsUnsafeToOpenAutomatically(const FSSpec& inFile);

// ---- Text records of partial downloads ----
// Numbered texts kept with a file (in the extended attribute "user.tolm.records", or where the
// file system has none in the hidden file ".NAME.records" beside it). A reference is 0 on error,
// and every call with reference 0 does nothing.

SInt16 OpenResource(const FSSpec* inFile, SInt16 inPermission);
// Leading blanks are skipped; a text of blanks only is written as "text/html"; an empty text
// writes nothing.
void WriteResource(SInt16 inRef, SInt16 inID, const unsigned char* inName, const char* inText);
// A malloc'd zero-terminated copy, or null.
char* ReadResource(SInt16 inRef, SInt16 inID);
void RemoveResource(SInt16 inRef, SInt16 inID);
void CloseResource(SInt16 inRef);

// ---- File choosers (platform/services/FileChooser.h) ----

// Asks for files to open; the first is answered (aliases resolved), each further one goes to
// the handler set below (opened, or imported with inImport). False when cancelled.
Boolean GetFile(FSSpec* outFirstFile, Boolean inImport);
using FurtherFileHandler = void (*)(FSSpec& inFile, bool inImport);
void SetFurtherFileHandler(FurtherFileHandler inHandler);
// Asks where to save. A suggested name starting with "." is offered with "+" in its place.
// The UTF-16 form makes the file (an existing one is reused); both answer the chosen file.
// With inFormatChoice the page formats are offered and the choice kept in the settings.
Boolean PutFile(const unsigned char* inPrompt, const UniChar* inSuggestedName, FSSpec* outFile, Boolean inFormatChoice);
Boolean PutFile(const unsigned char* inPrompt, const unsigned char* inSuggestedName, FSSpec* outFile,
                Boolean inFormatChoice);
Boolean GetDirectory(FSSpec* outFolder, short inUnused);
