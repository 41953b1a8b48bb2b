#include "document/controller/FileUpdateCheck.h"

#include "document/controller/Document.h"
#include "foundation/settings/Preferences.h"

FileUpdateCheck::FileUpdateCheck(Document& inDocument, const std::string& inPath) : mDocument(inDocument) {
    mPaths.push_back(inPath);
    if (Preferences::sCheckFile) Arm();
    StartIdling();
}

void FileUpdateCheck::AddFile(const std::string& inPath) {
    mPaths.push_back(inPath);
    if (mWatcher) mWatcher->Add(inPath);
}

void FileUpdateCheck::Arm() {
    mWatcher = std::make_unique<FileWatcher>();
    for (const std::string& path : mPaths) mWatcher->Add(path);
}

void FileUpdateCheck::SpendTime(const EventRecord&) {
    if (!mWatcher) {
        if (Preferences::sCheckFile) Arm();
        return;
    }
    // Changes made while watching is off are taken as seen.
    const bool changed = !mWatcher->TakeChanges().empty();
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
