#pragma once

// LocalHistory: a page view's back/forward list. Entries are numbered from 1; the current one
// is the page shown (0 while the list is empty). A new visit cuts every entry after the
// current one; a reload or a move back and forward replaces the entry it lands on. Entries
// handed out are copies: the list never shares its own.
//
// The numbers are 16-bit, as the session and archive readers count them: the slots grow by 16
// and stop growing at kMaxEntries, after which a new visit replaces the current entry.

#include "document/controller/HistoryDocument.h"
#include "platform/toolbox/Types.h"

#include <memory>
#include <string>
#include <vector>

class LocalHistory {
public:
    static constexpr SInt16 kGrowBy = 16;
    // The last multiple of 16 a 16-bit count can hold.
    static constexpr SInt16 kMaxEntries = 32752;

    LocalHistory() = default;
    LocalHistory(const LocalHistory&) = delete;
    LocalHistory& operator=(const LocalHistory&) = delete;

    // Deletes the entries after the current one, then appends the entry as the new current
    // one. With no slot left it replaces the current entry. Null does nothing.
    void Add(std::unique_ptr<HistoryDocument> entry);
    // Replaces the current entry; without one the entry is dropped.
    void Set(std::unique_ptr<HistoryDocument> entry);
    // Replaces entry n and leaves the current index alone; out of range the entry is dropped.
    void SetAt(SInt16 n, std::unique_ptr<HistoryDocument> entry);
    // Keeps the first n entries; the current index falls to n when it was higher.
    void Remove(SInt16 n);
    void Clear() { Remove(0); }

    // A copy of entry n, or null.
    std::unique_ptr<HistoryDocument> Get(SInt16 n) const;
    // A copy of the first entry whose URL text contains the text, or null.
    std::unique_ptr<HistoryDocument> Find(const char* text) const;
    // The current index moved by the step, kept within 1..count (0 when empty); the new index.
    SInt16 MoveCurrentIndex(SInt16 step);

    // The menu text of entry n: its title (or its URL as shown), then its fragment in
    // parentheses, then the file names of its frames in brackets. Null when n is out of range;
    // the text lives until the next call.
    const std::u16string* GetTitle(SInt16 n);

    SInt16 Count() const { return SInt16(mEntries.size()); }
    SInt16 GetCurrentIndex() const { return mCurrent; }
    SInt16 GetCapacity() const { return mCapacity; }

private:
    std::vector<std::unique_ptr<HistoryDocument>> mEntries;
    SInt16 mCapacity = 0;
    SInt16 mCurrent = 0;
    std::u16string mTitle;
};
