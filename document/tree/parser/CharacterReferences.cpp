// Character references: DocumentParser::ResolveEntity and the entity table.

#include "document/tree/parser/DocumentParser.h"

#include "document/tree/HTMLSpace.h"
#include "document/tree/parser/ParserChars.h"
#include "foundation/AsciiCase.h"
#include "foundation/encodings/CharsetConverters.h"

#include <cstring>
#include <iterator>

namespace {

// The definition file is expanded into one name and code point pair per entry, in the file's
// order.
constexpr HTMLEntity kEntities[] = {
#define TOLM_ENTITY(name, codePoint) {#name, codePoint},
#include "document/tree/parser/HTMLEntities.def"
#undef TOLM_ENTITY
};

constexpr bool EntitiesSorted() {
    // Names must rise strictly, so a duplicate fails the build as well as a misplaced entry.
    for (size_t i = 1; i < std::size(kEntities); ++i) {
        if (CompareBytes(kEntities[i - 1].name, kEntities[i].name) >= 0) return false;
    }
    return true;
}
static_assert(EntitiesSorted(), "the resolver binary-searches the entity table");
static_assert(std::size(kEntities) == 264, "HTML 4.01's 252 names and 12 more");

// The longest name is 8 characters; 12 is what the resolver looks at.
constexpr long kMaxReference = 12;
constexpr unsigned long kReplacement = 0xFFFD;

bool IsAlnum(char c) { return IsAsciiDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

int HexDigit(char c) {
    if (IsAsciiDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads a reference that starts at "#" and returns how many characters it used, counting the "#",
// an "x", the digits and a closing semicolon.
long ResolveNumeric(const char* text, long available, unsigned long& codePoint, short& report) {
    long i = 1;  // past "#"
    bool hex = false;
    if (i < available && (text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    }
    unsigned long value = 0;
    // Tells "#0", which becomes the replacement character, from "#" without digits, which leaves
    // the code point 0.
    long digits = 0;
    while (i < available) {
        const int d = hex ? HexDigit(text[i]) : (IsAsciiDigit(text[i]) ? text[i] - '0' : -1);
        if (d < 0) break;
        // Saturate past the Unicode range so a long run of digits cannot wrap back into it.
        if (value <= 0x10FFFF) value = value * (hex ? 16 : 10) + unsigned(d);
        ++digits;
        ++i;
    }
    // Numbers in this range are read as Windows-1252 bytes, so "#128;" gives the euro sign,
    // U+20AC, and is reported.
    if (value >= 128 && value <= 159) {
        report = DocumentParser::kEntityReportUnknown;
        value = Win1252ToUniChar(UniChar(value));
        if (value == 0) value = kReplacement;  // a hole in the Windows-1252 table
    } else if (value == kSoftHyphen) {
        // The reference is still consumed but yields 0 in place of a character; the named form
        // does the same.
        value = 0;
    } else if ((digits > 0 && value == 0) || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        // NUL, values outside Unicode and lone surrogates are not characters a page can hold.
        value = kReplacement;
    }
    if (i < available && text[i] == ';') {
        ++i;
    } else if (i < available && IsHTMLSpace(text[i])) {
        // accepted without report
    } else {
        report = DocumentParser::kEntityReportNoSemicolon;
    }
    codePoint = value;
    return i;
}

}  // namespace

const HTMLEntity* const DocumentParser::Entity = kEntities;
const long DocumentParser::EntityCount = long(std::size(kEntities));

// Takes the text after the ampersand and returns the number of characters used, or 0 when it is to
// stay as written. The report is written just when there is something to tell, so the caller must
// set it beforehand.
long DocumentParser::ResolveEntity(const char* text, long available, unsigned long& codePoint, unsigned char mode,
                                   short& report) {
    if (!text || available <= 0) return 0;
    if (available > kMaxReference) available = kMaxReference;
    // Stop at the terminator even when the caller offers more.
    for (long i = 0; i < available; ++i) {
        if (text[i] == 0) {
            available = i;
            break;
        }
    }
    if (available == 0) return 0;
    if (text[0] == '#') return ResolveNumeric(text, available, codePoint, report);

    long n = 0;
    while (n < available && IsAlnum(text[n])) ++n;

    long low = 0;
    long high = EntityCount - 1;
    long match = -1;
    while (low <= high) {
        const long middle = (low + high) / 2;
        const char* name = Entity[middle].name;
        const long length = long(std::strlen(name));
        // Only the shared length is compared; when that part is equal, the lengths decide the
        // order below.
        const long compared = n < length ? n : length;
        int c = std::strncmp(text, name, size_t(compared));
        if (c == 0 && (n == kMaxReference || n == length)) {
            match = middle;
            // A longer name may start with this one (not, notin): keep looking above.
            if (middle + 1 < EntityCount && std::strncmp(Entity[middle + 1].name, name, size_t(length)) == 0) {
                // The match found so far is kept. For "not" the search goes on to "notin", finds
                // the text shorter, turns back and ends with "not" still standing.
                low = middle + 1;
                continue;
            }
            break;
        }
        if (c == 0) c = (n < length) ? -1 : 1;  // the shorter name sorts first
        if (c < 0) {
            high = middle - 1;
        } else {
            low = middle + 1;
        }
    }
    if (match < 0) {
        // No code point is written on this path, so the caller must go by the returned 0.
        report = kEntityReportUnknown;
        return 0;
    }

    const long length = long(std::strlen(Entity[match].name));
    unsigned long value = Entity[match].codePoint;
    if (value == kSoftHyphen) value = 0;
    // The semicolon belongs to the reference: "amp;" uses 4 characters.
    if (length < available && text[length] == ';') {
        codePoint = value;
        return length + 1;
    }
    const bool followedByAlnum = length < available && IsAlnum(text[length]);
    // In page text a name may end without a semicolon, and this is not reported: "amp" before a
    // space uses 3 characters and leaves the space.
    if (mode == kEntityModeText && !followedByAlnum) {
        codePoint = value;
        return length;
    }
    // Other modes accept a bare name just at the end of the text, and attribute mode reports the
    // missing semicolon.
    if (available == length) {
        if (mode == kEntityModeAttribute) report = kEntityReportNoSemicolon;
        codePoint = value;
        return length;
    }
    // In an attribute, "copy=2" ends up here because "=" follows the name, so a query string such
    // as "a=1&copy=2" keeps its text.
    report = kEntityReportUnknown;
    codePoint = 0;
    return 0;
}

long DocumentParser::ResolveEntity(const UniChar* text, long available, unsigned long& codePoint, unsigned char mode,
                                   short& report) {
    if (!text || available <= 0) return 0;
    static constexpr UniChar kNbsp[] = {'n', 'b', 's', 'p', ';'};
    // A shortcut for this one reference, which skips the copy and the table search.
    if (available > 4 && std::equal(kNbsp, kNbsp + 5, text)) {
        codePoint = 0xA0;
        return 5;
    }
    char buffer[kMaxReference + 1];
    long copied = 0;
    // A zero or a character outside ASCII ends the copy, so the resolver sees it as the end of the
    // text: "amp" before an accented letter counts as a name at the very end.
    while (copied < available && copied < kMaxReference && text[copied] >= 1 && text[copied] <= 0x7F) {
        buffer[copied] = char(text[copied]);
        ++copied;
    }
    buffer[copied] = 0;
    return ResolveEntity(buffer, copied, codePoint, mode, report);
}
