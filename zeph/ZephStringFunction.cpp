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
#include <climits>
#include <cmath>
#include <string>
#include <typeinfo>

namespace {

// A position argument: ToInteger (NaN as nanValue), then held in a signed 32-bit integer;
// values outside that range are clamped to it, so a huge position stays huge. False after an
// error.
bool Position(ZephValue value, double nanValue, int32_t& out)
{
    ZephValue integer = value->ToInteger(nanValue);
    if (!integer || ZephErrors::isError())
        return false;
    const double x = integer.getNumber();
    out = x <= double(INT32_MIN) ? INT32_MIN : x >= double(INT32_MAX) ? INT32_MAX : int32_t(x);
    return true;
}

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

void AddStringMembers(Zeph& e)
{
    ZephTypeObject* prototype = e.prototypes[kProtoString];
    auto* valueOf = new ZephObjectFunction(&e, "toString", ZephObjectFunction::kStringValueOf, 0);
    prototype->Put("toString", valueOf, prDontEnum, false);
    prototype->Put("valueOf", valueOf, prDontEnum, false);
    const struct {
        const char* name;
        int32_t id;
        int32_t length;
    } kMembers[] = {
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
    for (const auto& m : kMembers)
        prototype->Put(m.name, new ZephStringFunction(&e, m.name, m.id, m.length), prDontEnum, false);
    auto* lower = new ZephStringFunction(&e, "toLowerCase", ZephStringFunction::kToLowerCase, 0);
    prototype->Put("toLowerCase", lower, prDontEnum, false);
    prototype->Put("toLocaleLowerCase", lower, prDontEnum, false);
    auto* upper = new ZephStringFunction(&e, "toUpperCase", ZephStringFunction::kToUpperCase, 0);
    prototype->Put("toUpperCase", upper, prDontEnum, false);
    prototype->Put("toLocaleUpperCase", upper, prDontEnum, false);
    for (const auto& method : kHTMLMethods) {
        if (ZephTypeObject* function = ZephWorld::makeScriptFunction(e, method.name, method.body))
            prototype->Put(method.name, function, prDontEnum, false);
    }
}

void AddStringNames(Zeph& e, ZephTypeObject* holder)
{
    auto* constructor = new ZephObjString(&e);
    ZephWorld::defineConstructor(e, holder, "String", constructor, kProtoString);
    for (const char* name : {"quote", "substring", "toLowerCase", "toUpperCase", "charAt", "charCodeAt", "indexOf",
                             "lastIndexOf", "toLocaleLowerCase", "toLocaleUpperCase", "localeCompare", "match",
                             "search", "replace", "split", "substr", "concat", "slice"})
        ZephWorld::createGenericMethod(e, constructor, "String", name);
}

char16_t AskCase(Zeph* engine, int32_t message, char16_t unit)
{
    ZephCaseUnitMessage block{-1, &unit};
    if (engine)
        engine->BroadcastMessage(message, &block);
    return unit;
}

}  // namespace

char16_t ZephStringFunction::toUpperCase(Zeph* engine, char16_t c)
{
    if ((c >= 0x61 && c <= 0x7A) || (c >= 0xE0 && c <= 0xF6) || (c >= 0xF8 && c <= 0xFE))
        return char16_t(c & ~0x20);
    if (c < 0xFF)
        return c;
    return AskCase(engine, kZephMsgUpperCaseUnit, c);
}

char16_t ZephStringFunction::toLowerCase(Zeph* engine, char16_t c)
{
    if ((c >= 0x41 && c <= 0x5A) || (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xDE))
        return char16_t(c | 0x20);
    if (c < 0xFF)
        return c;
    return AskCase(engine, kZephMsgLowerCaseUnit, c);
}

ZephStringFunction::ZephStringFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity)
    : ZephFunction(engine, name, nullptr, arity), mFunctionId(functionId)
{
}

ZephWorldFamily ZephStringFunction::family()
{
    auto makePrototype = [](Zeph& e, ZephTypeObject* prototype) -> ZephTypeObject* {
        return new ZephString(&e, prototype, ZephGlobals::globalEmptyString);
    };
    return ZephWorldFamily{"String", kProtoString, makePrototype, AddStringMembers, AddStringNames};
}

ZephValue ZephStringFunction::Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject*)
{
    if (ZephErrors::isStackTooLow())
        return nullptr;
    return run(arguments, thisObject ? thisObject : getEngine()->globalObject, nullptr);
}

ZephValue ZephStringFunction::callOnString(ZephTypeString* self, ZephList* arguments)
{
    if (ZephErrors::isStackTooLow())
        return nullptr;
    return run(arguments, nullptr, self);
}

ZephStringFunction* ZephStringFunction::plainMethod(Zeph* engine, ZephValue value)
{
    ZephTypeObject* object = value.asObject();
    if (!object || typeid(*object) != typeid(ZephStringFunction))
        return nullptr;
    ZephProperty* record = engine->prototypes[kProtoString]->findProperty("toString");
    if (!record || typeid(*record) != typeid(ZephProperty))
        return nullptr;
    ZephTypeObject* toString = record->getValue().asObject();
    if (!toString || typeid(*toString) != typeid(ZephObjectFunction) ||
        static_cast<ZephObjectFunction*>(toString)->getFunctionId() != ZephObjectFunction::kStringValueOf)
        return nullptr;
    return static_cast<ZephStringFunction*>(object);
}

ZephValue ZephStringFunction::run(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeString* self)
{
    Zeph* engine = getEngine();
    const int32_t count = arguments ? arguments->getCount() : 0;
    auto argument = [&](int32_t i) { return i < count ? arguments->getValue(i) : ZephGlobals::globalUndefined; };

    if (mFunctionId == kFromCharCode) {
        std::u16string units;
        for (int32_t i = 0; i < count; ++i) {
            const uint16_t unit = argument(i)->ToUint16();
            if (ZephErrors::isError())
                return nullptr;
            units += char16_t(unit);
        }
        if (units.size() == 1) {
            ZephTypeString* single = ZephGlobals::getUnitString(engine, units[0]);
            if (!single)
                ZephErrors::messageRuntimeError(1);
            return single;
        }
        return ZephGlobals::copyString(engine, units.data(), int32_t(units.size()));
    }
    // Results for a missing argument that need no conversion of this.
    if (count == 0) {
        switch (mFunctionId) {
        case kCharAt:
            return ZephGlobals::globalEmptyString;
        case kCharCodeAt:
        case kLocaleCompare:
            return ZephGlobals::globalNAN;
        case kIndexOf:
        case kLastIndexOf:
            return ZephValue::number(-1);
        case kSubstr:
        case kSlice:
            return ZephGlobals::globalUndefined;
        default:
            break;
        }
    }
    if (!self)
        self = ZephValue(thisObject)->ToString();
    if (!self || ZephErrors::isError())
        return nullptr;
    const int32_t length = self->getLength();
    const char16_t* s = self->getUnicode();

    switch (mFunctionId) {
    case kCharAt:
    case kCharCodeAt: {
        int32_t position = 0;
        if (!Position(argument(0), 0, position))
            return nullptr;
        const bool inside = position >= 0 && position < length;
        if (mFunctionId == kCharCodeAt)
            return inside ? ZephValue::number(s[position]) : ZephGlobals::globalNAN;
        if (!inside)
            return ZephGlobals::globalEmptyString;
        ZephTypeString* unit = ZephGlobals::getUnitString(engine, s[position]);
        if (!unit)
            ZephErrors::messageRuntimeError(1);
        return unit;
    }
    case kIndexOf:
    case kLastIndexOf: {
        ZephTypeString* search = argument(0)->ToString();
        if (!search || ZephErrors::isError())
            return nullptr;
        const int32_t n = search->getLength();
        const char16_t* t = search->getUnicode();
        auto matchesAt = [&](int32_t at) {
            for (int32_t k = 0; k < n; ++k) {
                if (s[at + k] != t[k])
                    return false;
            }
            return true;
        };
        if (mFunctionId == kIndexOf) {
            int32_t position = 0;
            if (count > 1 && !Position(argument(1), 0, position))
                return nullptr;
            position = std::clamp(position, 0, length);
            if (int64_t(position) + n > length)
                return ZephValue::number(-1);
            for (int32_t at = position; at + n <= length; ++at) {
                if (matchesAt(at))
                    return ZephValue::number(at);
            }
            return ZephValue::number(-1);
        }
        int32_t position = length;
        if (count > 1 && !Position(argument(1), length, position))
            return nullptr;
        int32_t start = std::min(length - n, std::max(position, 0));
        if (start < 0)
            return ZephValue::number(-1);
        for (int32_t at = start; at >= 0; --at) {
            if (matchesAt(at))
                return ZephValue::number(at);
        }
        return ZephValue::number(-1);
    }
    case kSubstring: {
        int32_t start = 0;
        int32_t end = length;
        if (count > 0 && !Position(argument(0), 0, start))
            return nullptr;
        if (count > 1 && argument(1).getType() != zeUndefined && !Position(argument(1), 0, end))
            return nullptr;
        start = std::clamp(start, 0, length);
        end = std::clamp(end, 0, length);
        if (start > end)
            std::swap(start, end);
        return ZephGlobals::copyString(engine, s + start, end - start);
    }
    case kSubstr: {
        int32_t start = 0;
        if (!Position(argument(0), 0, start))
            return nullptr;
        if (start < 0)
            start = std::max(int32_t(int64_t(start) + length < INT32_MIN ? INT32_MIN : start + int64_t(length)), 0);
        int64_t wanted = length;
        if (count > 1 && argument(1).getType() != zeUndefined) {
            int32_t given = 0;
            if (!Position(argument(1), 0, given))
                return nullptr;
            wanted = std::max(given, 0);
        }
        const int64_t take = std::min<int64_t>(int64_t(length) - start, wanted);
        if (take < 1)
            return ZephGlobals::globalEmptyString;
        return ZephGlobals::copyString(engine, s + start, int32_t(take));
    }
    case kSlice: {
        int32_t start = 0;
        int32_t end = length;
        if (!Position(argument(0), 0, start))
            return nullptr;
        if (count > 1 && argument(1).getType() != zeUndefined && !Position(argument(1), 0, end))
            return nullptr;
        auto clampPosition = [&](int32_t p) {
            return p < 0 ? int32_t(std::max<int64_t>(int64_t(p) + length, 0)) : std::min(p, length);
        };
        start = clampPosition(start);
        end = clampPosition(end);
        if (end - start < 1)
            return ZephGlobals::globalEmptyString;
        return ZephGlobals::copyString(engine, s + start, end - start);
    }
    case kToLowerCase:
    case kToUpperCase: {
        if (length == 0)
            return self;
        std::u16string out(s, size_t(length));
        for (char16_t& unit : out)
            unit = mFunctionId == kToUpperCase ? toUpperCase(engine, unit) : toLowerCase(engine, unit);
        return ZephGlobals::copyString(engine, out.data(), length);
    }
    case kConcat: {
        if (!arguments)
            return self;
        std::u16string out(s, size_t(length));
        for (int32_t i = 0; i < count; ++i) {
            ZephTypeString* part = argument(i)->ToString();
            if (!part || ZephErrors::isError())
                return nullptr;
            out.append(part->getUnicode(), size_t(part->getLength()));
            if (out.size() > 0x7FFFFFFF) {
                ZephErrors::messageRuntimeError(1);
                return nullptr;
            }
        }
        return ZephGlobals::copyString(engine, out.data(), int32_t(out.size()));
    }
    case kLocaleCompare: {
        ZephTypeString* that = argument(0)->ToString();
        if (!that || ZephErrors::isError())
            return nullptr;
        const int32_t common = std::min(length, that->getLength());
        const char16_t* t = that->getUnicode();
        for (int32_t i = 0; i < common; ++i) {
            if (s[i] != t[i])
                return ZephValue::number(s[i] < t[i] ? -1 : 1);
        }
        return ZephValue::number(length == that->getLength() ? 0 : length < that->getLength() ? -1 : 1);
    }
    case kQuote: {
        std::u16string out = u"\"";
        for (int32_t i = 0; i < length; ++i) {
            if (s[i] == '\\' || s[i] == '"')
                out += u'\\';
            out += s[i];
        }
        out += u'"';
        return ZephGlobals::copyString(engine, out.data(), int32_t(out.size()));
    }
    default:
        ZephErrors::messageRuntimeWarning(7, "Unknown String function");
        return ZephGlobals::globalUndefined;
    }
}

ZephObjString::ZephObjString(Zeph* engine) : ZephFunction(engine, "String", nullptr, 1)
{
    ZephTypeObject::Put("prototype", engine->prototypes[kProtoString], kConstantAttributes, false);
    ZephTypeObject::Put("fromCharCode",
                        new ZephStringFunction(engine, "fromCharCode", ZephStringFunction::kFromCharCode, 1),
                        prDontEnum, false);
}

ZephValue ZephObjString::Call(ZephList* arguments, ZephTypeObject*, ZephTypeObject*)
{
    if (!arguments || arguments->getCount() < 1)
        return ZephGlobals::globalEmptyString;
    return arguments->getValue(0)->ToString();
}

ZephValue ZephObjString::Construct(ZephList* arguments, ZephTypeObject* scope)
{
    Zeph* engine = getEngine();
    ZephValue value = Call(arguments, nullptr, scope);
    if (!value)
        return nullptr;
    auto* object = new ZephString(engine, engine->prototypes[kProtoString], value.asString());
    if (!object)
        ZephErrors::messageRuntimeError(1);
    return object;
}
