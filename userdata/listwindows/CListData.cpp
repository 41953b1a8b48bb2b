/*
 * Keeps the column layout of a list and offers the table a few defaults built on it. Widths and
 * visibility are stored by column, counted from 0, while mColumnOrder maps each display position
 * to a column; callers pass positions counted from 1. Moving a column therefore changes the order
 * alone, and its width and visibility go with it. The layout is loaded from and saved to settings
 * as signed widths plus a length-prefixed order. Two helpers for list icons and dates follow.
 */
#include "userdata/listwindows/CListData.h"

#include <algorithm>

#include "foundation/DateTools.h"
#include "net/url/CURL.h"
#include "platform/toolbox/Resources.h"
#include "platform/views/LWindow.h"
#include "userdata/listwindows/CListOutlineTable.h"

CListData::CListData() {
    mColumnWidths.fill(150);
    for (int i = 0; i < kMaxColumns; ++i) mColumnOrder[size_t(i)] = UInt16(i);
    mColumnVisible.fill(1);
}

CListData::~CListData() = default;

namespace {

// Tests against the array size, not CountColumns(), so a valid position need not belong to a
// column of the source.
bool ValidPosition(SInt16 inPosition) { return inPosition >= 1 && inPosition <= CListData::kMaxColumns; }

}  // namespace

// Returns the column counted from 1, which leaves 0 free to mean an invalid position.
SInt16 CListData::GetColumnPosition(SInt16 inPosition) {
    return ValidPosition(inPosition) ? SInt16(mColumnOrder[size_t(inPosition - 1)] + 1) : 0;
}

SInt16 CListData::GetColumnWidth(SInt16 inPosition) {
    return ValidPosition(inPosition) ? SInt16(mColumnWidths[mColumnOrder[size_t(inPosition - 1)]]) : 0;
}

void CListData::SetColumnWidth(SInt16 inPosition, SInt16 inWidth) {
    if (ValidPosition(inPosition))
        mColumnWidths[mColumnOrder[size_t(inPosition - 1)]] = UInt16(std::max<SInt16>(0, inWidth));
}

bool CListData::GetColumnVisibility(SInt16 inPosition) {
    return ValidPosition(inPosition) && mColumnVisible[mColumnOrder[size_t(inPosition - 1)]] != 0;
}

// Takes a column number counted from 1 and bypasses the display order, unlike GetColumnVisibility.
bool CListData::GetColumnVisibilityByIndex(SInt16 inColumn) {
    return ValidPosition(inColumn) && mColumnVisible[size_t(inColumn - 1)] != 0;
}

// Position 0 addresses all columns at once.
void CListData::SetColumnVisibility(SInt16 inPosition, bool inVisible) {
    if (inPosition == 0)
        mColumnVisible.fill(inVisible ? 1 : 0);
    else if (ValidPosition(inPosition))
        mColumnVisible[mColumnOrder[size_t(inPosition - 1)]] = inVisible ? 1 : 0;
}

void CListData::SetColumnVisibilityByIndex(SInt16 inColumn, bool inVisible) {
    if (inColumn == 0)
        mColumnVisible.fill(inVisible ? 1 : 0);
    else if (ValidPosition(inColumn))
        mColumnVisible[size_t(inColumn - 1)] = inVisible ? 1 : 0;
}

// Lifts one column out and shifts those between by one place. From the order 0,1,2,3, moving 4 to
// 2 gives 0,3,1,2, and moving 1 to 3 gives 1,2,0,3.
void CListData::MoveColumn(SInt16 inFrom, SInt16 inTo) {
    if (!ValidPosition(inFrom) || !ValidPosition(inTo) || inFrom == inTo) return;
    const UInt16 moved = mColumnOrder[size_t(inFrom - 1)];
    if (inFrom >= inTo) {
        for (SInt16 p = inFrom; p > inTo; --p) mColumnOrder[size_t(p - 1)] = mColumnOrder[size_t(p - 2)];
    } else {
        for (SInt16 p = inFrom; p < inTo; ++p) mColumnOrder[size_t(p - 1)] = mColumnOrder[size_t(p)];
    }
    mColumnOrder[size_t(inTo - 1)] = moved;
}

LWindow* CListData::GetWindow() { return mTable ? mTable->GetWindow() : nullptr; }

// Shows the address without its login part. A changed address lives in mScratch, so the pointer
// holds only until that string is next changed.
const char* CListData::GetStatus(void* inParent, SInt32 inIndex) {
    const char* url = GetURL(inParent, inIndex);
    if (!url) return nullptr;
    const std::string clean = CURL::WithoutCredentials(url);
    if (clean == url) return url;
    mScratch = clean;
    return mScratch.c_str();
}

void CListData::Sort(void* inRoot, SInt16 inPosition) {
    const SInt16 column = GetColumnPosition(inPosition);
    if (column > 0) SortByIndex(inRoot, SInt16(column - 1));
}

void CListData::UpdateTable() {
    if (mTable) mTable->UpdateAllListData();
}

void CListData::GetSheetData(SheetWindow*, SInt32 inSheetID) {
    if (inSheetID == kRemoveConfirmSheet && mTable) mTable->RemoveSelection(true);
}

void CListData::LoadColumnSettings(const SInt16* const* inWidths, const unsigned char* inOrder) {
    const SInt16 count = std::min<SInt16>(CountColumns(), kMaxColumns);
    for (SInt16 c = 0; c < count; ++c) {
        const SInt16 width = *inWidths[c];
        // The sign carries visibility: -120 is a hidden column 120 wide. Widening to SInt32 before
        // negating lets -32768 become 32768.
        mColumnVisible[size_t(c)] = width >= 0 ? 1 : 0;
        mColumnWidths[size_t(c)] = UInt16(width < 0 ? -SInt32(width) : width);
    }
    // Bytes 1..N fill display positions 2..N+1; position 1 keeps column 0. A byte naming no
    // column of this source, or a column twice, leaves the built-in order: a damaged setting
    // must not hide a column for good.
    // The file holds one byte more than there are columns after the first; only those count.
    const unsigned n = std::min<unsigned>(inOrder ? inOrder[0] : 0, unsigned(count > 0 ? count - 1 : 0));
    if (n == 0) return;
    // Works on a copy, so that a bad byte halfway leaves mColumnOrder untouched. With four
    // columns, the bytes 3,2,1,3 give 0,2,1,3, while 3,2,2,1 is rejected at the repeated 2.
    std::array<UInt16, kMaxColumns> order = mColumnOrder;
    std::array<bool, kMaxColumns> seen{};
    seen[order[0]] = true;
    for (unsigned i = 1; i <= n; ++i) {
        const unsigned column = inOrder[i];
        if (column >= unsigned(count) || seen[column]) return;
        seen[column] = true;
        order[i] = UInt16(column);
    }
    mColumnOrder = order;
}

void CListData::SaveColumnSettings(SInt16* const* outWidths, unsigned char* outOrder) {
    const SInt16 count = std::min<SInt16>(CountColumns(), kMaxColumns);
    for (SInt16 c = 0; c < count; ++c) {
        // Capped so that the width fits a signed value and can be negated for a hidden column.
        const SInt16 width = SInt16(std::min<UInt16>(mColumnWidths[size_t(c)], 32767));
        *outWidths[c] = mColumnVisible[size_t(c)] ? width : SInt16(-width);
    }
    if (!outOrder) return;
    // The limit keeps mColumnOrder[i] inside the array. outOrder needs room for n + 1 bytes, the
    // first being the length.
    const unsigned n = unsigned(std::min<SInt16>(count, kMaxColumns - 1));
    outOrder[0] = UInt8(n);
    for (unsigned i = 1; i <= n; ++i) outOrder[i] = UInt8(mColumnOrder[i]);
}

// Icon numbers are offsets from 2000, so 3 loads suite 2003. A suite that cannot be loaded gives
// null.
IconSuiteRef ListIcon(SInt16 inIcon) {
    constexpr SInt16 kListIconBase = 2000;
    IconSuiteRef suite;
    if (GetIconSuite(&suite, SInt16(kListIconBase + inIcon)) != noErr) return nullptr;
    return suite;
}

// Zero means no date and leaves the cell empty; other dates include the time.
std::string ListDateText(SInt64 inDate) {
    if (inDate == 0) return {};
    Str255 text = {0};
    MacDateToString(inDate, text, true);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}
