#pragma once

// The page view and the services above the document as the document's contract describes
// them, writing down what the document tells them: the broadcasts it sends its view
// (40000-40058, with their data), the view calls, the windows it asks for, the history it
// adds to and the responses it hands to the download manager. Each entry is one short text,
// so a test compares a whole trace at once.

#include "document/controller/DocumentServices.h"

#include <memory>
#include <string>
#include <vector>

class RecordingDocumentView : public DocumentView {
public:
    void ListenToMessage(MessageT message, void* data) override;

    Zeph* GetOpener() override { return nullptr; }
    Document* GetMainDocument() override { return mMainDocument; }
    short GetFontSize() override { return mFontSize; }
    float GetFontScalingFactor() override { return mScale; }
    void GetViewSize(SInt32& width, SInt32& height) override {
        width = 800;
        height = 600;
    }
    // Writes the request down ("Frame <name> <url> scrolling <n> margins <w>x<h> border <0|1>
    // noresize <0|1> depth <n>") and, while mMakeFrames is set, makes the child document as the
    // frameset views would: with this view and the page as parent.
    FrameDocumentPtr CreateFrameDocument(Document& page, Node* frame, const FrameRequest& request) override;
    void StartLoading(CURL& url) override;
    void FinishLoading() override { mTrace.push_back("FinishLoading"); }
    void Refresh() override { mTrace.push_back("Refresh"); }
    void TitleChanged() override { mTrace.push_back("TitleChanged"); }
    void SetName(const UniChar* name) override;
    void UpdateHistory(SInt16 index) override { mTrace.push_back("UpdateHistory " + std::to_string(index)); }
    void RemoveDelayedURL() override {}
    void AddErrorDocument(long id, const char* url) override;
    void AddError(long id, unsigned char kind, short line, short column, short position, short length, short code,
                  const char* text, long textLength) override;
    void RemoveErrorDocument(long id) override { mTrace.push_back("RemoveErrorDocument " + std::to_string(id)); }
    void UpdateErrorReport() override { mTrace.push_back("UpdateErrorReport"); }

    // The entries joined by ", ".
    std::string Trace() const;
    // Only the entries that start with one of the prefixes.
    std::string Trace(const std::vector<std::string>& prefixes) const;

    std::vector<std::string> mTrace;
    std::vector<std::string> mErrors;
    Document* mMainDocument = nullptr;
    bool mMakeFrames = true;
    SInt16 mEncoding = 0;  // the view's chosen encoding, answered to 40008
    short mFontSize = 16;
    float mScale = 1.0f;
    bool mSecure = false;  // the secure state last told (40002), answered to 40001
};

class RecordingDocumentServices : public DocumentServices {
public:
    RecordingDocumentServices() { SetDocumentServices(this); }
    ~RecordingDocumentServices() override { SetDocumentServices(nullptr); }

    bool KioskContainsSite(CURL& url) override;
    void ShowAlert(SInt16 id) override { mCalls.push_back("Alert " + std::to_string(id)); }
    void AddToGlobalHistory(const char* url) override { mCalls.push_back(std::string("History ") + url); }
    bool OpenBrowserWindow(CURL& url, const char* referrer, const FSSpec* archive, bool newWindow, bool chooseTab,
                           bool background) override;
    bool AddToDownloadManager(const char* url, const char* referrer, bool openWindow, bool removeWhenDone,
                              bool liveStream, void* download) override;
    bool DownloadURL(const char* url, const char* referrer, bool edit) override;

    // While mMakeScriptWindows is set, each page gets an opaque engine token (the document
    // layer only passes engines on), and the parent it was opened under is written down.
    Zeph* OpenScriptWindow(Document& document, Zeph* parent, Zeph* top, Zeph* opener, long flags,
                           long timeLimit) override;
    struct ScriptWindow {
        Zeph* engine;
        Zeph* parent;
    };
    std::vector<ScriptWindow> mScriptWindows;
    bool mMakeScriptWindows = false;

    std::vector<std::string> mCalls;
    std::vector<std::string> mKioskSites;  // hosts allowed in kiosk mode
    bool mTakeDownloads = true;

private:
    std::vector<std::unique_ptr<int>> mEngineTokens;
};
