#pragma once

// The String constructor (with fromCharCode) and the members of String.prototype other than
// the pattern methods: charAt, charCodeAt, indexOf, lastIndexOf, substring, substr, slice,
// concat, localeCompare, quote, the case mappings, and the HTML methods (script-defined).
// Positions and lengths count UTF-16 code units.

#include "zeph/ZephFunction.h"
#include "zeph/ZephWorld.h"

#include <cstdint>

// 80007 / 80008: one code unit of 0xFF or above mapped to upper / lower case by the browser;
// unanswered, the unit stays.
constexpr int32_t kZephMsgUpperCaseUnit = 80007;
constexpr int32_t kZephMsgLowerCaseUnit = 80008;
struct ZephCaseUnitMessage {
    int32_t documentID;  // always -1
    char16_t* unit;      // in and out
};

class ZephObjString final : public ZephFunction {
public:
    explicit ZephObjString(Zeph* engine);
    ZephValue Construct(ZephList* arguments, ZephTypeObject* scope) override;
    bool canConstruct() override { return true; }
    ZephValue Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject* scope) override;
};

class ZephStringFunction final : public ZephFunction {
public:
    // The pattern methods (split, replace, match, search) are ZephStringPatternFunction's.
    enum : int32_t {
        kFromCharCode,
        kCharAt,
        kCharCodeAt,
        kIndexOf,
        kLastIndexOf,
        kSubstring,
        kSubstr,
        kSlice,
        kToLowerCase,
        kToUpperCase,
        kConcat,
        kLocaleCompare,
        kQuote,
        kIdCount
    };

    ZephStringFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity);
    ZephValue Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject* scope) override;
    // A method called on a string value: what Call answers for the string's wrapper object,
    // without making one. Only while strings' toString is the built-in one (see plainMethod).
    ZephValue callOnString(ZephTypeString* self, ZephList* arguments);
    // The built-in string method that value holds, when a fresh wrapper's ToString would give
    // back its string unchanged (String.prototype's toString is the built-in one); else null.
    static ZephStringFunction* plainMethod(Zeph* engine, ZephValue value);

    static ZephWorldFamily family();

    // One unit in upper / lower case: Latin-1 here, the rest asked of the browser.
    static char16_t toUpperCase(Zeph* engine, char16_t unit);
    static char16_t toLowerCase(Zeph* engine, char16_t unit);

private:
    // Runs the built-in of mFunctionId. self is the string this stands for, or null to convert
    // thisObject.
    ZephValue run(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeString* self);

    int32_t mFunctionId;
};
