/*
 * Checks the conversion between byte encodings and UTF-16 units, and the lookup of internet names
 * that yields the numeric codes a converter is created from. A converter carries state from call
 * to call: it holds the start of a split character and can go on after bad input. For that reason
 * the tests feed one converter several pieces in a fixed order and compare what comes out.
 * Availability is one switch for the whole class.
 */
#include <gtest/gtest.h>

#include "platform/encodings/PlatformConverter.h"

#include <bit>
#include <string>
#include <vector>

namespace {

// Plain UTF-16 is expected to have format 0 on either host; UTF-16BE shares that on a big-endian
// host and gets -1 on a little-endian one.
constexpr SInt32 kBigEndianFormat = std::endian::native == std::endian::big ? 0 : -1;

struct Decoded {
    PlatformConverter::Result result;
    long read;
    std::vector<UniChar> text;
};

Decoded ToUnicode(PlatformConverter& converter, const std::string& bytes, bool flush) {
    // Four spare units leave room even when an empty input is flushed; three bytes get 3 * 2 + 4 =
    // 10. The vector is cut to the written count afterwards.
    std::vector<UniChar> text(bytes.size() * 2 + 4);
    long read = 0;
    size_t written = 0;
    const auto result = converter.ToUnicode(reinterpret_cast<const UInt8*>(bytes.data()), bytes.size(), read,
                                            text.data(), text.size(), written, flush);
    text.resize(written);
    return {result, read, text};
}

}  // namespace

TEST(PlatformConverter, LooksUpInternetNamesByTheProgramsCodes) {
    struct Case {
        const char* name;
        SInt32 encoding;
        SInt32 format;
    };
    const Case cases[] = {
        {"ISO-8859-2", 514, 0},    {"latin2", 514, 0},    {"Shift_JIS", 2561, 0},  {"x-sjis", 2561, 0},
        {"windows-1252", 1280, 0}, {"US-ASCII", 1536, 0}, {"Big5-HKSCS", 2566, 0}, {"KOI8-U", 2568, 0},
        {"UTF-8", 256, 2},         {"utf-7", 256, 1},     {"UTF-16", 256, 0},      {"UTF-16BE", 256, kBigEndianFormat},
        {"x-mac-greek", 6, 0},     {"EUC-JP", 2336, 0},   {"GB2312", 2352, 0},     {"GBK", 1585, 0},
        {"CP936", 1585, 0},        {"GB18030", 1586, 0},  {"HZ-GB-2312", 2565, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 99 is none of the expected codes, so a value left unset shows, and a failed lookup can
        // be seen to leave the encoding alone.
        SInt32 encoding = 99, variant = 99, format = 99;
        ASSERT_TRUE(PlatformConverter::LookupInternetName(c.name, encoding, variant, format));
        EXPECT_EQ(encoding, c.encoding);
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(variant, 0);
    }
    // Names the program keeps to its own codes, and names nobody knows.
    for (const char* name : {"ISO-8859-8-I", "ISO-8859-11", "ISO-8859-16", "TIS-620", "utf-32", "no-such", ""}) {
        SCOPED_TRACE(name);
        SInt32 encoding = 99, variant = 99, format = 99;
        EXPECT_FALSE(PlatformConverter::LookupInternetName(name, encoding, variant, format));
        EXPECT_EQ(encoding, 99);
    }
}

TEST(PlatformConverter, StopsAtBadInputAndSaysWhereItBegan) {
    auto converter = PlatformConverter::CreateDecoder(515, 0, 0);  // ISO-8859-3: A5 is undefined
    ASSERT_TRUE(converter);
    // The literal is split because c and d are hex digits and would otherwise be taken into the \x
    // escape.
    const Decoded first = ToUnicode(*converter,
                                    "ab\xA5"
                                    "cd",
                                    false);
    EXPECT_EQ(first.result, PlatformConverter::Result::kBadInput);
    // The offset of A5 itself; the test steps over that byte by passing only what follows it.
    EXPECT_EQ(first.read, 2);
    EXPECT_EQ(first.text, (std::vector<UniChar>{'a', 'b'}));
    const Decoded rest = ToUnicode(*converter, "cd", false);
    EXPECT_EQ(rest.result, PlatformConverter::Result::kDone);
    EXPECT_EQ(rest.text, (std::vector<UniChar>{'c', 'd'}));
}

TEST(PlatformConverter, KeepsASplitCharacterUntilTheNextCall) {
    auto converter = PlatformConverter::CreateDecoder(2561, 0, 0);  // Shift-JIS: 82 A0 is U+3042
    ASSERT_TRUE(converter);
    const Decoded lead = ToUnicode(*converter, "a\x82", false);
    EXPECT_EQ(lead.result, PlatformConverter::Result::kDone);
    EXPECT_EQ(lead.text, (std::vector<UniChar>{'a'}));
    const Decoded trail = ToUnicode(*converter, "\xA0", false);
    EXPECT_EQ(trail.text, (std::vector<UniChar>{0x3042}));

    // A lead byte followed by a byte that cannot trail it: the bad sequence began in the
    // call before, so its offset is negative.
    ToUnicode(*converter, "\x82", false);
    const Decoded bad = ToUnicode(*converter, "\x01", false);
    EXPECT_EQ(bad.result, PlatformConverter::Result::kBadInput);
    EXPECT_EQ(bad.read, -1);

    // A split character at the end of the data produces nothing.
    ToUnicode(*converter, "\x82", false);
    const Decoded flushed = ToUnicode(*converter, "", true);
    EXPECT_EQ(flushed.result, PlatformConverter::Result::kDone);
    EXPECT_TRUE(flushed.text.empty());
}

TEST(PlatformConverter, EncodesAndStopsAtUnmappableCharacters) {
    auto converter = PlatformConverter::CreateEncoder(514, 0, 0);
    ASSERT_TRUE(converter);
    // U+0104 becomes A1, while U+4E00 has no place in this encoding, so reading stops at index 2
    // with two bytes written and 'b' is never reached.
    const std::vector<UniChar> text = {'a', 0x0104, 0x4E00, 'b'};
    UInt8 out[8];
    long read = 0;
    size_t written = 0;
    EXPECT_EQ(converter->FromUnicode(text.data(), text.size(), read, out, sizeof out, written, true),
              PlatformConverter::Result::kBadInput);
    EXPECT_EQ(read, 2);
    EXPECT_EQ(written, 2u);
    EXPECT_EQ(out[1], 0xA1);
}

TEST(PlatformConverter, SwitchedOffItKnowsNothing) {
    // The switch is static and outlasts this test, so it has to be turned on again for other tests
    // in the same process.
    PlatformConverter::SetAvailable(false);
    SInt32 encoding = 0, variant = 0, format = 0;
    EXPECT_FALSE(PlatformConverter::LookupInternetName("ISO-8859-2", encoding, variant, format));
    EXPECT_FALSE(PlatformConverter::CreateDecoder(514, 0, 0));
    PlatformConverter::SetAvailable(true);
    EXPECT_TRUE(PlatformConverter::CreateDecoder(514, 0, 0));
    EXPECT_FALSE(PlatformConverter::CreateDecoder(-2, 0, 0));  // the program's own code
}
