// The Unicode forms: UTF-8, UTF-16 in both byte orders and UTF-7.

#include "foundation/AsciiCase.h"
#include "foundation/UnicodeText.h"
#include "foundation/encodings/CharsetConverters.h"
#include "foundation/encodings/EncodingCodes.h"
#include "platform/text/UTF.h"

namespace {

// The UTF-16 decoders honour a byte-order mark at the very start of the input: FE FF reads
// big-endian and FF FE little-endian from there on, whatever the name said. (Skipping the
// mark but keeping the named order garbles a file whose first chunk was a single byte, as
// the byte-order guess then never saw the mark.)
void TakeByteOrderMark(DecodeStep& step) {
    if (step.readPos != 0 || step.inputLength < 2) {
        return;
    }
    if (step.input[0] == 0xFE && step.input[1] == 0xFF) {
        step.format = kFormatUTF16BigEndian;
        step.readPos = 2;
    } else if (step.input[0] == 0xFF && step.input[1] == 0xFE) {
        step.format = kFormatUTF16LittleEndian;
        step.readPos = 2;
    }
}

void DecodeUTF16(DecodeStep& step, bool swap) {
    const UInt8* in = step.input;
    long pos = step.readPos;
    UniChar* out = step.text + step.textLength;
    // Units are assembled from bytes, so the input needs no alignment.
    const bool bigEndian = (std::endian::native == std::endian::big) != swap;
    while (step.inputLength - pos >= 2) {
        *out++ = bigEndian ? UniChar(in[pos] << 8 | in[pos + 1]) : UniChar(in[pos + 1] << 8 | in[pos]);
        pos += 2;
    }
    step.readPos = pos;
    step.textLength = out - step.text;
}

long EncodeUTF16(EncodeStep& step, bool swap) {
    const bool bigEndian = (std::endian::native == std::endian::big) != swap;
    long written = 0;
    for (long i = step.first; i <= step.last && step.outputSize - written >= 2; ++i) {
        const UniChar unit = step.text[i];
        step.output[written++] = bigEndian ? UInt8(unit >> 8) : UInt8(unit);
        step.output[written++] = bigEndian ? UInt8(unit) : UInt8(unit >> 8);
    }
    return written;
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of a base64 character, or -1.
int Base64Value(UInt8 c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (IsAsciiDigit(c)) return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// UTF-7 carry state: 0 outside a base64 run. Inside a run it is non-zero: bits 16 to 23 hold
// the phase (units of the current group of three completed, 0 to 2) and the low 16 bits the
// bits left over from the last base64 character.
constexpr UInt32 kRunEntered = 0x10000000;
constexpr UInt32 kRunSaved = 0x01000000;

}  // namespace

// ---- UTF-8 ----

void UTF8_to_Unicode(DecodeStep& step) {
    const UInt8* in = step.input;
    const long end = step.inputLength;
    long pos = step.readPos;
    UniChar* out = step.text + step.textLength;
    if (pos == 0 && end >= 3 && in[0] == 0xEF && in[1] == 0xBB && in[2] == 0xBF) {
        pos = 3;
    }
    while (pos < end) {
        // ASCII, most of a page's bytes, is taken as it is (a NUL dropped, as below).
        if (in[pos] < 0x80) {
            if (in[pos] != 0) *out++ = in[pos];
            ++pos;
            continue;
        }
        const UTF8Char ch = ReadUTF8Char(in + pos, size_t(end - pos));
        if (ch.kind == UTF8Char::kIncomplete) {
            break;  // a sequence whole so far waits for the rest of it
        }
        pos += ch.length;
        // Undecodable bytes (stray continuations, over-long forms, encoded surrogates, values
        // past U+10FFFF) are dropped one at a time: they never stand for other characters.
        if (ch.kind != UTF8Char::kValid) {
            continue;
        }
        const UInt32 code = ch.codePoint;
        if (code >= 0x10000) {
            // Characters beyond the Basic Multilingual Plane are kept as a surrogate pair.
            *out++ = UniChar(0xD800 + ((code - 0x10000) >> 10));
            *out++ = UniChar(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else if (code != 0 && code != kSoftHyphen && code != 0xFFFE && code != 0xFFFF && code != 0xFEFF) {
            *out++ = UniChar(code);
        }
    }
    step.readPos = pos;
    step.textLength = out - step.text;
}

long Unicode_to_UTF8(EncodeStep& step) {
    UInt8* out = step.output;
    const long size = step.outputSize;
    long written = 0;
    for (long i = step.first; i <= step.last; ++i) {
        const UniChar unit = step.text[i];
        UInt32 code = unit;
        bool pair = false;
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            // A surrogate pair is one four-byte character; a lone surrogate has no UTF-8 form.
            if (unit <= 0xDBFF && i < step.last && step.text[i + 1] >= 0xDC00 && step.text[i + 1] <= 0xDFFF) {
                code = 0x10000 + (UInt32(unit - 0xD800) << 10) + (step.text[i + 1] - 0xDC00);
                pair = true;
            } else {
                if (size - written < 1) break;
                out[written++] = '?';
                step.replaced = true;
                continue;
            }
        }
        unsigned char bytes[4];
        const int length = UnicodeText::CodePointToUTF8(code, bytes);
        if (size - written < length) break;
        for (int b = 0; b < length; ++b) out[written++] = bytes[b];
        if (pair) ++i;
    }
    return written;
}

// ---- UTF-16 ----

void UTF16_to_Unicode(DecodeStep& step) {
    TakeByteOrderMark(step);
    DecodeUTF16(step, step.format == kFormatUTF16Inverse);
}

void UTF16Inv_to_Unicode(DecodeStep& step) {
    TakeByteOrderMark(step);
    DecodeUTF16(step, step.format == kFormatUTF16Inverse);
}

long Unicode_to_UTF16(EncodeStep& step) { return EncodeUTF16(step, false); }

long Unicode_to_UTF16Inv(EncodeStep& step) { return EncodeUTF16(step, true); }

// ---- UTF-7 ----

// Continues a base64 run at the read position. Returns false when it has to wait for more
// bytes (the state is then saved in the carry); true when the run has ended.
static bool DecodeB64Sequence(DecodeStep& step, UniChar*& out) {
    const UInt8* in = step.input;
    const long end = step.inputLength;
    long pos = step.readPos;
    UInt32 phase = (step.carry >> 16) & 0xFF;
    UInt32 bits = step.carry & 0xFFFF;
    if (step.carry == kRunEntered) {
        phase = 0;
        bits = 0;
    }
    for (;;) {
        if (pos >= end) {
            break;
        }
        if (Base64Value(in[pos]) < 0) {
            if (in[pos] == '-') {
                ++pos;
            }
            step.carry = 0;
            step.readPos = pos;
            return true;
        }
        const long need = phase == 2 ? 2 : 3;
        if (end - pos < need) {
            break;
        }
        // A character missing from the group counts as zero bits and is left for the text.
        UInt32 values[3] = {0, 0, 0};
        long taken = 0;
        while (taken < need && Base64Value(in[pos + taken]) >= 0) {
            values[taken] = UInt32(Base64Value(in[pos + taken]));
            ++taken;
        }
        pos += taken;
        const UInt32 a = values[0], b = values[1], c = values[2];
        if (phase == 0) {
            *out++ = UniChar(a << 10 | b << 4 | c >> 2);
            bits = c & 3;
            phase = 1;
        } else if (phase == 1) {
            *out++ = UniChar((bits & 3) << 14 | a << 8 | b << 2 | c >> 4);
            bits = c & 15;
            phase = 2;
        } else {
            *out++ = UniChar((bits & 15) << 12 | a << 6 | b);
            bits = 0;
            phase = 0;
        }
    }
    step.carry = kRunSaved | phase << 16 | (bits & 0xFFFF);
    step.readPos = pos;
    return false;
}

void UTF7_to_Unicode(DecodeStep& step) {
    UniChar* out = step.text + step.textLength;
    const UInt8* in = step.input;
    const long end = step.inputLength;
    if (step.carry != 0 && !DecodeB64Sequence(step, out)) {
        step.textLength = out - step.text;
        return;
    }
    long pos = step.readPos;
    while (pos < end) {
        const UInt8 c = in[pos];
        if (c == '+') {
            if (pos + 1 >= end) {
                break;  // waits: "+-" or the start of a run
            }
            if (in[pos + 1] == '-') {
                *out++ = '+';
                pos += 2;
                continue;
            }
            step.readPos = pos + 1;
            step.carry = kRunEntered;
            if (!DecodeB64Sequence(step, out)) {
                step.textLength = out - step.text;
                return;
            }
            pos = step.readPos;
            continue;
        }
        if (c != 0 && c < 0x80) {
            *out++ = c;
        }
        ++pos;
    }
    step.readPos = pos;
    step.textLength = out - step.text;
}

long Unicode_to_UTF7(EncodeStep& step) {
    UInt8* out = step.output;
    const long size = step.outputSize;
    long written = 0;
    long i = step.first;
    while (i <= step.last) {
        const UniChar unit = step.text[i];
        if (unit == '+') {
            if (size - written < 2) break;
            out[written++] = '+';
            out[written++] = '-';
            ++i;
            continue;
        }
        if (unit < 0x80) {
            if (size - written < 1) break;
            out[written++] = UInt8(unit);
            ++i;
            continue;
        }
        long n = 0;
        while (i + n <= step.last && step.text[i + n] >= 0x80) {
            ++n;
        }
        // Room for n units: 8 characters per full group of three, 3 or 6 for the rest, and
        // the "+" and "-" around them.
        auto needed = [](long count) { return count / 3 * 8 + (count % 3 == 1 ? 3 : count % 3 == 2 ? 6 : 0) + 2; };
        while (n > 0 && needed(n) > size - written) {
            --n;
        }
        if (n == 0) break;
        out[written++] = '+';
        UInt32 buffer = 0;
        int buffered = 0;
        for (long k = 0; k < n; ++k) {
            buffer = buffer << 16 | step.text[i + k];
            buffered += 16;
            while (buffered >= 6) {
                buffered -= 6;
                out[written++] = UInt8(kBase64[(buffer >> buffered) & 0x3F]);
            }
        }
        if (buffered > 0) {
            out[written++] = UInt8(kBase64[(buffer << (6 - buffered)) & 0x3F]);
        }
        out[written++] = '-';
        i += n;
    }
    return written;
}
