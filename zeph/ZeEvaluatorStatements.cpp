// The statements: each reports its completion record, loops and switches match their labels.

#include "zeph/ZeEvaluatorInline.h"

#include "zeph/Zeph.h"
#include "zeph/ZephContext.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephList.h"
#include "zeph/ZephOperators.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephTypeObject.h"
#include "zeph/ZephTypeString.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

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

// Whether a break or continue with this label (none: the innermost) is aimed at the
// statement carrying these labels.
bool LabelMatches(const std::string* label, const std::vector<const std::string*>* labels) {
    if (!label) return true;
    if (!labels) return false;
    for (const std::string* own : *labels) {
        if (*own == *label) return true;
    }
    return false;
}

}  // namespace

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

bool ZeEvaluator::takeException(ZeCompletion& c) {
    Zeph& e = mEngine;
    if (!e.exception || e.fatalFlag) return false;
    c = ZeCompletion{cpThrow, e.exception, nullptr};
    ZephErrors::resetError();
    return true;
}

// Inlined into its one caller: a statement is the commonest step, and a call more per statement
// showed in the profile.
[[gnu::always_inline]] inline bool ZeEvaluator::evalStatementBody(const ZeNode* n, ZeCompletion& c,
                                                                  const Labels* labels) {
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

// Inline in each loop: most bodies end normally, which needs no label matching.
inline bool ZeEvaluator::bodyRecord(const ZeCompletion& r, const Labels* labels, ZeCompletion& v,
                                    ZeCompletion& result) {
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
