#pragma once

// The Number constructor and the members of Number.prototype (toString with a radix,
// toLocaleString, toFixed, toExponential, toPrecision), and the Math object with its
// functions. Digits are correctly rounded from the exact value of the double; a value exactly
// half-way rounds away from zero.

#include "zeph/ZephFunction.h"
#include "zeph/ZephWorld.h"

#include <string>

class ZephObjNumber final : public ZephFunction {
public:
    explicit ZephObjNumber(Zeph* engine);
    ZephValue Construct(ZephList* arguments, ZephTypeObject* scope) override;
    bool canConstruct() override { return true; }
    ZephValue Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject* scope) override;
};

class ZephNumberFunction final : public ZephFunction {
public:
    enum : int32_t { kToString = 0, kToFixed = 1, kToExponential = 2, kToPrecision = 3 };

    ZephNumberFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity);
    ZephValue Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject* scope) override;

    static ZephWorldFamily family();

    // The texts of the formatting members for a finite value; the caller checks the digit
    // counts (toFixed 0-20 with |value| below 1e21, toExponential 0-20 or -1 for "as many
    // as needed", toPrecision 1-21) and the radix (2-36).
    static std::string toFixedText(double value, int fractionDigits);
    static std::string toExponentialText(double value, int fractionDigits);
    static std::string toPrecisionText(double value, int precision);
    static std::string toRadixText(double value, int radix);

private:
    int32_t mFunctionId;
};

class ZephMathFunction final : public ZephFunction {
public:
    enum : int32_t {
        kAbs,
        kAcos,
        kAsin,
        kAtan,
        kAtan2,
        kCeil,
        kCos,
        kExp,
        kFloor,
        kLog,
        kMax,
        kMin,
        kPow,
        kRandom,
        kRound,
        kSin,
        kSqrt,
        kTan,
    };

    ZephMathFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity);
    ZephValue Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject* scope) override;

    // The functions on the engine-wide Math prototype (made once, with the shared constants).
    static void addMathFunctions(ZephTypeObject* mathPrototype);
    // `Math` on the holder: an object of class Math whose prototype is the shared one.
    static void createMathObject(Zeph* engine, ZephTypeObject* holder);
    // A uniform double in [0, 1) with 53 random bits.
    static double random();

private:
    int32_t mFunctionId;
};
