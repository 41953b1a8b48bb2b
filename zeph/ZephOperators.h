#pragma once

// The arithmetic, bitwise and comparison operators, applied once both operands have been
// evaluated and resolved to values. Each converts its left operand before its right one; when
// a conversion raises an exception (a script valueOf or toString may run), the result is null
// (false for the comparisons, 2 for isXsmallerthanY) and the exception stays pending.

#include "zeph/Forward.h"

#include <cstdint>

class ZephOperators {
public:
    static ZephType* addAdd(Zeph* engine, ZephType* x, ZephType* y);
    static ZephType* addSub(Zeph* engine, ZephType* x, ZephType* y);
    static ZephType* mulMult(Zeph* engine, ZephType* x, ZephType* y);
    static ZephType* mulDiv(Zeph* engine, ZephType* x, ZephType* y);
    static ZephType* mulMod(Zeph* engine, ZephType* x, ZephType* y);
    static ZephType* shiftLeft(Zeph* engine, ZephType* x, ZephType* y);
    static ZephType* shiftRight(Zeph* engine, ZephType* x, ZephType* y);
    static ZephType* shiftRightUnsigned(Zeph* engine, ZephType* x, ZephType* y);
    static ZephType* bitwiseAND(Zeph* engine, ZephType* x, ZephType* y);
    static ZephType* bitwiseOR(Zeph* engine, ZephType* x, ZephType* y);
    static ZephType* bitwiseXOR(Zeph* engine, ZephType* x, ZephType* y);

    // 1 when x < y, 0 when not, 2 when a NaN took part (undefined).
    static int32_t isXsmallerthanY(ZephType* x, ZephType* y);
    static bool doesXequalY(ZephType* x, ZephType* y);
    static bool doesXstrictlyequalY(ZephType* x, ZephType* y);

    // The operator of a binary or compound-assignment punctuator code; null for others.
    using Operator = ZephType* (*)(Zeph*, ZephType*, ZephType*);
    static Operator forToken(int32_t code);
};
