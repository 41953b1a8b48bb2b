#include "zeph/ZeEvaluator.h"

#include "zeph/ZeParser.h"
#include "zeph/Zeph.h"
#include "zeph/ZephArray.h"
#include "zeph/ZephContext.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephList.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephNativeError.h"
#include "zeph/ZephNativeFunction.h"
#include "zeph/ZephOperators.h"
#include "zeph/ZephParser.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephRegExp.h"
#include "zeph/ZephStringFunction.h"
#include "zeph/ZephTypeNumber.h"
#include "zeph/ZephTypeObject.h"
#include "zeph/ZephTypeString.h"

#include <algorithm>
#include <typeinfo>
#include <cmath>
#include <cstring>

namespace {

bool IsError(const Zeph& e) { return e.errorFlag != 0; }

// The engine's positions, saved around a nested run of other text (a body, eval code).
struct SavedPositions {
    int32_t line, column, startLine, startColumn, prevLine, prevColumn, lineOffset;

    explicit SavedPositions(const Zeph& e)
        : line(e.currentLine),
          column(e.currentColumn),
          startLine(e.tokenStartLine),
          startColumn(e.tokenStartColumn),
          prevLine(e.prevTokenStartLine),
          prevColumn(e.prevTokenStartColumn),
          lineOffset(e.lineOffset) {}

    void restore(Zeph& e) const {
        e.currentLine = line;
        e.currentColumn = column;
        e.tokenStartLine = startLine;
        e.tokenStartColumn = startColumn;
        e.prevTokenStartLine = prevLine;
        e.prevTokenStartColumn = prevColumn;
        e.lineOffset = lineOffset;
    }
};

// A failed check or an exception nothing caught inside a body or eval code becomes a
// SyntaxError thrown by the call; a fatal error stays.
ZephTypeCompletion* SyntaxErrorRecord(Zeph& e) {
    if (e.fatalFlag) return nullptr;
    ZephErrors::resetError();
    ZephNativeError* error = ZephNativeError::createException(&e, e.prototypes[kProtoSyntaxError], nullptr, nullptr);
    if (!error) {
        ZephErrors::messageRuntimeError(1);
        return nullptr;
    }
    return new ZephTypeCompletion(&e, cpThrow, error);
}

ZephTypeCompletion* MakeRecord(Zeph& e, const ZeCompletion& c) {
    return new ZephTypeCompletion(&e, c.type, c.value, c.label ? c.label->c_str() : nullptr);
}

}  // namespace

struct ZeEvaluator::Ref {
    bool isReference = false;
    ZephTypeObject* base = nullptr;
    const char* name = nullptr;
    std::string computed;       // the name of an index reference
    ZephValue value = nullptr;  // a value that is not a reference
    ZeSlots* slots = nullptr;   // a local in slots (base is then its activation)
    int32_t slot = -1;
    bool hasIndex = false;  // name is the array index index
    uint32_t index = 0;
    // The own record of a plain base object that held the name when it was resolved, and
    // ZephProperty::linkChanges then: while that is unchanged, reading it is what Get does.
    ZephProperty* record = nullptr;
    uint64_t linkChanges = 0;

    // The name; an index reference gets its text only here, when a path needs it.
    const char* text() {
        if (!name && hasIndex) {
            computed = std::to_string(index);
            name = computed.c_str();
        }
        return name;
    }
};

namespace {

// Scope objects whose HasProperty and Get are ZephTypeObject's: an own record is the answer
// to both.
bool PlainScope(const ZephTypeObject* object) {
    return typeid(*object) == typeid(ZephTypeObject) || typeid(*object) == typeid(ZephActivation);
}

// Objects whose element reads and writes are the plain ones, so an array index needs no text.
bool PlainElements(const ZephTypeObject* object) {
    const std::type_info& type = typeid(*object);
    return type == typeid(ZephTypeObject) || type == typeid(ZephArray);
}

// Whether d is an array index (an integer from 0 to 2^32 - 2), and which.
bool ArrayIndex(double d, uint32_t& index) {
    if (!(d >= 0 && d < 4294967295.0)) return false;
    // Truncated and compared rather than floor(), a library call on the baseline processor.
    index = uint32_t(d);
    return double(index) == d;
}

// A binary operator on two numbers, as ZephOperators computes it but without its conversions;
// false for an operator it leaves to them. Inline, so the answer stays in registers.
[[gnu::always_inline]] inline bool NumberBinary(int32_t op, double a, double b, ZephValue& result) {
    switch (op) {
        case pPlus:
        case pPlusAssign: result = ZephGlobals::getNumber(nullptr, a + b); return true;
        case pMinus:
        case pMinusAssign: result = ZephGlobals::getNumber(nullptr, a - b); return true;
        case pMul:
        case pMulAssign: result = ZephGlobals::getNumber(nullptr, a * b); return true;
        case pDiv:
        case pDivAssign: result = ZephGlobals::getNumber(nullptr, a / b); return true;
        case pMod:
        case pModAssign: result = ZephGlobals::getNumber(nullptr, std::fmod(a, b)); return true;
        // NaN makes every comparison false, as the general comparison's "undefined" answer does.
        case pLess: result = ZephValue::boolean(a < b); return true;
        case pGreater: result = ZephValue::boolean(a > b); return true;
        case pLessEqual: result = ZephValue::boolean(a <= b); return true;
        case pGreaterEqual: result = ZephValue::boolean(a >= b); return true;
        case pEqual:
        case pStrictEqual: result = ZephValue::boolean(a == b); return true;
        case pNotEqual:
        case pStrictNotEqual: result = ZephValue::boolean(!(a == b)); return true;
        default: return false;
    }
}

// A comparison of two numbers, as NumberBinary answers it, as a truth value; false for any
// other operator.
[[gnu::always_inline]] inline bool NumberCompare(int32_t op, double a, double b, bool& yes) {
    switch (op) {
        case pLess: yes = a < b; return true;
        case pGreater: yes = a > b; return true;
        case pLessEqual: yes = a <= b; return true;
        case pGreaterEqual: yes = a >= b; return true;
        case pEqual:
        case pStrictEqual: yes = a == b; return true;
        case pNotEqual:
        case pStrictNotEqual: yes = !(a == b); return true;
        default: return false;
    }
}

// A case label that is a string literal decoded when read, compared with the switch's value
// as strict equality compares two strings, without making the literal's string: true with
// the answer in equal; false when the label must be evaluated.
bool StringCaseEquals(const ZeNode* label, ZephValue value, bool& equal) {
    if (label->kind != ZeNodeKind::String || (label->flags & 1)) return false;
    if (!value.isString()) {
        equal = false;
        return true;
    }
    const ZephTypeString* text = value.asString();
    const std::size_t length = size_t(label->unitCount);
    equal = std::size_t(text->getLength()) == length &&
            (length == 0 || std::memcmp(text->getUnicode(), label->unitData, length * sizeof(char16_t)) == 0);
    return true;
}

}  // namespace

[[gnu::always_inline]] inline ZephValue ZeEvaluator::localValue(const ZeNode* n) {
    // Only a read through a spilled record can fail, and only its error needs the position.
    if (mSlots->spilled) {
        at(n);
        return mSlots->get(n->slot);
    }
    return mSlots->values[n->slot];
}

[[gnu::always_inline]] inline ZephValue ZeEvaluator::evalOperand(const ZeNode* n) {
    // No error is pending here: a statement starts without one, and an expression that
    // answers a value leaves none (eval still checks, for every other node).
    if (n->flags & zfLocal) return localValue(n);
    if (n->kind == ZeNodeKind::Number) return ZephGlobals::getNumber(&mEngine, n->number);
    // An operator nested in another, without the dispatch; the stack guard stays, as operators
    // nest as deep as the parser allows.
    if (n->kind == ZeNodeKind::Binary) return ZephErrors::isStackTooLow() ? nullptr : evalBinary(n);
    // An element read as an operand (a[i] + 1, a[a[i]]) likewise.
    if (n->kind == ZeNodeKind::Index) return ZephErrors::isStackTooLow() ? nullptr : evalIndex(n);
    return eval(n);
}

[[gnu::always_inline]] inline bool ZeEvaluator::plainNumber(const ZeNode* n, double& number) const {
    if (n->flags & zfLocal) {
        if (mSlots->spilled) return false;
        const ZephValue& value = mSlots->values[n->slot];
        if (!value.isNumber()) return false;
        number = value.getNumber();
        return true;
    }
    if (n->kind != ZeNodeKind::Number) return false;
    number = n->number;
    return true;
}

[[gnu::always_inline]] inline bool ZeEvaluator::plainElement(const ZeNode* n, ZephValue& value) const {
    if (n->kind != ZeNodeKind::Index || !(n->a->flags & zfLocal) || mSlots->spilled) return false;
    const ZephValue& object = mSlots->values[n->a->slot];
    double number;
    uint32_t i;
    return object.isObject() && plainNumber(n->b, number) && typeid(*object.asObject()) == typeid(ZephArray) &&
           ArrayIndex(number, i) && static_cast<ZephArray*>(object.asObject())->getDenseElement(i, value);
}

[[gnu::always_inline]] inline bool ZeEvaluator::testCondition(const ZeNode* n, bool& yes) {
    double a, b;
    if (n->kind == ZeNodeKind::Binary && plainNumber(n->a, a) && plainNumber(n->b, b) &&
        NumberCompare(n->op, a, b, yes))
        return true;
    return evalCondition(n, yes);
}

[[gnu::always_inline]] inline ZephValue ZeEvaluator::evalEffect(const ZeNode* n) {
    // No error is pending here either. An assignment or a step goes to its case at once; the
    // stack guard of the walk is met again wherever they evaluate anything that can recurse.
    switch (n->kind) {
        case ZeNodeKind::Assign: return evalAssign(n);
        case ZeNodeKind::Prefix:
        case ZeNodeKind::Postfix: return evalIncrement(n);
        default: return eval(n);
    }
}

void ZeEvaluator::Install() { SetZephParser(&ZeEvaluator::Parse); }

ZeEvaluator::ZeEvaluator(Zeph& engine, const ZeTreeRef& tree, int32_t lineBase)
    : mEngine(engine), mTree(tree), mLineBase(lineBase) {}

ZephTypeCompletion* ZeEvaluator::Parse(Zeph& e, const char* text, int32_t startColumn, bool execute) {
    ZephErrors::resetError();
    // Program text run inside a call (eval code) finds the call's locals by name.
    if (!ZephNativeFunction::spillCurrentCall()) return nullptr;
    ZeTreeRef tree = ZeParser::getTree(e, text, startColumn, ZeParser::Mode::Program, !execute);
    if (IsError(e) || tree->failed) return nullptr;
    ZeEvaluator evaluator(e, tree, 0);
    if (!execute) {
        evaluator.hoist(tree->hoists);
        return nullptr;
    }
    ZeCompletion c;
    c.type = -1;  // nothing kept yet
    const bool ran = evaluator.evalElements(tree->elements, c, true);
    // Functions made by the text hold the tree themselves.
    ZeParser::releaseLarge(tree.get());
    if (!ran || c.type == -1) return nullptr;
    return MakeRecord(e, c);
}

void ZeEvaluator::at(const ZeNode* n) {
    // The node's lines are already counted from this body's line base.
    mEngine.prevTokenStartLine = n->startLine;
    mEngine.prevTokenStartColumn = n->startColumn;
    mEngine.currentLine = n->endLine;
    mEngine.currentColumn = n->endColumn;
}

ZephNativeFunction* ZeEvaluator::makeFunction(const ZeFunctionInfo* info, bool isExpression) {
    const int32_t line = mEngine.lineOffset == -1 ? -1 : mEngine.lineOffset + info->line - mLineBase;
    auto* f = new ZephNativeFunction(&mEngine, info->hasName ? info->name.c_str() : nullptr, info->parameters,
                                     info->bodyText.c_str(), false, line, info->column, ZephControl::callid,
                                     ZephContexts::context, isExpression);
    if (!f) {
        ZephErrors::messageRuntimeError(1);
        return nullptr;
    }
    f->setTree(mTree, info);
    f->setEnclosing(mActivation);
    return f;
}

void ZeEvaluator::hoist(const std::vector<ZeHoist>& hoists) {
    ZephContext* context = ZephContexts::context;
    if (!context) return;
    if (mSlots) {
        // The variables are slots the call made; the functions go into theirs.
        for (const ZeHoist& item : hoists) {
            if (item.node->kind != ZeNodeKind::FunctionDecl) continue;
            ZephNativeFunction* f = makeFunction(item.node->function, false);
            if (!f || !mSlots->set(item.node->slot, f)) return;
        }
        return;
    }
    for (const ZeHoist& item : hoists) {
        if (IsError(mEngine)) return;
        const ZeNode* n = item.node;
        if (n->kind == ZeNodeKind::VarDecl) {
            mEngine.createVariableDeclaration(n->text.c_str(), n->op);
            continue;
        }
        ZephNativeFunction* f = makeFunction(n->function, false);
        if (!f) return;
        // A function replaces whatever the name held, ReadOnly or not.
        context->getVariableObject()->Put(n->function->name.c_str(), f, context->getVariableAttribute(), false);
    }
}

bool ZeEvaluator::evalElements(const std::vector<ZeNode*>& elements, ZeCompletion& c, bool program) {
    if (!program) return runElements(elements, c);
    for (const ZeNode* element : elements) {
        if (element->kind == ZeNodeKind::FunctionDecl) {
            if (c.type == -1) c = ZeCompletion{};
            continue;
        }
        ZeCompletion r;
        if (!tick() || !evalStatement(element, r, nullptr)) return false;
        // A normal record without value does not replace an earlier result.
        if (!(r.type == cpNormal && !r.value && c.type != -1)) c = r;
        if (r.type != cpNormal) return true;
    }
    return true;
}

// The records of a block's statements as evalElements combines them, without a record of its
// own for the statements that end normally or throw: an expression's value replaces the block's,
// a var list keeps it, and an exception becomes the block's throw record.
bool ZeEvaluator::runElements(const std::vector<ZeNode*>& elements, ZeCompletion& c) {
    Zeph& e = mEngine;
    c = ZeCompletion{};
    for (const ZeNode* element : elements) {
        switch (element->kind) {
            case ZeNodeKind::FunctionDecl: continue;
            case ZeNodeKind::ExpressionStatement: {
                ZephControl::safePoint();
                ZephValue value = evalEffect(element->a);
                if (!value || IsError(e)) return takeException(c);
                c.value = value;
                continue;
            }
            case ZeNodeKind::VarList:
                ZephControl::safePoint();
                if (!evalVarList(element) || IsError(e)) return takeException(c);
                continue;
            default: break;
        }
        ZeCompletion r;
        if (!runStatement(element, r)) return false;
        if (!r.value && c.value)
            c = ZeCompletion{r.type, c.value, r.label};
        else
            c = r;
        if (c.type != cpNormal) return true;
    }
    return true;
}

bool ZeEvaluator::evalStatement(const ZeNode* n, ZeCompletion& c, const Labels* labels) {
    Zeph& e = mEngine;
    if (IsError(e) || ZephErrors::isStackTooLow()) return false;
    // The clock waits for the next turn of a loop or call (tick); a collection an allocation
    // made due happens here, so straight-line code cannot pile up garbage.
    ZephControl::safePoint();
    const bool ok = evalStatementBody(n, c, labels);
    if (ok && !IsError(e)) return true;
    switch (n->kind) {
        case ZeNodeKind::Block:
        case ZeNodeKind::Empty:
        case ZeNodeKind::Break:
        case ZeNodeKind::Continue:
        case ZeNodeKind::Try:
        case ZeNodeKind::Debugger:
        case ZeNodeKind::Labelled: return false;
        default: break;
    }
    // Exception recovery: an exception raised anywhere inside the statement becomes its
    // throw record.
    return takeException(c);
}

// Each case gives what evalStatement gives: no error is pending when a statement starts, and an
// exception raised inside it becomes its throw record.
[[gnu::always_inline]] inline bool ZeEvaluator::runStatement(const ZeNode* n, ZeCompletion& c) {
    Zeph& e = mEngine;
    switch (n->kind) {
        case ZeNodeKind::ExpressionStatement: {
            ZephControl::safePoint();
            ZephValue value = evalEffect(n->a);
            if (!value || IsError(e)) return takeException(c);
            c.value = value;
            return true;
        }
        case ZeNodeKind::Return: {
            ZephControl::safePoint();
            ZephValue value = ZephGlobals::globalUndefined;
            if (n->a && (!(value = evalOperand(n->a)) || IsError(e))) return takeException(c);
            c.type = cpReturn;
            c.value = value;
            return true;
        }
        case ZeNodeKind::VarList:
            ZephControl::safePoint();
            if (!evalVarList(n) || IsError(e)) return takeException(c);
            return true;
        case ZeNodeKind::Block:
            // Blocks nest as deep as the parser allows: the guard stays.
            if (ZephErrors::isStackTooLow()) return false;
            ZephControl::safePoint();
            return runElements(n->list, c) && !IsError(e);
        default: return evalStatement(n, c, nullptr);
    }
}

[[gnu::always_inline]] inline bool ZeEvaluator::tick() {
    if (mEngine.checkTimeout()) return false;
    ZephControl::safePoint();
    return true;
}

bool ZeEvaluator::takeException(ZeCompletion& c) {
    Zeph& e = mEngine;
    if (!e.exception || e.fatalFlag) return false;
    c = ZeCompletion{cpThrow, e.exception, nullptr};
    ZephErrors::resetError();
    return true;
}

// Inlined into its one caller: a statement is the commonest step, and a call more per statement
// showed in the profile.
[[gnu::always_inline]] inline bool ZeEvaluator::evalStatementBody(const ZeNode* n, ZeCompletion& c, const Labels* labels) {
    Zeph& e = mEngine;
    switch (n->kind) {
        case ZeNodeKind::Block: return runElements(n->list, c);
        case ZeNodeKind::Empty:
        case ZeNodeKind::Debugger:
        case ZeNodeKind::FunctionDecl: return true;
        case ZeNodeKind::ExpressionStatement: {
            ZephValue value = eval(n->a);
            if (!value) return false;
            c.value = value;
            return true;
        }
        case ZeNodeKind::VarList: return evalVarList(n);
        case ZeNodeKind::If: {
            bool yes;
            if (!testCondition(n->a, yes)) return false;
            const ZeNode* branch = yes ? n->b : n->c;
            if (!branch) return true;
            return evalStatement(branch, c, nullptr);
        }
        case ZeNodeKind::With: {
            ZephValue value = eval(n->a);
            if (!value) return false;
            at(n);
            ZephTypeObject* object = value->ToObject(&e);
            if (!object || IsError(e)) return false;
            ZephContext* context = ZephContexts::context;
            context->pushScope(object);
            const bool ok = evalStatement(n->b, c, nullptr);
            context->popScope();
            return ok;
        }
        case ZeNodeKind::Return: {
            ZephValue value = ZephGlobals::globalUndefined;
            if (n->a && !(value = evalOperand(n->a))) return false;
            c = ZeCompletion{cpReturn, value, nullptr};
            return true;
        }
        case ZeNodeKind::Throw: {
            ZephValue value = eval(n->a);
            if (!value) return false;
            c = ZeCompletion{cpThrow, value, nullptr};
            return true;
        }
        case ZeNodeKind::Break:
        case ZeNodeKind::Continue:
            c = ZeCompletion{n->kind == ZeNodeKind::Break ? cpBreak : cpContinue, nullptr, n->op ? &n->text : nullptr};
            return true;
        case ZeNodeKind::Try: return evalTry(n, c);
        case ZeNodeKind::Labelled: {
            Labels set = labels ? *labels : Labels{};
            set.push_back(&n->text);
            if (!evalStatement(n->a, c, &set)) return false;
            if (c.type == cpBreak && c.label && *c.label == n->text) c = ZeCompletion{cpNormal, c.value, nullptr};
            return true;
        }
        case ZeNodeKind::While: return evalWhile(n, c, labels);
        case ZeNodeKind::DoWhile: return evalDoWhile(n, c, labels);
        case ZeNodeKind::For: return evalFor(n, c, labels);
        case ZeNodeKind::ForIn: return evalForIn(n, c, labels);
        case ZeNodeKind::Switch: return evalSwitch(n, c, labels);
        default: return false;
    }
}

bool ZeEvaluator::evalVarList(const ZeNode* n) {
    for (const ZeNode* declaration : n->list) {
        if (!declaration->a) continue;
        if (ZeSlots* slots = slotsOf(declaration)) {
            // A local in slots (never a constant: a function declaring one has no slots).
            ZephValue value;
            if (!plainElement(declaration->a, value) && !(value = evalOperand(declaration->a))) return false;
            // Only a spilled local's record can raise an error that needs the position.
            if (slots->spilled) at(declaration);
            if (!slots->set(declaration->slot, value)) return false;
            continue;
        }
        if (!declareByName(declaration)) return false;
    }
    return true;
}

[[gnu::noinline]] bool ZeEvaluator::declareByName(const ZeNode* declaration) {
    Ref ref;
    if (!nameRef(declaration, ref)) return false;
    ZephValue value = eval(declaration->a);
    if (!value) return false;
    at(declaration);
    if (declaration->op & prConst) {
        // A constant gets its value from its own declaration, past ReadOnly.
        ZephTypeObject* target = ref.base ? ref.base : mEngine.globalObject;
        if (ZephProperty* record = target->findProperty(ref.name)) {
            record->setValue(value);
            return true;
        }
    }
    return putValue(ref, value);
}

bool ZeEvaluator::evalTry(const ZeNode* n, ZeCompletion& c) {
    Zeph& e = mEngine;
    ZeCompletion result;
    if (!evalStatement(n->a, result, nullptr) && !takeException(result)) return false;
    bool caught = result.type == cpThrow;
    for (const ZeNode* clause : n->list) {
        if (!caught) continue;
        at(clause);
        auto* scope = new ZephTypeObject(&e, e.prototypes[kProtoObject]);
        if (!scope) {
            ZephErrors::messageRuntimeError(1);
            return false;
        }
        scope->Put(clause->text.c_str(), result.value ? result.value : ZephGlobals::globalUndefined, prDontDelete,
                   false);
        ZephContext* context = ZephContexts::context;
        context->pushScope(scope);
        bool runs = true;
        if (clause->a && !evalCondition(clause->a, runs)) {
            // The exception of a guard ends the try statement; it stays pending.
            context->popScope();
            return false;
        }
        if (runs) {
            ZeCompletion r;
            if (!evalStatement(clause->b, r, nullptr) && !takeException(r)) {
                context->popScope();
                return false;
            }
            result = r;
            caught = false;
        }
        context->popScope();
    }
    if (n->b) {
        ZeCompletion r;
        if (!evalStatement(n->b, r, nullptr) && !takeException(r)) return false;
        if (r.type != cpNormal) result = r;
    }
    c = result;
    return true;
}

// Whether a break or continue with this label (none: the innermost) is aimed at the
// statement carrying these labels.
static bool LabelMatches(const std::string* label, const std::vector<const std::string*>* labels) {
    if (!label) return true;
    if (!labels) return false;
    for (const std::string* own : *labels) {
        if (*own == *label) return true;
    }
    return false;
}

// Inline in each loop: most bodies end normally, which needs no label matching.
inline bool ZeEvaluator::bodyRecord(const ZeCompletion& r, const Labels* labels, ZeCompletion& v, ZeCompletion& result) {
    if (r.value) v = ZeCompletion{cpNormal, r.value, nullptr};
    if (r.type == cpNormal) return false;
    if (r.type == cpBreak && LabelMatches(r.label, labels)) {
        result = v;
        return true;
    }
    if (r.type == cpContinue && LabelMatches(r.label, labels)) return false;
    result = r;
    return true;
}

// A body that is an expression statement, the commonest, makes no record of its own.
[[gnu::always_inline]] inline bool ZeEvaluator::loopBody(const ZeNode* body, const Labels* labels, ZeCompletion& v,
                                                         ZeCompletion& c, bool& ended) {
    ZeCompletion r;
    if (body->kind == ZeNodeKind::ExpressionStatement) {
        ZephControl::safePoint();
        ZephValue value = evalEffect(body->a);
        if (value && !IsError(mEngine)) {
            // What bodyRecord makes of a normal record with a value.
            v.value = value;
            ended = false;
            return true;
        }
        if (!takeException(r)) return false;
    } else if (!runStatement(body, r)) {
        return false;
    }
    ended = bodyRecord(r, labels, v, c);
    return true;
}

bool ZeEvaluator::evalWhile(const ZeNode* n, ZeCompletion& c, const Labels* labels) {
    ZeCompletion v;
    for (;;) {
        if (!tick()) return false;
        bool yes;
        if (!testCondition(n->a, yes)) return false;
        if (!yes) {
            c = v;
            return true;
        }
        bool ended;
        if (!loopBody(n->b, labels, v, c, ended)) return false;
        if (ended) return true;
    }
}

bool ZeEvaluator::evalDoWhile(const ZeNode* n, ZeCompletion& c, const Labels* labels) {
    ZeCompletion v;
    for (;;) {
        if (!tick()) return false;
        bool ended;
        if (!loopBody(n->a, labels, v, c, ended)) return false;
        if (ended) return true;
        bool yes;
        if (!testCondition(n->b, yes)) return false;
        if (!yes) {
            c = v;
            return true;
        }
    }
}

bool ZeEvaluator::evalFor(const ZeNode* n, ZeCompletion& c, const Labels* labels) {
    if (n->a) {
        if (n->flags & zfForVar) {
            if (!evalVarList(n->a)) return false;
        } else if (!evalEffect(n->a)) {
            return false;
        }
    }
    ZeCompletion v;
    for (;;) {
        if (!tick()) return false;
        if (n->b) {
            bool yes;
            if (!testCondition(n->b, yes)) return false;
            if (!yes) {
                c = v;
                return true;
            }
        }
        bool ended;
        if (!loopBody(n->d, labels, v, c, ended)) return false;
        if (ended) return true;
        if (n->c && !evalEffect(n->c)) return false;
    }
}

bool ZeEvaluator::evalForIn(const ZeNode* n, ZeCompletion& c, const Labels* labels) {
    Zeph& e = mEngine;
    const ZeNode* declaration = nullptr;
    if (n->flags & zfForVar) {
        declaration = n->a->list.front();
        if (!evalVarList(n->a)) return false;
    }
    ZephValue value = eval(n->b);
    if (!value) return false;
    ZeCompletion v;
    if (value->getType() == zeUndefined || value->getType() == zeNull) {
        c = v;
        return true;
    }
    at(n);
    ZephTypeObject* object = value->ToObject(&e);
    if (!object || IsError(e)) return false;
    ZephNameEnum names(object, true);
    names.initFirstName();
    const bool forEach = (n->flags & zfForEach) != 0;
    while (const char* name = names.getNextName()) {
        if (!tick()) return false;
        ZephProperty* record = object->getProperty(name, false);
        if (!record || (record->getAttributes() & prDontEnum)) continue;
        ZephValue item;
        if (forEach) {
            item = record->getValue();
            if (!item || IsError(e)) return false;
        } else {
            item = ZephTypeString::fromName(&e, name);
        }
        Ref ref;
        if (declaration && slotsOf(declaration)) {
            nameRef(declaration, ref);
        } else if (declaration) {
            ref.isReference = true;
            ref.name = declaration->text.c_str();
            for (auto* scope = ZephContexts::context->getScopeChain(); scope; scope = scope->next) {
                if (scope->object->HasProperty(ref.name, false)) {
                    ref.base = scope->object;
                    break;
                }
            }
        } else {
            if (!evalRef(n->a, ref)) return false;
            if (!ref.isReference) {
                at(n);
                ZephErrors::throwRuntimeError(16);
                return false;
            }
        }
        if (!putValue(ref, item)) return false;
        ZeCompletion r;
        if (!runStatement(n->d, r)) return false;
        if (bodyRecord(r, labels, v, c)) return true;
    }
    c = v;
    return true;
}

bool ZeEvaluator::evalSwitch(const ZeNode* n, ZeCompletion& c, const Labels* labels) {
    ZephValue discriminant = eval(n->a);
    if (!discriminant) return false;
    if (n->flags & zfLeadingStatements) {
        // Only the run finds statements before the first clause.
        at(n->c);
        ZephErrors::messageParseError(27);
        return false;
    }
    enum { Searching, Running, Stopped } state = Searching;
    ZeCompletion result;
    size_t defaultIndex = n->list.size();
    auto runFrom = [&](size_t first, bool evaluateCases) {
        for (size_t i = first; i < n->list.size() && state != Stopped; ++i) {
            const ZeNode* clause = n->list[i];
            if (clause->op == 0 && evaluateCases && state == Searching) {
                // A string label, the commonest, is compared where it lies in the tree: making
                // its string for every clause passed was most of a string switch's cost.
                bool equal;
                if (!StringCaseEquals(clause->a, discriminant, equal)) {
                    ZephValue value = eval(clause->a);
                    if (!value) return false;
                    equal = ZephOperators::doesXstrictlyequalY(value, discriminant);
                }
                if (equal) state = Running;
            } else if (clause->op == 1 && state == Searching && defaultIndex == n->list.size()) {
                defaultIndex = i;
            }
            if (state != Running) continue;
            for (const ZeNode* statement : clause->list) {
                ZeCompletion r;
                if (!evalStatement(statement, r, nullptr)) return false;
                if (r.type != cpNormal) {
                    result = r;
                    state = Stopped;
                    break;
                }
            }
        }
        return true;
    };
    if (!runFrom(0, true)) return false;
    if (state == Searching && defaultIndex < n->list.size()) {
        state = Running;
        if (!runFrom(defaultIndex, false)) return false;
    }
    c = result;
    if (c.type == cpBreak && LabelMatches(c.label, labels)) c = ZeCompletion{cpNormal, c.value, nullptr};
    return true;
}

// Expressions.

bool ZeEvaluator::nameRef(const ZeNode* n, Ref& ref) {
    ZeSlots* slots = slotsOf(n);
    if (!slots) return resolveName(n->text.c_str(), ref, n);
    ref.isReference = true;
    ref.name = n->text.c_str();
    ref.base = slots->activation;
    ref.slots = slots;
    ref.slot = n->slot;
    return true;
}

ZephProperty* ZeEvaluator::findOwnName(const ZeNode* n, ZephTypeObject* object) {
    if (n->foundIn == object && n->foundStamp == object->getRecordStamp()) return n->foundRecord;
    ZephProperty* record = object->findProperty(n->text.c_str());
    if (record) {
        n->foundIn = object;
        n->foundRecord = record;
        n->foundStamp = object->getRecordStamp();
    }
    return record;
}

bool ZeEvaluator::resolveName(const char* name, Ref& ref, const ZeNode* n) {
    ref.isReference = true;
    ref.name = name;
    ref.base = nullptr;
    const ZephTypeObject* skip = emptyActivation();
    for (auto* scope = ZephContexts::context->getScopeChain(); scope; scope = scope->next) {
        if (scope->object == skip) continue;
        // Where the identifier was found last, while no record has moved: a plain object then.
        if (n && scope->object == n->foundIn && n->foundStamp == scope->object->getRecordStamp()) {
            ref.base = scope->object;
            ref.record = n->foundRecord;
            ref.linkChanges = ZephProperty::linkChanges;
            break;
        }
        // A plain object's own record answers HasProperty, and later the read, at once.
        if (PlainScope(scope->object)) {
            if (ZephProperty* record = n ? findOwnName(n, scope->object) : scope->object->findProperty(name)) {
                ref.base = scope->object;
                ref.record = record;
                ref.linkChanges = ZephProperty::linkChanges;
                break;
            }
            if (!scope->object->getPrototype()) continue;
        }
        // Host objects answer for themselves: asked through the virtual HasProperty.
        if (scope->object->HasProperty(name, false)) {
            ref.base = scope->object;
            break;
        }
        if (IsError(mEngine)) return false;
    }
    return true;
}

bool ZeEvaluator::readOwnName(const ZeNode* n, ZephValue& value) {
    // Only plain objects, whose HasProperty and Get are the ones above: for them the own
    // record is both the answer to HasProperty and the value Get answers, so one lookup
    // does for two. Anything else, or a name not found this way, takes the general path.
    if (ZeSlots* slots = slotsOf(n)) {
        at(n);
        value = slots->get(n->slot);
        return true;
    }
    const ZephTypeObject* skip = emptyActivation();
    for (auto* scope = ZephContexts::context->getScopeChain(); scope; scope = scope->next) {
        ZephTypeObject* object = scope->object;
        if (object == skip) continue;
        const bool foundHere = object == n->foundIn && n->foundStamp == object->getRecordStamp();
        if (!foundHere && !PlainScope(object)) return false;
        if (ZephProperty* record = findOwnName(n, object)) {
            at(n);
            value = record->getValue();
            if (IsError(mEngine)) value = nullptr;
            return true;
        }
        if (object->getPrototype()) return false;
    }
    return false;
}

bool ZeEvaluator::evalRef(const ZeNode* n, Ref& ref) {
    Zeph& e = mEngine;
    switch (n->kind) {
        case ZeNodeKind::Identifier: return nameRef(n, ref) && !IsError(e);
        case ZeNodeKind::Member: {
            ZephValue object = eval(n->a);
            return object && memberRef(n, object, ref);
        }
        case ZeNodeKind::Index: {
            ZephValue object = evalOperand(n->a);
            if (!object) return false;
            ZephValue index = evalOperand(n->b);
            if (!index) return false;
            at(n);
            return indexRef(object, index, ref);
        }
        default:
            ref.isReference = false;
            ref.value = eval(n);
            return ref.value != nullptr;
    }
}

bool ZeEvaluator::indexRef(ZephValue object, ZephValue index, Ref& ref) {
    Zeph& e = mEngine;
    ZephTypeObject* base = object->ToObject(&e);
    if (!base || IsError(e)) return false;
    if (index->getType() == zeNumber) {
        // Most indices are small integers: their text without a string value.
        const double d = index.getNumber();
        if (ArrayIndex(d, ref.index)) {
            ref.isReference = true;
            ref.base = base;
            ref.hasIndex = true;
            return true;
        }
        ref.computed = ZephTypeNumber::toText(d);
    } else {
        char* text = index->toPropertyName();
        if (!text || IsError(e)) {
            ZephMemory::freeChar(text);
            return false;
        }
        ref.computed = text;
        ZephMemory::freeChar(text);
    }
    ref.isReference = true;
    ref.base = base;
    ref.name = ref.computed.c_str();
    return true;
}

bool ZeEvaluator::memberRef(const ZeNode* n, ZephValue object, Ref& ref) {
    at(n);
    ZephTypeObject* base = object->ToObject(&mEngine);
    if (!base || IsError(mEngine)) return false;
    ref.isReference = true;
    ref.base = base;
    ref.name = n->text.c_str();
    return true;
}

ZephValue ZeEvaluator::getValue(Ref& ref) {
    if (!ref.isReference) return ref.value;
    if (ref.slots) return ref.slots->get(ref.slot);
    if (ref.record && ref.linkChanges == ZephProperty::linkChanges) {
        ZephValue value = ref.record->getValue();
        return IsError(mEngine) ? nullptr : value;
    }
    if (!ref.base) {
        ZephErrors::throwRuntimeError(6, ref.name);
        return nullptr;
    }
    if (ref.hasIndex && typeid(*ref.base) == typeid(ZephArray)) {
        // An own element is the answer Get would give; anything else takes the general path.
        ZephValue value;
        if (static_cast<ZephArray*>(ref.base)->getElement(ref.index, value)) return IsError(mEngine) ? nullptr : value;
    } else if (ref.hasIndex && PlainElements(ref.base)) {
        if (ZephProperty* record = ref.base->findIndexProperty(ref.index)) {
            ZephValue value = record->getValue();
            return IsError(mEngine) ? nullptr : value;
        }
    }
    ZephValue value = ref.base->Get(ref.text());
    if (IsError(mEngine)) return nullptr;
    return value;
}

bool ZeEvaluator::putValue(Ref& ref, ZephValue value) {
    if (ref.slots) return ref.slots->set(ref.slot, value);
    // An assignment to a name no scope object has creates a global property.
    ZephTypeObject* target = ref.base ? ref.base : mEngine.globalObject;
    if (target && ref.hasIndex && typeid(*target) == typeid(ZephArray))
        static_cast<ZephArray*>(target)->putIndex(ref.index, value);
    else if (target)
        target->Put(ref.text(), value, 0, true);
    return !IsError(mEngine);
}

bool ZeEvaluator::evalCondition(const ZeNode* n, bool& yes) {
    // A comparison of two numbers, the commonest condition, without making its value; its
    // operands meet the stack guard where they can recurse, and no error is pending here.
    if (n->kind == ZeNodeKind::Binary) {
        ZephValue left = evalOperand(n->a);
        if (!left) return false;
        ZephValue right = evalOperand(n->b);
        if (!right) return false;
        if (left.isNumber() && right.isNumber() && NumberCompare(n->op, left.getNumber(), right.getNumber(), yes))
            return true;
        ZephValue condition = binaryValue(n, left, right);
        if (!condition) return false;
        yes = condition.getType() == zeBoolean ? condition.getBoolean() : condition->toBoolValue();
        return !IsError(mEngine);
    }
    ZephValue condition = eval(n);
    if (!condition) return false;
    // A comparison's answer, the commonest condition, without the conversion's call.
    yes = condition.getType() == zeBoolean ? condition.getBoolean() : condition->toBoolValue();
    return !IsError(mEngine);
}

// The dispatch only: every case that does more than answer a constant goes to a function of
// its own, so the commonest step of the walk saves and restores no registers.
ZephValue ZeEvaluator::eval(const ZeNode* n) {
    Zeph& e = mEngine;
    // The walk recurses once per level of the tree; a call already near the bottom of the
    // stack may still meet a deep expression.
    if (IsError(e) || ZephErrors::isStackTooLow()) return nullptr;
    switch (n->kind) {
        case ZeNodeKind::Identifier:
        case ZeNodeKind::Member: return evalName(n);
        case ZeNodeKind::Index: return evalIndex(n);
        case ZeNodeKind::Number: return ZephGlobals::getNumber(&e, n->number);
        case ZeNodeKind::String: return evalString(n);
        case ZeNodeKind::Null: return ZephGlobals::globalNull;
        case ZeNodeKind::Boolean: return n->op ? ZephGlobals::globalTrue : ZephGlobals::globalFalse;
        case ZeNodeKind::This: return ZephContexts::context->getThisObject();
        case ZeNodeKind::Comma: return evalComma(n);
        case ZeNodeKind::Assign: return evalAssign(n);
        case ZeNodeKind::Conditional: return evalConditional(n);
        case ZeNodeKind::LogicalOr:
        case ZeNodeKind::LogicalAnd: return evalLogical(n);
        case ZeNodeKind::Binary: return evalBinary(n);
        case ZeNodeKind::Unary: return evalUnary(n);
        case ZeNodeKind::Prefix:
        case ZeNodeKind::Postfix: return evalIncrement(n);
        case ZeNodeKind::CommentClose: return ZephGlobals::globalUndefined;
        case ZeNodeKind::Call: return evalCall(n);
        case ZeNodeKind::New: return evalNew(n);
        case ZeNodeKind::ArrayLiteral: return evalArrayLiteral(n);
        case ZeNodeKind::ObjectLiteral: return evalObjectLiteral(n);
        case ZeNodeKind::RegExp: return evalRegExpLiteral(n);
        case ZeNodeKind::FunctionExpression: return makeFunction(n->function, true);
        default: return nullptr;
    }
}

[[gnu::noinline]] ZephValue ZeEvaluator::evalName(const ZeNode* n) {
    if (n->flags & zfLocal) return localValue(n);
    if (n->kind == ZeNodeKind::Identifier) {
        // A local in slots of an enclosing call: read at once.
        if (ZeSlots* slots = slotsOf(n)) {
            at(n);
            return slots->get(n->slot);
        }
        ZephValue value;
        if (readOwnName(n, value)) return value;
    }
    Ref ref;
    if (!evalRef(n, ref)) return nullptr;
    at(n);
    return getValue(ref);
}

[[gnu::noinline]] ZephValue ZeEvaluator::evalIndex(const ZeNode* n) {
    ZephValue object = evalOperand(n->a);
    if (!object) return nullptr;
    ZephValue index = evalOperand(n->b);
    if (!index) return nullptr;
    // An element of an array by a number: read at once, without a reference (nor a position:
    // an element in place raises no error).
    uint32_t i;
    if (object.isObject() && index.isNumber() && typeid(*object.asObject()) == typeid(ZephArray) &&
        ArrayIndex(index.getNumber(), i)) {
        ZephValue value;
        if (static_cast<ZephArray*>(object.asObject())->getDenseElement(i, value)) return value;
    }
    return indexValue(n, object, index);
}

[[gnu::noinline]] ZephValue ZeEvaluator::indexValue(const ZeNode* n, ZephValue object, ZephValue index) {
    at(n);
    uint32_t i;
    if (object.isObject() && index.isNumber() && typeid(*object.asObject()) == typeid(ZephArray) &&
        ArrayIndex(index.getNumber(), i)) {
        ZephValue value;
        if (static_cast<ZephArray*>(object.asObject())->getElement(i, value)) return IsError(mEngine) ? nullptr : value;
    }
    Ref ref;
    if (!indexRef(object, index, ref)) return nullptr;
    return getValue(ref);
}

[[gnu::noinline]] ZephValue ZeEvaluator::evalString(const ZeNode* n) {
    if (n->flags & 1) {
        at(n);
        return ZephTypeString::sourceString2Unicode(&mEngine, n->text.c_str(), n->op);
    }
    if (!n->unitCount) return ZephGlobals::globalEmptyString;
    return new ZephTypeString(&mEngine, const_cast<char16_t*>(n->unitData), n->unitCount, true);
}

[[gnu::noinline]] ZephValue ZeEvaluator::evalComma(const ZeNode* n) {
    ZephValue value = nullptr;
    for (const ZeNode* item : n->list) {
        if (!(value = evalEffect(item))) return nullptr;
    }
    return value;
}

[[gnu::noinline]] ZephValue ZeEvaluator::evalConditional(const ZeNode* n) {
    bool yes;
    if (!testCondition(n->a, yes)) return nullptr;
    return evalOperand(yes ? n->b : n->c);
}

[[gnu::noinline]] ZephValue ZeEvaluator::evalLogical(const ZeNode* n) {
    ZephValue left = eval(n->a);
    if (!left) return nullptr;
    const bool yes = left->toBoolValue();
    if (IsError(mEngine)) return nullptr;
    if (yes == (n->kind == ZeNodeKind::LogicalOr)) return left;
    return eval(n->b);
}

bool ZeEvaluator::evalArguments(const std::vector<ZeNode*>& nodes, ZephList& list) {
    for (const ZeNode* argument : nodes) {
        ZephValue value = evalOperand(argument);
        if (!value) return false;
        list.addValue(value);
    }
    return true;
}

ZephValue ZeEvaluator::evalCall(const ZeNode* n) {
    Zeph& e = mEngine;
    // Most calls pass a few arguments: their values stay in this frame, where the collector
    // finds them, and a script function takes them from here into its slots.
    const size_t given = n->list.size();
    if (given > kArgumentsOnStack) return evalCallWithList(n);
    const ZeNode* target = n->a;
    if (target->kind == ZeNodeKind::Member) return evalCallWithList(n);
    // A function named by an identifier found where it was found last: the first scope object
    // past an empty activation, whose records have not moved since. Its record is read once
    // the arguments are made, unless a record was linked or unlinked anywhere meanwhile.
    ZephTypeObject* base = nullptr;
    ZephProperty* record = nullptr;
    if (target->kind != ZeNodeKind::Identifier || slotsOf(target)) return evalCallWithList(n);
    const ZephContext::ScopeNode* scope = ZephContexts::context->getScopeChain();
    if (scope && scope->object == emptyActivation()) scope = scope->next;
    if (!scope || scope->object != target->foundIn || target->foundStamp != scope->object->getRecordStamp())
        return evalCallWithList(n);
    base = scope->object;
    record = target->foundRecord;
    const uint64_t changes = ZephProperty::linkChanges;
    alignas(ZephValue) unsigned char storage[sizeof(ZephValue) * kArgumentsOnStack];
    auto* values = reinterpret_cast<ZephValue*>(storage);
    for (size_t i = 0; i < given; ++i) {
        ZephValue value = evalOperand(n->list[i]);
        if (!value) return nullptr;
        if (value.isInternal()) {
            ZephControl::resolveRef(value);
            if (!value) return nullptr;
        }
        new (&values[i]) ZephValue(value);
    }
    at(n);
    ZephValue function;
    if (changes == ZephProperty::linkChanges) {
        function = record->getValue();
        if (IsError(e)) return nullptr;
    } else {
        function = base->Get(target->text.c_str());
        if (IsError(e)) return nullptr;
    }
    if (!function) return nullptr;
    if (function->getType() != zeObject) {
        ZephErrors::throwRuntimeError(11, target->text.c_str());
        return nullptr;
    }
    ZephTypeObject* thisObject = base->isActivation() ? nullptr : base;
    ZephTypeObject* object = function.asObject();
    ZephValue result;
    if (typeid(*object) == typeid(ZephNativeFunction)) {
        result = static_cast<ZephNativeFunction*>(object)->callWith(values, int32_t(given), thisObject, nullptr);
    } else {
        ZephList list(&e);
        for (size_t i = 0; i < given; ++i) list.addValue(values[i]);
        result = object->Call(&list, thisObject, nullptr);
    }
    if (IsError(e)) return nullptr;
    return result ? result : ZephGlobals::globalUndefined;
}

ZephValue ZeEvaluator::evalCallWithList(const ZeNode* n) {
    Zeph& e = mEngine;
    Ref callee;
    // A method of a string value ("abc".indexOf(...)): the built-in ones run on the string
    // itself, without the wrapper object each call would otherwise make.
    ZephTypeString* text = nullptr;
    if (n->a->kind == ZeNodeKind::Member) {
        ZephValue object = eval(n->a->a);
        if (!object) return nullptr;
        if (object.isString() && n->a->text != "length") {
            text = object.asString();
            callee.isReference = true;
            callee.name = n->a->text.c_str();
        } else if (!memberRef(n->a, object, callee)) {
            return nullptr;
        }
    } else if (!evalRef(n->a, callee)) {
        return nullptr;
    }
    ZephList arguments(&e);
    if (!evalArguments(n->list, arguments)) return nullptr;
    at(n);
    ZephValue function;
    if (text) {
        // A wrapper finds a method that is not "length" on String.prototype and above.
        function = e.prototypes[kProtoString]->Get(callee.name);
        if (IsError(e)) return nullptr;
        if (ZephStringFunction* method = ZephStringFunction::plainMethod(&e, function)) {
            ZephValue result = method->callOnString(text, &arguments);
            if (IsError(e)) return nullptr;
            return result ? result : ZephGlobals::globalUndefined;
        }
        if (!(callee.base = text->ToObject(&e)) || IsError(e)) return nullptr;
    }
    ZephTypeObject* thisObject = nullptr;
    if (callee.isReference && callee.base && !callee.base->isActivation()) thisObject = callee.base;
    if (!text) function = getValue(callee);
    if (!function) return nullptr;
    if (function->getType() != zeObject) {
        ZephErrors::throwRuntimeError(11, callee.isReference ? callee.text() : function->getTypeName());
        return nullptr;
    }
    ZephValue result = function.asObject()->Call(&arguments, thisObject, nullptr);
    if (IsError(e)) return nullptr;
    return result ? result : ZephGlobals::globalUndefined;
}

ZephValue ZeEvaluator::evalNew(const ZeNode* n) {
    Zeph& e = mEngine;
    ZephValue constructor = eval(n->a);
    if (!constructor) return nullptr;
    ZephList arguments(&e);
    if (!evalArguments(n->list, arguments)) return nullptr;
    at(n);
    if (constructor->getType() != zeObject) {
        ZephErrors::throwRuntimeError(7);
        return nullptr;
    }
    ZephValue result = constructor.asObject()->Construct(&arguments, nullptr);
    if (IsError(e) || !result) return nullptr;
    if (result->getType() != zeObject) {
        ZephErrors::throwRuntimeError(8);
        return nullptr;
    }
    return result;
}

ZephValue ZeEvaluator::evalAssign(const ZeNode* n) {
    Zeph& e = mEngine;
    // A local in slots: read and written in place, in the order the general path takes.
    if (n->a->kind == ZeNodeKind::Identifier) {
        if (ZeSlots* slots = slotsOf(n->a)) {
            ZephValue value;
            // Only a spilled local's record, or a conversion, can raise an error that needs
            // the position.
            if (n->op == pAssign) {
                if (!(value = evalOperand(n->b))) return nullptr;
            } else {
                if (slots->spilled) at(n->a);
                ZephValue old = slots->get(n->a->slot);
                if (!old) return nullptr;
                ZephValue right = evalOperand(n->b);
                if (!right) return nullptr;
                if (!(old.isNumber() && right.isNumber() &&
                      NumberBinary(n->op, old.getNumber(), right.getNumber(), value))) {
                    at(n);
                    value = ZephOperators::forToken(n->op)(&e, old, right);
                    if (!value || IsError(e)) return nullptr;
                }
            }
            if (slots->spilled) at(n);
            if (!slots->set(n->a->slot, value) || IsError(e)) return nullptr;
            return value;
        }
    }
    if (n->a->kind == ZeNodeKind::Index) {
        // The target's operands first, as evalRef takes them.
        ZephValue object = evalOperand(n->a->a);
        if (!object) return nullptr;
        ZephValue index = evalOperand(n->a->b);
        if (!index) return nullptr;
        // An element of an array by a number: written at once, without a reference.
        uint32_t i;
        if (n->op == pAssign && object.isObject() && index.isNumber() &&
            typeid(*object.asObject()) == typeid(ZephArray) && ArrayIndex(index.getNumber(), i)) {
            ZephValue value;
            if (!plainElement(n->b, value) && !(value = evalOperand(n->b))) return nullptr;
            at(n);
            static_cast<ZephArray*>(object.asObject())->putIndex(i, value);
            return IsError(e) ? nullptr : value;
        }
        return assignIndex(n, object, index);
    }
    return assignReference(n);
}

// The reference, its text and its string kept out of evalAssign's frame: most assignments
// never make one.
[[gnu::noinline]] ZephValue ZeEvaluator::assignIndex(const ZeNode* n, ZephValue object, ZephValue index) {
    Ref ref;
    at(n->a);
    if (!indexRef(object, index, ref)) return nullptr;
    return assignThrough(n, ref);
}

[[gnu::noinline]] ZephValue ZeEvaluator::assignReference(const ZeNode* n) {
    Ref ref;
    if (!evalRef(n->a, ref)) return nullptr;
    return assignThrough(n, ref);
}

ZephValue ZeEvaluator::assignThrough(const ZeNode* n, Ref& ref) {
    Zeph& e = mEngine;
    if (!ref.isReference) {
        at(n);
        ZephErrors::throwRuntimeError(13);
        return nullptr;
    }
    ZephValue value;
    if (n->op == pAssign) {
        if (!(value = eval(n->b))) return nullptr;
    } else {
        at(n->a);
        ZephValue old = getValue(ref);
        if (!old) return nullptr;
        ZephValue right = eval(n->b);
        if (!right) return nullptr;
        at(n);
        if (!(old.isNumber() && right.isNumber() && NumberBinary(n->op, old.getNumber(), right.getNumber(), value)))
            value = ZephOperators::forToken(n->op)(&e, old, right);
        if (!value || IsError(e)) return nullptr;
    }
    at(n);
    if (!putValue(ref, value)) return nullptr;
    return value;
}

[[gnu::noinline]] ZephValue ZeEvaluator::evalBinary(const ZeNode* n) {
    ZephValue left = evalOperand(n->a);
    if (!left) return nullptr;
    ZephValue right = evalOperand(n->b);
    if (!right) return nullptr;
    // Two numbers raise no error: the position is stored only for the general path.
    ZephValue quick;
    if (left.isNumber() && right.isNumber() && NumberBinary(n->op, left.getNumber(), right.getNumber(), quick))
        return quick;
    return binaryValue(n, left, right);
}

[[gnu::noinline]] ZephValue ZeEvaluator::binaryValue(const ZeNode* n, ZephValue left, ZephValue right) {
    Zeph& e = mEngine;
    at(n);
    bool truth;
    switch (n->op) {
        case pEqual: truth = ZephOperators::doesXequalY(left, right); break;
        case pNotEqual: truth = !ZephOperators::doesXequalY(left, right); break;
        case pStrictEqual: truth = ZephOperators::doesXstrictlyequalY(left, right); break;
        case pStrictNotEqual: truth = !ZephOperators::doesXstrictlyequalY(left, right); break;
        case pLess: truth = ZephOperators::isXsmallerthanY(left, right) == 1; break;
        case pGreater: truth = ZephOperators::isXsmallerthanY(right, left) == 1; break;
        case pLessEqual: truth = ZephOperators::isXsmallerthanY(right, left) == 0; break;
        case pGreaterEqual: truth = ZephOperators::isXsmallerthanY(left, right) == 0; break;
        case -kwInstanceof:
            if (right->getType() != zeObject) {
                ZephErrors::throwRuntimeError(27);
                return nullptr;
            }
            truth = right.asObject()->HasInstance(left);
            break;
        case -kwIn: {
            if (right->getType() != zeObject) {
                ZephErrors::throwRuntimeError(29);
                return nullptr;
            }
            char* name = left->toPropertyName();
            if (!name || IsError(e)) {
                ZephMemory::freeChar(name);
                return nullptr;
            }
            truth = right.asObject()->HasProperty(name, false);
            ZephMemory::freeChar(name);
            break;
        }
        default: {
            ZephValue value = ZephOperators::forToken(n->op)(&e, left, right);
            return IsError(e) ? nullptr : value;
        }
    }
    if (IsError(e)) return nullptr;
    return truth ? ZephGlobals::globalTrue : ZephGlobals::globalFalse;
}

ZephValue ZeEvaluator::evalUnary(const ZeNode* n) {
    Zeph& e = mEngine;
    switch (n->op) {
        case -kwDelete: {
            Ref ref;
            if (!evalRef(n->a, ref)) return nullptr;
            if (ref.slots) return ZephGlobals::globalFalse;  // locals are DontDelete
            if (ref.isReference && ref.base) return ref.base->Delete(ref.text());
            return ZephGlobals::globalTrue;
        }
        case -kwVoid: return eval(n->a) ? ZephGlobals::globalUndefined : nullptr;
        case -kwTypeof: {
            Ref ref;
            if (!evalRef(n->a, ref)) return nullptr;
            if (ref.isReference && !ref.base) return ZephGlobals::getString(&e, "undefined");
            ZephValue value = getValue(ref);
            if (!value) return nullptr;
            return ZephGlobals::getString(&e, value->getTypeName());
        }
        default: break;
    }
    ZephValue value = eval(n->a);
    if (!value) return nullptr;
    at(n);
    switch (n->op) {
        case pPlus: {
            ZephValue number = value->ToNumber();
            return IsError(e) ? nullptr : number;
        }
        case pMinus: {
            const double d = value->toNumValue();
            if (IsError(e)) return nullptr;
            // The sign flips even for zero: -0 is kept here, where getNumber would make it 0.
            if (d == 0) return ZephValue::number(-d);
            return ZephGlobals::getNumber(&e, std::isnan(d) ? d : -d);
        }
        case pTilde: {
            const int32_t i = value->ToInt32();
            return IsError(e) ? nullptr : ZephGlobals::getInt(&e, ~i);
        }
        case pNot: {
            const bool yes = value->toBoolValue();
            if (IsError(e)) return nullptr;
            return yes ? ZephGlobals::globalFalse : ZephGlobals::globalTrue;
        }
        default: return nullptr;
    }
}

ZephValue ZeEvaluator::evalIncrement(const ZeNode* n) {
    Zeph& e = mEngine;
    const double step = n->op == pPlusPlus ? 1.0 : -1.0;
    // A local of this call holding a number, in place.
    if ((n->a->flags & zfLocal) && !mSlots->spilled) {
        ZephValue& slot = mSlots->values[n->a->slot];
        if (slot.isNumber()) {
            const ZephValue old = slot;
            // A number needs no marking, even in a heap activation.
            slot = ZephGlobals::getNumber(&e, old.getNumber() + step);
            return n->kind == ZeNodeKind::Prefix ? slot : old;
        }
    }
    return incrementOther(n);
}

[[gnu::noinline]] ZephValue ZeEvaluator::incrementOther(const ZeNode* n) {
    Zeph& e = mEngine;
    const double step = n->op == pPlusPlus ? 1.0 : -1.0;
    // A local in slots holding a number: no reference and no conversion.
    if (n->a->kind == ZeNodeKind::Identifier) {
        if (ZeSlots* slots = slotsOf(n->a)) {
            at(n);
            ZephValue old = slots->get(n->a->slot);
            if (old.isNumber()) {
                ZephValue updated = ZephGlobals::getNumber(&e, old.getNumber() + step);
                if (!slots->set(n->a->slot, updated) || IsError(e)) return nullptr;
                return n->kind == ZeNodeKind::Prefix ? updated : old;
            }
        }
    }
    Ref ref;
    if (!evalRef(n->a, ref)) return nullptr;
    at(n);
    if (!ref.isReference) {
        ZephErrors::throwRuntimeError(12);
        return nullptr;
    }
    ZephValue old = getValue(ref);
    if (!old) return nullptr;
    const double d = old->toNumValue();
    if (IsError(e)) return nullptr;
    ZephValue updated = ZephGlobals::getNumber(&e, d + step);
    if (!putValue(ref, updated)) return nullptr;
    return n->kind == ZeNodeKind::Prefix ? updated : ZephGlobals::getNumber(&e, d);
}

ZephValue ZeEvaluator::evalArrayLiteral(const ZeNode* n) {
    Zeph& e = mEngine;
    auto* array = new ZephArray(&e, e.prototypes[kProtoArray]);
    if (!array) {
        ZephErrors::messageRuntimeError(1);
        return nullptr;
    }
    for (const ZeNode* element : n->list) {
        if (!element) {
            array->setLength(array->getLength() + 1);
            continue;
        }
        ZephValue value = eval(element);
        if (!value) return nullptr;
        array->addArrayElement(value);
    }
    return array;
}

ZephValue ZeEvaluator::evalObjectLiteral(const ZeNode* n) {
    Zeph& e = mEngine;
    auto* object = new ZephTypeObject(&e, e.prototypes[kProtoObject]);
    if (!object) {
        ZephErrors::messageRuntimeError(1);
        return nullptr;
    }
    for (const ZeNode* property : n->list) {
        ZephValue value = eval(property->a);
        if (!value) return nullptr;
        object->Put(property->text.c_str(), value, 0, true);
        if (IsError(e)) return nullptr;
    }
    return object;
}

ZephValue ZeEvaluator::evalRegExpLiteral(const ZeNode* n) {
    // A literal makes a new RegExp object each time it is evaluated.
    Zeph& e = mEngine;
    at(n);
    auto* re = new ZephRegExp(&e, n->text.c_str(), n->regExpFlags());
    if (!re) {
        ZephErrors::messageRuntimeError(1);
        return nullptr;
    }
    if (ZephErrors::isError()) return nullptr;
    return re;
}

// Bodies and eval code.

bool ZeEvaluator::runFunctionBody(Zeph& e, ZephNativeFunction& function, ZeSlots* slots, ZephActivation* activation,
                                  ZephActivation* outer, int32_t& kind, ZephValue& value) {
    const SavedPositions saved(e);
    e.lineOffset = function.getLine();
    e.currentLine = e.tokenStartLine = e.prevTokenStartLine = 0;
    e.currentColumn = e.tokenStartColumn = e.prevTokenStartColumn = function.getColumn();
    const char* previousCallID = ZephControl::setCallID(function.getCallID());

    bool made = false;
    const ZeFunctionInfo* info = function.getInfo();
    // A read body stays the function's for its life: the run borrows its tree.
    ZeTreeRef readNow;
    const ZeTreeRef* tree = &function.getTree();
    // Checking pass: the body's problems again, then its declarations.
    if (info) {
        if (!info->warnings.empty()) ZeParser::replay(e, info->warnings, info->line);
    } else {
        // A body given as text alone: read (or fetched from the cache) and checked on every
        // call, so its syntax errors are raised again each time.
        readNow = ZeParser::getTree(e, function.getBody().c_str(), function.getColumn(), ZeParser::Mode::FunctionBody);
        tree = &readNow;
        if (!IsError(e) && !readNow->failed && readNow->bodyInfo && readNow->bodyInfo->body) {
            info = readNow->bodyInfo;
            function.setTree(readNow, info);
        }
    }
    bool ok = !IsError(e) && info;
    if (ok) {
        ZeEvaluator evaluator(e, *tree, info->line);
        // A slotted body's variables are its slots, made by the call.
        evaluator.mSlots = info->slotted ? slots : nullptr;
        evaluator.mActivation = activation;
        evaluator.mOuter = outer;
        if (!info->hoists.empty()) evaluator.hoist(info->hoists);
        ok = !IsError(e);
        if (ok) {
            ZeCompletion c;
            ok = evaluator.tick() && evaluator.evalElements(info->body->list, c, false);
            ok = ok && !IsError(e);
            if (ok) {
                // Break and continue records keep no label: the caller only rejects them.
                kind = c.type;
                value = c.value;
                if (!value && (kind == cpReturn || kind == cpThrow)) value = ZephGlobals::globalUndefined;
                made = true;
            }
        }
    }
    if (!ok && !e.fatalFlag) {
        // A body without a line of its own reports where its caller stands.
        if (e.lineOffset == -1) saved.restore(e);
        if (ZephTypeCompletion* record = SyntaxErrorRecord(e)) {
            kind = record->getKind();
            value = record->getValue();
            made = true;
        }
    }
    ZephControl::setCallID(previousCallID);
    saved.restore(e);
    return made;
}

ZephTypeCompletion* ZeEvaluator::runEvalCode(Zeph& e, ZephTypeString* code) {
    char* text = code->getSourceChar();
    if (!text) return nullptr;
    const SavedPositions saved(e);
    e.lineOffset = -1;
    ZephErrors::resetError();
    ZephValue data;
    if (const auto read = ZeParser::readData(e, text, data); read != ZeParser::DataRead::NotData) {
        ZephTypeCompletion* record = nullptr;
        if (read == ZeParser::DataRead::Read) record = MakeRecord(e, ZeCompletion{cpNormal, data, nullptr});
        saved.restore(e);
        if (IsError(e)) record = SyntaxErrorRecord(e);
        ZephMemory::freeChar(text);
        return record;
    }
    ZephTypeCompletion* record = Parse(e, text, 0, false);
    if (IsError(e)) {
        saved.restore(e);
        record = SyntaxErrorRecord(e);
    } else {
        record = Parse(e, text, 0, true);
        saved.restore(e);
        if (IsError(e)) record = SyntaxErrorRecord(e);
    }
    ZephMemory::freeChar(text);
    return record;
}
