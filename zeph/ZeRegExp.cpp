#include "zeph/ZeRegExp.h"

#include "foundation/UnicodeText.h"
#include "zeph/ZephErrors.h"

#include <algorithm>
#include <array>
#include <climits>
#include <mutex>
#include <optional>

// How a pattern is matched: the parser builds a tree of nodes (alternatives and sequences as
// lists, so a long pattern makes a wide tree, not a deep one), the compiler turns the tree into
// a flat program, and the matcher runs the program with a stack of choice points. A choice
// point remembers where to resume, the subject position and the height of the undo trail;
// every register write made while a choice point exists is logged on the trail, so
// backtracking puts the captures and loop counters back exactly as they were.

namespace {

// ---- Character tables ----

constexpr char16_t kWordSet[] = u"_0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
// White space (the space separators included) and line terminators.
constexpr char16_t kSpaceSet[] = {0x0009, 0x000B, 0x000C, 0x0020, 0x00A0, 0x1680, 0x2000, 0x2001, 0x2002, 0x2003,
                                  0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x202F, 0x205F, 0x3000,
                                  0x000A, 0x000D, 0x2028, 0x2029, 0};
constexpr char16_t kDotExcluded[] = {0x000A, 0x000D, 0x2028, 0x2029, 0};

bool isLineTerminator(char16_t unit)
{
    return unit == 0x000A || unit == 0x000D || unit == 0x2028 || unit == 0x2029;
}

bool isWordUnit(char16_t unit)
{
    return (unit >= 'a' && unit <= 'z') || (unit >= 'A' && unit <= 'Z') || (unit >= '0' && unit <= '9') ||
           unit == '_';
}

// The case-folding table and its inverse (every unit that folds to a given one), built once on
// the first pattern that ignores case.
struct FoldTables {
    std::array<char16_t, 65536> canonical{};
    std::vector<uint32_t> inverseStart;  // 65537 offsets into inverse
    std::vector<char16_t> inverse;
};

const FoldTables& foldTables()
{
    static FoldTables tables;
    static std::once_flag once;
    std::call_once(once, [] {
        for (uint32_t unit = 0; unit < 65536; ++unit) {
            char16_t upper = char16_t(UnicodeText::ToUpper(UniChar(unit)));
            if (unit >= 128 && upper < 128)
                upper = char16_t(unit);
            tables.canonical[unit] = upper;
        }
        std::vector<uint32_t> counts(65536, 0);
        for (uint32_t unit = 0; unit < 65536; ++unit)
            ++counts[tables.canonical[unit]];
        tables.inverseStart.assign(65537, 0);
        for (uint32_t c = 0; c < 65536; ++c)
            tables.inverseStart[c + 1] = tables.inverseStart[c] + counts[c];
        tables.inverse.resize(65536);
        std::vector<uint32_t> fill(tables.inverseStart.begin(), tables.inverseStart.end() - 1);
        for (uint32_t unit = 0; unit < 65536; ++unit)
            tables.inverse[fill[tables.canonical[unit]]++] = char16_t(unit);
    });
    return tables;
}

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
    kGroup,  // children[0]: the body
    kLookAhead,
    kNegativeLookAhead,
};

struct ClassMember {
    enum Kind : uint8_t { kNothing, kSingle, kSpan, kSet } kind = kNothing;
    char16_t from = 0;
    char16_t to = 0;
    const char16_t* set = nullptr;
    bool inverted = false;
    bool escaped = false;

    bool isDash() const { return kind == kSingle && !escaped && from == '-'; }
};

struct CharClass {
    std::vector<ClassMember> members;
    bool inverted = false;
    bool ignoreCase = false;
    std::array<uint64_t, 4> low{};  // the answer for units below 256, worked out at compile time

    bool memberContains(const ClassMember& member, char16_t c) const
    {
        bool in = false;
        switch (member.kind) {
        case ClassMember::kNothing:
            break;
        case ClassMember::kSingle:
            in = (ignoreCase ? ZeRegExp::canonicalize(member.from) : member.from) == c;
            break;
        case ClassMember::kSpan:
            if (!ignoreCase) {
                in = c >= member.from && c <= member.to;
            } else {
                const FoldTables& tables = foldTables();
                for (uint32_t i = tables.inverseStart[c]; i < tables.inverseStart[c + 1u] && !in; ++i)
                    in = tables.inverse[i] >= member.from && tables.inverse[i] <= member.to;
            }
            break;
        case ClassMember::kSet:
            for (const char16_t* k = member.set; *k && !in; ++k)
                in = (ignoreCase ? ZeRegExp::canonicalize(*k) : *k) == c;
            break;
        }
        return in != member.inverted;
    }

    bool slowMatches(char16_t unit) const
    {
        const char16_t c = ignoreCase ? ZeRegExp::canonicalize(unit) : unit;
        for (const ClassMember& member : members) {
            if (memberContains(member, c))
                return !inverted;
        }
        return inverted;
    }

    void prepare()
    {
        for (uint32_t unit = 0; unit < 256; ++unit) {
            if (slowMatches(char16_t(unit)))
                low[unit >> 6] |= uint64_t(1) << (unit & 63);
        }
    }

    bool matches(char16_t unit) const
    {
        if (unit < 256)
            return (low[unit >> 6] >> (unit & 63)) & 1;
        return slowMatches(unit);
    }
};

struct Node {
    NodeKind kind = NodeKind::kEmpty;
    std::vector<std::unique_ptr<Node>> children;
    char16_t unit = 0;
    int32_t number = 0;  // group index (0-based), back-reference number or class index
    int32_t min = 0;
    int32_t max = -1;  // -1: no upper bound
    int32_t firstCapture = 0;
    int32_t captureCount = 0;
    bool greedy = true;
};

std::unique_ptr<Node> makeNode(NodeKind kind)
{
    auto node = std::make_unique<Node>();
    node->kind = kind;
    return node;
}

// ---- The parser ----

struct SyntaxFailure {
    bool hasArgument;
    size_t position;
};

constexpr int32_t kMaxNesting = 500;  // groups inside groups; deeper patterns are refused

class Parser {
public:
    Parser(std::string_view text, std::vector<CharClass>& classes) : mText(text), mClasses(classes) {}

    std::unique_ptr<Node> parsePattern()
    {
        auto root = parseDisjunction(0);
        return root;
    }

    int32_t captureCount() const { return mCaptureCount; }

private:
    char16_t at(size_t i) const { return i < mText.size() ? char16_t(uint8_t(mText[i])) : 0; }
    char16_t cur() const { return at(mPos); }

    [[noreturn]] void fail(bool hasArgument, size_t position) const { throw SyntaxFailure{hasArgument, position}; }

    std::unique_ptr<Node> parseDisjunction(char16_t terminator)
    {
        auto first = parseAlternative(terminator);
        if (cur() != '|')
            return first;
        auto alternation = makeNode(NodeKind::kAlternation);
        alternation->children.push_back(std::move(first));
        while (cur() == '|') {
            ++mPos;
            alternation->children.push_back(parseAlternative(terminator));
        }
        return alternation;
    }

    std::unique_ptr<Node> parseAlternative(char16_t terminator)
    {
        if (cur() == 0 && terminator != 0)
            fail(false, mPos);
        if (cur() == terminator || cur() == '|')
            return makeNode(NodeKind::kEmpty);
        auto sequence = makeNode(NodeKind::kSequence);
        for (;;) {
            sequence->children.push_back(parseTerm());
            if (cur() == terminator || cur() == '|')
                break;
            if (cur() == 0)
                fail(false, mPos);
        }
        if (sequence->children.size() == 1)
            return std::move(sequence->children.front());
        return sequence;
    }

    std::unique_ptr<Node> parseTerm()
    {
        switch (cur()) {
        case '^':
            ++mPos;
            return makeNode(NodeKind::kLineStart);
        case '$':
            ++mPos;
            return makeNode(NodeKind::kLineEnd);
        case '\\':
            if (at(mPos + 1) == 'b' || at(mPos + 1) == 'B') {
                const bool boundary = at(mPos + 1) == 'b';
                mPos += 2;
                return makeNode(boundary ? NodeKind::kWordBoundary : NodeKind::kNotWordBoundary);
            }
            break;
        default:
            break;
        }
        const int32_t capturesBefore = mCaptureCount;
        auto atom = parseAtom();
        const char16_t next = cur();
        if (next != '*' && next != '+' && next != '?' && next != '{')
            return atom;
        auto quantified = makeNode(NodeKind::kQuantified);
        parseQuantifier(*quantified);
        quantified->firstCapture = capturesBefore;
        quantified->captureCount = mCaptureCount - capturesBefore;
        quantified->children.push_back(std::move(atom));
        return quantified;
    }

    // Decimal digits; a count beyond the 32-bit range saturates.
    int32_t readNumber()
    {
        int64_t value = 0;
        while (cur() >= '0' && cur() <= '9') {
            value = std::min<int64_t>(value * 10 + (cur() - '0'), INT32_MAX);
            ++mPos;
        }
        return int32_t(value);
    }

    static bool isDigit(char16_t c) { return c >= '0' && c <= '9'; }

    void parseQuantifier(Node& node)
    {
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
            if (!isDigit(cur()))
                fail(true, mPos);
            node.min = readNumber();
            if (cur() == '}') {
                node.max = node.min;
            } else if (cur() == ',') {
                ++mPos;
                if (cur() == '}') {
                    node.max = -1;
                } else if (isDigit(cur())) {
                    node.max = readNumber();
                    if (cur() != '}')
                        fail(true, mPos);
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
        if (node.max >= 0 && node.max < node.min)
            fail(true, mPos);
    }

    std::unique_ptr<Node> classNode(CharClass&& cls)
    {
        auto node = makeNode(NodeKind::kClass);
        node->number = int32_t(mClasses.size());
        mClasses.push_back(std::move(cls));
        return node;
    }

    std::unique_ptr<Node> singleMemberClass(ClassMember member)
    {
        CharClass cls;
        cls.members.push_back(member);
        return classNode(std::move(cls));
    }

    std::unique_ptr<Node> charNode(char16_t unit)
    {
        auto node = makeNode(NodeKind::kChar);
        node->unit = unit;
        return node;
    }

    std::unique_ptr<Node> parseAtom()
    {
        const char16_t c = cur();
        switch (c) {
        case '.': {
            ClassMember member;
            member.kind = ClassMember::kSet;
            member.set = kDotExcluded;
            member.inverted = true;
            ++mPos;
            return singleMemberClass(member);
        }
        case '\\':
            ++mPos;
            return parseAtomEscape();
        case '[':
            ++mPos;
            return parseCharacterClass();
        case '(':
            return parseGroup();
        case 0:
        case '$':
        case ')':
        case '*':
        case '+':
        case '?':
        case '^':
        case '|':
            fail(c != 0 || mPos < mText.size(), mPos);
        default:
            ++mPos;
            return charNode(c);
        }
    }

    std::unique_ptr<Node> parseGroup()
    {
        const size_t open = mPos;
        if (++mNesting > kMaxNesting)
            fail(true, open);
        // A pattern may be compiled near the bottom of the stack (a call deep in recursion):
        // the guard's fatal error then stands instead of a syntax error. Compiling and
        // freeing the tree take less stack per group than reading it.
        if (ZephErrors::isStackTooLow())
            fail(false, open);
        ++mPos;
        std::unique_ptr<Node> group;
        if (cur() == '?') {
            ++mPos;
            const char16_t kind = cur();
            if (kind != ':' && kind != '=' && kind != '!')
                fail(true, mPos);
            ++mPos;
            auto body = parseDisjunction(')');
            if (kind == ':') {
                group = std::move(body);
            } else {
                group = makeNode(kind == '=' ? NodeKind::kLookAhead : NodeKind::kNegativeLookAhead);
                group->children.push_back(std::move(body));
            }
        } else {
            group = makeNode(NodeKind::kGroup);
            group->number = mCaptureCount++;
            group->children.push_back(parseDisjunction(')'));
        }
        if (cur() != ')')
            fail(true, mPos);
        ++mPos;
        --mNesting;
        return group;
    }

    int32_t readHex(int32_t digits)
    {
        int32_t value = 0;
        for (int32_t i = 0; i < digits; ++i) {
            const char16_t c = at(mPos + size_t(i));
            int32_t d;
            if (c >= '0' && c <= '9')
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

    static std::optional<ClassMember> classEscapeMember(char16_t c)
    {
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
        default:
            return std::nullopt;
        }
        member.inverted = c == 'D' || c == 'S' || c == 'W';
        return member;
    }

    static int32_t controlEscape(char16_t c)
    {
        switch (c) {
        case 't':
            return 0x09;
        case 'n':
            return 0x0A;
        case 'v':
            return 0x0B;
        case 'f':
            return 0x0C;
        case 'r':
            return 0x0D;
        default:
            return -1;
        }
    }

    // After "\c": the letter's code modulo 32.
    char16_t controlLetter()
    {
        const char16_t letter = cur();
        if (!((letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z')))
            fail(true, mPos);
        ++mPos;
        return char16_t(letter % 32);
    }

    // After "\x" or "\u" (mPos on the letter).
    char16_t hexEscape()
    {
        const size_t letter = mPos;
        ++mPos;
        const int32_t value = readHex(at(letter) == 'x' ? 2 : 4);
        if (value < 0)
            fail(true, letter);
        return char16_t(value);
    }

    std::unique_ptr<Node> parseAtomEscape()
    {
        const char16_t c = cur();
        if (c == 0)
            fail(false, mPos);
        if (c == '0') {
            ++mPos;
            if (isDigit(cur()))
                fail(true, mPos);
            return charNode(0);
        }
        if (isDigit(c)) {
            auto node = makeNode(NodeKind::kBackReference);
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
        if (c == 'x' || c == 'u')
            return charNode(hexEscape());
        ++mPos;
        return charNode(c);
    }

    ClassMember parseClassAtom()
    {
        ClassMember member;
        member.kind = ClassMember::kSingle;
        const char16_t c = cur();
        if (c == ']' || c == 0)
            fail(c != 0 || mPos < mText.size(), mPos);
        ++mPos;
        if (c != '\\') {
            member.from = c;
            return member;
        }
        const char16_t e = cur();
        if (e == 0 || e == 'B')
            fail(true, mPos);
        if (e >= '0' && e <= '7') {
            int32_t value = 0;
            for (int32_t i = 0; i < 3 && cur() >= '0' && cur() <= '7'; ++i, ++mPos)
                value = value * 8 + (cur() - '0');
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
        member.escaped = true;
        if (e == 'x' || e == 'u') {
            member.from = hexEscape();
            return member;
        }
        ++mPos;
        member.from = e;
        return member;
    }

    std::unique_ptr<Node> parseCharacterClass()
    {
        CharClass cls;
        if (cur() == '^') {
            cls.inverted = true;
            ++mPos;
        }
        if (cur() == 0)
            fail(false, mPos);
        if (cur() == ']') {
            ++mPos;
            cls.members.push_back(ClassMember{});
            return classNode(std::move(cls));
        }
        std::optional<ClassMember> pending;
        for (;;) {
            if (!pending) {
                if (cur() == 0)
                    fail(false, mPos);
                if (cur() == ']')
                    break;
                pending = parseClassAtom();
            }
            const ClassMember member = *pending;
            pending.reset();
            if (member.kind != ClassMember::kSingle || cur() == ']' || cur() == 0) {
                cls.members.push_back(member);
                continue;
            }
            ClassMember next = parseClassAtom();
            if (!next.isDash() || cur() == ']') {
                cls.members.push_back(member);
                pending = next;
                continue;
            }
            if (cur() == 0)
                fail(false, mPos);
            const ClassMember last = parseClassAtom();
            if (last.kind == ClassMember::kSingle) {
                if (member.from > last.from)
                    fail(true, mPos);
                ClassMember span;
                span.kind = ClassMember::kSpan;
                span.from = member.from;
                span.to = last.from;
                cls.members.push_back(span);
            } else {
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

// ---- The program ----

enum Op : uint8_t {
    kOpChar,            // a: unit
    kOpCharFold,        // a: canonical unit
    kOpClass,           // a: class index
    kOpLineStart,
    kOpLineEnd,
    kOpLineStartMulti,
    kOpLineEndMulti,
    kOpWordBoundary,
    kOpNotWordBoundary,
    kOpSplit,           // try the next instruction, then a
    kOpJump,            // a: target
    kOpGroupOpen,       // a: open register, b: unused
    kOpGroupClose,      // a: group index (0-based), b: open register
    kOpResetCaptures,   // a: first group, b: count
    kOpSetZero,         // a: register
    kOpSetPosition,     // a: register
    kOpIncrement,       // a: register
    kOpLoop,            // a: counter, b: min, c: max (-1 none), d: exit; greedy in flag
    kOpCheckAdvance,    // a: position register, b: counter, c: min
    kOpRepeatUnit,      // a: unit test at pc + 1, b: min, c: max (-1 none); greedy in flag; continues at pc + 2
    kOpBackReference,   // a: group number (1-based)
    kOpFail,
    kOpLook,            // a: register for the barrier's place, b: end; negative in flag
    kOpLookEnd,         // a: register; negative in flag
    kOpMatch,
};

struct Instruction {
    Op op;
    bool flag = false;
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
    int32_t d = 0;
};

}  // namespace

struct ZeRegExpProgram {
    std::vector<Instruction> code;
    std::vector<CharClass> classes;
    int32_t captureCount = 0;
    int32_t registerCount = 0;  // 2 per group (start, end) then the work registers
    bool ignoreCase = false;
    bool multiline = false;
};

namespace {

class Compiler {
public:
    explicit Compiler(ZeRegExpProgram& program) : mProgram(program)
    {
        mNextRegister = 3 * program.captureCount;  // captures, then one open register per group
    }

    void compile(const Node& root)
    {
        emitNode(root);
        emit({kOpMatch});
        mProgram.registerCount = mNextRegister;
    }

private:
    int32_t here() const { return int32_t(mProgram.code.size()); }
    int32_t emit(Instruction instruction)
    {
        mProgram.code.push_back(instruction);
        return here() - 1;
    }

    static bool isUnitTest(const Node& node) { return node.kind == NodeKind::kChar || node.kind == NodeKind::kClass; }

    void emitUnitTest(const Node& node)
    {
        if (node.kind == NodeKind::kClass)
            emit({kOpClass, false, node.number});
        else if (mProgram.ignoreCase)
            emit({kOpCharFold, false, ZeRegExp::canonicalize(node.unit)});
        else
            emit({kOpChar, false, node.unit});
    }

    void emitNode(const Node& node)
    {
        switch (node.kind) {
        case NodeKind::kAlternation: {
            std::vector<int32_t> jumps;
            for (size_t i = 0; i < node.children.size(); ++i) {
                int32_t split = -1;
                if (i + 1 < node.children.size())
                    split = emit({kOpSplit});
                emitNode(*node.children[i]);
                if (split >= 0) {
                    jumps.push_back(emit({kOpJump}));
                    mProgram.code[size_t(split)].a = here();
                }
            }
            for (int32_t jump : jumps)
                mProgram.code[size_t(jump)].a = here();
            break;
        }
        case NodeKind::kEmpty:
            break;
        case NodeKind::kSequence:
            for (const auto& child : node.children)
                emitNode(*child);
            break;
        case NodeKind::kLineStart:
            emit({mProgram.multiline ? kOpLineStartMulti : kOpLineStart});
            break;
        case NodeKind::kLineEnd:
            emit({mProgram.multiline ? kOpLineEndMulti : kOpLineEnd});
            break;
        case NodeKind::kWordBoundary:
            emit({kOpWordBoundary});
            break;
        case NodeKind::kNotWordBoundary:
            emit({kOpNotWordBoundary});
            break;
        case NodeKind::kChar:
        case NodeKind::kClass:
            emitUnitTest(node);
            break;
        case NodeKind::kBackReference:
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
            mProgram.code[size_t(look)].b = here();
            break;
        }
        case NodeKind::kQuantified:
            emitQuantified(node);
            break;
        }
    }

    void emitQuantified(const Node& node)
    {
        const Node& atom = *node.children[0];
        if (node.max == 0)
            return;  // the atom is never tried
        if (isUnitTest(atom)) {
            // One unit per repetition: no captures to reset and no empty repetition to refuse.
            emit({kOpRepeatUnit, node.greedy, 0, node.min, node.max});
            emitUnitTest(atom);
            return;
        }
        if (node.min == 1 && node.max == 1) {
            if (node.captureCount > 0)
                emit({kOpResetCaptures, false, node.firstCapture, node.captureCount});
            emitNode(atom);
            return;
        }
        const int32_t counter = mNextRegister++;
        const int32_t start = mNextRegister++;
        emit({kOpSetZero, false, counter});
        const int32_t loop = emit({kOpLoop, node.greedy, counter, node.min, node.max});
        emit({kOpSetPosition, false, start});
        if (node.captureCount > 0)
            emit({kOpResetCaptures, false, node.firstCapture, node.captureCount});
        emitNode(atom);
        emit({kOpCheckAdvance, false, start, counter, node.min});
        emit({kOpIncrement, false, counter});
        emit({kOpJump, false, loop});
        mProgram.code[size_t(loop)].d = here();
    }

    ZeRegExpProgram& mProgram;
    int32_t mNextRegister;
};

// ---- The matcher ----

enum ChoiceKind : int32_t {
    kRetry,           // resume at pc with pos
    kGreedyUnits,     // a unit repetition giving back one unit at a time: pos is the least end, x the current
    kLazyUnits,       // a lazy unit repetition taking one more unit: x the units it may still take, y its test
    kBarrier,         // a look-ahead in progress
    kNegativeBarrier,
};

struct Choice {
    int32_t kind;
    int32_t pc;
    int32_t pos;
    int32_t trail;
    int32_t x;
    int32_t y;
};

struct TrailEntry {
    int32_t slot;
    int32_t value;
};

constexpr size_t kMaxChoices = size_t(4) << 20;
constexpr size_t kMaxTrail = size_t(8) << 20;
constexpr uint32_t kPollInterval = 1u << 12;

class Matcher {
public:
    Matcher(const ZeRegExpProgram& program, const char16_t* subject, int32_t length, ZeRegExpPoll poll)
        : mProgram(program), mSubject(subject), mLength(length), mPoll(poll), mScratch(takeScratch()),
          mRegisters(mScratch->registers), mChoices(mScratch->choices), mTrail(mScratch->trail)
    {
    }

    ~Matcher()
    {
        // A huge match leaves huge buffers: give them back rather than keep them for ever.
        if (mChoices.capacity() > kKeptEntries || mTrail.capacity() > kKeptEntries) {
            std::vector<Choice>().swap(mChoices);
            std::vector<TrailEntry>().swap(mTrail);
        }
        if (mScratch == &sScratch)
            sScratchInUse = false;
        else
            delete mScratch;
    }

    Matcher(const Matcher&) = delete;
    Matcher& operator=(const Matcher&) = delete;

    ZeRegExpOutcome run(int32_t start, ZeRegExpMatch& match)
    {
        mRegisters.assign(size_t(mProgram.registerCount), -1);
        mChoices.clear();
        mTrail.clear();
        int32_t pc = 0;
        int32_t pos = start;
        const std::vector<Instruction>& code = mProgram.code;
        for (;;) {
            if (mTrailOverflow)
                return ZeRegExpOutcome::kTooComplex;
            if (++mSteps % kPollInterval == 0 && mPoll.shouldStop && mPoll.shouldStop(mPoll.context))
                return ZeRegExpOutcome::kStopped;
            const Instruction& in = code[size_t(pc)];
            bool ok = true;
            switch (in.op) {
            case kOpChar:
            case kOpCharFold:
            case kOpClass:
                ok = pos < mLength && testUnit(in, mSubject[pos]);
                if (ok) {
                    ++pos;
                    ++pc;
                }
                break;
            case kOpLineStart:
                ok = pos == 0;
                ++pc;
                break;
            case kOpLineStartMulti:
                ok = pos == 0 || isLineTerminator(mSubject[pos - 1]);
                ++pc;
                break;
            case kOpLineEnd:
                ok = pos == mLength;
                ++pc;
                break;
            case kOpLineEndMulti:
                ok = pos == mLength || isLineTerminator(mSubject[pos]);
                ++pc;
                break;
            case kOpWordBoundary:
            case kOpNotWordBoundary: {
                const bool before = pos > 0 && isWordUnit(mSubject[pos - 1]);
                const bool after = pos < mLength && isWordUnit(mSubject[pos]);
                ok = (before != after) == (in.op == kOpWordBoundary);
                ++pc;
                break;
            }
            case kOpSplit:
                if (!pushChoice({kRetry, in.a, pos, trailHeight(), 0, 0}))
                    return ZeRegExpOutcome::kTooComplex;
                ++pc;
                break;
            case kOpJump:
                pc = in.a;
                break;
            case kOpGroupOpen:
                set(in.a, pos);
                ++pc;
                break;
            case kOpGroupClose:
                set(2 * in.a, mRegisters[size_t(in.b)]);
                set(2 * in.a + 1, pos);
                ++pc;
                break;
            case kOpResetCaptures:
                for (int32_t i = 0; i < in.b; ++i) {
                    set(2 * (in.a + i), -1);
                    set(2 * (in.a + i) + 1, -1);
                }
                ++pc;
                break;
            case kOpSetZero:
                set(in.a, 0);
                ++pc;
                break;
            case kOpSetPosition:
                set(in.a, pos);
                ++pc;
                break;
            case kOpIncrement:
                set(in.a, mRegisters[size_t(in.a)] + 1);
                ++pc;
                break;
            case kOpLoop: {
                const int32_t count = mRegisters[size_t(in.a)];
                if (count < in.b) {
                    ++pc;
                } else if (in.c >= 0 && count >= in.c) {
                    pc = in.d;
                } else if (in.flag) {
                    if (!pushChoice({kRetry, in.d, pos, trailHeight(), 0, 0}))
                        return ZeRegExpOutcome::kTooComplex;
                    ++pc;
                } else {
                    if (!pushChoice({kRetry, pc + 1, pos, trailHeight(), 0, 0}))
                        return ZeRegExpOutcome::kTooComplex;
                    pc = in.d;
                }
                break;
            }
            case kOpCheckAdvance:
                // A repetition beyond the minimum that matched the empty string is refused:
                // it would repeat for ever.
                ok = !(mRegisters[size_t(in.b)] >= in.c && pos == mRegisters[size_t(in.a)]);
                ++pc;
                break;
            case kOpRepeatUnit: {
                const Instruction& test = code[size_t(pc + 1)];
                int32_t taken = 0;
                while (taken < in.b && pos + taken < mLength && testUnit(test, mSubject[pos + taken]))
                    ++taken;
                if (taken < in.b) {
                    ok = false;
                    break;
                }
                const int32_t least = pos + taken;
                const int32_t room = in.c < 0 ? INT32_MAX : in.c - in.b;
                if (in.flag) {
                    int32_t more = 0;
                    while (more < room && least + more < mLength && testUnit(test, mSubject[least + more]))
                        ++more;
                    if (more > 0 && !pushChoice({kGreedyUnits, pc + 2, least, trailHeight(), least + more, 0}))
                        return ZeRegExpOutcome::kTooComplex;
                    pos = least + more;
                } else {
                    if (room > 0 && !pushChoice({kLazyUnits, pc + 2, least, trailHeight(), room, pc + 1}))
                        return ZeRegExpOutcome::kTooComplex;
                    pos = least;
                }
                pc += 2;
                break;
            }
            case kOpBackReference: {
                const int32_t from = mRegisters[size_t(2 * (in.a - 1))];
                const int32_t to = mRegisters[size_t(2 * (in.a - 1) + 1)];
                if (from >= 0) {
                    const int32_t n = to - from;
                    ok = n <= mLength - pos;
                    for (int32_t i = 0; ok && i < n; ++i) {
                        const char16_t a = mSubject[from + i];
                        const char16_t b = mSubject[pos + i];
                        ok = a == b || (mProgram.ignoreCase && ZeRegExp::canonicalize(a) == ZeRegExp::canonicalize(b));
                    }
                    if (ok)
                        pos += n;
                }
                ++pc;
                break;
            }
            case kOpFail:
                ok = false;
                break;
            case kOpLook:
                if (!pushChoice({in.flag ? kNegativeBarrier : kBarrier, in.b, pos, trailHeight(), 0, 0}))
                    return ZeRegExpOutcome::kTooComplex;
                mRegisters[size_t(in.a)] = int32_t(mChoices.size() - 1);
                ++pc;
                break;
            case kOpLookEnd: {
                const size_t place = size_t(mRegisters[size_t(in.a)]);
                const Choice barrier = mChoices[place];
                mChoices.resize(place);
                if (in.flag) {
                    undoTo(barrier.trail);
                    ok = false;
                } else {
                    pos = barrier.pos;
                    ++pc;
                }
                break;
            }
            case kOpMatch:
                match.start = start;
                match.end = pos;
                match.captures.assign(mRegisters.begin(), mRegisters.begin() + 2 * mProgram.captureCount);
                return ZeRegExpOutcome::kMatched;
            }
            if (!ok && !backtrack(pc, pos))
                return ZeRegExpOutcome::kNoMatch;
        }
    }

    uint32_t mSteps = 0;

private:
    bool testUnit(const Instruction& test, char16_t unit) const
    {
        switch (test.op) {
        case kOpChar:
            return unit == char16_t(test.a);
        case kOpCharFold:
            return ZeRegExp::canonicalize(unit) == char16_t(test.a);
        default:
            return mProgram.classes[size_t(test.a)].matches(unit);
        }
    }

    int32_t trailHeight() const { return int32_t(mTrail.size()); }

    bool pushChoice(const Choice& choice)
    {
        if (mChoices.size() >= kMaxChoices)
            return false;
        mChoices.push_back(choice);
        return true;
    }

    void set(int32_t slot, int32_t value)
    {
        int32_t& reg = mRegisters[size_t(slot)];
        if (!mChoices.empty() && reg != value) {
            // Past the budget the trail stops growing; the choice stack fails first in practice,
            // as every trail entry waits for a choice point below it.
            if (mTrail.size() < kMaxTrail)
                mTrail.push_back({slot, reg});
            else
                mTrailOverflow = true;
        }
        reg = value;
    }

    void undoTo(int32_t height)
    {
        while (int32_t(mTrail.size()) > height) {
            const TrailEntry& entry = mTrail.back();
            mRegisters[size_t(entry.slot)] = entry.value;
            mTrail.pop_back();
        }
    }

    // Resumes at the newest choice point; false when none is left.
    bool backtrack(int32_t& pc, int32_t& pos)
    {
        while (!mChoices.empty()) {
            Choice& choice = mChoices.back();
            undoTo(choice.trail);
            switch (choice.kind) {
            case kRetry:
                pc = choice.pc;
                pos = choice.pos;
                mChoices.pop_back();
                return true;
            case kGreedyUnits:
                pc = choice.pc;
                pos = --choice.x;
                if (choice.x == choice.pos)
                    mChoices.pop_back();
                return true;
            case kLazyUnits: {
                const Instruction& test = mProgram.code[size_t(choice.y)];
                if (choice.x > 0 && choice.pos < mLength && testUnit(test, mSubject[choice.pos])) {
                    pc = choice.pc;
                    pos = ++choice.pos;
                    if (--choice.x == 0)
                        mChoices.pop_back();
                    return true;
                }
                mChoices.pop_back();
                break;
            }
            case kBarrier:
                mChoices.pop_back();
                break;
            case kNegativeBarrier:
                // The body of a negative look-ahead failed everywhere: the look-ahead holds.
                pc = choice.pc;
                pos = choice.pos;
                mChoices.pop_back();
                return true;
            }
        }
        return false;
    }

    // The buffers of a match, kept between matches on a thread so that a script's many small
    // matches do not allocate each time; a match started while another runs (from the poll)
    // gets buffers of its own.
    struct Scratch {
        std::vector<int32_t> registers;
        std::vector<Choice> choices;
        std::vector<TrailEntry> trail;
    };
    static constexpr size_t kKeptEntries = size_t(1) << 16;
    static thread_local Scratch sScratch;
    static thread_local bool sScratchInUse;

    static Scratch* takeScratch()
    {
        if (sScratchInUse)
            return new Scratch;
        sScratchInUse = true;
        return &sScratch;
    }

    const ZeRegExpProgram& mProgram;
    const char16_t* mSubject;
    int32_t mLength;
    ZeRegExpPoll mPoll;
    Scratch* mScratch;
    std::vector<int32_t>& mRegisters;
    std::vector<Choice>& mChoices;
    std::vector<TrailEntry>& mTrail;
    bool mTrailOverflow = false;
};

thread_local Matcher::Scratch Matcher::sScratch;
thread_local bool Matcher::sScratchInUse = false;

}  // namespace

char16_t ZeRegExp::canonicalize(char16_t unit)
{
    if (unit < 128)
        return unit >= 'a' && unit <= 'z' ? char16_t(unit - 32) : unit;
    return foldTables().canonical[unit];
}

ZeRegExp::ZeRegExp(std::string_view pattern, bool ignoreCase, bool multiline)
{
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
        if (failure.hasArgument)
            mError->rest = std::string(pattern.substr(std::min(failure.position, pattern.size())));
        return;
    }
    for (CharClass& cls : program->classes) {
        cls.ignoreCase = ignoreCase;
        cls.prepare();
    }
    Compiler(*program).compile(*root);
    mCaptureCount = program->captureCount;
    mProgram = std::move(program);
}

ZeRegExp::~ZeRegExp() = default;

ZeRegExpOutcome ZeRegExp::matchAt(const char16_t* subject, int32_t length, int32_t start, ZeRegExpMatch& match,
                                  ZeRegExpPoll poll) const
{
    if (!mProgram || start < 0 || start > length)
        return ZeRegExpOutcome::kNoMatch;
    Matcher matcher(*mProgram, subject, length, poll);
    return matcher.run(start, match);
}

ZeRegExpOutcome ZeRegExp::search(const char16_t* subject, int32_t length, int32_t start, ZeRegExpMatch& match,
                                 ZeRegExpPoll poll) const
{
    if (!mProgram || start < 0)
        return ZeRegExpOutcome::kNoMatch;
    const Instruction& first = mProgram->code.front();
    Matcher matcher(*mProgram, subject, length, poll);
    for (int32_t i = start; i <= length; ++i) {
        if (first.op == kOpLineStart && i > 0)
            break;
        if (first.op == kOpChar) {
            // A leading literal: skip to its next occurrence.
            while (i < length && subject[i] != char16_t(first.a))
                ++i;
            if (i == length)
                break;
        }
        const ZeRegExpOutcome outcome = matcher.run(i, match);
        if (outcome != ZeRegExpOutcome::kNoMatch)
            return outcome;
        if (++matcher.mSteps % kPollInterval == 0 && poll.shouldStop && poll.shouldStop(poll.context))
            return ZeRegExpOutcome::kStopped;
    }
    return ZeRegExpOutcome::kNoMatch;
}
