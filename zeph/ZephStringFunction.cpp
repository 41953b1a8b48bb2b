/*
 * Implements the string built-ins as functions over a StringCall, with a table pairing each
 * function id with its function and its answer for a call without arguments. Calls enter through
 * Call or callOnString and meet in run, which looks up the id, settles the calls that need no
 * conversion, turns this into a string once and passes its units to the built-in. plainMethod
 * tells a caller whether callOnString may stand in for Call. AddStringMembers fills the prototype
 * and AddStringNames defines the constructor; family hands both to the world setup.
 */
#include "zeph/ZephStringFunction.h"

#include "zeph/Zeph.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephList.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephObjectFunction.h"
#include "zeph/ZephPrimitiveObjects.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephTypeString.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <string>
#include <typeinfo>

namespace {

// A position argument: ToInteger (NaN as nanValue), then held in a signed 32-bit integer;
// values outside that range are clamped to it, so a huge position stays huge. False after an
// error.
bool Position(ZephValue value, double nanValue, int32_t& out) {
    ZephValue integer = value->ToInteger(nanValue);
    if (!integer || ZephErrors::isError()) return false;
    const double x = integer.getNumber();
    // The limits are compared as doubles before the cast, because casting a double outside the
    // int32_t range is undefined in C++. 1e10 becomes INT32_MAX and -Infinity becomes INT32_MIN.
    out = x <= double(INT32_MIN) ? INT32_MIN : x >= double(INT32_MAX) ? INT32_MAX : int32_t(x);
    return true;
}

// The bodies are script source, compiled one by one in AddStringMembers. 'x'.anchor('n') gives <A
// NAME="n">x</A>; without an argument the text "undefined" stands in its place.
const struct {
    const char* name;
    const char* body;
} kHTMLMethods[] = {
    {"bold", "{return '<B>'+this+'</B>'}"},
    {"big", "{return '<BIG>'+this+'</BIG>'}"},
    {"blink", "{return '<BLINK>'+this+'</BLINK>'}"},
    {"fixed", "{return '<TT>'+this+'</TT>'}"},
    {"italics", "{return '<I>'+this+'</I>'}"},
    {"small", "{return '<SMALL>'+this+'</SMALL>'}"},
    {"strike", "{return '<STRIKE>'+this+'</STRIKE>'}"},
    {"sub", "{return '<SUB>'+this+'</SUB>'}"},
    {"sup", "{return '<SUP>'+this+'</SUP>'}"},
    {"anchor", "{return '<A NAME=\"'+arguments[0]+'\">'+this+'</A>'}"},
    {"fontcolor", "{return '<FONT COLOR=\"'+arguments[0]+'\">'+this+'</FONT>'}"},
    {"fontsize", "{return '<FONT SIZE=\"'+arguments[0]+'\">'+this+'</FONT>'}"},
    {"link", "{return '<A HREF=\"'+arguments[0]+'\">'+this+'</A>'}"},
};

void AddStringMembers(Zeph& e) {
    ZephTypeObject* prototype = e.prototypes[kProtoString];
    // One function object serves as both toString and valueOf. plainMethod recognises it by its
    // exact class and the id kStringValueOf, so a different class or id here would make
    // plainMethod answer null for every method.
    auto* valueOf = new ZephObjectFunction(&e, "toString", ZephObjectFunction::kStringValueOf, 0);
    prototype->Put("toString", valueOf, prDontEnum, false);
    prototype->Put("valueOf", valueOf, prDontEnum, false);
    constexpr ZephMethodRow kMembers[] = {
        {"charAt", ZephStringFunction::kCharAt, 1},
        {"charCodeAt", ZephStringFunction::kCharCodeAt, 1},
        {"indexOf", ZephStringFunction::kIndexOf, 1},
        {"lastIndexOf", ZephStringFunction::kLastIndexOf, 1},
        {"substring", ZephStringFunction::kSubstring, 2},
        {"substr", ZephStringFunction::kSubstr, 2},
        {"slice", ZephStringFunction::kSlice, 2},
        {"concat", ZephStringFunction::kConcat, 1},
        {"localeCompare", ZephStringFunction::kLocaleCompare, 1},
        {"quote", ZephStringFunction::kQuote, 0},
    };
    ZephWorld::putMethods<ZephStringFunction>(e, prototype, kMembers, prDontEnum);
    // The locale name holds the same function object as the plain one, so the two cannot differ in
    // result. The upper-case pair below is built the same way.
    auto* lower = new ZephStringFunction(&e, "toLowerCase", ZephStringFunction::kToLowerCase, 0);
    prototype->Put("toLowerCase", lower, prDontEnum, false);
    prototype->Put("toLocaleLowerCase", lower, prDontEnum, false);
    auto* upper = new ZephStringFunction(&e, "toUpperCase", ZephStringFunction::kToUpperCase, 0);
    prototype->Put("toUpperCase", upper, prDontEnum, false);
    prototype->Put("toLocaleUpperCase", upper, prDontEnum, false);
    for (const auto& method : kHTMLMethods) {
        // A function that could not be made is left out, and the loop goes on with the next name.
        if (ZephTypeObject* function = ZephWorld::makeScriptFunction(e, method.name, method.body))
            prototype->Put(method.name, function, prDontEnum, false);
    }
}

void AddStringNames(Zeph& e, ZephTypeObject* holder) {
    auto* constructor = new ZephObjString(&e);
    ZephWorld::defineConstructor(e, holder, "String", constructor, kProtoString);
    // Only names are passed on, so the list can also hold match, search, replace and split, which
    // AddStringMembers does not define.
    for (const char* name : {"quote", "substring", "toLowerCase", "toUpperCase", "charAt", "charCodeAt", "indexOf",
                             "lastIndexOf", "toLocaleLowerCase", "toLocaleUpperCase", "localeCompare", "match",
                             "search", "replace", "split", "substr", "concat", "slice"})
        ZephWorld::createGenericMethod(e, constructor, "String", name);
}

char16_t AskCase(Zeph* engine, int32_t message, char16_t unit) {
    // The block points at this call's own parameter, so a receiver has to write its answer before
    // BroadcastMessage returns and must not keep the pointer. Without an engine the unit comes
    // back as it was.
    ZephCaseUnitMessage block{-1, &unit};
    if (engine) engine->BroadcastMessage(message, &block);
    return unit;
}

// What every built-in works on: the arguments and this as a string (converted once, before
// the built-in runs). A built-in answers its result, or empty with the error pending.
struct StringCall {
    Zeph* engine;
    ZephList* arguments;  // null when called without any
    // Zero when arguments is null, which keeps argument() from reading through the null list.
    int32_t count;
    ZephTypeString* self;  // null for a built-in that does not convert this
    int32_t length;
    // The units of self, borrowed and bounded by length. For a built-in that does not convert
    // this, self and s stay null and length stays 0, so it must not read them.
    const char16_t* s;

    // The argument at i; undefined past the last.
    ZephValue argument(int32_t i) const { return i < count ? arguments->getValue(i) : ZephGlobals::globalUndefined; }
};

ZephValue FromCharCode(StringCall& call) {
    std::u16string units;
    for (int32_t i = 0; i < call.count; ++i) {
        // ToUint16 wraps modulo 65536, so 65601 gives 65, the unit "A". The error check follows
        // each conversion, so a failing argument stops the later ones from being converted.
        const uint16_t unit = call.argument(i)->ToUint16();
        if (ZephErrors::isError()) return nullptr;
        units += char16_t(unit);
    }
    // A single unit is fetched through getUnitString, as in CharAt, and a null from it is reported
    // as an error. Without arguments units stays empty and copyString is asked for zero units.
    if (units.size() == 1) {
        ZephTypeString* single = ZephGlobals::getUnitString(call.engine, units[0]);
        if (!single) ZephErrors::messageRuntimeError(1);
        return single;
    }
    return ZephGlobals::copyString(call.engine, units.data(), int32_t(units.size()));
}

ZephValue CharAt(StringCall& call) {
    int32_t position = 0;
    // An explicit undefined becomes NaN and then 0, so charAt(undefined) reads the first unit,
    // while charAt() is answered by run and does not get here.
    if (!Position(call.argument(0), 0, position)) return nullptr;
    if (position < 0 || position >= call.length) return ZephGlobals::globalEmptyString;
    ZephTypeString* unit = ZephGlobals::getUnitString(call.engine, call.s[position]);
    if (!unit) ZephErrors::messageRuntimeError(1);
    return unit;
}

ZephValue CharCodeAt(StringCall& call) {
    int32_t position = 0;
    if (!Position(call.argument(0), 0, position)) return nullptr;
    const bool inside = position >= 0 && position < call.length;
    // Outside the string the answer is NaN and not 0, because 0 is the code of a NUL unit that may
    // stand in the string.
    return inside ? ZephValue::number(call.s[position]) : ZephGlobals::globalNAN;
}

// Whether the n units of t stand in s at at (at + n within s).
bool MatchesAt(const char16_t* s, int32_t at, const char16_t* t, int32_t n) {
    // With n at 0 the loop does not run and the answer is true, so an empty search string is found
    // at the first place tried.
    for (int32_t k = 0; k < n; ++k) {
        if (s[at + k] != t[k]) return false;
    }
    return true;
}

ZephValue IndexOf(StringCall& call) {
    ZephTypeString* search = call.argument(0)->ToString();
    if (!search || ZephErrors::isError()) return nullptr;
    const int32_t n = search->getLength();
    const int32_t length = call.length;
    int32_t position = 0;
    if (call.count > 1 && !Position(call.argument(1), 0, position)) return nullptr;
    position = std::clamp(position, 0, length);
    // The sum is taken in 64 bits because position and n can each be near INT32_MAX. Once it
    // passes, the loop starts with a match that fits: "abcabc".indexOf("c", 3) tries 3, 4 and 5
    // and answers 5. "abc".indexOf("", 9) is clamped to 3 and answers 3.
    if (int64_t(position) + n > length) return ZephValue::number(-1);
    for (int32_t at = position; at + n <= length; ++at) {
        if (MatchesAt(call.s, at, search->getUnicode(), n)) return ZephValue::number(at);
    }
    return ZephValue::number(-1);
}

ZephValue LastIndexOf(StringCall& call) {
    ZephTypeString* search = call.argument(0)->ToString();
    if (!search || ZephErrors::isError()) return nullptr;
    const int32_t n = search->getLength();
    const int32_t length = call.length;
    // Both a missing position and NaN mean the end of the string, hence length as the start value
    // and as nanValue. In IndexOf both mean 0.
    int32_t position = length;
    if (call.count > 1 && !Position(call.argument(1), length, position)) return nullptr;
    // The search starts at the last place where n units still fit, or at position if that is
    // smaller; a negative position counts as 0. "canal".lastIndexOf("a", 2) starts at min(4, 2) =
    // 2, steps back and answers 1. A search string longer than this makes start negative, and the
    // answer is -1.
    const int32_t start = std::min(length - n, std::max(position, 0));
    if (start < 0) return ZephValue::number(-1);
    for (int32_t at = start; at >= 0; --at) {
        if (MatchesAt(call.s, at, search->getUnicode(), n)) return ZephValue::number(at);
    }
    return ZephValue::number(-1);
}

ZephValue Substring(StringCall& call) {
    const int32_t length = call.length;
    int32_t start = 0;
    int32_t end = length;
    if (call.count > 0 && !Position(call.argument(0), 0, start)) return nullptr;
    // An undefined end has to be tested for by type, since Position would turn it into 0 and not
    // the length. start is converted before end, an order a script can observe through its own
    // valueOf.
    if (call.count > 1 && call.argument(1).getType() != zeUndefined && !Position(call.argument(1), 0, end))
        return nullptr;
    start = std::clamp(start, 0, length);
    end = std::clamp(end, 0, length);
    // Bounds in the wrong order are exchanged: "abcdef".substring(4, 1) becomes 1 to 4 and gives
    // "bcd". Slice answers the empty string for the same arguments.
    if (start > end) std::swap(start, end);
    return ZephGlobals::copyString(call.engine, call.s + start, end - start);
}

ZephValue Substr(StringCall& call) {
    const int32_t length = call.length;
    int32_t start = 0;
    if (!Position(call.argument(0), 0, start)) return nullptr;
    // A negative start counts from the end and stops at 0. With length 6, -2 becomes 4 and -10
    // becomes 0.
    if (start < 0)
        start = std::max(int32_t(int64_t(start) + length < INT32_MIN ? INT32_MIN : start + int64_t(length)), 0);
    int64_t wanted = length;
    if (call.count > 1 && call.argument(1).getType() != zeUndefined) {
        int32_t given = 0;
        if (!Position(call.argument(1), 0, given)) return nullptr;
        wanted = std::max(given, 0);
    }
    // The count is cut to what is left after start: "abcdef".substr(-2, 5) takes min(2, 5) = 2
    // units, "ef". A start past the end makes the difference negative, and the test below turns
    // that into the empty string before the pointer is formed.
    const int64_t take = std::min<int64_t>(int64_t(length) - start, wanted);
    if (take < 1) return ZephGlobals::globalEmptyString;
    return ZephGlobals::copyString(call.engine, call.s + start, int32_t(take));
}

ZephValue Slice(StringCall& call) {
    const int32_t length = call.length;
    int32_t start = 0;
    int32_t end = length;
    if (!Position(call.argument(0), 0, start)) return nullptr;
    if (call.count > 1 && call.argument(1).getType() != zeUndefined && !Position(call.argument(1), 0, end))
        return nullptr;
    // A negative position counts from the end. "abcdef".slice(-3, -1) becomes 3 to 5 and gives
    // "de"; the result lies between 0 and length for either bound.
    auto clampPosition = [&](int32_t p) {
        return p < 0 ? int32_t(std::max<int64_t>(int64_t(p) + length, 0)) : std::min(p, length);
    };
    start = clampPosition(start);
    end = clampPosition(end);
    if (end - start < 1) return ZephGlobals::globalEmptyString;
    return ZephGlobals::copyString(call.engine, call.s + start, end - start);
}

// Maps unit by unit, so the result always has the length of the input, and that length is reused
// for the copy. A character whose other case takes two letters keeps its single unit: U+00DF stays
// as it is in upper case.
ZephValue ChangeCase(StringCall& call, char16_t (*map)(Zeph*, char16_t)) {
    if (call.length == 0) return call.self;
    std::u16string out(call.s, size_t(call.length));
    for (char16_t& unit : out) unit = map(call.engine, unit);
    return ZephGlobals::copyString(call.engine, out.data(), call.length);
}

ZephValue Concat(StringCall& call) {
    // Without a list the string itself is returned; an empty list still goes through the copy
    // below.
    if (!call.arguments) return call.self;
    std::u16string out(call.s, size_t(call.length));
    for (int32_t i = 0; i < call.count; ++i) {
        ZephTypeString* part = call.argument(i)->ToString();
        if (!part || ZephErrors::isError()) return nullptr;
        out.append(part->getUnicode(), size_t(part->getLength()));
        // The size is handed on as an int32_t, so it is checked after each part while it is still
        // a size_t.
        if (out.size() > 0x7FFFFFFF) {
            ZephErrors::messageRuntimeError(1);
            return nullptr;
        }
    }
    return ZephGlobals::copyString(call.engine, out.data(), int32_t(out.size()));
}

// By code units: no collation is asked of the browser.
ZephValue LocaleCompare(StringCall& call) {
    ZephTypeString* that = call.argument(0)->ToString();
    if (!that || ZephErrors::isError()) return nullptr;
    const int32_t length = call.length;
    const int32_t common = std::min(length, that->getLength());
    const char16_t* t = that->getUnicode();
    // The first differing unit decides by its number, so "Z" (0x5A) comes before "a" (0x61) and
    // the answer is -1. Only when the common part is equal does the length decide: "ab" against
    // "abc" gives -1.
    for (int32_t i = 0; i < common; ++i) {
        if (call.s[i] != t[i]) return ZephValue::number(call.s[i] < t[i] ? -1 : 1);
    }
    return ZephValue::number(length == that->getLength() ? 0 : length < that->getLength() ? -1 : 1);
}

ZephValue Quote(StringCall& call) {
    std::u16string out = u"\"";
    for (int32_t i = 0; i < call.length; ++i) {
        // The backslash goes in front of a quote or another backslash; other units are copied
        // unchanged. a"b becomes "a\"b", with the outer quotes part of the result.
        if (call.s[i] == '\\' || call.s[i] == '"') out += u'\\';
        out += call.s[i];
    }
    out += u'"';
    return ZephGlobals::copyString(call.engine, out.data(), int32_t(out.size()));
}

// What a built-in answers when called without arguments, before this is converted: such a
// call runs no toString of this.
enum class WithoutArguments : uint8_t { Run, EmptyString, NaN, MinusOne, Undefined };

// One row of the table. run tests convertsThis first, so withoutArguments has no effect in a row
// where convertsThis is false.
struct StringBuiltin {
    int32_t id;
    ZephValue (*run)(StringCall&);
    WithoutArguments withoutArguments;
    bool convertsThis;
};

using F = ZephStringFunction;
using W = WithoutArguments;
// The pattern methods (split, replace, match, search) are the regular expressions' own.
constexpr StringBuiltin kBuiltins[] = {
    {F::kFromCharCode, FromCharCode, W::Run, false},
    {F::kCharAt, CharAt, W::EmptyString, true},
    {F::kCharCodeAt, CharCodeAt, W::NaN, true},
    {F::kIndexOf, IndexOf, W::MinusOne, true},
    {F::kLastIndexOf, LastIndexOf, W::MinusOne, true},
    {F::kSubstring, Substring, W::Run, true},
    {F::kSubstr, Substr, W::Undefined, true},
    {F::kSlice, Slice, W::Undefined, true},
    {F::kToLowerCase, [](StringCall& c) { return ChangeCase(c, F::toLowerCase); }, W::Run, true},
    {F::kToUpperCase, [](StringCall& c) { return ChangeCase(c, F::toUpperCase); }, W::Run, true},
    {F::kConcat, Concat, W::Run, true},
    {F::kLocaleCompare, LocaleCompare, W::NaN, true},
    {F::kQuote, Quote, W::Run, true},
};

// This compares counts only. If two rows shared an id, another id would keep a null slot in
// kBuiltinIndex and run would treat it as unknown. The order of the rows does not matter, because
// the index is filled by id.
static_assert(std::size(kBuiltins) == F::kIdCount, "every id has its built-in");

// The built-ins by id.
constexpr auto kBuiltinIndex = [] {
    std::array<const StringBuiltin*, F::kIdCount> index{};
    for (const StringBuiltin& builtin : kBuiltins) index[size_t(builtin.id)] = &builtin;
    return index;
}();

const StringBuiltin* BuiltinOf(int32_t id) { return id >= 0 && id < F::kIdCount ? kBuiltinIndex[size_t(id)] : nullptr; }

}  // namespace

char16_t ZephStringFunction::toUpperCase(Zeph* engine, char16_t c) {
    // In these ranges the two cases differ only in bit 0x20: 0xE9 becomes 0xC9. 0xF7, the division
    // sign, is left out because it would turn into 0xD7, the multiplication sign. 0xFF goes to the
    // browser, as its upper case U+0178 is outside Latin-1.
    if ((c >= 0x61 && c <= 0x7A) || (c >= 0xE0 && c <= 0xF6) || (c >= 0xF8 && c <= 0xFE)) return char16_t(c & ~0x20);
    if (c < 0xFF) return c;
    return AskCase(engine, kZephMsgUpperCaseUnit, c);
}

char16_t ZephStringFunction::toLowerCase(Zeph* engine, char16_t c) {
    // 0xD7 is left out for the same reason as 0xF7 above. The last range ends at 0xDE because 0xDF
    // with the bit set would be 0xFF, a different letter.
    if ((c >= 0x41 && c <= 0x5A) || (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xDE)) return char16_t(c | 0x20);
    if (c < 0xFF) return c;
    return AskCase(engine, kZephMsgLowerCaseUnit, c);
}

ZephStringFunction::ZephStringFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity)
    : ZephFunction(engine, name, nullptr, arity), mFunctionId(functionId) {}

ZephWorldFamily ZephStringFunction::family() {
    auto makePrototype = [](Zeph& e, ZephTypeObject* prototype) -> ZephTypeObject* {
        // The prototype is itself a string object, holding the empty string.
        return new ZephString(&e, prototype, ZephGlobals::globalEmptyString);
    };
    return ZephWorldFamily{"String", kProtoString, makePrototype, AddStringMembers, AddStringNames};
}

ZephValue ZephStringFunction::Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject*) {
    // Checked before any work, since converting this or an argument can run script that calls a
    // string method again.
    if (ZephErrors::isStackTooLow()) return nullptr;
    // A method called without an object works on the string form of the global object.
    return run(arguments, thisObject ? thisObject : getEngine()->globalObject, nullptr);
}

// self must not be null: run takes a null self as the order to convert thisObject, which is null
// here.
ZephValue ZephStringFunction::callOnString(ZephTypeString* self, ZephList* arguments) {
    if (ZephErrors::isStackTooLow()) return nullptr;
    return run(arguments, nullptr, self);
}

ZephStringFunction* ZephStringFunction::plainMethod(Zeph* engine, ZephValue value) {
    ZephTypeObject* object = value.asObject();
    // The exact class is required, and the static_cast at the end rests on this test.
    if (!object || typeid(*object) != typeid(ZephStringFunction)) return nullptr;
    // String.prototype's toString record, looked up again only once the prototype's records
    // change (a record stamp is never reused, and an object with records has one).
    struct Found {
        const ZephTypeObject* prototype = nullptr;
        uint64_t stamp = 0;
        ZephProperty* record = nullptr;
    };
    static thread_local Found found;
    const ZephTypeObject* strings = engine->prototypes[kProtoString];
    // Each thread keeps one entry, so engines used in turn replace each other's. The stamp is
    // compared as well as the address, so a new prototype at the address of a deleted one does not
    // match. A stamp of 0 leads to a new lookup every time.
    if (found.prototype != strings || found.stamp != strings->getRecordStamp() || found.stamp == 0)
        found = {strings, strings->getRecordStamp(), strings->findProperty("toString")};
    ZephProperty* record = found.record;
    if (!record || typeid(*record) != typeid(ZephProperty)) return nullptr;
    // The entry keeps the record and not its value, so the value is read afresh on each call and a
    // newly assigned toString is noticed.
    ZephTypeObject* toString = record->getValue().asObject();
    if (!toString || typeid(*toString) != typeid(ZephObjectFunction) ||
        static_cast<ZephObjectFunction*>(toString)->getFunctionId() != ZephObjectFunction::kStringValueOf)
        return nullptr;
    return static_cast<ZephStringFunction*>(object);
}

ZephValue ZephStringFunction::run(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeString* self) {
    const StringBuiltin* builtin = BuiltinOf(mFunctionId);
    StringCall call{getEngine(), arguments, arguments ? arguments->getCount() : 0, nullptr, 0, nullptr};
    // This comes before the test for missing arguments, so fromCharCode ignores this entirely,
    // with or without arguments.
    if (builtin && !builtin->convertsThis) return builtin->run(call);
    // A count of 0 covers a null list and an empty one alike.
    if (builtin && call.count == 0) {
        switch (builtin->withoutArguments) {
            case WithoutArguments::EmptyString: return ZephGlobals::globalEmptyString;
            case WithoutArguments::NaN: return ZephGlobals::globalNAN;
            case WithoutArguments::MinusOne: return ZephValue::number(-1);
            case WithoutArguments::Undefined: return ZephGlobals::globalUndefined;
            case WithoutArguments::Run: break;
        }
    }
    if (!self) self = ZephValue(thisObject)->ToString();
    if (!self || ZephErrors::isError()) return nullptr;
    // An unknown id is reported only after the conversion, so toString of this has already run and
    // its error takes precedence over the warning.
    if (!builtin) {
        ZephErrors::messageRuntimeWarning(7, "Unknown String function");
        return ZephGlobals::globalUndefined;
    }
    call.self = self;
    call.length = self->getLength();
    call.s = self->getUnicode();
    return builtin->run(call);
}

ZephObjString::ZephObjString(Zeph* engine) : ZephFunction(engine, "String", nullptr, 1) {
    // The qualified name calls the base class's Put directly, without virtual dispatch. The
    // prototype must already be in the engine's table when the constructor is made.
    ZephTypeObject::Put("prototype", engine->prototypes[kProtoString], kConstantAttributes, false);
    ZephTypeObject::Put("fromCharCode",
                        new ZephStringFunction(engine, "fromCharCode", ZephStringFunction::kFromCharCode, 1),
                        prDontEnum, false);
}

ZephValue ZephObjString::Call(ZephList* arguments, ZephTypeObject*, ZephTypeObject*) {
    // Counting the arguments keeps String(), the empty string, apart from String(undefined), which
    // is "undefined".
    if (!arguments || arguments->getCount() < 1) return ZephGlobals::globalEmptyString;
    return arguments->getValue(0)->ToString();
}

ZephValue ZephObjString::Construct(ZephList* arguments, ZephTypeObject* scope) {
    Zeph* engine = getEngine();
    // Construction converts exactly as a plain call does, so new String(5) wraps "5". Call ignores
    // its this, so null will do.
    ZephValue value = Call(arguments, nullptr, scope);
    if (!value) return nullptr;
    auto* object = new ZephString(engine, engine->prototypes[kProtoString], value.asString());
    if (!object) ZephErrors::messageRuntimeError(1);
    return object;
}
