// The expressions: each answers its value, or null with an error pending.

#include "zeph/ZeEvaluatorInline.h"

#include "zeph/Zeph.h"
#include "zeph/ZephArray.h"
#include "zeph/ZephContext.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephNativeFunction.h"
#include "zeph/ZephOperators.h"
#include "zeph/ZephRegExp.h"
#include "zeph/ZephTypeObject.h"
#include "zeph/ZephTypeString.h"

#include <cmath>
#include <typeinfo>

namespace {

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

}  // namespace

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
    if (n->kind == ZeNodeKind::Member) {
        ZephValue object = eval(n->a);
        if (!object) return nullptr;
        // A string value's length is the wrapper's own fixed property: read at once, without
        // the wrapper object and its property record a reference would make.
        if (object.isString() && n->text == "length") {
            at(n);
            return ZephValue::number(double(object.asString()->getLength()));
        }
        Ref ref;
        if (!memberRef(n, object, ref)) return nullptr;
        at(n);
        return getValue(ref);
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
