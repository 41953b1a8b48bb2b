// The pool of text layouts the text layout objects share, and the lines they fill.

#include "document/layout/TextLayoutObject.h"

#include "document/layout/LayoutObject.h"
#include "platform/text/TextLayout.h"

#include <algorithm>
#include <bit>

// ---------------------------------------------------------------- TextLayoutCache

TextLayoutCache::TextLayoutCache() = default;
TextLayoutCache::~TextLayoutCache() = default;

// Never destroyed: contexts of trees that outlive main's statics still give their layouts back.
TextLayoutCache& TextLayoutCache::Shared() {
    static TextLayoutCache* pool = new TextLayoutCache;
    return *pool;
}

// Reuses the most recently freed layout first, then an empty entry, and grows the pool only when
// both lists are bare. The pool keeps ownership; the caller gives the pointer back through
// Free(layout).
TextLayout* TextLayoutCache::CreateTextLayout() {
    int32_t i = 0;
    if (!mKept.empty()) {
        i = mKept.back();
        mKept.pop_back();
    } else {
        if (mEmpty.empty()) {
            const size_t old = mEntries.size();
            const size_t grown = std::max<size_t>(32, old * 2);
            // Entry indices are int32_t, so a larger pool is refused with null before anything has
            // changed.
            if (grown > size_t(INT32_MAX)) return nullptr;
            // Growth moves the entries but not the layouts they own, so pointers already handed
            // out stay valid.
            mEntries.resize(grown);
            // Lowest index on top, so a new pool hands its entries out in order.
            for (size_t e = grown; e > old; --e) mEmpty.push_back(int32_t(e - 1));
        }
        i = mEmpty.back();
        mEmpty.pop_back();
    }
    Entry& entry = mEntries[size_t(i)];
    if (!entry.layout) {
        entry.layout = std::make_unique<TextLayout>();
        entry.layout->SetPoolEntry(i);
        ++mLayoutCount;
    }
    entry.inUse = true;
    ++mInUse;
    return entry.layout.get();
}

void TextLayoutCache::Free(TextLayout* layout) {
    if (!layout) return;
    const int32_t at = layout->GetPoolEntry();
    // A layout whose index does not lead back to itself does not belong to this pool and is
    // ignored.
    if (at < 0 || size_t(at) >= mEntries.size() || mEntries[size_t(at)].layout.get() != layout) return;
    Entry& entry = mEntries[size_t(at)];
    // A second Free of one layout would put its index in mKept twice, and two callers would then
    // share it.
    if (!entry.inUse) return;
    layout->TextDeleted();
    entry.inUse = false;
    --mInUse;
    // At most kKeptFree freed layouts stay alive: the one freed longest ago is destroyed and its
    // entry becomes empty.
    if (int32_t(mKept.size()) >= kKeptFree) {
        const int32_t oldest = mKept.front();
        mKept.pop_front();
        Entry& dropped = mEntries[size_t(oldest)];
        dropped.layout.reset();
        --mLayoutCount;
        mEmpty.push_back(oldest);
    }
    mKept.push_back(at);
    if (mEntries.size() > size_t(4 * kKeptFree) && size_t(mInUse) * 4 <= mEntries.size()) Shrink();
}

// Moves the entries in use to the front of a pool of about twice their count, the kept ones
// after them; layouts stay where they are, only their entries move.
void TextLayoutCache::Shrink() {
    // The size must also hold every kept layout, or the subtraction below would wrap around. With
    // 10 in use and 30 kept, the largest of 32, 20 and 40 is rounded up to 64.
    const size_t size = std::bit_ceil(std::max<size_t>({32, size_t(mInUse) * 2, size_t(GetLayoutCount())}));
    std::vector<Entry> entries;
    entries.reserve(size);
    for (Entry& entry : mEntries)
        if (entry.inUse) entries.push_back(std::move(entry));
    // Going from the front keeps the order of age, so the oldest kept layout is still the first to
    // be dropped.
    for (int32_t& kept : mKept) {
        entries.push_back(std::move(mEntries[size_t(kept)]));
        kept = int32_t(entries.size()) - 1;
    }
    const size_t withLayouts = entries.size();
    entries.resize(size);
    mEntries = std::move(entries);
    // Free(layout) finds the entry by this index and would ignore a layout that still carried its
    // old one.
    for (size_t i = 0; i < withLayouts; ++i) mEntries[i].layout->SetPoolEntry(int32_t(i));

    std::vector<int32_t> empty;
    empty.reserve(size - withLayouts);
    for (size_t i = size; i > withLayouts; --i) empty.push_back(int32_t(i - 1));
    mEmpty = std::move(empty);
}

// Destroys the layouts still in use as well, so no pointer from CreateTextLayout may be used
// afterwards.
void TextLayoutCache::Free() {
    mEntries.clear();
    mKept.clear();
    mEmpty.clear();
    mLayoutCount = 0;
    mInUse = 0;
}

// ---------------------------------------------------------------- TextLayoutLine

void TextLayoutLine::AddNode(TextLayoutNode* run, int32_t runStart, int32_t runLength) {
    if (mRuns.empty()) start = runStart;
    mRuns.push_back(run);
    length += runLength;
    if (run->IsSpacer()) hasSpacer = true;
    if (LayoutObject* box = LayoutObject::Of(run->node)) {
        if (box->GetPositionKind() != LayoutObject::kPositionStatic || box->IsFloating()) plain = false;
    }
}

TextLayoutNode* TextLayoutLine::GetTextLayoutNode(int32_t index) const {
    return index >= 0 && index < int32_t(mRuns.size()) ? mRuns[size_t(index)] : nullptr;
}

// The count is how many runs stay, not how many go. Start, length and the flags are left to the
// caller; the cached widths are dropped even when no run goes.
void TextLayoutLine::RemoveTextLayoutNode(int32_t count) {
    if (count < int32_t(mRuns.size())) mRuns.resize(size_t(std::max(count, 0)));
    if (count == 0) mRuns.shrink_to_fit();
    mWidths.clear();
}

void TextLayoutLine::SetCachedWidth(int32_t pieceStart, int32_t pieceLength, bool ink, int32_t pieceWidth) {
    for (CachedWidth& entry : mWidths) {
        if (entry.start == pieceStart && entry.length == pieceLength && entry.ink == ink) {
            entry.width = pieceWidth;
            return;
        }
    }
    mWidths.push_back({pieceStart, pieceLength, ink, pieceWidth});
}

bool TextLayoutLine::GetCachedWidth(int32_t pieceStart, int32_t pieceLength, bool ink, int32_t& pieceWidth) const {
    // An empty piece is a hit without an entry. On a miss pieceWidth is left untouched.
    if (pieceLength == 0) {
        pieceWidth = 0;
        return true;
    }
    for (const CachedWidth& entry : mWidths) {
        if (entry.start == pieceStart && entry.length == pieceLength && entry.ink == ink) {
            pieceWidth = entry.width;
            return true;
        }
    }
    return false;
}
