#pragma once

// Values needed everywhere that never change: the immediates, and the strings and objects made
// once in a hidden engine; and the value factories. Shared heap values are never changed in
// place, so identity comparisons of them are common and safe.

#include "zeph/ZephValue.h"

#include <cstdint>

class LListener;

class ZephGlobals {
public:
    static void init(LListener* listener);
    static void shutdown();

    // Numbers are immediates: the engine is not needed and allocation never happens. The sign
    // of a zero is kept (1/-0 is -Infinity).
    static ZephValue getInt(Zeph*, int32_t value) { return ZephValue::number(value); }
    static ZephValue getNumber(Zeph*, double value) { return ZephValue::number(value); }
    static ZephTypeString* getString(Zeph* engine, const char* text);
    static ZephTypeString* getString(Zeph* engine, char16_t* units, int32_t length);
    // A new string holding a copy of the units; the shared empty string for none.
    static ZephTypeString* copyString(Zeph* engine, const char16_t* units, int32_t length);
    static ZephTypeString* createConstString(const char* text);
    // A one-unit string; units below 256 are shared constants made on first use.
    static ZephTypeString* getUnitString(Zeph* engine, char16_t unit);
    static ZephTypeString* getSystemLanguage();
    static void setSystemLanguageCode(int32_t code);
    static void gcMark();

    static Zeph* zeph;
    static constexpr ZephValue globalUndefined = ZephValue::undefined();
    static constexpr ZephValue globalNull = ZephValue::null();
    static constexpr ZephValue globalFalse = ZephValue::boolean(false);
    static constexpr ZephValue globalTrue = ZephValue::boolean(true);
    static constexpr ZephValue globalNAN = ZephValue::number(__builtin_nan(""));
    static constexpr ZephValue globalNegInfinity = ZephValue::number(-__builtin_inf());
    static constexpr ZephValue globalPosInfinity = ZephValue::number(__builtin_inf());
    static constexpr ZephValue globalMin = ZephValue::number(__DBL_MIN__);
    static constexpr ZephValue globalMax = ZephValue::number(__DBL_MAX__);
    static ZephTypeString* globalEmptyString;
    static ZephTypeString* globalCommaString;
    static ZephTypeObject* globalProtoMath;
    static ZephTypeObject* globalProtoCrypto;
    static ZephTypeObject* globalProtoNavigator;
    static ZephTypeObject* globalProtoScreen;

    static const char* const languages[50];

private:
    static int32_t sLanguageCode;
};
