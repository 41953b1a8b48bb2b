/*
 * Drives a Document to completion with no window behind it. A load clears mStarted, hands the
 * document an address or a run of download messages, and then waits in WaitForLoad. The document
 * reports back through the DocumentView overrides, where StartLoading sets mStarted again.
 * PumpUntil turns the event loop for each wait, and the three recursive helpers give it conditions
 * that cover the page and its nested frames.
 */
#include "document/controller/HeadlessPage.h"

#include "document/controller/Document.h"
#include "document/controller/DocumentSetup.h"
#include "document/controller/HistoryDocument.h"
#include "foundation/settings/Preferences.h"
#include "net/load/DownloadMessages.h"
#include "net/load/GlobalDownloadManager.h"
#include "net/load/RequestHelper.h"
#include "platform/framework/LPeriodical.h"
#include "platform/framework/LThread.h"

#include <chrono>

// The scope is made in the initializer list and the document in the body, so the setup exists
// before the Document constructor runs.
HeadlessPage::HeadlessPage(SInt32 viewWidth, SInt32 viewHeight)
    : mWidth(viewWidth), mHeight(viewHeight), mLoading(std::make_unique<PageLoadingScope>()) {
    mDocument = std::make_unique<Document>(this, nullptr);
}

// reset() nulls the pointer before it deletes, so GetMainDocument answers null to whoever asks
// while the document is being destroyed.
HeadlessPage::~HeadlessPage() { mDocument.reset(); }

short HeadlessPage::GetFontSize() { return Preferences::sFontSize; }

// The condition is tested before the clock, so one that already holds returns true without a turn,
// even with zero seconds. The clock is read only between turns, so one long turn can overrun the
// limit.
bool HeadlessPage::PumpUntil(const std::function<bool()>& done, double seconds) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    EventRecord event;
    event.what = nullEvent;
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return done();
        LPeriodical::DevoteTimeToRepeaters(event);
        LPeriodical::DevoteTimeToIdlers(event);
        LThread::Yield();
    }
    return true;
}

bool HeadlessPage::Load(const char* url, double seconds, std::string& error) {
    // When Start fails, the wait is skipped and error keeps the reason Start gave.
    return Start(url, error) && WaitForLoad(seconds, error);
}

bool HeadlessPage::Start(const char* url, std::string& error) {
    if (url == nullptr || *url == 0) {
        error = "no URL given";
        return false;
    }
    CURL address(url);
    // Cleared before Open, because StartLoading may run inside that call; clearing it afterwards
    // would lose the mark and the wait would run to its limit.
    mStarted = false;
    mDocument->Open(address, nullptr, nullptr, nullptr, kOpenDocNoReferrer);
    return true;
}

bool HeadlessPage::LoadBytes(const char* url, const char* contentType, const char* charset,
                             const std::vector<char>& bytes, double seconds, std::string& error) {
    CURL address(url);
    mStarted = false;
    Document& page = *mDocument;
    page.ListenToMessage(msg_DownloadBeginData, &address);
    page.ListenToMessage(msg_DownloadMIMEType, const_cast<char*>(contentType != nullptr ? contentType : "text/html"));
    if (charset != nullptr && *charset != 0) page.ListenToMessage(msg_DownloadCharset, const_cast<char*>(charset));
    // The block points into the caller's vector; no copy is made here.
    DownloadBuffer block{bytes.data(), long(bytes.size()), 0};
    // An empty page sends no data block, but the end messages still follow so that the load can
    // complete.
    if (!bytes.empty()) page.ListenToMessage(msg_DownloadData, &block);
    long end = 0, status = 200;
    page.ListenToMessage(msg_DownloadEndData, &end);
    page.ListenToMessage(msg_DownloadGone, &status);
    return WaitForLoad(seconds, error);
}

namespace {

// The page and every frame and iframe page in it have loaded.
bool LoadedWithNested(const Document& document) {
    if (!document.IsLoadComplete()) return false;
    for (const Document* child : document.GetChildDocuments())
        if (!LoadedWithNested(*child)) return false;
    return true;
}

// A background picture of the page or a frame in it is still coming.
bool BackgroundsLoadingWithNested(const Document& document) {
    if (document.AreBackgroundsLoading()) return true;
    for (const Document* child : document.GetChildDocuments())
        if (BackgroundsLoadingWithNested(*child)) return true;
    return false;
}

// A layout is still owed to the page or a frame in it (an onload handler changed the tree).
bool LayoutPendingWithNested(const Document& document) {
    if (document.IsLayoutPending()) return true;
    for (const Document* child : document.GetChildDocuments())
        if (LayoutPendingWithNested(*child)) return true;
    return false;
}

}  // namespace

bool HeadlessPage::WaitForLoad(double seconds, std::string& error) {
    Document& page = *mDocument;
    // mStarted is asked first, so a document still complete from an earlier load cannot end the
    // wait for the new one.
    const bool complete = PumpUntil([&] { return mStarted && LoadedWithNested(page); }, seconds);
    if (!complete) {
        error = "the page did not finish loading in time";
        return false;
    }
    if (page.GetRootNode() == nullptr) {
        error = "the page has no content that can be shown";
        return false;
    }
    // What the load's handlers changed is laid out before the page is looked at; a page that
    // keeps changing itself is taken as it stands after a while.
    PumpUntil([&] { return !LayoutPendingWithNested(page); }, 10);
    // The page's load does not wait for background pictures: a drawing of it does.
    PumpUntil([&] { return !BackgroundsLoadingWithNested(page) && !LayoutPendingWithNested(page); }, 10);
    // The answers of the two waits above are ignored, so a restless page still counts as loaded.
    // Together they can add up to 20 seconds to the caller's limit.
    return true;
}

bool HeadlessPage::Resize(SInt32 viewWidth, SInt32 viewHeight, double seconds) {
    const bool widthChanged = viewWidth != mWidth;
    // The size is stored before Reflow because GetViewSize answers from these members. A change of
    // height alone, say 800x600 to 800x900, returns true with no new layout.
    mWidth = viewWidth;
    mHeight = viewHeight;
    if (!widthChanged) return true;
    mDocument->Reflow(false, false);
    return WaitForLayout(seconds);
}

bool HeadlessPage::WaitForLayout(double seconds) {
    return PumpUntil([&] { return !LayoutPendingWithNested(*mDocument); }, seconds);
}

void HeadlessPage::AddError(long, unsigned char kind, short line, short column, short, short, short code,
                            const char* text, long) {
    mReports.push_back(std::to_string(line) + ":" + std::to_string(column) + " " + std::to_string(unsigned(kind)) +
                       " " + std::to_string(code) + " " + (text != nullptr ? text : ""));
}
