#pragma once

// One entry of the download manager's list: a URL fetched into a file (or a web archive, or
// the disk cache only) and, as a site download, the links of the pages it fetched. Items are
// made, owned and freed by GlobalDownloadManager; the window and the dialogs reach them only
// through its static operations.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/FSSpec.h"
#include "platform/toolbox/Types.h"

class LFileStream;
struct DLArchive;

enum : SInt8 {
    kDLDestCache = 0,    // the disk cache only
    kDLDestFolder = 1,   // a file in the download folder
    kDLDestArchive = 2,  // a web archive
    kDLDestFile = 3,     // a file the user chose
};

enum : SInt16 {
    kDLStatusNew = 0,
    kDLStatusStopped = 1,  // stopped, failed or refused
    kDLStatusRunning = 2,  // queued or running
    kDLStatusDone = 3,
};

struct DLItem {
    DLItem();
    ~DLItem();
    DLItem(const DLItem&) = delete;
    DLItem& operator=(const DLItem&) = delete;

    std::string url;              // start URL, without fragment
    std::string fileName;         // display name, computed on demand
    std::string currentURL;       // what is fetched now; empty when idle
    std::string destinationText;  // computed on demand
    std::string user, password;
    UInt16 filterFlags = 0x3F;  // bit n-1: filter n active
    std::array<std::string, 6> filters;
    std::string statusText;
    std::string referer;
    std::string mimeType;
    std::string timeLeftText;
    UInt8 marked = 1;
    SInt8 postProcess = 1;  // open the finished file: 0 no, 1 yes, 2 yes (as asked by the page)
    UInt8 removeWhenDone = 0;
    SInt8 mirrorPaths = -1;  // -1 undecided, 0 flat, 1 the site's folders
    SInt8 destination = kDLDestFolder;
    SInt8 source = 0;  // links followed: 0 none, 1 below the start folder, 2 same domain, 3 any
    SInt8 openAfter = -1;
    FSSpec folder;
    FSSpec target;  // equal to the folder while not chosen
    UInt8 targetFixed = 0;
    bool replaceTarget = false;  // the user chose the target in a save dialog (not kept in the list file)
    UInt16 embedFlags = 1;       // 1 images, 2 sounds, 4 plug-in data, 8 applets
    SInt16 statusCode = kDLStatusNew;
    SInt16 maxFiles = 500;
    SInt16 depth = 4;
    SInt32 maxSizeKB = 2560;
    SInt64 fileSize = 0;
    SInt64 transmitted = 0;
    SInt64 transferredTotal = 0;
    SInt16 levelsLeft = -1;
    long id = 0;
    bool error = false;
    std::unique_ptr<DLArchive> archive;  // the web archive being written (destination 2)
    std::vector<std::string> doneLinks;
    std::vector<std::string> pendingLinks;
    std::vector<SInt16> pendingLevels;
    SInt64 lastModified = 0;
    SInt8 fileProgress = -1;  // last progress step written to the file type
    std::string attachmentName;
    std::string eTag;

    // Where the current file's bytes go: the partial file (destinations 1 and 3) or memory.
    std::unique_ptr<LFileStream> file;
    std::unique_ptr<std::string> memory;
    bool hasOutput = false;
    FSSpec outputFile;  // the file being written: the partial name of the target
};
