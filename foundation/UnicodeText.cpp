// The UTF-16 string library: allocation, creation, searching, comparing and editing.
// Conversions to and from 8-bit text are in UnicodeTextConvert.cpp, list markers in
// UnicodeTextMarkers.cpp.

#include "foundation/UnicodeText.h"

#include "foundation/AsciiCase.h"

#include <cstdlib>
#include <cstring>
#include <type_traits>

SInt32 UnicodeText::sMallocAlignment = 0;
UniChar UnicodeText::sUniText[2048];

namespace {

// Computes the size asked of the C library. With an alignment of 512, 1000 bytes become (1000 +
// 511) / 512 * 512 = 1024; with 0 the size stays exact. A size of 0 becomes 1, because realloc
// with 0 may free the block and return null, which a caller would take for a failure that left the
// block intact.
unsigned long AlignedSize(unsigned long bytes) {
    const long alignment = UnicodeText::sMallocAlignment;
    if (alignment > 0) {
        const unsigned long a = static_cast<unsigned long>(alignment);
        bytes = (bytes + a - 1) / a * a;
    }
    return bytes == 0 ? 1 : bytes;
}

UniChar Fold(UniChar unit, Boolean ignoreCase) { return ignoreCase ? UnicodeText::ToUpper(unit) : unit; }

// Compares units from two sources (8-bit bytes or UTF-16 units) through a folding step, over
// at most `limit` positions (negative: no limit). A string that is a prefix of the other sorts first.
template <typename A, typename B, typename FoldFn>
short CompareUnits(const A* a, const B* b, long limit, FoldFn fold) {
    if (!a || !b) return a ? 1 : (b ? -1 : 0);
    for (long i = 0; limit < 0 || i < limit; ++i) {
        // The unsigned step keeps a byte above 0x7F from being sign-extended where char is signed:
        // 0xE9 must widen to 0x00E9, not 0xFFE9.
        const UniChar ua = fold(static_cast<UniChar>(static_cast<std::make_unsigned_t<A>>(a[i])));
        const UniChar ub = fold(static_cast<UniChar>(static_cast<std::make_unsigned_t<B>>(b[i])));
        if (ua != ub) return ua < ub ? -1 : 1;
        if (a[i] == 0) return 0;
    }
    return 0;
}

UniChar Exact(UniChar unit) { return unit; }
UniChar Upper(UniChar unit) { return UnicodeText::ToUpper(unit); }
UniChar Bit20(UniChar unit) { return unit | 0x20; }

// Searches units of any width for a needle of any width; both are read as unsigned values.
template <typename T, typename N>
long Find(const T* text, long n, const N* needle, long needleLength, Boolean ignoreCase) {
    if (!text || !needle || needleLength <= 0) return -1;
    // Only starts that leave room for the whole needle are tried: n = 5 and a needle of 2 give
    // starts 0 to 3. A negative n therefore finds nothing, and a zero unit inside the n units does
    // not end the search.
    for (long start = 0; start + needleLength <= n; ++start) {
        long i = 0;
        while (i < needleLength &&
               Fold(static_cast<UniChar>(static_cast<std::make_unsigned_t<T>>(text[start + i])), ignoreCase) ==
                   Fold(static_cast<UniChar>(static_cast<std::make_unsigned_t<N>>(needle[i])), ignoreCase))
            ++i;
        if (i == needleLength) return start;
    }
    return -1;
}

}  // namespace

// ---- Allocation ----

void* UnicodeText::MAlloc(unsigned long bytes) { return std::malloc(AlignedSize(bytes)); }

// A null block allocates a new one. When memory runs out the old block stays valid, and the append
// functions rely on that to return the string they were given.
void* UnicodeText::ReAlloc(void* block, unsigned long bytes) { return std::realloc(block, AlignedSize(bytes)); }

void UnicodeText::FreeUniCharString(UniChar* text) { std::free(text); }

// ---- Creation ----

UniChar* UnicodeText::NewUniCharString(const char* text, long n) {
    // An explicit 0 gives null, but a negative n on an empty text goes on and gives an allocated
    // empty string.
    if (!text || n == 0) return nullptr;
    if (n < 0) n = static_cast<long>(std::strlen(text));
    UniChar* result = NewUnits(n);
    if (!result) return nullptr;
    for (long i = 0; i < n; ++i) result[i] = static_cast<unsigned char>(text[i]);
    result[n] = 0;
    return result;
}

UniChar* UnicodeText::NewUniCharString(unsigned char* text) {
    if (!text || text[0] == 0) return nullptr;
    return NewUniCharString(reinterpret_cast<const char*>(text + 1), text[0]);
}

UniChar* UnicodeText::NewUniCharString(UniChar unit) {
    UniChar* result = NewUnits(1);
    if (result) {
        result[0] = unit;
        result[1] = 0;
    }
    return result;
}

UniChar* UnicodeText::NewUniCharString(const UniChar* text, long n, Boolean dropZeros) {
    if (!text || n == 0) return nullptr;
    if (n < 0) {
        n = UniCharStringLength(text);
        dropZeros = false;
    }
    UniChar* result = NewUnits(n);
    if (!result) return nullptr;
    // Counts the units kept and falls behind i once a zero is dropped: 'a', 0, 'b' with n = 3
    // gives "ab" with the terminator at index 2, while the block keeps its room for four units.
    long out = 0;
    for (long i = 0; i < n; ++i) {
        if (dropZeros && text[i] == 0) continue;
        result[out++] = text[i];
    }
    result[out] = 0;
    return result;
}

UniChar* UnicodeText::NewUniCharStringNative(const UniChar* text, long n) {
    if (!text || n == 0) return nullptr;
    if (n < 0) n = UniCharStringLength(text);
    UniChar* result = NewUnits(n);
    if (!result) return nullptr;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    // Putting each unit together from its two bytes gives the same result whatever the machine's
    // byte order: 0x00, 0x41 becomes 0x0041. Measuring for a negative n works before the
    // conversion, since a zero unit is zero in either order.
    for (long i = 0; i < n; ++i) result[i] = static_cast<UniChar>((bytes[2 * i] << 8) | bytes[2 * i + 1]);
    result[n] = 0;
    return result;
}

// ---- Measuring and searching ----

long UnicodeText::UniCharStringLength(const UniChar* text) {
    if (!text) return 0;
    const UniChar* p = text;
    while (*p) ++p;
    return p - text;
}

UniChar* UnicodeText::UniCharStrChr(const UniChar* text, UniChar unit) {
    if (!text || unit == 0) return nullptr;
    for (; *text; ++text)
        if (*text == unit) return const_cast<UniChar*>(text);
    return nullptr;
}

long UnicodeText::Contains(const UniChar* text, long n, const UniChar* needle, Boolean ignoreCase) {
    return Find(text, n, needle, UniCharStringLength(needle), ignoreCase);
}

long UnicodeText::Contains(const UniChar* text, const UniChar* needle, Boolean ignoreCase) {
    return Contains(text, UniCharStringLength(text), needle, ignoreCase);
}

long UnicodeText::Contains(const UniChar* text, long n, const char* needle, Boolean ignoreCase) {
    return Find(text, n, needle, needle ? static_cast<long>(std::strlen(needle)) : 0, ignoreCase);
}

long UnicodeText::Contains(const UniChar* text, const char* needle, Boolean ignoreCase) {
    return Contains(text, UniCharStringLength(text), needle, ignoreCase);
}

long UnicodeText::Contains(const char* text, const UniChar* needle, Boolean ignoreCase) {
    return Find(text, text ? static_cast<long>(std::strlen(text)) : 0, needle, UniCharStringLength(needle), ignoreCase);
}

Boolean UnicodeText::ContainsWord(const UniChar* text, const UniChar* word, UniChar separator, Boolean ignoreCase) {
    const long textLength = UniCharStringLength(text);
    const long wordLength = UniCharStringLength(word);
    if (textLength == 0 || wordLength == 0 || textLength < wordLength) return false;
    auto isDivider = [separator](UniChar unit) { return separator ? unit == separator : IsHTMLSpace(unit); };
    long i = 0;
    // Each round skips dividers, compares the word at the start of an item, then moves to the
    // item's end. For "red, blue", separator ',' and word "blue": 'r' differs, i moves to 3, skips
    // the comma and the space to 5, and the match ends at 9, the text length.
    while (textLength - i >= wordLength) {
        // Skip to the start of the next item.
        while (i < textLength && (isDivider(text[i]) || (separator && separator != ' ' && text[i] == ' '))) ++i;
        if (textLength - i < wordLength) return false;
        long k = 0;
        while (k < wordLength && Fold(text[i + k], ignoreCase) == Fold(word[k], ignoreCase)) ++k;
        if (k == wordLength) {
            // A match must fill the item: "foo" in "foobar" is followed by 'b', which is no
            // divider, so the search goes on.
            const long end = i + wordLength;
            if (end == textLength || isDivider(text[end])) return true;
        }
        // Move past this item.
        while (i < textLength && !isDivider(text[i])) ++i;
    }
    return false;
}

Boolean UnicodeText::BeginsWith(const UniChar* text, const UniChar* prefix, Boolean ignoreCase) {
    if (!text || !prefix) return !text && !prefix;
    long length = UniCharStringLength(prefix);
    if (length < 1) length = 1;  // an empty prefix matches only an empty text
    for (long i = 0; i < length; ++i) {
        // A text shorter than the prefix differs at its terminator, so nothing behind it is read.
        if (Fold(text[i], ignoreCase) != Fold(prefix[i], ignoreCase)) return false;
        if (text[i] == 0) return true;
    }
    return true;
}

// An empty suffix matches every text, null included, whereas BeginsWith accepts an empty prefix
// only for an empty text. A null suffix matches only a null text.
Boolean UnicodeText::EndsWith(const UniChar* text, const UniChar* suffix, Boolean ignoreCase) {
    if (!suffix) return !text;
    const long textLength = UniCharStringLength(text);
    const long suffixLength = UniCharStringLength(suffix);
    if (suffixLength > textLength) return false;
    const UniChar* tail = text ? text + textLength - suffixLength : nullptr;
    for (long i = 0; i < suffixLength; ++i)
        if (Fold(tail[i], ignoreCase) != Fold(suffix[i], ignoreCase)) return false;
    return true;
}

// ---- Comparing ----

short UnicodeText::UniCharStringCompare(const UniChar* a, const UniChar* b) { return CompareUnits(a, b, -1, Exact); }

short UnicodeText::UniCharStringCompare(const char* a, const UniChar* b) { return CompareUnits(a, b, -1, Exact); }

short UnicodeText::UniCharStringNCompare(const UniChar* a, const UniChar* b, long n) {
    // CompareUnits takes a negative limit as none and would call two strings equal for 0, so both
    // are raised to 1.
    return CompareUnits(a, b, n < 1 ? 1 : n, Exact);
}

short UnicodeText::UniCharStringNCompare(const char* a, const UniChar* b, long n) {
    return CompareUnits(a, b, n < 1 ? 1 : n, Exact);
}

short UnicodeText::UniCharStringICompare(const UniChar* a, const UniChar* b) { return CompareUnits(a, b, -1, Upper); }

short UnicodeText::UniCharStringICompare(const char* a, const UniChar* b) { return CompareUnits(a, b, -1, Bit20); }

short UnicodeText::UniCharStringNICompare(const UniChar* a, const UniChar* b, long n) {
    return CompareUnits(a, b, n < 1 ? 1 : n, Upper);
}

short UnicodeText::UniCharStringNICompare(const char* a, const UniChar* b, long n) {
    return CompareUnits(a, b, n < 1 ? 1 : n, Bit20);
}

short UnicodeText::UniCharStringCompareEmpty(const UniChar* a, const UniChar* b) {
    static const UniChar kEmpty[1] = {0};
    return UniCharStringCompare(a ? a : kEmpty, b ? b : kEmpty);
}

// ---- Editing ----

UniChar* UnicodeText::AppendUniCharString(const UniChar* text, const UniChar* addition, long n) {
    UniChar* string = const_cast<UniChar*>(text);
    if (!addition) return string;
    if (n < 0) n = UniCharStringLength(addition);
    // The overload with explicit lengths writes the new total into its count argument; this local
    // takes it and is then dropped.
    long count = n;
    return AppendUniCharString(string, UniCharStringLength(string), addition, count);
}

UniChar* UnicodeText::AppendUniCharString(const UniChar* text, const char* addition, long n) {
    UniChar* string = const_cast<UniChar*>(text);
    if (!addition) return string;
    if (n < 0) n = static_cast<long>(std::strlen(addition));
    if (n == 0) return string;
    const long length = UniCharStringLength(string);
    UniChar* grown =
        static_cast<UniChar*>(ReAlloc(string, static_cast<unsigned long>(length + n + 1) * sizeof(UniChar)));
    if (!grown) return string;
    for (long i = 0; i < n; ++i) grown[length + i] = static_cast<unsigned char>(addition[i]);
    grown[length + n] = 0;
    return grown;
}

UniChar* UnicodeText::AppendUniCharString(const UniChar* text, long length, const UniChar* addition, long& count) {
    UniChar* string = const_cast<UniChar*>(text);
    if (!string) length = 0;
    const long n = (addition && count > 0) ? count : 0;
    if (n == 0) {  // nothing to add, or both null
        count = length;
        return string;
    }
    // The string's block may move or be freed here, so the old pointer must not be used after a
    // success, and the addition must not lie inside that block.
    UniChar* grown =
        static_cast<UniChar*>(ReAlloc(string, static_cast<unsigned long>(length + n + 1) * sizeof(UniChar)));
    if (!grown) {
        // Giving back the old length keeps count in step with the unchanged string, so a caller
        // can carry on with the pair.
        count = length;
        return string;
    }
    std::memmove(grown + length, addition, static_cast<size_t>(n) * sizeof(UniChar));
    grown[length + n] = 0;
    count = length + n;
    return grown;
}

UniChar* UnicodeText::InsertUniCharString(const UniChar* text, long position, const UniChar* insertion, long n) {
    UniChar* string = const_cast<UniChar*>(text);
    if (!insertion) return string;
    if (n < 0) n = UniCharStringLength(insertion);
    const long length = UniCharStringLength(string);
    if (length + n == 0) return string;
    if (position < 0) position = 0;
    if (position > length) position = length;
    UniChar* result = NewUnits(length + n);
    if (!result) return string;
    // The tests on position and length keep a null string out of memcpy: its length is 0, so
    // position has been clamped to 0 and both copies from it are skipped.
    if (position > 0) std::memcpy(result, string, static_cast<size_t>(position) * sizeof(UniChar));
    std::memcpy(result + position, insertion, static_cast<size_t>(n) * sizeof(UniChar));
    if (length > position)
        std::memcpy(result + position + n, string + position, static_cast<size_t>(length - position) * sizeof(UniChar));
    result[length + n] = 0;
    // Freed only after the last copy, so the insertion may point into the string itself.
    FreeUniCharString(string);
    return result;
}

void UnicodeText::DeleteUniCharString(UniChar* text, long position, long count) {
    if (!text || count <= 0 || position < 0) return;
    const long length = UniCharStringLength(text);
    if (position >= length) return;
    // Compared by subtraction so that a very large count cannot overflow in position + count.
    if (count > length - position) count = length - position;
    // The ranges may overlap, hence memmove, and the extra unit carries the terminator along: for
    // "abcdef", position 1 and count 2, four units ("def" and the zero) move to index 1, giving
    // "adef".
    std::memmove(text + position, text + position + count,
                 static_cast<size_t>(length - position - count + 1) * sizeof(UniChar));
}

void UnicodeText::UniCharStringForMenuItem(UniChar* text, short maximum) {
    if (!text) return;
    if (maximum < 0) maximum = 50;
    // A leading hyphen would make the menu draw a separator line.
    if (text[0] == '-') text[0] = 0x2013;
    long i = 0;
    for (; i < maximum && text[i]; ++i)
        if (text[i] < 32) text[i] = ' ';
    // Only a text longer than maximum is cut. As text[maximum] is not the terminator, index
    // maximum + 1 still lies inside the string, so the dots fit in place. With 50, units 0 to 47
    // stay, the dots take 48 to 50 and the terminator 51. Below 2, maximum - 2 would be negative.
    if (i == maximum && text[i] != 0 && maximum >= 2) {
        text[maximum - 2] = '.';
        text[maximum - 1] = '.';
        text[maximum] = '.';
        text[maximum + 1] = 0;
    }
}

// ---- Single units ----

namespace {

// Offset ranges list the small letters only, while pair ranges cover capitals and small letters
// together and leave delta unused. No two ranges of a table overlap, so the first match is the
// only one and the order of entries does not matter.
struct CaseRange {
    UniChar first;
    UniChar last;
    enum Kind : unsigned char { Offset, OddUpper, EvenUpper } kind;
    int delta;  // for Offset: what ToUpper subtracts from the lower-case range
};

// Lower-case ranges with a fixed offset to their capitals.
constexpr CaseRange kOffsetRanges[] = {
    {0x0061, 0x007A, CaseRange::Offset, 0x20}, {0x00E0, 0x00FE, CaseRange::Offset, 0x20},
    {0x03B1, 0x03CA, CaseRange::Offset, 0x20}, {0x0430, 0x044F, CaseRange::Offset, 0x20},
    {0x0450, 0x045F, CaseRange::Offset, 0x50},
};

// Ranges where capitals and small letters alternate: OddUpper means the odd unit is the small
// letter (ToUpper subtracts 1 from odd units, ToLower adds 1 to even ones); EvenUpper the reverse.
constexpr CaseRange kPairRanges[] = {
    {0x0100, 0x0137, CaseRange::OddUpper, 0},  {0x014A, 0x0177, CaseRange::OddUpper, 0},
    {0x0139, 0x0148, CaseRange::EvenUpper, 0}, {0x0179, 0x017E, CaseRange::EvenUpper, 0},
    {0x01CD, 0x01DC, CaseRange::EvenUpper, 0}, {0x01DE, 0x0233, CaseRange::OddUpper, 0},
    {0x03D8, 0x03ED, CaseRange::OddUpper, 0},  {0x0460, 0x0481, CaseRange::OddUpper, 0},
    {0x048A, 0x04BF, CaseRange::OddUpper, 0},  {0x04D0, 0x04F9, CaseRange::OddUpper, 0},
    {0x04C1, 0x04CE, CaseRange::EvenUpper, 0}, {0x0500, 0x050F, CaseRange::OddUpper, 0},
    {0x1E00, 0x1E95, CaseRange::OddUpper, 0},  {0x1EA0, 0x1EFF, CaseRange::OddUpper, 0},
};

}  // namespace

UniChar UnicodeText::ToUpper(UniChar unit) {
    if (unit < 0x61) return unit;
    // The final sigma's capital is the sigma's: its place in the Greek range is a hole.
    if (unit == 0x03C2) return 0x03A3;
    // 0x00F7, the division sign, lies among the Latin-1 small letters; subtracting 0x20 would turn
    // it into 0x00D7, the multiplication sign.
    for (const CaseRange& r : kOffsetRanges)
        if (unit >= r.first && unit <= r.last) return unit == 0x00F7 ? unit : static_cast<UniChar>(unit - r.delta);
    for (const CaseRange& r : kPairRanges) {
        if (unit < r.first || unit > r.last) continue;
        const bool odd = unit & 1;
        if (r.kind == CaseRange::OddUpper) {
            // These two odd units do not pair with the even unit before them, so they stay as they
            // are: 0x01F1 would otherwise become 0x01F0.
            if (unit == 0x01F1 || unit == 0x0221) return unit;
            return odd ? static_cast<UniChar>(unit - 1) : unit;
        }
        return odd ? unit : static_cast<UniChar>(unit - 1);
    }
    return unit;
}

// Undoes ToUpper where letters pair up one to one. The final sigma does not come back: 0x03C2 goes
// up to 0x03A3, and that goes down to 0x03C3.
UniChar UnicodeText::ToLower(UniChar unit) {
    if (unit < 0x41) return unit;
    for (const CaseRange& r : kOffsetRanges) {
        // The table holds the small letters, so the range of the capitals is found by moving it
        // down: 0x0430 to 0x044F becomes 0x0410 to 0x042F.
        const UniChar first = static_cast<UniChar>(r.first - r.delta);
        const UniChar last = static_cast<UniChar>(r.last - r.delta);
        if (unit >= first && unit <= last) return unit == 0x00D7 ? unit : static_cast<UniChar>(unit + r.delta);
    }
    for (const CaseRange& r : kPairRanges) {
        if (unit < r.first || unit > r.last) continue;
        const bool odd = unit & 1;
        if (r.kind == CaseRange::OddUpper) {
            // The same two pairs that ToUpper leaves alone, met here from their even units.
            if (unit == 0x01F0 || unit == 0x0220) return unit;
            return odd ? unit : static_cast<UniChar>(unit + 1);
        }
        return odd ? static_cast<UniChar>(unit + 1) : unit;
    }
    return unit;
}

// Hyphens, some punctuation and white space allow a break after them. The ranges take in scripts
// that do not put a space between words, such as Thai and the CJK ideographs, and there every unit
// counts as a place to break: 0x4E00 gives true, 'a' false.
Boolean UnicodeText::MayWrap(UniChar unit) {
    switch (unit) {
        case '-':
        case ';':
        case '?':
        case '=':
        case '\t':
        case '\n':
        case '\f':
        case '\r':
        case ' ': return true;
        default: break;
    }
    return (unit >= 0x0E00 && unit <= 0x0E7F) || (unit >= 0x1100 && unit <= 0x11FF) ||
           (unit >= 0x2D00 && unit <= 0xFAFF);
}
