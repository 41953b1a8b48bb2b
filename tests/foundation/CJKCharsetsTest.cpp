/*
 * Holds our East Asian charset decoders and encoders against Python's codecs, cell by cell, with
 * the deliberate differences listed by hand. The scripts are kept as strings; they print hex
 * lines, which the tests parse and compare with what Decode and Encode give. Tables of short cases
 * then fix the results for broken, truncated and unmappable input. Sample texts feed the later
 * tests, which cut the input and shrink the output to show that no split changes the text. Between
 * calls a decoder hands on two things: the number of waiting bytes and a carried shift state.
 */
#include <gtest/gtest.h>

#include "foundation/UnicodeText.h"
#include "foundation/encodings/CharsetConverters.h"
#include "foundation/encodings/EncodingCodes.h"
#include "platform/encodings/PlatformConverter.h"
#include "tests/foundation/CharsetOracle.h"
#include "tests/foundation/OwnConverters.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Decodes through the decoder object without the platform converter, whole (0), one byte at
// a time (1) or in uneven chunks of 1 to 7 bytes (2).
Units DecodeFed(const char* charset, const std::string& bytes, int chunking) {
    // The switch is global, so it is turned back on before returning; otherwise later tests would
    // run without the platform converter too.
    PlatformConverter::SetAvailable(false);
    UnicodeText decoder(true);
    decoder.SetInputEncoding(charset);
    size_t step = bytes.size();
    for (size_t at = 0; at < bytes.size(); at += step) {
        // The uneven sizes depend only on the offset, so a failure repeats on the next run:
        // offsets 0, 1, 4 and 6 give chunks of 1, 3, 2 and 6 bytes. The last chunk is trimmed to
        // what is left.
        step = chunking == 0 ? bytes.size() : chunking == 1 ? 1 : 1 + (at * 7919) % 7;
        decoder.AddData(bytes.data() + at, long(std::min(step, bytes.size() - at)));
    }
    decoder.DataFinished();
    PlatformConverter::SetAvailable(true);
    return Units(decoder.mText, decoder.mText + decoder.mTextLength);
}

Units UnitsOfUTF8(const std::string& utf8) {
    UniChar* text = UnicodeText::NewUniCharStringFromUTF8(utf8.data(), long(utf8.size()));
    // The units are copied out before the string is freed, so the result does not point into it.
    Units units(text, text + UnicodeText::UniCharStringLength(text));
    UnicodeText::FreeUniCharString(text);
    return units;
}

struct Codec {
    const char* python;
    SInt32 encoding;
};
constexpr Codec kCodecs[] = {
    {"shift_jis", kEncodingShiftJIS}, {"euc_jp", kEncodingEUCJP}, {"gb2312", kEncodingEUCCN},
    {"big5", kEncodingBig5},          {"cp949", kEncodingEUCKR},
};

// The decoding script names cp949 and the encoding script euc_kr, and both are checked against
// kEncodingEUCKR. For writing, cp949 would not do: it has two-byte codes of its own for syllables
// outside KS X 1001.
SInt32 EncodingOfCodec(const std::string& codec) {
    for (const Codec& c : kCodecs) {
        if (codec == c.python) return c.encoding;
    }
    return codec == "euc_kr" ? kEncodingEUCKR : kEncodingUnknown;
}

// Every two-byte (and EUC-JP three-byte) sequence of each table's area, with what Python's
// codec makes of it on its own: a unit, or -1 for an error or more than one character.
const char kDecodeOracle[] = R"(
R = lambda a, b: list(range(a, b + 1))
def pairs(leads, trails, prefix=b''):
    return [prefix + bytes([l, t]) for l in leads for t in trails]
areas = [
    ('shift_jis', pairs(R(0x81, 0x9F) + R(0xE0, 0xFC), R(0x40, 0x7E) + R(0x80, 0xFC))),
    ('euc_jp', pairs(R(0xA1, 0xFE), R(0xA1, 0xFE)) + pairs([0x8E], R(0xA1, 0xFE))
               + pairs(R(0xA1, 0xFE), R(0xA1, 0xFE), b'\x8f')),
    ('gb2312', pairs(R(0xA1, 0xA9) + R(0xB0, 0xF7), R(0xA1, 0xFE))),
    ('big5', pairs(R(0xA1, 0xFE), R(0x40, 0x7E) + R(0xA1, 0xFE))),
    ('cp949', pairs(R(0xA1, 0xFE), R(0xA1, 0xFE))),
]
lines = []
for codec, sequences in areas:
    for b in sequences:
        try:
            s = b.decode(codec)
            v = ord(s) if len(s) == 1 else -1
        except UnicodeDecodeError:
            v = -1
        lines.append('%s %s %d' % (codec, b.hex(), v))
print('\n'.join(lines))
)";

// Python's encoding of every character above U+007F that it can write, per codec.
const char kEncodeOracle[] = R"(
for codec in ['shift_jis', 'euc_jp', 'gb2312', 'big5', 'euc_kr']:
    items = []
    for cp in range(0x80, 0x10000):
        if 0xD800 <= cp < 0xE000:
            continue
        try:
            items.append('%x:%s' % (cp, chr(cp).encode(codec).hex()))
        except UnicodeEncodeError:
            pass
    print(codec, ' '.join(items))
)";

// The decoders' deliberate differences from Python's codecs: sequence -> unit, -1 none.
std::map<std::string, int> DecodeDeviations(const std::string& codec) {
    std::map<std::string, int> deviations;
    // Numbers the cells consecutively from first, lead by lead. A Shift-JIS lead has 188 trails,
    // 40 to FC without 7F, so F0 40 is E000 and F1 40 is E0BC. An EUC lead has 94.
    auto privateUse = [&](const std::string& prefix, int leadFirst, int leadLast, bool shiftJIS, int first) {
        int unit = first;
        for (int lead = leadFirst; lead <= leadLast; ++lead) {
            for (int trail = shiftJIS ? 0x40 : 0xA1; trail <= (shiftJIS ? 0xFC : 0xFE); ++trail) {
                // The skip comes before the increment, so 7F uses up no code point: F0 7E is E03E
                // and F0 80 is E03F.
                if (trail == 0x7F) continue;
                deviations[prefix + char(lead) + char(trail)] = unit++;
            }
        }
    };
    if (codec == "shift_jis") {
        privateUse("", 0xF0, 0xF9, true, 0xE000);  // the user-defined rows, as Windows reads them
    } else if (codec == "euc_jp") {
        deviations["\x8F\xA2\xB7"] = 0xFF5E;  // JIS X 0212's tilde is the fullwidth one
        // Ten rows of 94 cells make 940, or 3AC in hex, so the rows behind 8F go on at E3AC. Both
        // blocks together end at E757, the same last character as Shift-JIS's ten rows of 188.
        privateUse("", 0xF5, 0xFE, false, 0xE000);
        privateUse("\x8F", 0xF5, 0xFE, false, 0xE3AC);
    } else if (codec == "gb2312") {
        // EUC-CN reads these six letters but does not write them, so
        // EveryDecodedCharacterRoundTrips and EncodeCases expect "?" for them on the way back.
        const int row8[] = {0x0251, 0x1E3F, 0x0144, 0x0148, 0x01F9, 0x0261};  // A8BB to A8C0
        for (int i = 0; i < 6; ++i) deviations[std::string("\xA8") + char(0xBB + i)] = row8[i];
    } else if (codec == "big5") {
        // Duplicated or vendor-dependent cells have no character.
        for (const char* cell : {"\xA1\x5A", "\xA1\xC3", "\xA1\xC5", "\xA1\xFE", "\xA2\x40", "\xA2\xCC", "\xA2\xCE"}) {
            // A sequence that is not in the map keeps Python's answer, so an empty cell has to be
            // stored as -1. The encoder has matching exceptions in WrittenAsQuestionMarkOnPurpose.
            deviations[cell] = -1;
        }
    }
    return deviations;
}

}  // namespace

TEST(CJKCharsets, DecodersReadEveryCellAsPythonsCodecsExceptTheListedDeviations) {
    std::istringstream lines(RunPython(kDecodeOracle));
    std::string codec, hex;
    int expected;
    // Counts the cells per codec. Without it, a script that printed nothing would leave the loop
    // unentered and the test would pass.
    std::map<std::string, int> compared;
    std::map<std::string, std::map<std::string, int>> deviations;
    while (lines >> codec >> hex >> expected) {
        if (!deviations.count(codec)) deviations[codec] = DecodeDeviations(codec);
        const std::string bytes = FromHex(hex);
        // A listed deviation takes the place of Python's answer, so the decoder fails here if it
        // goes back to agreeing with Python on that cell.
        if (const auto d = deviations[codec].find(bytes); d != deviations[codec].end()) {
            expected = d->second;
        }
        long left;
        const Units text = Decode(EncodingOfCodec(codec), bytes, &left);
        // A complete sequence must be used up even when it stands for no character; none of it may
        // wait for more data.
        ASSERT_EQ(left, 0) << codec << " " << hex;
        // A cell without a character must give no unit at all, not a "?". EUC-CN does give "?" for
        // pairs such as AA A1, but the gb2312 area leaves that lead out; DecodeCases covers it.
        EXPECT_EQ(text, expected < 0 ? Units{} : Units{UniChar(expected)}) << codec << " " << hex;
        ++compared[codec];
    }
    // Every area was read: 94 x 94 squares and the Shift-JIS and Big5 lead and trail ranges.
    EXPECT_EQ(compared["shift_jis"], 60 * 188);
    // EUC-JP has two full squares, one plain and one behind 8F, and 94 pairs led by 8E. For the
    // others, Shift-JIS's 60 leads are 31 plus 29, GB 2312's 81 are 9 plus 72, and Big5's 157
    // trails are 63 plus 94.
    EXPECT_EQ(compared["euc_jp"], 2 * 94 * 94 + 94);
    EXPECT_EQ(compared["gb2312"], 81 * 94);
    EXPECT_EQ(compared["big5"], 94 * 157);
    EXPECT_EQ(compared["cp949"], 94 * 94);
}

// The encoders' deliberate differences from Python's codecs: these characters become "?".
bool WrittenAsQuestionMarkOnPurpose(const std::string& codec, UniChar unit, const std::string& python) {
    // Python writes U+00A5 as 5C and U+203E as 7E, which would read back as a backslash and a
    // tilde. EUC-JP does write them that way, as EncodeCases shows, so the exception is for
    // Shift-JIS alone.
    if (codec == "shift_jis") {
        return unit == 0x00A5 || unit == 0x203E;  // Shift-JIS's 5C and 7E are ASCII here
    }
    if (codec == "big5") {
        return unit == 0x02CD || unit == 0x2574 || unit == 0xFFE3;  // the cells left empty
    }
    // The size test matters as much as the range: U+AC00 is in KS X 1001, takes two bytes in
    // Python and has to match, while U+AC02 takes eight and becomes "?".
    if (codec == "euc_kr") {
        // Syllables outside KS X 1001, which Python spells out as eight-byte jamo sequences.
        return unit >= 0xAC00 && unit <= 0xD7A3 && python.size() == 8;
    }
    return false;
}

TEST(CJKCharsets, EncodersWriteEveryCharacterAsPythonsCodecsExceptTheListedDeviations) {
    std::istringstream lines(RunPython(kEncodeOracle));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream items(line);
        std::string codec, item;
        items >> codec;
        SCOPED_TRACE(codec);
        const SInt32 encoding = EncodingOfCodec(codec);
        int count = 0;
        while (items >> item) {
            // An item is a code point and its bytes, both in hex, such as 3042:82a0.
            const size_t colon = item.find(':');
            const UniChar unit = UniChar(std::stoi(item.substr(0, colon), nullptr, 16));
            const std::string python = FromHex(item.substr(colon + 1));
            const std::string ours = Encode(encoding, {unit});
            EXPECT_EQ(ours, WrittenAsQuestionMarkOnPurpose(codec, unit, python) ? "?" : python) << item;
            ++count;
        }
        // Makes sure the codec's line was really filled; a short one would otherwise pass with few
        // comparisons.
        EXPECT_GT(count, 6000);
    }
}

// Every character a decoder reads from a sequence of its charset's area, written back and
// read again, is the same character.
TEST(CJKCharsets, EveryDecodedCharacterRoundTrips) {
    struct Area {
        SInt32 encoding;
        const char* prefix;
        int leadFirst, leadLast, trailFirst, trailLast;
    };
    // The ISO-2022 prefixes select the character set first, so their lead and trail bytes are the
    // seven-bit ones, 21 to 7E. The ranges are plain rectangles and may take in bytes that are no
    // lead or trail; the loop skips what does not come out as one character.
    const Area areas[] = {
        {kEncodingShiftJIS, "", 0x81, 0xFC, 0x40, 0xFC},
        {kEncodingMacJapanese, "", 0x81, 0xFC, 0x40, 0xFC},
        {kEncodingEUCJP, "", 0x8E, 0xFE, 0xA1, 0xFE},
        {kEncodingEUCJP, "\x8F", 0xA1, 0xFE, 0xA1, 0xFE},
        {kEncodingISO2022JP, "\x1B$B", 0x21, 0x7E, 0x21, 0x7E},
        {kEncodingISO2022JP, "\x1B$(D", 0x21, 0x7E, 0x21, 0x7E},
        {kEncodingEUCCN, "", 0xA1, 0xFE, 0xA1, 0xFE},
        {kEncodingMacSimpChinese, "", 0xA1, 0xFE, 0xA1, 0xFE},
        {kEncodingBig5, "", 0xA1, 0xFE, 0x40, 0xFE},
        {kEncodingMacTradChinese, "", 0xA1, 0xFE, 0x40, 0xFE},
        {kEncodingEUCKR, "", 0xA1, 0xFE, 0xA1, 0xFE},
        {kEncodingMacKorean, "", 0xA1, 0xFE, 0xA1, 0xFE},
        {kEncodingISO2022KR, "\x1B$)C\x0E", 0x21, 0x7E, 0x21, 0x7E},
    };
    for (const Area& area : areas) {
        SCOPED_TRACE(testing::Message() << area.encoding << " " << ToHex(area.prefix));
        std::set<UniChar> seen;
        for (int lead = area.leadFirst; lead <= area.leadLast; ++lead) {
            for (int trail = area.trailFirst; trail <= area.trailLast; ++trail) {
                const std::string bytes = std::string(area.prefix) + char(lead) + char(trail);
                const Units text = Decode(area.encoding, bytes);
                // Passes over cells with no character, bytes that read as several characters, and
                // results in ASCII, such as the "?" that EUC-CN gives for AA A1.
                if (text.size() != 1 || text[0] < 0x80) {
                    continue;
                }
                bool replaced = false;
                const std::string written = Encode(area.encoding, text, 64, &replaced);
                // Read but never written: Mac Japanese's user-defined rows, and the six row-8
                // letters that only Mac Simplified Chinese writes.
                const UniChar unit = text[0];
                // The casts to UInt8 are needed because char may be signed, and BB would then
                // compare as a negative number.
                if ((area.encoding == kEncodingMacJapanese && unit >= 0xE000 && unit <= 0xE757) ||
                    (area.encoding == kEncodingEUCCN && bytes[0] == '\xA8' && UInt8(bytes[1]) >= 0xBB &&
                     UInt8(bytes[1]) <= 0xC0)) {
                    EXPECT_EQ(written, "?");
                    EXPECT_TRUE(replaced);
                    continue;
                }
                EXPECT_FALSE(replaced) << ToHex(bytes);
                // Characters are compared, not bytes, because the encoder may write more than was
                // read: 24 22 behind ESC $ B comes back with ESC ( B added at the end.
                EXPECT_EQ(Decode(area.encoding, written), text) << ToHex(bytes) << " -> " << ToHex(written);
                seen.insert(unit);
            }
        }
        // Keeps an area that decoded to almost nothing from passing, since the loop skips empty
        // cells silently.
        EXPECT_GT(seen.size(), 90u);
    }
}

TEST(CJKCharsets, DecodeCases) {
    struct Case {
        SInt32 encoding;
        std::string bytes;
        Units text;
        // Only an unfinished sequence waits. In EUC-JP, 61 8F B0 gives the letter a and leaves 2,
        // because 8F opens three bytes. In ISO-2022-JP, ESC $ B 30 leaves just 1, because the
        // finished escape has already gone into the shift state.
        long left = 0;  // bytes kept for the next chunk
    };
    // A hex escape in a literal takes in every hex digit after it, so some strings are split
    // before a letter, as between \xA1 and "a"; joined, they would not mean the same. The rows
    // also show how much a bad sequence costs: in Shift-JIS, FA 40 is dropped as a pair, but after
    // 80 the next byte is read on its own.
    const Case cases[] = {
        {kEncodingShiftJIS, "\x81\x5F\x81\x60\x5C", {0xFF3C, 0x301C, 0x5C}},
        {kEncodingShiftJIS, "\xF0\x40\xB1", {0xE000, 0xFF71}},
        {kEncodingShiftJIS, "\xFA\x40\x41", {0x41}},     // a vendor row: one character, unknown here
        {kEncodingShiftJIS, "\x80\x41", {0x41}},         // 80 starts nothing; the A is kept
        {kEncodingShiftJIS, "\x82\x0A\x82", {0x0A}, 1},  // a lead without its trail; one waiting
        {kEncodingEUCJP, "\xA1\xC0\x8E\xB1\x8F\xA2\xB7", {0xFF3C, 0xFF71, 0xFF5E}},
        {kEncodingEUCJP, "\xF5\xA1\x8F\xF5\xA1\x8F\xFE\xFE", {0xE000, 0xE3AC, 0xE757}},
        {kEncodingEUCJP, "\x8F\x41\x8F\xB0\x0A\x8E\xE0", {0x41, 0x0A}},
        {kEncodingEUCJP, "a\xA4", {'a'}, 1},
        {kEncodingEUCJP, "a\x8F\xB0", {'a'}, 2},
        {kEncodingISO2022JP, "\x1B$B\x24\x22\x1B(B\x41", {0x3042, 0x41}},
        {kEncodingISO2022JP, "\x1B(J\xB1\x1B$(D\x30\x21", {0xFF71, 0x4E02}},
        {kEncodingISO2022JP, "\x1B(I\x31", {'(', 'I', '1'}},  // unknown escapes lose only the ESC
        {kEncodingISO2022JP,
         "\x1B$(X\x1B"
         "A",
         {'$', '(', 'X', 'A'}},
        {kEncodingISO2022JP, "\x1B(B\x1B$B\x1B(J\x5C\xE9", {0x5C}},  // escapes in a row
        {kEncodingISO2022JP, "\xE9\x1B$B\x30\x21\n\x30\x21", {0xE9, 0x4E9C, 0x0A, 0x4E9C}},
        {kEncodingISO2022JP, "\x1B$B\x30\x1B(BA", {'A'}},  // a pair cut short by an escape
        {kEncodingISO2022JP, "a\x1B$", {'a'}, 2},
        {kEncodingISO2022JP, "\x1B$B\x30", {}, 1},
        {kEncodingMacJapanese, "\x80\xA0\xFD\xFE\xFF\x81\x5F", {0x5C, 0xA0, 0xA9, 0x2122, 0x2026, 0xFF3C}},
        {kEncodingMacJapanese, "\x85\x40\x87\x40\x88\x6A\x86\x45", {0x2460, 0x3230, 0x30F7}},
        {kEncodingEUCCN,
         "\xB0\xA1"
         "a",
         {0x554A, 'a'}},
        {kEncodingEUCCN, "\xA8\xBB\x80", {0x0251, '?'}},
        {kEncodingEUCCN, "\xAA\xA1\x41", {'?', 'A'}},               // a pair outside GB 2312: one "?"
        {kEncodingEUCCN, "\x81\x40\xB0\x40\xB0\x0A", {'?', 0x0A}},  // GBK pairs; a lead cut short
        {kEncodingEUCCN, "\xB0", {}, 1},
        {kEncodingMacSimpChinese,
         "\x80\x81\x82\xA0\xFD\xFE\xFF\xA8\xBB",
         {0xFC, 0xF880, 0xF881, 0xA0, 0xA9, 0x2122, 0x2026, 0x0251}},
        {kEncodingBig5, "\xA4\x40\xC6\xA5\xA1\xC3", {0x4E00, 0x3041}},
        {kEncodingBig5, "\xC8\x40\xFA\x40\x80\x41\xA4\x0A", {'A', 0x0A}},  // C8, FA: Hong Kong rows
        {kEncodingMacTradChinese, "\xC6\xA5\xC6\x40\x80\xFD", {0x8B96, 0x5C, 0xA9}},
        {kEncodingEUCKR, "\xB0\xA1\xA4\xD4\xA2\xE6", {0xAC00, 0x3164, 0x20AC}},
        {kEncodingEUCKR, "\x80\x41\x81\x41\xB0\x0A", {'A', 0x0A}},  // a unified Hangul pair is one
        {kEncodingMacKorean, "\xB0\xA1", {0xAC00}},
        {kEncodingISO2022KR, "\x1B$)C\x0E\x30\x21\x0F\x41", {0xAC00, 0x41}},
        {kEncodingISO2022KR, "\x0E\x30\x21", {0x30, 0x21}},  // no designator: SO is dropped
        {kEncodingISO2022KR, "\x1B$)C\x0E\x30\x0F\x41", {0x41}},
        {kEncodingISO2022KR, "\x1B$)X\x41", {'$', ')', 'X', 'A'}},
        {kEncodingISO2022KR, "\x1B$)C\x0E\x30\x21\n\x30\x21", {0xAC00, 0x0A, 0xAC00}},
        {kEncodingISO2022KR, "a\x1B$)", {'a'}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.encoding << " " << ToHex(c.bytes));
        // No case expects -1, so the check below also fails if Decode leaves the count unset.
        long left = -1;
        EXPECT_EQ(Decode(c.encoding, c.bytes, &left), c.text);
        EXPECT_EQ(left, c.left);
    }
}

TEST(CJKCharsets, EncodeCases) {
    struct Case {
        SInt32 encoding;
        Units text;
        std::string bytes;
        bool replaced;
    };
    // Text in the escape encodings has to end in ASCII, and a "?" is written in ASCII too, so the
    // return escape comes before it: U+3042 and U+20AC give ESC $ B 24 22 ESC ( B and then 3F.
    // ISO-2022-KR writes its designator just before the first Korean character, and again when
    // Korean follows a line break.
    const Case cases[] = {
        {kEncodingShiftJIS, {0xE757, 0xFF3C, 0xFF71}, "\xF9\xFC\x81\x5F\xB1", false},
        {kEncodingShiftJIS, {0xE758}, "?", true},
        {kEncodingShiftJIS, {0x00A5}, "?", true},
        {kEncodingShiftJIS, {0x2460}, "?", true},
        {kEncodingShiftJIS, {0x0000}, "?", true},
        {kEncodingEUCJP, {0xE757, 0xE000, 0xFF5E}, "\x8F\xFE\xFE\xF5\xA1\x8F\xA2\xB7", false},
        {kEncodingEUCJP, {0x00A5, 0x203E, 0xFF71}, "\x5C\x7E\x8E\xB1", false},
        {kEncodingEUCJP, {0xE758}, "?", true},
        {kEncodingISO2022JP, {0x3042}, "\x1B$B\x24\x22\x1B(B", false},
        {kEncodingISO2022JP, {0xFF71}, "\x1B(J\xB1\x1B(B", false},
        {kEncodingISO2022JP, {0x4E02, 0x3042, 'a'}, "\x1B$(D\x30\x21\x1B$B\x24\x22\x1B(Ba", false},
        {kEncodingISO2022JP, {0x3042, 0x20AC}, "\x1B$B\x24\x22\x1B(B?", true},
        {kEncodingMacJapanese, {0x2460, 0xA9, 0x2122, 0x2026, 0xA0, 0x5C}, "\x85\x40\xFD\xFE\xFF\xA0\x5C", false},
        {kEncodingMacJapanese, {0x00A5}, "?", true},
        {kEncodingMacJapanese, {0xE000}, "?", true},
        {kEncodingEUCCN, {0x554A, 0x0251}, "\xB0\xA1?", true},
        {kEncodingEUCCN, {0x00A0}, "?", true},
        {kEncodingMacSimpChinese, {0x0251, 0xFC, 0x2026, 0xF880, 0xA9}, "\xA8\xBB\xA8\xB9\xFF\x81\xFD", false},
        {kEncodingBig5, {0x4E00, 0x0085, 0x32A3}, "\xA4\x40\x85\xA1\xC0", false},
        {kEncodingBig5, {0xFFFD}, "?", true},  // A2CE would read as U+5345 elsewhere
        {kEncodingBig5HKSCS, {0x0000}, "?", true},
        {kEncodingMacTradChinese, {0x2122, 0xA0, 0x2026, 0x3041}, "\xFE\xA0\xA1\x4B?", true},
        {kEncodingEUCKR, {0xAC00, 0x20AC, 0x3164}, "\xB0\xA1\xA2\xE6\xA4\xD4", false},
        {kEncodingEUCKR, {0xAC02}, "?", true},  // not in KS X 1001
        {kEncodingEUCKR, {0x3400}, "?", true},  // an ideograph, not an old Hangul code
        {kEncodingMacKorean, {0xAC00}, "\xB0\xA1", false},
        {kEncodingISO2022KR,
         {0xAC00, 'A', 0xAC01},
         "\x1B$)C\x0E\x30\x21\x0F"
         "A\x0E\x30\x22\x0F",
         false},
        {kEncodingISO2022KR, {'A', 0xAC00, '\r', 0xAC01}, "A\x1B$)C\x0E\x30\x21\x0F\r\x1B$)C\x0E\x30\x22\x0F", false},
        {kEncodingISO2022KR, {0xAC00, 0xAC02}, "\x1B$)C\x0E\x30\x21\x0F?", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.encoding << " " << testing::PrintToString(c.text));
        bool replaced = false;
        // Comparing in hex keeps the escapes and control bytes readable when a case fails.
        EXPECT_EQ(ToHex(Encode(c.encoding, c.text, 64, &replaced)), ToHex(c.bytes));
        EXPECT_EQ(replaced, c.replaced);
    }
}

TEST(CJKCharsets, LookupsAnswerByCode) {
    // The JIS X 0212 codes are in seven-bit form: 2237 is the A2 B7 that follows 8F in EUC-JP,
    // less 80 from each byte. A code without a character gives FFFD, while the lookups from
    // Unicode answer 0 when there is none.
    EXPECT_EQ(UnicodeText::JISX212_to_UniChar(0x2237), 0xFF5E);
    EXPECT_EQ(UnicodeText::JISX212_to_UniChar(0x3021), 0x4E02);
    EXPECT_EQ(UnicodeText::JISX212_to_UniChar(0x2121), 0xFFFD);
    EXPECT_EQ(UnicodeText::JISX212_to_UniChar(0x7E7E), 0xFFFD);
    // The ASCII backslash and the fullwidth one share a cell, so this lookup cannot be reversed.
    // Mac Japanese still writes U+005C as the single byte 5C, as EncodeCases shows.
    EXPECT_EQ(UnicodeText::UniChar_to_JISX208(0x005C), 0x2140);
    EXPECT_EQ(UnicodeText::UniChar_to_JISX208(0xFF3C), 0x2140);
    EXPECT_EQ(UnicodeText::UniChar_to_JISX208(0x3042), 0x2422);
    EXPECT_EQ(UnicodeText::UniChar_to_JISX208(0x4E02), 0);
    EXPECT_EQ(UnicodeText::UniChar_to_JISX212(0x4E02), 0x3021);
    EXPECT_EQ(UnicodeText::UniChar_to_JISApple(0x2460), 0x8540);
    EXPECT_EQ(UnicodeText::UniChar_to_JISApple(0x30FA), 0x886D);
    EXPECT_EQ(UnicodeText::UniChar_to_JISApple(0x3042), 0);
    EXPECT_EQ(UnicodeText::UniChar_to_KSC5601(0xAC00), 0x3021);
    // The last Hangul syllable has no cell although the first one has, so a range check on the
    // character cannot replace the lookup.
    EXPECT_EQ(UnicodeText::UniChar_to_KSC5601(0xD7A3), 0);
    EXPECT_EQ(UnicodeText::UniChar_to_KSC5601(0x0041), 0);
}

namespace {

// Sample texts, each in every charset that can hold it all.
const std::string kJapanese =
    "<p class=\"ja\">\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9"
    "\xE3\x83\x88\xE3\x80\x81\xEF\xBC\xA1\xEF\xBC\xA2\xEF\xBC\xA3 \xE3\x80\x8C\xE5\xBC\x95\xE7\x94\xA8"
    "\xE3\x80\x8D\xE3\x81\xA7\xE3\x81\x99\xE3\x80\x82</p>\r\n\xE6\xBC\xA2\xE5\xAD\x97\xE3\x81\x8B\xE3\x81"
    "\xAA\xE4\xBA\xA4\xE3\x81\x98\xE3\x82\x8A\xE6\x96\x87 a+b=c\n";
const std::string kHalfwidthKana = "\xEF\xBD\xB1\xEF\xBD\xB2\xEF\xBD\xB3";  // U+FF71 to U+FF73
const std::string kJISX0212 = "\xE4\xB8\x82";                               // U+4E02
const std::string kSimplified =
    "<p>\xE4\xB8\xAD\xE6\x96\x87\xE7\xAE\x80\xE4\xBD\x93\xE5\xAD\x97\xEF\xBC\x8C\xE6\xB1\x89\xE8\xAF\xAD"
    "\xE6\x8B\xBC\xE9\x9F\xB3\xE3\x80\x82</p>\r\n100 \xC3\x97 2\n";
const std::string kTraditional =
    "<p>\xE4\xB8\xAD\xE6\x96\x87\xE7\xB9\x81\xE9\xAB\x94\xE5\xAD\x97\xEF\xBC\x8C\xE6\xBC\xA2\xE8\xAA\x9E"
    "\xE3\x80\x82</p>\r\na\n";
const std::string kKorean =
    "<p>\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 \xED\x85\x8D\xEC\x8A\xA4\xED\x8A\xB8\xEC\x9E\x85\xEB\x8B\x88"
    "\xEB\x8B\xA4. \xE6\xBC\xA2\xE5\xAD\x97</p>\r\nabc\n";

struct Sample {
    const char* charset;  // the name the decoder object resolves
    SInt32 encoding;
    const char* codec;  // Python's codec for the bytes; "" where our own encoder writes them
    std::string utf8;
};

// SampleBytes holds its strings in the order of this array, and the tests pair the two by index.
// The added characters reach parts of a set that the common text does not: U+4E02 needs JIS X
// 0212, U+2460 the Mac Japanese row at 85, and U+0251 is written for Mac Simplified Chinese but
// not for EUC-CN.
const Sample kSamples[] = {
    {"Shift_JIS", kEncodingShiftJIS, "shift_jis", kJapanese + kHalfwidthKana},
    {"EUC-JP", kEncodingEUCJP, "euc_jp", kJapanese + kHalfwidthKana + kJISX0212},
    {"ISO-2022-JP", kEncodingISO2022JP, "iso2022_jp_1", kJapanese + kJISX0212},
    {"x-mac-japanese", kEncodingMacJapanese, "", kJapanese + kHalfwidthKana + "\xE2\x91\xA0"},
    {"GB2312", kEncodingEUCCN, "gb2312", kSimplified},
    {"x-mac-simpchinese", kEncodingMacSimpChinese, "", kSimplified + "\xC9\x91"},
    {"Big5", kEncodingBig5, "big5", kTraditional + "\xE3\x81\x82"},  // kana: Mac has none
    {"x-mac-tradchinese", kEncodingMacTradChinese, "", kTraditional + "\xE2\x84\xA2"},
    {"EUC-KR", kEncodingEUCKR, "euc_kr", kKorean},
    {"ISO-2022-KR", kEncodingISO2022KR, "iso2022_kr", kKorean},
    {"x-mac-korean", kEncodingMacKorean, "", kKorean},
};

// The bytes of every sample, from Python where it has the codec, else from our encoder.
std::vector<std::string> MakeSampleBytes() {
    // Makes one script for all samples, with a print for each one that has a codec. The loop that
    // reads the output must skip the same samples, or the lines would go to the wrong ones.
    std::string script = "import sys\n";
    for (const Sample& s : kSamples) {
        if (*s.codec) {
            script += "print(bytes.fromhex('" + ToHex(s.utf8) + "').decode('utf-8').encode('" + s.codec + "').hex())\n";
        }
    }
    std::istringstream lines(RunPython(script));
    std::vector<std::string> bytes;
    for (const Sample& s : kSamples) {
        std::string hex;
        if (*s.codec) {
            lines >> hex;
            bytes.push_back(FromHex(hex));
        } else {
            bytes.push_back(Encode(s.encoding, UnitsOfUTF8(s.utf8), 4096));
        }
    }
    return bytes;
}

// Built on the first call and kept, so the tests that share the samples run Python for them only
// once.
const std::vector<std::string>& SampleBytes() {
    static const std::vector<std::string> bytes = MakeSampleBytes();
    return bytes;
}

// Broken input after a sample: every byte value, then sequences cut short by the end.
std::string NoisyTail() {
    // The byte values run upwards from 1, so the shift controls 0E and 0F and a lone ESC turn up
    // among them. The closing B0 is a lead byte without its trail, which leaves the two-byte
    // decoders something unfinished at the end.
    std::string tail;
    for (int b = 1; b < 256; ++b) tail += char(b);
    return tail +
           "\x1B$B\x30\x21"
           "\x0E\x30\x21\x1B$)C\x0E\x30\x21"
           "\xA4\xA2\x8F\xB0\xA1\x81\x40\xB0";
}

}  // namespace

TEST(CJKCharsets, SamplesDecodeToTheirTextHoweverTheBytesArrive) {
    const std::vector<std::string>& bytes = SampleBytes();
    ASSERT_EQ(bytes.size(), std::size(kSamples));
    for (size_t i = 0; i < bytes.size(); ++i) {
        const Sample& sample = kSamples[i];
        SCOPED_TRACE(sample.charset);
        ASSERT_FALSE(bytes[i].empty());
        EXPECT_EQ(DecodeFed(sample.charset, bytes[i], 0), UnitsOfUTF8(sample.utf8));
        // The second input puts the sample behind the noise again, so the decoder also has to come
        // out of the noise in the same state however the bytes were cut. The noise has no outside
        // answer, so decoding it whole serves as the reference.
        for (const std::string& input : {bytes[i], bytes[i] + NoisyTail() + bytes[i]}) {
            const Units whole = DecodeFed(sample.charset, input, 0);
            EXPECT_EQ(DecodeFed(sample.charset, input, 1), whole);
            EXPECT_EQ(DecodeFed(sample.charset, input, 2), whole);
        }
    }
}

TEST(CJKCharsets, DataCutAnywhereDecodesToAPrefixAndWaitsForTheRest) {
    const std::vector<std::string>& bytes = SampleBytes();
    for (size_t i = 0; i < bytes.size(); ++i) {
        const Sample& sample = kSamples[i];
        SCOPED_TRACE(sample.charset);
        const std::string input = bytes[i] + NoisyTail();
        const Units whole = Decode(sample.encoding, input);
        // Takes in both ends: a cut at 0 gives the first call nothing, and a cut at the full size
        // gives the second call only what was left waiting.
        for (size_t cut = 0; cut <= input.size(); ++cut) {
            long left;
            UInt32 carry = 0;
            // After a cut behind ESC $ B 30, left is 1 and carry remembers the kanji set. The
            // second call starts one byte back and reads 30 21 as a pair, though it never sees the
            // escape.
            Units text = Decode(sample.encoding, input.substr(0, cut), &left, &carry);
            // The length is checked first because std::equal takes its count from text and would
            // otherwise read past the end of whole.
            ASSERT_LE(text.size(), whole.size()) << cut;
            ASSERT_TRUE(std::equal(text.begin(), text.end(), whole.begin())) << cut;
            // The waiting bytes and the rest, with the carried state, finish the text.
            const Units rest = Decode(sample.encoding, input.substr(cut - left), nullptr, &carry);
            text.insert(text.end(), rest.begin(), rest.end());
            ASSERT_EQ(text, whole) << cut;
        }
    }
}

TEST(CJKCharsets, EncodersStopBeforeACharacterThatDoesNotFitAndEndInASCII) {
    for (const Sample& sample : kSamples) {
        SCOPED_TRACE(sample.charset);
        const Units text = UnitsOfUTF8(sample.utf8);
        const std::string full = Encode(sample.encoding, text, 4096);
        // Also shows that 4096 bytes were enough: a text cut short by the buffer would not compare
        // equal.
        ASSERT_EQ(Decode(sample.encoding, full), text);
        // Tries each buffer size up to the full one. In ISO-2022-JP a lone U+3042 takes eight
        // bytes, three for the escape, two for the character and three to return to ASCII, so with
        // room for seven it has to be left out.
        for (long size = 0; size <= long(full.size()); ++size) {
            const std::string part = Encode(sample.encoding, text, size);
            ASSERT_LE(long(part.size()), size);
            long left;
            UInt32 carry = 0;
            const Units decoded = Decode(sample.encoding, part, &left, &carry);
            // Nothing may wait, which rules out half a pair or half an escape at the end of the
            // buffer.
            EXPECT_EQ(left, 0) << size;
            EXPECT_TRUE(decoded.size() <= text.size() && std::equal(decoded.begin(), decoded.end(), text.begin()))
                << size;
            EXPECT_EQ(carry & 0xFF, 0u) << size;  // ASCII, or shifted in, at the end
        }
    }
}

TEST(CJKCharsets, PythonReadsWhatTheEscapeEncodersWrite) {
    struct Case {
        SInt32 encoding;
        const char* codec;
        std::string utf8;
    };
    // The JIS X 0212 character needs iso2022_jp_1, and the x behind it shows that the encoder
    // returns to ASCII within the text.
    const Case cases[] = {
        {kEncodingISO2022JP, "iso2022_jp", kJapanese},
        {kEncodingISO2022JP, "iso2022_jp_1", kJapanese + kJISX0212 + "x"},
        {kEncodingISO2022KR, "iso2022_kr", kKorean},
    };
    // Here Python decodes what our encoder wrote, so an error that our own encoder and decoder
    // share cannot cancel out.
    std::string script;
    for (const Case& c : cases) {
        script += "print(bytes.fromhex('" + ToHex(Encode(c.encoding, UnitsOfUTF8(c.utf8), 4096)) + "').decode('" +
                  c.codec + "').encode('utf-8').hex())\n";
    }
    std::istringstream lines(RunPython(script));
    for (const Case& c : cases) {
        std::string hex;
        // If the script prints too few lines, hex stays empty and the comparison fails.
        lines >> hex;
        EXPECT_EQ(FromHex(hex), c.utf8) << c.codec;
    }
}
