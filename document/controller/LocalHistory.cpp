/*
 * Keeps a list of visited pages and a current position in it, both counted from 1. Add drops what
 * lies after the position and appends the new visit, while MoveCurrentIndex only shifts the
 * position. The list owns its entries: Get and Find hand out clones, so changing those leaves the
 * history alone. GetTitle builds its text in a shared member, so its result holds only until the
 * next call.
 */
#include "document/controller/LocalHistory.h"

#include <cstring>
#include <string_view>

#include "platform/text/UTF.h"
#include "platform/toolbox/PString.h"

void LocalHistory::Add(std::unique_ptr<HistoryDocument> entry) {
    if (entry == nullptr) return;
    // A new visit cuts the forward part.
    Remove(mCurrent);
    if (Count() >= mCapacity) {
        if (mCapacity > kMaxEntries - kGrowBy) {
            // With no room left to grow, the new visit replaces the current entry, which is the
            // last one after the cut above.
            Set(std::move(entry));
            return;
        }
        // Slots are counted, not reserved one step at a time: the vector grows geometrically.
        mCapacity = SInt16(mCapacity + kGrowBy);
    }
    mEntries.push_back(std::move(entry));
    mCurrent = Count();
}

void LocalHistory::Set(std::unique_ptr<HistoryDocument> entry) { SetAt(mCurrent, std::move(entry)); }

void LocalHistory::SetAt(SInt16 n, std::unique_ptr<HistoryDocument> entry) {
    if (entry == nullptr || n < 1 || n > Count()) return;
    mEntries[size_t(n - 1)] = std::move(entry);
}

// Keeps the first n entries, so 0 or less empties the list. The position is pulled back when it
// would point past the end.
void LocalHistory::Remove(SInt16 n) {
    if (n < 0) n = 0;
    if (n >= Count()) return;
    mEntries.resize(size_t(n));
    if (mCurrent > n) mCurrent = n;
}

std::unique_ptr<HistoryDocument> LocalHistory::Get(SInt16 n) const {
    if (n < 1 || n > Count()) return nullptr;
    return mEntries[size_t(n - 1)]->Clone();
}

std::unique_ptr<HistoryDocument> LocalHistory::Find(const char* text) const {
    if (text == nullptr) return nullptr;
    // Searches from the oldest entry, and the first address containing the text wins.
    for (const auto& entry : mEntries) {
        const char* url = entry->GetURL().GetURL();
        if (url != nullptr && std::strstr(url, text) != nullptr) return entry->Clone();
    }
    return nullptr;
}

SInt16 LocalHistory::MoveCurrentIndex(SInt16 step) {
    if (mEntries.empty()) {
        mCurrent = 0;
        return 0;
    }
    // Added as long so that a large step cannot overflow. From entry 2, a step of -4 gives -2,
    // which becomes 1.
    const long moved = long(mCurrent) + long(step);
    mCurrent = SInt16(moved < 1 ? 1 : moved > Count() ? Count() : moved);
    return mCurrent;
}

const std::u16string* LocalHistory::GetTitle(SInt16 n) {
    if (n < 1 || n > Count()) return nullptr;
    HistoryDocument& entry = *mEntries[size_t(n - 1)];
    CURL& url = entry.GetURL();
    if (!entry.GetTitle().empty()) {
        mTitle = entry.GetTitle();
    } else {
        Str255 shown = {0};
        url.GetURLForDisplay(shown);
        mTitle = UTF8ToUTF16(PStringView(shown));
    }
    // A fragment tells apart the places of one page.
    const std::string_view text = url.GetURL() != nullptr ? url.GetURL() : "";
    const size_t hash = text.find('#');
    const size_t query = text.find('?');
    if (hash != std::string_view::npos && (query == std::string_view::npos || hash < query)) {
        // For "a.html#top" this adds " (#top)"; a query after the fragment is left out.
        const size_t end = query == std::string_view::npos ? text.size() : query;
        mTitle += u" (" + UTF8ToUTF16(text.substr(hash, end - hash)) + u")";
    }
    // A frameset names the files its frames showed.
    if (entry.CountChildren() > 0) {
        mTitle += u" [";
        for (SInt16 i = 1; i <= entry.CountChildren(); ++i) {
            if (i > 1) mTitle += u", ";
            const char* childURL = entry.GetChildPtr(i)->GetURL().GetURL();
            const char* slash = childURL != nullptr ? std::strrchr(childURL, '/') : nullptr;
            mTitle += slash != nullptr ? UTF8ToUTF16(slash + 1) : u"index.html";
        }
        mTitle += u"]";
    }
    return &mTitle;
}
