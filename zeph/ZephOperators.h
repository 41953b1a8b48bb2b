#pragma once

// The arithmetic, bitwise and comparison operators, applied once both operands have been
// evaluated and resolved to values. Each converts its left operand before its right one; when
// a conversion raises an exception (a script valueOf or toString may run), the result is null
// (false for the comparisons, 2 for isXsmallerthanY) and the exception stays pending.

#include "zeph/ZephValue.h"

#include <cstdint>

class ZephOperators {
public:
    static ZephValue addAdd(Zeph* engine, ZephValue x, ZephValue y);
    static ZephValue addSub(Zeph* engine, ZephValue x, ZephValue y);
    static ZephValue mulMult(Zeph* engine, ZephValue x, ZephValue y);
    static ZephValue mulDiv(Zeph* engine, ZephValue x, ZephValue y);
    static ZephValue mulMod(Zeph* engine, ZephValue x, ZephValue y);
    static ZephValue shiftLeft(Zeph* engine, ZephValue x, ZephValue y);
    static ZephValue shiftRight(Zeph* engine, ZephValue x, ZephValue y);
    static ZephValue shiftRightUnsigned(Zeph* engine, ZephValue x, ZephValue y);
    static ZephValue bitwiseAND(Zeph* engine, ZephValue x, ZephValue y);
    static ZephValue bitwiseOR(Zeph* engine, ZephValue x, ZephValue y);
    static ZephValue bitwiseXOR(Zeph* engine, ZephValue x, ZephValue y);

    // 1 when x < y, 0 when not, 2 when a NaN took part (undefined).
    static int32_t isXsmallerthanY(ZephValue x, ZephValue y);
    static bool doesXequalY(ZephValue x, ZephValue y);
    static bool doesXstrictlyequalY(ZephValue x, ZephValue y);

    // The operator of a binary or compound-assignment punctuator code; null for others.
    using Operator = ZephValue (*)(Zeph*, ZephValue, ZephValue);
    static Operator forToken(int32_t code);
};
