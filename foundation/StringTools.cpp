/*
 * Works on two kinds of 8-bit string: length-prefixed ones, whose first byte counts up to 255
 * bytes, and zero-terminated ones on the heap, which the caller frees with free. Additions to the
 * first kind mostly run through AppendBytes and CutLength, so that a text that is too long ends on
 * a UTF-8 character boundary. The heap functions take the old pointer and return the one to use
 * from then on. The later parts search and match text, read hexadecimal, convert Base64 and
 * scramble stored passwords; they share small helpers but no changing state.
 */
#include "foundation/StringTools.h"
#include "foundation/AsciiCase.h"

#include "foundation/UnicodeText.h"
#include "platform/text/UTF.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace {

constexpr long kMaxPString = 255;

// Bytes after the first in a UTF-8 sequence have the bit form 10xxxxxx.
bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// How many of `available` bytes fit in `limit` without cutting a UTF-8 sequence. Bytes that
// are not well-formed UTF-8 are cut at the limit as they are.
long CutLength(const unsigned char* bytes, long available, long limit) {
    if (available <= limit) return available;
    if (limit <= 0) return 0;
    // bytes[limit] is the first byte left out, and it exists because available is larger than
    // limit. If it continues a sequence, the walk goes back to that sequence's first byte, at most
    // three places, as UTF-8 uses no more than four bytes.
    long n = limit;
    while (n > 0 && limit - n < 3 && IsContinuation(bytes[n])) --n;
    // With the three bytes E2 82 AC and a limit of 2, the walk passes AC and 82 and stops at E2,
    // so 0 is returned and the whole character is dropped. If no lead byte turns up, the text is
    // not UTF-8 and is cut at the limit.
    if (n < limit && bytes[n] >= 0xC0) return n;
    return limit;
}

// Appends bytes to a length-prefixed string, cut at 255 on a character boundary.
void AppendBytes(unsigned char* text, const unsigned char* bytes, long n) {
    if (!bytes || n <= 0) return;
    const long room = kMaxPString - text[0];
    const long count = CutLength(bytes, n, room);
    // The source may lie inside the text itself, hence memmove. The count is at most the room
    // left, so the length byte cannot wrap.
    std::memmove(text + 1 + text[0], bytes, static_cast<size_t>(count));
    text[0] = static_cast<unsigned char>(text[0] + count);
}

// Reads one character of UTF-8 and advances; a byte that does not start a well-formed
// sequence (over-long forms included) stands for itself.
unsigned long NextCharacter(const unsigned char*& p, const unsigned char* end) {
    const UTF8Char ch = ReadUTF8Char(p, size_t(end - p));
    if (ch.kind != UTF8Char::kValid) {
        // Taking one byte keeps the callers' loops moving forward on malformed text.
        return *p++;
    }
    p += ch.length;
    return ch.codePoint;
}

// ToUpper takes a 16-bit UniChar, so larger code points are compared unfolded rather than cut to
// 16 bits.
unsigned long FoldCharacter(unsigned long c) { return c <= 0xFFFF ? UnicodeText::ToUpper(static_cast<UniChar>(c)) : c; }

short ComparePStrings(const unsigned char* a, const unsigned char* b, bool ignoreCase) {
    const unsigned char* pa = a + 1;
    const unsigned char* pb = b + 1;
    const unsigned char* endA = pa + a[0];
    const unsigned char* endB = pb + b[0];
    while (pa < endA && pb < endB) {
        unsigned long ca = NextCharacter(pa, endA);
        unsigned long cb = NextCharacter(pb, endB);
        if (ignoreCase) {
            ca = FoldCharacter(ca);
            cb = FoldCharacter(cb);
        }
        // The order is that of the code points, not of a language's alphabet. When one string runs
        // out first, it sorts first: "ab" against "abc" gives -1.
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (pa < endA) return 1;
    return pb < endB ? -1 : 0;
}

long NumberText(long number, char* out, size_t size) {
    // to_chars writes no terminating zero, so the returned count is the only mark of the end.
    const auto result = std::to_chars(out, out + size, number);
    return result.ptr - out;
}

int Sign(int difference) { return difference < 0 ? -1 : (difference > 0 ? 1 : 0); }

// The cast matters: tolower and toupper are undefined for negative values, which a signed char has
// from 0x80 up.
int Lower(char c) { return std::tolower(static_cast<unsigned char>(c)); }
int Upper(char c) { return std::toupper(static_cast<unsigned char>(c)); }

}  // namespace

// ---- Length-prefixed strings ----

void PStrCopy(unsigned char* destination, const unsigned char* source) {
    // The extra byte is the length byte itself.
    std::memmove(destination, source, static_cast<size_t>(source[0]) + 1);
}

void PStrCopy(unsigned char* destination, const char* source, short maximum) {
    destination[0] = 0;
    if (!source || maximum <= 0) return;
    const long limit = maximum > kMaxPString ? kMaxPString : maximum;
    // Looking a little past the limit tells CutLength whether the text goes on, without measuring
    // a long source to its end.
    const long length = static_cast<long>(strnlen(source, static_cast<size_t>(limit) + 4));
    AppendBytes(destination, reinterpret_cast<const unsigned char*>(source),
                CutLength(reinterpret_cast<const unsigned char*>(source), length, limit));
}

void PStrCopy(unsigned char* destination, char character) {
    destination[0] = 1;
    destination[1] = static_cast<unsigned char>(character);
}

void PStrCopy(unsigned char* destination, const unsigned char* source, short start, short count) {
    if (start < 1) start = 1;
    const long length = source[0];
    long n = count;
    if (start > length || n < 1) {
        destination[0] = 0;
        return;
    }
    // Positions start at 1, so the last byte taken is start + n - 1. For "abcdef" with start 5 and
    // count 4 that is 8, beyond 6, so n becomes 6 - 5 + 1 = 2 and "ef" is copied.
    if (start + n - 1 > length) n = length - start + 1;
    std::memmove(destination + 1, source + start, static_cast<size_t>(n));
    destination[0] = static_cast<unsigned char>(n);
}

void PStrAppend(unsigned char* text, const unsigned char* addition) {
    if (addition) AppendBytes(text, addition + 1, addition[0]);
}

void PStrAppend(unsigned char* text, char character) {
    // A full string stays as it is, and the caller is not told.
    if (text[0] < kMaxPString) {
        text[0]++;
        text[text[0]] = static_cast<unsigned char>(character);
    }
}

void PStrAppend(unsigned char* text, const char* addition) { PStrAppend(text, addition, -1); }

void PStrAppend(unsigned char* text, const char* addition, long n) {
    // Zero means nothing to append, while a negative n means everything up to the terminator.
    if (!addition || n == 0) return;
    // Measure no further than can be used: a cut needs to see at most three bytes beyond.
    const long window = kMaxPString - text[0] + 4;
    long length = static_cast<long>(strnlen(addition, static_cast<size_t>(window)));
    if (n > 0 && n < length) length = n;
    AppendBytes(text, reinterpret_cast<const unsigned char*>(addition), length);
}

void PStrAppendNum(unsigned char* text, long number) {
    char digits[32];
    AppendBytes(text, reinterpret_cast<const unsigned char*>(digits), NumberText(number, digits, sizeof digits));
}

short PStrCompare(const unsigned char* a, const unsigned char* b) { return ComparePStrings(a, b, false); }

short PStrCompareIC(const unsigned char* a, const unsigned char* b) { return ComparePStrings(a, b, true); }

Boolean PStrStartsWithIC(const unsigned char* text, const unsigned char* prefix) {
    const unsigned char* pt = text + 1;
    const unsigned char* pp = prefix + 1;
    const unsigned char* endT = pt + text[0];
    const unsigned char* endP = pp + prefix[0];
    while (pp < endP) {
        if (pt >= endT) return false;
        // Comparing by character rather than by byte lets upper and lower case forms of different
        // byte lengths match. An empty prefix never enters the loop and so matches any text.
        if (FoldCharacter(NextCharacter(pt, endT)) != FoldCharacter(NextCharacter(pp, endP))) return false;
    }
    return true;
}

// The position counts from 1, which leaves 0 free for "not found".
short PStrFirstPos(const unsigned char* text, char character) {
    for (short i = 1; i <= text[0]; ++i)
        if (text[i] == static_cast<unsigned char>(character)) return i;
    return 0;
}

// The first marker becomes first and each later one second: "^ of ^ (^)" with 3 and 7 gives "3 of
// 7 (7)". A null replacement just removes its marker. Replacements are not searched for markers
// themselves.
void PStrReplace(const unsigned char* source, unsigned char* destination, char marker, const unsigned char* first,
                 const unsigned char* second) {
    // The result is built apart, so destination may be the same string as source or one of the
    // replacements.
    Str255 result;
    result[0] = 0;
    bool full = false;  // once something was cut, everything after it is dropped
    auto append = [&](const unsigned char* bytes, long n) {
        if (full || n <= 0) return;
        const long before = result[0];
        AppendBytes(result, bytes, n);
        // Fewer bytes added than asked for means the text was cut. Without the flag, a later short
        // piece could still fit and would follow directly on the gap.
        full = result[0] - before < n;
    };
    bool seen = false;
    long runStart = 1;
    for (long i = 1; i <= source[0]; ++i) {
        if (source[i] != static_cast<unsigned char>(marker)) continue;
        append(source + runStart, i - runStart);
        const unsigned char* replacement = seen ? second : first;
        if (replacement) append(replacement + 1, replacement[0]);
        seen = true;
        runStart = i + 1;
    }
    // The text after the last marker, or the whole source when there was none.
    append(source + runStart, source[0] + 1 - runStart);
    PStrCopy(destination, result);
}

void PStrReplace(const unsigned char* source, unsigned char* destination, char marker, long first, long second) {
    Str255 a;
    Str255 b;
    a[0] = 0;
    b[0] = 0;
    PStrAppendNum(a, first);
    PStrAppendNum(b, second);
    PStrReplace(source, destination, marker, a, b);
}

void PStrAddSpaceIfStartWithMinus(unsigned char* text) {
    if (text[0] == 0 || text[1] != '-') return;
    // One byte must be free for the space, so a full string loses its last character: at most 254
    // bytes are kept and the new length is at most 255.
    const long kept = CutLength(text + 1, text[0], kMaxPString - 1);
    std::memmove(text + 2, text + 1, static_cast<size_t>(kept));
    text[1] = ' ';
    text[0] = static_cast<unsigned char>(kept + 1);
}

char* PStr2CStr(unsigned char* text) {
    // The zero goes just behind the text. With 255 bytes that would be index 256, outside a
    // Str255, so the text is first shortened to 254 bytes or to the character boundary before.
    if (text[0] == kMaxPString) text[0] = static_cast<unsigned char>(CutLength(text + 1, kMaxPString, kMaxPString - 1));
    text[text[0] + 1] = 0;
    // The result points into the caller's own string and lasts only as long as it does. The length
    // byte stays valid too.
    return reinterpret_cast<char*>(text + 1);
}

// The buffer at out must hold the length plus one byte, up to 256.
long CopyP2CStr(const unsigned char* text, char* out) {
    const long length = text[0];
    std::memmove(out, text + 1, static_cast<size_t>(length));
    out[length] = 0;
    return length;
}

char* NewString(const unsigned char* text) {
    if (!text || text[0] == 0) return nullptr;
    return NewString(reinterpret_cast<const char*>(text + 1), text[0]);
}

void Hex8(unsigned long value, unsigned char* out) {
    static const char kDigits[] = "0123456789ABCDEF";
    out[0] = 8;
    // The highest four bits come first, with shifts from 28 down to 0, so 0x1F becomes "0000001F".
    // Bits above the low 32 are ignored.
    for (int i = 0; i < 8; ++i) out[1 + i] = static_cast<unsigned char>(kDigits[(value >> (28 - 4 * i)) & 0xF]);
}

long Dec(const unsigned char* text, signed char mode) {
    // Length 0 has to be answered here: the other overload takes a count below 1 as "measure the
    // text", and this kind of string need not have a terminator.
    if (text[0] == 0) return 0;
    return Dec(reinterpret_cast<const char*>(text + 1), text[0], mode);
}

// ---- Zero-terminated strings ----

char* NewString(const char* text) { return NewString(text, -1); }

char* NewString(const char* text, long n) {
    if (!text || text[0] == 0) return nullptr;
    // A count of 1 or more is used as given, without looking for an earlier zero, so that many
    // bytes must be readable.
    if (n < 1) n = static_cast<long>(std::strlen(text));
    char* copy = static_cast<char*>(std::malloc(static_cast<size_t>(n) + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, text, static_cast<size_t>(n));
    copy[n] = 0;
    return copy;
}

char* NewUppercaseString(const char* text) {
    char* copy = NewString(text);
    if (copy)
        for (char* p = copy; *p; ++p) *p = static_cast<char>(Upper(*p));
    return copy;
}

// text must be null or come from malloc, and the caller must go on with the returned pointer,
// because realloc may move the block. For the same reason addition must not point into text.
char* AppendString(char* text, const char* addition, long n) {
    if (!addition || addition[0] == 0 || n < 1) return text;
    n = static_cast<long>(strnlen(addition, static_cast<size_t>(n)));
    const size_t length = text ? std::strlen(text) : 0;
    char* grown = static_cast<char*>(std::realloc(text, length + static_cast<size_t>(n) + 1));
    // A failed realloc leaves the old block alone, so the caller keeps its text without the
    // addition.
    if (!grown) return text;
    std::memcpy(grown + length, addition, static_cast<size_t>(n));
    grown[length + static_cast<size_t>(n)] = 0;
    return grown;
}

char* AppendString(char* text, const char* addition) {
    if (!addition) return text;
    return AppendString(text, addition, static_cast<long>(std::strlen(addition)));
}

char* AppendString(char* text, unsigned char* addition) {
    if (!addition) return text;
    // The addition is converted in place, so it must be writable, and one of 255 bytes is
    // shortened.
    return AppendString(text, PStr2CStr(addition));
}

char* StringReplace(char* text, const char* replacement) {
    // The old text is gone before the new one is copied, so replacement must not point into it. A
    // null or empty replacement leaves the caller with null.
    std::free(text);
    return NewString(replacement);
}

char* StringReplace(char* text, const unsigned char* replacement) {
    std::free(text);
    return NewString(replacement);
}

// Holds binary data, so count and not a terminator tells its size. It is read only when buffer is
// not null, and it changes only on success, so an unchanged count shows that nothing was added.
char* AppendBuffer(char* buffer, long& count, const char* data, long n) {
    if (!data) return buffer;
    if (n < 1) n = static_cast<long>(std::strlen(data));
    if (n < 1) return buffer;
    const long held = buffer ? count : 0;
    // The one byte more is for a closing zero that count leaves out.
    char* grown = static_cast<char*>(std::realloc(buffer, static_cast<size_t>(held + n) + 1));
    if (!grown) return buffer;
    std::memcpy(grown + held, data, static_cast<size_t>(n));
    count = held + n;
    grown[count] = 0;
    return grown;
}

int _stricmp(const char* a, const char* b) {
    if (!b) return 1;
    if (!a) return -1;
    for (;; ++a, ++b) {
        const int difference = Lower(*a) - Lower(*b);
        // Testing a alone is enough: if b ends first, the difference is already not zero.
        if (difference || *a == 0) return Sign(difference);
    }
}

int _strnicmp(const char* a, const char* b, long n) {
    if (a == b) return 0;
    if (!a) return -1;
    if (!b) return 1;
    for (long i = 0; i < n; ++i) {
        const int difference = Lower(a[i]) - Lower(b[i]);
        if (difference || a[i] == 0) return Sign(difference);
    }
    return 0;
}

// Answers the length of the common beginning, not an order: "abcd" and "abxy" give 2. A maximum of
// 0 means no limit.
long strmatch(const char* a, const char* b, long maximum) {
    if (!a || !b) return 0;
    long n = 0;
    while (a[n] && a[n] == b[n] && (maximum == 0 || n < maximum)) ++n;
    return n;
}

Boolean IsSpace(char character) { return IsCLocaleSpace(character); }

namespace {

// The text ends at n bytes or at a zero, whichever comes first. Text and needle are folded by
// separate functions, so a needle that is already in capitals need not be folded again at each
// position.
template <typename FoldText, typename FoldNeedle>
const char* FindIn(const char* text, long n, const char* needle, long needleLength, FoldText foldText,
                   FoldNeedle foldNeedle) {
    if (!text || !needle || needleLength < 1 || needleLength > n) return nullptr;
    for (long start = 0; start + needleLength <= n; ++start) {
        if (text[start] == 0) return nullptr;
        long i = 0;
        while (i < needleLength && foldText(text[start + i]) == foldNeedle(needle[i])) ++i;
        if (i == needleLength) return text + start;
    }
    return nullptr;
}

int Same(char c) { return static_cast<unsigned char>(c); }

}  // namespace

const char* strnstr(const char* text, long n, const char* needle) {
    return FindIn(text, n, needle, needle ? static_cast<long>(std::strlen(needle)) : 0, Same, Same);
}

const char* strnistr(const char* text, long n, const char* needle) {
    return FindIn(text, n, needle, needle ? static_cast<long>(std::strlen(needle)) : 0, Upper, Upper);
}

// The needle is compared as it stands, so a small ASCII letter in it can match nothing: the text's
// letters are capitals by then.
const char* strnistr(const char* text, long n, const char* upperNeedle, long needleLength) {
    return FindIn(text, n, upperNeedle, needleLength, Upper, Same);
}

const char* stristr(const char* text, const char* needle) {
    if (!text || !needle) return nullptr;
    return strnistr(text, static_cast<long>(std::strlen(text)), needle);
}

namespace {

// Matches one text character against the pattern token at p ("?", a set, or a plain
// character); on success sets `length` to the pattern bytes the token takes.
bool MatchToken(char c, const char* p, long& length) {
    if (*p == '?') {
        length = 1;
        return true;
    }
    // A set lists its characters one by one; a "-" in it is just another member. "[abc]" takes
    // five pattern bytes and matches one text character. Without a closing bracket, "[" falls
    // through and is matched literally.
    if (*p == '[') {
        const char* close = std::strchr(p + 1, ']');
        if (close == p + 1) {
            // An empty set is skipped; the character after it is taken literally.
            length = p[2] ? 3 : 2;
            return p[2] != 0 && p[2] == c;
        }
        if (close) {
            length = close - p + 1;
            return std::memchr(p + 1, c, static_cast<size_t>(close - p - 1)) != nullptr;
        }
    }
    length = 1;
    return *p == c;
}

}  // namespace

// Walks text and pattern together. On a mismatch after a "*", the walk restarts from the
// pattern after that "*" one text character further on: each token takes exactly one
// character, so only the last "*" ever needs retrying, and the match stays O(text × pattern)
// instead of exponential in the number of stars.
Boolean strwildmatch(const char* text, const char* pattern) {
    if (!text || !pattern) return false;
    if (!*text && !*pattern) return true;
    // A lone "*" is tested before the empty cases because it is the only pattern, apart from the
    // empty one, that matches empty text.
    if (std::strcmp(pattern, "*") == 0) return true;
    if (!*text || !*pattern) return false;
    const char* t = text;
    const char* p = pattern;
    const char* starPattern = nullptr;
    const char* starText = nullptr;
    for (;;) {
        bool matched = false;
        if (*t == 0) {
            // Only an ended pattern or exactly one "*" may remain.
            if (*p == 0 || (p[0] == '*' && p[1] == 0)) return true;
        } else if (*p == '*') {
            while (*p == '*') ++p;
            if (*p == 0) return true;
            // The star first stands for no characters at all; each later retry gives it one more.
            starPattern = p;
            starText = t;
            continue;
        } else if (*p != 0) {
            long length = 0;
            if (MatchToken(*t, p, length)) {
                ++t;
                p += length;
                matched = true;
            }
        }
        if (matched) continue;
        // The rest of the pattern is never tried against the empty end of the text.
        if (!starPattern || *++starText == 0) return false;
        // For "aab" and "*ab" the first try fails at the second "a" against "b". The star then
        // takes one character, and "ab" matches from there to the end.
        t = starText;
        p = starPattern;
    }
}

short Dec(char character, signed char mode) {
    if (IsAsciiDigit(character)) return static_cast<short>(character - '0');
    if (character >= 'A' && character <= 'F') return static_cast<short>(character - 'A' + 10);
    if (character >= 'a' && character <= 'f') return static_cast<short>(character - 'a' + 10);
    // The letters G to Z count as digit 0 when mode is positive and as an error otherwise.
    if ((character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z')) return mode > 0 ? 0 : -1;
    return -1;
}

// The mode decides what a bad character does. "1G2" gives -1 with a negative mode, 1 with mode 0,
// where reading stops at the G, and 0x102 = 258 with a positive mode, where the G counts as 0.
long Dec(const char* text, long n, signed char mode) {
    if (!text) return mode < 0 ? -1 : 0;
    if (n < 1) n = static_cast<long>(std::strlen(text));
    // Unsigned 32-bit arithmetic drops what overflows, so only the last eight digits count:
    // "123456789" gives 0x23456789.
    UInt32 value = 0;
    for (long i = 0; i < n; ++i) {
        const short digit = Dec(text[i], mode);
        if (digit < 0) return mode < 0 ? -1 : static_cast<long>(value);
        value = value * 16 + static_cast<UInt32>(digit);
    }
    return static_cast<long>(value);
}

// ---- Base64 ----

short GetBase64Value(char character) {
    if (character >= 'A' && character <= 'Z') return static_cast<short>(character - 'A');
    if (character >= 'a' && character <= 'z') return static_cast<short>(character - 'a' + 26);
    if (IsAsciiDigit(character)) return static_cast<short>(character - '0' + 52);
    if (character == '+') return 62;
    if (character == '/') return 63;
    // Padding and the terminator have the value 0, just like "A", so callers that need the
    // difference must look at the character itself.
    if (character == '=' || character == 0) return 0;
    return -1;
}

char* Base64Encode(const char* data, long& count) {
    // The count decides what is encoded: binary data may well start with a zero byte.
    if (!data || count < 1) return nullptr;
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
    const unsigned long n = static_cast<unsigned long>(count);
    const unsigned long characters = 4 * ((n + 2) / 3);
    // Room for the characters, a line feed after each 64 of them, a closing line feed and the
    // zero. Dividing by 60 leaves a little over: 48 bytes make 64 characters and 67 bytes are
    // allocated, of which 66 are used.
    char* out = static_cast<char*>(std::malloc(characters + 1 + (characters + 1) / 60 + 1));
    if (!out) return nullptr;
    unsigned long length = 0;
    unsigned long onLine = 0;
    auto put = [&](char c) {
        out[length++] = c;
        if (++onLine == 64) {
            out[length++] = '\n';
            onLine = 0;
        }
    };
    // Three bytes make four characters of six bits. A single last byte 0x4D gives the group
    // 0x4D0000, whose first two values are 19 and 16, and so "TQ==".
    for (unsigned long i = 0; i < n; i += 3) {
        const unsigned long rest = n - i;
        const unsigned long group = (static_cast<unsigned long>(bytes[i]) << 16) |
                                    (rest > 1 ? static_cast<unsigned long>(bytes[i + 1]) << 8 : 0) |
                                    (rest > 2 ? bytes[i + 2] : 0);
        put(kAlphabet[(group >> 18) & 0x3F]);
        put(kAlphabet[(group >> 12) & 0x3F]);
        put(rest > 1 ? kAlphabet[(group >> 6) & 0x3F] : '=');
        put(rest > 2 ? kAlphabet[group & 0x3F] : '=');
    }
    count = static_cast<long>(length);
    if (out[length - 1] != '\n') out[length++] = '\n';  // the closing line feed of a short last line is not counted
    out[length] = 0;
    return out;
}

namespace {

bool IsWellFormedBase64(const char* text) {
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    int count = 0;  // characters in the current group, padding included
    int padding = 0;
    for (const char* p = text; *p; ++p) {
        if (isBlank(*p)) continue;
        if (*p == '=') {
            // A byte needs at least two values, so padding cannot be the first or second character
            // of a group.
            if (count < 2) return false;
            ++padding;
        } else if (GetBase64Value(*p) < 0 || padding > 0) {
            return false;
        }
        if (++count < 4) continue;
        if (padding > 0) {
            // Padding ends the data; only white space may follow.
            for (const char* q = p + 1; *q; ++q)
                if (!isBlank(*q)) return false;
            return true;
        }
        count = 0;
    }
    // Unpadded ends are common in the wild: two or three characters still make whole bytes.
    return padding == 0 && count != 1;
}

}  // namespace

char* Base64Decode(const char* text, long& count, bool strict) {
    // Set first, so that each null return also leaves a count of zero.
    count = 0;
    if (!text || text[0] == 0) return nullptr;
    if (strict && !IsWellFormedBase64(text)) return nullptr;
    const size_t length = std::strlen(text);
    // Each started group of four characters can yield three bytes: five characters give room for
    // six, plus the zero.
    char* out = static_cast<char*>(std::malloc((length + 3) / 4 * 3 + 1));
    if (!out) return nullptr;
    long written = 0;
    const char* p = text;
    for (;;) {
        if (*p == 0) break;
        // White space behind the last full group leads to one more round that finds no values,
        // keeps nothing and ends the loop.
        unsigned long group = 0;
        int present = 0;  // values read from the text, "=" included
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            while (*p && GetBase64Value(*p) < 0) ++p;
            short value = 0;
            if (*p) {
                value = GetBase64Value(*p);
                // A "=" at the start of a group is not taken as padding but as the value 0.
                if (*p == '=' && k > 0) ++padding;
                ++present;
                ++p;
            }
            group = (group << 6) | static_cast<unsigned long>(value);
        }
        // A group cut short by the end of the text keeps only the bytes its values carry:
        // two values make one byte, three make two.
        const int kept = present == 4 ? 3 - padding : (present > 1 ? present - 1 - padding : 0);
        // "TQ==" has four present and two padding, so 3 - 2 = 1 byte is kept. "TQ" without padding
        // has two present and also keeps 2 - 1 = 1.
        const unsigned char bytes[3] = {static_cast<unsigned char>(group >> 16), static_cast<unsigned char>(group >> 8),
                                        static_cast<unsigned char>(group)};
        for (int k = 0; k < kept; ++k) out[written++] = static_cast<char>(bytes[k]);
        if (padding > 0 || present < 4) break;
    }
    out[written] = 0;
    count = written;
    return out;
}

// ---- The stored-password scramble ----

namespace {

// Fixed for every file the program has written: changing them makes old passwords unreadable.
constexpr unsigned char kScrambleMask = 0x5A;
constexpr unsigned char kScrambleBase = '0';  // '0' + 63 is 'o', still printable
// One byte more would need 256 characters, which a length byte cannot count.
constexpr long kMaxScrambled = 188;           // 4 × ⌈(188 + 1) / 3⌉ = 252 characters

}  // namespace

// The length and the masked bytes form one sequence, written as printable characters of six bits
// each. "A" is 0x41, masked 0x1B, so the sequence is 01 1B 00 and its values are 0, 17, 44 and 0.
// Both empty and too long text leave out empty; only the answer tells them apart.
Boolean Crypt(const char* text, unsigned char* out) {
    out[0] = 0;
    if (!text || text[0] == 0) return true;
    // Measuring one byte past the maximum is enough to tell a text that is too long.
    const long n = static_cast<long>(strnlen(text, kMaxScrambled + 1));
    if (n > kMaxScrambled) return false;
    // The zeros fill up the last group when the length byte and the text do not divide by three.
    unsigned char sequence[kMaxScrambled + 3] = {};
    sequence[0] = static_cast<unsigned char>(n);
    for (long i = 0; i < n; ++i) sequence[1 + i] = static_cast<unsigned char>(text[i] ^ kScrambleMask);
    const long groups = (n + 1 + 2) / 3;
    for (long g = 0; g < groups; ++g) {
        const unsigned long bits = (static_cast<unsigned long>(sequence[3 * g]) << 16) |
                                   (static_cast<unsigned long>(sequence[3 * g + 1]) << 8) | sequence[3 * g + 2];
        for (int k = 0; k < 4; ++k)
            out[1 + 4 * g + k] = static_cast<unsigned char>(kScrambleBase + ((bits >> (18 - 6 * k)) & 0x3F));
    }
    out[0] = static_cast<unsigned char>(4 * groups);
    return true;
}

void DeCrypt(unsigned char* text) {
    // One to three characters behind the last full group are ignored.
    const long groups = text[0] / 4;
    // Decoding goes to a separate buffer, and text is overwritten only when each character has
    // proved to be in range.
    unsigned char sequence[3 * (255 / 4)];
    for (long g = 0; g < groups; ++g) {
        unsigned long bits = 0;
        for (int k = 0; k < 4; ++k) {
            const int value = text[1 + 4 * g + k] - kScrambleBase;
            if (value < 0 || value > 63) {
                text[0] = 0;  // not a scrambled text
                return;
            }
            bits = (bits << 6) | static_cast<unsigned long>(value);
        }
        sequence[3 * g] = static_cast<unsigned char>(bits >> 16);
        sequence[3 * g + 1] = static_cast<unsigned char>(bits >> 8);
        sequence[3 * g + 2] = static_cast<unsigned char>(bits);
    }
    long length = groups > 0 ? sequence[0] : 0;
    // One group holds three bytes, the first being the length, so it can carry at most two bytes
    // of text.
    if (length > 3 * groups - 1) length = 0;  // the length byte promises more than the text holds: malformed
    for (long i = 0; i < length; ++i) text[1 + i] = static_cast<unsigned char>(sequence[1 + i] ^ kScrambleMask);
    text[0] = static_cast<unsigned char>(length);
}

char* DeCrypt(char* text) {
    if (!text) return text;
    Str255 buffer;
    PStrCopy(buffer, text, 255);
    DeCrypt(buffer);
    PStr2CStr(buffer);
    // The result fits where the scrambled text stood, because four characters give at most three
    // bytes and one of those is the length. Malformed input leaves an empty string.
    std::memcpy(text, buffer + 1, static_cast<size_t>(buffer[0]) + 1);
    return text;
}
