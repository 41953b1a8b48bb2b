#pragma once

// Download threads never change shared stores or open dialogs themselves. A download that
// needs such work (storing the cookies a response set, asking for credentials, offering to go
// online for a page the cache does not have) queues a
// Request in Download::sRequests and suspends its thread; the request helper, a main-thread
// periodical, carries the requests out one at a time and resumes the waiting thread.

#include <string>

#include "foundation/StringList.h"
#include "platform/framework/LPeriodical.h"

class Download;

enum ERequestType : SInt16 {
    kRequestStoreCookies = 1,
    kRequestCredentials = 2,
    kRequestGoOnline = 3,     // tells the download's listeners (msg_DownloadOffline) on the main thread
    kRequestMenuCommand = 4,  // a help page's menu command: the text is its number
};

class Request {
public:
    std::string url;   // the URL the work is for
    StringList texts;  // the Set-Cookie values (type 1) or the realm (type 2)
    SInt16 type = 0;
    Download* download = nullptr;  // the waiting download; not owned
};

class RequestHelper : public LPeriodical {
public:
    RequestHelper();
    ~RequestHelper() override;

    // Serves at most one request per call.
    void SpendTime(const EventRecord& inMacEvent) override;

    static RequestHelper* sSelf;

private:
    bool mBusy = false;  // a credential dialog runs its own loop, which gives periodicals time
};
