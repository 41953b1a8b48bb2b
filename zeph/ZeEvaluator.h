#pragma once

// The evaluator: walks the tree of a checked text, one evaluate function per grammar rule.
// Statements report completion records; expressions answer values (null after an error,
// which is then pending on the active engine). It is installed as the engine's parser
// (Zeph::Parse): the checking pass reads or fetches the tree and hoists the text's
// declarations into the current variable object, the executing pass walks it.

#include "zeph/ZeTree.h"
#include "zeph/ZephActivation.h"
#include "zeph/ZephValue.h"

#include <string>
#include <vector>

class ZephNativeFunction;
class ZephProperty;

// A completion record while it travels through the statements; made into a
// ZephTypeCompletion only where a run or a call ends.
struct ZeCompletion {
    int32_t type = 0;  // cpType
    ZephValue value = nullptr;
    const std::string* label = nullptr;  // points into the tree
};

class ZeEvaluator {
public:
    // Makes Zeph::Parse run script text.
    static void Install();

    static ZephTypeCompletion* Parse(Zeph& engine, const char* text, int32_t startColumn, bool execute);
    // Both passes over a function's body in the current (the call's) context: the kind
    // (cpType) and value of its completion; false when there is none (a fatal error).
    // slots: the call's locals when the function is slotted, else null. activation: the
    // call's when functions made during the call link to it (null when its locals are on the
    // stack). outer: the activation of the call that made the function, where the locals of
    // enclosing functions are found by depth; null when they must be found by name.
    static bool runFunctionBody(Zeph& engine, ZephNativeFunction& function, ZeSlots* slots, ZephActivation* activation,
                                ZephActivation* outer, int32_t& kind, ZephValue& value);
    // Both passes over eval code in the current context; null after a fatal error.
    static ZephTypeCompletion* runEvalCode(Zeph& engine, ZephTypeString* code);

    // tree: the caller keeps it for the evaluator's life (a function's never changes once read).
    ZeEvaluator(Zeph& engine, const ZeTreeRef& tree, int32_t lineBase);

    // Creates the declared variables and functions in the current variable object.
    void hoist(const std::vector<ZeHoist>& hoists);
    // Runs source elements as a program or block does; false after an error without record.
    bool evalElements(const std::vector<ZeNode*>& elements, ZeCompletion& completion, bool program);

private:
    // One pass over program text; report: whether its parse errors and warnings are reported
    // as they are found. *read, when given, receives the tree.
    static ZephTypeCompletion* parseProgram(Zeph& engine, const char* text, int32_t startColumn, bool execute,
                                            bool report, ZeTreeRef* read);
    using Labels = std::vector<const std::string*>;
    struct Ref;
    // A call with at most this many arguments keeps them on the stack.
    static constexpr size_t kArgumentsOnStack = 8;

    // Tests the evaluator's files share, defined in ZeEvaluatorInline.h; members rather than
    // free functions so that no helper of another file of the same unity unit can clash.
    static bool IsError(const Zeph& e);
    // Whether d is an array index, and which.
    static bool ArrayIndex(double d, uint32_t& index);
    static bool NumberCompare(int32_t op, double a, double b, bool& yes);

    void at(const ZeNode* n);
    // c: a new record, which the statement fills.
    bool evalStatement(const ZeNode* n, ZeCompletion& c, const Labels* labels);
    // At each turn of a loop, each call and each statement of a program: the run's clock
    // (the slow-script question) and a safe point of the collector. The statements between
    // two ticks are bounded by the text. False when the run must stop.
    bool tick();
    bool evalStatementBody(const ZeNode* n, ZeCompletion& c, const Labels* labels);
    // evalStatement without labels, with the commonest statements of bodies and loops (an
    // expression, a block, a var list, a return) taken at once. c: a new record.
    bool runStatement(const ZeNode* n, ZeCompletion& c);
    bool evalVarList(const ZeNode* n);
    // One declaration of a var list whose name is found by name.
    bool declareByName(const ZeNode* declaration);
    // The statements of a block or body: evalElements for anything but a program.
    bool runElements(const std::vector<ZeNode*>& elements, ZeCompletion& c);
    bool evalTry(const ZeNode* n, ZeCompletion& c);
    bool evalWhile(const ZeNode* n, ZeCompletion& c, const Labels* labels);
    bool evalDoWhile(const ZeNode* n, ZeCompletion& c, const Labels* labels);
    bool evalFor(const ZeNode* n, ZeCompletion& c, const Labels* labels);
    bool evalForIn(const ZeNode* n, ZeCompletion& c, const Labels* labels);
    bool evalSwitch(const ZeNode* n, ZeCompletion& c, const Labels* labels);
    // One loop body's record; true when the loop ends, its record then in result.
    bool bodyRecord(const ZeCompletion& r, const Labels* labels, ZeCompletion& v, ZeCompletion& result);
    // runStatement and bodyRecord for one turn of a loop's body; false after an error, ended
    // when the loop ends (its record then in result).
    bool loopBody(const ZeNode* body, const Labels* labels, ZeCompletion& v, ZeCompletion& result, bool& ended);
    // Evaluates a condition to yes; false after an error.
    bool evalCondition(const ZeNode* n, bool& yes);
    // evalCondition, with a comparison of two numbers held by locals of this call or literals
    // answered in place.
    bool testCondition(const ZeNode* n, bool& yes);
    // The number a local of this call or a literal holds, read in place; false for any other
    // node or value.
    bool plainNumber(const ZeNode* n, double& number) const;
    // The element an array held by a local of this call keeps in its vector at a number held
    // by a local or a literal, read in place; false for anything else (nothing is evaluated).
    bool plainElement(const ZeNode* n, ZephValue& value) const;
    // Makes a pending exception (not a fatal error) the record c and clears it; false when
    // there is none to take.
    bool takeException(ZeCompletion& c);

    ZephValue eval(const ZeNode* n);
    // eval for the commonest operands, a number literal or a local of this call, without
    // the general dispatch; anything else goes to eval.
    ZephValue evalOperand(const ZeNode* n);
    // eval for an expression whose value a statement or a comma keeps at most: an assignment
    // or a step goes to its case without the general dispatch.
    ZephValue evalEffect(const ZeNode* n);
    // The value of an identifier naming a local of this call (zfLocal).
    ZephValue localValue(const ZeNode* n);
    bool evalRef(const ZeNode* n, Ref& ref);
    // A reference to a name in the first scope holding it (none: the global base); false
    // after an error while asking the scopes.
    // n, when given, is the identifier whose last finding may answer at once.
    bool resolveName(const char* name, Ref& ref, const ZeNode* n = nullptr);
    // The own record of object that the identifier n found there last, while that still
    // holds; else the lookup's answer, kept for next time.
    static ZephProperty* findOwnName(const ZeNode* n, ZephTypeObject* object);
    // A reference to the name of an identifier or var declaration: its slot, or by name.
    bool nameRef(const ZeNode* n, Ref& ref);
    // The slots holding the local a resolved identifier or declaration names; null when
    // the name is found by name.
    ZeSlots* slotsOf(const ZeNode* n) const {
        if (n->slot < 0) return nullptr;
        if (n->depth == 0) return mSlots;
        return mOuter ? mOuter->slotsAt(n->depth) : nullptr;
    }
    // The scope object the by-name path passes over: the activation while the slots hold
    // every local (nothing else is ever stored in it then).
    ZephTypeObject* emptyActivation() const { return mSlots && !mSlots->spilled ? mSlots->activation : nullptr; }
    // The value of a name that an own record of a plain scope object holds, found before
    // any other kind of scope object; false when the general path must answer.
    // An error is then pending when value is null.
    bool readOwnName(const ZeNode* n, ZephValue& value);
    // The reference to element index of object (both evaluated; object converted to an
    // object); false after an error.
    bool indexRef(ZephValue object, ZephValue index, Ref& ref);
    // The reference to member n of object (converted to an object); false after an error.
    bool memberRef(const ZeNode* n, ZephValue object, Ref& ref);
    ZephValue getValue(Ref& ref);
    bool putValue(Ref& ref, ZephValue value);
    // The cases of eval that do more than answer a constant.
    ZephValue evalName(const ZeNode* n);  // an identifier or a member
    ZephValue evalIndex(const ZeNode* n);
    // evalIndex past an element in an array's vector.
    ZephValue indexValue(const ZeNode* n, ZephValue object, ZephValue index);
    ZephValue evalString(const ZeNode* n);
    ZephValue evalComma(const ZeNode* n);
    ZephValue evalConditional(const ZeNode* n);
    ZephValue evalLogical(const ZeNode* n);
    ZephValue evalCall(const ZeNode* n);
    // Any call: the callee by reference, the arguments in a list.
    ZephValue evalCallWithList(const ZeNode* n);
    ZephValue evalNew(const ZeNode* n);
    ZephValue evalAssign(const ZeNode* n);
    // The assignments through a reference: to an element (its operands evaluated), to any
    // other target, and the rest of both once the reference is made.
    ZephValue assignIndex(const ZeNode* n, ZephValue object, ZephValue index);
    ZephValue assignReference(const ZeNode* n);
    ZephValue assignThrough(const ZeNode* n, Ref& ref);
    ZephValue evalBinary(const ZeNode* n);
    // A binary operator on its operands' values past the arithmetic and comparisons of two numbers.
    ZephValue binaryValue(const ZeNode* n, ZephValue left, ZephValue right);
    ZephValue evalUnary(const ZeNode* n);
    ZephValue evalIncrement(const ZeNode* n);
    // evalIncrement past a number in a local of this call.
    ZephValue incrementOther(const ZeNode* n);
    ZephValue evalArrayLiteral(const ZeNode* n);
    ZephValue evalObjectLiteral(const ZeNode* n);
    ZephValue evalRegExpLiteral(const ZeNode* n);
    ZephNativeFunction* makeFunction(const ZeFunctionInfo* info, bool isExpression);
    bool evalArguments(const std::vector<ZeNode*>& nodes, ZephList& list);

    Zeph& mEngine;
    const ZeTreeRef& mTree;  // shared with functions made here; no count taken per call
    int32_t mLineBase;       // tree line of the text's first line (a body's `)`)
    ZeSlots* mSlots = nullptr;
    ZephActivation* mActivation = nullptr;  // what functions made here link to
    ZephActivation* mOuter = nullptr;
};
