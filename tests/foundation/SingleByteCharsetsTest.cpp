/*
 * Decodes and encodes through the single-byte converters and compares the results with expected
 * values. One reference is Python, whose codecs are asked at run time for all 256 bytes; the other
 * is the decode tables, walked backwards to check the encoders. Where a converter differs from its
 * reference on purpose, a deviation list replaces the expected value, so a listed difference that
 * disappears fails just like a new one. The later tests pin literal values for what a byte-by-byte
 * walk cannot show: pairs, units that no longer decode, chunk ends and full output. The tests
 * share only constant tables, so their order does not matter.
 */
#include <gtest/gtest.h>

#include "foundation/encodings/CharsetConverters.h"
#include "foundation/encodings/SingleByteTables.h"
#include "tests/foundation/CharsetOracle.h"
#include "tests/foundation/OwnConverters.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Negative, so it cannot equal a UTF-16 unit, and the same value the Python script prints for a
// byte it cannot decode. Both sides can therefore be compared directly.
constexpr int kDropped = -1;  // the decoder appends nothing for the byte

// What the own decoder gives for one byte on its own.
int DecodeOneByte(SInt32 encoding, UInt8 byte) {
    // More room than the single unit expected, so that a decoder writing two units is reported by
    // the length check below and does not overrun the buffer.
    UniChar text[4] = {};
    DecodeStep step{&byte, 1, 0, text, 0, 0, 0};
    // The decoder is called without a check, so the encoding must be one that has an own decoder.
    FindOwnDecoder(encoding, 0)(step);
    EXPECT_LE(step.textLength, 1);
    // The length decides, not the unit: a decoded U+0000 returns 0 and stays distinct from a
    // dropped byte.
    return step.textLength == 0 ? kDropped : text[0];
}

// Python's codec for each table that has one.
const std::map<std::string, std::string> kOracleCodecs = {
    {"ISO88591", "latin_1"},
    {"ISO88592", "iso8859_2"},
    {"ISO88593", "iso8859_3"},
    {"ISO88594", "iso8859_4"},
    {"ISO88595", "iso8859_5"},
    {"ISO88596", "iso8859_6"},
    {"ISO88597", "iso8859_7"},
    {"ISO88598", "iso8859_8"},
    {"ISO88599", "iso8859_9"},
    {"ISO885910", "iso8859_10"},
    {"ISO885911", "iso8859_11"},
    {"ISO885913", "iso8859_13"},
    {"ISO885914", "iso8859_14"},
    {"ISO885915", "iso8859_15"},
    {"ISO885916", "iso8859_16"},
    {"Windows1250", "cp1250"},
    {"Windows1251", "cp1251"},
    {"Windows1252", "cp1252"},
    {"Windows1253", "cp1253"},
    {"Windows1254", "cp1254"},
    {"Windows1255", "cp1255"},
    {"Windows1256", "cp1256"},
    {"Windows1257", "cp1257"},
    {"Windows1258", "cp1258"},
    {"KOI8R", "koi8_r"},
    {"CP866", "cp866"},
    {"MacRoman", "mac_roman"},
    {"MacCE", "mac_latin2"},
    {"MacCroatian", "mac_croatian"},
    {"MacCyrillic", "mac_cyrillic"},
    {"MacGreek", "mac_greek"},
    {"MacIceland", "mac_iceland"},
    {"MacRomania", "mac_romanian"},
    {"MacTurkish", "mac_turkish"},
};

// The decoder's deliberate differences from the mapping files. kSameByte: the C1 control (or
// Latin-1 character) of the byte's own value.
constexpr int kSameByte = -2;
// The unit Python's cp1252 gives for the same byte, looked up when the comparison runs.
constexpr int kAsWindows1252 = -3;
// Both ends of the range are included. The unit is either a real UTF-16 unit or one of the
// negative markers above.
struct DecodeDeviation {
    const char* charset;
    int first;
    int last;
    int unit;
};
// Order matters where ranges overlap, because the last matching entry wins. For ISO88591, byte
// 0x81 first takes the cp1252 value from the 0x80-0x9F entry and then 0x2122 from the entry after
// it; swapped, the trade mark sign would be lost.
constexpr DecodeDeviation kDecodeDeviations[] = {
    {"ISO88591", 0x80, 0x9F, kAsWindows1252},  // the C1 range reads as Windows-1252 ...
    {"ISO88591", 0x81, 0x81, 0x2122},          // ... where 81 is a second trade mark sign
    {"ISO88597", 0xA4, 0xA5, kDropped},        // the 1987 repertoire
    {"ISO88597", 0xAA, 0xAA, kDropped},       {"ISO885911", 0x80, 0x80, kDropped},
    {"Windows1250", 0x88, 0x88, kSameByte},   {"Windows1252", 0x81, 0x81, 0x2122},
    {"Windows1253", 0xAA, 0xAA, kSameByte},   {"Windows1253", 0xD2, 0xD2, kSameByte},
    {"Windows1253", 0xFF, 0xFF, kSameByte},   {"Windows1254", 0x81, 0x81, kSameByte},
    {"Windows1254", 0x8D, 0x90, kSameByte},   {"Windows1254", 0x9D, 0x9E, kSameByte},
    {"Windows1257", 0x81, 0x81, kSameByte},   {"Windows1257", 0x83, 0x83, kSameByte},
    {"Windows1257", 0xA1, 0xA1, kSameByte},   {"Windows1257", 0xA5, 0xA5, kSameByte},
    {"Windows1258", 0x81, 0x81, kSameByte},   {"Windows1258", 0x8A, 0x8A, kSameByte},
    {"Windows1258", 0x8D, 0x90, kSameByte},   {"Windows1258", 0x9A, 0x9A, kSameByte},
    {"Windows1258", 0x9D, 0x9E, kSameByte},   {"MacRoman", 0xF0, 0xF0, kDropped},  // no Apple logo
    {"MacCroatian", 0xD8, 0xD8, kDropped},    {"MacIceland", 0xF0, 0xF0, kDropped},
    {"MacRomania", 0xF0, 0xF0, kDropped},     {"MacTurkish", 0xF0, 0xF0, kDropped},
};

// Asks Python once for all codecs, since starting it for each charset would be slow. Each output
// line is a codec name followed by one decimal number per byte, with -1 for a byte that does not
// decode to exactly one character. The result is keyed by the Python codec name, not by the
// charset name.
std::map<std::string, std::vector<int>> OracleTables() {
    std::string script = "for name in [";
    for (const auto& [charset, codec] : kOracleCodecs) {
        script += "'" + codec + "',";
    }
    // cp1252 closes the list whatever the map holds, because the kAsWindows1252 marker needs its
    // row. The trailing comma of the loop above makes this valid Python.
    script +=
        "'cp1252']:\n"
        "    row = [name]\n"
        "    for b in range(256):\n"
        "        try:\n"
        "            s = bytes([b]).decode(name)\n"
        "            row.append(str(ord(s)) if len(s) == 1 else '-1')\n"
        "        except UnicodeDecodeError:\n"
        "            row.append('-1')\n"
        "    print(' '.join(row))\n";
    std::map<std::string, std::vector<int>> tables;
    std::istringstream lines(RunPython(script));
    std::string line;
    // A codec without an output line gets no entry, so at() in the test throws and a missing row
    // cannot pass as an empty one.
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name;
        fields >> name;
        std::vector<int>& values = tables[name];
        values.clear();  // a codec asked for twice prints twice
        int value;
        while (fields >> value) {
            values.push_back(value);
        }
    }
    return tables;
}

}  // namespace

TEST(SingleByteCharsets, DecodeEveryByteAsPythonsCodecsExceptTheListedDeviations) {
    const auto oracle = OracleTables();
    // Checked before the loop because the kAsWindows1252 marker indexes this row by byte,
    // whichever charset is being compared.
    ASSERT_EQ(oracle.at("cp1252").size(), 256u);
    int compared = 0;
    for (int i = 0; i < kSingleByteCharsetCount; ++i) {
        const SingleByteCharset& charset = kSingleByteCharsets[i];
        const auto codec = kOracleCodecs.find(charset.name);
        if (codec == kOracleCodecs.end()) {
            continue;  // an own table with no public codec: pinned by the cases below
        }
        SCOPED_TRACE(charset.name);
        const std::vector<int>& expected = oracle.at(codec->second);
        ASSERT_EQ(expected.size(), 256u);
        for (int byte = 0; byte < 256; ++byte) {
            int want = expected[byte];
            // Runs through the whole list without a break, which is what lets a later entry refine
            // an earlier one.
            for (const DecodeDeviation& d : kDecodeDeviations) {
                if (charset.name == std::string(d.charset) && byte >= d.first && byte <= d.last) {
                    want = d.unit == kSameByte ? byte : d.unit == kAsWindows1252 ? oracle.at("cp1252")[byte] : d.unit;
                }
            }
            // Decoders never append NUL from an upper-half table, a soft hyphen, or anything
            // for a byte without a character.
            if ((byte == 0 && !charset.fullTable) || want == 0xAD) {
                // Applied after the deviations, so it overrides them too. Python gives 0xAD for
                // byte 0xAD of ISO88591, for instance, and the expected result becomes kDropped. A
                // full table keeps its NUL because it defines the lower half itself.
                want = kDropped;
            }
            EXPECT_EQ(DecodeOneByte(charset.encoding, UInt8(byte)), want) << "byte " << byte;
        }
        ++compared;
    }
    // Catches a codec entry whose name matches no charset. Without this count, a renamed charset
    // would be skipped by the continue above and the test would still pass.
    EXPECT_EQ(compared, int(kOracleCodecs.size()));
}

// The encoders' deliberate differences from the inverse of the decode table.
struct EncodeDeviation {
    // Entries are matched by encoding number and decoded unit, not by name and byte. Two bytes may
    // decode to the same unit, and the encoder can write only one of them: for 1280, U+2122 is
    // expected as 0x99 from whichever byte the walk reached it.
    SInt32 encoding;
    UniChar unit;
    char byte;  // '?' where the unit is not written
};
constexpr EncodeDeviation kEncodeDeviations[] = {
    {1281, 0x0088, '?'},      {1280, 0x2122, char(0x99)}, {1283, 0x00AA, '?'},      {1283, 0x00D2, '?'},
    {1283, 0x00FF, '?'},      {1284, 0x0081, '?'},        {1284, 0x008D, '?'},      {1284, 0x008E, '?'},
    {1284, 0x008F, '?'},      {1284, 0x0090, '?'},        {1284, 0x009D, '?'},      {1284, 0x009E, '?'},
    {1287, 0x0081, '?'},      {1287, 0x0083, '?'},        {1287, 0x00A1, '?'},      {1287, 0x00A5, '?'},
    {1288, 0x0081, '?'},      {1288, 0x008A, '?'},        {1288, 0x008D, '?'},      {1288, 0x008E, '?'},
    {1288, 0x008F, '?'},      {1288, 0x0090, '?'},        {1288, 0x009A, '?'},      {1288, 0x009D, '?'},
    {1288, 0x009E, '?'},      {1288, 0x20AC, '?'},        {1288, 0x2122, '?'},      {1288, 0x20AB, '?'},
    {0, 0x20AC, '?'},         {0, 0x03A9, '?'},           {29, 0x25CA, '?'},        {36, 0x20AC, '?'},
    {36, 0x03A9, '?'},        {7, 0x0490, '?'},           {7, 0x0491, '?'},         {7, 0x20AC, '?'},
    {6, 0x20AC, '?'},         {6, 0x00B7, '?'},           {6, 0x00AD, char(0x9C)},  {37, 0x20AC, '?'},
    {37, 0x03A9, '?'},        {38, 0x20AC, '?'},          {38, 0x03A9, '?'},        {38, 0x0218, '?'},
    {38, 0x0219, '?'},        {38, 0x021A, '?'},          {38, 0x021B, '?'},        {35, 0x03A9, '?'},
    {35, 0xF8A0, '?'},        {33, 0x0000, '?'},          {33, 0x007F, '?'},        {33, 0x00FF, '?'},
    {33, 0x00AE, char(0xD2)}, {33, 0x00A9, char(0xD3)},   {33, 0x2122, char(0xD4)}, {34, 0x0000, '?'},
    {34, 0x007F, '?'},        {34, 0x2605, '?'},
};

TEST(SingleByteCharsets, EncodersInvertTheDecodeTablesExceptTheListedDeviations) {
    for (int i = 0; i < kSingleByteCharsetCount; ++i) {
        const SingleByteCharset& charset = kSingleByteCharsets[i];
        // Charsets without an own encoder have nothing to invert. Encoding 513 is left to the next
        // test, which pins U+0080 written as 0x80 and U+20AC replaced.
        if (!FindOwnEncoder(charset.encoding, 0) || charset.encoding == 513) {
            continue;
        }
        SCOPED_TRACE(charset.name);
        // An upper-half table starts at 0x80, so byte 0xE9 is read at index 0x69 and bytes below
        // 0x80 stand for themselves. A full table is indexed by the byte directly.
        for (int byte = 0; byte < 256; ++byte) {
            const int unit =
                byte < 0x80 && !charset.fullTable ? byte : charset.decode[byte - (charset.fullTable ? 0 : 0x80)];
            // The table's mark for a byte without a character, so there is no unit to encode back.
            if (unit == 0xFFFD) {
                continue;
            }
            char want = char(byte);
            // Symbol's C1 range decodes but is never written.
            if (charset.encoding == 33 && unit >= 0x80 && unit <= 0x9F) {
                want = '?';
            }
            for (const EncodeDeviation& d : kEncodeDeviations) {
                if (d.encoding == charset.encoding && d.unit == unit) {
                    want = d.byte;
                }
            }
            bool replaced = false;
            const std::string bytes = Encode(charset.encoding, {UniChar(unit)}, 4, &replaced);
            // The Mac Indic nukta forms decode from two bytes, so one byte's character is
            // always written as one byte here.
            ASSERT_EQ(bytes.size(), 1u) << "unit " << unit;
            EXPECT_EQ(bytes[0], want) << "byte " << byte << " unit " << unit;
            // Byte 0x3F is a real question mark: writing '?' for it is a correct encoding and must
            // not set the flag.
            EXPECT_EQ(replaced, want == '?' && byte != '?') << "unit " << unit;
        }
    }
}

// These mappings go one way, so the walk over the tables cannot reach them. In encoding 0, byte
// 0xDB decodes to U+20AC, yet the encoder writes 0xDB for U+00A4 and replaces U+20AC with '?'.
TEST(SingleByteCharsets, EncodersWriteTheOldFormsOfCharactersTheTablesMoved) {
    struct Case {
        SInt32 encoding;
        UniChar unit;
        std::string bytes;
    };
    const Case cases[] = {
        {0, 0x00A4, "\xDB"},   {0, 0x2126, "\xBD"},      {36, 0x00A4, "\xDB"},    {36, 0x2126, "\xBD"},
        {7, 0x00A2, "\xA2"},   {7, 0x00A4, "\xFF"},      {7, 0x2202, "\xB6"},     {6, 0x00AD, "\x9C"},
        {6, 0x0387, "\xAF"},   {37, 0x00A4, "\xDB"},     {38, 0x015E, "\xAF"},    {38, 0x0163, "\xDF"},
        {35, 0x2126, "\xBD"},  {1288, 0x0340, "\xCC"},   {1288, 0x0341, "\xEC"},  {34, 0x2606, "\x48"},
        {21, 0xFEFF, "\xDB"},  {21, 0xFF01, "?"},        {10, 0x0A13, "\xB0"},    {10, 0x0A15, "\xB3"},
        {10, 0x0A70, "\xA2"},  {10, 0x0A59, "\xB4\xE9"}, {9, 0x0958, "\xB3\xE9"}, {9, 0x0950, "\xA1\xE9"},
        {9, 0x0952, "?"},      {11, 0x0AD0, "\xA1\xE9"}, {11, 0x0965, "\x90"},    {513, 0x20AC, "?"},
        {513, 0x0080, "\x80"}, {513, 0x00AD, "\xAD"},    {1280, 0x2122, "\x99"},
    };
    for (const Case& c : cases) {
        // std::hex comes after the encoding, which therefore prints in decimal like the numbers in
        // the table.
        SCOPED_TRACE(testing::Message() << c.encoding << " U+" << std::hex << c.unit);
        EXPECT_EQ(Encode(c.encoding, {c.unit}, 4), c.bytes);
    }
}

TEST(SingleByteCharsets, MacIndicPairsDecodeAndEncodeAsOneCharacter) {
    // The second byte decides. 0xDB before 0xE9 gives the single unit U+0962, while before 0x41 it
    // gives its own U+093F and the letter follows separately.
    EXPECT_EQ(Decode(9, "\xDB\xE9"), (std::vector<UniChar>{0x0962}));
    EXPECT_EQ(Decode(9, "\xDB\x41"), (std::vector<UniChar>{0x093F, 0x0041}));
    // A pair can also give two units: the second 0xE8 becomes U+200C, not another U+094D.
    EXPECT_EQ(Decode(9, "\xE8\xE8"), (std::vector<UniChar>{0x094D, 0x200C}));
    EXPECT_EQ(Decode(11, "\xDF\xE9"), (std::vector<UniChar>{0x0AC4}));
    EXPECT_EQ(Decode(10, "\xE8\xE9"), (std::vector<UniChar>{0x0A4D, 0x200D}));
    // Gurmukhi has no nukta letters: A1 E9 is two characters there.
    EXPECT_EQ(Decode(10, "\xA2\xE9"), (std::vector<UniChar>{0x0A02, 0x0A3C}));

    // A pair's first byte at the end of a chunk waits for the second.
    long readPos = 0;
    // Only the 'A' counts as read, so the caller has to pass 0xE8 again in front of the next
    // chunk.
    EXPECT_EQ(Decode(9, "A\xE8", &readPos), (std::vector<UniChar>{'A'}));
    EXPECT_EQ(readPos, 1);

    EXPECT_EQ(Encode(9, {0x094D, 0x200C}, 4), "\xE8\xE8");
    // The expected literal is split because 'a' is a hex digit and would otherwise be taken into
    // the escape before it.
    EXPECT_EQ(Encode(9, {0x094D, 0x200D, 'a'}, 4),
              "\xE8\xE9"
              "a");
    EXPECT_EQ(Encode(11, {0x0ACD, 0x200D}, 4), "\xE8\xE9");
    // With one byte of room a two-byte form is cut after its first byte.
    EXPECT_EQ(Encode(9, {0x0950}, 1), "\xA1");
}

TEST(SingleByteCharsets, DecodersDropNulSoftHyphenAndBytesWithoutCharacter) {
    // The explicit length keeps the embedded NUL; a plain literal would end the string after the
    // first letter.
    EXPECT_EQ(Decode(514, std::string("a\0b\xAD", 4)), (std::vector<UniChar>{'a', 'b'}));
    EXPECT_EQ(Decode(33, std::string("\0a", 2)), (std::vector<UniChar>{0, 0x03B1}));
    EXPECT_EQ(Decode(519, "\xA4"), std::vector<UniChar>{});
    EXPECT_EQ(Decode(0, "\xDB"), (std::vector<UniChar>{0x20AC}));
    EXPECT_EQ(Decode(1051, "\x80\xF0"), (std::vector<UniChar>{0x0410, 0x0401}));
    EXPECT_EQ(Decode(5, "\xE0\xA0"), (std::vector<UniChar>{0x05D0}));
}

TEST(SingleByteCharsets, EncodersStopWhenTheOutputIsFullAndReportReplacements) {
    bool replaced = false;
    EXPECT_EQ(Encode(514, {'a', 0x0104, 0x4E00, 'b'}, 16, &replaced), "a\xA1?b");
    EXPECT_TRUE(replaced);
    // The flag is still true from the call above, so this also proves that it is cleared for each
    // call. Units cut off by a full buffer do not count as replaced.
    EXPECT_EQ(Encode(514, {'a', 'b', 'c'}, 2, &replaced), "ab");
    EXPECT_FALSE(replaced);
}

TEST(SingleByteCharsets, Win1252ToUniCharReadsTheUpperHalf) {
    EXPECT_EQ(Win1252ToUniChar(0x80), 0x20AC);
    EXPECT_EQ(Win1252ToUniChar(0x99), 0x2122);
    // A byte without a character gives 0 here, where the decoders would append nothing.
    EXPECT_EQ(Win1252ToUniChar(0x8D), 0);
    EXPECT_EQ(Win1252ToUniChar(0xE9), 0x00E9);
}
