#pragma once

// The list of suggestions under the location field (class id "URLl"): addresses from the
// global history and the bookmarks that contain what was typed, and bookmarks whose title
// contains it. The search runs in slices of about 10 ticks from the idle loop, so typing never
// waits for it; each slice ends with the list laid out again under its owner field.
//
// Rows are 16 pixels high. Address rows are kept sorted by their address (a leading "f" or "F"
// ignored) and free of duplicates; rows found by a bookmark's title follow them, in the order
// found. Addresses starting with "a" (about: pages) or "feed:" are never listed; user names
// and passwords are taken out of listed addresses.
//
// The pane lives in a container view (its superview) that it moves, sizes, shows and hides.
// It tells its window (the first window around it, when that listens) about clicks: 40036
// (msg_RefreshLocation) when a click changed the active row, 40014 (msg_StartLocation) on a
// double click.

#include <map>
#include <string>
#include <vector>

#include "platform/framework/LBroadcaster.h"
#include "platform/framework/LPeriodical.h"
#include "platform/views/LView.h"

class LCommander;
class ViewData;

class URLCompletionPane : public LView, public LBroadcaster, public LPeriodical {
public:
    static constexpr SInt32 kRowHeight = 16;
    static constexpr SInt32 kVisibleRows = 7;
    static constexpr UInt32 kSliceTicks = 10;
    static constexpr size_t kMaxRows = 65000;

    // Where the search goes on: the sources in order, then done.
    enum Phase : SInt16 { kDone = 0, kHistory = 1, kBookmarkAddresses = 2, kBookmarkTitles = 3 };

    URLCompletionPane(PaneIDT inID, const Rect& inFrame, LView* inSuperView);
    ~URLCompletionPane() override;
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    // Starts a search for the first inLength units of inPrefix, goes on with the same text, or
    // (null or length 0) empties the list. Runs one slice at once.
    void SetContent(const UniChar* inPrefix, SInt32 inLength, LPane* inOwner);
    // The active row's address; null when no row is active, or (inAddressRowsOnly) when it was
    // found by its title.
    const char* GetActiveURL(bool inAddressRowsOnly) const;
    bool IsEmpty() const { return CountRows() == 0; }
    // 0 clears the active row, +1 moves it down, -1 up (from row 1 to none).
    void MoveActive(SInt8 inDirection);
    void DeleteList();
    // Offers one candidate; the site root of an accepted address is offered too.
    void AddURL(const char* inAddress, const std::u16string* inTitle);
    // Offers exactly this candidate; true when it became a row.
    bool AddURL2(const char* inAddress, const std::u16string* inTitle);

    // One slice of the search, then the layout.
    void SpendTime(const EventRecord& inMacEvent) override;

    SInt32 CountRows() const { return SInt32(mAddressRows.size() + mTitleRows.size()); }
    // Row r (1-based): its address, and its title (null for an address row).
    const std::string* GetRowAddress(SInt32 inRow) const;
    const std::u16string* GetRowTitle(SInt32 inRow) const;
    SInt32 GetActiveRow() const { return mActive; }
    void SetActiveRow(SInt32 inRow) { mActive = SInt16(inRow); }
    Phase GetPhase() const { return mPhase; }
    bool HasPrefix() const { return mHasPrefix; }

protected:
    void ClickSelf(const SMouseDownEvent& inMouseDown) override;
    void DrawSelf() override;
    void FinishCreateSelf() override;

private:
    // One slice of each source; true when the deadline ended the slice.
    bool SearchHistory(UInt32 inDeadline);
    bool SearchBookmarks(UInt32 inDeadline, bool inTitles);
    void Layout();
    void BuildOrder() const;
    void ScrollToRow(SInt32 inTop);

    std::u16string mPrefix;
    bool mHasPrefix = false;
    Phase mPhase = kDone;
    // The resume position: in the history the day group (0-based among the non-empty ones)
    // and the index of the last entry taken in it; among the bookmarks the number of items
    // of the depth-first walk already taken. Positions, not pointers, so a store that changes
    // between slices can only make the search skip or repeat an entry.
    SInt32 mResumeGroup = 0;
    SInt32 mResumeIndex = 0;
    SInt32 mResumeItem = 0;
    SInt16 mActive = 0;
    // The field that gave the prefix, by pane id: the navigation toolbar's field is rebuilt
    // with its row while the list lives on.
    PaneIDT mOwnerID = 0;

    // Address rows by sort key (the address without a leading "f" or "F"): the key decides
    // both order and duplicates, so a map keeps them sorted with no scan.
    std::map<std::string, std::string> mAddressRows;
    struct TitleRow {
        std::string address;
        std::u16string title;
    };
    std::vector<TitleRow> mTitleRows;
    // The address rows in row order, rebuilt when rows were added.
    mutable std::vector<const std::string*> mOrder;
    mutable bool mOrderValid = true;
};
