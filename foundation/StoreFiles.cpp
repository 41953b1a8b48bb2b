/*
 * Turns file names and string list items into FSSpecs and makes the folders on the way to them. A
 * name passes IsPlainName before it is joined to a folder, so a slash in it, or a string list item
 * that could not be read, ends as bdNamErr. The item overload of GetPrefsFile only looks up the
 * name and hands it to the other overload, which tries the application's folder and then
 * Preferences. Nothing is remembered between calls, so each one searches afresh.
 */
#include "foundation/StoreFiles.h"

#include <string>

#include "platform/files/Files.h"
#include "platform/files/ProfileFolders.h"
#include "platform/toolbox/PString.h"
#include "platform/toolbox/Resources.h"

namespace {

bool IsPlainName(std::string_view inName) {
    return !inName.empty() && inName != "." && inName != ".." && inName.find('/') == std::string_view::npos &&
           inName.find('\0') == std::string_view::npos;
}

// A dot and four characters at the end ("x.html") make a text file whatever was asked.
OSType FileTypeFor(std::string_view inName, OSType inAskedType) {
    // "x.html" has six characters and its dot at index 6 - 5 = 1, so it becomes 'TEXT'; a bare
    // ".html" has only five and keeps the asked type.
    if (inName.size() > 5 && inName[inName.size() - 5] == '.') return FOUR_CHAR_CODE("TEXT");
    return inAskedType;
}

// Follows an alias; a failure leaves the file as it was.
void ResolveQuietly(FSSpec& ioFile) {
    // The call works on a copy because it writes its result into its argument.
    FSSpec resolved = ioFile;
    if (ResolveAliasFile(&resolved, true, nullptr, nullptr) == noErr) ioFile = resolved;
}

std::string StoreItem(SInt16 inItem) {
    std::string text;
    if (!GetIndexedString(kStoreFileNames, inItem, text)) text.clear();
    return text;
}

}  // namespace

OSErr GetPrefsFile(ConstStr255Param inName, FSSpec* outFile, OSType inFileType, bool inCreate) {
    const std::string name(PStringView(inName));
    const std::string folderName = StoreItem(kStoreFolderItem);
    if (!IsPlainName(name) || !IsPlainName(folderName)) return bdNamErr;

    // Beside the program first (a portable installation), then in the Preferences folder.
    FSSpec parent;
    bool found = false;
    if (!UsesSingleProfileFolder() && GetApplicationFolder(&parent) == noErr)
        found = FSpIsFolder(parent.MakeChild(folderName));
    if (!found) {
        if (const OSErr err = FindProfileFolder(ProfileFolder::Preferences, true, &parent); err != noErr) return err;
        // Anything of that name counts here, not just a folder, so that an alias reaches the
        // resolving step below.
        found = FSpExists(parent.MakeChild(folderName));
    }
    FSSpec folder = parent.MakeChild(folderName);
    if (found) {
        ResolveQuietly(folder);  // the store folder may be an alias to a folder elsewhere
        if (FSpIsFolder(folder)) {
            *outFile = folder.MakeChild(name);
            if (FSpExists(*outFile)) {
                ResolveQuietly(*outFile);
                return noErr;
            }
        }
    }

    // Make the store folder (an existing one is no error), then the file when asked to.
    if (const OSErr err = FSpDirCreate(&folder, smSystemScript, nullptr); err != noErr && err != dupFNErr) return err;
    // fnfErr is the normal answer for a new file: outFile is filled, and only inCreate decides
    // whether the file is then made.
    const OSErr err = FSMakeFSSpec(folder, name, outFile);
    if (err == noErr) {
        ResolveQuietly(*outFile);
        return noErr;
    }
    if (err != fnfErr || !inCreate) return err;
    return FSpCreate(outFile, kTolmCreator, FileTypeFor(name, inFileType), smSystemScript);
}

OSErr GetPrefsFile(FSSpec* outFile, SInt16 inItem, bool inCreate) {
    Str255 name;
    SetPString(name, StoreItem(inItem));
    return GetPrefsFile(name, outFile, kStoreFileType, inCreate);
}

OSErr GetCacheFolder(FSSpec* outFolder) {
    const std::string folderName = StoreItem(kStoreFolderItem);
    const std::string cacheName = StoreItem(kCacheFolderItem);
    if (!IsPlainName(folderName) || !IsPlainName(cacheName)) return bdNamErr;
    FSSpec cacheHome;
    if (const OSErr err = FindProfileFolder(ProfileFolder::Cache, true, &cacheHome); err != noErr) return err;
    const FSSpec store = cacheHome.MakeChild(folderName);
    if (const OSErr err = FSpDirCreate(&store, smSystemScript, nullptr); err != noErr && err != dupFNErr) return err;
    *outFolder = store.MakeChild(cacheName);
    const OSErr err = FSpDirCreate(outFolder, smSystemScript, nullptr);
    // dupFNErr says only that the name is taken; if a plain file holds it, the error stands.
    if (err == dupFNErr) return FSpIsFolder(*outFolder) ? noErr : dupFNErr;
    return err;
}

OSErr GetFSSpecInTolmFolder(ConstStr255Param inName, FSSpec& outFile) {
    const std::string name(PStringView(inName));
    if (!IsPlainName(name)) return bdNamErr;
    FSSpec support;
    // A failure here is not reported, since the program's own folder can still answer.
    if (FindProfileFolder(ProfileFolder::ApplicationSupport, true, &support) == noErr) {
        const FSSpec folder = support.MakeChild("Tolm");
        const OSErr err = FSpDirCreate(&folder, smSystemScript, nullptr);
        if ((err == noErr || err == dupFNErr) && FSpExists(folder.MakeChild(name))) {
            outFile = folder.MakeChild(name);
            return noErr;
        }
    }
    FSSpec application;
    if (GetApplicationFolder(&application) == noErr) {
        // Existence is not tested here, so noErr does not promise that the file is there.
        outFile = application.MakeChild(name);
        return noErr;
    }
    return FSMakeFSSpec(FSSpec("."), name, &outFile);
}
