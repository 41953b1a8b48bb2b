/*
 * Converts a script value between the language's kinds. Immediates are answered from the bits
 * carried in the value, an empty value gives an empty, null, false, NaN or zero result without
 * raising a new error, and the other kinds are passed on to their heap object. The integer
 * conversions start from the numeric one and truncate it, the fixed-width ones also reducing it by
 * a modulus. A heap value's conversion can leave an error pending in ZephErrors, so methods that
 * chain two steps test for it between them.
 */
#include "zeph/ZephValue.h"

#include "zeph/Zeph.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephPrimitiveObjects.h"
#include "zeph/ZephTypeNumber.h"
#include "zeph/ZephTypeObject.h"
#include "zeph/ZephTypeString.h"

#include <cmath>

namespace {

// sign x floor(|x|) reduced modulo 2^bits into [0, 2^bits); NaN and infinities give 0.
double ModuloPowerOfTwo(double value, double modulus) {
    // An infinity would make fmod return NaN, and casting NaN to an integer is undefined in C++,
    // so both end here as 0.
    if (std::isnan(value) || std::isinf(value) || value == 0.0) return 0.0;
    double r = std::fmod(std::copysign(std::floor(std::fabs(value)), value), modulus);
    // fmod keeps the sign of its first argument, so a negative remainder moves up by one modulus:
    // -1.5 truncates to -1 and, modulo 65536, gives 65535.
    if (r < 0) r += modulus;
    return r;
}

}  // namespace

ZephValue ZephValue::ToPrimitive(int32_t hint) const { return isHeap() ? mHeap->ToPrimitive(hint) : *this; }

ZephValue ZephValue::ToBoolean() const {
    const bool value = toBoolValue();
    // A plain bool cannot carry a failure, so the pending error is what tells a real false from a
    // failed conversion.
    if (ZephErrors::isError()) return nullptr;
    return boolean(value);
}

ZephValue ZephValue::ToNumber() const {
    switch (mType) {
        case zeNumber: return *this;
        case zeUndefined: return number(NAN);
        case zeNull: return number(0.0);
        case zeBoolean: return number(mBits ? 1.0 : 0.0);
        // An empty value has no heap object to call, so it must not reach default.
        case kEmpty: return nullptr;
        default: return mHeap->ToNumber();
    }
}

ZephTypeString* ZephValue::ToString() const {
    Zeph* engine = ZephControl::activeDocument;
    switch (mType) {
        case zeUndefined: return new ZephTypeString(engine, "undefined");
        case zeNull: return new ZephTypeString(engine, "null");
        case zeBoolean: return new ZephTypeString(engine, mBits ? "true" : "false");
        case zeNumber: return new ZephTypeString(engine, ZephTypeNumber::toText(mNumber).c_str());
        case kEmpty: return nullptr;
        default: return mHeap->ToString();
    }
}

ZephTypeObject* ZephValue::ToObject(Zeph* engine) const {
    switch (mType) {
        case zeUndefined: ZephErrors::throwRuntimeError(2); return nullptr;
        case zeNull: ZephErrors::throwRuntimeError(3); return nullptr;
        case zeBoolean: return new ZephBoolean(engine, engine->prototypes[kProtoBoolean], *this);
        case zeNumber: return new ZephNumber(engine, engine->prototypes[kProtoNumber], *this);
        // Raises nothing, unlike undefined and null above: an empty value stands for an error that
        // is already pending.
        case kEmpty: return nullptr;
        default: return mHeap->ToObject(engine);
    }
}

bool ZephValue::toBoolValue() const {
    switch (mType) {
        case zeBoolean: return mBits != 0;
        case zeNumber: return !(std::isnan(mNumber) || mNumber == 0.0);
        case zeUndefined:
        case zeNull:
        case kEmpty: return false;
        default: return mHeap->toBoolValue();
    }
}

double ZephValue::toNumValue() const {
    switch (mType) {
        case zeNumber: return mNumber;
        case zeBoolean: return mBits ? 1.0 : 0.0;
        case zeNull: return 0.0;
        case zeUndefined:
        // This NaN is why the fixed-width conversions answer 0 for an empty value.
        case kEmpty: return NAN;
        default: return mHeap->toNumValue();
    }
}

char* ZephValue::toCharArray() const {
    ZephTypeString* string = ToString();
    if (!string || ZephErrors::isError()) return nullptr;
    return string->getChar();
}

char* ZephValue::toPropertyName() const {
    ZephTypeString* string = ToString();
    if (!string || ZephErrors::isError()) return nullptr;
    return string->getName();
}

ZephValue ZephValue::ToInteger(double nanValue) const {
    ZephValue converted = ToNumber();
    if (!converted || ZephErrors::isError()) return nullptr;
    const double value = converted.toNumValue();
    if (std::isnan(value)) return ZephGlobals::getNumber(nullptr, nanValue);
    // Returning the converted value keeps the sign of -0. Below, copysign restores the sign fabs
    // removed: -3.7 becomes -3 and -0.5 becomes -0.
    if (value == 0.0 || std::isinf(value)) return converted;
    return ZephGlobals::getNumber(nullptr, std::copysign(std::floor(std::fabs(value)), value));
}

int32_t ZephValue::ToInt32() const {
    if (mType == zeNumber) {
        // The common case: a number already in range converts without the general path.
        const double d = mNumber;
        // The cast drops the fraction just as the general path does; NaN fails both comparisons
        // and falls through.
        if (d >= -2147483648.0 && d <= 2147483647.0) return static_cast<int32_t>(d);
    }
    const double value = toNumValue();
    if (ZephErrors::isError()) return 0;
    double r = ModuloPowerOfTwo(value, 4294967296.0);
    // The upper half of the range stands for the negative numbers: 3000000000 becomes -1294967296.
    if (r >= 2147483648.0) r -= 4294967296.0;
    return static_cast<int32_t>(r);
}

uint32_t ZephValue::ToUint32() const {
    // Negative numbers need the modulus, so that -1 gives 4294967295.
    if (mType == zeNumber && mNumber >= 0.0 && mNumber <= 4294967295.0) return static_cast<uint32_t>(mNumber);
    const double value = toNumValue();
    if (ZephErrors::isError()) return 0;
    return static_cast<uint32_t>(ModuloPowerOfTwo(value, 4294967296.0));
}

uint16_t ZephValue::ToUint16() const {
    const double value = toNumValue();
    if (ZephErrors::isError()) return 0;
    return static_cast<uint16_t>(ModuloPowerOfTwo(value, 65536.0));
}

const char* ZephValue::getTypeName() const { return isHeap() ? mHeap->getTypeName() : ZephType::getTypeName(mType); }
