#pragma once

// Another browser's web archive files (".WAF", one binary file for a whole page): their
// resources are copied, one resource per idle turn, into one of the program's own web archives
// (kept in the profile's "tolm/Imported Pages" data folder), which then opens as any web archive does. They
// never enter the shared disk cache: there they would be served as the live site's own copy of
// its pages to every later visit. A small window (view 168, class "IEIm") shows the URL being
// copied and cancels the import; the window owns its importer.
//
// The file is scanned byte by byte for its records, whatever lies between them:
//   "url " 0 0 <16-bit big-endian length> <URL bytes>
//   "data" 0 0 0 0 <the resource's bytes> "post" 0 0 0 4
// A data record belongs to the URL record read last before it; only http, https and ftp URLs
// are taken, and the first of them is the page.

#include <fstream>
#include <string>

#include "net/store/WebArchive.h"

#include "platform/files/FSSpec.h"
#include "platform/framework/LBroadcaster.h"
#include "platform/framework/LListener.h"
#include "platform/framework/LPeriodical.h"
#include "platform/views/LWindow.h"

class ViewData;

class IEWebArchiveImporter : public LPeriodical, public LBroadcaster {
public:
    // To the window: the URL (zero-terminated) whose data starts now.
    static constexpr MessageT msg_ImportingURL = 1000;

    // Whether the file begins with ".WAF" and a 32-bit value that is not zero.
    static bool IsWebArchive(const FSSpec& inFile);
    // Starts the import of a file that passes the test, in its window; false when it does not.
    static bool Import(const FSSpec& inFile);

    explicit IEWebArchiveImporter(const FSSpec& inFile);
    ~IEWebArchiveImporter() override;

    // Scans up to the end of one data record, or of the file.
    void SpendTime(const EventRecord& inMacEvent) override;

    // The state a byte starts: 1 for "u" (a URL record), 10 for "d" (a data record), else 0.
    static SInt16 GetState(UInt8 inByte);

    const std::string& GetPageURL() const { return mPageURL; }
    // The web archive the import wrote (empty until it has).
    const FSSpec& GetArchive() const { return mArchiveFile; }

private:
    // Feeds one byte to the record scanner; true when a data record ended with it.
    bool Scan(UInt8 inByte);
    void URLComplete();
    bool StartData();
    // Moves the data held so far to the resource, all but the bytes that may yet turn out to
    // be the start of the end marker.
    void FlushData(size_t inKeep);
    // Keeps the resource in the archive (when whole) or drops it.
    void CloseEntry(bool inComplete);
    // Writes the archive into the profile; false when it could not be.
    bool WriteArchive();
    void Finish(bool inOpenPage);

    FSSpec mSource;
    std::ifstream mFile;
    SInt64 mLeft = 0;     // bytes of the file not yet read
    std::string mBuffer;  // the block being scanned
    size_t mPosition = 0;
    SInt16 mState = 0;
    size_t mURLLength = 0;     // of the URL record being read (at most 255)
    std::string mURL;          // the current URL; empty when none is taken
    std::string mPageURL;      // the first URL taken
    std::string mData;      // data bytes not yet moved to the resource
    std::string mResource;  // the bytes of the resource being read
    bool mInResource = false;
    WebArchive::Writer mArchive;
    size_t mResources = 0;  // kept in mArchive
    FSSpec mArchiveFile;
    bool mFinished = false;
};

class IEImporterWindow : public LWindow, public LListener {
public:
    static constexpr PaneIDT kURLPane = 2;

    using LWindow::LWindow;
    ~IEImporterWindow() override;
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    // The window owns the importer from now on.
    void SetImporter(IEWebArchiveImporter* inImporter);

    void ListenToMessage(MessageT inMessage, void* ioParam) override;

protected:
    void FinishCreateSelf() override;

private:
    IEWebArchiveImporter* mImporter = nullptr;
};

void RegisterIEImporterWindow();
