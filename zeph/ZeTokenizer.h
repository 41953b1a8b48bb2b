#pragma once

// The tokenizer: reads one token at a time from NUL-terminated 8-bit script text into the
// engine's token state (Zeph::tokenText, tokenKind, tokenCode and the positions). There is no
// token list: the parser asks for the next token and never looks further ahead than the
// current one, so error positions are those of a one-token-lookahead reader.
//
// Problems are reported at once through ZephErrors and also appended to a diagnostics list
// when one is given, so a parse that is cached can report the same problems again, at the
// same positions, each time its text is checked.

#include "zeph/Forward.h"

#include <cstdint>
#include <string>
#include <vector>

enum ZeTokenKind : int32_t {
    tkEnd = 0,
    tkIdentifier = 1,
    tkPunctuator = 2,
    tkNumber = 3,
    tkString = 4,
    tkKeyword = 5,
    tkFutureReserved = 6,  // never left as the current token: becomes tkIdentifier
    tkNull = 7,
    tkBoolean = 8,
    tkRegExp = 9,
};

// Keyword and literal-word codes (tokenCode of tkKeyword, tkNull, tkBoolean).
enum ZeKeyword : int32_t {
    kwBreak = 2,
    kwContinue = 3,
    kwDelete = 4,
    kwElse = 5,
    kwFalse = 6,
    kwFor = 7,
    kwFunction = 8,
    kwIf = 9,
    kwIn = 10,
    kwNew = 11,
    kwNull = 12,
    kwReturn = 13,
    kwThis = 14,
    kwTrue = 15,
    kwTypeof = 16,
    kwVar = 17,
    kwVoid = 18,
    kwWhile = 19,
    kwWith = 20,
    kwDo = 21,
    kwSwitch = 22,
    kwCase = 23,
    kwDefault = 24,
    kwInstanceof = 25,
    kwThrow = 26,
    kwTry = 27,
    kwCatch = 28,
    kwFinally = 29,
    kwConst = 30,
    kwDebugger = 31,
};

// Punctuator codes (tokenCode of tkPunctuator).
enum ZePunctuator : int32_t {
    pSemicolon = 100,
    pComma,
    pTilde,
    pQuestion,
    pColon,
    pLeftParen,
    pRightParen,
    pLeftBrace,
    pRightBrace,
    pLeftBracket,
    pRightBracket,
    pDot,
    pDivAssign,
    pDiv,
    pShlAssign,
    pShl,
    pLessEqual,
    pLess,
    pUShrAssign,
    pUShr,
    pShrAssign,
    pShr,
    pGreaterEqual,
    pGreater,
    pAndAnd,
    pAndAssign,
    pAnd,
    pOrOr,
    pOrAssign,
    pOr,
    pPlusPlus,
    pPlusAssign,
    pPlus,
    pMinusMinus,
    pMinusAssign,
    pMinus,
    pEqual,
    pAssign,
    pNotEqual,
    pNot,
    pMulAssign,
    pMul,
    pModAssign,
    pMod,
    pXorAssign,
    pXor,
    pStrictEqual,
    pStrictNotEqual,
    pDotDot,
    pAt,
    pColonColon,
};
static_assert(pColonColon == 150, "punctuator codes run from 100 to 150");

// Radix codes of numeric literals (tokenCode of tkNumber).
enum ZeNumberRadix : int32_t {
    nrDecimal = 200,
    nrOctal = 201,
    nrHexadecimal = 202,
};

// One parse error or warning as it was reported, with the four positions of the report
// (lines counted from the start of the text).
struct ZeDiagnostic {
    bool warning = false;
    int32_t code = 0;
    bool hasName = false;
    std::string name;
    int32_t startLine = 0;
    int32_t startColumn = 0;
    int32_t endLine = 0;
    int32_t endColumn = 0;
};

class ZeTokenizer {
public:
    // Tokens longer than this are parse error 2. The buffer doubles as a token needs it:
    // pages carry string literals of megabytes (embedded data), so the bound only keeps the
    // sizes inside 32 bits.
    static constexpr int32_t kMaxTokenBuffer = 0x40000000;

    // With report false problems are only recorded (the error flag is still set), for a
    // text read again after it was checked.
    ZeTokenizer(Zeph& engine, std::vector<ZeDiagnostic>* diagnostics, bool report = true);

    // Reads the token at position into the engine's token state and answers the position
    // after it. With the error flag set it answers at once, leaving the end token.
    const char* getNextToken(const char* position, bool regExpAllowed);
    const char* getIdentifierOrReservedWord(const char* position);
    const char* getNumericLiteral(const char* position);
    const char* getStringLiteral(const char* position, char quote);
    const char* getRegExpLiteral(const char* position);
    void checkReservedWord(int32_t length);
    // False when tokenText can hold needed bytes (growing it); true when the token is cut.
    bool tokenTooLong(int32_t needed);
    const char* skipSingleLineComment(const char* position);
    // Ends a statement: consumes `;`, or accepts a line break before the current token, `}`,
    // the end of the text or alwaysInsert; otherwise parse error 13.
    const char* parseAutomaticSemicolon(const char* position, bool alwaysInsert);

    // Reports through ZephErrors and records the report.
    void parseError(int32_t code, const char* name = nullptr);
    void warning(int32_t code, const char* name = nullptr);

private:
    bool append(int32_t& length, char byte);
    void newLine();
    void record(bool isWarning, int32_t code, const char* name);

    Zeph& mEngine;
    std::vector<ZeDiagnostic>* mDiagnostics;  // not owned; may be null
    bool mReport;
};
