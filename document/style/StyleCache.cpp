/*
 * Packs the drawing fields of a text style into a 16-byte key and keeps one text-layout style per
 * key in a sorted vector. CreateStyle searches by key and, on a miss, unpacks the key into a new
 * style and inserts it in order. The cache owns the styles, so a handle must not be used after
 * Free or the cache's destruction.
 */
#include "document/style/StyleCache.h"

#include <algorithm>
#include <new>

#include "platform/text/TextStyle.h"

UInt32 StyleKey::GetFont() const {
    return (UInt32(mBytes[0]) << 24) | (UInt32(mBytes[1]) << 16) | (UInt32(mBytes[2]) << 8) | mBytes[3];
}

void StyleKey::SetFont(UInt32 inFont) {
    mBytes[0] = UInt8(inFont >> 24);
    mBytes[1] = UInt8(inFont >> 16);
    mBytes[2] = UInt8(inFont >> 8);
    mBytes[3] = UInt8(inFont);
}

SInt32 StyleKey::GetImposeWidth() const { return (SInt32(mBytes[4]) << 8) | mBytes[5]; }

void StyleKey::SetImposeWidth(SInt32 inWidth) {
    // 40000 is stored as 32767, and -5 as 0, which MakeStyle takes as no imposed width.
    const SInt32 w = std::clamp<SInt32>(inWidth, 0, kMaxImposeWidth);
    mBytes[4] = UInt8(w >> 8);
    mBytes[5] = UInt8(w);
}

SInt32 StyleKey::GetLetterSpacing() const {
    const SInt32 raw = (SInt32(mBytes[6]) << 8) | mBytes[7];  // 11 bits, two's complement
    // Restores the sign by hand: -3 is stored as 0x7FD, read back as 2045, and 2045 - 2048 is -3.
    return raw >= 1024 ? raw - 2048 : raw;
}

void StyleKey::SetLetterSpacing(SInt32 inSpacing) {
    const SInt32 s = std::clamp<SInt32>(inSpacing, kMinLetterSpacing, kMaxLetterSpacing);
    const UInt32 raw = UInt32(s) & 0x7FF;
    mBytes[6] = UInt8(raw >> 8);
    mBytes[7] = UInt8(raw);
}

SInt32 StyleKey::GetSize() const { return (SInt32(mBytes[8] & 3) << 8) | mBytes[9]; }

void StyleKey::SetSize(SInt32 inSize) {
    const SInt32 s = std::clamp<SInt32>(inSize, 0, kMaxSize);
    // At most 3 after the clamp, so this write also clears the zero-size mark (bit 4 of this
    // byte).
    mBytes[8] = UInt8(s >> 8);
    mBytes[9] = UInt8(s);
}

void StyleKey::SetZeroSize() {
    mBytes[8] = 4;
    mBytes[9] = 0;
}

void StyleKey::SetColor(UInt8 inRed, UInt8 inGreen, UInt8 inBlue) {
    mBytes[10] = inRed;
    mBytes[11] = inGreen;
    mBytes[12] = inBlue;
}

StyleCache::StyleCache() = default;

StyleCache::~StyleCache() { Free(); }

namespace {

// The text-layout style for a key's fields.
TextStyle* MakeStyle(const StyleKey& k) {
    auto* s = new (std::nothrow) TextStyle();
    if (!s) return nullptr;
    if (k.GetFont() != StyleKey::kNoFont) s->font = k.GetFont();
    // A plain 0 leaves the TextStyle's own default size; a marked 0 is written as a real size.
    if (k.GetSize() != 0 || k.IsZeroSize()) s->size = k.GetSize();
    if (k.GetImposeWidth() != 0) s->imposedWidth = k.GetImposeWidth();
    if (const SInt32 spacing = k.GetLetterSpacing(); spacing != 0) {
        // Half after each glyph (rounded toward zero), the rest before it.
        s->afterShift = spacing / 2;
        // Taking the remainder keeps the sum exact: 5 gives 2 after and 3 before, -5 gives -2 and
        // -3.
        s->beforeShift = spacing - spacing / 2;
    }
    s->bold = k.GetBold();
    s->italic = k.GetItalic();
    s->condensed = k.GetCondensed();
    s->extended = k.GetExtended();
    // Times 257 repeats the byte in both halves, so 255 becomes 65535 and 128 becomes 0x8080.
    s->color = RGBColor{UInt16(k.GetRed() * 257), UInt16(k.GetGreen() * 257), UInt16(k.GetBlue() * 257)};
    return s;
}

}  // namespace

TextStyleRef StyleCache::CreateStyle(const StyleKey& inKey) {
    auto it = std::lower_bound(mEntries.begin(), mEntries.end(), inKey,
                               [](const Entry& e, const StyleKey& k) { return e.key < k; });
    if (it != mEntries.end() && it->key == inKey) return it->style;
    // Kept as an index because the reserve below may move the entries and invalidate the iterator.
    const size_t position = size_t(it - mEntries.begin());
    // Room is made before the style, so the insert below needs no allocation that could fail and
    // lose a style already made.
    if (mEntries.size() == mCapacity) {
        if (mCapacity > 0 && mEntries.size() > kGrowthLimit) return nullptr;
        const UInt32 grown = std::max<UInt32>(UInt32(mCapacity) * 2, 32);
        try {
            mEntries.reserve(grown);
        } catch (const std::bad_alloc&) {
            return nullptr;  // no room for one more entry
        }
        mCapacity = UInt16(std::min<UInt32>(grown, 0xFFFF));
    }
    TextStyleRef style = MakeStyle(inKey);
    if (!style) return nullptr;
    mEntries.insert(mEntries.begin() + std::ptrdiff_t(position), Entry{inKey, style});
    return style;
}

void StyleCache::Free() {
    for (Entry& e : mEntries) delete e.style;
    mEntries.clear();
    mEntries.shrink_to_fit();
    mCapacity = 0;
}
