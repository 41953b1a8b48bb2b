#include "net/url/Punycode.h"

#include "foundation/AsciiCase.h"

#include <climits>

namespace {

constexpr unsigned int kBase = 36;
constexpr unsigned int kTMin = 1;
constexpr unsigned int kTMax = 26;
constexpr unsigned int kSkew = 38;
constexpr unsigned int kDamp = 700;
constexpr unsigned int kInitialBias = 72;
constexpr unsigned int kInitialN = 0x80;
constexpr char kDelimiter = '-';
// Every count below is kept under this, so arithmetic on it cannot wrap.
constexpr unsigned int kMaxInt = UINT_MAX;

bool IsBasic(unsigned int cp) { return cp < 0x80; }
bool IsDelimiter(unsigned int cp) { return cp == static_cast<unsigned char>(kDelimiter); }

// The value of a digit character, or kBase when the character is no digit.
unsigned int DecodeDigit(unsigned char c) {
    if (IsAsciiDigit(c)) return c - '0' + 26;
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a';
    return kBase;
}

// Digits 0..25 are "a".."z" ("A".."Z" when upper), 26..35 are "0".."9".
char EncodeDigit(unsigned int d, bool upper) {
    if (d < 26) return static_cast<char>((upper ? 'A' : 'a') + d);
    return static_cast<char>('0' + (d - 26));
}

// A basic code point forced to the case its flag asks for.
char EncodeBasic(unsigned int cp, bool upper) {
    char c = static_cast<char>(cp);
    if (c >= 'a' && c <= 'z' && upper) return static_cast<char>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z' && !upper) return static_cast<char>(c - 'A' + 'a');
    return c;
}

}  // namespace

// The bias adaptation function, shared by both directions.
unsigned int adapt(unsigned int delta, unsigned int numPoints, bool firstTime) {
    delta = firstTime ? delta / kDamp : delta / 2;
    delta += delta / numPoints;
    unsigned int k = 0;
    while (delta > ((kBase - kTMin) * kTMax) / 2) {
        delta /= kBase - kTMin;
        k += kBase;
    }
    return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

punycode_status punycode_encode(unsigned int inputLength, const unsigned int* input, const unsigned char* caseFlags,
                                unsigned int* outputLength, char* output) {
    const unsigned int maxOut = *outputLength;
    unsigned int out = 0;

    for (unsigned int j = 0; j < inputLength; ++j) {
        if (!IsBasic(input[j])) continue;
        if (maxOut - out < 2) return punycode_big_output;
        output[out++] = caseFlags ? EncodeBasic(input[j], caseFlags[j] != 0) : static_cast<char>(input[j]);
    }
    const unsigned int basicCount = out;
    unsigned int handled = out;
    // A label of basic code points only still ends with the delimiter when it had any:
    // that is what tells a decoder where the basic part ends.
    if (basicCount > 0) output[out++] = kDelimiter;

    unsigned int n = kInitialN;
    unsigned int delta = 0;
    unsigned int bias = kInitialBias;
    while (handled < inputLength) {
        // The smallest code point not handled yet.
        unsigned int m = kMaxInt;
        for (unsigned int j = 0; j < inputLength; ++j) {
            if (input[j] >= n && input[j] < m) m = input[j];
        }
        if (m - n > (kMaxInt - delta) / (handled + 1)) return punycode_overflow;
        delta += (m - n) * (handled + 1);
        n = m;

        for (unsigned int j = 0; j < inputLength; ++j) {
            if (input[j] < n) {
                if (++delta == 0) return punycode_overflow;
            }
            if (input[j] != n) continue;
            // Write delta as a generalised variable-length integer.
            unsigned int q = delta;
            for (unsigned int k = kBase;; k += kBase) {
                if (out >= maxOut) return punycode_big_output;
                const unsigned int t = k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
                if (q < t) break;
                output[out++] = EncodeDigit(t + (q - t) % (kBase - t), false);
                q = (q - t) / (kBase - t);
            }
            output[out++] = EncodeDigit(q, caseFlags && caseFlags[j] != 0);
            bias = adapt(delta, handled + 1, handled == basicCount);
            delta = 0;
            ++handled;
        }
        ++delta;
        ++n;
    }
    *outputLength = out;
    return punycode_success;
}

punycode_status punycode_decode(unsigned int inputLength, const char* input, unsigned int* outputLength,
                                unsigned int* output, unsigned char* caseFlags) {
    const unsigned int maxOut = *outputLength;

    // Basic code points are those before the last delimiter (none when there is none).
    unsigned int b = 0;
    for (unsigned int j = 0; j < inputLength; ++j) {
        if (IsDelimiter(static_cast<unsigned char>(input[j]))) b = j;
    }
    if (b > maxOut) return punycode_big_output;
    unsigned int out = 0;
    for (unsigned int j = 0; j < b; ++j) {
        const unsigned char c = static_cast<unsigned char>(input[j]);
        if (!IsBasic(c)) return punycode_bad_input;
        if (caseFlags) caseFlags[out] = (c >= 'A' && c <= 'Z') ? 1 : 0;
        output[out++] = c;
    }

    unsigned int n = kInitialN;
    unsigned int i = 0;
    unsigned int bias = kInitialBias;
    for (unsigned int in = b > 0 ? b + 1 : 0; in < inputLength; ++out) {
        // Read one generalised variable-length integer into i.
        const unsigned int oldi = i;
        unsigned int w = 1;
        for (unsigned int k = kBase;; k += kBase) {
            if (in >= inputLength) return punycode_bad_input;
            const unsigned int digit = DecodeDigit(static_cast<unsigned char>(input[in++]));
            if (digit >= kBase) return punycode_bad_input;
            if (digit > (kMaxInt - i) / w) return punycode_overflow;
            i += digit * w;
            const unsigned int t = k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
            if (digit < t) break;
            if (w > kMaxInt / (kBase - t)) return punycode_overflow;
            w *= kBase - t;
        }
        bias = adapt(i - oldi, out + 1, oldi == 0);
        if (i / (out + 1) > kMaxInt - n) return punycode_overflow;
        n += i / (out + 1);
        i %= out + 1;
        // A decoded basic code point would have been written literally; refusing it keeps
        // the encoding unique.
        if (IsBasic(n) || n > 0x10FFFF) return punycode_bad_input;
        if (out >= maxOut) return punycode_big_output;

        if (caseFlags) {
            for (unsigned int j = out; j > i; --j) caseFlags[j] = caseFlags[j - 1];
            caseFlags[i] = (static_cast<unsigned char>(input[in - 1]) - 'A') < 26 ? 1 : 0;
        }
        for (unsigned int j = out; j > i; --j) output[j] = output[j - 1];
        output[i++] = n;
    }
    *outputLength = out;
    return punycode_success;
}
