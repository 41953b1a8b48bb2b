#pragma once

// Script dates: the Date object (its time value is its primitive value), the Date constructor
// with Date.parse and Date.UTC, and the members of Date.prototype. The arithmetic and the
// text forms are ZephDateTime's.

#include "zeph/ZephFunction.h"

struct ZephWorldFamily;

class ZephDate final : public ZephTypeObject {
public:
    // A null value stores NaN.
    ZephDate(Zeph* engine, ZephTypeObject* prototype, ZephValue value);
};

class ZephObjDate final : public ZephFunction {
public:
    explicit ZephObjDate(Zeph* engine);
    ZephValue Construct(ZephList* arguments, ZephTypeObject* scope) override;
    bool canConstruct() override { return true; }
    ZephValue Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject* scope) override;

    // A new Date of the current time (the timeStamp of events).
    static ZephDate* timeStamp(Zeph* engine);
    static void initClock() {}
};

class ZephDateFunction final : public ZephFunction {
public:
    enum : int32_t {
        kParse = 0,
        kUTC = 1,
        kToString = 2,
        kGetTime = 3,
        kGetYear = 4,
        kGetFullYear = 5,
        kGetUTCFullYear = 6,
        kGetMonth = 7,
        kGetUTCMonth = 8,
        kGetDate = 9,
        kGetUTCDate = 10,
        kGetDay = 11,
        kGetUTCDay = 12,
        kGetHours = 13,
        kGetUTCHours = 14,
        kGetMinutes = 15,
        kGetUTCMinutes = 16,
        kGetSeconds = 17,
        kGetUTCSeconds = 18,
        kGetMilliseconds = 19,
        kGetUTCMilliseconds = 20,
        kGetTimezoneOffset = 21,
        kSetTime = 22,
        kSetMilliseconds = 23,
        kSetUTCMilliseconds = 24,
        kSetSeconds = 25,
        kSetUTCSeconds = 26,
        kSetMinutes = 27,
        kSetUTCMinutes = 28,
        kSetHours = 29,
        kSetUTCHours = 30,
        kSetDate = 31,
        kSetUTCDate = 32,
        kSetMonth = 33,
        kSetUTCMonth = 34,
        kSetFullYear = 35,
        kSetUTCFullYear = 36,
        kSetYear = 37,
        kToLocaleString = 38,
        kToUTCString = 39,
        kToDateString = 40,
        kToTimeString = 41,
        kToLocaleDateString = 42,
        kToLocaleTimeString = 43,
    };

    ZephDateFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity);
    ZephValue Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject* scope) override;

    // The date reader on a script string.
    static double parseDateTime(ZephTypeString* text);

    // The world's part: Date.prototype (a Date of NaN), its members, the constructor.
    static ZephTypeObject* makePrototype(Zeph& engine, ZephTypeObject* objectPrototype);
    static void addPrototypeMembers(Zeph& engine);
    static void addGlobalNames(Zeph& engine, ZephTypeObject* holder);
    static ZephWorldFamily family();

private:
    ZephValue getter(ZephTypeObject* date);
    ZephValue setter(ZephTypeObject* date, ZephList* arguments);
    ZephValue text(ZephTypeObject* date);

    int32_t mFunctionId;
};
