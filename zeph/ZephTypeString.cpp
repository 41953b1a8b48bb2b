/*
 * Holds script text as 16-bit units in one of three forms: an array of its own, a pair of halves
 * not joined yet, or a stretch at the start of a growable buffer shared with other strings.
 * Joining picks the form by length and by how the left operand is held, so text built piece by
 * piece is not copied afresh at every step. A pair turns into a plain or shared array once its
 * units are needed in a row. The rest converts between units and 8-bit text: names, source text,
 * numbers and the escapes of string literals.
 */
#include "zeph/ZephTypeString.h"

#include "foundation/AsciiCase.h"
#include "zeph/Zeph.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephPrimitiveObjects.h"
#include "zeph/ZephSourceText.h"
#include "zeph/ZephTypeNumber.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Concatenations up to this many units are copied at once.
constexpr int64_t kShortText = 64;

// A growable buffer: this header, then its units. Every string sharing it starts at its first
// unit; used is the length of the longest of them, the only one that may append in place
// (the others would overwrite what it holds).
struct SharedHeader {
    // Strings whose mUnits point into this buffer; releaseUnits frees the block when the count
    // falls to zero.
    int32_t owners;
    int32_t used;
    // Counted in units after the header, so the block itself is kHeaderUnits longer.
    int32_t capacity;
    int32_t reserved;
};
// Four 32-bit fields make 16 bytes, which is 8 units of two bytes.
constexpr int32_t kHeaderUnits = int32_t(sizeof(SharedHeader) / sizeof(char16_t));

// Valid just for the mUnits of a string with mShared set: other arrays have no header in front of
// them.
SharedHeader* HeaderOf(char16_t* units) { return reinterpret_cast<SharedHeader*>(units - kHeaderUnits); }

}  // namespace

static_assert(sizeof(ZephTypeString) == 64);

ZephTypeString::ZephTypeString(Zeph* engine) : ZephType(engine, zeString) {}

// Each byte becomes one unit of 0-255 and no UTF-8 is decoded: the bytes C3 A9 give two units, not
// one.
ZephTypeString::ZephTypeString(Zeph* engine, const char* text) : ZephType(engine, zeString) {
    if (!text) return;
    const std::size_t length = std::strlen(text);
    if (length == 0) return;
    if (length > 0x7FFFFFFF) {
        ZephErrors::messageRuntimeError(1);
        return;
    }
    mUnits = ZephMemory::allocUnicode(int32_t(length));
    if (!mUnits) return;
    for (std::size_t i = 0; i < length; ++i) mUnits[i] = static_cast<unsigned char>(text[i]);
    mLength = int32_t(length);
}

// Without copy the array becomes this string's own, and it is freed here even when the length is
// below 1, so the caller must not touch it afterwards. It has to come from
// ZephMemory::allocUnicode, since releaseUnits hands it back to ZephMemory. With copy the caller
// keeps its array.
ZephTypeString::ZephTypeString(Zeph* engine, char16_t* units, int32_t length, bool copy) : ZephType(engine, zeString) {
    if (!copy) {
        if (length < 1 || !units) {
            ZephMemory::freeUnicode(units);
            return;
        }
        mUnits = units;
        mLength = length;
        return;
    }
    if (!units || length < 1) return;
    mUnits = ZephMemory::allocUnicode(length);
    if (!mUnits) return;
    std::memcpy(mUnits, units, std::size_t(length) * sizeof(char16_t));
    mLength = length;
}

// The length must be the exact sum of both halves: flatten allocates that many units and
// copyPieces fills them without checking. The halves have to stay alive until then, as their text
// is read later.
ZephTypeString::ZephTypeString(Zeph* engine, ZephTypeString* left, ZephTypeString* right, int32_t length)
    : ZephType(engine, zeString), mConcat(true), mLength(length), mLeft(left), mRight(right) {
    left->gcMark();
    right->gcMark();
}

// Just a pair refers to other values. Once flattened it no longer keeps its halves alive.
void ZephTypeString::gcMarkReferences() {
    if (mConcat) {
        mLeft->gcMark();
        mRight->gcMark();
    }
}

// Const because the text stays the same while its form changes. Call it on a pair only: copyPieces
// starts from mLeft and mRight, so it must run before mUnits and mRight are written.
void ZephTypeString::flatten() const {
    char16_t* units = ZephMemory::allocUnicode(mLength);
    if (!units) {
        // Fatal error 1 is pending and stops the run; an empty text is safer than a half one.
        const_cast<ZephTypeString*>(this)->mLength = 0;
        mConcat = false;
        mUnits = nullptr;
        mRight = nullptr;
        return;
    }
    copyPieces(units);
    mConcat = false;
    mUnits = units;
    mRight = nullptr;
}

// Walks the tree of halves with a stack of its own, because text built by many appends can nest
// too deep for recursion. The right half is pushed first so that the left is popped first: for
// ((a, b), c) the stack holds c and (a, b), then c, b and a, and the pieces come out as a, b, c.
void ZephTypeString::copyPieces(char16_t* units) const {
    std::vector<const ZephTypeString*> pending{mRight, mLeft};
    int32_t at = 0;
    while (!pending.empty()) {
        const ZephTypeString* piece = pending.back();
        pending.pop_back();
        if (piece->mConcat) {
            pending.push_back(piece->mRight);
            pending.push_back(piece->mLeft);
            continue;
        }
        // An empty piece may have null units, which memcpy must not be given.
        if (piece->mLength) std::memcpy(units + at, piece->mUnits, std::size_t(piece->mLength) * sizeof(char16_t));
        at += piece->mLength;
    }
}

// Gives up whichever form the text has and clears its flag, leaving a string that can take a plain
// array. mLength is left alone, so a caller that goes on using the string has to set it.
void ZephTypeString::releaseUnits() {
    if (mConcat) {
        // The halves are values of their own, which the collector frees.
        mConcat = false;
        mRight = nullptr;
    } else if (mShared) {
        SharedHeader* header = HeaderOf(mUnits);
        // The block begins at the header, so that address is freed, not mUnits.
        if (--header->owners == 0) ZephMemory::freeUnicode(reinterpret_cast<char16_t*>(header));
        mShared = false;
    } else {
        ZephMemory::freeUnicode(mUnits);
    }
    mUnits = nullptr;
}

ZephTypeString::~ZephTypeString() { releaseUnits(); }

// Each call makes a new wrapper, so two conversions of one string give two different objects.
ZephTypeObject* ZephTypeString::ToObject(Zeph* engine) {
    return new ZephString(engine, engine->prototypes[kProtoString], this);
}

// Space is trimmed at both ends first. For blank text the two bounds meet, and textToNumber
// decides what an empty body is worth.
double ZephTypeString::toNumValue() {
    const char16_t* text = units();
    int32_t from = 0, to = mLength;
    while (from < to && ZephTypeNumber::isSpaceUnit(text[from])) ++from;
    while (to > from && ZephTypeNumber::isSpaceUnit(text[to - 1])) --to;
    const std::string body = ZephTypeNumber::unitsToNumberText(text, from, to);
    return ZephTypeNumber::textToNumber(body.data(), body.size());
}

namespace {

// The 8-bit form of units: 1-255 as one byte, every other unit as "\uXXXX"; with
// escapeBackslash a backslash becomes two, which makes the form reversible.
char* UnitsToChar(const char16_t* units, int32_t length, bool escapeBackslash) {
    std::size_t size = 1;
    for (int32_t i = 0; i < length; ++i) {
        const char16_t unit = units[i];
        size += (unit >= 1 && unit <= 255) ? 1 + (escapeBackslash && unit == '\\') : 6;
    }
    if (size > 0x7FFFFFFF) {
        ZephErrors::messageRuntimeError(1);
        return nullptr;
    }
    char* text = ZephMemory::allocChar(int32_t(size));
    if (!text) return nullptr;
    static const char kHex[] = "0123456789ABCDEF";
    char* out = text;
    for (int32_t i = 0; i < length; ++i) {
        const char16_t unit = units[i];
        if (unit >= 1 && unit <= 255) {
            *out++ = char(unit);
            if (escapeBackslash && unit == '\\') *out++ = '\\';
            continue;
        }
        *out++ = '\\';
        *out++ = 'u';
        *out++ = kHex[(unit >> 12) & 15];
        *out++ = kHex[(unit >> 8) & 15];
        *out++ = kHex[(unit >> 4) & 15];
        *out++ = kHex[unit & 15];
    }
    *out = '\0';
    return text;
}

}  // namespace

char* ZephTypeString::getSourceChar() const {
    // The size is known before the text is made: a string too long for the form is an error,
    // not an allocation.
    std::size_t size = 1;
    for (int32_t i = 0; i < mLength; ++i) {
        const char16_t unit = units()[i];
        // U+2028 and U+2029 count as one byte here, whereas UnitsToChar spends six on them.
        size += (unit >= 1 && unit <= 255) || unit == 0x2028 || unit == 0x2029 ? 1 : 6;
    }
    if (size > 0x7FFFFFFF) {
        ZephErrors::messageRuntimeError(1);
        return nullptr;
    }
    const std::string source = UnicodeToZeph(units(), size_t(mLength), ZephSourceForm::kEval);
    return ZephMemory::copyChar(source);
}

char* ZephTypeString::getChar() const { return UnitsToChar(units(), mLength, false); }

// The form fromName reads back: doubled backslashes tell a literal one from the start of an
// escape.
char* ZephTypeString::getName() const { return UnitsToChar(units(), mLength, true); }

// Reverses getName. A name without a backslash needs no decoding and goes straight to getString,
// as does null.
ZephTypeString* ZephTypeString::fromName(Zeph* engine, const char* name) {
    if (!name || !std::strchr(name, '\\')) return ZephGlobals::getString(engine, name);
    const std::size_t size = std::strlen(name);
    // One unit per byte is enough room, because an escape takes more bytes than the one unit it
    // yields.
    char16_t* units = ZephMemory::allocUnicode(int32_t(size));
    if (!units) return nullptr;
    int32_t count = 0;
    for (const char* p = name; *p;) {
        if (p[0] == '\\' && p[1] == '\\') {
            units[count++] = '\\';
            p += 2;
        } else if (p[0] == '\\' && p[1] == 'u' && std::isxdigit(static_cast<unsigned char>(p[2])) &&
                   std::isxdigit(static_cast<unsigned char>(p[3])) && std::isxdigit(static_cast<unsigned char>(p[4])) &&
                   std::isxdigit(static_cast<unsigned char>(p[5]))) {
            // The four digit tests before this stop at the first failure, so a name that ends
            // early is not read past its zero byte.
            char16_t unit = 0;
            for (int i = 2; i < 6; ++i) unit = char16_t(unit * 16 + hexToInt(p[i]));
            units[count++] = unit;
            p += 6;
        } else {
            // A backslash that starts neither form stands for itself.
            units[count++] = static_cast<unsigned char>(*p++);
        }
    }
    return new ZephTypeString(engine, units, count, false);
}

// Lengths are compared first, so strings of different length are told apart without reading their
// units.
bool ZephTypeString::equals(const ZephTypeString* other) const {
    return other && mLength == other->mLength &&
           (mLength == 0 || std::memcmp(units(), other->units(), std::size_t(mLength) * sizeof(char16_t)) == 0);
}

// Orders by unit value, not by any language's rules: "Z" (90) comes before "a" (97), and "ab"
// before "abc". Equal texts give false. The other string must not be null.
bool ZephTypeString::smallerThan(const ZephTypeString* other) const {
    const int32_t common = std::min(mLength, other->mLength);
    const char16_t* mine = units();
    const char16_t* theirs = other->units();
    for (int32_t i = 0; i < common; ++i) {
        if (mine[i] != theirs[i]) return mine[i] < theirs[i];
    }
    return mLength < other->mLength;
}

// Leaves the text of both operands as it was; null means an error. Joining 40 and 40 units gives a
// pair. Adding 10 to that moves the 90 units into a buffer with room for 180, and 10 more are then
// written in place. Appending to the older 80-unit string instead makes a new pair, since used is
// no longer 80.
ZephTypeString* ZephTypeString::addStrings(ZephTypeString* a, ZephTypeString* b) {
    // Summed in 64 bits, as two valid lengths can exceed the 32-bit range.
    const int64_t total = int64_t(a->mLength) + b->mLength;
    if (total > 0x7FFFFFFF) {
        ZephErrors::messageRuntimeError(1);
        return nullptr;
    }
    if (total == 0) return ZephGlobals::globalEmptyString;
    // Short results are copied at once: a halves record would cost more than the copy.
    if (total > kShortText && a->mLength && b->mLength) {
        // Appending to the newest text of a growable buffer, or again onto a concatenation
        // (a text being built piece by piece), goes into the buffer.
        if ((a->mShared && HeaderOf(a->mUnits)->used == a->mLength) || (a->mConcat && a->mLength >= b->mLength))
            return appendShared(a, b, int32_t(total));
        return new ZephTypeString(a->getEngine(), a, b, int32_t(total));
    }
    char16_t* units = ZephMemory::allocUnicode(int32_t(total));
    if (!units) return nullptr;
    if (a->mLength) std::memcpy(units, a->units(), std::size_t(a->mLength) * sizeof(char16_t));
    if (b->mLength) std::memcpy(units + a->mLength, b->units(), std::size_t(b->mLength) * sizeof(char16_t));
    return new ZephTypeString(a->getEngine(), units, int32_t(total), false);
}

// Expects b not empty and a either shared or a pair. Writes in place when a ends where the used
// part ends and the room suffices, otherwise starts a new buffer.
ZephTypeString* ZephTypeString::appendShared(ZephTypeString* a, ZephTypeString* b, int32_t total) {
    // Fetched before a is examined, because b may be a itself: a pair joined to itself is
    // flattened here and then takes the plain copy further down.
    const char16_t* tail = b->units();
    if (!tail || !b->mLength) return nullptr;  // flattening b ran out of memory: error 1 is pending
    Zeph* engine = a->getEngine();
    if (a->mShared) {
        SharedHeader* header = HeaderOf(a->mUnits);
        if (header->used == a->mLength && total <= header->capacity) {
            auto* result = new ZephTypeString(engine);
            if (!result) return nullptr;
            // The units past a's end belong to no string yet: nobody sees them change.
            std::memcpy(a->mUnits + a->mLength, tail, std::size_t(b->mLength) * sizeof(char16_t));
            header->used = total;
            // Each sharing string counts once, matching the one decrement in releaseUnits.
            ++header->owners;
            result->mUnits = a->mUnits;
            result->mLength = total;
            result->mShared = true;
            return result;
        }
    }
    // A new buffer with room for as much again: appending stays linear. The old one stays
    // with the strings that share it (their units never move while someone reads them).
    const int32_t capacity = int32_t(std::min<int64_t>(int64_t(total) * 2, 0x7FFFFFFF - kHeaderUnits));
    char16_t* block = ZephMemory::allocUnicode(capacity + kHeaderUnits);
    if (!block) return nullptr;
    // Starts with no owners: a, if it moves in, and the result each add themselves below.
    auto* header = reinterpret_cast<SharedHeader*>(block);
    *header = SharedHeader{0, total, capacity, 0};
    char16_t* units = block + kHeaderUnits;
    // The pieces go directly into the new buffer, which saves a separate flat array for a.
    if (a->mConcat) {
        a->copyPieces(units);
        // a takes the buffer too: its halves go, and it needs no flattening of its own.
        a->mConcat = false;
        a->mUnits = units;
        a->mShared = true;
        a->mRight = nullptr;
        // From now on a shares the buffer but ends before used, so the next append in place can
        // come from the result, not from a.
        ++header->owners;
    } else {
        std::memcpy(units, a->units(), std::size_t(a->mLength) * sizeof(char16_t));
    }
    std::memcpy(units + a->mLength, tail, std::size_t(b->mLength) * sizeof(char16_t));
    auto* result = new ZephTypeString(engine);
    if (!result) {
        // If a has moved in, the buffer holds its text and must stay.
        if (header->owners == 0) ZephMemory::freeUnicode(block);
        return nullptr;
    }
    ++header->owners;
    result->mUnits = units;
    result->mLength = total;
    result->mShared = true;
    return result;
}

// Changes this string itself unless it is constant, so everyone holding it sees the longer text.
// Callers must go on with the returned pointer, which is a different string for a constant.
ZephTypeString* ZephTypeString::add(ZephTypeString* other) {
    if (mConstant) return addStrings(this, other);
    const int64_t total = int64_t(mLength) + other->mLength;
    if (total > 0x7FFFFFFF) {
        ZephErrors::messageRuntimeError(1);
        return nullptr;
    }
    if (total == 0) {
        releaseUnits();
        return this;
    }
    if (other->mLength == 0) return this;
    // The new array is filled before the old text is released, since other may be this string. A
    // failed allocation also leaves the text untouched.
    char16_t* units = ZephMemory::allocUnicode(int32_t(total));
    if (!units) return nullptr;
    if (mLength) std::memcpy(units, this->units(), std::size_t(mLength) * sizeof(char16_t));
    std::memcpy(units + mLength, other->units(), std::size_t(other->mLength) * sizeof(char16_t));
    // Also leaves a shared buffer, so the other strings in it keep their text and this one owns
    // its new array alone.
    releaseUnits();
    mUnits = units;
    mLength = int32_t(total);
    return this;
}

// Decodes the escapes of a string literal into units, which must have room for expectedLength.
// True means that exactly that many came out; too few or too many both fail.
bool ZephTypeString::decodeSource(const char* text, int32_t expectedLength, char16_t* units) {
    int32_t count = 0;
    const char* p = text;
    bool overflow = false;
    while (*p) {
        if (count == expectedLength) {
            overflow = true;  // never write beyond what the tokenizer counted
            break;
        }
        char16_t unit;
        if (*p != '\\') {
            unit = static_cast<unsigned char>(*p++);
        } else if (p[1] == 'u' || p[1] == 'x') {
            // Each hexadecimal digit among the next four (two) shifts in; others are skipped.
            const int digits = p[1] == 'u' ? 4 : 2;
            p += 2;
            unit = 0;
            // Stops at the end of the text as well, so a cut-off escape is not read past its zero
            // byte. For \x41 the result is 4 * 16 + 1 = 65.
            for (int i = 0; i < digits && *p; ++i, ++p) {
                const char c = *p;
                if (IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))
                    unit = char16_t(unit * 16 + hexToInt(c));
            }
        } else if (p[1] >= '0' && p[1] <= '7') {
            // Keeps the value within one byte: \377 is 255, while \400 is read as \40 (32)
            // followed by the character 0.
            const int maxDigits = p[1] <= '3' ? 3 : 2;
            ++p;
            int value = 0;
            for (int i = 0; i < maxDigits && *p >= '0' && *p <= '7'; ++i, ++p) value = value * 8 + (*p - '0');
            unit = char16_t(value);
        } else if (p[1] == '\0') {
            // A backslash at the very end stands for itself, and p moves by one, since two would
            // skip the zero byte that ends the loop.
            unit = '\\';
            ++p;
        } else {
            switch (p[1]) {
                case 'b': unit = 8; break;
                case 'f': unit = 12; break;
                case 'n': unit = 10; break;
                case 'r': unit = 13; break;
                case 't': unit = 9; break;
                case 'v': unit = 11; break;
                // Any other escaped character means itself, so an escaped quote gives the quote.
                default: unit = static_cast<unsigned char>(p[1]); break;
            }
            p += 2;
        }
        units[count++] = unit;
    }
    return !overflow && count == expectedLength;
}

// A null text or a length below 1 gives the shared empty string without decoding. On a count
// mismatch the array is still owned here, so it is freed before error 18 is thrown.
ZephTypeString* ZephTypeString::sourceString2Unicode(Zeph* engine, const char* text, int32_t expectedLength) {
    if (!text || expectedLength < 1) return ZephGlobals::globalEmptyString;
    char16_t* units = ZephMemory::allocUnicode(expectedLength);
    if (!units) return nullptr;
    if (!decodeSource(text, expectedLength, units)) {
        ZephMemory::freeUnicode(units);
        ZephErrors::throwRuntimeError(18);
        return nullptr;
    }
    return new ZephTypeString(engine, units, expectedLength, false);
}

// Decodes like sourceString2Unicode but returns the form of getName, so a name written with
// escapes matches the same name written plainly. An empty name gives an allocated empty text, not
// null, which is kept for errors.
char* ZephTypeString::sourceName(const char* text, int32_t expectedLength) {
    if (!text || expectedLength < 1) return UnitsToChar(nullptr, 0, true);
    std::u16string units(std::size_t(expectedLength), u'\0');
    if (!decodeSource(text, expectedLength, units.data())) {
        ZephErrors::throwRuntimeError(18);
        return nullptr;
    }
    return UnitsToChar(units.data(), expectedLength, true);
}
