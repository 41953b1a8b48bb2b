// The pop-up windows the pop-up blocker refused for a page, and the feeds it announces: what
// the window's blocked pop-up and feed buttons offer.

#include "document/controller/Document.h"
#include "document/controller/DocumentServices.h"
#include "platform/text/UTF.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

void Document::AddBlockedPopup(const char* url, const UniChar* name, const char* features) {
    if (url == nullptr || *url == 0) return;
    BlockedPopup popup;
    popup.url = url;
    popup.name = UTF16ToUTF8(ToU16String(name));
    const bool known = std::any_of(mBlockedPopups.begin(), mBlockedPopups.end(),
                                   [&](const BlockedPopup& p) { return p.url == popup.url && p.name == popup.name; });
    if (known) return;
    popup.features = features != nullptr ? features : "";
    CURL parsed(url);
    const char* host = parsed.GetHost();
    popup.label = std::string(host != nullptr ? host : "") + " (" + popup.name + ")";
    mBlockedPopups.push_back(std::move(popup));
    BroadcastMessage(msg_DocumentBlockedPopups, nullptr);
}

bool Document::HasBlockedPopups() const {
    if (!mBlockedPopups.empty()) return true;
    return std::any_of(mChildren.begin(), mChildren.end(),
                       [](const Document* child) { return child != nullptr && child->HasBlockedPopups(); });
}

void Document::OpenBlockedPopup(int index) {
    if (index < 1 || index > int(mBlockedPopups.size())) return;
    // Taken out first: opening may run page code that asks again.
    BlockedPopup popup = std::move(mBlockedPopups[size_t(index - 1)]);
    mBlockedPopups.erase(mBlockedPopups.begin() + (index - 1));
    const std::u16string name = UTF8ToUTF16(popup.name);
    GetDocumentServices().OpenWindowForPage(this, popup.url.c_str(), AsUniChar(name), popup.features.c_str(), true);
    if (mBlockedPopups.empty()) BroadcastMessage(msg_DocumentBlockedPopups, nullptr);
}

void Document::GetBlockedPopups(std::vector<PageMenuItem>& ioItems) {
    for (size_t i = 0; i < mBlockedPopups.size(); ++i) ioItems.push_back({this, int(i + 1), mBlockedPopups[i].label});
    for (Document* child : mChildren)
        if (child != nullptr) child->GetBlockedPopups(ioItems);
}

bool Document::HasRSSFeeds() const {
    if (!mFeeds.empty()) return true;
    return std::any_of(mChildren.begin(), mChildren.end(),
                       [](const Document* child) { return child != nullptr && child->HasRSSFeeds(); });
}

void Document::GetRSSFeeds(std::vector<PageMenuItem>& ioItems) {
    for (size_t i = 0; i < mFeeds.size(); ++i) {
        // A feed without a title is listed by its address.
        std::string title = UTF16ToUTF8(mFeeds[i].name);
        ioItems.push_back({this, int(i + 1), title.empty() ? mFeeds[i].url : title});
    }
    for (Document* child : mChildren)
        if (child != nullptr) child->GetRSSFeeds(ioItems);
}

void Document::OpenRSSFeed(int index, bool newWindow, bool chooseTab, bool background) {
    if (index < 1 || index > int(mFeeds.size())) return;
    // A web feed opens as a feed: address, so that the reader page shows it whatever type its
    // server gives it. Only an http: one: a feed: address is fetched over plain HTTP, and an
    // https: feed must not lose its TLS (it shows in the reader by its type, as any feed).
    const std::string& address = mFeeds[size_t(index - 1)].url;
    CURL url(address.c_str());
    if (url.GetSchemeType() == kURLHTTP) url = CURL(("feed:" + address).c_str());
    Open(url, GetURL(), nullptr, GetWebArchive(), kOpenDocNoReferrer, newWindow, chooseTab, background);
}
