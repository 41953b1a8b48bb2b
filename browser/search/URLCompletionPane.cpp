/*
 * Collects address suggestions for typed text and shows them as a scrolling list placed under the
 * field that supplied the text. SetContent stores the text, clears the old rows and runs a first
 * slice; SpendTime then takes the history, the bookmark addresses and the bookmark titles in turn
 * from the idle loop, until mPhase reaches kDone. Candidates from these sources pass through
 * AddURL and AddURL2, which filter them and put them into a sorted map or a list of title rows.
 * Layout runs at the end of a slice and fits the container to the row count. Row numbers start at
 * 1, and an mActive of 0 means no active row.
 */
#include "browser/search/URLCompletionPane.h"

#include <algorithm>
#include <cstring>
#include <cwctype>

#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "platform/framework/LListener.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/graphics/Region.h"
#include "platform/graphics/Theme.h"
#include "platform/text/UTF.h"
#include "platform/toolbox/Clock.h"
#include "platform/views/LWindow.h"
#include "platform/views/URegistrar.h"
#include "platform/views/UTextDrawing.h"
#include "browser/window/WindowMessages.h"
#include "userdata/bookmarks/GlobalHotlist.h"
#include "userdata/history/GlobalHistory.h"

namespace {

// Counted in bytes, with the closing slash included.
constexpr size_t kMaxRootLength = 255;

// The address contains the prefix, byte against code unit, anywhere.
bool AddressContains(std::string_view inAddress, std::u16string_view inPrefix) {
    if (inPrefix.empty()) return true;
    if (inAddress.size() < inPrefix.size()) return false;
    // Each byte is widened as unsigned, so bytes above 127 compare as 128 to 255 and not as
    // negative values. The comparison is exact in case, and a typed unit above 255 can equal no
    // byte.
    for (size_t at = 0; at + inPrefix.size() <= inAddress.size(); ++at) {
        size_t i = 0;
        while (i < inPrefix.size() && char16_t(static_cast<unsigned char>(inAddress[at + i])) == inPrefix[i]) ++i;
        if (i == inPrefix.size()) return true;
    }
    return false;
}

// One unit in, one unit out, so both texts keep their lengths while they are compared; a capital
// form that needs two letters is not expanded.
char16_t Upper(char16_t c) { return char16_t(std::towupper(wint_t(c))); }

// The title contains the prefix, both upper-cased unit by unit.
bool TitleContains(std::u16string_view inTitle, std::u16string_view inPrefix) {
    if (inPrefix.empty()) return true;
    for (size_t at = 0; at + inPrefix.size() <= inTitle.size(); ++at) {
        size_t i = 0;
        while (i < inPrefix.size() && Upper(inTitle[at + i]) == Upper(inPrefix[i])) ++i;
        if (i == inPrefix.size()) return true;
    }
    return false;
}

std::string SortKey(const std::string& inAddress) {
    if (!inAddress.empty() && (inAddress[0] == 'f' || inAddress[0] == 'F')) return inAddress.substr(1);
    return inAddress;
}

// Needs no length check: an address shorter than five characters fails at its terminating zero,
// before anything behind it is read.
bool StartsWithFeed(const char* inAddress) {
    static constexpr char kFeed[] = "feed:";
    for (size_t i = 0; i < 5; ++i)
        if (std::tolower(static_cast<unsigned char>(inAddress[i])) != kFeed[i]) return false;
    return true;
}

}  // namespace

URLCompletionPane::URLCompletionPane(PaneIDT inID, const Rect& inFrame, LView* inSuperView)
    : LView(inID, inFrame, inSuperView) {}

URLCompletionPane::~URLCompletionPane() = default;

LPane* URLCompletionPane::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    auto* pane =
        new URLCompletionPane(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData), inSuperView);
    URegistrar::ApplyPaneData(*pane, inData);
    return pane;
}

void URLCompletionPane::FinishCreateSelf() {
    LView::FinishCreateSelf();
    // The cast gives null for a missing window or one that is no listener, and the pane then
    // simply has nobody to tell about clicks.
    if (auto* listener = dynamic_cast<LListener*>(GetWindow())) AddListener(listener);
}

// --- The rows ---

void URLCompletionPane::BuildOrder() const {
    // A map has no access by position, so row numbers go through this table of pointers. Map
    // entries stay where they are when others are inserted, but their positions shift, which is
    // why AddURL2 marks the table stale after each new address row.
    if (mOrderValid) return;
    mOrder.clear();
    mOrder.reserve(mAddressRows.size());
    for (const auto& row : mAddressRows) mOrder.push_back(&row.second);
    mOrderValid = true;
}

const std::string* URLCompletionPane::GetRowAddress(SInt32 inRow) const {
    if (inRow < 1 || inRow > CountRows()) return nullptr;
    // Title rows are numbered on from the address rows: with 3 address rows, row 5 is mTitleRows[5
    // - 3 - 1], the second title row.
    if (size_t(inRow) > mAddressRows.size()) return &mTitleRows[size_t(inRow) - mAddressRows.size() - 1].address;
    BuildOrder();
    return mOrder[size_t(inRow) - 1];
}

const std::u16string* URLCompletionPane::GetRowTitle(SInt32 inRow) const {
    // A non-null result also marks a title row, even when its title is empty; GetActiveURL relies
    // on this.
    if (inRow < 1 || size_t(inRow) <= mAddressRows.size() || inRow > CountRows()) return nullptr;
    return &mTitleRows[size_t(inRow) - mAddressRows.size() - 1].title;
}

const char* URLCompletionPane::GetActiveURL(bool inAddressRowsOnly) const {
    if (mActive < 1 || mActive > CountRows()) return nullptr;
    if (inAddressRowsOnly && GetRowTitle(mActive)) return nullptr;
    // The characters belong to the row. Clearing the list ends them, and so can adding a title
    // row, since the vector may move its strings; use or copy the result before the search goes
    // on.
    return GetRowAddress(mActive)->c_str();
}

void URLCompletionPane::DeleteList() {
    mAddressRows.clear();
    mTitleRows.clear();
    // These pointers lead into the map just cleared, so they must go with it. An empty table
    // matches an empty map and therefore counts as valid.
    mOrder.clear();
    mOrderValid = true;
    mActive = 0;
}

bool URLCompletionPane::AddURL2(const char* inAddress, const std::u16string* inTitle) {
    if (!inAddress || !mHasPrefix) return false;
    // A candidate with a title is judged by the title alone; its address need not contain the
    // typed text.
    if (inTitle ? !TitleContains(*inTitle, mPrefix) : !AddressContains(inAddress, mPrefix)) return false;
    if (inAddress[0] == 'a' || inAddress[0] == 'A') return false;
    const std::string address = CURL::WithoutCredentials(inAddress);
    if (!inTitle && address.size() != std::strlen(inAddress) && !AddressContains(address, mPrefix)) return false;
    if (size_t(CountRows()) >= kMaxRows) return false;
    // Title rows are not compared with existing rows, so the same address can stand once as an
    // address row and again under its title.
    if (inTitle) {
        mTitleRows.push_back(TitleRow{address, *inTitle});
        return true;
    }
    std::string key = SortKey(address);
    // Matters in the title phase, when site roots still arrive as address candidates: a root
    // already listed under its title is not added a second time.
    for (const TitleRow& row : mTitleRows)
        if (SortKey(row.address) == key) return false;
    // The map refuses a key it already holds, so the first address found stays and the row order
    // table remains valid.
    if (!mAddressRows.emplace(std::move(key), address).second) return false;
    mOrderValid = false;
    return true;
}

void URLCompletionPane::AddURL(const char* inAddress, const std::u16string* inTitle) {
    if (!inAddress || !mHasPrefix || StartsWithFeed(inAddress)) return;
    if (!AddURL2(inAddress, inTitle)) return;
    const std::string_view address(inAddress);
    const size_t scheme = address.find("://");
    if (scheme == std::string_view::npos) return;
    const size_t slash = address.find('/', scheme + 3);
    if (slash == std::string_view::npos) return;
    const std::string root(address.substr(0, std::min(slash + 1, kMaxRootLength)));
    // The root passes the same tests as any address: it must contain the typed text itself, and
    // when the address was already its own root the map turns it away as a duplicate.
    AddURL2(root.c_str(), nullptr);
}

// --- The search ---

void URLCompletionPane::SetContent(const UniChar* inPrefix, SInt32 inLength, LPane* inOwner) {
    // Taken over on every call, even for unchanged text, so that Layout finds the field currently
    // in use.
    mOwnerID = inOwner ? inOwner->GetPaneID() : 0;
    if (!inPrefix || inLength <= 0) {
        mPrefix.clear();
        // With the flag off, the next text starts a fresh search even if it equals the one before.
        mHasPrefix = false;
        DeleteList();
    } else if (!mHasPrefix ||
               mPrefix != std::u16string_view(reinterpret_cast<const char16_t*>(inPrefix), size_t(inLength))) {
        mPrefix.assign(reinterpret_cast<const char16_t*>(inPrefix), size_t(inLength));
        mHasPrefix = true;
        DeleteList();
        mPhase = kHistory;
        // The positions must go back together with the phase, or the new search would skip entries
        // that were only tested against the old text.
        mResumeGroup = mResumeIndex = mResumeItem = 0;
        ScrollImageTo(0, 0, ERedraw::Yes);
    } else if (IsIdling()) {
        // The same text again within one key (the field asks after every change): the search
        // goes on from the idle loop, so a key never waits for more than one slice.
        Layout();
        return;
    }
    SpendTime(EventRecord{});
    // The slice above may have finished and stopped the idling already. Starting it again costs
    // one more pass, which only lays out and stops itself.
    StartIdling();
}

bool URLCompletionPane::SearchHistory(UInt32 inDeadline) {
    const SInt32 groups = GlobalHistory::Count(nullptr);
    for (SInt32 g = mResumeGroup; g < groups; ++g) {
        // The store's groups are named by their number from 1 on, passed in the form of a handle,
        // while g counts from 0.
        const auto group = reinterpret_cast<HistoryHandle>(uintptr_t(g + 1));
        const SInt32 count = GlobalHistory::Count(group);
        // Only the group where the last slice stopped starts late: after stopping at group 2,
        // index 40, the search goes on with 41 there and with 1 in group 3.
        for (SInt32 index = g == mResumeGroup ? mResumeIndex + 1 : 1; index <= count; ++index) {
            if (const HistoryEntry* entry = GlobalHistory::GetEntry(GlobalHistory::Get(group, index)))
                AddURL(entry->url.c_str(), nullptr);
            // Tested after the entry was taken, so even a slice that starts late moves on by one
            // entry.
            if (TickCount() > inDeadline) {
                mResumeGroup = g;
                mResumeIndex = index;
                return true;
            }
        }
    }
    return false;
}

bool URLCompletionPane::SearchBookmarks(UInt32 inDeadline, bool inTitles) {
    HotlistEntry* root = GlobalHotlist::GetFolder(nullptr);
    HotlistEntry* item = GlobalHotlist::FirstItem(nullptr);
    SInt32 taken = 0;
    // The walk can only step forward, so each slice goes past the items already taken, without
    // looking at the clock.
    for (; item && taken < mResumeItem; ++taken) item = GlobalHotlist::NextItem(root, item);
    while (item) {
        // A null title makes AddURL treat the item as a plain address candidate.
        AddURL(GlobalHotlist::GetURL(item), inTitles ? GlobalHotlist::GetTitle(item) : nullptr);
        item = GlobalHotlist::NextItem(root, item);
        ++taken;
        // With no item left the pass ends as finished even if time is up, which spares an empty
        // slice.
        if (item && TickCount() > inDeadline) {
            mResumeItem = taken;
            return true;
        }
    }
    return false;
}

void URLCompletionPane::SpendTime(const EventRecord&) {
    if (mHasPrefix && mPhase != kDone) {
        Refresh();
        // One deadline of 10 ticks, about a sixth of a second, covers all phases of the slice; a
        // source that finishes early leaves the rest to the next.
        const UInt32 deadline = TickCount() + kSliceTicks;
        bool sliceOver = false;
        if (mPhase == kHistory) {
            // A source switched off in the preferences yields false at once, so its phase counts
            // as finished.
            sliceOver = Preferences::sURLAutoCompleteHistory && SearchHistory(deadline);
            if (!sliceOver) {
                mPhase = kBookmarkAddresses;
                mResumeItem = 0;
            }
        }
        if (!sliceOver && mPhase == kBookmarkAddresses) {
            sliceOver = Preferences::sURLAutoCompleteHotlist && SearchBookmarks(deadline, false);
            if (!sliceOver) {
                mPhase = kBookmarkTitles;
                // Both bookmark passes share this counter; left as it was, the title pass would
                // skip that many items.
                mResumeItem = 0;
            }
        }
        if (!sliceOver && mPhase == kBookmarkTitles) {
            sliceOver = Preferences::sURLAutoCompleteHotlistTitle && SearchBookmarks(deadline, true);
            if (!sliceOver) {
                mPhase = kDone;
                mResumeItem = 0;
            }
        }
    }
    Layout();
    if (!mHasPrefix || mPhase == kDone) StopIdling();
}

// --- Layout, scrolling, clicks and drawing ---

void URLCompletionPane::Layout() {
    const SInt32 rows = CountRows();
    // The active row can lie past the end after a click below the last row or through
    // SetActiveRow.
    if (mActive > rows) {
        mActive = 0;
        Refresh();
    }
    SDimension32 image;
    GetImageSize(image);
    ResizeImageTo(image.width, rows * kRowHeight, ERedraw::Yes);
    LView* container = GetSuperView();
    if (!container) return;
    Rect owner;
    LWindow* window = GetWindow();
    LPane* field = window && mOwnerID != 0 ? window->FindPaneByID(mOwnerID) : nullptr;
    // The list stands over the bars and the page beyond its superview's edges, where the
    // superview's own refresh does not reach: where it stood is drawn again in full when it
    // shrinks, moves or goes.
    Rect before{};
    const bool shown = window && container->IsVisible() && container->CalcPortFrameRect(before);
    if (rows > 0 && field && field->CalcPortFrameRect(owner)) {
        // The list starts 16 pixels left of the field and is 32 wider, so it stands out by 16 on
        // both sides. Three rows give a height of 3 * 16 + 2 = 50, seven or more give 114.
        container->PlaceInSuperImageAt(owner.left - 16, owner.bottom + 6, ERedraw::No);
        const SInt32 height = rows >= kVisibleRows ? kVisibleRows * kRowHeight + 2 : rows * kRowHeight + 2;
        container->ResizeFrameTo(owner.right - owner.left + 32, height, ERedraw::No);
        container->Show();
        container->Refresh();
    } else {
        container->Hide();
    }
    if (shown) window->InvalPortRect(before);
}

void URLCompletionPane::ScrollToRow(SInt32 inTop) {
    // inTop is a pixel position in the image, not a row number. MoveActive passes -16 when no row
    // is active, which becomes 0 here.
    SPoint32 position;
    GetScrollPosition(position);
    ScrollImageTo(position.h, std::max<SInt32>(0, inTop), ERedraw::No);
}

void URLCompletionPane::MoveActive(SInt8 inDirection) {
    const SInt16 before = mActive;
    if (inDirection == 0)
        mActive = 0;
    else if (inDirection > 0 && mActive < CountRows())
        ++mActive;
    else if (inDirection < 0 && mActive >= 1)
        --mActive;
    if (mActive == before) return;
    SPoint32 position;
    GetScrollPosition(position);
    // From an unscrolled list, moving to row 8 meets 8 >= 0 + 7 + 1 and scrolls to 8 * 16 - 7 * 16
    // = 16, so rows 2 to 8 show. Going up, the active row becomes the top one.
    const SInt32 top = position.v / kRowHeight;
    if (mActive < top + 1)
        ScrollToRow(mActive * kRowHeight - kRowHeight);
    else if (mActive >= top + kVisibleRows + 1)
        ScrollToRow(mActive * kRowHeight - kVisibleRows * kRowHeight);
    Refresh();
}

void URLCompletionPane::ClickSelf(const SMouseDownEvent& inMouseDown) {
    const SInt16 before = mActive;
    if ((inMouseDown.macEvent.modifiers & cmdKey) != 0) {
        mActive = 0;
    } else {
        // Local coordinates are image coordinates: the scrolling is in them already.
        mActive = SInt16(std::max<SInt32>(inMouseDown.whereLocal.v, 0) / kRowHeight + 1);
    }
    Refresh();
    if (SInt32(inMouseDown.macEvent.message) >= 2)
        BroadcastMessage(msg_StartLocation, nullptr);
    else if (mActive != before)
        BroadcastMessage(msg_RefreshLocation, nullptr);
}

void URLCompletionPane::DrawSelf() {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    PenNormal();
    const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF}, black{0, 0, 0};
    RGBBackColor(&white);
    RGBForeColor(&black);
    EraseRect(&frame);
    const TextStyle style = UTextDrawing::ThemeStyle(kThemeSmallSystemFont);
    SPoint32 position;
    GetScrollPosition(position);
    // Scrolled to 40, the first row drawn is 40 / 16 + 1 = 3, with its top at 32, partly above the
    // view.
    const SInt32 first = position.v / kRowHeight + 1;
    Rect row{(first - 1) * kRowHeight, frame.left, first * kRowHeight, frame.right};
    // Runs one row beyond the seven visible ones, because a position between two rows shows parts
    // of eight.
    for (SInt32 r = first; r <= first + kVisibleRows && r <= CountRows(); ++r) {
        if (r == mActive) {
            // The active row in the selection colour, its text still readable on it.
            RGBColor highlight;
            GetThemeBrushAsColor(kThemeBrushPrimaryHighlightColor, 32, true, &highlight);
            RGBForeColor(&highlight);
            PaintRect(&row);
            RGBForeColor(&black);
        }
        const std::u16string* title = GetRowTitle(r);
        std::u16string text = title && !title->empty() ? *title : UTF8ToUTF16(GetRowAddress(r)->substr(0, 255));
        Rect box = row;
        OffsetRect(&box, 2, 0);
        text = UTextDrawing::TruncateEnd(text, double(box.right - box.left - 2), style);
        UTextDrawing::DrawWithJustification(text, box, 0, style);
        OffsetRect(&row, 0, kRowHeight);
    }
}
