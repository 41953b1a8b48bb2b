#pragma once

// RefreshTimeout: a page's refresh (a Refresh header or a meta refresh): after its delay the
// document opens the URL it named, or reloads when it named none or itself. The due time is
// fixed when the refresh is made; the document starts the timer when its load completes, so
// a page slower than its delay goes on right after it loaded.

#include "foundation/Timeout.h"
#include "net/url/CURL.h"

class Document;

class RefreshTimeout final : public Timeout {
public:
    // A reload when url is null.
    RefreshTimeout(Document* document, CURL* url, unsigned long seconds);

    void TimeoutAction() override;

    bool IsReload() const { return mReload; }
    // The URL text to open; empty for a reload.
    const char* GetURLText() { return mURL.GetURL() != nullptr ? mURL.GetURL() : ""; }

private:
    Document* mDocument;  // the owner
    bool mReload;
    CURL mURL;
};

// PrintDocumentDelayed: a page's script asked to print (window.print()). The request is taken
// up by the event loop once the script has finished, and asks the page view to print, which
// asks the user with the print dialog first.
class PrintDocumentDelayed final : public Timeout {
public:
    explicit PrintDocumentDelayed(Document* document);

    void TimeoutAction() override;

private:
    Document* mDocument;  // the owner
};
