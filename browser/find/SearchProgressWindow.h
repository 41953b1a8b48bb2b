#pragma once

// The find-in-files window (view 148, class "SPro"): searches the files of folders or the
// disk cache for the search words of the settings from the idle loop, one file or one folder
// item per pass, shows the file it reads (pane 2) and what it looks for (pane 3), and writes
// every file that matches (Find::KeyMatch over the whole file) into the result page with its
// address, title and the start of its text. When it is done, or its stop button (901) is
// pressed, the result page is finished and opens in a new browser window, and the window
// closes itself.

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/FSSpec.h"
#include "platform/framework/LListener.h"
#include "platform/framework/LPeriodical.h"
#include "platform/views/LWindow.h"

class ViewData;

class SearchProgressWindow : public LWindow, public LPeriodical, public LListener {
public:
    static constexpr SInt16 kSourceNone = 0, kSourceCache = 1, kSourceFolders = 2;
    static constexpr PaneIDT kStatusPane = 2, kDescriptionPane = 3, kStopButton = 1;
    // The longest excerpt of a file's text, in bytes.
    static constexpr size_t kExcerptLength = 250;

    using LWindow::LWindow;
    ~SearchProgressWindow() override;
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    // What to search: the disk cache, or folders (inFolder alone, else the folders of the
    // settings, each once and none inside another).
    void SetSource(SInt16 inSource, const FSSpec* inFolder);
    // Opens the result page (Find::OpenResultFile); without it the search finds nothing to do.
    void SetResultFile(const FSSpec& inFile);
    void SetStatus(std::string_view inText);
    // Ends the search: finishes and shows the result page, then closes the window.
    void Stop();

    void SpendTime(const EventRecord& inMacEvent) override;
    void ListenToMessage(MessageT inMessage, void* ioParam) override;

    // One step each; true when the search is done.
    bool SearchCache();
    bool SearchPath();
    // One item of the folder; false when it has no more.
    bool SearchInFolder(const FSSpec& inFolder);
    void SearchInFile(const FSSpec& inFile, std::string_view inAddress);

    // The folders still to search, the current one first.
    const std::deque<FSSpec>& GetFolders() const { return mFolders; }
    bool HasHits() const { return mAnyHit; }

    // A file's title (the address when it has none) and the start of its text without tags,
    // scripts and style sheets, white space runs shown by their first character.
    static std::string TitleOf(std::string_view inText, std::string_view inAddress, size_t& outTextStart);
    static std::string ExcerptOf(std::string_view inText, size_t inStart);

protected:
    void FinishCreateSelf() override;

private:
    SInt16 mSource = kSourceNone;
    FSSpec mResultFile;
    SInt16 mResultRef = 0;
    UInt32 mStatusTime = 0;
    bool mAnyHit = false;
    Str255 mKeywords = {0}, mKeywordsAND = {0}, mKeywordsNOT = {0};
    bool mExactCase = false;
    SInt32 mCacheIndex = 0;
    SInt32 mFolderItem = 1;
    std::deque<FSSpec> mFolders;
    // The names in the current folder, read when it is entered.
    std::vector<std::string> mFolderItems;
    bool mFolderRead = false;
    bool mStopped = false;
};
