/*
 * Implements the script-callable global functions and the two crypto functions as native function
 * objects. Such an object carries a number, mFunctionId, and its Call switches on that number to
 * reach the helper that does the work. Helpers signal failure by returning null with the error
 * held in ZephErrors, so conversions of script values are followed by an isError check before
 * their result is used. The text coders build their output in a local UTF-16 string and turn it
 * into an engine string at the end. Eval and execScript both hand their text to ZeEvaluator and
 * translate its completion record, but only eval changes the context's scope around the run.
 */
#include "zeph/ZephGlobalFunction.h"

#include "foundation/AsciiCase.h"
#include "foundation/cstringtools.h"
#include "platform/services/Crypto.h"
#include "zeph/ZeEvaluator.h"
#include "zeph/Zeph.h"
#include "zeph/ZephContext.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephList.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephNativeError.h"
#include "zeph/ZephNativeFunction.h"
#include "zeph/ZephNumberFunction.h"
#include "zeph/ZephObjectFunction.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephTypeNumber.h"
#include "zeph/ZephTypeString.h"

#include <cmath>
#include <cstring>
#include <string>
#include <string>
#include <vector>

namespace {

// kEncodeSet is kEncodeComponentSet plus the eleven units of kDecodeReservedSet, and the three
// must stay in step. encodeURI leaves "#" alone, so decodeURI has to leave "%23" alone too;
// otherwise an escaped delimiter would come back as a real one.
const char16_t kEncodeComponentSet[] = u"0123456789-_.!~*'()abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
const char16_t kEncodeSet[] = u"#;/?:@&=+$,0123456789-_.!~*'()abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
const char16_t kDecodeReservedSet[] = u"#;/?:@&=+$,";

// The terminator ends the search before it is compared, so a zero unit is in no set and the
// encoders write it as %00.
bool InSet(const char16_t* set, char16_t unit) {
    for (; *set; ++set) {
        if (*set == unit) return true;
    }
    return false;
}

bool IsHex(char16_t c) { return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Valid only for units that IsHex accepts. Setting bit 0x20 folds upper case to lower: 'A' (0x41)
// becomes 'a' (0x61), which gives 10.
int HexValue(char16_t c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

// Writes the high half first, in upper case: 0xE9 becomes "%E9". Only the low 8 bits of the
// argument count.
void AppendHexByte(std::u16string& out, unsigned byte) {
    static const char kDigits[] = "0123456789ABCDEF";
    out += u'%';
    out += char16_t(kDigits[(byte >> 4) & 15]);
    out += char16_t(kDigits[byte & 15]);
}

// An empty text is answered with the shared empty string, so no object is made. The units belong
// to a local string of the caller that is destroyed on return, so the new object must not go on
// pointing at them.
ZephValue MakeString(Zeph* engine, const std::u16string& text) {
    if (text.empty()) return ZephGlobals::globalEmptyString;
    auto* string = new ZephTypeString(engine, const_cast<char16_t*>(text.data()), int32_t(text.size()), true);
    if (!string) ZephErrors::messageRuntimeError(1);
    return string;
}

// Raises an error object made from the prototype in the given slot of this engine, so the error
// belongs to the window whose function was called. It returns null whether or not the object could
// be made, which lets callers write the throw and their own null return as one statement.
ZephValue ThrowError(Zeph* engine, int32_t slot, const char* name, const char* message) {
    ZephValue text = message ? ZephValue(ZephGlobals::getString(engine, message)) : ZephValue();
    ZephNativeError* error = ZephNativeError::createException(engine, engine->prototypes[size_t(slot)], text, name);
    if (error)
        ZephErrors::throwException(error);
    else
        ZephErrors::messageRuntimeError(1);
    return nullptr;
}

// The first argument's string (undefined when there is none); null after an error.
ZephTypeString* StringArgument(ZephList* arguments) {
    ZephValue value = arguments ? arguments->getValue(0) : ZephGlobals::globalUndefined;
    // The conversion can run script code when the argument is an object, so it may fail; a string
    // that came back alongside an error is dropped.
    ZephTypeString* text = value->ToString();
    return ZephErrors::isError() ? nullptr : text;
}

// The text of a value for parseInt and parseFloat, from its first unit that is no white space
// or line terminator on.
std::string LeadingNumberText(ZephValue input) {
    ZephTypeString* string = input->ToString();
    // An empty text can also be a proper result, for input made of blanks alone. Callers therefore
    // have to ask isError and cannot take emptiness as the sign of failure.
    if (!string || ZephErrors::isError()) return {};
    const char16_t* units = string->getUnicode();
    int32_t from = 0;
    while (from < string->getLength() && ZephTypeNumber::isSpaceUnit(units[from])) ++from;
    return ZephTypeNumber::unitsToNumberText(units, from, string->getLength());
}

ZephValue ParseInt(ZephList* arguments) {
    int32_t radix = 0;
    if (arguments && arguments->getCount() > 1) {
        radix = arguments->getValue(1)->ToInt32();
        if (ZephErrors::isError()) return nullptr;
        // Zero stands for a radix that was not given and is settled from the text further down.
        // Others outside 2 to 36 give NaN at once: 1 and 37 do, while 36 still works because 'z'
        // counts as 35.
        if (radix != 0 && (radix < 2 || radix > 36)) return ZephGlobals::globalNAN;
    }
    ZephValue input = arguments ? arguments->getValue(0) : ZephGlobals::globalUndefined;
    const std::string text = LeadingNumberText(input);
    if (ZephErrors::isError()) return nullptr;
    const char* p = text.c_str();
    bool negative = false;
    // The sign is stepped over before the prefix test, so "-0x1F" is still recognised as
    // hexadecimal and gives -31.
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    const bool hexPrefix = p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
    // Without a radix the text decides: "12" is decimal, "0x1F" hexadecimal, and another leading
    // zero means octal, so "010" gives 8 and "08" gives 0 because 8 is no octal digit.
    if (radix == 0) radix = p[0] != '0' ? 10 : hexPrefix ? 16 : 8;
    // The prefix is also skipped when the script itself asked for radix 16. With radix 10 it
    // stays, so "0x1F" reads the zero and stops at the x.
    if (radix == 16 && hexPrefix) p += 2;
    double value = 0;
    bool any = false;
    const char* digitsStart = p;
    for (;; ++p) {
        const char c = *p;
        // 99 is above any allowed radix, so a character that is neither digit nor letter ends the
        // loop, and so does the terminating zero.
        int digit = 99;
        if (IsAsciiDigit(c))
            digit = c - '0';
        else if (c >= 'a' && c <= 'z')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'Z')
            digit = c - 'A' + 10;
        if (digit >= radix) break;
        // For "1F" in radix 16 the value goes 0, then 0 * 16 + 1 = 1, then 1 * 16 + 15 = 31.
        value = value * radix + digit;
        any = true;
    }
    // Tells "0", which is a number, from a text without a single digit, such as "0x" once its
    // prefix is skipped.
    if (!any) return ZephGlobals::globalNAN;
    // Decimal digits are read again as one literal, correctly rounded; summing them rounds at
    // every step past 2^53.
    if (radix == 10) value = ZephTypeNumber::textToNumber(digitsStart, std::size_t(p - digitsStart));
    // The sign is applied to the finished double, so "-0" yields negative zero.
    return ZephValue::number(negative ? -value : value);
}

ZephValue ParseFloat(ZephList* arguments) {
    ZephValue input = arguments ? arguments->getValue(0) : ZephGlobals::globalUndefined;
    const std::string text = LeadingNumberText(input);
    // The conversion's failure shows up only here, since the text is empty in that case and would
    // otherwise be parsed as if the script had passed it.
    if (ZephErrors::isError()) return nullptr;
    return ZephValue::number(ZephTypeNumber::parseFloatPrefix(text.c_str()));
}

ZephValue Escape(Zeph* engine, ZephList* arguments) {
    ZephTypeString* input = StringArgument(arguments);
    if (!input) return nullptr;
    if (input->getLength() == 0) return input;
    const char16_t* units = input->getUnicode();
    std::u16string out;
    static const char kDigits[] = "0123456789ABCDEF";
    for (int32_t i = 0; i < input->getLength(); ++i) {
        const char16_t c = units[i];
        // The ranges cover '@' to 'Z', 'a' to 'z' and '-' to '9', the last of which takes in '.'
        // and '/'. These and '*', '+' and '_' pass unchanged.
        if ((c >= 0x40 && c <= 0x5A) || (c >= 0x61 && c <= 0x7A) || (c >= 0x2D && c <= 0x39) || c == '*' || c == '+' ||
            c == '_') {
            out += c;
        } else if (c < 256) {
            AppendHexByte(out, c);
        } else {
            // Units from 256 up need four hex digits, taken from the top: U+20AC becomes "%u20AC".
            // Surrogate halves are written one by one, and Unescape rebuilds them the same way.
            out += u"%u";
            for (int shift = 12; shift >= 0; shift -= 4) out += char16_t(kDigits[(c >> shift) & 15]);
        }
    }
    return MakeString(engine, out);
}

ZephValue Unescape(Zeph* engine, ZephList* arguments) {
    ZephTypeString* input = StringArgument(arguments);
    if (!input) return nullptr;
    const int32_t length = input->getLength();
    if (length == 0) return input;
    const char16_t* u = input->getUnicode();
    std::u16string out;
    for (int32_t k = 0; k < length; ++k) {
        char16_t c = u[k];
        if (c == '%') {
            // The long form takes six units, so it can start no later than length - 6; for shorter
            // texts that bound is negative and the test fails before anything is read. A '%' that
            // fits neither form is kept as plain text, so unescape, unlike the URI decoders,
            // raises no error for it.
            if (k <= length - 6 && u[k + 1] == 'u' && IsHex(u[k + 2]) && IsHex(u[k + 3]) && IsHex(u[k + 4]) &&
                IsHex(u[k + 5])) {
                c = char16_t((HexValue(u[k + 2]) << 12) | (HexValue(u[k + 3]) << 8) | (HexValue(u[k + 4]) << 4) |
                             HexValue(u[k + 5]));
                // Leaves k on the last unit of the escape; the loop's own step moves past it. The
                // short form below does the same with 2.
                k += 5;
            } else if (k <= length - 3 && IsHex(u[k + 1]) && IsHex(u[k + 2])) {
                c = char16_t((HexValue(u[k + 1]) << 4) | HexValue(u[k + 2]));
                k += 2;
            }
        }
        out += c;
    }
    return MakeString(engine, out);
}

// Writes each unit outside the given set as the percent-escaped bytes of its UTF-8 form, joining
// surrogate pairs first. The set is the only difference between encodeURI and encodeURIComponent.
ZephValue EncodeURI(Zeph* engine, ZephList* arguments, const char16_t* unescaped) {
    ZephTypeString* input = StringArgument(arguments);
    if (!input) return nullptr;
    const int32_t length = input->getLength();
    const char16_t* u = input->getUnicode();
    std::u16string out;
    for (int32_t k = 0; k < length; ++k) {
        const char16_t c = u[k];
        if (InSet(unescaped, c)) {
            out += c;
            continue;
        }
        uint32_t point = c;
        // A low half met here has no high half before it, since a proper pair is consumed whole
        // below. Lone halves have no UTF-8 form and raise a URIError.
        if (c >= 0xDC00 && c <= 0xDFFF) return ThrowError(engine, kProtoURIError, nullptr, nullptr);
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (k + 1 >= length || u[k + 1] < 0xDC00 || u[k + 1] > 0xDFFF)
                return ThrowError(engine, kProtoURIError, nullptr, nullptr);
            // The increment consumes the low half, so the loop does not see it again. For D83D
            // DE00: 0x3D * 0x400 + 0x200 + 0x10000 = 0x1F600.
            point = (c - 0xD800u) * 0x400 + (u[++k] - 0xDC00u) + 0x10000;
        }
        if (point < 0x80) {
            AppendHexByte(out, point);
        } else if (point < 0x800) {
            AppendHexByte(out, 0xC0 | (point >> 6));
            AppendHexByte(out, 0x80 | (point & 0x3F));
        } else if (point < 0x10000) {
            // The lead byte carries the top 4 bits and each following byte 6 more. U+20AC gives
            // E2, 82 and AC, written "%E2%82%AC".
            AppendHexByte(out, 0xE0 | (point >> 12));
            AppendHexByte(out, 0x80 | ((point >> 6) & 0x3F));
            AppendHexByte(out, 0x80 | (point & 0x3F));
        } else {
            AppendHexByte(out, 0xF0 | (point >> 18));
            AppendHexByte(out, 0x80 | ((point >> 12) & 0x3F));
            AppendHexByte(out, 0x80 | ((point >> 6) & 0x3F));
            AppendHexByte(out, 0x80 | (point & 0x3F));
        }
    }
    return MakeString(engine, out);
}

// Reads runs of percent escapes as UTF-8 and writes UTF-16. With a reserved set, an escape that
// stands for one of its units is left as it was; null means that everything is decoded. Malformed
// input raises a URIError and the output so far is dropped.
ZephValue DecodeURI(Zeph* engine, ZephList* arguments, const char16_t* reserved) {
    ZephTypeString* input = StringArgument(arguments);
    if (!input) return nullptr;
    const int32_t length = input->getLength();
    const char16_t* u = input->getUnicode();
    std::u16string out;
    // Reads one "%XX" at k without moving k. The bound comes first, so a position past the end of
    // the text is refused before a unit is read.
    auto byteAt = [&](int32_t k, int& byte) {
        if (k + 2 >= length) return false;
        if (u[k] != '%' || !IsHex(u[k + 1]) || !IsHex(u[k + 2])) return false;
        byte = (HexValue(u[k + 1]) << 4) | HexValue(u[k + 2]);
        return true;
    };
    for (int32_t k = 0; k < length; ++k) {
        if (u[k] != '%') {
            out += u[k];
            continue;
        }
        const int32_t start = k;
        int b = 0;
        if (!byteAt(k, b)) return ThrowError(engine, kProtoURIError, nullptr, nullptr);
        k += 2;
        if (b < 0x80) {
            if (reserved && InSet(reserved, char16_t(b)))
                out.append(u + start, 3);
            else
                out += char16_t(b);
            continue;
        }
        int n = 0;
        while (n < 8 && (b & (0x80 >> n))) ++n;
        // One leading bit marks a continuation byte, which cannot start a character, and UTF-8 has
        // no sequences longer than four bytes.
        if (n == 1 || n > 4) return ThrowError(engine, kProtoURIError, nullptr, nullptr);
        // Keeps the payload bits of the lead byte. For E2, n is 3 and the mask 0x0F, which leaves
        // 2; the bytes 82 and AC then make 0x82 and 0x20AC.
        uint32_t point = uint32_t(b) & ((1u << (7 - n)) - 1);
        for (int j = 1; j < n; ++j) {
            int next = 0;
            // k stands on the last hex digit of the previous escape, so the next one must start at
            // k + 1 with no gap, and its top two bits must be 10.
            if (!byteAt(k + 1, next) || (next & 0xC0) != 0x80)
                return ThrowError(engine, kProtoURIError, nullptr, nullptr);
            k += 3;
            point = (point << 6) | uint32_t(next & 0x3F);
        }
        // An overlong form (%C0%AF for "/") would slip a character past the reserved set and
        // past anyone checking the escaped text; surrogates are not characters.
        static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < kLeast[n] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return ThrowError(engine, kProtoURIError, nullptr, nullptr);
        if (point > 0xFFFF) {
            // UTF-16 needs a pair above U+FFFF: 0x1F600 gives D83D and DE00. The low half can be
            // taken from point itself, because subtracting 0x10000 does not change the low ten
            // bits.
            out += char16_t(0xD800 + ((point - 0x10000) >> 10));
            out += char16_t(0xDC00 + (point & 0x3FF));
        } else if (reserved && InSet(reserved, char16_t(point))) {
            out.append(u + start, size_t(3 * n));
        } else {
            out += char16_t(point);
        }
    }
    return MakeString(engine, out);
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each unit is taken by its low 8 bits; no line breaks.
ZephValue Btoa(Zeph* engine, ZephTypeString* input) {
    const char16_t* u = input->getUnicode();
    const int32_t length = input->getLength();
    std::u16string out;
    // Four characters for every started group of three: lengths 1 to 3 reserve 4, length 4
    // reserves 8.
    out.reserve(size_t(length + 2) / 3 * 4);
    for (int32_t i = 0; i < length; i += 3) {
        const uint32_t a = u[i] & 0xFF;
        // Missing units of the last group count as zero, and '=' takes the place of the characters
        // that would hold nothing but this filler. "M" (0x4D) gives the indices 19 and 16, hence
        // "TQ==".
        const uint32_t b = i + 1 < length ? u[i + 1] & 0xFF : 0;
        const uint32_t c = i + 2 < length ? u[i + 2] & 0xFF : 0;
        const uint32_t triple = (a << 16) | (b << 8) | c;
        out += char16_t(kBase64[(triple >> 18) & 63]);
        out += char16_t(kBase64[(triple >> 12) & 63]);
        out += i + 1 < length ? char16_t(kBase64[(triple >> 6) & 63]) : u'=';
        out += i + 2 < length ? char16_t(kBase64[triple & 63]) : u'=';
    }
    return MakeString(engine, out);
}

// Blanks are skipped and the padding may be left out; any other character outside the
// alphabet, misplaced padding or a length that cannot be Base64 is an error.
ZephValue Atob(Zeph* engine, ZephTypeString* input) {
    const char16_t* u = input->getUnicode();
    std::u16string text;
    for (int32_t i = 0; i < input->getLength(); ++i) {
        const char16_t c = u[i];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\f' && c != '\r') text += c;
    }
    // Padding is taken off only when it completes a group of four, and at most two signs of it. An
    // '=' left after that is outside the alphabet, so the loop below refuses it.
    if (text.size() % 4 == 0 && !text.empty() && text.back() == '=') {
        text.pop_back();
        if (text.back() == '=') text.pop_back();
    }
    auto invalid = [&] {
        return ThrowError(engine, kProtoError, "InvalidCharacterError",
                          "The string to be decoded is not correctly encoded.");
    };
    // One character left over holds 6 bits, too few for a byte.
    if (text.size() % 4 == 1) return invalid();
    std::u16string out;
    uint32_t bits = 0;
    int count = 0;
    for (char16_t c : text) {
        // strchr also finds the terminator, so a zero unit has to be ruled out first, and the
        // bound keeps larger units from being cut down to a char that might match.
        const char* at = c < 128 && c ? std::strchr(kBase64, char(c)) : nullptr;
        if (!at) return invalid();
        bits = (bits << 6) | uint32_t(at - kBase64);
        count += 6;
        if (count >= 8) {
            count -= 8;
            // Emits a byte as soon as 8 bits are waiting. "TQ" makes 19 * 64 + 16 = 1232 in 12
            // bits, and 1232 >> 4 is 77, 'M'; the 4 bits left over are dropped. Older bits pushed
            // out of the top of bits have been emitted already.
            out += char16_t((bits >> count) & 0xFF);
        }
    }
    return MakeString(engine, out);
}

// Runs the text as eval code in the current context; abrupt endings other than a throw are
// runtime error 34.
bool RunScriptText(Zeph* engine, ZephTypeString* code) {
    ZephTypeCompletion* record = ZeEvaluator::runEvalCode(*engine, code);
    if (ZephErrors::isError() || !record) return false;
    if (record->getKind() == cpThrow) {
        // The evaluator reports an uncaught throw as a completion record, so it is raised again
        // here for the calling script to catch.
        ZephErrors::throwException(record->getValue());
        return false;
    }
    if (record->getKind() != cpNormal) {
        ZephErrors::throwRuntimeError(34);
        return false;
    }
    return true;
}

void AddGlobalNames(Zeph& e, ZephTypeObject* holder) {
    constexpr ZephMethodRow kFunctions[] = {
        {"parseInt", ZephGlobalFunction::kParseInt, 2},
        {"parseFloat", ZephGlobalFunction::kParseFloat, 1},
        {"escape", ZephGlobalFunction::kEscape, 1},
        {"unescape", ZephGlobalFunction::kUnescape, 1},
        {"isNaN", ZephGlobalFunction::kIsNaN, 1},
        {"isFinite", ZephGlobalFunction::kIsFinite, 1},
        {"decodeURI", ZephGlobalFunction::kDecodeURI, 1},
        {"decodeURIComponent", ZephGlobalFunction::kDecodeURIComponent, 1},
        {"encodeURI", ZephGlobalFunction::kEncodeURI, 1},
        {"encodeURIComponent", ZephGlobalFunction::kEncodeURIComponent, 1},
    };
    ZephWorld::putMethods<ZephGlobalFunction>(e, holder, kFunctions, prDontEnum);
    ZephMathFunction::createMathObject(&e, holder);
}

}  // namespace

ZephGlobalFunction::ZephGlobalFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity)
    : ZephFunction(engine, name, nullptr, arity), mFunctionId(functionId) {}

ZephWorldFamily ZephGlobalFunction::family() { return ZephWorldFamily{"Global", -1, nullptr, nullptr, AddGlobalNames}; }

void ZephGlobalFunction::createLibraryExtras(Zeph* engine, ZephTypeObject* holder) {
    holder->Put("execScript", new ZephGlobalFunction(engine, "execScript", kExecScript, 1), prDontEnum, false);
    holder->Put("atob", new ZephGlobalFunction(engine, "atob", kAtob, 1), prDontEnum, false);
    holder->Put("btoa", new ZephGlobalFunction(engine, "btoa", kBtoa, 1), prDontEnum, false);
    holder->Put("toString", new ZephObjectFunction(engine, "toString", ZephObjectFunction::kToString, 0), prDontEnum,
                false);
    // toSource shares the number of toString, so both give the same answer; only the function's
    // name differs.
    holder->Put("toSource", new ZephObjectFunction(engine, "toSource", ZephObjectFunction::kToString, 0), prDontEnum,
                false);
    holder->Put("valueOf", new ZephObjectFunction(engine, "valueOf", ZephObjectFunction::kValueOf, 0), prDontEnum,
                false);
    const struct {
        const char* name;
        int32_t id;
    } kIdentification[] = {
        {"ScriptEngine", kScriptEngine},
        {"ScriptEngineBuildVersion", kScriptEngineBuildVersion},
        {"ScriptEngineMajorVersion", kScriptEngineMajorVersion},
        {"ScriptEngineMinorVersion", kScriptEngineMinorVersion},
        {"CollectGarbage", kCollectGarbage},
    };
    for (const auto& f : kIdentification)
        holder->Put(f.name, new ZephGlobalFunction(engine, f.name, f.id, 0), kConstantAttributes, false);
}

ZephValue ZephGlobalFunction::Call(ZephList* arguments, ZephTypeObject*, ZephTypeObject* scope) {
    // Script can call back into native functions without limit, so the stack is tested before any
    // work is started.
    if (ZephErrors::isStackTooLow()) return nullptr;
    Zeph* engine = getEngine();
    const int32_t count = arguments ? arguments->getCount() : 0;
    switch (mFunctionId) {
        case kEval: return hostFnEval(engine, arguments, scope);
        case kParseInt: return ParseInt(arguments);
        case kParseFloat: return ParseFloat(arguments);
        case kEscape: return Escape(engine, arguments);
        case kUnescape: return Unescape(engine, arguments);
        case kIsNaN:
        case kIsFinite: {
            // Without an argument the value is undefined, which converts to NaN: isNaN() is true
            // and isFinite() false.
            ZephValue value = (count ? arguments->getValue(0) : ZephGlobals::globalUndefined)->ToNumber();
            if (!value || ZephErrors::isError()) return nullptr;
            const double x = value.getNumber();
            const bool yes = mFunctionId == kIsNaN ? std::isnan(x) : std::isfinite(x);
            return ZephValue::boolean(yes);
        }
        case kDecodeURI: return DecodeURI(engine, arguments, kDecodeReservedSet);
        case kDecodeURIComponent: return DecodeURI(engine, arguments, nullptr);
        case kEncodeURI: return EncodeURI(engine, arguments, kEncodeSet);
        case kEncodeURIComponent: return EncodeURI(engine, arguments, kEncodeComponentSet);
        case kAtob:
        case kBtoa: {
            // A call without arguments answers undefined; going on would convert undefined to the
            // text "undefined" and code that.
            if (count < 1) return ZephGlobals::globalUndefined;
            ZephTypeString* input = StringArgument(arguments);
            if (!input) return nullptr;
            if (input->getLength() == 0) return ZephGlobals::globalEmptyString;
            return mFunctionId == kAtob ? Atob(engine, input) : Btoa(engine, input);
        }
        case kExecScript: {
            if (count >= 2) {
                char* language = arguments->getValue(1)->toCharArray();
                if (!language || ZephErrors::isError()) {
                    ZephMemory::freeChar(language);
                    return nullptr;
                }
                // A request for the other script language is ignored without an error, and the
                // code argument is not even converted. Any other language name is run like a call
                // that names none.
                const bool other = stricmp(language, "vbs") == 0 || stricmp(language, "vbscript") == 0;
                ZephMemory::freeChar(language);
                if (other) return ZephGlobals::globalUndefined;
            }
            ZephTypeString* code = StringArgument(arguments);
            if (!code || !RunScriptText(engine, code)) return nullptr;
            return ZephGlobals::globalUndefined;
        }
        case kDebug: {
            if (!arguments) return ZephGlobals::globalUndefined;
            std::string text = "[debug] ";
            for (int32_t i = 0; i < count; ++i) {
                char* part = arguments->getValue(i)->toCharArray();
                if (!part || ZephErrors::isError()) {
                    // The parts are C strings owned by this loop, so they are freed on the failing
                    // path as well as after being appended.
                    ZephMemory::freeChar(part);
                    return nullptr;
                }
                text += part;
                ZephMemory::freeChar(part);
            }
            text += '\n';
            // The block points into the local text, which is gone once this case returns. A
            // receiver that wants to keep the message has to copy it during the broadcast.
            ZephConsoleOutputMessage block{-1, text.c_str()};
            ZephControl::BroadcastMessage(kZephMsgConsoleOutput, &block);
            return ZephGlobals::globalUndefined;
        }
        case kScriptEngine: return ZephGlobals::getString(engine, "Zeph");
        case kScriptEngineBuildVersion: return ZephGlobals::getString(engine, "Release 189 (2006-05-21)");
        case kScriptEngineMajorVersion: return ZephValue::number(3);
        case kScriptEngineMinorVersion: return ZephValue::number(23);
        // Only raises a flag. Nothing is collected inside this call, while the script still holds
        // its values.
        case kCollectGarbage: ZephControl::gcRequested = true; return ZephGlobals::globalUndefined;
        case kFalse: return ZephGlobals::globalFalse;
        case kNothing: return ZephGlobals::globalUndefined;
        case kTrue: return ZephGlobals::globalTrue;
        case kZero: return ZephValue::number(0);
        // A number without a case warns and answers undefined, so the calling script goes on.
        default: ZephErrors::messageRuntimeWarning(7, "Unknown Global function"); return ZephGlobals::globalUndefined;
    }
}

ZephCryptoFunction::ZephCryptoFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity)
    : ZephFunction(engine, name, nullptr, arity), mFunctionId(functionId) {}

void ZephCryptoFunction::addCryptoFunctions(ZephTypeObject* crypto) {
    Zeph* engine = crypto->getEngine();
    crypto->Put("random", new ZephCryptoFunction(engine, "random", kRandom, 1), prReadOnly | prDontEnum, false);
    crypto->Put("signText", new ZephCryptoFunction(engine, "signText", kSignText, 0), prReadOnly | prDontEnum, false);
}

ZephValue ZephCryptoFunction::Call(ZephList* arguments, ZephTypeObject*, ZephTypeObject*) {
    if (ZephErrors::isStackTooLow()) return nullptr;
    // These functions sit on a prototype made in the hidden shared engine, so getEngine would name
    // that engine. The active document is preferred so that results are made in the engine of the
    // running script.
    Zeph* engine = ZephControl::activeDocument ? ZephControl::activeDocument : getEngine();
    switch (mFunctionId) {
        case kRandom: {
            if (!arguments || arguments->getCount() < 1) return ZephGlobals::globalUndefined;
            const int32_t count = arguments->getValue(0)->ToInt32();
            if (ZephErrors::isError()) return nullptr;
            if (count < 1) return ZephGlobals::globalEmptyString;
            std::vector<unsigned char> bytes(static_cast<size_t>(count));
            char16_t* units = ZephMemory::allocUnicode(count);
            // Both failures share one exit: the units are freed and an error is raised, so a
            // script does not receive a string that lacks its random content.
            if (!units || !CryptoRandomBytes(bytes.data(), bytes.size())) {
                ZephMemory::freeUnicode(units);
                ZephErrors::messageRuntimeError(1);
                return nullptr;
            }
            // One byte per unit, so each unit lies between 0 and 255.
            for (int32_t i = 0; i < count; ++i) units[i] = bytes[size_t(i)];
            // getString takes the units over, so they must not be freed here.
            return ZephGlobals::getString(engine, units, count);
        }
        case kSignText: return ZephGlobals::getString(engine, "error:internalError");
        default: ZephErrors::messageRuntimeWarning(7, "Unknown Crypto function"); return ZephGlobals::globalUndefined;
    }
}

ZephValue ZephGlobalFunction::callEvalIndirectly(ZephTypeObject* function, ZephList* arguments) {
    auto* global = dynamic_cast<ZephGlobalFunction*>(function);
    // Null is the answer for a function that is not eval. A real eval that ends without a value is
    // therefore turned into undefined below, so that the two stay apart.
    if (!global || global->mFunctionId != kEval) return nullptr;
    if (ZephErrors::isStackTooLow()) return nullptr;
    ZephValue result = hostFnEval(global->getEngine(), arguments, nullptr, true);
    if (ZephErrors::isError()) return nullptr;
    return result ? result : ZephGlobals::globalUndefined;
}

ZephValue ZephGlobalFunction::hostFnEval(Zeph* engine, ZephList* arguments, ZephTypeObject* scope, bool global) {
    if (!arguments || arguments->getCount() < 1) return ZephGlobals::globalUndefined;
    ZephValue code = arguments->getValue(0);
    // Only strings are run; any other value comes straight back, so eval(5) is 5.
    if (code->getType() != zeString) return code;
    ZephContext* context = ZephContexts::context;
    if (!context) return ZephGlobals::globalUndefined;
    // The calling function's locals, by name, before the variable object may change below.
    if (!ZephNativeFunction::spillCurrentCall()) return nullptr;
    // Eval called on another window's function, or indirectly, runs in that window's global scope.
    const bool foreign = global || context->getEngine() != engine;
    ZephTypeObject* previousVariables = nullptr;
    if (foreign) {
        // Both changes are needed: the variable object decides where declarations land, the scope
        // chain where names are looked up. The old object is kept for the way back.
        previousVariables = context->setVariableObject(engine->globalObject);
        context->pushScope(engine->globalObject);
    }
    // Pushed after the global object, so its names are found first.
    if (scope) context->pushScope(scope);
    // ECMAScript lets variables declared by eval code be deleted, so they are declared with no
    // attribute bits set.
    const int32_t previousBits = context->setVariableAttribute(0);

    ZephTypeCompletion* record = ZeEvaluator::runEvalCode(*engine, code.asString());

    // Undone in reverse order and before the outcome is looked at, so code that failed or threw
    // leaves the context as it was. An early return between the changes and this point would leave
    // the caller in the wrong scope.
    context->setVariableAttribute(previousBits);
    if (scope) context->popScope();
    if (foreign) {
        context->popScope();
        context->setVariableObject(previousVariables);
    }
    if (ZephErrors::isError() || !record) return ZephErrors::isError() ? nullptr : ZephGlobals::globalUndefined;
    switch (record->getKind()) {
        case cpNormal: return record->getValue() ? record->getValue() : ZephGlobals::globalUndefined;
        case cpThrow: ZephErrors::throwException(record->getValue()); return nullptr;
        // A break, continue or return that leaves the eval code has nothing to act on and becomes
        // runtime error 34.
        default: ZephErrors::throwRuntimeError(34); return nullptr;
    }
}
