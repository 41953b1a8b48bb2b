#pragma once

// The parser: recursive descent over the tokenizer, one parse function per grammar rule,
// building a ZeTree. It is the checking pass of every run: it reports every syntax error
// (the first stops the whole text) and warning, and lists the declarations to hoist.
//
// Trees are cached by text, so a text run again (a loop of timers, a function called many
// times, the same eval string) is read once; a cached text reports its problems again, at
// the positions they had, every time it is checked.

#include "zeph/ZeTree.h"

class ZeParser {
public:
    enum class Mode : char {
        Program = 'p',       // a whole program text (entry points, eval)
        FunctionBody = 'b',  // a body text beginning with `{` (the Function constructor)
    };

    // Deeper nesting of statements and expressions is parse error 37 rather than a
    // native stack overflow.
    static constexpr int32_t kMaxNesting = 400;
    static constexpr int32_t kMaxHeight = 1000;

    // The checking pass over text: the tree from the cache or a new parse. Problems are
    // reported through ZephErrors (positions counted from line 0, column startColumn); a
    // failed parse leaves the engine's error flag set and a tree with failed set.
    // With report false (the executing pass, after the text was checked) nothing is reported.
    static ZeTreeRef getTree(Zeph& engine, const char* text, int32_t startColumn, Mode mode, bool report = true);

    // Reports a list of recorded problems again, their lines shifted by -lineBase.
    static void replay(Zeph& engine, const std::vector<ZeDiagnostic>& diagnostics, int32_t lineBase);

    // Parses parameter text given to the Function constructor (names separated by commas),
    // appending to names. False after parse error 9 or 28, which is not reported.
    static bool parseParameterText(Zeph& engine, const char* text, std::vector<std::string>& names);

    // Eval code that is one array literal, or one parenthesized literal, of data (strings,
    // numbers, true, false, null, arrays and objects of them, without holes), read straight
    // into the values its evaluation makes, without a tree. NotData when the text is
    // anything else or has a problem to report: the caller then reads it the usual way.
    enum class DataRead : char { Read, NotData, Failed };
    static DataRead readData(Zeph& engine, const char* text, ZephValue& value);
    // Lets go of tree if it is the large tree kept alone: called once its executing pass has
    // ended. A text that large is seldom run again, and is read anew if it is.
    static void releaseLarge(const ZeTree* tree);

private:
    ZeParser(Zeph& engine, ZeTree& tree, bool report);
    static bool readParameterText(Zeph& engine, const char* text, std::vector<std::string>& names, ZeTree& scratch);

    using Labels = std::vector<std::string>;

    const char* next(const char* p, bool regExpAllowed);
    bool isPunct(int32_t code) const;
    bool isKeyword(int32_t code) const;
    bool failed() const;
    ZeNode* node(ZeNodeKind kind);
    void finish(ZeNode* n);
    bool enter();
    void leave() { --mDepth; }

    const char* parseProgram(const char* p);
    const char* parseSourceElement(const char* p, ZeNode*& out);
    const char* parseStatement(const char* p, ZeNode*& out, Labels* labels);
    const char* parseBlock(const char* p, ZeNode*& out, const char** endPosition);
    const char* parseExpressionStatement(const char* p, ZeNode*& out);
    const char* parseVariableStatement(const char* p, ZeNode*& out, int32_t attributes);
    const char* parseVariableDeclaration(const char* p, ZeNode*& out, bool allowIn, int32_t attributes);
    const char* parseIfStatement(const char* p, ZeNode*& out);
    const char* parseWithStatement(const char* p, ZeNode*& out);
    const char* parseReturnStatement(const char* p, ZeNode*& out);
    const char* parseThrowStatement(const char* p, ZeNode*& out);
    const char* parseBreakStatement(const char* p, ZeNode*& out, ZeNodeKind kind);
    const char* parseTryStatement(const char* p, ZeNode*& out);
    const char* parseFunctionDeclaration(const char* p, ZeNode*& out);
    const char* parseLabelledStatement(const char* p, ZeNode*& out, Labels* labels);
    const char* parseWhileStatement(const char* p, ZeNode*& out);
    const char* parseDoStatement(const char* p, ZeNode*& out);
    const char* parseForStatement(const char* p, ZeNode*& out);
    const char* parseSwitchStatement(const char* p, ZeNode*& out);

    const char* parseExpression(const char* p, ZeNode*& out, bool allowIn, bool inCondition);
    // `( expression )` after a statement's keyword, up to the closing parenthesis (the current
    // token then); the caller tests failed().
    const char* parseParenthesized(const char* p, ZeNode*& out, bool inCondition);
    const char* parseAssignmentExpression(const char* p, ZeNode*& out, bool allowIn, bool inCondition);
    const char* parseConditionalExpression(const char* p, ZeNode*& out, bool allowIn);
    const char* parseBinary(const char* p, ZeNode*& out, int level, bool allowIn);
    const char* parseUnaryExpression(const char* p, ZeNode*& out);
    const char* parsePostfixExpression(const char* p, ZeNode*& out);
    const char* parseLeftHandSideExpression(const char* p, ZeNode*& out);
    const char* parseMemberExpression(const char* p, ZeNode*& out);
    const char* parseMemberChain(const char* p, ZeNode*& out, bool calls);
    const char* parseArguments(const char* p, std::vector<ZeNode*>& arguments);
    const char* parseArrayLiteral(const char* p, ZeNode*& out);
    const char* parseObjectLiteral(const char* p, ZeNode*& out);
    const char* parseFunctionExpression(const char* p, ZeNode*& out);
    const char* parseFunction(const char* p, ZeFunctionInfo* info);
    const char* parseFunctionRest(const char* p, ZeFunctionInfo* info);
    const char* parseFormalParameterList(const char* p, std::vector<std::string>* names);

    class DataReader;

    Zeph& mEngine;
    ZeTree& mTree;
    ZeTokenizer mTokenizer;
    std::vector<ZeHoist>* mHoists;  // the declarations of the text or body being read
    // The line of the `)` of the function whose body is being read (0 outside functions):
    // nodes keep their lines from there, as the evaluator of that body reports them.
    int32_t mLineBase = 0;
    int32_t mDepth = 0;
};
