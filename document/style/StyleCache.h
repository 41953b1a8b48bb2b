#pragma once

// The shared text-layout styles of a document (platform/text/TextStyle.h), one per distinct
// StyleKey: the drawing fields of a run's style packed into 16 bytes and compared as raw
// bytes. StyleObject (document/style/StyleObject.h) fetches its handle from here.

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/toolbox/Types.h"

class TextStyle;

using TextStyleRef = TextStyle*;  // a style handle of the text layout service, owned by a cache

// The drawing fields of a style, 16 bytes compared as unsigned bytes. Byte layout (numbers
// big-endian so that byte order is numeric order): 0-3 font, 4-5 imposeWidth (15 bits),
// 6-7 letterSpacing (11 bits, two's complement), 8-9 size (10 bits; bit 10 marks a size of
// 0 that a page asked for, drawn at no size, where size 0 alone means the default), 10 red, 11 green,
// 12 blue, 13 face bits (bold 1, italic 2, extended 4, condensed 8), 14-15 zero. Spare bits
// are always zero. Values outside a field's range are clamped to it, never wrapped: a
// 1,024-point size is the largest size, not "no size".
class StyleKey {
public:
    static constexpr UInt32 kNoFont = 0xFFFFFFFFu;
    static constexpr SInt32 kMaxImposeWidth = 0x7FFF;
    static constexpr SInt32 kMinLetterSpacing = -1024;
    static constexpr SInt32 kMaxLetterSpacing = 1023;
    static constexpr SInt32 kMaxSize = 1023;

    UInt32 GetFont() const;
    void SetFont(UInt32 inFont);
    SInt32 GetImposeWidth() const;
    void SetImposeWidth(SInt32 inWidth);  // clamped to 0..32767
    SInt32 GetLetterSpacing() const;
    void SetLetterSpacing(SInt32 inSpacing);  // clamped to -1024..1023
    SInt32 GetSize() const;
    void SetSize(SInt32 inSize);  // clamped to 0..1023
    void SetZeroSize();           // text of no size, not the default size
    bool IsZeroSize() const { return (mBytes[8] & 4) != 0; }
    UInt8 GetRed() const { return mBytes[10]; }
    UInt8 GetGreen() const { return mBytes[11]; }
    UInt8 GetBlue() const { return mBytes[12]; }
    void SetColor(UInt8 inRed, UInt8 inGreen, UInt8 inBlue);
    bool GetBold() const { return mBytes[13] & 1; }
    bool GetItalic() const { return mBytes[13] & 2; }
    bool GetExtended() const { return mBytes[13] & 4; }
    bool GetCondensed() const { return mBytes[13] & 8; }
    void SetBold(bool inOn) { SetFaceBit(1, inOn); }
    void SetItalic(bool inOn) { SetFaceBit(2, inOn); }
    void SetExtended(bool inOn) { SetFaceBit(4, inOn); }
    void SetCondensed(bool inOn) { SetFaceBit(8, inOn); }

    // Unsigned byte-wise order of the 16 bytes.
    int Compare(const StyleKey& inOther) const { return std::memcmp(mBytes, inOther.mBytes, sizeof mBytes); }
    friend bool operator==(const StyleKey& a, const StyleKey& b) { return a.Compare(b) == 0; }
    friend bool operator<(const StyleKey& a, const StyleKey& b) { return a.Compare(b) < 0; }

private:
    void SetFaceBit(UInt8 inBit, bool inOn) { mBytes[13] = inOn ? (mBytes[13] | inBit) : (mBytes[13] & ~inBit); }
    UInt8 mBytes[16] = {};
};
static_assert(sizeof(StyleKey) == 16, "a StyleKey is compared as 16 raw bytes");

class StyleCache {
public:
    StyleCache();
    virtual ~StyleCache();  // calls Free
    StyleCache(const StyleCache&) = delete;
    StyleCache& operator=(const StyleCache&) = delete;

    // The shared style for a key, made and inserted when absent; null when the table is at
    // its limit or the style could not be made (a later request tries again).
    TextStyleRef CreateStyle(const StyleKey& inKey);
    // Disposes of every style and empties the table (count and capacity back to 0).
    void Free();

    UInt16 GetCount() const { return UInt16(mEntries.size()); }  // at most 32768
    UInt16 GetCapacity() const { return mCapacity; }

    // Past this many entries a full table does not grow: with doubling from 32 the largest
    // table holds 32768.
    static constexpr UInt16 kGrowthLimit = 29999;

private:
    struct Entry {
        StyleKey key;
        TextStyleRef style;
    };
    std::vector<Entry> mEntries;  // ascending by key, no key twice
    UInt16 mCapacity = 0;
};
