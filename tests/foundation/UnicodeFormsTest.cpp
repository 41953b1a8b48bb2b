#include <gtest/gtest.h>

#include "foundation/encodings/CharsetConverters.h"
#include "foundation/encodings/EncodingCodes.h"
#include "tests/foundation/CharsetOracle.h"

#include <string>
#include <vector>

namespace {

using Units = std::vector<UniChar>;

struct Decoded {
    Units text;
    long readPos;
    SInt32 format;
};

Decoded DecodeForm(SInt32 format, const std::string& bytes, long readPos = 0) {
    Units text(bytes.size() + 1);
    DecodeStep step{
        reinterpret_cast<const UInt8*>(bytes.data()), long(bytes.size()), readPos, text.data(), 0, 0, format};
    FindOwnDecoder(kEncodingUnicodeDefault, format)(step);
    text.resize(step.textLength);
    return {text, step.readPos, step.format};
}

std::string EncodeForm(SInt32 format, const Units& units, long size, bool* replaced = nullptr) {
    std::string out(size, '\0');
    EncodeStep step{units.data(), 0, long(units.size()) - 1, reinterpret_cast<UInt8*>(out.data()), size};
    out.resize(FindOwnEncoder(kEncodingUnicodeDefault, format)(step));
    if (replaced) {
        *replaced = step.replaced;
    }
    return out;
}

// UTF-16 units from little-endian bytes.
Units UnitsOf(const std::string& bytes) {
    Units units;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        units.push_back(UniChar(UInt8(bytes[i]) | UInt8(bytes[i + 1]) << 8));
    }
    return units;
}

// Plus signs, a run at the very end, ASCII controls, Latin, CJK and a character beyond the
// Basic Multilingual Plane (a surrogate pair).
const std::string kSample =
    "a+b=c \t\r\n~\\ caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E-x \xF0\x9F\x98\x80.+\xE2\x82\xAC";

}  // namespace

TEST(UnicodeForms, UTF7AndUTF16RoundTripWithPythonsCodecs) {
    auto python = PythonEncode(kSample, {"utf-7", "utf-16-be", "utf-16-le"});
    const Units units = UnitsOf(python["utf-16-le"]);
    ASSERT_FALSE(units.empty());
    struct Form {
        const char* codec;
        SInt32 format;
        std::string prefix;  // a byte-order mark put before Python's bytes
    };
    const Form forms[] = {
        {"utf-7", kFormatUTF7, ""},
        {"utf-16-be", kFormatUTF16BigEndian, ""},
        {"utf-16-le", kFormatUTF16LittleEndian, ""},
        {"utf-16-be", kFormatUTF16BigEndian, "\xFE\xFF"},
        {"utf-16-le", kFormatUTF16LittleEndian, "\xFF\xFE"},
        // A mark decides the order whatever the format said.
        {"utf-16-be", kFormatUTF16LittleEndian, "\xFE\xFF"},
        {"utf-16-le", kFormatUTF16BigEndian, "\xFF\xFE"},
    };
    std::vector<std::pair<std::string, std::string>> ours;
    for (const Form& form : forms) {
        SCOPED_TRACE(testing::Message() << form.codec << " format " << form.format << " mark " << form.prefix.size());
        const std::string bytes = form.prefix + python[form.codec];
        const Decoded decoded = DecodeForm(form.format, bytes);
        EXPECT_EQ(decoded.text, units);
        EXPECT_EQ(decoded.readPos, long(bytes.size()));
        if (form.prefix.empty()) {
            ours.emplace_back(EncodeForm(form.format, units, long(units.size()) * 8), form.codec);
        }
    }
    // What our encoders write, Python reads back as the sample.
    const std::vector<std::string> back = PythonDecode(ours);
    ASSERT_EQ(back.size(), ours.size());
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i], kSample) << ours[i].second;
    }
}

TEST(UnicodeForms, UTF8DecodesAsDocumented) {
    struct Case {
        std::string bytes;
        Units text;
        long readPos;  // where the next chunk would continue
    };
    const Case cases[] = {
        {"\xEF\xBB\xBF"
         "A",
         {0x41},
         4},
        {"\xC3\xA9", {0xE9}, 2},
        // Over-long forms, encoded surrogates and values past U+10FFFF are undecodable
        // bytes: dropped, never read as the character they spell.
        {"\xC1\xBF", {}, 2},
        {"\xC0\xBC"
         "script\xC0\xBE",
         {'s', 'c', 'r', 'i', 'p', 't'},
         10},
        {"a\xC0\xAF"
         "b",
         {'a', 'b'},
         4},
        {"\xE0\x80\xAF"
         "b",
         {'b'},
         4},
        {"\xE0\x80", {}, 2},  // broken at once: nothing waits
        {"\xF0\x80\x80\xAF", {}, 4},
        {"\xF5\x80\x80\x80"
         "A",
         {0x41},
         5},
        {"\xED\xBF\xBF"
         "A",
         {0x41},
         4},
        {"\xED\xA0\x80"
         "A",
         {0x41},
         4},  // an encoded surrogate is dropped
        {"\xC2\xAD"
         "A",
         {0x41},
         3},  // soft hyphen
        {"A\xEF\xBB\xBF"
         "B",
         {0x41, 0x42},
         5},  // a mark later in the text is dropped
        {"\xF0\x9F\x98\x80"
         "A",
         {0xD83D, 0xDE00, 0x41},
         5},  // kept as a surrogate pair
        {"\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}, 4},
        {"\xF0\x8F\xBF\xBF"
         "A",
         {0x41},
         5},  // over-long four-byte form: bytes skipped
        {"\xF4\x90\x80\x80"
         "A",
         {0x41},
         5},                   // beyond U+10FFFF
        {"A\xC3", {0x41}, 1},  // a split character waits
        {"A\xF0\x9F\x98", {0x41}, 1},
        {"\x80"
         "A",
         {0x41},
         2},  // a stray continuation never waits
        {"\xE6\x97"
         "A",
         {0x41},
         3},  // nor does a sequence already broken
        {"\xFF\xFE"
         "A",
         {0x41},
         3},
        {std::string("a\0b", 3), {0x61, 0x62}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        const Decoded decoded = DecodeForm(kFormatUTF8, c.bytes);
        EXPECT_EQ(decoded.text, c.text);
        EXPECT_EQ(decoded.readPos, c.readPos);
    }
}

TEST(UnicodeForms, UTF8WritesSurrogatePairsAsOneCharacter) {
    bool replaced = true;
    EXPECT_EQ(EncodeForm(kFormatUTF8, {0xD83D, 0xDE00}, 8, &replaced), "\xF0\x9F\x98\x80");
    EXPECT_FALSE(replaced);
    EXPECT_EQ(EncodeForm(kFormatUTF8, {0x61, 0xE9, 0x20AC}, 8, &replaced), "a\xC3\xA9\xE2\x82\xAC");
    // A lone surrogate has no UTF-8 form.
    EXPECT_EQ(EncodeForm(kFormatUTF8, {0xDE00, 0x41, 0xD83D}, 8, &replaced), "?A?");
    EXPECT_TRUE(replaced);
    // A character that does not fit ends the conversion.
    EXPECT_EQ(EncodeForm(kFormatUTF8, {0x0800}, 2), "");
    EXPECT_EQ(EncodeForm(kFormatUTF8, {0x41, 0xD83D, 0xDE00}, 4), "A");
}

TEST(UnicodeForms, UTF16KeepsLaterMarksAndWaitsForAnOddByte) {
    EXPECT_EQ(DecodeForm(kFormatUTF16LittleEndian, std::string("A\0\xFF\xFE", 4)).text, (Units{0x41, 0xFEFF}));
    const Decoded odd = DecodeForm(kFormatUTF16LittleEndian, std::string("A\0B", 3));
    EXPECT_EQ(odd.text, (Units{0x41}));
    EXPECT_EQ(odd.readPos, 2);
    const Decoded marked = DecodeForm(kFormatUTF16LittleEndian, std::string("\xFE\xFF\0A", 4));
    EXPECT_EQ(marked.text, (Units{0x41}));
    EXPECT_EQ(marked.format, kFormatUTF16BigEndian);
    EXPECT_EQ(EncodeForm(kFormatUTF16BigEndian, {0x41, 0x20AC}, 3), std::string("\0A", 2));
}

TEST(UnicodeForms, UTF7DecodesAsDocumented) {
    struct Case {
        std::string bytes;
        Units text;
    };
    const Case cases[] = {
        {"+-", {'+'}},
        {"+AOk-", {0xE9}},
        {"+ZeVnLIqe-", {0x65E5, 0x672C, 0x8A9E}},
        {"+AOk.", {0xE9, '.'}},
        {"A\x80"
         "B",
         {'A', 'B'}},
        {"+AOkA6Q-x", {0xE9, 0xE9, 'x'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(DecodeForm(kFormatUTF7, c.bytes).text, c.text);
    }
}

TEST(UnicodeForms, UTF7WritesRunsThatFit) {
    EXPECT_EQ(EncodeForm(kFormatUTF7, {'A', '+', 'B'}, 16), "A+-B");
    EXPECT_EQ(EncodeForm(kFormatUTF7, {0xE9}, 16), "+AOk-");
    EXPECT_EQ(EncodeForm(kFormatUTF7, {0xE9, 0xE9}, 16), "+AOkA6Q-");
    EXPECT_EQ(EncodeForm(kFormatUTF7, {0xE9, 0xE9}, 5), "+AOk-");
    EXPECT_EQ(EncodeForm(kFormatUTF7, {'A', 0xE9}, 3), "A");
    EXPECT_EQ(EncodeForm(kFormatUTF7, {'+'}, 1), "");
}
