#include "zeph/ZephNumberFunction.h"

#include "foundation/AsciiCase.h"
#include "zeph/Zeph.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephList.h"
#include "zeph/ZephNativeError.h"
#include "zeph/ZephObjectFunction.h"
#include "zeph/ZephPrimitiveObjects.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephTypeNumber.h"
#include "zeph/ZephTypeString.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <mutex>
#include <random>
#include <typeinfo>

namespace {

// A decimal value d1.d2d3... x 10^exponent (digits without leading zeros; "0" for zero).
struct Decimal {
    std::string digits;
    int exponent = 0;
};

// Parses the output of to_chars in scientific form ("d.ddde+XX").
Decimal ParseScientific(const char* begin, const char* end) {
    Decimal d;
    const char* p = begin;
    for (; p < end && *p != 'e'; ++p) {
        if (IsAsciiDigit(*p)) d.digits += *p;
    }
    if (p < end) std::from_chars(p + 1 + (p[1] == '+'), end, d.exponent);
    return d;
}

// The shortest digits that read back as the value (|value| > 0, finite).
Decimal Shortest(double value) {
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    return ParseScientific(buffer, r.ptr);
}

Decimal Exact(double value);

// The place of the first digit of the value's exact expansion. The shortest digits only
// disagree when they are a lone 1 (the value just below a power of ten reads back as it).
int LeadingPlace(double value, const Decimal& shortest) {
    return shortest.digits == "1" ? Exact(value).exponent : shortest.exponent;
}

// Every digit of the value's exact decimal expansion (a double has at most 767 significant
// digits), trailing zeros dropped.
Decimal Exact(double value) {
    static thread_local char buffer[1100];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 770);
    Decimal d = ParseScientific(buffer, r.ptr);
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

// Rounds an exact decimal so that its last digit has the place value 10^place: a first
// dropped digit of 5 or more rounds up (exact digits make that "half-way or above", so a
// value exactly half-way goes away from zero). The result may be "0" or gain a digit.
Decimal RoundAt(Decimal d, int place) {
    const int keep = d.exponent - place + 1;  // digits kept
    if (keep < 0) return Decimal{"0", place};
    if (keep >= int(d.digits.size())) return d;
    const bool up = d.digits[size_t(keep)] >= '5';
    d.digits.resize(size_t(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[size_t(i)] == '9') d.digits[size_t(i--)] = '0';
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            d.exponent += 1;
            d.digits.pop_back();
            if (d.digits.empty()) d.digits = "1";
        } else {
            d.digits[size_t(i)] += 1;
        }
    }
    if (d.digits.empty()) return Decimal{"0", place};
    return d;
}

// The value rounded at the place 10^place. A value can only be exactly half-way at that
// place when its shortest digits end at or before the first dropped place; otherwise the
// library's rounding (to nearest, ties to even) already gives the answer.
Decimal Rounded(double value, int place, bool fixed) {
    const Decimal shortest = Shortest(value);
    const int lastPlace = shortest.exponent - int(shortest.digits.size()) + 1;
    if (lastPlace >= place - 1) return RoundAt(Exact(value), place);
    char buffer[400];
    std::to_chars_result r{};
    if (fixed) {
        r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, -place);
        // Fixed text to digits and exponent.
        Decimal d;
        int pointAt = -1;
        int index = 0;
        for (const char* p = buffer; p < r.ptr; ++p) {
            if (*p == '.') {
                pointAt = index;
                continue;
            }
            d.digits += *p;
            ++index;
        }
        if (pointAt < 0) pointAt = index;
        size_t lead = 0;
        while (lead + 1 < d.digits.size() && d.digits[lead] == '0') ++lead;
        d.exponent = pointAt - 1 - int(lead);
        d.digits.erase(0, lead);
        if (d.digits == "0" || d.digits.find_first_not_of('0') == std::string::npos) return Decimal{"0", place};
        return d;
    }
    const int precision = LeadingPlace(value, shortest) - place;
    r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, precision);
    return ParseScientific(buffer, r.ptr);
}

std::string ExponentText(int exponent) { return (exponent >= 0 ? "e+" : "e") + std::to_string(exponent); }

// digits (padded with zeros to count) as d.ddd + exponent.
std::string ScientificText(const Decimal& d, int count) {
    std::string digits = d.digits;
    if (int(digits.size()) < count) digits.append(size_t(count - int(digits.size())), '0');
    std::string text(1, digits[0]);
    if (count > 1) {
        text += '.';
        text.append(digits, 1, size_t(count - 1));
    }
    return text + ExponentText(d.exponent);
}

uint64_t PowerOfTen(int n) {
    uint64_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// Whether the value (> 0, finite) might lie exactly half-way between two roundings whose last
// digit has the place 10^place: only there do the library's ties (to even) and the language's
// (away from zero) part. A fraction of k binary places ends its exact decimal expansion with a
// 5 at 10^-k; an integer is tested with integer arithmetic, or taken as a possible tie when it
// is too large for that.
bool MayBeHalfWay(double value, int place) {
    int exponent = 0;
    uint64_t mantissa = uint64_t(std::ldexp(std::frexp(value, &exponent), 53));
    if (mantissa == 0) return false;
    const int zeros = std::countr_zero(mantissa);
    const int lowest = exponent - 53 + zeros;  // the place value 2^lowest of the last one bit
    if (lowest < 0) return lowest == place - 1;
    if (place <= 0) return false;
    if (place > 19 || exponent > 63) return true;
    const uint64_t whole = (mantissa >> zeros) << lowest;
    const uint64_t unit = PowerOfTen(place);
    return whole % unit == unit / 2;
}

// The library's scientific text of the value (> 0, finite) rounded to `fraction` digits after
// the point ("d.ddde+XX"), split into the mantissa's digits and the exponent; false where an
// exact tie may make its rounding differ from the language's.
struct LibraryDigits {
    char digits[32];
    int count = 0;
    int exponent = 0;
};

bool LibraryScientific(double value, int fraction, LibraryDigits& out) {
    char text[48];
    const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, fraction);
    if (r.ec != std::errc()) return false;
    const char* p = text;
    out.count = 0;
    for (; p < r.ptr && *p != 'e'; ++p) {
        if (*p != '.' && out.count < int(sizeof out.digits)) out.digits[out.count++] = *p;
    }
    if (p == r.ptr || out.count != fraction + 1) return false;
    std::from_chars(p + 1 + (p[1] == '+'), r.ptr, out.exponent);
    if (MayBeHalfWay(value, out.exponent - fraction)) return false;
    // A 1 and zeros may be 9.99... carried up: the rounding then was a place lower.
    bool carried = out.digits[0] == '1';
    for (int i = 1; carried && i < out.count; ++i) carried = out.digits[i] == '0';
    return !(carried && MayBeHalfWay(value, out.exponent - 1 - fraction));
}

// Decimal digits of a whole number below 2^64, into the end of buffer; answers the first.
char* WholeDigits(uint64_t n, char* end, int radix) {
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    do {
        *--end = kDigits[n % uint64_t(radix)];
        n /= uint64_t(radix);
    } while (n > 0);
    return end;
}

ZephValue ThrowRangeError(Zeph* engine) {
    ZephNativeError* error =
        ZephNativeError::createException(engine, engine->prototypes[kProtoRangeError], nullptr, nullptr);
    if (error)
        ZephErrors::throwException(error);
    else
        ZephErrors::messageRuntimeError(1);
    return nullptr;
}

ZephValue MakeText(Zeph* engine, const std::string& text) {
    auto* string = new ZephTypeString(engine, text.c_str());
    if (!string) ZephErrors::messageRuntimeError(1);
    return string;
}

// ToNumber of a Number object that takes valueOf from Number.prototype's built-in: its own
// value, without the method call DefaultValue makes. The prototype's record is looked up
// again only once its records change (a record stamp is never reused).
bool BuiltinNumberValue(Zeph* engine, ZephTypeObject* object, double& value) {
    const ZephTypeObject* numbers = engine->prototypes[kProtoNumber];
    if (typeid(*object) != typeid(ZephNumber) || object->getPrototype() != numbers || object->getPropertyCount() != 0)
        return false;
    struct Found {
        const ZephTypeObject* prototype = nullptr;
        uint64_t stamp = 0;
        ZephProperty* record = nullptr;
    };
    static thread_local Found found;
    if (found.prototype != numbers || found.stamp != numbers->getRecordStamp() || found.stamp == 0)
        found = {numbers, numbers->getRecordStamp(), numbers->findProperty("valueOf")};
    ZephProperty* record = found.record;
    if (!record || typeid(*record) != typeid(ZephProperty)) return false;
    const ZephTypeObject* valueOf = record->getValue().asObject();
    if (!valueOf || typeid(*valueOf) != typeid(ZephObjectFunction) ||
        static_cast<const ZephObjectFunction*>(valueOf)->getFunctionId() != ZephObjectFunction::kNumberValueOf)
        return false;
    const ZephValue primitive = object->getPrimitiveValue();
    if (!primitive.isNumber()) return false;
    value = primitive.getNumber();
    return true;
}

void AddNumberMembers(Zeph& e) {
    ZephTypeObject* prototype = e.prototypes[kProtoNumber];
    constexpr ZephMethodRow kMembers[] = {
        {"toString", ZephNumberFunction::kToString, 1},       {"toLocaleString", ZephNumberFunction::kToString, 0},
        {"toFixed", ZephNumberFunction::kToFixed, 1},         {"toExponential", ZephNumberFunction::kToExponential, 1},
        {"toPrecision", ZephNumberFunction::kToPrecision, 1},
    };
    ZephWorld::putMethods<ZephNumberFunction>(e, prototype, kMembers, prDontEnum);
    prototype->Put("valueOf", new ZephObjectFunction(&e, "valueOf", ZephObjectFunction::kNumberValueOf, 0), prDontEnum,
                   false);
}

}  // namespace

std::string ZephNumberFunction::toFixedText(double value, int fractionDigits) {
    // A negative value keeps its sign even when it rounds to zero: (-0.2).toFixed(0) is "-0".
    const std::string sign = value < 0 ? "-" : "";
    const double magnitude = std::fabs(value);
    if (magnitude != 0 && !MayBeHalfWay(magnitude, -fractionDigits)) {
        // No tie: the library's correctly rounded fixed text is the answer as it stands.
        char text[400];
        const auto r = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::fixed, fractionDigits);
        if (r.ec == std::errc()) return sign + std::string(text, r.ptr);
    }
    Decimal d = magnitude == 0 ? Decimal{"0", -fractionDigits} : Rounded(magnitude, -fractionDigits, true);
    std::string whole;
    std::string fraction;
    for (int place = std::max(d.exponent, 0); place >= -fractionDigits; --place) {
        const int index = d.exponent - place;
        const char digit = index >= 0 && index < int(d.digits.size()) ? d.digits[size_t(index)] : '0';
        (place >= 0 ? whole : fraction) += digit;
    }
    return sign + whole + (fractionDigits > 0 ? "." + fraction : "");
}

std::string ZephNumberFunction::toExponentialText(double value, int fractionDigits) {
    const std::string sign = value < 0 ? "-" : "";
    const double magnitude = std::fabs(value);
    if (magnitude == 0) {
        if (fractionDigits <= 0) return "0e+0";
        return "0." + std::string(size_t(fractionDigits), '0') + "e+0";
    }
    if (fractionDigits < 0) {
        const Decimal d = Shortest(magnitude);
        return sign + ScientificText(d, int(d.digits.size()));
    }
    LibraryDigits library;
    if (LibraryScientific(magnitude, fractionDigits, library))
        return sign + ScientificText(Decimal{std::string(library.digits, size_t(library.count)), library.exponent},
                                     fractionDigits + 1);
    const int leading = LeadingPlace(magnitude, Shortest(magnitude));
    Decimal d = Rounded(magnitude, leading - fractionDigits, false);
    return sign + ScientificText(d, fractionDigits + 1);
}

std::string ZephNumberFunction::toPrecisionText(double value, int precision) {
    std::string sign = value < 0 ? "-" : "";
    const double magnitude = std::fabs(value);
    if (magnitude == 0) {
        sign.clear();
        return precision == 1 ? "0" : "0." + std::string(size_t(precision - 1), '0');
    }
    Decimal d;
    LibraryDigits library;
    if (LibraryScientific(magnitude, precision - 1, library)) {
        d = Decimal{std::string(library.digits, size_t(library.count)), library.exponent};
    } else {
        const int leading = LeadingPlace(magnitude, Shortest(magnitude));
        d = Rounded(magnitude, leading - precision + 1, false);
    }
    const int e = d.exponent;
    std::string digits = d.digits;
    if (int(digits.size()) < precision) digits.append(size_t(precision - int(digits.size())), '0');
    digits.resize(size_t(precision));
    if (e < -6 || e >= precision) return sign + ScientificText(d, precision);
    if (e >= 0) {
        std::string text = digits.substr(0, size_t(e + 1));
        if (precision > e + 1) text += "." + digits.substr(size_t(e + 1));
        return sign + text;
    }
    return sign + "0." + std::string(size_t(-e - 1), '0') + digits;
}

// Integer digits exactly; fraction digits until the value is told apart from its
// neighbours, the last one rounded.
std::string ZephNumberFunction::toRadixText(double value, int radix) {
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    const bool negative = value < 0;
    value = std::fabs(value);
    double integer = std::floor(value);
    double fraction = value - integer;
    double delta = 0.5 * (std::nextafter(value, HUGE_VAL) - value);
    delta = std::max(std::nextafter(0.0, 1.0), delta);
    std::string fractionText;
    if (fraction >= delta) {
        do {
            fraction *= radix;
            delta *= radix;
            const int digit = int(fraction);
            fractionText += kDigits[digit];
            fraction -= digit;
            if (fraction > 0.5 || (fraction == 0.5 && (digit & 1))) {
                if (fraction + delta > 1) {
                    // Round up, carrying into the integer part when every digit overflows.
                    while (true) {
                        if (fractionText.empty()) {
                            integer += 1;
                            break;
                        }
                        const char c = fractionText.back();
                        fractionText.pop_back();
                        const int d = c > '9' ? c - 'a' + 10 : c - '0';
                        if (d + 1 < radix) {
                            fractionText += kDigits[d + 1];
                            break;
                        }
                    }
                    break;
                }
            }
        } while (fraction >= delta);
    }
    std::string integerText;
    // Above 2^53 the last digits are not held by the double: they are zeros.
    while (std::ilogb(integer / radix) > 52) {
        integerText += '0';
        integer /= radix;
    }
    if (integer < 0x1p53) {
        // A whole number held exactly: integer division instead of a remainder of doubles per digit.
        char buffer[72];
        char* end = buffer + sizeof buffer;
        integerText.append(std::make_reverse_iterator(end),
                           std::make_reverse_iterator(WholeDigits(uint64_t(integer), end, radix)));
    } else {
        do {
            const double remainder = std::fmod(integer, radix);
            integerText += kDigits[int(remainder)];
            integer = (integer - remainder) / radix;
        } while (integer > 0);
    }
    std::string text(integerText.rbegin(), integerText.rend());
    if (!fractionText.empty()) text += "." + fractionText;
    return negative ? "-" + text : text;
}

ZephNumberFunction::ZephNumberFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity)
    : ZephFunction(engine, name, nullptr, arity), mFunctionId(functionId) {}

ZephWorldFamily ZephNumberFunction::family() {
    auto makePrototype = [](Zeph& e, ZephTypeObject* prototype) -> ZephTypeObject* {
        return new ZephNumber(&e, prototype, ZephValue::number(0));
    };
    auto addNames = [](Zeph& e, ZephTypeObject* holder) {
        ZephWorld::defineConstructor(e, holder, "Number", new ZephObjNumber(&e), kProtoNumber);
    };
    return ZephWorldFamily{"Number", kProtoNumber, makePrototype, AddNumberMembers, addNames};
}

ZephValue ZephNumberFunction::Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject*) {
    if (ZephErrors::isStackTooLow()) return nullptr;
    Zeph* engine = getEngine();
    if (!thisObject) thisObject = engine->globalObject;
    ZephValue argument = arguments ? arguments->getValue(0) : ZephGlobals::globalUndefined;
    const bool given = argument.getType() != zeUndefined;
    // Number's methods work on Number objects only.
    if (thisObject->getClass() != zcNumber || !thisObject->getPrimitiveValue()) {
        ZephErrors::throwRuntimeError(42, "Number.prototype");
        return nullptr;
    }
    switch (mFunctionId) {
        case kToString: {
            const double x = thisObject->getPrimitiveValue().getNumber();
            int32_t radix = 10;
            if (given) {
                radix = argument->ToInt32();
                if (ZephErrors::isError()) return nullptr;
            }
            if (radix == 10 || !std::isfinite(x)) return ZephValue::number(x)->ToString();
            if (radix < 2 || radix > 36) return ZephGlobals::globalUndefined;
            return MakeText(engine, toRadixText(x, radix));
        }
        case kToFixed:
        case kToExponential:
        case kToPrecision: {
            // ToInteger, held within int32: a digit count that far out is a RangeError anyway.
            int32_t digits = -1;
            if (given) {
                ZephValue integer = argument->ToInteger(0);
                if (!integer || ZephErrors::isError()) return nullptr;
                digits = int32_t(std::clamp(integer.getNumber(), -1000.0, 1000.0));
            }
            double x = 0;
            ZephValue number;
            if (BuiltinNumberValue(engine, thisObject, x)) {
                number = ZephValue::number(x);
            } else {
                number = ZephValue(thisObject)->ToNumber();
                if (!number || ZephErrors::isError()) return nullptr;
                x = number.getNumber();
            }
            if (mFunctionId == kToPrecision && !given) return number->ToString();
            if (mFunctionId == kToFixed && (digits < 0 ? given : digits > 20)) return ThrowRangeError(engine);
            if (mFunctionId == kToExponential && given && (digits < 0 || digits > 20)) return ThrowRangeError(engine);
            if (mFunctionId == kToPrecision && (digits < 1 || digits > 21)) return ThrowRangeError(engine);
            if (!std::isfinite(x)) return number->ToString();
            switch (mFunctionId) {
                case kToFixed:
                    if (std::fabs(x) >= 1e21) return number->ToString();
                    return MakeText(engine, toFixedText(x, std::max(digits, 0)));
                case kToExponential: return MakeText(engine, toExponentialText(x, digits));
                default: return MakeText(engine, toPrecisionText(x, digits));
            }
        }
        default: ZephErrors::messageRuntimeWarning(7, "Unknown Number function"); return ZephGlobals::globalUndefined;
    }
}

ZephObjNumber::ZephObjNumber(Zeph* engine) : ZephFunction(engine, "Number", nullptr, 1) {
    ZephTypeObject::Put("prototype", engine->prototypes[kProtoNumber], kConstantAttributes, false);
    ZephTypeObject::Put("MAX_VALUE", ZephGlobals::globalMax, kConstantAttributes, false);
    ZephTypeObject::Put("MIN_VALUE", ZephGlobals::globalMin, kConstantAttributes, false);
    ZephTypeObject::Put("NaN", ZephGlobals::globalNAN, kConstantAttributes, false);
    ZephTypeObject::Put("NEGATIVE_INFINITY", ZephGlobals::globalNegInfinity, kConstantAttributes, false);
    ZephTypeObject::Put("POSITIVE_INFINITY", ZephGlobals::globalPosInfinity, kConstantAttributes, false);
}

ZephValue ZephObjNumber::Call(ZephList* arguments, ZephTypeObject*, ZephTypeObject*) {
    if (!arguments || arguments->getCount() < 1) return ZephValue::number(0);
    return arguments->getValue(0)->ToNumber();
}

ZephValue ZephObjNumber::Construct(ZephList* arguments, ZephTypeObject* scope) {
    Zeph* engine = getEngine();
    ZephValue value = Call(arguments, nullptr, scope);
    if (!value) return nullptr;
    auto* object = new ZephNumber(engine, engine->prototypes[kProtoNumber], value);
    if (!object) ZephErrors::messageRuntimeError(1);
    return object;
}

ZephMathFunction::ZephMathFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity)
    : ZephFunction(engine, name, nullptr, arity), mFunctionId(functionId) {}

void ZephMathFunction::addMathFunctions(ZephTypeObject* math) {
    static constexpr ZephMethodRow kFunctions[] = {
        {"abs", kAbs, 1},   {"acos", kAcos, 1}, {"asin", kAsin, 1}, {"atan", kAtan, 1},     {"atan2", kAtan2, 2},
        {"ceil", kCeil, 1}, {"cos", kCos, 1},   {"exp", kExp, 1},   {"floor", kFloor, 1},   {"log", kLog, 1},
        {"max", kMax, 2},   {"min", kMin, 2},   {"pow", kPow, 2},   {"random", kRandom, 0}, {"round", kRound, 1},
        {"sin", kSin, 1},   {"sqrt", kSqrt, 1}, {"tan", kTan, 1},
    };
    ZephWorld::putMethods<ZephMathFunction>(*math->getEngine(), math, kFunctions, prDontEnum);
}

void ZephMathFunction::createMathObject(Zeph* engine, ZephTypeObject* holder) {
    auto* math = new ZephTypeObject(engine, ZephGlobals::globalProtoMath);
    if (!math) return;
    math->setClass(zcMath);
    holder->Put("Math", math, prDontEnum, false);
}

double ZephMathFunction::random() {
    static std::mutex lock;
    static std::mt19937_64 generator{[] {
        std::random_device source;
        return (uint64_t(source()) << 32) ^ source();
    }()};
    std::lock_guard<std::mutex> hold(lock);
    return double(generator() >> 11) * 0x1p-53;
}

ZephValue ZephMathFunction::Call(ZephList* arguments, ZephTypeObject*, ZephTypeObject*) {
    if (ZephErrors::isStackTooLow()) return nullptr;
    const int32_t count = arguments ? arguments->getCount() : 0;
    auto number = [&](int32_t i, double& out) {
        ZephValue value = (i < count ? arguments->getValue(i) : ZephGlobals::globalUndefined)->ToNumber();
        if (!value || ZephErrors::isError()) return false;
        out = value.getNumber();
        return true;
    };
    double x = 0;
    double y = 0;
    switch (mFunctionId) {
        case kMax:
        case kMin: {
            const bool max = mFunctionId == kMax;
            double result = max ? -HUGE_VAL : HUGE_VAL;
            bool nan = false;
            for (int32_t i = 0; i < count; ++i) {
                if (!number(i, x)) return nullptr;
                if (std::isnan(x))
                    nan = true;
                else if (max ? (x > result || (x == 0 && result == 0 && !std::signbit(x)))
                             : (x < result || (x == 0 && result == 0 && std::signbit(x))))
                    result = x;
            }
            return ZephValue::number(nan ? NAN : result);
        }
        case kRandom: return ZephValue::number(random());
        case kAtan2:
        case kPow:
            if (!number(0, x) || !number(1, y)) return nullptr;
            if (mFunctionId == kAtan2) return ZephValue::number(std::atan2(x, y));
            // The language has no exception for a base of 1 or -1.
            if (std::isnan(y) || (std::fabs(x) == 1 && std::isinf(y))) return ZephGlobals::globalNAN;
            return ZephValue::number(std::pow(x, y));
        default: break;
    }
    if (mFunctionId < kAbs || mFunctionId > kTan) {
        ZephErrors::messageRuntimeWarning(7, "Unknown Math function");
        return ZephGlobals::globalUndefined;
    }
    if (!number(0, x)) return nullptr;
    switch (mFunctionId) {
        case kAbs: return ZephValue::number(std::fabs(x));
        case kAcos: return ZephValue::number(std::acos(x));
        case kAsin: return ZephValue::number(std::asin(x));
        case kAtan: return ZephValue::number(std::atan(x));
        case kCeil: return ZephValue::number(std::ceil(x));
        case kCos: return ZephValue::number(std::cos(x));
        case kExp: return ZephValue::number(std::exp(x));
        case kFloor: return ZephValue::number(std::floor(x));
        case kLog: return ZephValue::number(std::log(x));
        case kSin: return ZephValue::number(std::sin(x));
        case kSqrt: return ZephValue::number(std::sqrt(x));
        case kTan: return ZephValue::number(std::tan(x));
        case kRound: {
            if (!std::isfinite(x) || x == 0) return ZephValue::number(x);
            if (x < 0 && x >= -0.5) return ZephValue::number(-0.0);
            double r = std::floor(x);
            if (x - r >= 0.5) r += 1;
            return ZephValue::number(r);
        }
        default: return ZephGlobals::globalUndefined;
    }
}
