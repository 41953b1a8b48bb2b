#pragma once

// The evaluator's own parts that its files share: the reference, the number tests, and the
// steps of the walk that must stay inline in every caller (the interpreter's speed on loops
// and arithmetic depends on it). Only the evaluator's files include this header.

#include "zeph/ZeEvaluator.h"
#include "zeph/Zeph.h"
#include "zeph/ZephArray.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobals.h"

#include <string>
#include <typeinfo>

inline bool ZeEvaluator::IsError(const Zeph& e) { return e.errorFlag != 0; }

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

// Whether d is an array index (an integer from 0 to 2^32 - 2), and which.
inline bool ZeEvaluator::ArrayIndex(double d, uint32_t& index) {
    if (!(d >= 0 && d < 4294967295.0)) return false;
    // Truncated and compared rather than floor(), a library call on the baseline processor.
    index = uint32_t(d);
    return double(index) == d;
}

// A comparison of two numbers, as NumberBinary answers it, as a truth value; false for any
// other operator.
[[gnu::always_inline]] inline bool ZeEvaluator::NumberCompare(int32_t op, double a, double b, bool& yes) {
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

[[gnu::always_inline]] inline bool ZeEvaluator::tick() {
    if (mEngine.checkTimeout()) return false;
    ZephControl::safePoint();
    return true;
}
