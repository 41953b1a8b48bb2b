#include "document/controller/FileUpdateCheck.h"

#include "document/controller/Document.h"
#include "foundation/settings/Preferences.h"

FileUpdateCheck::FileUpdateCheck(Document& inDocument, const std::string& inPath) : mDocument(inDocument) {
    mWatcher.Add(inPath);
    StartIdling();
}

void FileUpdateCheck::SpendTime(const EventRecord&) {
    // Changes made while watching is off are taken as seen.
    const bool changed = !mWatcher.TakeChanges().empty();
    if (!changed || !Preferences::sCheckFile) return;
    // The reloaded page makes a watcher of its own; this one is done.
    StopIdling();
    mDocument.Reload(false);
}

void Document::ConfigureFileChecker() {
    mFileChecker.reset();
    FSSpec file;
    if (mURL.GetSchemeType() != kURLFile || mWebArchive != nullptr || !mURL.GetFSSpec(file, 0) || file.IsEmpty())
        return;
    mFileChecker = std::make_unique<FileUpdateCheck>(*this, file.GetPath());
    for (const std::string& url : mExternalFileURLs) {
        CURL address(url.c_str());
        FSSpec local;
        if (address.GetSchemeType() == kURLFile && address.GetFSSpec(local, 0) && !local.IsEmpty())
            mFileChecker->AddFile(local.GetPath());
    }
}
