#pragma once

// HeadlessPage: one page loaded to completion without a window, for the tools, the
// benchmarks and the tests that need a page as the browser loads it. It starts what page
// documents need (DocumentSetup, the scheduler and its request helper), acts as the page
// view of a fixed size (nothing is drawn; the page's reports are kept), and drives the
// event loop: the download and parser threads, external style sheets, and the document's
// heartbeat with its layout. A load is complete when the document's load completes, that
// is after the first layout that follows the end of parsing, and so have those of the pages
// its frames and iframes show.
//
// Several may be alive at once (pages side by side): the program-wide setup starts with the
// first and stops with the last.

#include "document/controller/DocumentServices.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class HeadlessPage final : public DocumentView {
public:
    HeadlessPage(SInt32 viewWidth, SInt32 viewHeight);
    ~HeadlessPage() override;
    HeadlessPage(const HeadlessPage&) = delete;
    HeadlessPage& operator=(const HeadlessPage&) = delete;

    // Opens a URL (file:, http:, https:, about:) as the user would and turns the event loop
    // until its load completes or the time limit passes; false with the reason in error.
    bool Load(const char* url, double seconds, std::string& error);
    // Load in two halves, for a caller that looks at the page while it loads: Start opens the
    // URL (false with the reason when there is none), the caller turns the event loop
    // (PumpUntil), and Finish waits as Load does until the load completes.
    bool Start(const char* url, std::string& error);
    bool Finish(double seconds, std::string& error) { return WaitForLoad(seconds, error); }
    // The bytes of a page as its download would deliver them, under the URL (sheets and
    // images of the page resolve against it); the type and charset as a server's headers
    // would give them (charset may be null: sniffed).
    bool LoadBytes(const char* url, const char* contentType, const char* charset, const std::vector<char>& bytes,
                   double seconds, std::string& error);

    // The view takes a new size, as a window resized by the user does: the page is laid out
    // again at the new width before this returns (false when that takes past the limit).
    bool Resize(SInt32 viewWidth, SInt32 viewHeight, double seconds);

    Document& GetDocument() { return *mDocument; }
    // The page's reports, one a line: "line:column kind code text".
    const std::vector<std::string>& GetReports() const { return mReports; }
    // How many layouts ran since the page started.
    long CountLayouts() const { return mLayouts; }

    // Turns the event loop until the page and the pages of its frames owe no layout (what a
    // script changed since is laid out); false when that takes past the limit.
    bool WaitForLayout(double seconds);

    // Turns the event loop (repeaters, idlers, other threads) until done answers true or the
    // time limit passes; answers done's last answer.
    static bool PumpUntil(const std::function<bool()>& done, double seconds);

    // ---- DocumentView ----
    void ListenToMessage(MessageT, void*) override {}
    Zeph* GetOpener() override { return nullptr; }
    Document* GetMainDocument() override { return mDocument.get(); }
    short GetFontSize() override;
    float GetFontScalingFactor() override { return 1.0f; }
    void GetViewSize(SInt32& width, SInt32& height) override {
        width = mWidth;
        height = mHeight;
    }
    void Refresh() override { ++mLayouts; }
    void StartLoading(CURL&) override {
        mLayouts = 0;
        mStarted = true;
    }
    void FinishLoading() override {}
    void TitleChanged() override {}
    void SetName(const UniChar*) override {}
    void UpdateHistory(SInt16) override {}
    void RemoveDelayedURL() override {}
    void AddErrorDocument(long, const char*) override {}
    void AddError(long id, unsigned char kind, short line, short column, short position, short length, short code,
                  const char* text, long textLength) override;
    void RemoveErrorDocument(long) override {}
    void UpdateErrorReport() override {}

private:
    bool WaitForLoad(double seconds, std::string& error);

    SInt32 mWidth;
    SInt32 mHeight;
    long mLayouts = 0;
    bool mStarted = false;  // the page asked for has started
    std::vector<std::string> mReports;
    std::unique_ptr<class PageLoadingScope> mLoading;
    std::unique_ptr<Document> mDocument;
};
