/*
 * Compiles pattern text by recursive descent into a tree of nodes, then walks that tree once to
 * append instructions to the program. Character classes skip the tree: the parser stores them in
 * the program's class table and nodes carry only an index. The ZeRegExp constructor fixes the
 * order of the steps, because the register layout needs the final capture count and the parser
 * knows that only at the end of the text. A syntax error is thrown as a SyntaxFailure from any
 * depth and caught in the constructor, which then leaves the object without a program.
 */
#include "zeph/ZeRegExpProgram.h"

#include "foundation/AsciiCase.h"
#include "zeph/ZephErrors.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>

// Patterns into programs: the parser builds a tree of nodes (alternatives and sequences as
// lists, so a long pattern makes a wide tree, not a deep one) and the compiler turns the tree
// into the flat program the matcher runs.

using namespace zeregexp;

namespace {

// ---- The tree ----

enum class NodeKind : uint8_t {
    kAlternation,  // children: the alternatives, earlier ones first
    kEmpty,
    kSequence,  // children: the terms in order
    kLineStart,
    kLineEnd,
    kWordBoundary,
    kNotWordBoundary,
    kQuantified,  // children[0]: the atom
    kChar,
    kClass,
    kBackReference,
    // Capturing groups only; a non-capturing group leaves no node of its own, just its body.
    kGroup,  // children[0]: the body
    kLookAhead,
    kNegativeLookAhead,
};

// One struct serves every kind, so most fields have a meaning only for some: unit for kChar, min,
// max, greedy and the capture range for kQuantified, number as noted beside it.
struct Node {
    NodeKind kind = NodeKind::kEmpty;
    std::vector<std::unique_ptr<Node>> children;
    char16_t unit = 0;
    int32_t number = 0;  // group index (0-based), back-reference number or class index
    int32_t min = 0;
    int32_t max = -1;  // -1: no upper bound
    // The capturing groups inside a quantified atom, as a range of 0-based indexes, so that each
    // repetition can clear them.
    int32_t firstCapture = 0;
    int32_t captureCount = 0;
    bool greedy = true;
};

std::unique_ptr<Node> makeNode(NodeKind kind) {
    auto node = std::make_unique<Node>();
    node->kind = kind;
    return node;
}

// ---- The parser ----

struct SyntaxFailure {
    bool hasArgument;
    // Byte index into the pattern text; the constructor ignores it when hasArgument is false.
    size_t position;
};

// The parser recurses for each open group, so this bounds its stack use. The 501st group open at
// one time fails, with the error text starting at its parenthesis.
constexpr int32_t kMaxNesting = 500;  // groups inside groups; deeper patterns are refused

// Methods share the cursor mPos: each is entered at or inside its construct and leaves the cursor
// just past what it consumed. An instance reads one pattern, since the cursor and the counters are
// not reset, and it holds only a view of the text, which must outlive it.
class Parser {
public:
    Parser(std::string_view text, std::vector<CharClass>& classes) : mText(text), mClasses(classes) {}

    std::unique_ptr<Node> parsePattern() {
        auto root = parseDisjunction(0);
        return root;
    }

    int32_t captureCount() const { return mCaptureCount; }

private:
    // The cast through uint8_t keeps a byte such as 0xE9 at 233 where char is signed, instead of
    // extending its sign to 0xFFE9. Reading past the end gives 0, so callers may look ahead
    // without a bounds test.
    char16_t at(size_t i) const { return i < mText.size() ? char16_t(uint8_t(mText[i])) : 0; }
    char16_t cur() const { return at(mPos); }

    // Throwing unwinds the whole recursion at once, and the unique_ptrs on the way free the partly
    // built tree.
    [[noreturn]] void fail(bool hasArgument, size_t position) const { throw SyntaxFailure{hasArgument, position}; }

    // The terminator is ')' inside a group and 0 at the top level, where it stands for the end of
    // the text. It is left unconsumed for the caller. Without a '|' the single alternative is
    // returned as it is, with no wrapping node.
    std::unique_ptr<Node> parseDisjunction(char16_t terminator) {
        auto first = parseAlternative(terminator);
        if (cur() != '|') return first;
        auto alternation = makeNode(NodeKind::kAlternation);
        alternation->children.push_back(std::move(first));
        while (cur() == '|') {
            ++mPos;
            alternation->children.push_back(parseAlternative(terminator));
        }
        return alternation;
    }

    std::unique_ptr<Node> parseAlternative(char16_t terminator) {
        // Running out of text inside a group is the unterminated case, which reports no position.
        // At the top level the terminator itself is 0, so the same condition ends the alternative
        // normally.
        if (cur() == 0 && terminator != 0) fail(false, mPos);
        if (cur() == terminator || cur() == '|') return makeNode(NodeKind::kEmpty);
        auto sequence = makeNode(NodeKind::kSequence);
        for (;;) {
            sequence->children.push_back(parseTerm());
            // A stray ')' at the top level is not the terminator there, so the loop goes on and
            // parseAtom rejects it: "a)" fails with the rest ")".
            if (cur() == terminator || cur() == '|') break;
            if (cur() == 0) fail(false, mPos);
        }
        // Unwrapping a lone term matters beyond saving a node: in (?:a)* the quantifier then sees
        // a plain kChar and gets the compact single-unit loop in emitQuantified.
        if (sequence->children.size() == 1) return std::move(sequence->children.front());
        return sequence;
    }

    std::unique_ptr<Node> parseTerm() {
        switch (cur()) {
            // The assertions return before the quantifier check below, so they cannot be repeated:
            // in "^*" the '*' starts a new term and fails in parseAtom. Look-aheads come through
            // parseAtom and may take a quantifier.
            case '^': ++mPos; return makeNode(NodeKind::kLineStart);
            case '$': ++mPos; return makeNode(NodeKind::kLineEnd);
            case '\\':
                if (at(mPos + 1) == 'b' || at(mPos + 1) == 'B') {
                    const bool boundary = at(mPos + 1) == 'b';
                    mPos += 2;
                    return makeNode(boundary ? NodeKind::kWordBoundary : NodeKind::kNotWordBoundary);
                }
                break;
            default: break;
        }
        // Groups are numbered as they open, so those inside the atom form one contiguous range
        // between the counts before and after it. In (a)(?:(b)(c))* the quantifier gets
        // firstCapture 1 and captureCount 2.
        const int32_t capturesBefore = mCaptureCount;
        auto atom = parseAtom();
        const char16_t next = cur();
        if (next != '*' && next != '+' && next != '?' && next != '{') return atom;
        auto quantified = makeNode(NodeKind::kQuantified);
        parseQuantifier(*quantified);
        quantified->firstCapture = capturesBefore;
        quantified->captureCount = mCaptureCount - capturesBefore;
        quantified->children.push_back(std::move(atom));
        return quantified;
    }

    // Decimal digits; a count beyond the 32-bit range saturates.
    int32_t readNumber() {
        int64_t value = 0;
        while (IsAsciiDigit(cur())) {
            // Clamping at each step keeps the product within 64 bits however many digits follow.
            // The loop still consumes all of them, so the cursor ends behind the number.
            value = std::min<int64_t>(value * 10 + (cur() - '0'), INT32_MAX);
            ++mPos;
        }
        return int32_t(value);
    }

    void parseQuantifier(Node& node) {
        switch (cur()) {
            case '*':
                node.min = 0, node.max = -1;
                ++mPos;
                break;
            case '+':
                node.min = 1, node.max = -1;
                ++mPos;
                break;
            case '?':
                node.min = 0, node.max = 1;
                ++mPos;
                break;
            default:  // '{'
                ++mPos;
                // After an atom a '{' must begin a well-formed count, so "a{x" is an error; only
                // where an atom is expected is '{' a literal.
                if (!IsAsciiDigit(cur())) fail(true, mPos);
                node.min = readNumber();
                if (cur() == '}') {
                    node.max = node.min;
                } else if (cur() == ',') {
                    ++mPos;
                    if (cur() == '}') {
                        node.max = -1;
                    } else if (IsAsciiDigit(cur())) {
                        node.max = readNumber();
                        if (cur() != '}') fail(true, mPos);
                    } else {
                        fail(true, mPos);
                    }
                } else {
                    fail(true, mPos);
                }
                ++mPos;
                break;
        }
        if (cur() == '?') {
            node.greedy = false;
            ++mPos;
        }
        // Tested after the closing brace and the optional '?', so the error text starts behind the
        // whole quantifier: "a{3,2}b" reports "b". An unbounded max of -1 is exempt.
        if (node.max >= 0 && node.max < node.min) fail(true, mPos);
    }

    std::unique_ptr<Node> classNode(CharClass&& cls) {
        auto node = makeNode(NodeKind::kClass);
        node->number = int32_t(mClasses.size());
        mClasses.push_back(std::move(cls));
        return node;
    }

    std::unique_ptr<Node> singleMemberClass(ClassMember member) {
        CharClass cls;
        cls.members.push_back(member);
        return classNode(std::move(cls));
    }

    std::unique_ptr<Node> charNode(char16_t unit) {
        auto node = makeNode(NodeKind::kChar);
        node->unit = unit;
        return node;
    }

    std::unique_ptr<Node> parseAtom() {
        const char16_t c = cur();
        switch (c) {
            case '.': {
                ClassMember member;
                member.kind = ClassMember::kSet;
                // The dot is a class too: one inverted member over the set of units it must not
                // match, so the compiler needs no case for it.
                member.set = kDotExcluded;
                member.inverted = true;
                ++mPos;
                return singleMemberClass(member);
            }
            case '\\': ++mPos; return parseAtomEscape();
            case '[': ++mPos; return parseCharacterClass();
            case '(': return parseGroup();
            case 0:
            case '$':
            case ')':
            case '*':
            case '+':
            case '?':
            case '^':
            // A quantifier with nothing before it ends up here, and the error text starts at the
            // quantifier itself: "a|*b" reports "*b".
            case '|': fail(c != 0 || mPos < mText.size(), mPos);
            default: ++mPos; return charNode(c);
        }
    }

    std::unique_ptr<Node> parseGroup() {
        const size_t open = mPos;
        if (++mNesting > kMaxNesting) fail(true, open);
        // A pattern may be compiled near the bottom of the stack (a call deep in recursion):
        // the guard's fatal error then stands instead of a syntax error. Compiling and
        // freeing the tree take less stack per group than reading it.
        if (ZephErrors::isStackTooLow()) fail(false, open);
        ++mPos;
        std::unique_ptr<Node> group;
        if (cur() == '?') {
            ++mPos;
            const char16_t kind = cur();
            if (kind != ':' && kind != '=' && kind != '!') fail(true, mPos);
            ++mPos;
            auto body = parseDisjunction(')');
            if (kind == ':') {
                // The body stands in for the group, so a quantifier that follows applies to the
                // body node directly.
                group = std::move(body);
            } else {
                group = makeNode(kind == '=' ? NodeKind::kLookAhead : NodeKind::kNegativeLookAhead);
                group->children.push_back(std::move(body));
            }
        } else {
            group = makeNode(NodeKind::kGroup);
            // The number is taken before the body is parsed, which orders groups by their opening
            // parenthesis: in ((a)b) the outer group is 0 and the inner one 1.
            group->number = mCaptureCount++;
            group->children.push_back(parseDisjunction(')'));
        }
        if (cur() != ')') fail(true, mPos);
        ++mPos;
        --mNesting;
        return group;
    }

    // Answers -1 and leaves the cursor alone unless all the digits are present; the end of the
    // text reads as 0 and so counts as a missing digit. "41" gives 4 * 16 + 1 = 65.
    int32_t readHex(int32_t digits) {
        int32_t value = 0;
        for (int32_t i = 0; i < digits; ++i) {
            const char16_t c = at(mPos + size_t(i));
            int32_t d;
            if (IsAsciiDigit(c))
                d = c - '0';
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                return -1;
            value = value * 16 + d;
        }
        mPos += size_t(digits);
        return value;
    }

    // Only classifies the letter: the cursor is not moved, so the caller steps over it when there
    // is a result. The upper-case letters share the lower-case member and differ in the inverted
    // flag.
    static std::optional<ClassMember> classEscapeMember(char16_t c) {
        ClassMember member;
        switch (c) {
            case 'd':
            case 'D':
                member.kind = ClassMember::kSpan;
                member.from = '0';
                member.to = '9';
                break;
            case 's':
            case 'S':
                member.kind = ClassMember::kSet;
                member.set = kSpaceSet;
                break;
            case 'w':
            case 'W':
                member.kind = ClassMember::kSet;
                member.set = kWordSet;
                break;
            default: return std::nullopt;
        }
        member.inverted = c == 'D' || c == 'S' || c == 'W';
        return member;
    }

    static int32_t controlEscape(char16_t c) {
        switch (c) {
            case 't': return 0x09;
            case 'n': return 0x0A;
            case 'v': return 0x0B;
            case 'f': return 0x0C;
            case 'r': return 0x0D;
            default: return -1;
        }
    }

    // After "\c": the letter's code modulo 32.
    char16_t controlLetter() {
        const char16_t letter = cur();
        if (!((letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z'))) fail(true, mPos);
        ++mPos;
        // Both cases give the same control code: 'J' is 74 and 'j' is 106, and each leaves 10.
        return char16_t(letter % 32);
    }

    // After "\x" or "\u" (mPos on the letter).
    char16_t hexEscape() {
        const size_t letter = mPos;
        ++mPos;
        const int32_t value = readHex(at(letter) == 'x' ? 2 : 4);
        if (value < 0) fail(true, letter);
        return char16_t(value);
    }

    std::unique_ptr<Node> parseAtomEscape() {
        const char16_t c = cur();
        if (c == 0) fail(false, mPos);
        if (c == '0') {
            ++mPos;
            if (IsAsciiDigit(cur())) fail(true, mPos);
            return charNode(0);
        }
        if (IsAsciiDigit(c)) {
            auto node = makeNode(NodeKind::kBackReference);
            // All digits belong to the number, so \12 is a reference to group 12 and never group 1
            // followed by '2'. It stays 1-based, unlike group indexes, and is checked against the
            // group count only in the compiler, because a group may open further right.
            node->number = readNumber();
            return node;
        }
        if (const int32_t control = controlEscape(c); control >= 0) {
            ++mPos;
            return charNode(char16_t(control));
        }
        if (c == 'c') {
            ++mPos;
            return charNode(controlLetter());
        }
        if (auto member = classEscapeMember(c)) {
            ++mPos;
            return singleMemberClass(*member);
        }
        if (c == 'x' || c == 'u') return charNode(hexEscape());
        ++mPos;
        // Any other escaped character stands for itself, which is how "\." and "\*" become
        // literals.
        return charNode(c);
    }

    ClassMember parseClassAtom() {
        ClassMember member;
        member.kind = ClassMember::kSingle;
        const char16_t c = cur();
        if (c == ']' || c == 0) fail(c != 0 || mPos < mText.size(), mPos);
        ++mPos;
        if (c != '\\') {
            member.from = c;
            return member;
        }
        const char16_t e = cur();
        if (e == 0 || e == 'B') fail(true, mPos);
        if (e >= '0' && e <= '7') {
            int32_t value = 0;
            // At most three octal digits are taken, so the largest value is \777, or 511, and it
            // fits a unit. For \055 the sum is 5 * 8 + 5 = 45, the code of '-'; the member is not
            // marked as escaped, which lets it act as a range dash.
            for (int32_t i = 0; i < 3 && cur() >= '0' && cur() <= '7'; ++i, ++mPos) value = value * 8 + (cur() - '0');
            member.from = char16_t(value);
            return member;
        }
        if (e == 'b') {
            ++mPos;
            member.from = 0x08;
            return member;
        }
        if (auto escape = classEscapeMember(e)) {
            ++mPos;
            return *escape;
        }
        if (const int32_t control = controlEscape(e); control >= 0) {
            ++mPos;
            member.from = char16_t(control);
            return member;
        }
        if (e == 'c') {
            ++mPos;
            member.from = controlLetter();
            return member;
        }
        // Marks a character written as a hex or identity escape, so that "\-" and "\x2D" are told
        // apart from a bare dash.
        member.escaped = true;
        if (e == 'x' || e == 'u') {
            member.from = hexEscape();
            return member;
        }
        ++mPos;
        member.from = e;
        return member;
    }

    std::unique_ptr<Node> parseCharacterClass() {
        CharClass cls;
        if (cur() == '^') {
            cls.inverted = true;
            ++mPos;
        }
        if (cur() == 0) fail(false, mPos);
        // A ']' directly after '[' or '[^' closes the class instead of being a member: "[]a]" is
        // an empty class followed by the literals 'a' and ']'.
        if (cur() == ']') {
            ++mPos;
            cls.members.push_back(ClassMember{});
            return classNode(std::move(cls));
        }
        // Holds an atom that was read while looking for a dash but turned out to begin the next
        // step. In "[ab]" reading 'b' shows that 'a' is no range start, so 'a' is stored and 'b'
        // waits here for the next round.
        std::optional<ClassMember> pending;
        for (;;) {
            if (!pending) {
                if (cur() == 0) fail(false, mPos);
                if (cur() == ']') break;
                pending = parseClassAtom();
            }
            const ClassMember member = *pending;
            pending.reset();
            // A class escape cannot start a range, so in "[\d-z]" the dash and the 'z' become
            // ordinary members. At the end of the text the member is stored and the next round
            // reports the unterminated class.
            if (member.kind != ClassMember::kSingle || cur() == ']' || cur() == 0) {
                cls.members.push_back(member);
                continue;
            }
            ClassMember next = parseClassAtom();
            // A dash just before ']' is literal: "[a-]" stores 'a' and keeps the dash pending. For
            // "[a-z]" the cursor is on 'z' here, so the code goes on to read the range end.
            if (!next.isDash() || cur() == ']') {
                cls.members.push_back(member);
                pending = next;
                continue;
            }
            if (cur() == 0) fail(false, mPos);
            const ClassMember last = parseClassAtom();
            if (last.kind == ClassMember::kSingle) {
                // Compares the units as written, before any case folding. Equal ends are allowed,
                // while "[z-a]" fails with the rest "]", since the end has already been read.
                if (member.from > last.from) fail(true, mPos);
                ClassMember span;
                span.kind = ClassMember::kSpan;
                span.from = member.from;
                span.to = last.from;
                cls.members.push_back(span);
            } else {
                // With a class escape as its end, as in "[a-\d]", there is no range: 'a', the dash
                // and the digits are three separate members.
                cls.members.push_back(member);
                cls.members.push_back(next);
                cls.members.push_back(last);
            }
        }
        ++mPos;
        return classNode(std::move(cls));
    }

    std::string_view mText;
    std::vector<CharClass>& mClasses;
    size_t mPos = 0;
    int32_t mCaptureCount = 0;
    int32_t mNesting = 0;
};

// Each node appends its code at the end of the program, so a parent's code surrounds that of its
// children. Forward targets are not known when their instruction is emitted and are filled in
// later by index; a reference into the code vector would dangle once it grows.
class Compiler {
public:
    explicit Compiler(ZeRegExpProgram& program) : mProgram(program) {
        // Requires the final captureCount. With 2 groups, registers 0 to 3 are the capture pairs,
        // 4 and 5 the open registers, and loops and look-aheads are given registers from 6 on.
        mNextRegister = 3 * program.captureCount;  // captures, then one open register per group
    }

    void compile(const Node& root) {
        emitNode(root);
        emit({kOpMatch});
        // Must follow emitNode, which claims further registers as it meets loops and look-aheads.
        mProgram.registerCount = mNextRegister;
    }

private:
    int32_t here() const { return int32_t(mProgram.code.size()); }
    int32_t emit(Instruction instruction) {
        mProgram.code.push_back(instruction);
        return here() - 1;
    }

    static bool isUnitTest(const Node& node) { return node.kind == NodeKind::kChar || node.kind == NodeKind::kClass; }

    void emitUnitTest(const Node& node) {
        if (node.kind == NodeKind::kClass)
            emit({kOpClass, false, node.number});
        else if (mProgram.ignoreCase)
            emit({kOpCharFold, false, ZeRegExp::canonicalize(node.unit)});
        else
            emit({kOpChar, false, node.unit});
    }

    void emitNode(const Node& node) {
        switch (node.kind) {
            case NodeKind::kAlternation: {
                // Each alternative but the last is preceded by a split to the next one and
                // followed by a jump to the end. For a|b|c the code is split to 3, a, jump to 7,
                // split to 6, b, jump to 7, c, with the end at 7.
                std::vector<int32_t> jumps;
                for (size_t i = 0; i < node.children.size(); ++i) {
                    int32_t split = -1;
                    if (i + 1 < node.children.size()) split = emit({kOpSplit});
                    emitNode(*node.children[i]);
                    if (split >= 0) {
                        jumps.push_back(emit({kOpJump}));
                        mProgram.code[size_t(split)].a = here();
                    }
                }
                for (int32_t jump : jumps) mProgram.code[size_t(jump)].a = here();
                break;
            }
            case NodeKind::kEmpty: break;
            case NodeKind::kSequence:
                for (const auto& child : node.children) emitNode(*child);
                break;
            case NodeKind::kLineStart: emit({mProgram.multiline ? kOpLineStartMulti : kOpLineStart}); break;
            case NodeKind::kLineEnd: emit({mProgram.multiline ? kOpLineEndMulti : kOpLineEnd}); break;
            case NodeKind::kWordBoundary: emit({kOpWordBoundary}); break;
            case NodeKind::kNotWordBoundary: emit({kOpNotWordBoundary}); break;
            case NodeKind::kChar:
            case NodeKind::kClass: emitUnitTest(node); break;
            case NodeKind::kBackReference:
                // A number above the group count can refer to nothing in the whole pattern, so the
                // term compiles to a failure: "\2(a)" cannot match, while "\1(a)" keeps its
                // reference.
                if (node.number > mProgram.captureCount)
                    emit({kOpFail});
                else
                    emit({kOpBackReference, false, node.number});
                break;
            case NodeKind::kGroup: {
                const int32_t open = 2 * mProgram.captureCount + node.number;
                emit({kOpGroupOpen, false, open});
                emitNode(*node.children[0]);
                emit({kOpGroupClose, false, node.number, open});
                break;
            }
            case NodeKind::kLookAhead:
            case NodeKind::kNegativeLookAhead: {
                const bool negative = node.kind == NodeKind::kNegativeLookAhead;
                const int32_t reg = mNextRegister++;
                const int32_t look = emit({kOpLook, negative, reg});
                emitNode(*node.children[0]);
                emit({kOpLookEnd, negative, reg});
                // The target lies behind the closing kOpLookEnd, so the look instruction knows
                // where the pattern continues after the body.
                mProgram.code[size_t(look)].b = here();
                break;
            }
            case NodeKind::kQuantified: emitQuantified(node); break;
        }
    }

    // Out of line: emitNode recurses once per nesting level, so its frame must stay small.
    [[gnu::noinline]] void emitQuantified(const Node& node) {
        const Node& atom = *node.children[0];
        // Groups inside the dropped atom were already counted by the parser, so (a){0} still has
        // one capture and later groups keep their numbers.
        if (node.max == 0) return;  // the atom is never tried
        if (isUnitTest(atom)) {
            // One unit per repetition: no captures to reset and no empty repetition to refuse.
            emit({kOpRepeatUnit, node.greedy, 0, node.min, node.max});
            // The unit test has to be the instruction directly after kOpRepeatUnit, which carries
            // only the bounds. For a{2,4} that is a repeat with 2 and 4, then the test for 'a'.
            emitUnitTest(atom);
            return;
        }
        if (node.min == 1 && node.max == 1) {
            if (node.captureCount > 0) emit({kOpResetCaptures, false, node.firstCapture, node.captureCount});
            emitNode(atom);
            return;
        }
        // Both registers belong to this loop alone, so nested loops do not disturb each other. For
        // (?:ab){2,3} at the start of a pattern the code is set zero, loop at 1, set position, a,
        // b, check advance, increment, jump to 1, with the exit at 8.
        const int32_t counter = mNextRegister++;
        const int32_t start = mNextRegister++;
        emit({kOpSetZero, false, counter});
        const int32_t loop = emit({kOpLoop, node.greedy, counter, node.min, node.max});
        emit({kOpSetPosition, false, start});
        // Sits inside the loop so that captures of an earlier repetition do not survive:
        // (?:(a)|b)* on "ab" ends with group 1 not taking part.
        if (node.captureCount > 0) emit({kOpResetCaptures, false, node.firstCapture, node.captureCount});
        emitNode(atom);
        // Comes before the increment and the jump back, because a body that can match nothing, as
        // in (?:a*)*, could otherwise repeat without end at one position.
        emit({kOpCheckAdvance, false, start, counter, node.min});
        emit({kOpIncrement, false, counter});
        // Goes back to the loop instruction, not to kOpSetZero, which would restart the count; the
        // zeroing runs only when the loop is entered afresh.
        emit({kOpJump, false, loop});
        mProgram.code[size_t(loop)].d = here();
    }

    ZeRegExpProgram& mProgram;
    int32_t mNextRegister;
};

}  // namespace

ZeRegExp::ZeRegExp(std::string_view pattern, bool ignoreCase, bool multiline) {
    auto program = std::make_unique<ZeRegExpProgram>();
    program->ignoreCase = ignoreCase;
    program->multiline = multiline;
    std::unique_ptr<Node> root;
    try {
        Parser parser(pattern, program->classes);
        root = parser.parsePattern();
        program->captureCount = parser.captureCount();
    } catch (const SyntaxFailure& failure) {
        mError = std::make_unique<ZeRegExpSyntaxError>();
        mError->hasArgument = failure.hasArgument;
        // The clamp keeps substr from throwing on a position beyond the text; an error at the very
        // end gives an empty rest.
        if (failure.hasArgument) mError->rest = std::string(pattern.substr(std::min(failure.position, pattern.size())));
        return;
    }
    for (CharClass& cls : program->classes) {
        // The flag has to be set before prepare runs, and the parser, which fills the members,
        // does not know it.
        cls.ignoreCase = ignoreCase;
        cls.prepare();
    }
    Compiler(*program).compile(*root);
    mCaptureCount = program->captureCount;
    // Handed over last, so isValid answers true only for a fully compiled program.
    mProgram = std::move(program);
}

// Defined here because the header only declares ZeRegExpProgram, and unique_ptr needs the complete
// type to delete it.
ZeRegExp::~ZeRegExp() = default;
