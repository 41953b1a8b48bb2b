/*
 * Reads script text one token at a time: getNextToken skips white space and comments, picks a
 * reader by the first character, and falls back to the punctuator table. The reader returns the
 * position after the token and leaves the rest in the engine: kind, code, text, line and column.
 * Names, numbers, strings and patterns are spelled byte by byte through append into one buffer
 * that grows as needed, so each token overwrites the one before. Once the engine's errorFlag is
 * set, further calls yield only end tokens. The caller passes each returned position back in,
 * since the line and column counters carry on from there.
 */
#include "zeph/ZeTokenizer.h"

#include "zeph/Zeph.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephTypeNumber.h"
#include "foundation/AsciiCase.h"

#include <cstring>
#include <string_view>

namespace {

// Lengths are kept with the texts: the tables are scanned for every token.
struct ReservedWord {
    // Must view a string literal: checkReservedWord compares with strcmp and relies on the NUL
    // after the word.
    std::string_view word;
    int32_t kind;
    int32_t code;
};

// Keywords, literal words and the future reserved words (which become identifiers with a
// warning). Only words of 2 to 12 lower-case letters are ever looked up.
constexpr ReservedWord kReservedWords[] = {
    {"break", tkKeyword, kwBreak},
    {"continue", tkKeyword, kwContinue},
    {"delete", tkKeyword, kwDelete},
    {"else", tkKeyword, kwElse},
    {"for", tkKeyword, kwFor},
    {"function", tkKeyword, kwFunction},
    {"if", tkKeyword, kwIf},
    {"in", tkKeyword, kwIn},
    {"new", tkKeyword, kwNew},
    {"return", tkKeyword, kwReturn},
    {"this", tkKeyword, kwThis},
    {"typeof", tkKeyword, kwTypeof},
    {"var", tkKeyword, kwVar},
    {"void", tkKeyword, kwVoid},
    {"while", tkKeyword, kwWhile},
    {"with", tkKeyword, kwWith},
    {"do", tkKeyword, kwDo},
    {"switch", tkKeyword, kwSwitch},
    {"case", tkKeyword, kwCase},
    {"default", tkKeyword, kwDefault},
    {"instanceof", tkKeyword, kwInstanceof},
    {"throw", tkKeyword, kwThrow},
    {"try", tkKeyword, kwTry},
    {"catch", tkKeyword, kwCatch},
    {"finally", tkKeyword, kwFinally},
    {"const", tkKeyword, kwConst},
    {"debugger", tkKeyword, kwDebugger},
    {"null", tkNull, kwNull},
    {"true", tkBoolean, kwTrue},
    {"false", tkBoolean, kwFalse},
    {"abstract", tkFutureReserved, 1},
    {"boolean", tkFutureReserved, 1},
    {"byte", tkFutureReserved, 1},
    {"char", tkFutureReserved, 1},
    {"class", tkFutureReserved, 1},
    {"double", tkFutureReserved, 1},
    {"enum", tkFutureReserved, 1},
    {"export", tkFutureReserved, 1},
    {"extends", tkFutureReserved, 1},
    {"final", tkFutureReserved, 1},
    {"float", tkFutureReserved, 1},
    {"goto", tkFutureReserved, 1},
    {"implements", tkFutureReserved, 1},
    {"import", tkFutureReserved, 1},
    {"int", tkFutureReserved, 1},
    {"interface", tkFutureReserved, 1},
    {"long", tkFutureReserved, 1},
    {"native", tkFutureReserved, 1},
    {"package", tkFutureReserved, 1},
    {"private", tkFutureReserved, 1},
    {"protected", tkFutureReserved, 1},
    {"public", tkFutureReserved, 1},
    {"short", tkFutureReserved, 1},
    {"static", tkFutureReserved, 1},
    {"super", tkFutureReserved, 1},
    {"synchronized", tkFutureReserved, 1},
    {"throws", tkFutureReserved, 1},
    {"transient", tkFutureReserved, 1},
    {"volatile", tkFutureReserved, 1},
};

struct PunctuatorText {
    std::string_view text;
    int32_t code;
};

// Longest first within each leading character, so the first match is the longest.
constexpr PunctuatorText kPunctuators[] = {
    {">>>=", pUShrAssign},
    {"===", pStrictEqual},
    {"!==", pStrictNotEqual},
    {"<<=", pShlAssign},
    {">>>", pUShr},
    {">>=", pShrAssign},
    {"/=", pDivAssign},
    {"<<", pShl},
    {"<=", pLessEqual},
    {">>", pShr},
    {">=", pGreaterEqual},
    {"&&", pAndAnd},
    {"&=", pAndAssign},
    {"||", pOrOr},
    {"|=", pOrAssign},
    {"++", pPlusPlus},
    {"+=", pPlusAssign},
    {"--", pMinusMinus},
    {"-=", pMinusAssign},
    {"==", pEqual},
    {"!=", pNotEqual},
    {"*=", pMulAssign},
    {"%=", pModAssign},
    {"^=", pXorAssign},
    {"..", pDotDot},
    {"::", pColonColon},
    {";", pSemicolon},
    {",", pComma},
    {"~", pTilde},
    {"?", pQuestion},
    {":", pColon},
    {"(", pLeftParen},
    {")", pRightParen},
    {"{", pLeftBrace},
    {"}", pRightBrace},
    {"[", pLeftBracket},
    {"]", pRightBracket},
    {".", pDot},
    {"/", pDiv},
    {"<", pLess},
    {">", pGreater},
    {"&", pAnd},
    {"|", pOr},
    {"+", pPlus},
    {"-", pMinus},
    {"=", pAssign},
    {"!", pNot},
    {"*", pMul},
    {"%", pMod},
    {"^", pXor},
    {"@", pAt},
};

bool IsHexDigit(char c) { return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool IsOctalDigit(char c) { return c >= '0' && c <= '7'; }

// The Latin-1 letters: ª, µ, º and the accented letters, × and ÷ not among them.
bool IsLatinLetter(unsigned char c) {
    return c == 0xAA || c == 0xB5 || c == 0xBA || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

// The cast matters where char is signed: a byte such as 0xE9 would be negative and miss the
// Latin-1 ranges.
bool IsIdentifierStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$' ||
           IsLatinLetter(static_cast<unsigned char>(c));
}

bool IsIdentifierPart(char c) { return IsIdentifierStart(c) || IsAsciiDigit(c); }

// The unit of a "\uXXXX" escape at p, or -1. Characters past Latin-1 reach the tokenizer in
// this form (from the page and from eval alike), so one outside a literal stands for itself.
int32_t UnicodeEscapeAt(const char* p) {
    // The tests run left to right, so p[1] is read only after a backslash and never past the
    // closing NUL. The pointer handed on is at the u, not at the first digit.
    if (p[0] != '\\' || p[1] != 'u' || !hexEscapeOK(p + 1, 4)) return -1;
    int32_t unit = 0;
    for (int i = 2; i < 6; ++i) unit = unit * 16 + hexToInt(p[i]);
    return unit;
}

// White space beyond ASCII: the no-break space, the space separators (the Mongolian vowel
// separator among them, as Unicode classed it when the language was written) and the byte order mark.
bool IsWideSpace(int32_t unit) {
    // False for -1, so getNextToken can pass the result of UnicodeEscapeAt without testing it
    // first.
    return unit == 0xA0 || unit == 0x1680 || unit == 0x180E || (unit >= 0x2000 && unit <= 0x200A) || unit == 0x202F || unit == 0x205F ||
           unit == 0x3000 || unit == 0xFEFF;
}

// A unit that may stand in an identifier as an escape or a character past Latin-1: letters
// and digits of any script. Past Latin-1 every unit that is no space, separator or
// punctuation of the general blocks is taken.
bool IsIdentifierUnit(int32_t unit, bool start) {
    if (unit < 0x80) return start ? IsIdentifierStart(char(unit)) : IsIdentifierPart(char(unit));
    if (unit <= 0xFF) return IsLatinLetter(static_cast<unsigned char>(unit));
    // Surrogate halves (0xD800 to 0xDFFF) are refused too, so a character written as a pair of
    // escapes cannot be part of a name.
    return !IsWideSpace(unit) && unit != 0x2028 && unit != 0x2029 && !(unit >= 0x2010 && unit <= 0x205F) &&
           !(unit >= 0x3000 && unit <= 0x3003) && !(unit >= 0xD800 && unit <= 0xDFFF) && unit != 0xFFFE &&
           unit != 0xFFFF;
}

}  // namespace

// The list may be null, and then nothing is recorded. Only the pointer is kept, so a list that is
// given must outlive the tokenizer.
ZeTokenizer::ZeTokenizer(Zeph& engine, std::vector<ZeDiagnostic>* diagnostics, bool report)
    : mEngine(engine), mDiagnostics(diagnostics), mReport(report) {}

void ZeTokenizer::record(bool isWarning, int32_t code, const char* name) {
    if (!mDiagnostics) return;
    ZeDiagnostic d;
    d.warning = isWarning;
    d.code = code;
    // Keeps a missing name apart from an empty one, as both are stored as an empty string.
    d.hasName = name != nullptr;
    d.name = name ? name : "";
    // The range begins at the token before the one being read and ends at the current position. In
    // "a #" at the start of a line, the error at # is recorded from column 0 to column 2.
    d.startLine = mEngine.prevTokenStartLine;
    d.startColumn = mEngine.prevTokenStartColumn;
    d.endLine = mEngine.currentLine;
    d.endColumn = mEngine.currentColumn;
    mDiagnostics->push_back(std::move(d));
}

void ZeTokenizer::parseError(int32_t code, const char* name) {
    if (mEngine.errorFlag) return;  // the first error stops the descent; nothing after it is reported
    record(false, code, name);
    // The diagnostic is recorded either way. Without reporting, setting the flag here is what
    // makes getNextToken answer with end tokens from then on.
    if (mReport)
        ZephErrors::messageParseError(code, name);
    else
        mEngine.errorFlag = 1;
}

// Unlike parseError, this does not look at errorFlag or set it, so the token goes on being read.
void ZeTokenizer::warning(int32_t code, const char* name) {
    record(true, code, name);
    if (mReport) ZephErrors::messageRuntimeWarning(code, name);
}

// Makes index `needed` valid in the token buffer. True means failure and the token must be given
// up; false means there is room. With a size of 256, index 255 fits and index 256 doubles the
// buffer to 512.
bool ZeTokenizer::tokenTooLong(int32_t needed) {
    if (mEngine.tokenTextSize > needed) return false;
    int32_t size = mEngine.tokenTextSize;
    while (size <= needed) {
        // A size of 0 would double to 0 for ever. The limit is tested before doubling, so the
        // final size may pass kMaxTokenBuffer but stays below twice that.
        if (size >= kMaxTokenBuffer || size == 0) {
            parseError(2);
            return true;
        }
        size *= 2;
    }
    char* grown = ZephMemory::allocChar(size);
    // The old buffer is still in place at this point, so tokenText stays valid after a failed
    // allocation.
    if (!grown) return true;  // the allocator has raised runtime error 1
    // The whole buffer is copied rather than a string, because a regular expression token has a
    // NUL between its pattern and its flags.
    std::memcpy(grown, mEngine.tokenText, size_t(mEngine.tokenTextSize));
    // Growth moves the text, so a pointer into tokenText must not be held across a call to append.
    ZephMemory::freeChar(mEngine.tokenText);
    mEngine.tokenText = grown;
    mEngine.tokenTextSize = size;
    return false;
}

// On failure the length and the text are unchanged and the caller returns at once. On success the
// text is terminated after each byte, so a half-read token can be passed to parseError or warning
// as it stands.
bool ZeTokenizer::append(int32_t& length, char byte) {
    // Room for the byte and the terminating NUL.
    if (tokenTooLong(length + 1)) return false;
    mEngine.tokenText[length++] = byte;
    mEngine.tokenText[length] = 0;
    return true;
}

void ZeTokenizer::newLine() {
    // getNextToken clears this on entry, so it tells whether a line break lies between the
    // previous token and this one. parseAutomaticSemicolon depends on it.
    mEngine.newlineBefore = 1;
    ++mEngine.currentLine;
    mEngine.currentColumn = 0;
}

const char* ZeTokenizer::skipSingleLineComment(const char* p) {
    // The line break itself is left unread, so that the main loop counts the line and sets
    // newlineBefore.
    while (*p && *p != '\n' && *p != '\r') {
        ++p;
        ++mEngine.currentColumn;
    }
    return p;
}

// The caller decides with regExpAllowed what a slash means, as the text alone cannot tell: it
// divides after an operand and opens a pattern where an expression may begin.
const char* ZeTokenizer::getNextToken(const char* p, bool regExpAllowed) {
    Zeph& e = mEngine;
    e.prevTokenStartLine = e.tokenStartLine;
    e.prevTokenStartColumn = e.tokenStartColumn;
    // Taken before white space and comments are skipped, so this is the place where the previous
    // token ended.
    e.tokenStartLine = e.currentLine;
    e.tokenStartColumn = e.currentColumn;
    e.newlineBefore = 0;
    if (e.tokenText) e.tokenText[0] = 0;
    // The position is not advanced, so repeated calls keep giving the end token while the parser
    // unwinds.
    if (e.errorFlag || !e.tokenText) {
        e.tokenKind = tkEnd;
        return p;
    }
    for (;;) {
        const char c = *p;
        switch (c) {
            case 0: e.tokenKind = tkEnd; return p;
            case '\t':
            case '\v':
            case '\f':
            case ' ':
            case '\xA0':
                ++p;
                ++e.currentColumn;
                continue;
            case '\\': {
                // A character past Latin-1 between tokens: white space, a line terminator, or the
                // start of an identifier.
                const int32_t unit = UnicodeEscapeAt(p);
                if (IsWideSpace(unit)) {
                    p += 6;
                    e.currentColumn += 6;
                    continue;
                }
                if (unit == 0x2028 || unit == 0x2029) {
                    p += 6;
                    newLine();
                    continue;
                }
                // The reader is given the backslash itself and decodes the escape again. An escape
                // that cannot start a name, or a lone backslash, falls through to the illegal
                // character error below.
                if (unit >= 0 && IsIdentifierUnit(unit, true)) return getIdentifierOrReservedWord(p);
                break;
            }
            case '\n':
                ++p;
                newLine();
                continue;
            case '\r':
                ++p;
                // CR LF is a single line break and must count one line.
                if (*p == '\n') ++p;
                newLine();
                continue;
            case '/':
                // Comments are tested before patterns, so // is never an empty regular expression.
                if (p[1] == '/') {
                    p = skipSingleLineComment(p);
                    continue;
                }
                if (p[1] == '*') {
                    p += 2;
                    e.currentColumn += 2;
                    // An unclosed comment runs to the end of the text without an error.
                    while (*p && !(p[0] == '*' && p[1] == '/')) {
                        // A line break inside a block comment goes through newLine as well, so it
                        // also permits an automatic semicolon after the comment.
                        if (*p == '\n' || *p == '\r') {
                            if (p[0] == '\r' && p[1] == '\n') ++p;
                            ++p;
                            newLine();
                        } else {
                            ++p;
                            ++e.currentColumn;
                        }
                    }
                    // Zero here means the text ran out, and stepping on would pass its end.
                    if (*p) {
                        p += 2;
                        e.currentColumn += 2;
                    }
                    continue;
                }
                // Tested before the punctuators, so where a pattern is allowed /=a/ is a pattern
                // and not a divide-assign.
                if (regExpAllowed) {
                    ++p;
                    ++e.currentColumn;
                    return getRegExpLiteral(p);
                }
                break;
            case '<':
                // The HTML comment opener hides the rest of its line, just as // does.
                if (p[1] == '!' && p[2] == '-' && p[3] == '-') {
                    p = skipSingleLineComment(p);
                    continue;
                }
                break;
            case '"':
            case '\'': ++e.currentColumn; return getStringLiteral(p + 1, c);
            case '.':
                // .5 is a number, while a dot before anything else is left to the punctuator
                // table. The position stays on the dot so the reader can supply the leading zero.
                if (IsAsciiDigit(p[1])) return getNumericLiteral(p);
                break;
            default:
                if (IsAsciiDigit(c)) return getNumericLiteral(p);
                if (IsIdentifierStart(c)) return getIdentifierOrReservedWord(p);
                break;
        }
        for (const PunctuatorText& punctuator : kPunctuators) {
            const size_t n = punctuator.text.size();
            // strncmp stops at the NUL, so a punctuator longer than the remaining text is compared
            // without reading past the end.
            if (std::strncmp(p, punctuator.text.data(), n) == 0) {
                e.tokenKind = tkPunctuator;
                e.tokenCode = punctuator.code;
                e.currentColumn += int32_t(n);
                return p + n;
            }
        }
        const char text[2] = {c, 0};
        parseError(1, text);
        e.tokenKind = tkEnd;
        return p;
    }
}

// Expects p at a character or escape that may start a name. The loop itself would take a leading
// digit, so getNextToken has to check first.
const char* ZeTokenizer::getIdentifierOrReservedWord(const char* p) {
    Zeph& e = mEngine;
    int32_t length = 0;
    bool lowerOnly = true;
    for (;;) {
        if (IsIdentifierPart(*p)) {
            // A capital, digit, $, _ or accented letter rules out a reserved word and saves the
            // table scan.
            if (*p < 'a' || *p > 'z') lowerOnly = false;
            if (!append(length, *p)) return p;
            ++p;
            ++e.currentColumn;
            continue;
        }
        // An escape (or a character past Latin-1) is the character it stands for: a byte up to
        // 255, else the "\uXXXX" form property names have. A word with an escape is no keyword.
        const int32_t unit = UnicodeEscapeAt(p);
        // An escape that does not fit ends the name before its backslash, which the next call to
        // getNextToken then meets.
        if (unit < 0 || !IsIdentifierUnit(unit, length == 0)) break;
        lowerOnly = false;
        if (unit <= 0xFF) {
            if (!append(length, char(unit))) return p;
        } else {
            static const char kHex[] = "0123456789ABCDEF";
            const char form[6] = {
                '\\', 'u', kHex[(unit >> 12) & 15], kHex[(unit >> 8) & 15], kHex[(unit >> 4) & 15], kHex[unit & 15]};
            for (char byte : form) {
                if (!append(length, byte)) return p;
            }
        }
        p += 6;
        e.currentColumn += 6;
    }
    e.tokenKind = tkIdentifier;
    if (lowerOnly && length >= 2 && length <= 12) {
        // Leaves the kind as tkIdentifier when no row matches.
        checkReservedWord(length);
        // `class` gives warning 9 and goes on as an ordinary name with its text intact.
        if (e.tokenKind == tkFutureReserved) {
            warning(9, e.tokenText);
            e.tokenKind = tkIdentifier;
        }
    }
    return p;
}

void ZeTokenizer::checkReservedWord(int32_t length) {
    for (const ReservedWord& row : kReservedWords) {
        if (row.word.size() == size_t(length) && std::strcmp(row.word.data(), mEngine.tokenText) == 0) {
            mEngine.tokenKind = row.kind;
            mEngine.tokenCode = row.code;
            return;
        }
    }
}

// Only collects and classifies the digits: the text is kept for a later conversion and tokenCode
// says which radix applies.
const char* ZeTokenizer::getNumericLiteral(const char* p) {
    Zeph& e = mEngine;
    e.tokenKind = tkNumber;
    int32_t length = 0;
    auto take = [&](char c) {
        ++p;
        ++e.currentColumn;
        return append(length, c);
    };
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        e.tokenCode = nrHexadecimal;
        // The second call sees the position the first one moved, so this stores the 0 and then the
        // x.
        if (!take(p[0]) || !take(p[0])) return p;
        if (!IsHexDigit(*p)) {
            parseError(4, e.tokenText);
            return p;
        }
        while (IsHexDigit(*p)) {
            if (!take(*p)) return p;
        }
        return p;
    }
    e.tokenCode = nrDecimal;
    // Only a 0 followed by digits is octal: 0, 0.5, 0e1 and 0E+0 are decimal literals.
    if (p[0] == '0' && IsAsciiDigit(p[1])) {
        e.tokenCode = nrOctal;
        bool decimal = false;
        while (IsAsciiDigit(*p)) {
            // One 8 or 9 anywhere makes the whole run decimal: 017 stays octal, 019 does not.
            if (*p == '8' || *p == '9') decimal = true;
            if (!take(*p)) return p;
        }
        if (!decimal) return p;
        // 08 and 019 are decimal and may go on with a fraction or an exponent.
        e.tokenCode = nrDecimal;
        warning(6, e.tokenText);
    }
    // Stores .5 as 0.5. The zero is not in the source, so append is used and neither position nor
    // column moves.
    if (*p == '.' && length == 0 && !append(length, '0')) return p;
    while (IsAsciiDigit(*p)) {
        if (!take(*p)) return p;
    }
    if (*p == '.') {
        if (!take('.')) return p;
        // Fills in the digit missing after the point: 5. becomes 5.0 and 5.e3 becomes 5.0e3.
        if (!IsAsciiDigit(*p) && !append(length, '0')) return p;
        while (IsAsciiDigit(*p)) {
            if (!take(*p)) return p;
        }
    }
    if (*p == 'e' || *p == 'E') {
        if (!take(*p)) return p;
        if (*p == '+' || *p == '-') {
            if (!take(*p)) return p;
        }
        // An exponent needs a digit, so 1e and 1e+ are errors.
        if (!IsAsciiDigit(*p)) {
            parseError(7, e.tokenText);
            return p;
        }
        while (IsAsciiDigit(*p)) {
            if (!take(*p)) return p;
        }
    }
    return p;
}

// Expects p just after the opening quote. Escapes are checked but kept as written, while
// tokenStringLength gets the number of characters they stand for: a\x41\n fills seven bytes and
// counts three.
const char* ZeTokenizer::getStringLiteral(const char* p, char quote) {
    Zeph& e = mEngine;
    e.tokenKind = tkString;
    int32_t length = 0;
    int32_t count = 0;
    // Copies n bytes without looking for the end of the text, so an escape's full width must have
    // been checked beforehand.
    auto take = [&](int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            if (!append(length, *p)) return false;
            ++p;
            ++e.currentColumn;
        }
        return true;
    };
    for (;;) {
        const char c = *p;
        if (c == quote) {
            ++p;
            ++e.currentColumn;
            e.tokenStringLength = count;
            return p;
        }
        if (c == 0 || c == '\n' || c == '\r') {
            parseError(3);
            return p;
        }
        if (c != '\\') {
            if (!take(1)) return p;
            ++count;
            continue;
        }
        const char n = p[1];
        if (n == 0) {
            parseError(3);
            return p + 1;
        }
        if (n == '\n' || n == '\r') {
            // A line continuation: nothing is kept and the line count advances.
            p += 2;
            if ((n == '\n' && *p == '\r') || (n == '\r' && *p == '\n')) ++p;
            // newLine is not used, because newlineBefore speaks of breaks ahead of the token and
            // one inside the string must not set it.
            ++e.currentLine;
            e.currentColumn = 0;
            continue;
        }
        // Two bytes cover simple escapes, among them \" and \\, so an escaped quote is taken here
        // and never tested as the closing one.
        int32_t width = 2;
        if (n == 'u') {
            if (!hexEscapeOK(p + 1, 4)) {
                parseError(5);
                return p;
            }
            width = 6;
        } else if (n == 'x') {
            if (!hexEscapeOK(p + 1, 2)) {
                parseError(4);
                return p;
            }
            width = 4;
        } else if (n >= '0' && n <= '3') {
            // Three octal digits fit only after 0 to 3, as \377 is 255 and \400 would be 256. So
            // \400 is read as \40 followed by a plain 0, two characters.
            if (IsOctalDigit(p[2])) width = IsOctalDigit(p[3]) ? 4 : 3;
        } else if (n >= '4' && n <= '7') {
            if (IsOctalDigit(p[2])) width = 3;
        }
        if (!take(width)) return p;
        ++count;
    }
}

const char* ZeTokenizer::getRegExpLiteral(const char* p) {
    Zeph& e = mEngine;
    e.tokenKind = tkRegExp;
    int32_t length = 0;
    for (;;) {
        const char c = *p;
        if (c == 0 || c == '\n' || c == '\r') {
            parseError(8);
            return p;
        }
        // Brackets are not tracked, so a slash inside a character class also ends the pattern
        // unless it is escaped.
        if (c == '/') break;
        if (c == '\\') {
            const char n = p[1];
            if (n == 0 || n == '\n' || n == '\r') {
                parseError(8);
                return p;
            }
            // The backslash is kept and the byte after it is appended below without being tested,
            // so a\/b keeps all four bytes and does not end at its slash.
            if (!append(length, c)) return p;
            ++p;
            ++e.currentColumn;
        }
        if (!append(length, *p)) return p;
        ++p;
        ++e.currentColumn;
    }
    ++p;
    ++e.currentColumn;
    // Pattern, NUL, flags, NUL.
    if (tokenTooLong(length + 1)) return p;
    // Steps over the NUL that ended the pattern. /ab/gi is stored as a, b, NUL, g, i, NUL with the
    // flags at offset 3.
    ++length;
    e.tokenText[length] = 0;
    // An offset rather than a pointer, since appending the flags may move the buffer.
    e.tokenFlagsOffset = length;
    // Any run of name characters is taken; whether they are valid flags is not decided here.
    while (IsIdentifierPart(*p)) {
        if (!append(length, *p)) return p;
        ++p;
        ++e.currentColumn;
    }
    return p;
}

// Works on the token already read, with p just after it, and ends a statement there.
const char* ZeTokenizer::parseAutomaticSemicolon(const char* p, bool alwaysInsert) {
    Zeph& e = mEngine;
    if (e.errorFlag) return p;
    // A real semicolon is consumed, and a pattern may follow since a new statement begins.
    if (e.tokenKind == tkPunctuator && e.tokenCode == pSemicolon) return getNextToken(p, true);
    // An implied semicolon consumes nothing: the current token stays and begins what follows. With
    // alwaysInsert false, "a b" on one line reaches error 13, while a line break between the two
    // does not.
    if (e.newlineBefore || alwaysInsert || e.tokenKind == tkEnd ||
        (e.tokenKind == tkPunctuator && e.tokenCode == pRightBrace))
        return p;
    parseError(13);
    return p;
}
