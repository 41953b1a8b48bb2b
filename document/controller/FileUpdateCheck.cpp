/*
 * Reloads a page when a file it was made from changes on disk. Document::ConfigureFileChecker
 * gathers the paths: the page's own file and its local external files when it is shown from a
 * file, then the user's style sheets in use. The checker keeps these paths whether or not watching
 * is on, and SpendTime, run on idle turns, either arms a watcher from them or collects its
 * changes. A change seen with the setting on stops the idling before the reload, so it is acted on
 * once.
 */
#include "document/controller/FileUpdateCheck.h"

#include "document/controller/Document.h"

#include <algorithm>
#include "foundation/settings/Preferences.h"

FileUpdateCheck::FileUpdateCheck(Document& inDocument, const std::string& inPath) : mDocument(inDocument) {
    if (!inPath.empty()) mPaths.push_back(inPath);
    if (Preferences::sCheckFile) Arm();
    StartIdling();
}

void FileUpdateCheck::AddFile(const std::string& inPath, bool inUserStyleSheet) {
    if (std::find(mPaths.begin(), mPaths.end(), inPath) != mPaths.end()) return;
    mPaths.push_back(inPath);
    if (inUserStyleSheet) mUserSheets.push_back(inPath);
    // Without a watcher the path just waits in mPaths, where Arm picks it up.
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
    const std::vector<std::string> changes = mWatcher->TakeChanges();
    if (changes.empty() || !Preferences::sCheckFile) return;
    // The user's sheets are read once for all pages: an edited one is read again first.
    for (const std::string& path : changes)
        if (std::find(mUserSheets.begin(), mUserSheets.end(), path) != mUserSheets.end())
            Document::ForgetUserStyleSheets();
    // The reloaded page makes a watcher of its own; this one is done.
    StopIdling();
    mDocument.Reload(false);
}

void Document::ConfigureFileChecker() {
    // Dropped first, so a page with nothing to watch ends up without a checker.
    mFileChecker.reset();
    FSSpec file;
    if (mURL.GetSchemeType() == kURLFile && mWebArchive == nullptr && mURL.GetFSSpec(file, 0) && !file.IsEmpty()) {
        mFileChecker = std::make_unique<FileUpdateCheck>(*this, file.GetPath());
        for (const std::string& url : mExternalFileURLs) {
            CURL address(url.c_str());
            FSSpec local;
            if (address.GetSchemeType() == kURLFile && address.GetFSSpec(local, 0) && !local.IsEmpty())
                mFileChecker->AddFile(local.GetPath());
        }
    }
    if (Preferences::sDefaultCSS == 0 || UserStyleSheetCount() == 0) return;
    for (UInt16 i = 1; i <= Preferences::sCSSPaths.Count(); ++i) {
        const FSSpec* sheet = Preferences::sCSSPaths.Get(i);
        if (sheet == nullptr || sheet->IsEmpty()) continue;
        // A page that is no local file gets its checker here, with an empty path that the
        // constructor leaves out of mPaths.
        if (!mFileChecker) mFileChecker = std::make_unique<FileUpdateCheck>(*this, std::string());
        mFileChecker->AddFile(sheet->GetPath(), true);
    }
}
