/*
 * Checks the engine's values: how numbers, texts, booleans and objects turn into one another, how
 * string literals are decoded, and which values are shared or read-only. Most tests go through a
 * table of inputs and expected results, with the engine from ZephGlobals kept active by the
 * fixture. The number-formatting test needs no engine and compares its results with reference
 * texts built here from the exact decimal expansion of each double. Errors stay set on the engine
 * until they are reset, so a test that provokes one resets it before provoking the next.
 */
#include "tests/zeph/ZephTestSupport.h"

#include "zeph/ZephFunction.h"
#include "zeph/ZephNumberFunction.h"
#include "zeph/ZephList.h"
#include "zeph/ZephOperators.h"
#include "zeph/ZephPrimitiveObjects.h"
#include "zeph/ZephTypeNumber.h"
#include "zeph/ZephTypeObject.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A callable object whose body the test gives.
class NullaryFunction final : public ZephFunction {
public:
    // The body supplies the whole result of the call, and the arguments are dropped. Bodies that
    // capture by reference tie the function to the scope of the test that made it.
    NullaryFunction(Zeph* engine, std::function<ZephValue()> body)
        : ZephFunction(engine, "test", nullptr, 0), mBody(std::move(body)) {}
    ZephValue Call(ZephList*, ZephTypeObject*, ZephTypeObject*) override { return mBody(); }

private:
    std::function<ZephValue()> mBody;
};

// Plain == would fail a NaN against a NaN and would accept 0 for -0. Comparing the sign bits as
// well catches a conversion that loses the sign of a zero.
bool SameNumber(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

}  // namespace

class ZephValues : public ZephTest {
protected:
    // The engine pointer is read after the base set-up, because ZephControl::init makes the
    // engine-wide state. For the same reason active is an optional filled in here: a plain member
    // would need the engine when the fixture is constructed.
    void SetUp() override {
        ZephTest::SetUp();
        engine = ZephGlobals::zeph;
        active.emplace(engine);
    }
    // The reset hands the previous engine back to ZephControl, so it has to come before the base
    // tear-down, which shuts ZephControl down.
    void TearDown() override {
        active.reset();
        ZephTest::TearDown();
    }
    Zeph* engine = nullptr;
    std::optional<StActiveEngine> active;
};

TEST_F(ZephValues, PrintsNumbersWithTheFewestDigitsThatReadBack) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {kNaN, "NaN"},
        {0.0, "0"},
        {-0.0, "0"},
        {kInf, "Infinity"},
        {-kInf, "-Infinity"},
        {1e21, "1e+21"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333333333"},  // the fewest digits that read back
        {0.1 + 0.2, "0.30000000000000004"},
        {3.141592653589793, "3.141592653589793"},
        {123456789012345.67, "123456789012345.67"},  // 17 digits, still plain
        {5e-324, "5e-324"},
        {-2.5, "-2.5"},
        {100, "100"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1000000000000000"},  // plain below 1e21
        {1e20, "100000000000000000000"},
        {123e18, "123000000000000000000"},
        {1.5e-7, "1.5e-7"},  // the exponent without leading zeros
        {0.0001, "0.0001"},
        {0.000001, "0.000001"},  // plain down to 1e-6
        {0.00000123, "0.00000123"},
        {1e-7, "1e-7"},
        {-1e-7, "-1e-7"},
        {1.25e22, "1.25e+22"},
        {4294967296.0, "4294967296"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {9007199254740993.0, "9007199254740992"},
        {9007199254740991.0, "9007199254740991"},  // the largest whole number held exactly
        {-9007199254740991.0, "-9007199254740991"},
        {-42, "-42"},
        {1152921504606846976.0, "1152921504606847000"},  // 2^60: its shortest digits, not all 19
    };
    // Each number is printed twice, directly from the double and through a value's ToString, so
    // the two routes cannot drift apart.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ZephTypeNumber::toText(c.value), c.text);
        EXPECT_EQ(Text(ZephGlobals::getNumber(engine, c.value)->ToString()), c.text);
    }
}

namespace {

// The digits of a positive double's exact decimal expansion rounded with the last kept digit at
// 10^place, a dropped 5 or more rounding up (so exact ties go away from zero); exponent is the
// place of the first digit of the result.
std::string ExactRoundedDigits(double value, int place, int& exponent) {
    // A double has at most 767 significant decimal digits, so a precision of 770 prints it
    // exactly, with zeros at the end. The longest text is one digit, the point, 770 digits and an
    // exponent such as e-324, 777 characters in all, which fits the buffer.
    char buffer[1100];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 770);
    std::string digits;
    const char* p = buffer;
    // Leaves the digits in one run without the point and stops with p on the e, where the exponent
    // is read next.
    for (; *p != 'e'; ++p)
        if (*p != '.') digits += *p;
    // std::from_chars does not accept a leading plus, so a + after the e is stepped over, while a
    // minus is left for it to read.
    std::from_chars(p + 1 + (p[1] == '+'), r.ptr, exponent);
    // Counts the digits from the first one down to 10^place. For 0.125 with place -2 the exponent
    // is -1, so keep is 2: the digits 12 stay, the dropped 5 rounds up, and the result is 13.
    const int keep = exponent - place + 1;
    if (keep <= 0) {
        // Everything is dropped: a first dropped digit of 5 or more (only when keep is 0) is a 1.
        if (keep == 0 && digits[0] >= '5') {
            // With place 0, the value 0.5 has exponent -1 and keep 0, and its first digit 5
            // becomes a 1 at place 0. The value 0.05 has keep -1 and gives 0, since its first
            // digit lies two places below the last one kept.
            exponent = place;
            return "1";
        }
        exponent = place;
        return "0";
    }
    // The first dropped digit has to be read before the resize cuts it off. Looking at this one
    // digit is enough, because the digits are exact and a tie rounds up whatever follows.
    const bool up = digits[size_t(keep)] >= '5';
    digits.resize(size_t(keep));
    if (up) {
        // The carry turns trailing nines into zeros until it meets a digit it can raise. For 999.5
        // at place 0 the kept 999 becomes 000 and the carry runs off the front, so i ends at -1.
        int i = keep - 1;
        while (i >= 0 && digits[size_t(i)] == '9') digits[size_t(i--)] = '0';
        if (i < 0) {
            // Puts the carried 1 in front and drops the last zero, so the number of digits stays
            // at keep while the exponent grows by one. In the 999.5 case this gives 100 with
            // exponent 3.
            digits.insert(digits.begin(), '1');
            digits.pop_back();
            ++exponent;
        } else {
            ++digits[size_t(i)];
        }
    }
    return digits;
}

// Walks the decimal places from the first digit, or the units if that is lower, down to the last
// fraction place. A place outside the digits prints 0, on either side. For 0.125 with two fraction
// digits the rounded digits are 13 with exponent -1, so the units place prints 0 and the text is
// 0.13. For 999.5 with none, 100 with exponent 3 fills up to 1000.
std::string ExpectedFixedText(double value, int fraction) {
    int exponent = 0;
    const std::string digits = ExactRoundedDigits(value, -fraction, exponent);
    std::string text;
    for (int place = std::max(exponent, 0); place >= -fraction; --place) {
        // With a fraction of 0 the loop ends at the units, so no point is written.
        if (place == -1) text += '.';
        const int index = exponent - place;
        text += index >= 0 && index < int(digits.size()) ? digits[size_t(index)] : '0';
    }
    return text;
}

// One digit gets no point, the exponent carries a sign even when it is positive, and it is not
// padded: 125 with exponent -7 gives 1.25e-7.
std::string ExpectedScientificText(const std::string& digits, int exponent) {
    std::string text(1, digits[0]);
    if (digits.size() > 1) text += "." + digits.substr(1);
    return text + (exponent < 0 ? "e-" : "e+") + std::to_string(std::abs(exponent));
}

// Gives the place of the first digit before any rounding, which the callers need in order to
// choose where to round. Rounding may move it up by one, so they take the final exponent from
// ExactRoundedDigits.
int ExactLeadingPlace(double value) {
    char buffer[1100];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 770);
    int exponent = 0;
    const char* e = std::find(buffer, r.ptr, 'e');
    std::from_chars(e + 1 + (e[1] == '+'), r.ptr, exponent);
    return exponent;
}

// Rounding at the leading place minus fraction keeps fraction + 1 digits. For 999.5 with a
// fraction of 2 the rounding place is 0, the digits become 100 with exponent 3, and the text is
// 1.00e+3.
std::string ExpectedExponentialText(double value, int fraction) {
    int exponent = 0;
    const std::string digits = ExactRoundedDigits(value, ExactLeadingPlace(value) - fraction, exponent);
    return ExpectedScientificText(digits, exponent);
}

std::string ExpectedPrecisionText(double value, int precision) {
    int e = 0;
    const std::string digits = ExactRoundedDigits(value, ExactLeadingPlace(value) - precision + 1, e);
    // The choice between plain and scientific text uses the exponent after rounding. With
    // precision 3, 999.5 rounds to 100 with exponent 3, which reaches the precision and gives
    // 1.00e+3. The exponent before rounding, 2, would have chosen plain text.
    if (e < -6 || e >= precision) return ExpectedScientificText(digits, e);
    if (e < 0) return "0." + std::string(size_t(-e - 1), '0') + digits;
    // There are exactly precision digits, and the first e + 1 of them stand before the point. For
    // 99.5 with precision 3 the digits are 995 and e is 1, which gives 99.5.
    std::string text = digits.substr(0, size_t(e + 1));
    if (precision > e + 1) text += "." + digits.substr(size_t(e + 1));
    return text;
}

}  // namespace

// The formatting members round the exact value, ties away from zero, whatever shortcut they
// take: random values of every size and values built to lie exactly on a tie, against digits
// rounded here from the exact expansion.
TEST(ZephNumberText, FormatsRoundTheExactValueWithTiesAwayFromZero) {
    // Besides true ties such as 0.5 and 0.125, the list has numbers that only look like ties in
    // decimal. The double written 1.005 lies slightly below it, so two fraction digits must give
    // 1.00, not 1.01.
    std::vector<double> values = {0.5,    1.5,      2.5,    0.125,  0.375,      1.005,       2.675,  1e21 - 65536,
                                  25,     125,      250,    1e-7,   0.9999995,  9.5,         99.5,   999.5,
                                  1234.5, 0.045,    5e-324, 1e-300, 4503599627370497.5, 9007199254740991.0,
                                  1e20,   5e19,     15e18,  0.05,   0.25,       72057594037927945.0};
    // The fixed seed repeats the same values from run to run, so a failure can be reproduced.
    std::mt19937_64 random(20261218);
    for (int i = 0; i < 3000; ++i) {
        // A random significand at a random scale, and the same value cut to few binary places,
        // which puts its exact expansion's last 5 where rounding may meet it.
        const double significand = 1 + double(random() >> 12) * 0x1p-52;
        // The significand lies in [1, 2) and the exponent in -70 to 69, so the values reach from
        // tiny fractions to beyond 1e21.
        const double value = std::ldexp(significand, int(random() % 140) - 70);
        values.push_back(value);
        values.push_back(std::ldexp(std::round(std::ldexp(value, int(random() % 24))), -int(random() % 24)));
        // Adds a 5 at a random decimal place to a whole number with trailing zeros. 12 * 100 + 5
        // is 1205, an exact tie at three significant digits that has to become 1.21e+3.
        values.push_back(double(random() % 100000) * std::pow(10.0, int(random() % 12)) + 5 * std::pow(10.0, int(random() % 6)));
    }
    for (const double value : values) {
        // The reference functions take positive finite values, and the random ones can come out as
        // 0.
        if (!(value > 0) || !std::isfinite(value)) continue;
        SCOPED_TRACE(testing::Message() << std::hexfloat << value);
        for (const int digits : {0, 1, 2, 3, 5, 10, 20}) {
            if (value < 1e21) {
                EXPECT_EQ(ZephNumberFunction::toFixedText(value, digits), ExpectedFixedText(value, digits));
                // The sign is kept even when every digit rounds away: -1e-7 with two fraction
                // digits is expected as -0.00.
                EXPECT_EQ(ZephNumberFunction::toFixedText(-value, digits), "-" + ExpectedFixedText(value, digits));
            }
            EXPECT_EQ(ZephNumberFunction::toExponentialText(value, digits), ExpectedExponentialText(value, digits));
            // A precision counts all significant digits, so digits + 1 asks for as many as the
            // exponential form above, and never for 0.
            EXPECT_EQ(ZephNumberFunction::toPrecisionText(value, digits + 1), ExpectedPrecisionText(value, digits + 1));
        }
    }
}

// The whole text has to be a number, apart from blanks around it. Blank text is 0, yet a lone
// point, a missing exponent or trailing letters give NaN. A sign is accepted before decimal text
// and Infinity but not before 0x, and values too large or too small become an infinity or 0, not
// NaN.
TEST_F(ZephValues, ReadsTextAsNumber) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {" \t12\n ", 12},
        {"", 0},
        {"  \r\f\v ", 0},
        {"0x1A", 26},
        {"0X1a", 26},
        {"0x", kNaN},  // no digits after the prefix: no number
        {"0x1G", kNaN},
        {"012", 12},  // a leading 0 stays decimal
        {"1e3", 1000},
        {"-1.5E-2", -0.015},
        {"+.5", 0.5},
        {"5.", 5},
        {".", kNaN},
        {"1e", kNaN},
        {"12px", kNaN},
        {"Infinity", kInf},
        {"+Infinity", kInf},
        {"-Infinity", -kInf},
        {"infinity", kNaN},
        {"inf", kNaN},
        {"nan", kNaN},
        {"-0x10", kNaN},
        {"0x100000000", 4294967296.0},
        {"1e400", kInf},
        {"-1e400", -kInf},
        {"1e-400", 0},
        {"0.000001e-330", 0},
        {"1 2", kNaN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ZephTypeString* string = new ZephTypeString(engine, c.text);
        EXPECT_TRUE(SameNumber(string->toNumValue(), c.value)) << string->toNumValue();
    }
}

TEST_F(ZephValues, ReadsHexadecimalAndOctalDigitsExactly) {
    // 2^53 + 1 is not a double: the exact value rounds to even, 2^53.
    EXPECT_EQ(ZephTypeNumber::hexChar2Number("0x20000000000001"), 9007199254740992.0);
    // 2^53 + 3 lies halfway between the doubles 2^53 + 2 and 2^53 + 4, and the tie goes to the
    // even significand, 2^53 + 4. Adding up digits in a double could round more than once, which
    // these values would show.
    EXPECT_EQ(ZephTypeNumber::hexChar2Number("0x20000000000003"), 9007199254740996.0);
    EXPECT_EQ(ZephTypeNumber::octChar2Number("400000000000000001"), 9007199254740992.0);
    EXPECT_EQ(ZephTypeNumber::octChar2Number("777"), 511.0);
    // A wrong digit spoils the whole text; the valid 7 before it is not returned.
    EXPECT_TRUE(std::isnan(ZephTypeNumber::octChar2Number("78")));
    EXPECT_TRUE(std::isnan(ZephTypeNumber::hexChar2Number("0xZ")));
    EXPECT_EQ(ZephTypeNumber::hexChar2Number(nullptr), 0.0);
    EXPECT_EQ(ZephTypeNumber::octChar2Number(nullptr), 0.0);
    EXPECT_EQ(ZephTypeNumber::decChar2Number("2.5e1"), 25.0);
    EXPECT_TRUE(hexEscapeOK("x4F", 2));
    EXPECT_FALSE(hexEscapeOK("x4G", 2));
    EXPECT_EQ(hexToInt('f'), 15);
    EXPECT_EQ(hexToInt('B'), 11);
}

TEST_F(ZephValues, ConvertsToIntegersModuloPowersOfTwo) {
    // The fraction is cut toward zero first, and then the value is taken modulo 2^32 or 2^16. So
    // -2.7 becomes -2 and then 4294967294 or 65534, and 4294967297.5 becomes 2^32 + 1 and then 1.
    // NaN and the infinities give 0.
    const struct {
        double value;
        int32_t int32;
        uint32_t uint32;
        uint16_t uint16;
    } cases[] = {
        {2147483648.0, -2147483647 - 1, 2147483648u, 0},
        {-1, -1, 4294967295u, 65535},
        {65537, 65537, 65537, 1},
        {-2.7, -2, 4294967294u, 65534},
        {4294967297.5, 1, 1, 1},
        {kNaN, 0, 0, 0},
        {kInf, 0, 0, 0},
        {-kInf, 0, 0, 0},
        {-0.0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        ZephValue number = ZephValue::number(c.value);
        EXPECT_EQ(number->ToInt32(), c.int32);
        EXPECT_EQ(number->ToUint32(), c.uint32);
        EXPECT_EQ(number->ToUint16(), c.uint16);
    }
    EXPECT_EQ(ZephValue::number(-3.5).ToInteger(0).getNumber(), -3.0);
    // The argument of ToInteger is what a NaN turns into; the 0 passed for -3.5 above has no
    // effect.
    EXPECT_EQ(ZephGlobals::globalNAN.ToInteger(7).getNumber(), 7.0);
}

TEST_F(ZephValues, ConvertsPrimitivesToBooleansTextsAndObjects) {
    // A negative zero prints as 0 but keeps its sign as a number, which is why the number column
    // is compared through SameNumber.
    const struct {
        ZephValue value;
        bool boolean;
        const char* text;
        double number;
        const char* typeName;
    } cases[] = {
        {ZephGlobals::globalUndefined, false, "undefined", kNaN, "undefined"},
        {ZephGlobals::globalNull, false, "null", 0, "object"},
        {ZephGlobals::globalTrue, true, "true", 1, "boolean"},
        {ZephGlobals::globalFalse, false, "false", 0, "boolean"},
        {ZephGlobals::getNumber(engine, -0.0), false, "0", -0.0, "number"},
        {ZephGlobals::globalNAN, false, "NaN", kNaN, "number"},
        {ZephGlobals::getNumber(engine, 2.5), true, "2.5", 2.5, "number"},
        {ZephGlobals::globalEmptyString, false, "", 0, "string"},
        {new ZephTypeString(engine, " 7 "), true, " 7 ", 7, "string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.value->ToBoolean(),
                  c.boolean ? static_cast<ZephValue>(ZephGlobals::globalTrue) : ZephGlobals::globalFalse);
        EXPECT_EQ(Text(c.value->ToString()), c.text);
        EXPECT_TRUE(SameNumber(c.value->ToNumber()->toNumValue(), c.number));
        EXPECT_STREQ(c.value->getTypeName(), c.typeName);
        // A primitive comes back unchanged whatever the hint: the text " 7 " stays a string even
        // when a number is preferred.
        EXPECT_EQ(c.value->ToPrimitive(zeNumber), c.value);
        EXPECT_TRUE(c.value->isPrimitive());
    }
    EXPECT_STREQ(ZephType::getTypeName(42), "undefined");
    EXPECT_STREQ(ZephType::getTypeName(zeNone), "[[none]]");

    ZephTypeObject* boolean = ZephGlobals::globalTrue->ToObject(engine);
    EXPECT_EQ(boolean->getClass(), zcBoolean);
    EXPECT_EQ(boolean->getPrimitiveValue(), ZephGlobals::globalTrue);
    ZephTypeObject* string = (new ZephTypeString(engine, "abc"))->ToObject(engine);
    EXPECT_STREQ(string->getClassName(), "String");
    EXPECT_EQ(string->Get("length")->toNumValue(), 3);
    EXPECT_EQ(Text(string->Get("1")), "b");
    // Index text is read as a number, so "01" finds character 1 and "-0" character 0. "-1" gives
    // 3, the same as length, while 3, one past the last character, is undefined.
    EXPECT_EQ(Text(string->Get("01")), "b");
    EXPECT_EQ(Text(string->Get("-0")), "a");
    EXPECT_EQ(string->Get("-1")->toNumValue(), 3);
    EXPECT_EQ(string->Get("3"), ZephGlobals::globalUndefined);
    EXPECT_FALSE(ZephErrors::isError());
}

TEST_F(ZephValues, FailedConversionsRaiseTypeErrors) {
    // Prototypes made here give the error objects something known to be compared with by identity
    // further down.
    engine->prototypes[kProtoTypeError] = new ZephTypeObject(engine, nullptr);
    engine->prototypes[kProtoError] = new ZephTypeObject(engine, nullptr);
    const struct {
        const char* what;
        std::function<bool()> convertFails;
        int code;
    } cases[] = {
        {"undefined to object", [&] { return ZephGlobals::globalUndefined->ToObject(engine) == nullptr; }, 2},
        {"null to object", [&] { return ZephGlobals::globalNull->ToObject(engine) == nullptr; }, 3},
        {"reference to text", [&] { return (new ZephTypeReference(engine, nullptr, "a"))->ToString() == nullptr; }, 5},
        {"completion to number",
         [&] { return std::isnan((new ZephTypeCompletion(engine, cpNormal, nullptr))->toNumValue()); }, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(c.convertFails());
        ASSERT_TRUE(ZephErrors::isException());
        auto* error = engine->exception.asObject();
        // Internal values are no TypeError: code 5 is a plain error named RuntimeError.
        EXPECT_EQ(error->getPrototype(), engine->prototypes[c.code == 5 ? kProtoError : kProtoTypeError]);
        EXPECT_EQ(error->findProperty("name") != nullptr, c.code == 5);
        // The code column is also the index of the message in string list 10010, so the expected
        // text comes from the resources and is not repeated here.
        EXPECT_EQ(Text(error->Get("message")), ResourceText(10010, c.code));
        EXPECT_FALSE(ZephErrors::isFatalError());
        // Without the reset, the exception of this row would satisfy the isException check of the
        // next one even if its conversion raised nothing.
        ZephErrors::resetError();
    }
}

TEST_F(ZephValues, ObjectsGiveTheirPrimitiveByHint) {
    auto* object = new ZephTypeObject(engine, nullptr);
    // Records which method was asked and in what order. The three conversions below leave vsv:
    // number asks valueOf, text asks toString, and no hint asks valueOf. Each stops at the first
    // primitive, so no second letter is added.
    std::string calls;
    object->Put("valueOf", new NullaryFunction(engine, [&] {
                    calls += "v";
                    return ZephGlobals::getInt(engine, 42);
                }));
    object->Put("toString", new NullaryFunction(engine, [&] {
                    calls += "s";
                    return new ZephTypeString(engine, "obj");
                }));

    EXPECT_EQ(object->ToNumber()->toNumValue(), 42);
    EXPECT_EQ(Text(object->ToString()), "obj");
    EXPECT_EQ(object->ToPrimitive(zeNone)->toNumValue(), 42);
    EXPECT_EQ(calls, "vsv");
    EXPECT_STREQ(object->getTypeName(), "object");

    // A Date without hint asks toString first.
    calls.clear();
    object->setClass(zcDate);
    EXPECT_EQ(Text(object->ToPrimitive(zeNone)), "obj");
    EXPECT_EQ(calls, "s");

    // valueOf giving an object falls back to toString.
    auto* other = new ZephTypeObject(engine, nullptr);
    // The object returns itself, which is not a primitive, so the text "7" from toString is used
    // and then converted to the number 7.
    other->Put("valueOf", new NullaryFunction(engine, [&] { return other; }));
    other->Put("toString", new NullaryFunction(engine, [&] { return new ZephTypeString(engine, "7"); }));
    EXPECT_EQ(other->toNumValue(), 7);

    // Neither gives a primitive: runtime error 4.
    auto* bare = new ZephTypeObject(engine, nullptr);
    // Without a prototype there is no inherited valueOf or toString to call, so the result is null
    // and the exception is set.
    EXPECT_EQ(bare->ToString(), nullptr);
    EXPECT_TRUE(ZephErrors::isException());
    ZephErrors::resetError();
    EXPECT_STREQ((new NullaryFunction(engine, [] { return nullptr; }))->getTypeName(), "function");
}

// The length column counts the units produced, not the characters of the source: the first row has
// fourteen characters and three units. In \377\400 the first escape takes three digits, while the
// second stops after 40, a space, and leaves its last 0 as a plain character.
TEST_F(ZephValues, DecodesStringLiterals) {
    const struct {
        const char* source;
        int32_t length;
        std::u16string units;
    } cases[] = {
        {"\\x41\\u0042\\101", 3, u"ABA"},
        {"\\q", 1, u"q"},
        {"\\v", 1, u"\v"},
        {"a\\tb\\n", 4, u"a\tb\n"},
        {"\\'\\\"\\\\", 3, u"'\"\\"},
        {"\\0", 1, std::u16string(1, u'\0')},
        {"\\377\\400", 3, u"\u00FF\u00200"},             // 4-7 take two digits at most
        {"\\u00G1", 1, std::u16string(1, char16_t(1))},  // a non-digit is skipped without shifting
        {"\xE9", 1, u"\u00E9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        ZephTypeString* string = ZephTypeString::sourceString2Unicode(engine, c.source, c.length);
        ASSERT_NE(string, nullptr);
        // The length is given explicitly because a decoded unit may be a NUL, which would
        // otherwise end the text early.
        EXPECT_EQ(std::u16string(string->getUnicode(), std::size_t(string->getLength())), c.units);
    }
    EXPECT_EQ(ZephTypeString::sourceString2Unicode(engine, "abc", 0), ZephGlobals::globalEmptyString);
    EXPECT_EQ(ZephTypeString::sourceString2Unicode(engine, nullptr, 3), ZephGlobals::globalEmptyString);
    // More or fewer units than the tokenizer counted: runtime error 18, nothing written beyond.
    EXPECT_EQ(ZephTypeString::sourceString2Unicode(engine, "abcd", 2), nullptr);
    EXPECT_TRUE(ZephErrors::isException());
    ZephErrors::resetError();
    EXPECT_EQ(ZephTypeString::sourceString2Unicode(engine, "ab", 3), nullptr);
    EXPECT_TRUE(ZephErrors::isException());
    ZephErrors::resetError();
}

TEST_F(ZephValues, StringsCompareConcatenateAndEscapeTheirEightBitForm) {
    char16_t* units = ZephMemory::allocUnicode(3);
    units[0] = 0x41;
    units[1] = 0x263A;
    units[2] = 0;
    auto* string = new ZephTypeString(engine, units, 3, false);
    // A unit above Latin-1 and a NUL are both written as six-character escapes. A raw NUL would
    // have ended the C string that Text reads, and the third unit would be lost unseen.
    EXPECT_EQ(Text(string), "A\\u263A\\u0000");

    auto* ab = new ZephTypeString(engine, "ab");
    auto* abc = new ZephTypeString(engine, "abc");
    auto* b = new ZephTypeString(engine, "b");
    // A string that is a prefix of another is the smaller one. Otherwise the first differing unit
    // decides, not the length, so abc comes before b.
    EXPECT_TRUE(ab->smallerThan(abc));
    EXPECT_FALSE(abc->smallerThan(ab));
    EXPECT_TRUE(abc->smallerThan(b));
    EXPECT_FALSE(ab->smallerThan(new ZephTypeString(engine, "ab")));
    EXPECT_TRUE(ab->equals(new ZephTypeString(engine, "ab")));
    EXPECT_FALSE(ab->equals(abc));

    // addStrings builds a new string and leaves its operands alone, while add changes ab itself
    // and returns it. Had the first call changed ab, the second would have left abbb. The
    // comparisons above need the old text, so they have to come before add.
    EXPECT_EQ(Text(ZephTypeString::addStrings(ab, b)), "abb");
    EXPECT_EQ(ZephTypeString::addStrings(ZephGlobals::globalEmptyString, ZephGlobals::globalEmptyString),
              ZephGlobals::globalEmptyString);
    EXPECT_EQ(ab->add(b), ab);
    EXPECT_EQ(Text(ab), "abb");

    // Shared and constant strings never change in place.
    ZephTypeString* joined = ZephGlobals::globalEmptyString->add(b);
    EXPECT_NE(joined, ZephGlobals::globalEmptyString);
    EXPECT_EQ(ZephGlobals::globalEmptyString->getLength(), 0);
    EXPECT_EQ(Text(joined), "b");
    EXPECT_EQ(Text(ZephGlobals::globalCommaString->add(b)), ",b");
    EXPECT_EQ(Text(ZephGlobals::globalCommaString), ",");
}

TEST_F(ZephValues, FactoriesHandOutSharedValues) {
    // Numbers, booleans, undefined and null are immediates: making, converting and combining
    // them puts nothing on the heap.
    const std::size_t before = ZephControl::getValueCount();
    ZephValue zero = ZephGlobals::getNumber(engine, -0.0);
    EXPECT_TRUE(std::signbit(zero->getNumber()));     // so 1 / it is -Infinity
    EXPECT_NE(ZephGlobals::getInt(engine, 0), zero);  // identity keeps the sign of a zero
    EXPECT_EQ(ZephGlobals::getInt(engine, 257), ZephGlobals::getNumber(engine, 257.0));
    EXPECT_EQ(ZephGlobals::getNumber(engine, 3.5), ZephGlobals::getNumber(engine, 3.5));
    EXPECT_NE(ZephGlobals::getNumber(engine, 3.5), ZephGlobals::getNumber(engine, 2.5));
    EXPECT_NE(ZephGlobals::getInt(engine, 1), ZephGlobals::globalTrue);
    EXPECT_NE(ZephGlobals::globalUndefined, ZephGlobals::globalNull);
    EXPECT_NE(ZephValue(), ZephGlobals::globalUndefined);  // empty is no value
    ZephValue sum = ZephGlobals::getNumber(engine, 1.5);
    // The sum grows by i and by 1 in each round and ends at 1.5 + 499500 + 1000 = 500501.5. It
    // stays below 1000003, so the remainder leaves it unchanged and the expected result is exact.
    for (int i = 0; i < 1000; ++i) {
        sum = ZephOperators::addAdd(engine, sum, ZephGlobals::getInt(engine, i));
        sum = ZephOperators::mulMod(engine, sum, ZephGlobals::getInt(engine, 1000003));
        sum = ZephOperators::addAdd(engine, sum, ZephGlobals::globalTrue->ToNumber());
        // Null counts as 0 in this comparison, and the sum is positive from the start.
        ASSERT_TRUE(ZephOperators::isXsmallerthanY(ZephGlobals::globalNull, sum) == 1);
    }
    EXPECT_EQ(sum->getNumber(), 1.5 + 999.0 * 1000.0 / 2.0 + 1000.0);
    EXPECT_EQ(ZephControl::getValueCount(), before);
    EXPECT_EQ(ZephGlobals::getNumber(engine, -kInf), ZephGlobals::globalNegInfinity);
    // Values compare by identity here, so two NaN values are equal although two NaN doubles are
    // not.
    EXPECT_EQ(ZephGlobals::getNumber(engine, kNaN), ZephGlobals::globalNAN);
    EXPECT_EQ(ZephGlobals::getString(engine, ""), ZephGlobals::globalEmptyString);
    EXPECT_EQ(ZephGlobals::getString(engine, static_cast<const char*>(nullptr)), ZephGlobals::globalEmptyString);
    // This is the smallest normal double, not the smallest positive one: 5e-324, printed in the
    // first test, is far below it.
    EXPECT_EQ(ZephGlobals::globalMin->getNumber(), 2.2250738585072014e-308);
    EXPECT_EQ(ZephGlobals::globalMax->getNumber(), 1.7976931348623157e308);
    EXPECT_TRUE(ZephGlobals::globalEmptyString->isConstant());

    ZephGlobals::setSystemLanguageCode(11);
    EXPECT_EQ(Text(ZephGlobals::getSystemLanguage()), "ja");
    ZephGlobals::setSystemLanguageCode(36);
    EXPECT_EQ(ZephGlobals::getSystemLanguage(), ZephGlobals::globalEmptyString);
    ZephGlobals::setSystemLanguageCode(50);
    EXPECT_EQ(ZephGlobals::getSystemLanguage(), ZephGlobals::globalEmptyString);
    // The language code is set through ZephGlobals and not on this test's engine, so the test puts
    // 0 there before it ends.
    ZephGlobals::setSystemLanguageCode(0);
}

TEST_F(ZephValues, SharedPrototypesHoldReadOnlyConstants) {
    ZephTypeObject* math = ZephGlobals::globalProtoMath;
    EXPECT_EQ(math->Get("PI")->toNumValue(), 3.141592653589793);
    // Writing to a read-only property raises nothing and is simply ignored, and Delete answers
    // false and leaves the property in place.
    math->Put("PI", ZephGlobals::getInt(engine, 3));
    EXPECT_EQ(math->Get("PI")->toNumValue(), 3.141592653589793);
    EXPECT_EQ(math->Delete("PI"), ZephGlobals::globalFalse);

    ZephTypeObject* navigator = ZephGlobals::globalProtoNavigator;
    EXPECT_EQ(Text(navigator->Get("appCodeName")), "Mozilla");
    // rfind with position 0 can match only at the start, so this is a prefix test; what follows
    // Linux is left open.
    EXPECT_EQ(Text(navigator->Get("platform")).rfind("Linux", 0), 0u);
    // A window's navigator inherits from the shared prototype; writing there changes nothing.
    auto* windowNavigator = new ZephTypeObject(engine, navigator);
    // The read-only property of the prototype also blocks the write on the inheriting object. If
    // Put had made an own property there, the next Get would find Other.
    windowNavigator->Put("platform", new ZephTypeString(engine, "Other"));
    EXPECT_EQ(Text(windowNavigator->Get("platform")).rfind("Linux", 0), 0u);
}
