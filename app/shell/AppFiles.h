#pragma once

// Where a file given to the program goes: the program's own files by their type (a saved
// window session, a toolbar icon set, an unfinished download) and, when importing, the files
// other stores take (certificates, site-settings archives, bookmark files); every other file
// opens as a page in a new browser window. Nothing here hands a file to another program, so
// programs, scripts and desktop entries are shown, never run.

#include <map>
#include <string>

#include "platform/files/FSSpec.h"

enum class AppFileKind {
    kPage,             // shown in a browser window
    kSession,          // 'Wind': restores its windows
    kIconSet,          // 'CICM', or a folder or ZIP archive named "*.tolmicons"
    kDownload,         // 'bzy0' to 'bzy5', 'abrt'
    kCertificate,      // importing only
    kSiteSettings,     // importing only
    kOtherWebArchive,  // importing only: another browser's ".WAF" file
    kBookmarks,        // importing only
};

// The program's own files are known by creator 'TOLM' and their type.
AppFileKind ClassifyAppFile(const FSSpec& inFile, bool inImporting);

// The pictures of a toolbar icon set: a folder or a ZIP archive of PNG pictures each named by
// the number of the icon it replaces ("2000.png"). Other entries are left out. noErr with at
// least one picture; otherwise an error and outIcons empty.
[[nodiscard]] OSErr ReadIconSet(const FSSpec& inFile, std::map<SInt16, std::string>& outIcons);
