/*
 * Writes down, as short texts, what a document tells its view and the services above it, so tests
 * can compare strings. The view keeps broadcasts and calls in mTrace in order of arrival and
 * errors apart in mErrors; the services keep theirs in mCalls. Questions are answered from public
 * fields that a test sets beforehand. Child documents are real ones, whereas script windows are
 * mere tokens.
 */
#include "tests/fakes/RecordingDocumentView.h"

#include "document/controller/Document.h"
#include "document/controller/DocumentMessages.h"
#include "platform/framework/LBroadcaster.h"
#include "foundation/UnicodeText.h"
#include "net/url/CURL.h"

#include <cstdlib>

void RecordingDocumentView::ListenToMessage(MessageT message, void* data) {
    // Returns before recording, so a broadcaster's end leaves no entry in the trace.
    if (message == msg_BroadcasterDied) return;
    std::string entry = std::to_string(message);
    switch (message) {
        // The data pointer has a different type for each message, so each cast must match what the
        // sender passes. Answers are written through it, and the entry holds only the id.
        case msg_DocumentAskEncoding: *static_cast<SInt16*>(data) = mEncoding; break;
        case msg_DocumentAskSecure: *static_cast<UInt8*>(data) = mSecure ? 1 : 0; break;
        case msg_DocumentSecure:
            // The flag keeps only zero or nonzero while the entry keeps the number: 2 sets mSecure
            // to true and adds " 2".
            mSecure = *static_cast<long*>(data) != 0;
            entry += " " + std::to_string(*static_cast<long*>(data));
            break;
        case msg_DocumentBusy: entry += " " + std::to_string(*static_cast<long*>(data)); break;
        case msg_DocumentStatus:
        case msg_DocumentDefaultStatus:
        // The data must point to a zero-terminated string, as there is no null check here.
        case msg_DocumentStatusText: entry += " \"" + std::string(static_cast<const char*>(data)) + "\""; break;
        default: break;
    }
    mTrace.push_back(entry);
}

FrameDocumentPtr RecordingDocumentView::CreateFrameDocument(Document& page, Node*, const FrameRequest& request) {
    // The converted name is a heap buffer freed below, once the entry has copied it. A null name
    // or URL is written as "-".
    char* name = request.name ? UnicodeText::UnicodeToUTF8(request.name, -1) : nullptr;
    mTrace.push_back("Frame " + std::string(name ? name : "-") + " " + (request.url ? request.url : "-") +
                     " scrolling " + std::to_string(request.scrolling) + " margins " +
                     std::to_string(request.marginWidth) + "x" + std::to_string(request.marginHeight) + " border " +
                     std::to_string(int(request.bordered)) + " noresize " + std::to_string(int(request.noResize)) +
                     " depth " + std::to_string(request.depth) + (request.isolated ? " isolated" : ""));
    std::free(name);
    // The request is already in the trace by now, so it shows even when no child is made.
    if (!mMakeFrames) return nullptr;
    // The child takes over the page's printing state, and its isolation comes from the request.
    return FrameDocumentPtr(new Document(this, &page, page.IsPrinting(), request.isolated));
}

void RecordingDocumentView::StartLoading(CURL& url) {
    mTrace.push_back(std::string("StartLoading ") + (url.GetURL() ? url.GetURL() : ""));
}

void RecordingDocumentView::SetName(const UniChar* name) {
    char* text = UnicodeText::UnicodeToUTF8(name, -1);
    mTrace.push_back(std::string("SetName ") + (text ? text : ""));
    std::free(text);
}

void RecordingDocumentView::AddErrorDocument(long id, const char* url) {
    mTrace.push_back("AddErrorDocument " + std::to_string(id) + " " + (url ? url : ""));
}

void RecordingDocumentView::AddError(long id, unsigned char kind, short line, short column, short, short, short code,
                                     const char* text, long) {
    mErrors.push_back(std::to_string(id) + " " + std::to_string(kind) + " " + std::to_string(line) + ":" +
                      std::to_string(column) + " " + std::to_string(code) + " " + (text ? text : ""));
}

// Every entry starts with the empty prefix, so nothing is filtered out.
std::string RecordingDocumentView::Trace() const { return Trace({""}); }

std::string RecordingDocumentView::Trace(const std::vector<std::string>& prefixes) const {
    std::string out;
    for (const std::string& entry : mTrace) {
        for (const std::string& prefix : prefixes) {
            // Searching backwards from position 0 can only match at the very start, which makes
            // this a starts-with test.
            if (entry.rfind(prefix, 0) == 0) {
                out += (out.empty() ? "" : ", ") + entry;
                // An entry that fits several prefixes is still added once.
                break;
            }
        }
    }
    return out;
}

bool RecordingDocumentServices::KioskContainsSite(CURL& url) {
    const char* host = url.GetHost();
    for (const std::string& site : mKioskSites) {
        if (host != nullptr && site == host) return true;
    }
    return false;
}

// Optional parts appear only when present, in a fixed order: "Window <url> target=<name> new from
// <referrer>".
bool RecordingDocumentServices::OpenBrowserWindow(CURL& url, const char* referrer, const FSSpec*, bool newWindow, bool,
                                                  bool) {
    std::string entry = std::string("Window ") + (url.GetURL() ? url.GetURL() : "");
    if (const UniChar* target = url.GetTarget()) {
        char* text = UnicodeText::UnicodeToUTF8(target, -1);
        entry += std::string(" target=") + (text ? text : "");
        std::free(text);
    }
    if (newWindow) entry += " new";
    if (referrer != nullptr) entry += std::string(" from ") + referrer;
    mCalls.push_back(entry);
    return true;
}

// The call is recorded whether or not mTakeDownloads lets it succeed.
bool RecordingDocumentServices::AddToDownloadManager(const char* url, const char* referrer, bool, bool, bool, void*) {
    mCalls.push_back(std::string("Download ") + (url ? url : "") + (referrer ? std::string(" from ") + referrer : ""));
    return mTakeDownloads;
}

// Goes through the method above, so both kinds of request leave the same "Download" entry.
bool RecordingDocumentServices::DownloadURL(const char* url, const char* referrer, bool) {
    return AddToDownloadManager(url, referrer, true, false, false, nullptr);
}

Zeph* RecordingDocumentServices::OpenScriptWindow(Document&, Zeph* parent, Zeph*, Zeph*, long, long) {
    if (!mMakeScriptWindows) return nullptr;
    // The int's address serves as a unique engine identity, valid as long as this object lives. It
    // must not be dereferenced as a Zeph.
    mEngineTokens.push_back(std::make_unique<int>(0));
    auto* engine = reinterpret_cast<Zeph*>(mEngineTokens.back().get());
    mScriptWindows.push_back({engine, parent});
    return engine;
}
