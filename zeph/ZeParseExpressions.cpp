/*
 * Turns source text into tree nodes by recursive descent, and offers a quicker second route that
 * reads plain data literals straight into values without a tree. The methods share one current
 * token held in the engine: p points just past it, and next() replaces it, so its text or number
 * must be copied out first. Nodes come back through out and the new position as the result, while
 * failure travels through the engine's error flag, so callers test failed() before they use a
 * node. Nested constructs go through enter() and leave(), which bound the recursion. The data
 * route gives up on unusual input and, unless the error is fatal, clears the error state so that
 * the same text can be parsed in full.
 */
#include "zeph/ZeParser.h"

// The parser's expressions, from the comma operator down to literals and function
// expressions; statements and the tree cache are in ZeParser.cpp.

#include "zeph/Zeph.h"
#include "zeph/ZephArray.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephTypeNumber.h"
#include "zeph/ZephTypeObject.h"
#include "zeph/ZephTypeString.h"

#include <algorithm>
#include <cstring>

namespace {

// Binary precedence levels, loosest first; each lists its operators.
struct BinaryLevel {
    // Unused places are zero, and parseBinary stops at the first zero. The relational level fills
    // all six places, so a seventh operator on a level needs a larger array.
    int32_t ops[6];
};

// The index in this table is the level number parseBinary works with, from 0 for || to 9 for * /
// %. Moving a row changes how tightly its operators bind.
constexpr BinaryLevel kLevels[] = {
    {{pOrOr}},
    {{pAndAnd}},
    {{pOr}},
    {{pXor}},
    {{pAnd}},
    {{pEqual, pNotEqual, pStrictEqual, pStrictNotEqual}},
    {{pLess, pGreater, pLessEqual, pGreaterEqual, -kwInstanceof, -kwIn}},  // negative: keywords
    {{pShl, pShr, pUShr}},
    {{pPlus, pMinus}},
    {{pMul, pDiv, pMod}},
};
constexpr int kLevelCount = int(sizeof(kLevels) / sizeof(kLevels[0]));

// Asked once the left side has been read. A compound operator missing from this list would stay
// behind as an unread token and end the expression there.
bool IsAssignmentOperator(int32_t code) {
    switch (code) {
        case pAssign:
        case pMulAssign:
        case pDivAssign:
        case pModAssign:
        case pPlusAssign:
        case pMinusAssign:
        case pShlAssign:
        case pShrAssign:
        case pUShrAssign:
        case pAndAssign:
        case pXorAssign:
        case pOrAssign: return true;
        default: return false;
    }
}

// The value of the current number token, read in its radix.
double NumberTokenValue(const Zeph& e) {
    // Token codes other than the two radix codes are read as decimal, so the caller must already
    // know that the current token is a number.
    if (e.tokenCode == nrOctal) return ZephTypeNumber::octChar2Number(e.tokenText);
    if (e.tokenCode == nrHexadecimal) return ZephTypeNumber::hexChar2Number(e.tokenText);
    return ZephTypeNumber::decChar2Number(e.tokenText);
}

}  // namespace

// A lone expression is returned as it is, and a Comma node appears from two operands on: `a, b, c`
// becomes one node with a list of three, not a nested pair. Just the first operand gets
// inCondition, the later ones are read without it.
const char* ZeParser::parseExpression(const char* p, ZeNode*& out, bool allowIn, bool inCondition) {
    out = nullptr;
    ZeNode* first = nullptr;
    p = parseAssignmentExpression(p, first, allowIn, inCondition);
    if (failed() || !isPunct(pComma)) {
        out = first;
        return p;
    }
    ZeNode* comma = node(ZeNodeKind::Comma);
    comma->list.push_back(first);
    while (!failed() && isPunct(pComma)) {
        p = next(p, true);
        ZeNode* item = nullptr;
        p = parseAssignmentExpression(p, item, allowIn, false);
        comma->list.push_back(item);
    }
    if (failed()) return p;
    finish(comma);
    out = comma;
    return p;
}

// The left side is read as a full conditional expression before it is known whether an assignment
// follows. Whether it can be assigned to is not checked here.
const char* ZeParser::parseAssignmentExpression(const char* p, ZeNode*& out, bool allowIn, bool inCondition) {
    out = nullptr;
    if (failed() || !enter()) return p;
    ZeNode* left = nullptr;
    p = parseConditionalExpression(p, left, allowIn);
    if (!failed() && mEngine.tokenKind == tkPunctuator && IsAssignmentOperator(mEngine.tokenCode)) {
        ZeNode* n = node(ZeNodeKind::Assign);
        n->op = mEngine.tokenCode;
        n->a = left;
        // Warns of a plain `=` in a test, as in `if (a = b)`. With doubled parentheses, `if ((a =
        // b))`, the inner expression is read with inCondition false, so the extra pair silences
        // the warning.
        if (n->op == pAssign && inCondition) mTokenizer.warning(8);
        p = next(p, true);
        // Recursing for the right side makes assignment group from the right: `a = b = c` becomes
        // a = (b = c).
        p = parseAssignmentExpression(p, n->b, allowIn, false);
        if (!failed()) {
            finish(n);
            out = n;
        }
    } else {
        out = left;
    }
    leave();
    return p;
}

const char* ZeParser::parseConditionalExpression(const char* p, ZeNode*& out, bool allowIn) {
    p = parseBinary(p, out, 0, allowIn);
    if (failed() || !isPunct(pQuestion)) return p;
    ZeNode* n = node(ZeNodeKind::Conditional);
    n->a = out;
    p = next(p, true);
    // The middle operand is enclosed by `?` and `:`, so `in` is allowed there even in a for
    // header. The last operand has no such closing mark and keeps the caller's allowIn.
    p = parseAssignmentExpression(p, n->b, true, false);
    if (failed()) return p;
    if (!isPunct(pColon)) {
        mTokenizer.parseError(14);
        return p;
    }
    p = next(p, true);
    p = parseAssignmentExpression(p, n->c, allowIn, false);
    if (failed()) return p;
    finish(n);
    out = n;
    return p;
}

// Reads one level of binary operators by first reading an operand from the next tighter level,
// then folding operators of its own level in a loop. The loop makes them group from the left: for
// `a - b - c`, out is a, then (a - b), then ((a - b) - c). In `a + b * c` the right operand of +
// is read one level tighter and so takes `b * c` whole.
const char* ZeParser::parseBinary(const char* p, ZeNode*& out, int level, bool allowIn) {
    // Level 10 lies past the table: no binary operators are left and the operand is a unary
    // expression.
    if (level == kLevelCount) return parseUnaryExpression(p, out);
    p = parseBinary(p, out, level + 1, allowIn);
    for (;;) {
        if (failed()) return p;
        int32_t op = 0;
        for (int32_t candidate : kLevels[level].ops) {
            if (candidate == 0) break;
            // Keyword operators are stored negated, so the sign tells which token kind to compare
            // with. The negative code also goes into the node's op and keeps `in` and `instanceof`
            // apart from punctuators.
            if (candidate > 0 ? isPunct(candidate) : isKeyword(-candidate)) {
                op = candidate;
                break;
            }
        }
        // With allowIn false, `in` is left as the current token, so that parseForStatement can
        // find it and recognise a for-in loop.
        if (op == 0 || (op == -kwIn && !allowIn)) return p;
        ZeNodeKind kind = ZeNodeKind::Binary;
        if (op == pOrOr)
            kind = ZeNodeKind::LogicalOr;
        else if (op == pAndAnd)
            kind = ZeNodeKind::LogicalAnd;
        ZeNode* n = node(kind);
        n->op = op;
        n->a = out;
        p = next(p, true);
        p = parseBinary(p, n->b, level + 1, allowIn);
        if (failed()) return p;
        finish(n);
        out = n;
    }
}

const char* ZeParser::parseUnaryExpression(const char* p, ZeNode*& out) {
    out = nullptr;
    if (failed() || !enter()) return p;
    // Kind and code are copied because next() overwrites them before the node is complete.
    const int32_t kind = mEngine.tokenKind;
    const int32_t code = mEngine.tokenCode;
    bool unary = false;
    if (kind == tkKeyword && (code == kwDelete || code == kwVoid || code == kwTypeof)) unary = true;
    if (kind == tkPunctuator &&
        (code == pPlusPlus || code == pMinusMinus || code == pPlus || code == pMinus || code == pTilde || code == pNot))
        unary = true;
    // Tested before the ordinary unary case, which would take `--` as a prefix operator. A loop
    // such as `while (n-->0)` does not come here: the `--` follows an operand on the same line, so
    // parsePostfixExpression has already taken it.
    if (kind == tkPunctuator && code == pMinusMinus && *p == '>') {
        // `-->` closes an HTML comment: the rest of the line is skipped and the statement ends.
        mTokenizer.warning(5);
        // The `>` is stepped over by hand rather than by the tokenizer, so its column is counted
        // by hand as well.
        p = mTokenizer.skipSingleLineComment(p + 1);
        ++mEngine.currentColumn;
        ZeNode* n = node(ZeNodeKind::CommentClose);
        p = next(p, true);
        finish(n);
        out = n;
    } else if (unary) {
        ZeNode* n = node((code == pPlusPlus || code == pMinusMinus) ? ZeNodeKind::Prefix : ZeNodeKind::Unary);
        n->op = kind == tkKeyword ? -code : code;
        p = next(p, true);
        // The operand is another unary expression, which allows chains such as `!-x`. It ends
        // before a binary operator, so `typeof a + b` is (typeof a) + b.
        p = parseUnaryExpression(p, n->a);
        if (!failed()) {
            finish(n);
            out = n;
        }
    } else {
        p = parsePostfixExpression(p, out);
    }
    leave();
    return p;
}

const char* ZeParser::parsePostfixExpression(const char* p, ZeNode*& out) {
    p = parseLeftHandSideExpression(p, out);
    if (failed()) return p;
    // A line break before `++` or `--` keeps it from being a postfix operator. In `a`, newline,
    // `++b`, the operator belongs to b.
    if ((isPunct(pPlusPlus) || isPunct(pMinusMinus)) && !mEngine.newlineBefore) {
        ZeNode* n = node(ZeNodeKind::Postfix);
        n->op = mEngine.tokenCode;
        n->a = out;
        p = next(p, false);
        finish(n);
        out = n;
    }
    return p;
}

// Calls are taken here and not in parseMemberExpression, which also reads the operand of `new`.
// Otherwise `new a.b(c)` would call a.b(c) first and leave `new` without its arguments.
const char* ZeParser::parseLeftHandSideExpression(const char* p, ZeNode*& out) {
    p = parseMemberExpression(p, out);
    if (failed() || !isPunct(pLeftParen)) return p;
    return parseMemberChain(p, out, true);
}

// Wraps out in one node per suffix, so the latest suffix is the outermost: `a.b[c](d)` becomes a
// Call on an Index on a Member on a. With calls false it stops at `(` and leaves the parenthesis
// to the caller.
const char* ZeParser::parseMemberChain(const char* p, ZeNode*& out, bool calls) {
    for (;;) {
        if (failed()) return p;
        if (isPunct(pDot)) {
            p = next(p, false);
            // The name after a dot must be an identifier token; a token of another kind, a keyword
            // included, raises error 9.
            if (mEngine.tokenKind != tkIdentifier) {
                mTokenizer.parseError(9);
                return p;
            }
            ZeNode* n = node(ZeNodeKind::Member);
            n->a = out;
            n->text = mEngine.tokenText;
            p = next(p, false);
            finish(n);
            out = n;
        } else if (isPunct(pLeftBracket)) {
            ZeNode* n = node(ZeNodeKind::Index);
            n->a = out;
            p = next(p, true);
            p = parseExpression(p, n->b, true, false);
            if (failed()) return p;
            if (!isPunct(pRightBracket)) {
                mTokenizer.parseError(16);
                return p;
            }
            p = next(p, false);
            finish(n);
            out = n;
        } else if (calls && isPunct(pLeftParen)) {
            ZeNode* n = node(ZeNodeKind::Call);
            n->a = out;
            p = parseArguments(p, n->list);
            if (failed()) return p;
            finish(n);
            out = n;
        } else {
            return p;
        }
    }
}

// Expects `(` as the current token and leaves the token after `)` as the current one. A comma must
// be followed by another argument: in `f(a,)` the `)` is then read as an expression and raises
// error 15.
const char* ZeParser::parseArguments(const char* p, std::vector<ZeNode*>& arguments) {
    if (!isPunct(pLeftParen)) {
        mTokenizer.parseError(10);
        return p;
    }
    p = next(p, true);
    if (isPunct(pRightParen)) return next(p, false);
    for (;;) {
        ZeNode* argument = nullptr;
        p = parseAssignmentExpression(p, argument, true, false);
        if (failed()) return p;
        arguments.push_back(argument);
        if (isPunct(pRightParen)) return next(p, false);
        if (!isPunct(pComma)) {
            mTokenizer.parseError(11);
            return p;
        }
        p = next(p, true);
    }
}

const char* ZeParser::parseMemberExpression(const char* p, ZeNode*& out) {
    out = nullptr;
    if (failed() || !enter()) return p;
    Zeph& e = mEngine;
    ZeNode* n = nullptr;
    switch (e.tokenKind) {
        case tkIdentifier:
            n = node(ZeNodeKind::Identifier);
            n->text = e.tokenText;
            p = next(p, false);
            break;
        case tkNumber:
            n = node(ZeNodeKind::Number);
            n->number = NumberTokenValue(e);
            p = next(p, false);
            break;
        case tkString: {
            n = node(ZeNodeKind::String);
            n->op = e.tokenStringLength;
            if (e.tokenStringLength > 0) {
                // The units belong to the tree, so the node's pointer into them holds for as long
                // as the tree lives.
                char16_t* units = mTree.newUnits(size_t(e.tokenStringLength));
                if (ZephTypeString::decodeSource(e.tokenText, e.tokenStringLength, units)) {
                    n->unitData = units;
                    n->unitCount = e.tokenStringLength;
                } else {
                    // The decoded length disagrees with the count: the literal raises runtime
                    // error 18 each time it is evaluated, as reading it afresh would.
                    n->flags |= 1;
                    n->text = e.tokenText;
                }
            }
            p = next(p, false);
            break;
        }
        case tkNull:
            n = node(ZeNodeKind::Null);
            p = next(p, false);
            break;
        case tkBoolean:
            n = node(ZeNodeKind::Boolean);
            n->op = e.tokenCode == kwTrue;
            p = next(p, false);
            break;
        case tkRegExp:
            n = node(ZeNodeKind::RegExp);
            n->text = e.tokenText;
            // Pattern and flags share one string with a zero between them, and op holds the
            // pattern's length to split them again. A pattern of 3 characters with the flag g
            // gives 5 characters and an op of 3.
            n->op = int32_t(n->text.size());
            n->text += '\0';
            n->text += e.tokenText + e.tokenFlagsOffset;
            p = next(p, false);
            break;
        case tkKeyword:
            if (e.tokenCode == kwThis) {
                n = node(ZeNodeKind::This);
                p = next(p, false);
            } else if (e.tokenCode == kwFunction) {
                p = next(p, false);
                p = parseFunctionExpression(p, n);
            } else if (e.tokenCode == kwNew) {
                n = node(ZeNodeKind::New);
                p = next(p, true);
                // Calling itself without calls lets nested `new` pair up with argument lists from
                // the inside: in `new new X(1)(2)` the inner one takes (1) and the outer one (2).
                p = parseMemberExpression(p, n->a);
                if (!failed() && isPunct(pLeftParen)) {
                    n->op = 1;  // with an argument list
                    p = parseArguments(p, n->list);
                }
            } else {
                mTokenizer.parseError(15, e.tokenText);
            }
            break;
        case tkPunctuator:
            if (e.tokenCode == pLeftBracket) {
                p = next(p, true);
                p = parseArrayLiteral(p, n);
            } else if (e.tokenCode == pLeftBrace) {
                p = next(p, false);
                p = parseObjectLiteral(p, n);
            } else if (e.tokenCode == pLeftParen) {
                p = next(p, true);
                // Parentheses get no node of their own; n is the inner expression itself.
                p = parseExpression(p, n, true, false);
                if (failed()) break;
                if (!isPunct(pRightParen)) {
                    mTokenizer.parseError(11);
                    break;
                }
                p = next(p, false);
            } else {
                mTokenizer.parseError(15, e.tokenText);
            }
            break;
        default: mTokenizer.parseError(15, e.tokenText); break;
    }
    // Every path out of here passes one leave(), to match the enter() above.
    if (failed() || !n) {
        leave();
        return p;
    }
    // Completes array, object and function literals, which their own methods return unfinished. A
    // parenthesized expression is finished a second time, which moves its recorded position but
    // not its height, as that is computed afresh from the children.
    finish(n);
    out = n;
    p = parseMemberChain(p, out, false);
    leave();
    return p;
}

const char* ZeParser::parseArrayLiteral(const char* p, ZeNode*& out) {
    ZeNode* n = node(ZeNodeKind::ArrayLiteral);
    bool afterElement = false;
    for (;;) {
        if (failed()) return p;
        if (isPunct(pRightBracket)) break;
        if (isPunct(pComma)) {
            // A comma that follows no element stands for a missing one: `[1,,2]` gives the list 1,
            // null, 2, and `[,]` gives a single null. Code that walks the list must expect null
            // items.
            if (!afterElement) n->list.push_back(nullptr);  // a hole
            afterElement = false;
            // A comma just before `]` closes the list and adds no hole: [1,2,] has length 2.
            p = next(p, true);
            continue;
        }
        if (afterElement) {
            mTokenizer.parseError(16);
            return p;
        }
        ZeNode* element = nullptr;
        p = parseAssignmentExpression(p, element, true, false);
        if (failed()) return p;
        n->list.push_back(element);
        afterElement = true;
        if (!isPunct(pComma) && !isPunct(pRightBracket)) {
            mTokenizer.parseError(16);
            return p;
        }
    }
    p = next(p, false);
    out = n;
    return p;
}

// The opening brace has already been read. A property is an Empty node that carries the name in
// text and the value in a. A trailing comma, as in `{a: 1,}`, fails with error 9, since a name
// must follow it.
const char* ZeParser::parseObjectLiteral(const char* p, ZeNode*& out) {
    ZeNode* n = node(ZeNodeKind::ObjectLiteral);
    if (isPunct(pRightBrace)) {
        out = n;
        return next(p, false);
    }
    for (;;) {
        if (failed()) return p;
        Zeph& e = mEngine;
        ZeNode* property = node(ZeNodeKind::Empty);
        if (e.tokenKind == tkIdentifier) {
            property->text = e.tokenText;
        } else if (e.tokenKind == tkString) {
            // The returned text is owned here and is freed once it is copied into the node.
            char* text = ZephTypeString::sourceName(e.tokenText, e.tokenStringLength);
            property->text = text ? text : "";
            ZephMemory::freeChar(text);
        } else if (e.tokenKind == tkNumber) {
            // A number key goes by its value, not its spelling, so `0x10` and `16` name the same
            // property.
            property->text = ZephTypeNumber::toText(NumberTokenValue(e));
        } else {
            mTokenizer.parseError(9);
            return p;
        }
        p = next(p, false);
        if (!isPunct(pColon)) {
            mTokenizer.parseError(14);
            return p;
        }
        p = next(p, true);
        p = parseAssignmentExpression(p, property->a, true, false);
        if (failed()) return p;
        finish(property);
        n->list.push_back(property);
        if (isPunct(pRightBrace)) break;
        if (!isPunct(pComma)) {
            mTokenizer.parseError(29);
            return p;
        }
        p = next(p, false);
    }
    p = next(p, false);
    out = n;
    return p;
}

// The keyword has already been read and the name is optional. Unlike a declaration, the function
// is not added to the hoists.
const char* ZeParser::parseFunctionExpression(const char* p, ZeNode*& out) {
    ZeNode* n = node(ZeNodeKind::FunctionExpression);
    ZeFunctionInfo* info = mTree.newFunction();
    n->function = info;
    if (mEngine.tokenKind == tkIdentifier) {
        info->hasName = true;
        info->name = mEngine.tokenText;
        p = next(p, false);
    }
    p = parseFunction(p, info);
    if (failed()) return p;
    out = n;
    return p;
}

// Reads data literals token by token into values made as the evaluator makes them: an array
// of its elements in order, an object with Put per property, a string per string literal.
class ZeParser::DataReader {
public:
    // The private tokenizer is told not to report and files its diagnostics in mDiagnostics. Even
    // a warning there makes the text count as no data, which leaves reporting to the parser.
    DataReader(Zeph& engine, const char* text) : mEngine(engine), mTokenizer(engine, &mDiagnostics, false), mP(text) {}

    // Accepts one value in parentheses, or a bare array, then an optional semicolon and the end of
    // the text. A bare `{` is refused because it opens a block at the start of a statement. value
    // may be set even when the answer is NotData, as for `[1] x`, so callers must go by the
    // result.
    DataRead read(ZephValue& value) {
        next();
        const bool parenthesized = isPunct(pLeftParen);
        if (parenthesized)
            next();
        else if (!isPunct(pLeftBracket))
            return DataRead::NotData;
        value = readValue(0);
        if (parenthesized && isPunct(pRightParen))
            next();
        else if (parenthesized)
            mNotData = true;
        if (isPunct(pSemicolon)) next();
        // The fatal case comes first because the branch below wipes the error state, which is
        // right for a second attempt by the parser but would hide a fatal error.
        if (mEngine.fatalFlag) return DataRead::Failed;
        if (!value || mNotData || mEngine.errorFlag || !mDiagnostics.empty() || mEngine.tokenKind != tkEnd) {
            mEngine.errorFlag = 0;
            mEngine.exception = nullptr;
            return DataRead::NotData;
        }
        return DataRead::Read;
    }

private:
    // Deeper data is left to the parser, whose nesting limit reports it.
    static constexpr int32_t kMaxDepth = 100;

    void next() {
        // Once the text is known not to be data the token stands still, and the checks in the
        // readers end their loops.
        if (!notData()) mP = mTokenizer.getNextToken(mP, false);
    }
    bool notData() const { return mNotData || mEngine.errorFlag || !mDiagnostics.empty(); }
    bool isPunct(int32_t code) const { return mEngine.tokenKind == tkPunctuator && mEngine.tokenCode == code; }
    ZephValue stop() {
        mNotData = true;
        return nullptr;
    }
    ZephValue outOfMemory() {
        ZephErrors::messageRuntimeError(1);
        return stop();
    }
    // A long text makes thousands of values in one step of its run: the collection they make
    // due comes every few hundred of them, not after the whole text. Each value made so far
    // is in the array or object being read, which the stack holds.
    void safePoint() {
        if (++mStored % 256 == 0) ZephControl::safePoint();
    }

    ZephValue readValue(int32_t depth) {
        // The outermost value has depth 0, so 101 nested arrays are read and the 102nd stops the
        // reader.
        if (notData() || depth > kMaxDepth) return stop();
        Zeph& e = mEngine;
        ZephValue value;
        switch (e.tokenKind) {
            case tkString: {
                const int32_t length = e.tokenStringLength;
                if (length < 1) {
                    value = ZephGlobals::globalEmptyString;
                    break;
                }
                char16_t* units = ZephMemory::allocUnicode(length);
                if (!units) return outOfMemory();
                if (!ZephTypeString::decodeSource(e.tokenText, length, units)) {
                    ZephMemory::freeUnicode(units);
                    return stop();
                }
                value = new ZephTypeString(&e, units, length, false);
                if (!value) return outOfMemory();
                break;
            }
            case tkNumber: value = ZephGlobals::getNumber(&e, NumberTokenValue(e)); break;
            case tkBoolean: value = e.tokenCode == kwTrue ? ZephGlobals::globalTrue : ZephGlobals::globalFalse; break;
            case tkNull: value = ZephGlobals::globalNull; break;
            case tkPunctuator:
                // Both readers consume their own closing bracket, so they return directly and skip
                // the next() after the switch.
                if (isPunct(pLeftBracket)) return readArray(depth);
                if (isPunct(pLeftBrace)) return readObject(depth);
                if (!isPunct(pMinus)) return stop();
                // A minus sign is data just before a number literal; `-x` and `- -1` are left to
                // the parser.
                next();
                if (notData() || e.tokenKind != tkNumber) return stop();
                value = ZephGlobals::getNumber(&e, -NumberTokenValue(e));
                break;
            default: return stop();
        }
        next();
        return value;
    }

    ZephValue readArray(int32_t depth) {
        Zeph& e = mEngine;
        auto* array = new ZephArray(&e, e.prototypes[kProtoArray]);
        if (!array) return outOfMemory();
        next();
        if (isPunct(pRightBracket)) {
            next();
            return array;
        }
        for (;;) {
            // A hole, and a comma before the closing bracket, are left to the parser.
            if (isPunct(pComma)) return stop();
            ZephValue element = readValue(depth + 1);
            if (!element) return stop();
            array->addArrayElement(element);
            safePoint();
            if (isPunct(pRightBracket)) break;
            if (!isPunct(pComma)) return stop();
            next();
            // The check at the top of the loop sees holes, this one the comma in `[1,]`.
            if (isPunct(pRightBracket)) return stop();
        }
        next();
        return array;
    }

    ZephValue readObject(int32_t depth) {
        Zeph& e = mEngine;
        auto* object = new ZephTypeObject(&e, e.prototypes[kProtoObject]);
        if (!object) return outOfMemory();
        next();
        if (isPunct(pRightBrace)) {
            next();
            return object;
        }
        for (;;) {
            if (notData()) return stop();
            std::string name;
            if (e.tokenKind == tkIdentifier) {
                name = e.tokenText;
            } else if (e.tokenKind == tkString) {
                char* text = ZephTypeString::sourceName(e.tokenText, e.tokenStringLength);
                // The parser takes a null here as an empty name; the data reader gives up instead.
                if (!text) return stop();
                name = text;
                ZephMemory::freeChar(text);
            } else if (e.tokenKind == tkNumber) {
                name = ZephTypeNumber::toText(NumberTokenValue(e));
            } else {
                return stop();
            }
            next();
            if (!isPunct(pColon)) return stop();
            next();
            ZephValue value = readValue(depth + 1);
            if (!value) return stop();
            object->Put(name.c_str(), value, 0, true);
            if (ZephErrors::isError()) return stop();
            safePoint();
            if (isPunct(pRightBrace)) break;
            if (!isPunct(pComma)) return stop();
            next();
        }
        next();
        return object;
    }

    Zeph& mEngine;
    // Declared before the tokenizer, which is given its address, so that it is built earlier and
    // destroyed later.
    std::vector<ZeDiagnostic> mDiagnostics;
    ZeTokenizer mTokenizer;
    const char* mP;
    bool mNotData = false;
    uint32_t mStored = 0;
};

ZeParser::DataRead ZeParser::readData(Zeph& engine, const char* text, ZephValue& value) {
    // Without a token buffer nothing can be read; getTree raises the memory error for that case.
    if (!engine.tokenText) return DataRead::NotData;
    engine.currentLine = engine.tokenStartLine = engine.prevTokenStartLine = 0;
    engine.currentColumn = engine.tokenStartColumn = engine.prevTokenStartColumn = 0;
    DataReader reader(engine, text);
    return reader.read(value);
}
