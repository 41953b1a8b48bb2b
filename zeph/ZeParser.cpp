/*
 * Turns a program or a function body into a tree of statements, and keeps finished trees so that a
 * text run again need not be read again. getTree looks in the cache, then sets up a parser, reads
 * the text, has the names resolved and stores the result. The statement methods work on one
 * current token in the engine, with p just past it, and stop once the engine's error flag is set.
 * While a function body is read, its own hoist list and line base replace the outer ones, and both
 * are put back afterwards. Nodes, functions and string units belong to the tree and live as long
 * as it does.
 */
#include "zeph/ZeParser.h"

// The parser's entry points, its tree cache and the statements; expressions are in
// ZeParseExpressions.cpp.

#include "zeph/Zeph.h"
#include "zeph/ZephErrors.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace {

// Trees by mode, start column and text. A tree takes some twenty times the memory of its text.
// The cache is emptied when its trees pass kCacheLimit, so a page that evals many distinct
// texts (data read back by eval) does not keep every tree it ever read.
constexpr size_t kCacheLimit = 8 * 1024 * 1024;
// A larger tree is kept alone, until its executing pass (which follows its checking pass at
// once) ends or the next text is read: a text that big is seldom run again.
constexpr size_t kLargestCached = 1024 * 1024;

// A tree dropped from here lives on while someone else holds a reference to it.
std::unordered_map<std::string, ZeTreeRef>& Cache() {
    static std::unordered_map<std::string, ZeTreeRef> cache;
    return cache;
}

// Sum of the sizes counted for the trees in Cache(), keys included. It must be reset whenever the
// cache is cleared; the tree in LastLarge() is not part of it.
size_t sCacheBytes = 0;

struct LargeTree {
    std::string key;
    ZeTreeRef tree;
};

// The single slot for a tree over kLargestCached. Its key is compared in full, just as in the map.
LargeTree& LastLarge() {
    static LargeTree last;
    return last;
}

// The tokenizer state the parser must restore after looking one token further (a label).
struct SavedToken {
    // A copy, because the engine's token buffer is overwritten by the next token. It ends at the
    // first zero, so the flags of a regular expression would not survive; it is used for
    // identifiers.
    std::string text;
    int32_t kind, code, stringLength, flagsOffset;
    int32_t line, column, startLine, startColumn, prevLine, prevColumn;
    uint8_t newlineBefore;

    explicit SavedToken(const Zeph& e)
        : text(e.tokenText ? e.tokenText : ""),
          kind(e.tokenKind),
          code(e.tokenCode),
          stringLength(e.tokenStringLength),
          flagsOffset(e.tokenFlagsOffset),
          line(e.currentLine),
          column(e.currentColumn),
          startLine(e.tokenStartLine),
          startColumn(e.tokenStartColumn),
          prevLine(e.prevTokenStartLine),
          prevColumn(e.prevTokenStartColumn),
          newlineBefore(e.newlineBefore) {}

    void restore(Zeph& e) const {
        // The text goes back only if it fits with its closing zero: 10 characters need a buffer of
        // at least 11.
        if (e.tokenText && int32_t(text.size()) < e.tokenTextSize)
            std::memcpy(e.tokenText, text.c_str(), text.size() + 1);
        e.tokenKind = kind;
        e.tokenCode = code;
        e.tokenStringLength = stringLength;
        e.tokenFlagsOffset = flagsOffset;
        e.currentLine = line;
        e.currentColumn = column;
        e.tokenStartLine = startLine;
        e.tokenStartColumn = startColumn;
        e.prevTokenStartLine = prevLine;
        e.prevTokenStartColumn = prevColumn;
        e.newlineBefore = newlineBefore;
    }
};

// A node's height sits above the low 8 bits of flags, which hold the flag bits. A missing child
// counts as 0, so a leaf gets height 1.
int32_t Height(const ZeNode* n) { return n ? n->flags >> 8 : 0; }

// A body's warnings, kept to be reported again on each call: those from first on.
void CollectWarnings(const std::vector<ZeDiagnostic>& diagnostics, size_t first, std::vector<ZeDiagnostic>& warnings) {
    for (size_t i = first; i < diagnostics.size(); ++i) {
        if (diagnostics[i].warning) warnings.push_back(diagnostics[i]);
    }
}

}  // namespace

// Hands out nodes from blocks that do not move, so a pointer to a node stays good while the tree
// grows.
ZeNode* ZeTree::newNode(ZeNodeKind kind) {
    if (!mNodesFree) {
        // Sizes double within 8 and 512: a block of 8 is followed by 16, 32 and so on up to 512.
        // Small texts stay cheap and large ones need few allocations.
        mNodeBlockSize = std::clamp<size_t>(mNodeBlockSize * 2, 8, 512);
        mNodeBlocks.emplace_back(new ZeNode[mNodeBlockSize]);
        mNodesFree = mNodeBlockSize;
    }
    // The free count runs down while the index runs up: in a block of 8, 8 free gives index 0 and
    // 1 free gives index 7.
    ZeNode* n = &mNodeBlocks.back()[mNodeBlockSize - mNodesFree--];
    n->kind = kind;
    ++mNodeCount;
    return n;
}

char16_t* ZeTree::newUnits(size_t count) {
    // Short literals share blocks; a long one has its own.
    constexpr size_t kBlockUnits = 2048;
    mUnitBytes += count * sizeof(char16_t);
    // More than 512 units get a block of their own. mUnitNext still points into the current shared
    // block, so its remaining space stays in use.
    if (count > kBlockUnits / 4) return mUnitBlocks.emplace_back(new char16_t[count]).get();
    // The rest of a shared block is given up when a literal does not fit. With 100 units free, a
    // request for 300 opens a new block and leaves 1748 free in it.
    if (count > mUnitsFree) {
        mUnitNext = mUnitBlocks.emplace_back(new char16_t[kBlockUnits]).get();
        mUnitsFree = kBlockUnits;
    }
    char16_t* units = mUnitNext;
    mUnitNext += count;
    mUnitsFree -= count;
    return units;
}

// An estimate for the cache limits: the names and child lists held by nodes are not counted, nor
// is the unused space in blocks.
size_t ZeTree::approximateBytes() const {
    size_t bytes = mNodeCount * sizeof(ZeNode) + mUnitBytes + mFunctions.size() * sizeof(ZeFunctionInfo);
    // Each function keeps its body's text, so nested bodies count once per level.
    for (const ZeFunctionInfo& info : mFunctions) bytes += info.bodyText.size();
    return bytes;
}

// Nodes keep the returned pointer while more functions are added, so mFunctions must be a
// container that does not move its elements as it grows.
ZeFunctionInfo* ZeTree::newFunction() {
    mFunctions.emplace_back();
    return &mFunctions.back();
}

// Declarations go to the tree's own hoist list at first, which is the program level. getTree and
// parseFunctionRest point mHoists elsewhere for a body.
ZeParser::ZeParser(Zeph& engine, ZeTree& tree, bool report)
    : mEngine(engine), mTree(tree), mTokenizer(engine, &tree.diagnostics, report), mHoists(&tree.hoists) {}

// Empties the large slot if it holds this very tree. That may drop the last reference, so a caller
// without one of its own must not use the pointer afterwards.
void ZeParser::releaseLarge(const ZeTree* tree) {
    if (tree && LastLarge().tree.get() == tree) LastLarge() = LargeTree{};
}

void ZeParser::replay(Zeph& engine, const std::vector<ZeDiagnostic>& diagnostics, int32_t lineBase) {
    for (const ZeDiagnostic& d : diagnostics) {
        engine.prevTokenStartLine = d.startLine - lineBase;
        engine.prevTokenStartColumn = d.startColumn;
        engine.currentLine = d.endLine - lineBase;
        engine.currentColumn = d.endColumn;
        const char* name = d.hasName ? d.name.c_str() : nullptr;
        if (d.warning)
            ZephErrors::messageRuntimeWarning(d.code, name);
        else
            ZephErrors::messageParseError(d.code, name);
    }
}

// The engine's error flag must be clear on entry, because the parse steps and the tree's failed
// mark both read it. A tree comes back even when the parse failed, so callers look at failed. On a
// cache hit the stored diagnostics are raised again if report is set; otherwise a failed tree just
// sets the error flag.
ZeTreeRef ZeParser::getTree(Zeph& engine, const char* text, int32_t startColumn, Mode mode, bool report) {
    std::string key;
    key.reserve(std::strlen(text) + 16);
    key += char(mode);
    key += std::to_string(startColumn);
    // The colon ends the digits of the column. Without it, column 1 with text `2x` and column 12
    // with text `x` would share a key.
    key += ':';
    key += text;
    auto& cache = Cache();
    const ZeTreeRef* cached = nullptr;
    if (auto found = cache.find(key); found != cache.end())
        cached = &found->second;
    else if (LastLarge().tree && LastLarge().key == key)
        cached = &LastLarge().tree;
    if (cached) {
        if (report)
            replay(engine, (*cached)->diagnostics, 0);
        else if ((*cached)->failed)
            engine.errorFlag = 1;
        return *cached;
    }
    // Whoever still runs the large tree holds it: the slot need not keep it while another
    // text is read beside it.
    LastLarge() = LargeTree{};

    auto tree = std::make_shared<ZeTree>();
    ZeParser parser(engine, *tree, report);
    engine.currentLine = engine.tokenStartLine = engine.prevTokenStartLine = 0;
    engine.currentColumn = engine.tokenStartColumn = engine.prevTokenStartColumn = startColumn;
    if (!engine.tokenText) {
        ZephErrors::messageRuntimeError(1);
        tree->failed = true;
        return tree;
    }
    if (mode == Mode::Program) {
        parser.parseProgram(text);
    } else {
        // A body: one block, read like a function's body when it is called.
        ZeFunctionInfo* info = tree->newFunction();
        tree->bodyInfo = info;
        info->column = startColumn;
        info->bodyText = text;
        // Must be set before the block is read, or the body's declarations would land in the
        // program's list.
        parser.mHoists = &info->hoists;
        const char* p = parser.next(text, false);
        ZeNode* block = nullptr;
        parser.parseBlock(p, block, nullptr);
        // The body is one block and nothing after it: a body text of "}" or "}, x = {" made by
        // the Function constructor does not close the block early.
        if (!parser.failed() && engine.tokenKind != tkEnd) parser.mTokenizer.parseError(13);
        info->body = block;
        CollectWarnings(tree->diagnostics, 0, info->warnings);
        if (block) tree->elements.push_back(block);
    }
    tree->failed = engine.errorFlag != 0;
    // Names are resolved in a tree that parsed without error; a failure there marks the tree as
    // failed too.
    if (!tree->failed && !ZeResolveNames(*tree)) tree->failed = true;
    // A fatal error (memory, the stack guard) is not a property of the text: do not keep it.
    if (!engine.fatalFlag) {
        const size_t bytes = tree->approximateBytes() + key.size();
        // Trees with syntax errors are kept as well, so a faulty text that is run again repeats
        // its diagnostics without a new parse.
        if (bytes > kLargestCached) {
            LastLarge() = LargeTree{std::move(key), tree};
        } else {
            // With 7.5 MB counted and a new tree of 0.9 MB the sum passes 8 MB: the whole map is
            // emptied and the count restarts at 0.9 MB.
            if (sCacheBytes + bytes > kCacheLimit) {
                cache.clear();
                sCacheBytes = 0;
            }
            sCacheBytes += bytes;
            cache.emplace(std::move(key), tree);
        }
    }
    return tree;
}

bool ZeParser::parseParameterText(Zeph& engine, const char* text, std::vector<std::string>& names) {
    // Read quietly: a fault is the SyntaxError the constructor throws, which the script may
    // catch; warnings are still reported.
    ZeTree scratch;
    // The tree is a throwaway: the names are copied into the caller's list. Names read before a
    // fault stay in that list, so the result must be checked.
    const bool ok = readParameterText(engine, text, names, scratch);
    for (const ZeDiagnostic& d : scratch.diagnostics)
        if (d.warning) ZephErrors::messageRuntimeWarning(d.code, d.hasName ? d.name.c_str() : nullptr);
    return ok;
}

// Reads names separated by commas up to the end of the text: `a, b` gives two names, `a b` raises
// error 28 and `a,` error 9. Empty text raises error 9 too, so a caller with no parameters must
// not ask.
bool ZeParser::readParameterText(Zeph& engine, const char* text, std::vector<std::string>& names, ZeTree& scratch) {
    ZeParser parser(engine, scratch, false);
    const char* p = parser.next(text, false);
    for (;;) {
        if (engine.tokenKind != tkIdentifier) {
            parser.mTokenizer.parseError(9);
            return false;
        }
        names.emplace_back(engine.tokenText);
        p = parser.next(p, false);
        if (engine.errorFlag) return false;
        if (engine.tokenKind == tkEnd) return true;
        if (!parser.isPunct(pComma)) {
            parser.mTokenizer.parseError(28);
            return false;
        }
        p = parser.next(p, false);
    }
}

// regExpAllowed settles what a slash means. It is true where an operand may begin, so that `/`
// opens a regular expression, and false after an operand, where `/` divides.
const char* ZeParser::next(const char* p, bool regExpAllowed) { return mTokenizer.getNextToken(p, regExpAllowed); }

bool ZeParser::isPunct(int32_t code) const { return mEngine.tokenKind == tkPunctuator && mEngine.tokenCode == code; }

bool ZeParser::isKeyword(int32_t code) const { return mEngine.tokenKind == tkKeyword && mEngine.tokenCode == code; }

// The one failure signal shared by parser, tokenizer and engine. Once it is set the methods return
// early, and their out nodes must not be relied on.
bool ZeParser::failed() const { return mEngine.errorFlag != 0; }

ZeNode* ZeParser::node(ZeNodeKind kind) { return mTree.newNode(kind); }

// Takes the position from the tokenizer's state at this moment, so whether a caller reads on
// before or after this call decides which place the node reports. The height covers the children
// attached so far and is computed afresh, so a second call does not add to it.
void ZeParser::finish(ZeNode* n) {
    n->startLine = mEngine.prevTokenStartLine - mLineBase;
    n->startColumn = mEngine.prevTokenStartColumn;
    n->endLine = mEngine.currentLine - mLineBase;
    n->endColumn = mEngine.currentColumn;
    int32_t height = std::max({Height(n->a), Height(n->b), Height(n->c), Height(n->d)});
    for (const ZeNode* item : n->list) height = std::max(height, Height(item));
    // The resolver walks into nested functions from the node that holds them, so a body
    // counts as part of the tree around it.
    if (const ZeFunctionInfo* function = n->functionOrNull()) height = std::max(height, Height(function->body));
    ++height;
    // Keeps the low byte with the flag bits and replaces the rest: flag 1 with height 3 gives 3 *
    // 256 + 1 = 769.
    n->flags = (n->flags & 0xFF) | (height << 8);
    // Nesting limits do not see long chains: `a + a + a` is read in a loop at one depth, yet each
    // operator puts another level on the tree. This limit bounds such chains for code that walks
    // the tree recursively.
    if (height > kMaxHeight) mTokenizer.parseError(37);
}

// Counts one more level of recursion and refuses beyond kMaxNesting or when the stack runs low. A
// caller that gets true must call leave() on every way out; one that gets false returns at once
// without it.
bool ZeParser::enter() {
    // The stack guard too: eval code and Function bodies are read inside a run, perhaps
    // near the bottom of the stack already.
    if (++mDepth <= kMaxNesting) return !ZephErrors::isStackTooLow();
    mTokenizer.parseError(37);
    return false;
}

const char* ZeParser::parseProgram(const char* p) {
    p = next(p, true);
    while (!failed() && mEngine.tokenKind != tkEnd) {
        ZeNode* element = nullptr;
        p = parseSourceElement(p, element);
        if (element) mTree.elements.push_back(element);
    }
    return p;
}

// Function declarations are recognised here, for programs and blocks. A `function` in another
// statement position, such as straight after `if (x)`, reaches parseStatement and is read as an
// expression.
const char* ZeParser::parseSourceElement(const char* p, ZeNode*& out) {
    out = nullptr;
    if (failed()) return p;
    if (isKeyword(kwFunction)) {
        p = next(p, false);
        return parseFunctionDeclaration(p, out);
    }
    return parseStatement(p, out, nullptr);
}

// labels is the set of labels standing directly before this statement, or null. It is passed on to
// a labelled statement alone, so labels do not carry over into blocks or loop bodies.
const char* ZeParser::parseStatement(const char* p, ZeNode*& out, Labels* labels) {
    out = nullptr;
    if (failed() || !enter()) return p;
    const int32_t kind = mEngine.tokenKind;
    const int32_t code = mEngine.tokenCode;
    if (kind == tkPunctuator && code == pLeftBrace) {
        p = parseBlock(p, out, nullptr);
    } else if (kind == tkPunctuator && code == pSemicolon) {
        out = node(ZeNodeKind::Empty);
        p = next(p, true);
        finish(out);
    } else if (kind == tkKeyword) {
        switch (code) {
            // The number is stored as it is in op of the declarations; a for header passes the
            // same 64 as var does here.
            case kwVar: p = parseVariableStatement(p, out, 64); break;
            case kwConst: p = parseVariableStatement(p, out, 129); break;
            case kwIf: p = parseIfStatement(p, out); break;
            case kwWith: p = parseWithStatement(p, out); break;
            case kwReturn: p = parseReturnStatement(p, out); break;
            case kwThrow: p = parseThrowStatement(p, out); break;
            case kwWhile: p = parseWhileStatement(p, out); break;
            case kwDo: p = parseDoStatement(p, out); break;
            case kwFor: p = parseForStatement(p, out); break;
            case kwSwitch: p = parseSwitchStatement(p, out); break;
            case kwBreak: p = parseBreakStatement(p, out, ZeNodeKind::Break); break;
            case kwContinue: p = parseBreakStatement(p, out, ZeNodeKind::Continue); break;
            case kwTry: p = parseTryStatement(p, out); break;
            case kwDebugger:
                out = node(ZeNodeKind::Debugger);
                p = next(p, true);
                p = mTokenizer.parseAutomaticSemicolon(p, false);
                finish(out);
                break;
            // Keywords that begin an expression, such as this, new or typeof, come here. A stray
            // one such as else ends in error 15.
            default: p = parseExpressionStatement(p, out); break;
        }
    } else if (kind == tkIdentifier) {
        p = parseLabelledStatement(p, out, labels);
    } else {
        p = parseExpressionStatement(p, out);
    }
    leave();
    return p;
}

const char* ZeParser::parseBlock(const char* p, ZeNode*& out, const char** endPosition) {
    out = nullptr;
    if (failed()) return p;
    if (!isPunct(pLeftBrace)) {
        mTokenizer.parseError(12);
        return p;
    }
    ZeNode* block = node(ZeNodeKind::Block);
    p = next(p, true);
    while (!failed() && !isPunct(pRightBrace)) {
        ZeNode* element = nullptr;
        p = parseSourceElement(p, element);
        if (element) block->list.push_back(element);
    }
    if (failed()) return p;
    // The closing brace is the current token, so p is just past it. It must be noted before the
    // next token is read, since parseFunctionRest cuts the body's text there.
    if (endPosition) *endPosition = p;
    p = next(p, true);
    finish(block);
    out = block;
    return p;
}

const char* ZeParser::parseExpressionStatement(const char* p, ZeNode*& out) {
    ZeNode* expression = nullptr;
    p = parseExpression(p, expression, true, false);
    if (failed()) return p;
    out = node(ZeNodeKind::ExpressionStatement);
    out->a = expression;
    p = mTokenizer.parseAutomaticSemicolon(p, false);
    finish(out);
    return p;
}

const char* ZeParser::parseVariableStatement(const char* p, ZeNode*& out, int32_t attributes) {
    if (!isKeyword(kwVar) && !isKeyword(kwConst)) {
        mTokenizer.parseError(17);
        return p;
    }
    ZeNode* list = node(ZeNodeKind::VarList);
    p = next(p, false);
    for (;;) {
        ZeNode* declaration = nullptr;
        p = parseVariableDeclaration(p, declaration, true, attributes);
        if (failed()) return p;
        list->list.push_back(declaration);
        if (!isPunct(pComma)) break;
        p = next(p, false);
    }
    p = mTokenizer.parseAutomaticSemicolon(p, false);
    finish(list);
    out = list;
    return p;
}

// op takes the attributes and a the initial value, which stays null if there is none. With allowIn
// false, an `in` after the declaration is left for the for statement.
const char* ZeParser::parseVariableDeclaration(const char* p, ZeNode*& out, bool allowIn, int32_t attributes) {
    if (failed()) return p;
    if (mEngine.tokenKind != tkIdentifier) {
        mTokenizer.parseError(9);
        return p;
    }
    ZeNode* declaration = node(ZeNodeKind::VarDecl);
    declaration->text = mEngine.tokenText;
    declaration->op = attributes;
    // Goes to the list of the function being read, however deep in blocks or loops the declaration
    // stands. Being recorded before its initial value is read, it keeps its place in source order.
    mHoists->push_back({declaration});
    p = next(p, true);
    if (isPunct(pAssign)) {
        p = next(p, true);
        p = parseAssignmentExpression(p, declaration->a, allowIn, false);
    }
    finish(declaration);
    out = declaration;
    return p;
}

// Starts on the keyword before `(` and stops with `)` as the current token. The caller thus
// finishes its node at the header and then reads the first token of the body itself.
const char* ZeParser::parseParenthesized(const char* p, ZeNode*& out, bool inCondition) {
    p = next(p, false);
    if (!isPunct(pLeftParen)) {
        mTokenizer.parseError(10);
        return p;
    }
    p = next(p, true);
    p = parseExpression(p, out, true, inCondition);
    if (!failed() && !isPunct(pRightParen)) mTokenizer.parseError(11);
    return p;
}

const char* ZeParser::parseIfStatement(const char* p, ZeNode*& out) {
    ZeNode* n = node(ZeNodeKind::If);
    p = parseParenthesized(p, n->a, true);
    if (failed()) return p;
    // Finished before the body is read, so the recorded position is that of the test and not of
    // the end of the body.
    finish(n);
    p = next(p, true);
    p = parseStatement(p, n->b, nullptr);
    // The innermost open if gets here first, so in `if (a) if (b) x; else y;` the else belongs to
    // `if (b)`.
    if (!failed() && isKeyword(kwElse)) {
        p = next(p, true);
        p = parseStatement(p, n->c, nullptr);
    }
    out = n;
    return p;
}

const char* ZeParser::parseWithStatement(const char* p, ZeNode*& out) {
    ZeNode* n = node(ZeNodeKind::With);
    p = parseParenthesized(p, n->a, false);
    if (failed()) return p;
    finish(n);
    p = next(p, true);
    p = parseStatement(p, n->b, nullptr);
    out = n;
    return p;
}

const char* ZeParser::parseReturnStatement(const char* p, ZeNode*& out) {
    ZeNode* n = node(ZeNodeKind::Return);
    p = next(p, true);
    // A line break ends the statement: `return`, newline, `x` returns no value, and x begins a
    // statement of its own. The token found here is left for the caller, unlike the semicolon
    // below.
    if (mEngine.newlineBefore || isPunct(pRightBrace)) {
        finish(n);
        out = n;
        return p;
    }
    if (isPunct(pSemicolon)) {
        p = next(p, true);
        finish(n);
        out = n;
        return p;
    }
    p = parseExpression(p, n->a, true, false);
    if (failed()) return p;
    p = mTokenizer.parseAutomaticSemicolon(p, false);
    finish(n);
    out = n;
    return p;
}

const char* ZeParser::parseThrowStatement(const char* p, ZeNode*& out) {
    ZeNode* n = node(ZeNodeKind::Throw);
    p = next(p, true);
    // A throw needs its value on the same line. Where return would end quietly, this is error 31.
    if (mEngine.newlineBefore) {
        mTokenizer.parseError(31);
        return p;
    }
    p = parseExpression(p, n->a, true, false);
    if (failed()) return p;
    p = mTokenizer.parseAutomaticSemicolon(p, false);
    finish(n);
    out = n;
    return p;
}

const char* ZeParser::parseBreakStatement(const char* p, ZeNode*& out, ZeNodeKind kind) {
    ZeNode* n = node(kind);
    p = next(p, true);
    // A name on the next line is not a label but the start of the next statement. Whether the
    // label exists is not checked here.
    if (mEngine.tokenKind == tkIdentifier && !mEngine.newlineBefore) {
        n->text = mEngine.tokenText;
        n->op = 1;  // labelled
        p = next(p, true);
    }
    p = mTokenizer.parseAutomaticSemicolon(p, false);
    finish(n);
    out = n;
    return p;
}

// The try block goes to a, the catch clauses to the list and the finally block to b. Several
// clauses are allowed if the earlier ones have a condition: `catch (e if e.x) {} catch (e) {}`
// gives two. In a clause, text is the variable, a the condition and b the block.
const char* ZeParser::parseTryStatement(const char* p, ZeNode*& out) {
    if (!isKeyword(kwTry)) {
        mTokenizer.parseError(32);
        return p;
    }
    ZeNode* n = node(ZeNodeKind::Try);
    p = next(p, false);
    p = parseBlock(p, n->a, nullptr);
    bool unconditional = false;
    bool anyClause = false;
    while (!failed() && isKeyword(kwCatch)) {
        anyClause = true;
        // A clause without a condition takes whatever reaches it, so another clause after it is
        // refused.
        if (unconditional) {
            mTokenizer.parseError(35);
            return p;
        }
        ZeNode* clause = node(ZeNodeKind::Catch);
        p = next(p, false);
        if (!isPunct(pLeftParen)) {
            mTokenizer.parseError(10);
            return p;
        }
        p = next(p, true);
        if (mEngine.tokenKind != tkIdentifier) {
            mTokenizer.parseError(9);
            return p;
        }
        clause->text = mEngine.tokenText;
        p = next(p, false);
        if (isKeyword(kwIf)) {
            p = next(p, true);
            p = parseExpression(p, clause->a, true, true);
            if (failed()) return p;
        } else {
            unconditional = true;
        }
        if (!isPunct(pRightParen)) {
            mTokenizer.parseError(11);
            return p;
        }
        finish(clause);
        p = next(p, false);
        p = parseBlock(p, clause->b, nullptr);
        n->list.push_back(clause);
    }
    if (!failed() && isKeyword(kwFinally)) {
        anyClause = true;
        p = next(p, false);
        p = parseBlock(p, n->b, nullptr);
    }
    if (failed()) return p;
    // A try block alone is an error: at least one catch or a finally must follow.
    if (!anyClause) {
        mTokenizer.parseError(33);
        return p;
    }
    finish(n);
    out = n;
    return p;
}

const char* ZeParser::parseFunction(const char* p, ZeFunctionInfo* info) {
    // Declarations nest through source elements, which no statement limit sees.
    if (failed() || !enter()) return p;
    // The work is in a separate method so that its many early returns all come back to the one
    // leave() here.
    p = parseFunctionRest(p, info);
    leave();
    return p;
}

const char* ZeParser::parseFunctionRest(const char* p, ZeFunctionInfo* info) {
    if (!isPunct(pLeftParen)) {
        mTokenizer.parseError(10);
        return p;
    }
    p = parseFormalParameterList(p, &info->parameters);
    if (failed()) return p;
    if (!isPunct(pRightParen)) {
        mTokenizer.parseError(11);
        return p;
    }
    info->line = mEngine.currentLine;
    info->column = mEngine.currentColumn;
    // p is just past the `)`, so bodyText holds what lies between it and the end of the closing
    // brace: `function f(a) { return a }` gives ` { return a }`, with the leading space.
    const char* bodyStart = p;
    const size_t firstDiagnostic = mTree.diagnostics.size();
    std::vector<ZeHoist>* outer = mHoists;
    const int32_t outerLineBase = mLineBase;
    mHoists = &info->hoists;
    mLineBase = info->line;
    p = next(p, false);
    const char* bodyEnd = nullptr;
    p = parseBlock(p, info->body, &bodyEnd);
    // Both are put back before the error check, so a failed body does not leave the outer function
    // writing into the inner one's list.
    mHoists = outer;
    mLineBase = outerLineBase;
    if (failed()) return p;
    // bodyEnd is still null after a failed block, so this must stay behind the check above.
    info->bodyText.assign(bodyStart, size_t(bodyEnd - bodyStart));
    // The range starts before the body, so it takes in the warnings of functions nested in it.
    CollectWarnings(mTree.diagnostics, firstDiagnostic, info->warnings);
    return p;
}

const char* ZeParser::parseFunctionDeclaration(const char* p, ZeNode*& out) {
    if (mEngine.tokenKind != tkIdentifier) {
        mTokenizer.parseError(9);
        return p;
    }
    ZeNode* n = node(ZeNodeKind::FunctionDecl);
    ZeFunctionInfo* info = mTree.newFunction();
    n->function = info;
    info->hasName = true;
    info->name = mEngine.tokenText;
    p = next(p, false);
    p = parseFunction(p, info);
    if (failed()) return p;
    // parseFunction has put mHoists back by now, so the declaration lands in the list of the
    // function around it and not in its own.
    mHoists->push_back({n});
    finish(n);
    out = n;
    return p;
}

// Starts on `(` and leaves `)` as the current token. Repeated names are kept as they come. `(a b)`
// raises error 28, `(a; b)` error 11 and `(a,)` error 9.
const char* ZeParser::parseFormalParameterList(const char* p, std::vector<std::string>* names) {
    p = next(p, false);
    if (isPunct(pRightParen)) return p;
    for (;;) {
        if (failed()) return p;
        if (mEngine.tokenKind != tkIdentifier) {
            mTokenizer.parseError(9);
            return p;
        }
        if (names) names->emplace_back(mEngine.tokenText);
        p = next(p, false);
        if (failed()) return p;
        if (mEngine.tokenKind != tkPunctuator) {
            mTokenizer.parseError(28);
            return p;
        }
        if (isPunct(pRightParen)) return p;
        if (!isPunct(pComma)) {
            mTokenizer.parseError(11);
            return p;
        }
        p = next(p, false);
    }
}

// An identifier may open a label or an expression, and the token after it tells which. Without a
// colon the saved token is put back and the text is read again from start as an expression
// statement.
const char* ZeParser::parseLabelledStatement(const char* p, ZeNode*& out, Labels* labels) {
    const SavedToken saved(mEngine);
    const char* start = p;
    std::string label = mEngine.tokenText;
    p = next(p, false);
    if (!isPunct(pColon)) {
        saved.restore(mEngine);
        return parseExpressionStatement(start, out);
    }
    p = next(p, true);
    Labels own;
    // Labels in a row share one set, so `a: a: x` is error 34. In `a: { a: x }` the block begins
    // with no set, and the inner label is accepted.
    Labels* set = labels ? labels : &own;
    if (std::find(set->begin(), set->end(), label) != set->end()) {
        mTokenizer.parseError(34, label.c_str());
        return p;
    }
    set->push_back(label);
    ZeNode* n = node(ZeNodeKind::Labelled);
    n->text = label;
    finish(n);
    p = parseStatement(p, n->a, set);
    if (failed()) return p;
    out = n;
    return p;
}

const char* ZeParser::parseWhileStatement(const char* p, ZeNode*& out) {
    ZeNode* n = node(ZeNodeKind::While);
    p = parseParenthesized(p, n->a, true);
    if (failed()) return p;
    finish(n);
    p = next(p, true);
    p = parseStatement(p, n->b, nullptr);
    out = n;
    return p;
}

// The body is in a and the test in b, the other way round from a while loop.
const char* ZeParser::parseDoStatement(const char* p, ZeNode*& out) {
    ZeNode* n = node(ZeNodeKind::DoWhile);
    p = next(p, true);
    p = parseStatement(p, n->a, nullptr);
    if (failed()) return p;
    if (!isKeyword(kwWhile)) {
        mTokenizer.parseError(23);
        return p;
    }
    p = parseParenthesized(p, n->b, true);
    if (failed()) return p;
    finish(n);
    p = next(p, true);
    p = mTokenizer.parseAutomaticSemicolon(p, true);
    out = n;
    return p;
}

// Reads both loop forms and settles on ForIn once `in` turns up after the first part. a holds the
// first part, b the test or the object to walk, c the step and d the body; parts left out, as in
// `for (;;)`, stay null.
const char* ZeParser::parseForStatement(const char* p, ZeNode*& out) {
    ZeNode* n = node(ZeNodeKind::For);
    p = next(p, false);
    bool forEach = false;
    // The word each is an ordinary identifier to the tokenizer, so its text is compared.
    if (mEngine.tokenKind == tkIdentifier && std::strcmp(mEngine.tokenText, "each") == 0) {
        forEach = true;
        p = next(p, false);
    }
    if (!isPunct(pLeftParen)) {
        mTokenizer.parseError(10);
        return p;
    }
    p = next(p, true);
    bool inForm = false;
    if (isKeyword(kwVar)) {
        n->flags |= zfForVar;
        ZeNode* list = node(ZeNodeKind::VarList);
        p = next(p, false);
        for (;;) {
            ZeNode* declaration = nullptr;
            p = parseVariableDeclaration(p, declaration, false, 64);
            if (failed()) return p;
            list->list.push_back(declaration);
            // Just a single declaration can be followed by `in`. For `for (var a, b in o)` the
            // loop ends with `in` unread, and the check for a semicolon raises error 13.
            if (list->list.size() == 1 && isKeyword(kwIn)) {
                inForm = true;
                break;
            }
            if (!isPunct(pComma)) break;
            p = next(p, false);
        }
        finish(list);
        n->a = list;
    } else if (!isPunct(pSemicolon)) {
        // allowIn is false so that `x in o` is not swallowed as a binary expression.
        p = parseExpression(p, n->a, false, false);
        if (failed()) return p;
        inForm = isKeyword(kwIn);
    }
    if (inForm) {
        n->kind = ZeNodeKind::ForIn;
        if (forEach) n->flags |= zfForEach;
        p = next(p, true);
        p = parseExpression(p, n->b, true, false);
        if (failed()) return p;
        if (!isPunct(pRightParen)) {
            mTokenizer.parseError(11);
            return p;
        }
        finish(n);
        p = next(p, true);
        p = parseStatement(p, n->d, nullptr);
        out = n;
        return p;
    }
    if (!isPunct(pSemicolon)) {
        mTokenizer.parseError(13);
        return p;
    }
    // `for each` has a meaning with `in` alone; with semicolons it is error 36.
    if (forEach) {
        mTokenizer.parseError(36);
        return p;
    }
    p = next(p, true);
    if (!isPunct(pSemicolon)) {
        p = parseExpression(p, n->b, true, false);
        if (failed()) return p;
    }
    if (!isPunct(pSemicolon)) {
        mTokenizer.parseError(13);
        return p;
    }
    p = next(p, true);
    if (!isPunct(pRightParen)) {
        p = parseExpression(p, n->c, true, false);
        if (failed()) return p;
    }
    if (!isPunct(pRightParen)) {
        mTokenizer.parseError(11);
        return p;
    }
    finish(n);
    p = next(p, true);
    p = parseStatement(p, n->d, nullptr);
    out = n;
    return p;
}

// Statements are added to the latest clause, and an empty clause list stands for falling through:
// `case 1: case 2: x` gives an empty list and then one with x. The position of a clause is taken
// at its colon.
const char* ZeParser::parseSwitchStatement(const char* p, ZeNode*& out) {
    ZeNode* n = node(ZeNodeKind::Switch);
    p = parseParenthesized(p, n->a, false);
    if (failed()) return p;
    p = next(p, false);
    if (!isPunct(pLeftBrace)) {
        mTokenizer.parseError(12);
        return p;
    }
    p = next(p, true);
    // Where a body without a leading clause fails when the switch runs.
    ZeNode* bodyStart = node(ZeNodeKind::Empty);
    finish(bodyStart);
    n->c = bodyStart;
    ZeNode* clause = nullptr;
    while (!failed() && !isPunct(pRightBrace)) {
        if (isKeyword(kwCase)) {
            clause = node(ZeNodeKind::Case);
            p = next(p, true);
            p = parseExpression(p, clause->a, true, false);
            if (failed()) return p;
            if (!isPunct(pColon)) {
                mTokenizer.parseError(14);
                return p;
            }
            finish(clause);
            p = next(p, true);
            n->list.push_back(clause);
        } else if (isKeyword(kwDefault)) {
            clause = node(ZeNodeKind::Case);
            clause->op = 1;  // default
            p = next(p, false);
            if (!isPunct(pColon)) {
                mTokenizer.parseError(14);
                return p;
            }
            finish(clause);
            p = next(p, true);
            n->list.push_back(clause);
        } else {
            ZeNode* statement = nullptr;
            p = parseStatement(p, statement, nullptr);
            if (failed()) return p;
            // Statements before the first clause are parsed, so their errors and var declarations
            // count, but they are not kept in the tree; a flag records that there were some.
            if (!clause)
                n->flags |= zfLeadingStatements;
            else if (statement)
                clause->list.push_back(statement);
        }
    }
    if (failed()) return p;
    p = next(p, true);
    finish(n);
    out = n;
    return p;
}

// Expressions.
