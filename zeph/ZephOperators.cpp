/*
 * Computes the results of the binary operators and of the less-than and equality tests. The
 * arithmetic goes through Numbers and the bitwise operators and shifts through ToInt32 and
 * ToUint32, while addition and less-than reduce their operands to primitives first, because
 * strings take a path of their own there. A conversion can leave an exception pending, which is
 * state shared through ZephErrors, so it is checked before the next step. Loose equality converts
 * one operand at a time until the types match and then hands over to strict equality. forToken
 * maps a punctuator code to the function that carries it out.
 */
#include "zeph/ZephOperators.h"

#include "zeph/ZeTokenizer.h"
#include "zeph/Zeph.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephJava.h"
#include "zeph/ZephTypeNumber.h"
#include "zeph/ZephTypeObject.h"
#include "zeph/ZephTypeString.h"

#include <cmath>

namespace {

// Both operands as numbers, left first; false when a conversion raised an exception.
bool Numbers(ZephValue x, ZephValue y, double& a, double& b) {
    // On failure b may still be unset, so callers read a and b only after a true result.
    a = x->toNumValue();
    // Stopping here keeps the right operand's conversion, which may run script, from starting
    // while an exception is pending.
    if (ZephErrors::isError()) return false;
    b = y->toNumValue();
    return !ZephErrors::isError();
}

}  // namespace

// Both operands become primitives before either type is looked at, so an object whose primitive is
// a string makes this a concatenation: 1 + "2" gives "12", while 1 + true gives 2.
ZephValue ZephOperators::addAdd(Zeph* engine, ZephValue x, ZephValue y) {
    ZephValue px = x->ToPrimitive(zeNone);
    if (!px || ZephErrors::isError()) return nullptr;
    ZephValue py = y->ToPrimitive(zeNone);
    if (!py || ZephErrors::isError()) return nullptr;
    if (px->getType() == zeString || py->getType() == zeString) {
        ZephTypeString* sx = px->ToString();
        if (!sx || ZephErrors::isError()) return nullptr;
        ZephTypeString* sy = py->ToString();
        if (!sy || ZephErrors::isError()) return nullptr;
        return ZephTypeString::addStrings(sx, sy);
    }
    double a, b;
    // Neither primitive is a string here, so booleans, null and undefined are added as numbers
    // too.
    if (!Numbers(px, py, a, b)) return nullptr;
    return ZephGlobals::getNumber(engine, a + b);
}

ZephValue ZephOperators::addSub(Zeph* engine, ZephValue x, ZephValue y) {
    double a, b;
    return Numbers(x, y, a, b) ? ZephGlobals::getNumber(engine, a - b) : nullptr;
}

ZephValue ZephOperators::mulMult(Zeph* engine, ZephValue x, ZephValue y) {
    double a, b;
    return Numbers(x, y, a, b) ? ZephGlobals::getNumber(engine, a * b) : nullptr;
}

ZephValue ZephOperators::mulDiv(Zeph* engine, ZephValue x, ZephValue y) {
    double a, b;
    // A zero divisor raises nothing: 1 / 0 is Infinity and 0 / 0 is NaN.
    return Numbers(x, y, a, b) ? ZephGlobals::getNumber(engine, a / b) : nullptr;
}

ZephValue ZephOperators::mulMod(Zeph* engine, ZephValue x, ZephValue y) {
    double a, b;
    // fmod truncates the quotient, so the result takes the sign of the left operand: -5 % 3 is -2,
    // and 5.5 % 2 is 1.5.
    return Numbers(x, y, a, b) ? ZephGlobals::getNumber(engine, std::fmod(a, b)) : nullptr;
}

ZephValue ZephOperators::shiftLeft(Zeph* engine, ZephValue x, ZephValue y) {
    const int32_t a = x->ToInt32();
    if (ZephErrors::isError()) return nullptr;
    const uint32_t b = y->ToUint32();
    if (ZephErrors::isError()) return nullptr;
    // The shift is done unsigned so that bits may move into or past the sign bit. Only the low
    // five bits of the count matter: 1 << 33 shifts by 1 and gives 2.
    return ZephGlobals::getInt(engine, int32_t(uint32_t(a) << (b & 31)));
}

ZephValue ZephOperators::shiftRight(Zeph* engine, ZephValue x, ZephValue y) {
    const int32_t a = x->ToInt32();
    if (ZephErrors::isError()) return nullptr;
    const uint32_t b = y->ToUint32();
    if (ZephErrors::isError()) return nullptr;
    // The left operand stays signed, so the sign bit is copied in from the left: -8 >> 1 is -4.
    return ZephGlobals::getInt(engine, a >> (b & 31));
}

ZephValue ZephOperators::shiftRightUnsigned(Zeph* engine, ZephValue x, ZephValue y) {
    const uint32_t a = x->ToUint32();
    if (ZephErrors::isError()) return nullptr;
    const uint32_t b = y->ToUint32();
    if (ZephErrors::isError()) return nullptr;
    // The result can exceed the int32_t range, hence getNumber and not getInt: -1 >>> 0 is
    // 4294967295.
    return ZephGlobals::getNumber(engine, double(a >> (b & 31)));
}

ZephValue ZephOperators::bitwiseAND(Zeph* engine, ZephValue x, ZephValue y) {
    const int32_t a = x->ToInt32();
    if (ZephErrors::isError()) return nullptr;
    const int32_t b = y->ToInt32();
    return ZephErrors::isError() ? nullptr : ZephGlobals::getInt(engine, a & b);
}

ZephValue ZephOperators::bitwiseOR(Zeph* engine, ZephValue x, ZephValue y) {
    const int32_t a = x->ToInt32();
    if (ZephErrors::isError()) return nullptr;
    const int32_t b = y->ToInt32();
    return ZephErrors::isError() ? nullptr : ZephGlobals::getInt(engine, a | b);
}

ZephValue ZephOperators::bitwiseXOR(Zeph* engine, ZephValue x, ZephValue y) {
    const int32_t a = x->ToInt32();
    if (ZephErrors::isError()) return nullptr;
    const int32_t b = y->ToInt32();
    return ZephErrors::isError() ? nullptr : ZephGlobals::getInt(engine, a ^ b);
}

// The 2 for a failed conversion is the same as the one for NaN; only ZephErrors::isError tells the
// two apart.
int32_t ZephOperators::isXsmallerthanY(ZephValue x, ZephValue y) {
    ZephValue px = x->ToPrimitive(zeNumber);
    if (!px || ZephErrors::isError()) return 2;
    ZephValue py = y->ToPrimitive(zeNumber);
    if (!py || ZephErrors::isError()) return 2;
    // Text is compared only when both sides are strings. With one string the comparison is
    // numeric, so "10" against 9 gives 0.
    if (px->getType() == zeString && py->getType() == zeString)
        return px.asString()->smallerThan(py.asString()) ? 1 : 0;
    double a, b;
    if (!Numbers(px, py, a, b)) return 2;
    if (std::isnan(a) || std::isnan(b)) return 2;
    return a < b ? 1 : 0;
}

bool ZephOperators::doesXstrictlyequalY(ZephValue x, ZephValue y) {
    const int32_t type = x->getType();
    if (type != y->getType()) return false;
    switch (type) {
        case zeUndefined:
        case zeNull: return true;
        // The double comparison makes NaN unequal to itself and +0 equal to -0.
        case zeNumber: return x.getNumber() == y.getNumber();
        case zeString: return x.asString()->equals(y.asString());
        case zeBoolean: return x->toBoolValue() == y->toBoolValue();
        default:
            if (x == y) return true;
            // Every crossing of a Java object makes a new wrapper; two of one object are equal.
            if (type == zeObject) {
                ZephJavaBridge* java = ZephJavaBridge::get();
                // Without a Java bridge, two distinct objects are simply unequal.
                return java && java->sameJavaObject(x.asObject(), y.asObject());
            }
            return false;
    }
}

// Each pass either returns or replaces one operand with its number or primitive, then looks at the
// types again. For true == "1", x becomes 1, then y becomes 1, and the strict comparison of two
// numbers gives true.
bool ZephOperators::doesXequalY(ZephValue x, ZephValue y) {
    for (;;) {
        const int32_t tx = x->getType();
        const int32_t ty = y->getType();
        if (tx == ty) return doesXstrictlyequalY(x, y);
        // null and undefined equal each other but are never converted, so null == 0 falls through
        // to the final false.
        if ((tx == zeNull && ty == zeUndefined) || (tx == zeUndefined && ty == zeNull)) return true;
        ZephValue converted = nullptr;
        if ((tx == zeString && ty == zeNumber) || tx == zeBoolean) {
            converted = x->ToNumber();
            if (!converted || ZephErrors::isError()) return false;
            x = converted;
            continue;
        }
        // A boolean becomes a number even against an object; the object is reduced to a primitive
        // on the next pass.
        if ((tx == zeNumber && ty == zeString) || ty == zeBoolean) {
            converted = y->ToNumber();
            if (!converted || ZephErrors::isError()) return false;
            y = converted;
            continue;
        }
        if ((tx == zeString || tx == zeNumber) && ty == zeObject) {
            converted = y->ToPrimitive(zeNone);
            if (!converted || ZephErrors::isError()) return false;
            y = converted;
            continue;
        }
        if (tx == zeObject && (ty == zeString || ty == zeNumber)) {
            converted = x->ToPrimitive(zeNone);
            if (!converted || ZephErrors::isError()) return false;
            x = converted;
            continue;
        }
        return false;
    }
}

// A compound assignment shares the function of its plain operator, so storing the result is left
// to the caller.
ZephOperators::Operator ZephOperators::forToken(int32_t code) {
    switch (code) {
        case pPlus:
        case pPlusAssign: return addAdd;
        case pMinus:
        case pMinusAssign: return addSub;
        case pMul:
        case pMulAssign: return mulMult;
        case pDiv:
        case pDivAssign: return mulDiv;
        case pMod:
        case pModAssign: return mulMod;
        case pShl:
        case pShlAssign: return shiftLeft;
        case pShr:
        case pShrAssign: return shiftRight;
        case pUShr:
        case pUShrAssign: return shiftRightUnsigned;
        case pAnd:
        case pAndAssign: return bitwiseAND;
        case pOr:
        case pOrAssign: return bitwiseOR;
        case pXor:
        case pXorAssign: return bitwiseXOR;
        default: return nullptr;
    }
}
