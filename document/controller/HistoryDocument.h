#pragma once

// One back/forward entry: everything needed to show a page again (its URL with post data,
// referrer, title, last-modified date, scroll position, web archive), one child entry per
// frame and iframe, and the saved state of the page's forms. Bookmarks keep one as the
// frame layout of a framed page. An entry owns its children and forms.

#include "document/controller/HistoryForm.h"
#include "net/url/CURL.h"
#include "net/url/SecurityOrigin.h"
#include "platform/files/FSSpec.h"
#include "platform/toolbox/Types.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class HistoryDocument {
public:
    // An empty or null URL becomes "about:blank"; a post length below 1 means the whole text.
    HistoryDocument(const char* url = nullptr, std::u16string_view title = {}, const char* referer = nullptr,
                    const char* postData = nullptr, long postLength = 0, SInt64 date = 0, SInt32 scrollX = -1,
                    SInt32 scrollY = -1, const FSSpec* webArchive = nullptr);
    // The URL value is copied as it is (with its post data and target).
    explicit HistoryDocument(const CURL& url) : mURL(url) {}
    virtual ~HistoryDocument();
    HistoryDocument(const HistoryDocument&) = delete;
    HistoryDocument& operator=(const HistoryDocument&) = delete;

    // A deep copy, children and forms included.
    std::unique_ptr<HistoryDocument> Clone() const;

    // An empty or null text sets "about:blank"; a length of 0 means the whole text.
    void SetURL(const char* text, long length = 0);
    CURL& GetURL() { return mURL; }
    // A length of 0 clears the referrer, a negative one copies the whole text.
    void SetReferer(const char* text, long length);
    const char* GetReferer() const { return mReferer ? mReferer->c_str() : nullptr; }
    void SetTitle(std::u16string_view title) { mTitle = title; }
    const std::u16string& GetTitle() const { return mTitle; }
    void SetWebArchive(const FSSpec* archive);
    const FSSpec* GetWebArchive() const { return mWebArchive ? &*mWebArchive : nullptr; }

    // The origin of the page that asked for this open (a link, a form, a script), copied when
    // it asked: a javascript: URL runs only in a page of that origin, and about:blank takes it.
    // None: the user's own open (typed, bookmarked, from the history).
    void SetInitiator(const SecurityOrigin& origin) { mInitiator = origin; }
    const std::optional<SecurityOrigin>& GetInitiator() const { return mInitiator; }

    // The page's last-modified date, in platform seconds.
    SInt64 mDate = 0;
    SInt32 mScrollX = -1;
    SInt32 mScrollY = -1;
    // Set by construction: the entry comes from a page history. A cleared mark makes the page
    // view open the entry as a new address.
    UInt8 mRestorable = 1;
    // A script acting for nobody (a timer, onload, a script as the page is parsed) asked for
    // this open; kept while the open waits for the running script, never in a history. A new
    // window it asks for obeys the pop-up rule.
    bool mForNobody = false;
    // The user clicked the link that asked for this open (not kept in a history either).
    bool mUserClick = false;

    // Both take ownership; null does nothing.
    void AddChild(std::unique_ptr<HistoryDocument> child);
    void RemoveChildren() { mChildren.clear(); }
    void AddForm(std::unique_ptr<HistoryForm> form);
    SInt16 CountChildren() const { return SInt16(mChildren.size()); }
    SInt16 CountForms() const { return SInt16(mForms.size()); }
    // Copies of the n-th (1-based) child or form, or null.
    std::unique_ptr<HistoryDocument> GetChild(SInt16 n) const;
    std::unique_ptr<HistoryForm> GetForm(SInt16 n) const;
    // The n-th child itself, or null.
    HistoryDocument* GetChildPtr(SInt16 n) const;

private:
    CURL mURL;
    std::optional<std::string> mReferer;
    std::u16string mTitle;
    std::optional<FSSpec> mWebArchive;
    std::optional<SecurityOrigin> mInitiator;  // not kept in a back/forward list: one open's
    std::vector<std::unique_ptr<HistoryDocument>> mChildren;
    std::vector<std::unique_ptr<HistoryForm>> mForms;
};
