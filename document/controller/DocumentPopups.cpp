// The pop-up windows the pop-up blocker refused for a page.

#include "document/controller/Document.h"
#include "document/controller/DocumentServices.h"
#include "platform/text/UTF.h"

#include <algorithm>
#include <cctype>
#include <string_view>

void Document::AddBlockedPopup(const char* url, const UniChar* name, const char* features) {
    if (url == nullptr || *url == 0) return;
    BlockedPopup popup;
    popup.url = url;
    popup.name = UTF16ToUTF8(ToU16String(name));
    const bool known = std::any_of(mBlockedPopups.begin(), mBlockedPopups.end(), [&](const BlockedPopup& p) {
        return p.url == popup.url && p.name == popup.name;
    });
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
    return std::any_of(mChildren.begin(), mChildren.end(), [](const Document* child) {
        return child != nullptr && child->HasBlockedPopups();
    });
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
