/*
 * Gives scripts their Date: the constructor, its parse and UTC, and the prototype's members. A
 * date is an object of class zcDate whose primitive value is its time in UTC milliseconds, NaN
 * when invalid. One function class serves all members; its id makes Call choose between parsing,
 * composing, reading, changing and formatting, while the calendar arithmetic is left to
 * ZephDateTime. Local forms shift the time to local time before taking it apart, and setters shift
 * the result back before storing it. The prototype must be in its slot before the members and the
 * constructor are added, since both read it there.
 */
#include "zeph/ZephDate.h"

#include "zeph/Zeph.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephDateTime.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephList.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephTypeString.h"
#include "zeph/ZephWorld.h"

#include <cmath>
#include <string>

using DT = ZephDateTime;

namespace {

constexpr uint16_t kDateStringList = 10022;  // item 1: the text of an invalid date in local forms

// A primitive value that is no number reads as NaN, so callers have a single test for an invalid
// date.
double TimeOf(ZephTypeObject* date) {
    ZephValue value = date->getPrimitiveValue();
    return value.isNumber() ? value.getNumber() : NAN;
}

ZephDate* NewDate(Zeph* engine, double t) {
    auto* date = new ZephDate(engine, engine->prototypes[kProtoDate], ZephGlobals::getNumber(engine, t));
    if (!date) ZephErrors::messageRuntimeError(1);
    return date;
}

// An invalid result is answered with the shared NaN value instead of asking for a number.
ZephValue Number(Zeph* engine, double value) {
    return std::isnan(value) ? ZephGlobals::globalNAN : ZephGlobals::getNumber(engine, value);
}

// The arguments present, converted to numbers in order; false when a conversion raised an
// error. At most `wanted` are read.
bool ArgumentNumbers(ZephList* arguments, int32_t wanted, double* values, int32_t& present) {
    // A missing list counts as empty. Arguments past the wanted count are not converted at all:
    // with eight arguments to Date.UTC the eighth is never looked at.
    present = std::min(arguments ? arguments->getCount() : 0, wanted);
    for (int32_t i = 0; i < present; ++i) {
        values[i] = arguments->getValue(i).toNumValue();
        // Tested after each conversion, so the first failure stops the loop and later arguments
        // are left unconverted.
        if (ZephErrors::isError()) return false;
    }
    return true;
}

// The time value of year, month, date, hours, minutes, seconds and ms as the constructor and
// Date.UTC read them (two-digit years are 1900s), before any zone conversion.
double ComposeFields(const double* v, int32_t count) {
    // The first value is read without a test, so callers must pass at least one. Missing fields
    // mean the start of the period: Date.UTC(99, 1) becomes year 1999, month 1, date 1 at
    // 00:00:00.000, which is 917827200000.
    const double month = count > 1 ? v[1] : 0;
    const double date = count > 2 ? v[2] : 1;
    const double hours = count > 3 ? v[3] : 0;
    const double minutes = count > 4 ? v[4] : 0;
    const double seconds = count > 5 ? v[5] : 0;
    const double ms = count > 6 ? v[6] : 0;
    return DT::makeDate(DT::makeDay(DT::fixYear(v[0]), month, date), DT::makeTime(hours, minutes, seconds, ms));
}

ZephTypeString* NewText(Zeph* engine, const std::string& text) {
    ZephTypeString* string = ZephGlobals::getString(engine, text.c_str());
    if (!string) ZephErrors::messageRuntimeError(1);
    return string;
}

}  // namespace

// The class set here is what Call tests before it treats an object as a date.
ZephDate::ZephDate(Zeph* engine, ZephTypeObject* prototype, ZephValue value) : ZephTypeObject(engine, prototype) {
    setClass(zcDate);
    setPrimitiveValue(value ? value : ZephGlobals::globalNAN);
}

// ---- The constructor ----

ZephObjDate::ZephObjDate(Zeph* engine) : ZephFunction(engine, "Date", nullptr, 7) {
    // The prototype must exist by now. Its attributes keep scripts from replacing, listing or
    // deleting it, while parse and UTC are merely left out of listings.
    Put("prototype", engine->prototypes[kProtoDate], prReadOnly | prDontEnum | prDontDelete, false);
    Put("parse", new ZephDateFunction(engine, "parse", ZephDateFunction::kParse, 1), prDontEnum, false);
    Put("UTC", new ZephDateFunction(engine, "UTC", ZephDateFunction::kUTC, 7), prDontEnum, false);
}

ZephDate* ZephObjDate::timeStamp(Zeph* engine) { return NewDate(engine, DT::now()); }

ZephValue ZephObjDate::Construct(ZephList* arguments, ZephTypeObject*) {
    if (ZephErrors::isStackTooLow()) return nullptr;
    Zeph* engine = getEngine();
    const int32_t count = arguments ? arguments->getCount() : 0;
    if (count == 0) return timeStamp(engine);
    if (count == 1) {
        // The kind of the primitive decides, not that of the argument: a string is parsed as a
        // date text, anything else is converted to a time value. So "0" goes to the parser, while
        // 0 is the time 0 itself.
        ZephValue v = arguments->getValue(0).ToPrimitive(0);
        if (!v || ZephErrors::isError()) return nullptr;
        double t;
        if (v.isString()) {
            t = ZephDateFunction::parseDateTime(v.asString());
        } else {
            t = v.toNumValue();
        }
        // Catches a failure of either branch; parseDateTime in particular answers NaN with its
        // error still pending.
        if (ZephErrors::isError()) return nullptr;
        return NewDate(engine, DT::timeClip(t));
    }
    double v[7];
    int32_t present = 0;
    if (!ArgumentNumbers(arguments, 7, v, present)) return nullptr;
    // The fields are local time, hence the step through utc that Date.UTC leaves out. Where local
    // time is one hour ahead, the fields 1970, 0, 1, 1 compose to 3600000 and are stored as 0;
    // Date.UTC answers 3600000 for them.
    return NewDate(engine, DT::timeClip(DT::utc(ComposeFields(v, present))));
}

// Date called without new ignores its arguments and answers the current time as text, not a date
// object.
ZephValue ZephObjDate::Call(ZephList*, ZephTypeObject*, ZephTypeObject*) {
    if (ZephErrors::isStackTooLow()) return nullptr;
    return NewText(getEngine(), DT::toText(DT::now(), true, true));
}

// ---- Members ----

ZephDateFunction::ZephDateFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity)
    : ZephFunction(engine, name, nullptr, arity), mFunctionId(functionId) {}

// The character buffer belongs to this method and is freed on both paths. NaN can mean an
// unreadable text or a pending error, so callers must ask isError.
double ZephDateFunction::parseDateTime(ZephTypeString* text) {
    char* chars = text->getChar();
    if (!chars || ZephErrors::isError()) {
        ZephMemory::freeChar(chars);
        return NAN;
    }
    const double t = DT::parseDateTime(chars);
    ZephMemory::freeChar(chars);
    return t;
}

ZephValue ZephDateFunction::Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject*) {
    if (ZephErrors::isStackTooLow()) return nullptr;
    Zeph* engine = getEngine();
    const int32_t count = arguments ? arguments->getCount() : 0;
    // parse and UTC are handled before the test of the this object, because they are members of
    // the constructor and need no date to work on.
    if (mFunctionId == kParse) {
        if (count == 0) return ZephGlobals::globalNAN;
        ZephTypeString* text = arguments->getValue(0).ToString();
        if (!text || ZephErrors::isError()) return nullptr;
        const double t = parseDateTime(text);
        // A pending error must come back as an empty value; the NaN alone would look like an
        // ordinary unreadable text.
        return ZephErrors::isError() ? ZephValue() : Number(engine, t);
    }
    if (mFunctionId == kUTC) {
        if (count == 0) return ZephGlobals::globalNAN;
        double v[7];
        int32_t present = 0;
        if (!ArgumentNumbers(arguments, 7, v, present)) return nullptr;
        return Number(engine, DT::timeClip(ComposeFields(v, present)));
    }
    // The choices further down compare ranges of ids, so an id outside the known ones has to be
    // turned away first.
    if (mFunctionId > kToLocaleTimeString || mFunctionId < 0) {
        ZephErrors::messageRuntimeWarning(7, "Unknown Date function");
        return ZephGlobals::globalUndefined;
    }
    // A script can attach these functions to any object, so the receiver is checked on every call.
    // The prototype passes, being a date itself.
    if (!thisObject || thisObject->getClass() != zcDate) {
        ZephErrors::throwRuntimeError(22);
        return nullptr;
    }
    // Relies on the order of the ids: getters up to kGetTimezoneOffset, text forms from
    // kToLocaleString on, setters between. toString lies outside the text range and is tested by
    // name, before the ranges can claim it.
    if (mFunctionId == kToString || mFunctionId >= kToLocaleString) return text(thisObject);
    if (mFunctionId <= kGetTimezoneOffset) return getter(thisObject);
    return setter(thisObject, arguments);
}

ZephValue ZephDateFunction::getter(ZephTypeObject* date) {
    Zeph* engine = getEngine();
    // getTime and valueOf answer the stored value itself, so an invalid date needs no special case
    // here.
    if (mFunctionId == kGetTime) return date->getPrimitiveValue();
    const double t = TimeOf(date);
    if (std::isnan(t)) return ZephGlobals::globalNAN;
    // From here lt is the time shifted to local time and t the UTC time; each pair of cases
    // differs only in which of the two it takes apart.
    const double lt = DT::localTime(t);
    switch (mFunctionId) {
        // Counts from 1900 without limit: 2005 gives 105 and 1899 gives -1.
        case kGetYear: return Number(engine, DT::yearFromTime(lt) - 1900);
        case kGetFullYear: return Number(engine, DT::yearFromTime(lt));
        case kGetUTCFullYear: return Number(engine, DT::yearFromTime(t));
        case kGetMonth: return Number(engine, DT::monthFromTime(lt));
        case kGetUTCMonth: return Number(engine, DT::monthFromTime(t));
        case kGetDate: return Number(engine, DT::dateFromTime(lt));
        case kGetUTCDate: return Number(engine, DT::dateFromTime(t));
        case kGetDay: return Number(engine, DT::weekDay(lt));
        case kGetUTCDay: return Number(engine, DT::weekDay(t));
        case kGetHours: return Number(engine, DT::hourFromTime(lt));
        case kGetUTCHours: return Number(engine, DT::hourFromTime(t));
        case kGetMinutes: return Number(engine, DT::minFromTime(lt));
        case kGetUTCMinutes: return Number(engine, DT::minFromTime(t));
        case kGetSeconds: return Number(engine, DT::secFromTime(lt));
        case kGetUTCSeconds: return Number(engine, DT::secFromTime(t));
        case kGetMilliseconds: return Number(engine, DT::msFromTime(lt));
        case kGetUTCMilliseconds: return Number(engine, DT::msFromTime(t));
        default:  // kGetTimezoneOffset
            // UTC minus local, so zones ahead of UTC are negative: one hour ahead gives -60.
            return Number(engine, (t - lt) / DT::kMsPerMinute);
    }
}

ZephValue ZephDateFunction::setter(ZephTypeObject* date, ZephList* arguments) {
    Zeph* engine = getEngine();
    const int32_t count = arguments ? arguments->getCount() : 0;
    // Without arguments no setter changes the date, setTime included.
    if (count == 0) return date->getPrimitiveValue();
    // The time is read before the arguments are converted. If a conversion runs script code that
    // changes this same date, the fields kept below are still those from before the call.
    const double t = TimeOf(date);
    if (mFunctionId == kSetTime) {
        const double v = arguments->getValue(0).toNumValue();
        if (ZephErrors::isError()) return nullptr;
        const double clipped = DT::timeClip(v);
        date->setPrimitiveValue(Number(engine, clipped));
        return date->getPrimitiveValue();
    }
    // The local forms are the odd ids from setMilliseconds on, and setYear.
    const bool local = mFunctionId == kSetYear || (mFunctionId % 2) == 1;
    const double u = local && !std::isnan(t) ? DT::localTime(t) : t;
    // The most arguments each setter reads, which must agree with the arg calls below and the
    // arities in kMembers.
    int32_t wanted = 1;
    switch (mFunctionId) {
        case kSetSeconds:
        case kSetUTCSeconds:
        case kSetMonth:
        case kSetUTCMonth: wanted = 2; break;
        case kSetMinutes:
        case kSetUTCMinutes:
        case kSetFullYear:
        case kSetUTCFullYear: wanted = 3; break;
        case kSetHours:
        case kSetUTCHours: wanted = 4; break;
        default: break;
    }
    // Four is the largest wanted count, that of setHours.
    double v[4];
    int32_t present = 0;
    // Leaving here on a conversion error keeps the date's old time, because nothing is stored
    // before the end.
    if (!ArgumentNumbers(arguments, wanted, v, present)) return nullptr;
    double result = NAN;
    if (!std::isnan(u)) {
        // An argument left out keeps the date's present field: setHours(5) at 10:20:30.400 gives
        // 05:20:30.400.
        auto arg = [&](int32_t i, double fallback) { return i < present ? v[i] : fallback; };
        const double day = double(int32_t(DT::day(u)));
        const double within = DT::timeWithinDay(u);
        const double h = DT::hourFromTime(u), mi = DT::minFromTime(u), s = DT::secFromTime(u), ms = DT::msFromTime(u);
        const double y = DT::yearFromTime(u), mo = DT::monthFromTime(u), d = DT::dateFromTime(u);
        // A setter replaces either the day or the time within the day; the other half goes through
        // untouched.
        double newDay = day, newTime = within;
        switch (mFunctionId) {
            case kSetMilliseconds:
            // v[0] needs no test in these cases: a call without arguments has already returned,
            // and every setter wants at least one.
            case kSetUTCMilliseconds: newTime = DT::makeTime(h, mi, s, v[0]); break;
            case kSetSeconds:
            case kSetUTCSeconds: newTime = DT::makeTime(h, mi, v[0], arg(1, ms)); break;
            case kSetMinutes:
            case kSetUTCMinutes: newTime = DT::makeTime(h, v[0], arg(1, s), arg(2, ms)); break;
            case kSetHours:
            case kSetUTCHours: newTime = DT::makeTime(v[0], arg(1, mi), arg(2, s), arg(3, ms)); break;
            case kSetDate:
            case kSetUTCDate: newDay = DT::makeDay(y, mo, v[0]); break;
            case kSetMonth:
            // The date is carried over as it is. On 31 January setMonth(1) asks makeDay for date
            // 31 of month 1; nothing here shortens it to the month's length.
            case kSetUTCMonth: newDay = DT::makeDay(y, v[0], arg(1, d)); break;
            case kSetFullYear:
            case kSetUTCFullYear: newDay = DT::makeDay(v[0], arg(1, mo), arg(2, d)); break;
            default:  // kSetYear
                // Only setYear widens short years: setYear(99) means 1999, while setFullYear(99)
                // hands 99 on unchanged. Month, date and time of day stay.
                newDay = DT::makeDay(DT::fixYear(v[0]), mo, d);
                break;
        }
        const double composed = DT::makeDate(newDay, newTime);
        // The conversion back is made from the new local time, not with the old time's offset, and
        // comes before the clipping because the limit applies to the stored UTC value.
        result = DT::timeClip(local ? DT::utc(composed) : composed);
    }
    // The answer is read back from the date, so the script sees exactly what was stored, NaN
    // included.
    date->setPrimitiveValue(Number(engine, result));
    return date->getPrimitiveValue();
}

ZephValue ZephDateFunction::text(ZephTypeObject* date) {
    Zeph* engine = getEngine();
    const double t = TimeOf(date);
    switch (mFunctionId) {
        case kToString: return NewText(engine, DT::toText(t, true, true));
        case kToDateString: return NewText(engine, DT::toText(t, true, false));
        case kToTimeString: return NewText(engine, DT::toText(t, false, true));
        case kToUTCString: return NewText(engine, DT::toUTCText(t));
        default: break;
    }
    // Just the local forms take the text for an invalid date from the application's resources; the
    // forms above pass NaN on to ZephDateTime. If the application supplies no text, the result is
    // the empty string.
    if (std::isnan(t)) {
        char16_t* units = nullptr;
        const int32_t length = ZephControl::getResourceString(kDateStringList, 1, &units);
        if (!units) return ZephGlobals::globalEmptyString;
        return ZephGlobals::getString(engine, units, length);
    }
    // The flags ask for the date part and the time part. Each of the two narrower forms switches
    // the other part off, and toLocaleString keeps both.
    return NewText(engine, DT::toLocaleText(t, mFunctionId != kToLocaleTimeString, mFunctionId != kToLocaleDateString));
}

// ---- The world's part ----

ZephTypeObject* ZephDateFunction::makePrototype(Zeph& engine, ZephTypeObject* objectPrototype) {
    // The prototype is itself an invalid date, so members called directly on it pass the class
    // test and find NaN.
    return new ZephDate(&engine, objectPrototype, ZephGlobals::globalNAN);
}

void ZephDateFunction::addPrototypeMembers(Zeph& e) {
    struct Member {
        const char* name;
        int32_t id;
        int32_t arity;
    };
    // Names may share an id, as valueOf does with getTime and toGMTString with toUTCString; each
    // name still gets a function object of its own.
    static const Member kMembers[] = {
        {"toString", kToString, 0},
        {"valueOf", kGetTime, 0},
        {"getTime", kGetTime, 0},
        {"getYear", kGetYear, 0},
        {"getFullYear", kGetFullYear, 0},
        {"getUTCFullYear", kGetUTCFullYear, 0},
        {"getMonth", kGetMonth, 0},
        {"getUTCMonth", kGetUTCMonth, 0},
        {"getDate", kGetDate, 0},
        {"getUTCDate", kGetUTCDate, 0},
        {"getDay", kGetDay, 0},
        {"getUTCDay", kGetUTCDay, 0},
        {"getHours", kGetHours, 0},
        {"getUTCHours", kGetUTCHours, 0},
        {"getMinutes", kGetMinutes, 0},
        {"getUTCMinutes", kGetUTCMinutes, 0},
        {"getSeconds", kGetSeconds, 0},
        {"getUTCSeconds", kGetUTCSeconds, 0},
        {"getMilliseconds", kGetMilliseconds, 0},
        {"getUTCMilliseconds", kGetUTCMilliseconds, 0},
        {"getTimezoneOffset", kGetTimezoneOffset, 0},
        {"setTime", kSetTime, 1},
        {"setMilliseconds", kSetMilliseconds, 1},
        {"setUTCMilliseconds", kSetUTCMilliseconds, 1},
        {"setSeconds", kSetSeconds, 2},
        {"setUTCSeconds", kSetUTCSeconds, 2},
        {"setMinutes", kSetMinutes, 3},
        {"setUTCMinutes", kSetUTCMinutes, 3},
        {"setHours", kSetHours, 4},
        {"setUTCHours", kSetUTCHours, 4},
        {"setDate", kSetDate, 1},
        {"setUTCDate", kSetUTCDate, 1},
        {"setMonth", kSetMonth, 2},
        {"setUTCMonth", kSetUTCMonth, 2},
        {"setFullYear", kSetFullYear, 3},
        {"setUTCFullYear", kSetUTCFullYear, 3},
        {"setYear", kSetYear, 1},
        {"toLocaleString", kToLocaleString, 0},
        {"toUTCString", kToUTCString, 0},
        {"toGMTString", kToUTCString, 0},
        {"toDateString", kToDateString, 0},
        {"toTimeString", kToTimeString, 0},
        {"toLocaleDateString", kToLocaleDateString, 0},
        {"toLocaleTimeString", kToLocaleTimeString, 0},
    };
    // Reads the slot that family names, so the prototype has to be stored there before this runs.
    ZephTypeObject* prototype = e.prototypes[kProtoDate];
    for (const Member& m : kMembers)
        prototype->Put(m.name, new ZephDateFunction(&e, m.name, m.id, m.arity), prDontEnum, false);
}

void ZephDateFunction::addGlobalNames(Zeph& e, ZephTypeObject* holder) {
    if (auto* constructor = new ZephObjDate(&e))
        ZephWorld::defineConstructor(e, holder, "Date", constructor, kProtoDate);
}

// Hands the world builder the prototype slot and the three hooks that fill it. The slot must stay
// kProtoDate, since NewDate, the constructor and addPrototypeMembers use that index directly.
ZephWorldFamily ZephDateFunction::family() {
    ZephWorldFamily family;
    family.name = "Date";
    family.slot = kProtoDate;
    family.makePrototype = makePrototype;
    family.addPrototypeMembers = addPrototypeMembers;
    family.addGlobalNames = addGlobalNames;
    return family;
}
