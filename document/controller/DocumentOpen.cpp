// Opening pages: where a URL goes (this document, its parent, the top page, a named frame,
// a new window, the download manager), whether it waits for the page's running script,
// whether it is a script URL that does nothing or only a move to a fragment, and otherwise
// the request to the download manager. StartFile turns the document over to the new page
// once its first data is accepted; until then the old page stays.

#include "document/controller/Document.h"
#include "foundation/OnlineTools.h"
#include "net/load/Prefetch.h"

#include "document/controller/DocumentScripting.h"
#include "document/controller/DocumentServices.h"
#include "document/controller/HistoryDocument.h"
#include "document/tree/parser/DocumentParser.h"
#include "document/tree/parser/ElementList.h"
#include "document/tree/parser/Parser.h"
#include "foundation/UnicodeText.h"
#include "foundation/cstringtools.h"
#include "foundation/settings/Preferences.h"
#include "net/load/GlobalDownloadManager.h"
#include "net/load/LoadServices.h"
#include "net/load/NetworkError.h"
#include "platform/files/FSSpec.h"

#include <cctype>
#include <cstring>
#include <string_view>
#include <utility>

namespace {

bool IsScriptURL(CURL& url) { return url.GetSchemeType() == kURLJavaScript; }

// The referrer that marks a javascript: URL a script acting for nobody opened.
constexpr char kNobodysScriptReferrer[] = "\x01";

bool IsFileURL(CURL& url) { return url.GetSchemeType() == kURLFile; }

// about:blank (with a query or fragment or none) and a page without an address: they show
// nothing of their own and take the origin of the page that made them or sent them there.
// data: and the browser's other about: pages have origins of their own.
bool TakesCreatorOrigin(CURL& url) {
    const char* text = url.GetURL();
    if (text == nullptr || *text == 0) return true;
    return strnicmp(text, "about:blank", 11) == 0 && (text[11] == 0 || text[11] == '?' || text[11] == '#');
}

bool EqualsExactly(const UniChar* a, std::u16string_view b) {
    return a != nullptr && std::u16string_view(reinterpret_cast<const char16_t*>(a)) == b;
}

}  // namespace

bool Document::IsTrivialScriptURL(const char* url) {
    if (url == nullptr) return false;
    const char* colon = std::strchr(url, ':');
    if (colon == nullptr || std::string_view(url, size_t(colon - url)).size() != 10 ||
        strnicmp(url, "javascript", 10) != 0)
        return false;
    std::string_view text(colon + 1);
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    if (text.empty() || text == ";") return true;
    if (text.size() < 2 || (text[0] != '"' && text[0] != '\'') || text[1] != text[0]) return false;
    if (text.size() == 2) return true;
    // Two equal quotes, white space, one semicolon.
    std::string_view rest = text.substr(2);
    while (!rest.empty() && blank(rest.front())) rest.remove_prefix(1);
    return rest == ";";
}

void Document::Open(CURL& url, const char* referrer, std::unique_ptr<HistoryDocument> entry, const FSSpec* archive,
                    OpenDocSource source, bool newWindow, bool chooseTab, bool background) {
    if (entry == nullptr) entry = std::make_unique<HistoryDocument>();
    entry->GetURL() = url;
    entry->SetReferer(referrer, referrer != nullptr ? -1 : 0);
    entry->SetWebArchive(archive);
    // A link, a form, a plug-in, a refresh or a script of this page asks: the open is this
    // page's, wherever its target sends it.
    if ((source == kOpenDocFromPage || source == kOpenDocFormSubmit) && !entry->GetInitiator())
        entry->SetInitiator(mOrigin);
    Open(std::move(entry), source, newWindow, chooseTab, background, kReloadNone);
}

void Document::Open(CURL& url, UInt8 restorable, bool scriptOpen, const SecurityOrigin* initiator) {
    auto entry = std::make_unique<HistoryDocument>();
    entry->GetURL() = url;
    const char* own = GetPageURL();
    entry->SetReferer(own, own != nullptr ? -1 : 0);
    entry->mRestorable = restorable;
    entry->SetInitiator(initiator != nullptr ? *initiator : mOrigin);
    Open(std::move(entry), kOpenDocFromPage, false, false, false, scriptOpen ? kReloadScriptOpen : kReloadNormal);
}

void Document::SetScriptNesting(SInt16 count) {
    mScriptNesting = count;
    if (count == 0 && mDelayedOpen != nullptr) StartIdling();
}

void Document::Reload(bool fromServer) {
    // The page reloaded takes the place of its back/forward entry, and comes back where it
    // was scrolled to.
    if (mView != nullptr && IsTopLevel()) mView->ReplaceNextHistoryEntry();
    Open(GetHistory(false), mOpenSource, false, false, false, fromServer ? kReloadFromServer : kReloadNormal);
}

std::unique_ptr<HistoryDocument> Document::GetHistory(bool noScroll) {
    auto entry = std::make_unique<HistoryDocument>();
    entry->GetURL() = mURL;  // with its post data
    if (mURL.GetURL() == nullptr || *mURL.GetURL() == 0) entry->SetURL(nullptr);
    if (mOpenSource != kOpenDocNoReferrer) {
        const char* referrer = GetReferer();
        entry->SetReferer(referrer, referrer != nullptr ? -1 : 0);
    }
    entry->SetTitle(GetTitle());
    entry->mDate = mLastModified;
    if (!noScroll) {
        entry->mScrollX = mScrollH;
        entry->mScrollY = mScrollV;
    }
    entry->SetWebArchive(mWebArchive.get());
    AddFormsToHistory(*entry);
    // Frames first, then iframes, each in the order they joined the page.
    for (const bool frames : {true, false})
        for (Document* child : mChildren)
            if ((child->mFrameElement != nullptr) == frames) entry->AddChild(child->GetHistory(false));
    return entry;
}

std::unique_ptr<HistoryDocument> Document::RememberedNestedEntry(const Document& nested) const {
    // A new visit shows the iframes' own addresses; back, forward and reloads what they showed.
    const bool visit =
        (mOpenSource == kOpenDocFromPage || mOpenSource == kOpenDocFormSubmit) && mReloadMode == kReloadNone;
    if (mHistoryEntry == nullptr || visit || nested.mFrameElement != nullptr) return nullptr;
    // Its place among the children as GetHistory orders them.
    SInt16 n = 0;
    for (const bool frames : {true, false})
        for (const Document* child : mChildren) {
            if ((child->mFrameElement != nullptr) != frames) continue;
            ++n;
            if (child == &nested) return mHistoryEntry->GetChild(n);
        }
    return nullptr;
}

void Document::SetCurrentHistoryIndex(SInt16 index) {
    mHistoryIndex = index;
    for (Document* child : mChildren) child->SetCurrentHistoryIndex(index);
}

void Document::Open(std::unique_ptr<HistoryDocument> entry, OpenDocSource source, bool newWindow, bool chooseTab,
                    bool background, SInt8 reloadMode) {
    DocumentServices& services = GetDocumentServices();

    // A javascript: URL that a script acting for nobody opens (the page's onload, a timer, a
    // script as the page is parsed) goes with the one-byte referrer 1 (kept through a delayed
    // open): what it runs is not the user's action.
    if (entry != nullptr && IsScriptURL(entry->GetURL()) && GetDocumentScripting().RunsScriptForNobody(*this))
        entry->SetReferer(kNobodysScriptReferrer, -1);
    // Whatever else it opens is marked too: a new window it asks for is a pop-up.
    if (entry != nullptr && GetDocumentScripting().RunsScriptForNobody(*this)) entry->mForNobody = true;

    // A script of this document is running: the open waits for it, and a newer one replaces it.
    if (mScriptNesting != 0) {
        mDelayedOpen = std::move(entry);
        mDelayedSource = source;
        mDelayedReload = reloadMode;
        return;
    }
    if (entry == nullptr) return;
    CURL& url = entry->GetURL();

    if (GetOnlineToolsHost().IsKioskMode() && !services.KioskContainsSite(url)) {
        services.ShowAlert(179);
        return;
    }

    // A mailto: URL opens the mail window only for the user's own click or typing; one a frame,
    // a refresh or a script asks for opens nothing. A form's mail is sent only when the user was
    // asked (the form-mail warning) or sent it himself. Mail goes to no page, so no target.
    if (url.GetSchemeType() == kURLMailto) {
        const char* enctype = url.GetFormEnctype();
        if (enctype != nullptr && *enctype != 0) {
            if (entry->mForNobody && Preferences::sSecureFormMail == 0) return;
        } else if (source != kOpenDocNoReferrer && !entry->mUserClick) {
            return;
        }
        url.SetTarget(nullptr);
        newWindow = false;
    }

    // A page may send its own frame to a local file, but never its top window, another frame
    // or a new window or tab.
    const bool fromPage = source == kOpenDocFromPage || source == kOpenDocFormSubmit;
    auto mayRetarget = [&]() { return !(fromPage && IsFileURL(url) && !IsFileURL(mURL)); };
    // A new window or tab that a script acting for nobody asks for is a pop-up, however it asks
    // (a form it submits, a link it clicks): refused, it waits in the page's blocked list.
    auto mayOpenWindow = [&](const UniChar* name) {
        if (!entry->mForNobody) return true;
        if (services.MayOpenPopupForPage(this, url.GetURL())) return true;
        if (!GetOnlineToolsHost().IsKioskMode()) AddBlockedPopup(url.GetURL(), name, "");
        return false;
    };

    const UniChar* target = url.GetTarget();
    if (target != nullptr && *target != 0) {
        if (EqualsExactly(target, u"_self")) {
            url.SetTarget(nullptr);
        } else if (EqualsExactly(target, u"_parent")) {
            url.SetTarget(nullptr);
            if (!IsTopLevel()) {
                if (!mayRetarget()) return;
                mParent->Open(std::move(entry), source, newWindow, chooseTab, background, kReloadNone);
                return;
            }
        } else if (EqualsExactly(target, u"_tolmdownloadmanager")) {
            const std::string text = StripUserInfo(url);
            services.DownloadURL(text.c_str(), entry->GetReferer(), true);
            return;
        } else if (EqualsExactly(target, u"_top")) {
            url.SetTarget(nullptr);
            Document* top = GetTopDocument();
            if (top != this) {
                if (!mayRetarget()) return;
                top->Open(std::move(entry), source, newWindow, chooseTab, background, kReloadNone);
                return;
            }
        } else if (EqualsExactly(target, u"_blank") || EqualsExactly(target, u"_new")) {
            url.SetTarget(nullptr);
            if (!mayRetarget() || !mayOpenWindow(nullptr)) return;
            services.OpenBrowserWindow(url, entry->GetReferer(), entry->GetWebArchive(), true, chooseTab, background);
            return;
        } else {
            Document* frame = GetTargetFrame(target);
            if (frame == nullptr) frame = GetTopDocument()->GetTargetFrame(target);
            if (frame != nullptr) {
                url.SetTarget(nullptr);
                if (frame != this) {
                    if (!mayRetarget()) return;
                    frame->Open(std::move(entry), source, newWindow, chooseTab, background, kReloadNone);
                    return;
                }
            } else {
                // No frame has that name: a new window or tab takes it.
                if (!mayRetarget() || !mayOpenWindow(target)) return;
                services.OpenBrowserWindow(url, entry->GetReferer(), entry->GetWebArchive(), newWindow, chooseTab,
                                           background);
                return;
            }
        }
    }

    if (newWindow) {
        if (!mayRetarget() || !mayOpenWindow(nullptr)) return;
        services.OpenBrowserWindow(url, entry->GetReferer(), entry->GetWebArchive(), true, chooseTab, background);
        return;
    }

    const bool script = IsScriptURL(url);
    if (script && IsTrivialScriptURL(url.GetURL())) return;
    // A javascript: URL runs in this page: only a page that may script this one may send it
    // (a link, form or script of another site aiming at this frame or window by its name).
    if (script && entry->GetInitiator() && !CheckSameOrigin(*entry->GetInitiator(), this)) return;

    bool historyMove = source == kOpenDocHistoryMove && reloadMode == kReloadNone;
    if (source == kOpenDocNoReferrer) entry->SetReferer(nullptr, 0);
    if (source != kOpenDocFromPage) services.AddToGlobalHistory(StripUserInfo(url).c_str());
    if (reloadMode != kReloadNone) historyMove = false;

    mHistoryEntry = std::move(entry);
    HistoryDocument& current = *mHistoryEntry;
    CURL& newURL = current.GetURL();
    mPendingScroll = -current.mScrollY;
    mOpenSource = source;
    mReloadMode = reloadMode > 9 ? 0 : reloadMode;

    // The same page with a fragment only scrolls.
    if (reloadMode == kReloadNone && source != kOpenDocNoReferrer && source != kOpenDocFormSubmit &&
        (CURL::IsEqual(newURL, mURL, 1) || CURL::IsEqual(newURL, mLoadingURL, 1) ||
         newURL.GetURLwoFragment() == nullptr)) {
        if (!mURL.GetFragment().empty() || !newURL.GetFragment().empty()) {
            mURL = newURL;
            mLoadingURL = newURL;
            // A move to the page without a fragment (back from one) returns to the place it
            // was left at when one was recorded, else stays where it is.
            if (!newURL.GetFragment().empty())
                mPendingScroll = 0x7FFFFFFF;
            else
                mPendingScroll = current.mScrollY > 0 ? current.mScrollY : 0;
            if (!IsTopLevel()) {
                GoToPendingScroll();
                mPendingScroll = 0;
            } else if (mView != nullptr) {
                mView->FinishLoading();
            }
            if (IsTopLevel()) BroadcastMessage(msg_DocumentURLChanged);
            BroadcastMessage(msg_DocumentLoadState);
            return;
        }
    }

    if (!script) {
        mFlags |= kStoppingForNewLoad;
        Stop(true);
        mFlags &= ~kStoppingForNewLoad;
    }
    if ((mLoadingURL.GetURL() == nullptr || *mLoadingURL.GetURL() == 0) && newURL.GetSchemeType() != kURLOther)
        mLoadingURL = newURL;

    SInt8 downloadReload = reloadMode;
    if (reloadMode == kReloadNormal && (mFlags & kUserChoseStyleSheet)) {
        // A reload after a style-sheet choice keeps the page as it was fetched.
        mReloadMode = 0;
        historyMove = true;
        downloadReload = 0;
    }
    SetFlag(kHistoryMove, historyMove);

    // Referrers never carry a user name or password.
    std::string referrer;
    const char* text = current.GetReferer();
    if (script && text != nullptr && std::strcmp(text, kNobodysScriptReferrer) == 0) {
        referrer = text;
    } else if (text != nullptr && *text != 0) {
        CURL parsed(text);
        referrer = StripUserInfo(parsed);
    }
    GlobalDownloadManager::Add(newURL, referrer.empty() ? nullptr : referrer.c_str(), this,
                               const_cast<FSSpec*>(current.GetWebArchive()), downloadReload, false, false, nullptr,
                               historyMove, false, true);
}

void Document::StartFile(CURL* url) {
    if (url == nullptr || !(mFlags & kAlive) || (mFlags & kBeingRemoved)) return;
    // The going page's reports are dropped, but not an error of the load that brings this file.
    const bool carryNetworkError = mNetworkErrorForNextPage && sNetworkError != nullptr;
    mNetworkErrorForNextPage = false;
    if (carryNetworkError) sNetworkError->SetAside(mDocumentID);
    RemoveDocument();
    mFlags |= kLoading;
    // The origin is settled here, from the address the page came from (after redirects), and
    // kept for the page's life. A javascript: URL's result and a page a script wrote stay in
    // the origin of the page they replace.
    if (std::exchange(mKeepOriginForNextPage, false) || IsScriptURL(*url)) {
    } else if (mPageFromArchive && mWebArchive != nullptr) {
        // The address inside an archive is for display: the page is the archive file's.
        mOrigin = SecurityOrigin::ForFile(mWebArchive->GetPath());
    } else if (TakesCreatorOrigin(*url)) {
        const bool initiated = mHistoryEntry != nullptr && mHistoryEntry->GetInitiator().has_value() &&
                               CURL::IsEqual(mHistoryEntry->GetURL(), *url, 1);
        mOrigin = initiated ? *mHistoryEntry->GetInitiator() : mCreatorOrigin;
    } else {
        mOrigin = SecurityOrigin::ForURL(*url);
    }
    SetNewURL(*url);
    mLoadingURL = *url;
    if (IsTopLevel()) BroadcastMessage(msg_DocumentURLChanged);
    UpdatePreferences(*url);

    if (mFlags & kKeepDocumentID) {
        mFlags &= ~kKeepDocumentID;
    } else {
        TakeNextDocumentID();
        GetDocumentServices().ChangeWindowContents(*this, mEngine, ParentEngine(), TopEngine(), ScriptFlags());
    }
    if (carryNetworkError) sNetworkError->GiveSetAside(mDocumentID);

    // The charset is settled later (header, sniffer, meta); until then the view's choice.
    mDecoder = std::make_unique<UnicodeText>(false);
    SInt16 encoding = 0;
    BroadcastMessage(msg_DocumentAskEncoding, &encoding);
    mDecoder->SetInputEncoding(UnicodeText::PrefsToEncoding(encoding));
    mElementList = std::make_unique<ElementList>(mCompatibility.mComc != 0 ? 0 : 1);

    // The download's count (when it holds one) and the page's own.
    mLoadCount = (mFlags & kDownloadHoldsCount) ? 1 : 0;
    IncreaseDownloadCount();
    if (mView != nullptr) {
        mView->StartLoading(mLoadingURL);
        BroadcastMessage(msg_DocumentLoadState);
    }
}

void Document::Stop(bool byUser) {
    GlobalDownloadManager::Stop(this);
    for (std::unique_ptr<Prefetch>& prefetcher : mPrefetchers) prefetcher.reset();
    mPrefetchIndex = 0;
    if (byUser) {
        mFlags |= kStoppedByUser;
        if (mParser != nullptr && mParser->GetThread() != nullptr) mParser->GetThread()->Stop();
    }
    RemoveExternalFileLoader();
    // The frames' counts in this page go with its own below.
    for (Document* child : std::vector<Document*>(mChildren)) {
        child->mCountedInParent = false;
        child->Stop(byUser);
    }
    // Nothing is waited for any more: no count is held. A frame stopped alone gives its
    // count in the parent back, which may complete the parent's load.
    mCountedForChild = false;
    mLoadCount = 0;
    mFlags &= ~(kLoading | kDownloadHoldsCount);
    mLayoutHoldsCount = false;
    mParseHoldsCount = false;
    mLoaderCounts = 0;
    if (IsTopLevel()) {
        BroadcastMessage(msg_DocumentLoadState);
    } else {
        UpdateBusyState();
    }
    ReleaseParentCount();
}
