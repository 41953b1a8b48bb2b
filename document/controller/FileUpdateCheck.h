#pragma once

// The watcher of a page shown from a local file: while "Watch Local Files" is on, a change of
// the page's file or of a local style sheet or script it uses reloads the page, on the next
// idle turn after the system tells of the change. Made when the page has loaded (the reloaded
// page makes a new one) and deleted with the page.

#include <memory>
#include <string>
#include <vector>

#include "platform/files/FileWatcher.h"
#include "platform/framework/LPeriodical.h"

class Document;

class FileUpdateCheck : public LPeriodical {
public:
    FileUpdateCheck(Document& inDocument, const std::string& inPath);
    void AddFile(const std::string& inPath);
    void SpendTime(const EventRecord& inMacEvent) override;

private:
    // The system is asked to watch the files only once watching is on: asking costs the kernel
    // a walk over the folder's entries, paid by every local page of a large folder otherwise.
    void Arm();

    Document& mDocument;
    std::vector<std::string> mPaths;
    std::unique_ptr<FileWatcher> mWatcher;  // null until watching is on
};
