#pragma once

// A stand-in for what the loading code asks of the document, the dialogs, the stores and
// the network fetchers, for tests that need a fetch to fail, stall or throw on cue.
// Constructing one installs it; destroying it puts the defaults back.
//
// http:, https:, feed:, ftp: and mailto: URLs are answered by a script per URL text: steps
// run on the download's thread in order, so a test can make a fetch deliver, fail, redirect,
// wait, ask the main thread for work, or throw.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "net/load/LoadServices.h"

class LListener;

struct FetchStep {
    enum Kind {
        kDeliver,            // status, type and the blocks (each delivered with a yield)
        kRedirect,           // the URL becomes text; another pass
        kWaitRelease,        // waits (yielding) until Release(url) or the abort
        kThrow,              // throws an LException with code
        kStoreCookies,       // queues one request with the blocks as Set-Cookie texts and suspends
        kAskCredentials,     // queues one credentials request (realm = text) and suspends
        kErrorPage,          // the built-in error page with status and the detail text
        kNetErrorPage,       // the network-error page for code, with text as the host and status as the kind
        kConnectionMessage,  // a connection's progress message code, with {status, expected} as its byte counts
    };
    Kind kind = kDeliver;
    long status = 200;
    std::string text;                 // type, redirect target or realm
    std::vector<std::string> blocks;  // body blocks or cookie texts
    long code = 0;
    long expected = 0;  // the expected length a delivery announces, or the done count of a progress message
};

class FakeLoadServices : public LoadServices {
public:
    FakeLoadServices();
    ~FakeLoadServices() override;

    void SendMailTo(CURL& inURL) override;
    SInt16 DialogDo(SInt16 inResourceID) override;
    void NetError(SInt16 inKind, const char* inText, long inCode) override;
    SInt16 Authenticate(const char* inURL, const char* inRealm, std::string& outUser, std::string& outPassword,
                        bool& outSave) override;
    void ConsolePrint(const char* inText) override { console.push_back(inText != nullptr ? inText : ""); }
    void StoreCookie(CURL& inURL, const char* inSetCookie) override;
    void StartBookmarkCheck(const char* inURL) override { checks.push_back(std::string("start ") + inURL); }
    void SetBookmarkCheckResults(const char* inURL, SInt64 inModified, long inStatus) override {
        checks.push_back(std::string(inURL) + " " + std::to_string(inStatus) + (inModified != 0 ? " dated" : ""));
        checkDates.push_back(inModified);
    }
    std::unique_ptr<LStream> FolderPage(CURL& inFolderURL) override;
    bool ResolveScriptURL(void* inDocument, bool inZephScheme, const char* inScript, bool inFromPageView,
                          std::u16string& outResult) override;
    bool GetFromHTTP(Download& ioDownload) override { return RunScript(ioDownload); }
    bool GetFromFTP(Download& ioDownload) override { return RunScript(ioDownload); }
    bool GetFromMAILTO(Download& ioDownload) override { return RunScript(ioDownload); }
    bool NeedAutoConfigScript() override { return needAutoConfig; }
    bool IsDownloadingAutoConfigScript() override { return autoConfigLoading; }
    LListener* StartAutoConfigScript() override;

    // Lets a download waiting in kWaitRelease go on.
    void Release(const std::string& inURL) { released[inURL] = true; }

    std::map<std::string, std::vector<FetchStep>> scripts;  // by URL text
    std::map<std::string, bool> released;
    std::function<std::unique_ptr<LStream>(CURL&)> folderPage;  // null: none
    std::map<std::string, std::u16string> scriptResults;        // script text to result

    // What happened, in order.
    std::vector<std::string> dialogs;  // "dialog 204", "net 7 code", "auth url realm"
    std::vector<std::string> cookies;  // "url|text"
    std::vector<std::string> checks;   // "start url", then "url status [dated]"
    std::vector<SInt64> checkDates;    // the date of each result
    std::vector<std::string> mails;
    std::vector<std::string> console;
    std::vector<std::string> fetches;  // URL text of every scripted pass
    std::vector<bool> noCredentialDialogAfterAsking;
    std::vector<std::string> scriptURLs;  // "js:text" / "zeph:text" evaluated
    std::vector<void*> scriptDocuments;   // the document each of them ran for
    SInt16 dialogAnswer = 901;
    bool needAutoConfig = false;
    bool autoConfigLoading = false;
    int autoConfigStarts = 0;

private:
    bool RunScript(Download& ioDownload);
};
