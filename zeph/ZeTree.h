#pragma once

// The parsed form of one script text: a tree of nodes made once per text by ZeParser and
// walked by ZeEvaluator for every run. Trees hold no script values (they outlive runs, engines
// and collections), only names, literal texts and numbers; values are made when evaluated.
//
// Every node carries the four positions the one-token-lookahead reader had when it finished
// the node (start of the previous token request, current scan position), lines counted from
// the line of its function's `)` (from the text's first line outside functions), as the
// evaluator of that body reports them; runtime errors raised while evaluating the node are
// reported there.

#include "zeph/ZeTokenizer.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

enum class ZeNodeKind : uint8_t {
    // statements
    Block,
    Empty,
    VarList,
    VarDecl,
    If,
    With,
    Return,
    Throw,
    Break,
    Continue,
    Try,
    Catch,
    FunctionDecl,
    Debugger,
    Labelled,
    ExpressionStatement,
    While,
    DoWhile,
    For,
    ForIn,
    Switch,
    Case,
    // expressions
    Comma,
    Assign,
    Conditional,
    LogicalOr,
    LogicalAnd,
    Binary,
    Unary,
    Prefix,
    Postfix,
    CommentClose,
    Call,
    New,
    Member,
    Index,
    Identifier,
    This,
    Number,
    String,
    Null,
    Boolean,
    RegExp,
    ArrayLiteral,
    ObjectLiteral,
    FunctionExpression,
};

struct ZeFunctionInfo;
class ZephProperty;
class ZephTypeObject;

// Nodes are many (a data text read by eval makes about seven per object literal), so the
// members only some kinds use share room: a decoded string literal's units live in the tree,
// and a regular expression's flags follow its pattern in text.
struct ZeNode {
    ZeNodeKind kind;
    int32_t op = 0;  // operator token code; var attributes; boolean value; literal length; flags
    int32_t flags = 0;
    int32_t startLine = 0, startColumn = 0, endLine = 0, endColumn = 0;
    // An identifier, var or function declaration whose name is resolved when the tree is
    // read: the index of the local (ZeFunctionInfo::slotNames) of the function depth levels
    // out from the one holding the node (0: its own); slot -1 when found by name.
    int32_t slot = -1;
    int32_t depth = 0;
    int32_t unitCount = 0;  // String: the decoded literal's length
    ZeNode* a = nullptr;
    ZeNode* b = nullptr;
    ZeNode* c = nullptr;
    ZeNode* d = nullptr;
    std::vector<ZeNode*> list;
    // A name, label, property name or regular expression pattern (then a NUL and its flags);
    // a string literal's source text only when it does not decode (flags bit 1).
    std::string text;
    union {
        double number = 0;         // Number
        ZeFunctionInfo* function;  // FunctionDecl, FunctionExpression
        const char16_t* unitData;  // String: the decoded literal, kept by the tree
    };
    // An identifier found by name: where it was found last, the scope object and its record,
    // and the object's record stamp then. While the stamp stays, the same object answers the
    // same lookup with the same record.
    mutable const ZephTypeObject* foundIn = nullptr;
    mutable ZephProperty* foundRecord = nullptr;
    mutable uint64_t foundStamp = 0;

    // The function of a FunctionDecl or FunctionExpression, else null.
    ZeFunctionInfo* functionOrNull() const {
        return kind == ZeNodeKind::FunctionDecl || kind == ZeNodeKind::FunctionExpression ? function : nullptr;
    }
    // A RegExp's flags, kept after its pattern.
    const char* regExpFlags() const { return text.c_str() + op + 1; }
};

// Node flags.
enum : int32_t {
    zfForEach = 1,            // for each (... in ...)
    zfForVar = 2,             // for (var x in ...) / for (var ...; ...)
    zfLeadingStatements = 4,  // a switch body with statements before its first clause
    zfLocal = 8,              // an identifier naming a slot of its own function's call (depth 0)
};

// One item of a hoisting list: a var or const name, or a function declaration.
struct ZeHoist {
    const ZeNode* node;  // VarDecl or FunctionDecl
};

struct ZeFunctionInfo {
    bool hasName = false;
    std::string name;
    std::vector<std::string> parameters;
    std::string bodyText;    // from after `)` to the closing `}`, verbatim
    ZeNode* body = nullptr;  // the Block
    int32_t line = 0;        // line and column just after `)`, in the tree's text
    int32_t column = 0;
    std::vector<ZeHoist> hoists;         // declarations of the body, in source order
    std::vector<ZeDiagnostic> warnings;  // warnings found while reading the body
    // Set when the body can keep its locals in slots rather than as named records of its
    // activation (ZeResolveNames says when). slotNames are the parameters, then the declared
    // variables, then the declared functions, each once. heapSlots: an inner function reads
    // them (or reads through them a function further out), so they live in the activation.
    bool slotted = false;
    bool heapSlots = false;
    std::vector<std::string> slotNames;
};

// One parsed text: its nodes, its top-level declarations and the problems reported while
// reading it. A failed parse keeps only its diagnostics.
class ZeTree {
public:
    ZeNode* newNode(ZeNodeKind kind);
    ZeFunctionInfo* newFunction();
    // Room for count units that lives as long as the tree.
    char16_t* newUnits(size_t count);
    // What the tree holds in memory, roughly: its nodes, function records and body texts.
    size_t approximateBytes() const;

    bool failed = false;
    std::vector<ZeDiagnostic> diagnostics;  // in the order they were reported
    std::vector<ZeNode*> elements;          // program: source elements; body mode: one Block
    std::vector<ZeHoist> hoists;
    ZeFunctionInfo* bodyInfo = nullptr;  // body mode: the body's record

private:
    // Blocks that never move, each twice the last up to a limit: a short text (a handler)
    // takes a small block, a long one few allocations.
    std::vector<std::unique_ptr<ZeNode[]>> mNodeBlocks;
    size_t mNodeBlockSize = 0;
    size_t mNodesFree = 0;
    size_t mNodeCount = 0;
    std::vector<std::unique_ptr<char16_t[]>> mUnitBlocks;
    char16_t* mUnitNext = nullptr;  // the free part of the newest block of short literals
    size_t mUnitsFree = 0;
    size_t mUnitBytes = 0;
    std::deque<ZeFunctionInfo> mFunctions;
};

using ZeTreeRef = std::shared_ptr<const ZeTree>;

// Resolves the names of a tree just read, once: each function whose locals nothing can reach
// by name at run time gets slots, and each identifier naming a local of such a function (its
// own or an enclosing one's) gets that local's depth and slot. A function can have slots when
// it has no `with`, names neither `eval` nor `arguments`, declares no constant and has unique
// parameters, and no inner function with `with` or `eval` may look up one of its names.
// False after the stack guard stopped the walk (its fatal error is then pending).
bool ZeResolveNames(ZeTree& tree);
