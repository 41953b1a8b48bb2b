#pragma once

// String values: UTF-16 code units, not NUL-terminated, any unit allowed (NUL included).
// The buffer comes from ZephMemory::allocUnicode and is freed when the string is collected,
// so a buffer the browser returned in a message can be adopted without a copy.
//
// A long concatenation is kept as its two halves and flattened on the first read of its units,
// so building a text by repeated `+=` copies each piece once instead of the whole text each time.
// A concatenation onto such a pair goes into a growable buffer instead: the strings made by
// appending share it, each a prefix of the next, and the piece appended to the newest is
// copied after its end. The text being built then costs one buffer and the pieces become
// garbage at once, instead of staying reachable through a chain of halves.

#include "zeph/ZephType.h"

class ZephTypeString final : public ZephType {
public:
    explicit ZephTypeString(Zeph* engine);
    // Every byte becomes one code unit of the same value; a null text gives the empty string.
    ZephTypeString(Zeph* engine, const char* text);
    // With copy the units are copied; without it the string adopts the buffer (which must
    // come from ZephMemory::allocUnicode). A negative length gives the empty string.
    ZephTypeString(Zeph* engine, char16_t* units, int32_t length, bool copy);
    ~ZephTypeString() override;

    ZephTypeString* ToString() override { return this; }
    ZephTypeObject* ToObject(Zeph* engine) override;
    bool toBoolValue() override { return mLength > 0; }
    double toNumValue() override;

    const char16_t* getUnicode() const { return units(); }
    int32_t getLength() const { return mLength; }
    bool isConstant() const { return mConstant; }
    void setConstant() { mConstant = true; }

    // The 8-bit form: units 1-255 as one byte, every other unit as "\uXXXX" (upper-case hex).
    // A new NUL-terminated text to free with ZephMemory::freeChar; null when memory is short.
    char* getChar() const;
    // The string as script source for the tokenizer: like getChar, but the line and paragraph
    // separators become line feeds, since they end lines, comments and literals as a line feed
    // does (their "\uXXXX" form would read as an escape).
    char* getSourceChar() const;

    // The string as a property name: like getChar, but a backslash is doubled, so the name of
    // one string is never the name of another ("\u4E2D" and U+4E2D stay two properties).
    // Names made of units 1-255 other than the backslash are their 8-bit text unchanged.
    char* getName() const;
    // The string a property name stands for (the inverse of getName); bytes outside the
    // escapes are units of the same value.
    static ZephTypeString* fromName(Zeph* engine, const char* name);

    bool equals(const ZephTypeString* other) const;
    bool smallerThan(const ZephTypeString* other) const;

    // A new string holding a then b; the shared empty string when both are empty.
    static ZephTypeString* addStrings(ZephTypeString* a, ZephTypeString* b);
    // Appends in place and answers this string; a constant string answers a new one instead.
    ZephTypeString* add(ZephTypeString* other);

    // A string literal's text with its escapes resolved; expectedLength is the decoded length
    // the tokenizer counted (runtime error 18 when the text decodes to another length).
    static ZephTypeString* sourceString2Unicode(Zeph* engine, const char* text, int32_t expectedLength);
    // The same decoding into units (room for expectedLength), without making a string: false
    // when the text decodes to another length.
    static bool decodeSource(const char* text, int32_t expectedLength, char16_t* units);
    // A string literal's property name (getName's form) without making a string; null after
    // runtime error 18 or when memory is short.
    static char* sourceName(const char* text, int32_t expectedLength);

protected:
    void gcMarkReferences() override;

private:
    // A concatenation of left and right, flattened on first read.
    ZephTypeString(Zeph* engine, ZephTypeString* left, ZephTypeString* right, int32_t length);
    const char16_t* units() const {
        if (mConcat) flatten();
        return mUnits;
    }
    // Copies the halves' units into one buffer (without recursion: a text built piece by
    // piece is a chain as long as its pieces) and lets the halves go.
    void flatten() const;
    // Copies the halves' units to out, which has room for mLength units.
    void copyPieces(char16_t* out) const;
    // A string sharing the growable buffer holding a's units followed by b's; null when
    // memory is short.
    static ZephTypeString* appendShared(ZephTypeString* a, ZephTypeString* b, int32_t total);
    // Gives up the units: frees them, or this string's share of a growable buffer.
    void releaseUnits();

    // Declared first, they fill the padding at the end of the base.
    bool mConstant = false;
    bool mShared = false;          // mUnits lies in a growable buffer (ZephTypeString.cpp)
    mutable bool mConcat = false;  // a concatenation not yet flattened: mLeft and mRight
    int32_t mLength = 0;
    // A string has its units or its halves, never both: sharing the room makes a string 64
    // bytes instead of 80, and texts are the commonest values.
    union {
        mutable char16_t* mUnits = nullptr;
        mutable ZephTypeString* mLeft;
    };
    mutable ZephTypeString* mRight = nullptr;
};

inline ZephTypeString* ZephValue::asString() const {
    return mType == zeString ? static_cast<ZephTypeString*>(mHeap) : nullptr;
}
