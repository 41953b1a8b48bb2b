#pragma once

// The one place that finds the store folder and the store files in it. The folder's and
// the files' names are the items of string list 131 (kStoreFileNames), so they can be
// renamed without touching the code; the program names them only by item number.
//
// The store folder is item 1 in the application's folder when the user put one there (a
// portable installation; not looked for under TOLM_PROFILE), else item 1 in the
// Preferences folder, where it is made on first use. Files made here get the creator
// 'TOLM' and the type asked for, except that a name ending in a dot and four characters
// (such as ".html") always gets 'TEXT'.

#include "platform/files/FSSpec.h"
#include "platform/toolbox/Types.h"

inline constexpr SInt16 kStoreFileNames = 131;

// Items of kStoreFileNames.
enum : SInt16 {
    kStoreFolderItem = 1,
    kCookiesItem = 2,
    kHistoryItem = 3,
    kOldBookmarksItem = 4,
    kOldCacheIndexItem = 5,
    kCacheFolderItem = 6,
    kDownloadListItem = 7,
    kWindowPositionsItem = 8,
    kSearchResultsItem = 9,
    kTrafficLogItem = 10,
    kBuiltInPagesItem = 11,
    kKioskListsItem = 12,
    kExtraResourcesItem = 13,
    kHistoryExportItem = 15,
    kOldSiteSettingsItem = 16,
    kSiteSettingsItem = 18,
    kBookmarksItem = 19,
    kSettingsItem = 20,
    kWindowSessionItem = 21,
};

inline constexpr OSType kStoreFileType = FOUR_CHAR_CODE("MCPR");

// Fills outFile with the file inName in the store folder. Answers noErr when the file
// exists or was made (inCreate), fnfErr when it does not exist and inCreate is false
// (outFile is still filled and can be used to make it later; the folder is made either
// way), bdNamErr for a name that is not a plain file name, or the file system's error.
[[nodiscard]] OSErr GetPrefsFile(ConstStr255Param inName, FSSpec* outFile, OSType inFileType, bool inCreate);
// The same with the name of item inItem and the type 'MCPR'.
[[nodiscard]] OSErr GetPrefsFile(FSSpec* outFile, SInt16 inItem, bool inCreate);

// The default cache folder (item 6) in the store folder of the user's cache folder, made as
// needed; an existing folder is success.
[[nodiscard]] OSErr GetCacheFolder(FSSpec* outFolder);

// The file inName in the program's folder "Tolm" in the application support folder (the
// folder is made when missing); when the file is not there, the file of that name beside
// the program (whether or not it exists). Answers noErr, or an error only when neither
// place can be named.
[[nodiscard]] OSErr GetFSSpecInTolmFolder(ConstStr255Param inName, FSSpec& outFile);
