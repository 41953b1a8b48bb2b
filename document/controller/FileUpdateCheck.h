#pragma once

// The watcher of a page shown from a local file: while "Watch Local Files" is on, a change of
// the page's file or of a local style sheet or script it uses reloads the page, on the next
// idle turn after the system tells of the change. The user's own style sheets in use are
// watched for every page: an edited one is read again and the page reloaded with it. Made
// when the page has loaded (the reloaded page makes a new one) and deleted with the page.

#include <memory>
#include <string>
#include <vector>

#include "platform/files/FileWatcher.h"
#include "platform/framework/LPeriodical.h"

class Document;

class FileUpdateCheck : public LPeriodical {
public:
    // inPath empty: a page that is no local file, watched for the user's sheets only.
    FileUpdateCheck(Document& inDocument, const std::string& inPath);
    void AddFile(const std::string& inPath, bool inUserStyleSheet = false);
    void SpendTime(const EventRecord& inMacEvent) override;

private:
    // The system is asked to watch the files only once watching is on: asking costs the kernel
    // a walk over the folder's entries, paid by every local page of a large folder otherwise.
    void Arm();

    Document& mDocument;
    std::vector<std::string> mPaths;
    std::vector<std::string> mUserSheets;   // those of mPaths that are the user's style sheets
    std::unique_ptr<FileWatcher> mWatcher;  // null until watching is on
};
