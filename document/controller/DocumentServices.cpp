/*
 * Answers a page's requests when no real view or services object has been installed, and shows
 * page sources. The base view's scrolling changes the document directly, and the default services
 * mostly decline, read the global settings, or pass the call on to the download manager or the
 * script half. Calls reach an implementation through GetDocumentServices, which picks the
 * installed object or the built-in one each time, so ShowDocumentSource works with either.
 */
#include "document/controller/DocumentServices.h"

#include <algorithm>

#include "document/controller/Document.h"
#include "document/controller/DocumentScripting.h"
#include "foundation/OnlineTools.h"
#include "foundation/UnicodeText.h"
#include "foundation/cstringtools.h"
#include "foundation/settings/Preferences.h"
#include "foundation/settings/PrefsRecords.h"
#include "net/load/Download.h"
#include "net/load/GlobalDownloadManager.h"
#include "net/url/CURL.h"
#include "platform/files/FSSpec.h"
#include "platform/views/LControl.h"

namespace {

// The source-viewer choice that means the program's own source window.
constexpr UInt8 kEditorChoiceViewer = 2;

DocumentServices sDefaultServices;
DocumentServices* sServices = nullptr;

}  // namespace

DocumentView::~DocumentView() = default;

void DocumentView::Refresh() {}

void DocumentView::InvalidateView(const Rect*, bool) {}

// The target is clamped before it is compared: in a document 1000 pixels high and a view of 600, a
// request for 416 becomes 400. The inner max keeps the upper bound at 0 when the page is smaller
// than the view, since std::clamp needs ordered bounds. A selection drag reads the position back
// afterwards to learn how far the page really moved.
void DocumentView::ScrollDocument(Document& document, SInt32 h, SInt32 v) {
    SInt32 width = 0, height = 0, viewWidth = 0, viewHeight = 0;
    document.GetDocumentSize(width, height);
    GetViewSize(viewWidth, viewHeight);
    h = std::clamp<SInt32>(h, 0, std::max<SInt32>(width - viewWidth, 0));
    v = std::clamp<SInt32>(v, 0, std::max<SInt32>(height - viewHeight, 0));
    int32_t nowH = 0, nowV = 0;
    document.GetScrollPosition(nowH, nowV);
    // At an edge the clamped target equals the present position, so PageScrolled is not called for
    // a scroll that moves nothing.
    if (h == nowH && v == nowV) return;
    document.SetScrollPosition(h, v);
    document.PageScrolled();
}
FrameDocumentPtr DocumentView::CreateFrameDocument(Document&, Node*, const FrameRequest&) { return nullptr; }

DocumentServices::~DocumentServices() = default;

void DocumentServices::GetPreferences(const char*, PrefsDisplay& display, PrefsEmbed& embed, PrefsScript& script,
                                      PrefsNetwork& network, PrefsCookie& cookie, PrefsCompatibility& compatibility) {
    // Without site settings every URL gets the global records. The embed record's rule
    // chains belong to the site-settings manager and are never copied here.
    display = Preferences::sDisplay;
    embed = Preferences::sEmbed;
    // The assignment above copied these three pointers along with the rest, so they must be
    // cleared after it, not before.
    embed.mURLRules = nullptr;
    embed.mSizeRules = nullptr;
    embed.mNameRules = nullptr;
    script = Preferences::sScript;
    CopyPrefsNetwork(Preferences::sNetwork, network);
    cookie = Preferences::sCookies;
    compatibility = Preferences::sCompatibility;
}

bool DocumentServices::KioskContainsSite(CURL&) { return true; }

void DocumentServices::ShowAlert(SInt16) {}

MessageT DocumentServices::AskToGoOnline() { return msg_Cancel; }

void DocumentServices::AddToGlobalHistory(const char*) {}

bool DocumentServices::IsInGlobalHistory(const char*) { return false; }

bool DocumentServices::OpenBrowserWindow(CURL&, const char*, const FSSpec*, bool, bool, bool) { return false; }

bool DocumentServices::OpenWindowWithTabs(const std::vector<std::string>&) { return false; }

Zeph* DocumentServices::OpenWindowForPage(Document*, const char*, const UniChar*, const char*, bool) { return nullptr; }

bool DocumentServices::MayOpenPopupForPage(Document* requester, const char*) {
    // Only the requester's own script settings decide here; the URL is not looked at, and a null
    // requester is allowed.
    return requester == nullptr || requester->GetScriptPrefs().mOpenPopups != 0;
}

bool DocumentServices::AddToDownloadManager(const char* url, const char* referrer, bool openWindow, bool removeWhenDone,
                                            bool liveStream, void* download) {
    // The typed null selects the overload that takes a listener. The download arrives as a void
    // pointer and is cast straight back, so a caller must pass a Download pointer or null.
    return GlobalDownloadManager::Add(url, referrer, static_cast<LListener*>(nullptr), SInt8(liveStream ? 1 : 0), 1,
                                      openWindow, removeWhenDone, liveStream, static_cast<Download*>(download));
}

bool DocumentServices::DownloadURL(const char* url, const char* referrer, bool edit) {
    return GlobalDownloadManager::Add(url, referrer, edit, !edit);
}

Zeph* DocumentServices::OpenScriptWindow(Document& document, Zeph* parent, Zeph* top, Zeph* opener, long flags,
                                         long timeLimit) {
    return GetDocumentScripting().OpenScriptWindow(document, parent, top, opener, flags, timeLimit);
}

void DocumentServices::ChangeWindowContents(Document& document, Zeph* engine, Zeph* parent, Zeph* top, long flags) {
    GetDocumentScripting().ChangeWindowContents(document, engine, parent, top, flags);
}

void DocumentServices::CloseScriptWindow(Document& document, Zeph* engine) {
    GetDocumentScripting().CloseScriptWindow(document, engine);
}

bool DocumentServices::ShowSourceWindow(const UniChar*, long, const FSSpec*, const char*, short, short) {
    // False sends ShowDocumentSource on from a local file to the decoder's text, and then to its
    // own false.
    return false;
}

bool ShowDocumentSource(Document& document, short line, short column, const char* url, const UniChar* text,
                        long length) {
    if (document.IsKioskMode()) return false;
    UnicodeText* decoder = document.GetDecoder();
    const char* charset = decoder && decoder->mCharsetName && *decoder->mCharsetName ? decoder->mCharsetName : nullptr;
    // A local file is read again (a page from a web archive is not one); the page's own
    // source otherwise is what its decoder made of the bytes that came.
    CURL own(url ? url : "");
    // Without a URL the source is the document's own, and the empty CURL above goes unused.
    CURL& source = url ? own : document.GetDocumentURL();
    FSSpec file;
    const char* sourceText = source.GetURL();
    // The scheme test ignores case, so "FILE:" counts too. GetFSSpec has to run before IsEmpty,
    // because it fills in the file that is then tested.
    const bool local = sourceText && strnicmp(sourceText, "file:", 5) == 0 && !document.GetWebArchive() &&
                       source.GetFSSpec(file, 0) && !file.IsEmpty();
    // Every choice but the built-in viewer names the editor program of the settings (the
    // desktop keeps no choice of its own for it): it gets the file and the line. A page
    // without a local file, or an editor that does not start, shows in the viewer.
    if (local && Preferences::sEditorSelect != kEditorChoiceViewer && IConfigStartEditor(file, line, column))
        return true;
    // The editor comes before this, so a given text is reached only when no editor took a local
    // file. Its result is final: a refusal does not fall back to the file or the decoder.
    if (text && length > 0) return GetDocumentServices().ShowSourceWindow(text, length, nullptr, charset, line, column);
    // The charset is that of the document's decoder, so it is withheld when the file was named by
    // a separate URL.
    if (local && GetDocumentServices().ShowSourceWindow(nullptr, 0, &file, url ? nullptr : charset, line, column))
        return true;
    // The decoder holds the document's own text, which would be the wrong source for a separately
    // given URL.
    if (url || !decoder || !decoder->mText || decoder->mTextLength <= 0) return false;
    return GetDocumentServices().ShowSourceWindow(decoder->mText, decoder->mTextLength, nullptr, charset, line, column);
}

DocumentServices& GetDocumentServices() { return sServices != nullptr ? *sServices : sDefaultServices; }

// The pointer is kept as it is, so the caller must install null or another object before
// destroying this one. References already obtained from GetDocumentServices still point to the
// earlier object.
void SetDocumentServices(DocumentServices* services) { sServices = services; }
