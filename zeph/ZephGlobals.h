#pragma once

// Values needed everywhere that never change, made once in a hidden engine, and the value
// factories that hand them out instead of new values. Shared values are never changed in
// place, so identity comparisons of them are common and safe.

#include "zeph/Forward.h"

#include <cstdint>

class LListener;

class ZephGlobals {
public:
    static void init(LListener* listener);
    static void shutdown();

    static ZephTypeNumber* getInt(Zeph* engine, int32_t value);
    static ZephTypeNumber* getNumber(Zeph* engine, double value);
    static ZephTypeString* getString(Zeph* engine, const char* text);
    static ZephTypeString* getString(Zeph* engine, char16_t* units, int32_t length);
    static ZephTypeString* createConstString(const char* text);
    static ZephTypeString* getSystemLanguage();
    static void setSystemLanguageCode(int32_t code);
    static void gcMark();

    static constexpr int32_t kSmallestInt = -10;
    static constexpr int32_t kLargestInt = 256;

    static Zeph* zeph;
    static ZephTypeUndefined* globalUndefined;
    static ZephTypeNull* globalNull;
    static ZephTypeBoolean* globalFalse;
    static ZephTypeBoolean* globalTrue;
    static ZephTypeNumber* globalNAN;
    static ZephTypeNumber* globalNegInfinity;
    static ZephTypeNumber* globalPosInfinity;
    static ZephTypeNumber* globalMin;
    static ZephTypeNumber* globalMax;
    static ZephTypeNumber* globalNumbers[kLargestInt - kSmallestInt + 1];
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
