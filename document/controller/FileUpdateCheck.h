#pragma once

// The watcher of a page shown from a local file: while "Watch Local Files" is on, a change of
// the page's file or of a local style sheet or script it uses reloads the page, on the next
// idle turn after the system tells of the change. Made when the page has loaded (the reloaded
// page makes a new one) and deleted with the page.

#include <memory>
#include <string>

#include "platform/files/FileWatcher.h"
#include "platform/framework/LPeriodical.h"

class Document;

class FileUpdateCheck : public LPeriodical {
public:
    FileUpdateCheck(Document& inDocument, const std::string& inPath);
    bool AddFile(const std::string& inPath) { return mWatcher.Add(inPath); }
    void SpendTime(const EventRecord& inMacEvent) override;

private:
    Document& mDocument;
    FileWatcher mWatcher;
};
