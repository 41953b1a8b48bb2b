// A page's refresh: the Refresh header and meta refresh values, and the timer that carries
// them out once the page has loaded.

#include "document/controller/DocumentRefresh.h"

#include "document/controller/Document.h"
#include "document/controller/DocumentServices.h"
#include "document/controller/HistoryDocument.h"
#include "document/tree/MetaRefresh.h"
#include "foundation/UnicodeText.h"

#include <algorithm>
#include <cstring>

namespace {

// A page that reloads itself waits at least this long, so a refresh to itself with no delay
// does not reload as fast as the processor can.
constexpr unsigned long kMinReloadSeconds = 1;

}  // namespace

RefreshTimeout::RefreshTimeout(Document* document, CURL* url, unsigned long seconds)
    : Timeout(UInt32(std::min<unsigned long>(seconds, MetaRefresh::kMaxDelay) * 60), false),
      mDocument(document),
      mReload(url == nullptr) {
    if (url != nullptr) mURL = *url;
}

void RefreshTimeout::TimeoutAction() {
    if (mDocument == nullptr) return;
    if (mReload) {
        mDocument->Reload(false);
    } else {
        const std::string referrer = mDocument->GetPageURL() != nullptr ? mDocument->GetPageURL() : "";
        mDocument->Open(mURL, referrer.empty() ? nullptr : referrer.c_str(), nullptr, mDocument->GetWebArchive(),
                        kOpenDocFromPage);
    }
}

PrintDocumentDelayed::PrintDocumentDelayed(Document* document) : Timeout(0, false), mDocument(document) {
    StartIdling();
}

void PrintDocumentDelayed::TimeoutAction() {
    if (mDocument != nullptr && mDocument->GetBrowser() != nullptr) mDocument->GetBrowser()->PrintPage();
}

void Document::PrintDelayed() {
    // The page is printed as the script left it: its changes are laid out first.
    ScheduleLayout(true, nullptr);
    DoLayout(0, true);
    mPendingPrint = std::make_unique<PrintDocumentDelayed>(this);
}

void Document::SetHTTPRefresh(const char* value) {
    if (value == nullptr || *value == 0) return;
    UniChar* text = UnicodeText::NewUniCharStringFromUTF8(value, long(std::strlen(value)));
    // A header names its URL without the page's rules for meta elements: the same checks apply.
    const MetaRefresh refresh = MetaRefresh::Parse(text);
    bool allowed = true;
    if (refresh.HasURL()) {
        CURL target(GetURL(), refresh.url.data(), GetCharset());
        allowed = MayRefreshTo(GetPageURL(), target.GetURL());
    }
    if (allowed) SetHTTPRefresh(text, nullptr);
    UnicodeText::FreeUniCharString(text);
}

void Document::SetHTTPRefresh(const UniChar* content, const char* url) {
    if (content == nullptr || *content == 0) return;
    const MetaRefresh refresh = MetaRefresh::Parse(content);
    const unsigned long delay = (unsigned long)(refresh.delay);
    if (!refresh.HasURL()) {
        if (delay == 0 && (url == nullptr || *url == 0)) return;
        SetRefreshTimer(url != nullptr && *url != 0 ? url : nullptr, delay);
        return;
    }
    CURL resolved(GetURL(), refresh.url.data(), GetCharset());
    const char* text = resolved.GetURL();
    const bool samePost = (resolved.GetPostData() != nullptr) == (mURL.GetPostData() != nullptr);
    if (GetURL() != nullptr && samePost && (text == nullptr || *text == 0 || std::strcmp(text, GetURL()) == 0)) {
        SetRefreshTimer(nullptr, delay);
    } else {
        SetRefreshTimer(text, delay);
    }
}

void Document::SetRefreshTimer(const char* url, unsigned long seconds) {
    // A refresh is only taken while the page arrives.
    if (!(mFlags & (kParsing | kLoading))) return;
    mRefreshTimer.reset();
    const bool reloadAllowed = mDisplay.mMetaRefresh != 0;
    if (url != nullptr) {
        CURL resolved(GetURL(), url);
        const char* own = mURL.GetURLwoFragment();
        const char* target = resolved.GetURLwoFragment();
        const bool same = own != nullptr && target != nullptr && std::strcmp(own, target) == 0 &&
                          resolved.GetFragment() == mURL.GetFragment();
        if (!same) {
            mRefreshTimer = std::make_unique<RefreshTimeout>(this, &resolved, seconds);
        } else if (reloadAllowed) {
            mRefreshTimer = std::make_unique<RefreshTimeout>(this, nullptr, std::max(seconds, kMinReloadSeconds));
        }
    } else if (reloadAllowed) {
        mRefreshTimer = std::make_unique<RefreshTimeout>(this, nullptr, std::max(seconds, kMinReloadSeconds));
    }
    // A page that has loaded already (a late header) starts counting now.
    if (mRefreshTimer != nullptr && (mFlags & kLoadComplete)) mRefreshTimer->StartIdling();
}
