/*
 * Drives UnicodeText, which turns bytes in a named or guessed charset into UTF-16 units and writes
 * ranges of those units back as bytes. Many of the tests go through DecodeAll, which builds a
 * fresh decoder, sets the charset, feeds the bytes in one of three chunkings, ends the data and
 * copies the outcome into a Result. Decoding in one piece is the reference for decoding in chunks,
 * while Python's codecs supply samples and read back encoded output. The availability of the
 * platform converter and the default encoding are static state shared by the tests, so a test that
 * changes one sets it again before it ends.
 */
#include <gtest/gtest.h>

#include "foundation/UnicodeText.h"
#include "foundation/encodings/CharsetMap.h"
#include "foundation/encodings/EncodingCodes.h"
#include "platform/encodings/PlatformConverter.h"
#include "platform/framework/LHandleStream.h"
#include "tests/foundation/CharsetOracle.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Units = std::vector<UniChar>;

// Copies the units out, so the result stays valid after the decoder is gone. mTextLength does not
// count the zero that follows the text.
Units TextOf(const UnicodeText& decoder) { return Units(decoder.mText, decoder.mText + decoder.mTextLength); }

// Decodes bytes in the named charset, whole or one byte at a time.
struct Result {
    Units text;
    // True when "?" was written for something unreadable. Bytes that are dropped without a trace
    // leave it false.
    bool replaced;
    // Read after the data has ended, so it shows the guess when no charset was named.
    SInt32 encoding;
    SInt32 format;
};

// Chunk sizes: 0 the whole text at once, 1 one byte at a time, 2 sizes from 1 to 7 bytes.
Result DecodeAll(const char* charset, const std::string& bytes, int chunking) {
    // With true, AddData decodes on arrival; with false, the bytes would wait for StartConverting.
    UnicodeText decoder(true);
    // A null name is allowed here and leaves the encoding to be guessed from the data.
    decoder.SetInputEncoding(charset);
    if (chunking == 0) {
        decoder.AddData(bytes.data(), long(bytes.size()));
    } else {
        size_t step = 1;
        for (size_t at = 0; at < bytes.size(); at += step) {
            // The varying step depends only on the offset, so a failure repeats exactly: offsets
            // 0, 1, 4, 6, 12 and 16 give steps of 1, 3, 2, 6, 4 and 5, and from 21 the pattern
            // begins again.
            step = chunking == 1 ? 1 : 1 + (at * 7919) % 7;
            // The last step may reach beyond the data, so it is cut to the bytes that are left.
            decoder.AddData(bytes.data() + at, long(std::min(step, bytes.size() - at)));
        }
    }
    // Must come before the text is copied: it tells the decoder that the rest of a split character
    // will not come.
    decoder.DataFinished();
    return {TextOf(decoder), decoder.mReplaced != 0, decoder.mEncoding, decoder.mFormat};
}

// Every charset the decoder knows, by a name that resolves to it, with Python's codec for
// a sample text where Python has one.
struct Charset {
    const char* name;
    const char* codec;  // "" where Python has none: the sample is raw bytes only
};
// ISO-8859-8 and ISO-8859-8-I share a codec because the labels differ in text order, not in what
// the bytes mean. A row with an empty codec still gets the chunking comparison but not the check
// for a clean decode.
const Charset kCharsets[] = {
    {"ISO-8859-1", "latin_1"},
    {"ISO-8859-2", "iso8859_2"},
    {"ISO-8859-3", "iso8859_3"},
    {"ISO-8859-4", "iso8859_4"},
    {"ISO-8859-5", "iso8859_5"},
    {"ISO-8859-6", "iso8859_6"},
    {"ISO-8859-7", "iso8859_7"},
    {"ISO-8859-8", "iso8859_8"},
    {"ISO-8859-8-I", "iso8859_8"},
    {"ISO-8859-9", "iso8859_9"},
    {"ISO-8859-10", "iso8859_10"},
    {"ISO-8859-11", "iso8859_11"},
    {"ISO-8859-13", "iso8859_13"},
    {"ISO-8859-14", "iso8859_14"},
    {"ISO-8859-15", "iso8859_15"},
    {"ISO-8859-16", "iso8859_16"},
    {"windows-1250", "cp1250"},
    {"windows-1251", "cp1251"},
    {"windows-1252", "cp1252"},
    {"windows-1253", "cp1253"},
    {"windows-1254", "cp1254"},
    {"windows-1255", "cp1255"},
    {"windows-1256", "cp1256"},
    {"windows-1257", "cp1257"},
    {"windows-1258", "cp1258"},
    {"KOI8-R", "koi8_r"},
    {"KOI8-U", "koi8_u"},
    {"IBM866", "cp866"},
    {"macintosh", "mac_roman"},
    {"x-mac-ce", "mac_latin2"},
    {"x-mac-croatian", "mac_croatian"},
    {"x-mac-cyrillic", "mac_cyrillic"},
    {"x-mac-greek", "mac_greek"},
    {"x-mac-icelandic", "mac_iceland"},
    {"x-mac-romanian", "mac_romanian"},
    {"x-mac-turkish", "mac_turkish"},
    {"x-mac-thai", ""},
    {"x-mac-hebrew", ""},
    {"x-mac-arabic", ""},
    {"x-mac-devanagari", ""},
    {"x-mac-gurmukhi", ""},
    {"x-mac-gujarati", ""},
    {"symbol", ""},
    {"x-dingbats", ""},
    {"x-mac-japanese", ""},
    {"UTF-8", "utf-8"},
    {"UTF-16", "utf-16"},
    {"UTF-16BE", "utf-16-be"},
    {"UTF-16LE", "utf-16-le"},
    {"UTF-7", "utf-7"},
    {"Shift_JIS", "shift_jis"},
    {"EUC-JP", "euc_jp"},
    {"ISO-2022-JP", "iso2022_jp"},
    {"GB2312", "gb2312"},
    {"EUC-KR", "euc_kr"},
    {"ISO-2022-KR", "iso2022_kr"},
    {"Big5", "big5"},
    {"Big5-HKSCS", "big5hkscs"},
    {"ISO-2022-CN", ""},
    {"GBK", "gbk"},
    {"GB18030", "gb18030"},
    {"HZ-GB-2312", "hz"},
};

// A text in many scripts, with a character beyond the Basic Multilingual Plane.
const std::string kDecoderSample =
    "Tolm: caf\xC3\xA9 \xE2\x80\x94 na\xC3\xAFve \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 "
    "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D "
    "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xE0\xB9\x84\xE0\xB8\x97\xE0\xB8\xA2 "
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 \xE4\xB8\xAD\xE6\x96\x87 "
    "\xF0\x9F\x98\x80 +1 \xE2\x82\xAC\n";

}  // namespace

// For each charset, the text, the replacement flag and the final encoding must not depend on where
// the input is split. State carried between two AddData calls, such as half a character or an open
// escape sequence, is what this puts under strain.
TEST(UnicodeTextDecoder, FeedingOneByteAtATimeGivesWhatFeedingItWholeGivesForEveryCharset) {
    // The codecs are gathered first so that one PythonEncode call serves all charsets. Samples are
    // looked up by codec, so the two Hebrew labels read the same one.
    std::vector<std::string> codecs;
    for (const Charset& c : kCharsets) {
        if (*c.codec) codecs.push_back(c.codec);
    }
    // Characters that a codec cannot write are left out of its sample, as the GBK case further
    // down shows, so one text can serve charsets that cover very different scripts.
    const auto samples = PythonEncode(kDecoderSample, codecs);
    std::string everyByte;
    // The counter is an int because an 8-bit one could never reach 256. Zero is appended
    // separately, which completes the 256 byte values.
    for (int b = 1; b < 256; ++b) everyByte += char(b);
    everyByte += '\0';
    for (const Charset& charset : kCharsets) {
        SCOPED_TRACE(charset.name);
        // Stays empty for a charset without a codec; the first input below is then the empty text
        // and the second the raw byte values alone.
        std::string bytes;
        if (*charset.codec) {
            // A missing sample ends the whole test here, before at() could throw.
            ASSERT_TRUE(samples.count(charset.codec));
            bytes = samples.at(charset.codec);
        }
        // Every byte value after the text: bad sequences, escapes and split characters.
        for (const std::string& input : {bytes, bytes + everyByte}) {
            const Result whole = DecodeAll(charset.name, input, 0);
            for (int chunking : {1, 2}) {
                const Result chunked = DecodeAll(charset.name, input, chunking);
                EXPECT_EQ(chunked.text, whole.text) << "chunking " << chunking;
                EXPECT_EQ(chunked.replaced, whole.replaced);
                EXPECT_EQ(chunked.encoding, whole.encoding);
            }
        }
        // A clean text decodes to something without replacements. (ICU's KS X 1001 lacks the
        // euro sign that Python writes as A2 E6, so the Korean samples are not clean to it.)
        const std::string codec = charset.codec;
        if (!codec.empty() && codec != "euc_kr" && codec != "iso2022_kr") {
            // Uses the sample without the raw byte values, since many of those are bad input by
            // design.
            const Result whole = DecodeAll(charset.name, bytes, 0);
            EXPECT_FALSE(whole.text.empty());
            EXPECT_FALSE(whole.replaced);
        }
    }
}

// The kept name is the label after trimming, whether or not it resolves: leading blanks and quotes
// go, a blank or closing quote ends it, and at most 32 characters stay. A label that nothing
// recognizes gives ISO Latin 1.
TEST(UnicodeTextDecoder, ResolvesCharsetNames) {
    struct Case {
        const char* name;
        SInt32 encoding;
        // What mCharsetName must hold after the call.
        const char* kept;
    };
    const Case cases[] = {
        {"  'X-SJIS'", kEncodingShiftJIS, "X-SJIS"},
        {"Unicode", kEncodingISOLatin1, "Unicode"},  // never asked of the platform; no alias row
        {"UNICODE", kEncodingISOLatin1, "UNICODE"},
        {"US-ASCII", kEncodingISOLatin1, "US-ASCII"},
        {"ascii", kEncodingISOLatin1, "ascii"},
        {"no-such-charset", kEncodingISOLatin1, "no-such-charset"},
        {"\"\"", kEncodingISOLatin1, ""},
        {"ISO-8859-8-I", kEncodingISO88598I, "ISO-8859-8-I"},
        {"tis-620", kEncodingISO885911, "tis-620"},
        {"x-mac-roman", kEncodingMacRoman, "x-mac-roman"},
        {"windows-1252; x", kEncodingWindowsLatin1, "windows-1252;"},
        {"koi8-u", kEncodingKOI8U, "koi8-u"},
        {"big5-hkscs", kEncodingBig5HKSCS, "big5-hkscs"},
        {"ISO-8859-1234567890123456789012345678901234567890", kEncodingISOLatin1, "ISO-8859-12345678901234567890123"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnicodeText decoder(false);
        EXPECT_EQ(decoder.SetInputEncoding(c.name), c.encoding);
        EXPECT_STREQ(decoder.mCharsetName, c.kept);
    }

    // One decoder takes all the calls that follow, so each has to undo what the one before it set;
    // the logical Hebrew flag must go off again with the plain label.
    UnicodeText decoder(false);
    decoder.SetInputEncoding("ISO-8859-8-I");
    EXPECT_TRUE(decoder.mLogicalHebrew);
    decoder.SetInputEncoding("ISO-8859-8");
    EXPECT_FALSE(decoder.mLogicalHebrew);
    EXPECT_EQ(decoder.mEncoding, kEncodingISOLatinHebrew);

    // 5000 is no known encoding, and the answer is the Hebrew one the decoder already had. Being
    // negative does not rule a number out: -3 gives ISO-8859-16.
    EXPECT_EQ(decoder.SetInputEncoding(5000, 0, 0), kEncodingISOLatinHebrew);
    EXPECT_EQ(decoder.SetInputEncoding(-3, 0, 0), kEncodingISO885916);

    // Without the platform, the alias table answers alone.
    PlatformConverter::SetAvailable(false);
    EXPECT_EQ(decoder.SetInputEncoding("  'X-SJIS'"), kEncodingShiftJIS);
    EXPECT_EQ(decoder.SetInputEncoding("US-ASCII"), kEncodingISOLatin1);
    // UTF-8 has the encoding 259 as well; the format is what tells the Unicode encodings apart.
    EXPECT_EQ(decoder.SetInputEncoding("UTF-16BE"), 259);
    // Without this, later tests in the same process would run without the platform. The checks
    // above are EXPECT rather than ASSERT, so a failure still gets here.
    PlatformConverter::SetAvailable(true);
}

// Looks up each row of the table by its own name. Two rows with the same name but different
// encodings or formats could not both pass.
TEST(UnicodeTextDecoder, EveryAliasResolvesToItsRowWithoutThePlatform) {
    PlatformConverter::SetAvailable(false);
    for (int i = 0; i < CharsetCount; ++i) {
        SCOPED_TRACE(CharsetMap[i].name);
        // A new decoder for each row, so that no format is left over from the row before.
        UnicodeText decoder(false);
        EXPECT_EQ(decoder.SetInputEncoding(CharsetMap[i].name), CharsetMap[i].encoding);
        EXPECT_EQ(decoder.mFormat, CharsetMap[i].format);
    }
    PlatformConverter::SetAvailable(true);
}

TEST(UnicodeTextDecoder, GetEncodingValuesReadsTheAliasTableOnly) {
    // 7 is none of the values expected from a successful lookup, so it shows whether a call wrote
    // to the variable.
    long encoding = 7, format = 7, variant = 7;
    EXPECT_TRUE(UnicodeText::GetEncodingValues("X-Mac-Roman", encoding, format, variant));
    EXPECT_EQ(encoding, 0);
    EXPECT_EQ(variant, 0);
    EXPECT_TRUE(UnicodeText::GetEncodingValues("UTF-8", encoding, format, variant));
    EXPECT_EQ(encoding, 259);
    EXPECT_EQ(format, 2);
    encoding = 7;
    // SetInputEncoding does resolve this label, with the platform's help; the table alone has no
    // row for it. A failed lookup leaves the caller's encoding as it was.
    EXPECT_FALSE(UnicodeText::GetEncodingValues("Big5-HKSCS", encoding, format, variant));
    EXPECT_EQ(encoding, 7);
    // The overload for UTF-16 names takes a zero-terminated string and skips blanks and quotes
    // too.
    const UniChar name[] = {' ', '"', 'l', 'a', 't', 'i', 'n', '2', '"', 0};
    EXPECT_TRUE(UnicodeText::GetEncodingValues(name, encoding, format, variant));
    EXPECT_EQ(encoding, 514);
}

// FE FF at the start of raw data selects big-endian UTF-16 over the charset that was named, and
// the mark itself does not become part of the text.
TEST(UnicodeTextDecoder, FirstBytesWithAByteOrderMarkOverrideTheNamedCharset) {
    UnicodeText decoder(true);
    decoder.SetInputEncoding("ISO-8859-1");
    // The length is given because the data contains zeros: two bytes of mark and two units of two
    // bytes make 6.
    decoder.AddData("\xFE\xFF\0A\0B", 6);
    EXPECT_EQ(TextOf(decoder), (Units{'A', 'B'}));
    EXPECT_EQ(decoder.mFormat, kFormatUTF16BigEndian);

    // A stream is taken as it is: no guess.
    LHandleStream stream;
    stream.WriteData("\xFE\xFF\0A", 4);
    UnicodeText fromStream(true);
    fromStream.SetInputEncoding("ISO-8859-1");
    fromStream.AddData(&stream);
    // Read as ISO Latin 1, the mark becomes two ordinary characters, and the zero byte before the
    // A gives no unit, so four bytes make three units.
    EXPECT_EQ(TextOf(fromStream), (Units{0xFE, 0xFF, 'A'}));
    EXPECT_EQ(stream.GetMarker(), 4);
}

TEST(UnicodeTextDecoder, TextToEncodeIsNotSniffedForAByteOrder) {
    // Four CJK characters whose low bytes are zero look like big-endian ASCII to the guess;
    // set by code, the machine's order stands.
    const Units units = {0x4E00, 0x5B00, 0x6C00, 0x4E00, 'a'};
    UnicodeText decoder(true);
    decoder.SetInputEncoding(kEncodingUnicodeDefault, kFormatUTF16, 0);
    // AddData counts bytes, not units: five units are 10 bytes.
    decoder.AddData(units.data(), long(units.size() * 2));
    decoder.DataFinished();
    EXPECT_EQ(TextOf(decoder), units);
    char out[32];
    // The last index may lie beyond the text; the range then ends with the text. Four characters
    // of three bytes and one of a single byte make 13 bytes.
    const long n = decoder.ConvertToSingleEncoding(0, 99, out, sizeof out, kEncodingUnicodeDefault, kFormatUTF8, 0);
    EXPECT_EQ(std::string(out, n),
              "\xE4\xB8\x80\xE5\xAC\x80\xE6\xB0\x80\xE4\xB8\x80"
              "a");
}

TEST(UnicodeTextDecoder, CompletesSplitCharactersWithTheNextChunk) {
    for (const char* charset : {"UTF-8", "Shift_JIS"}) {
        SCOPED_TRACE(charset);
        const std::string bytes = std::string(charset) == "UTF-8" ? "a\xE3\x81\x82" : "a\x82\xA0";
        UnicodeText decoder(true);
        decoder.SetInputEncoding(charset);
        // Two bytes are the "a" and the lead byte of the next character. The lead has to wait:
        // neither a unit nor a "?" may appear for it yet.
        decoder.AddData(bytes.data(), 2);
        EXPECT_EQ(TextOf(decoder), (Units{'a'}));
        // Two more bytes for UTF-8 and one for Shift_JIS, both completing U+3042. It must come out
        // at once, without DataFinished.
        decoder.AddData(bytes.data() + 2, long(bytes.size()) - 2);
        EXPECT_EQ(TextOf(decoder), (Units{'a', 0x3042}));
    }
}

// Tells two policies apart: bytes dropped with the flag left false, and "?" written with the flag
// set. In the Shift_JIS row the lead 82 is lost, but 01 cannot be its trail and so is kept as a
// character of its own.
TEST(UnicodeTextDecoder, BadInputGivesTheDocumentedReplacement) {
    struct Case {
        const char* charset;
        // A std::string because the UTF-16 row contains a zero. Several literals are split before
        // a "b", which would otherwise be read as one more digit of the hex escape.
        std::string bytes;
        Units text;
        bool replaced;
    };
    // In the UTF-7 row, "AOk" is base64 for the 18 bits of 0, 14 and 36. The first 16 are 0x00E9
    // and two zero bits are left over, so the character is complete although no "-" closes the
    // run.
    const Case cases[] = {
        // The own decoders drop what they cannot read.
        {"UTF-8", "a\xC3", {'a'}, false},  // cut off by the end of the data
        {"UTF-8", "a\xF0\x9F\x98", {'a'}, false},
        {"UTF-8",
         "\x80\xBF"
         "b\xFE",
         {'b'},
         false},
        {"UTF-16LE", std::string("a\0b", 3), {'a'}, false},
        {"UTF-7", "+AOk", {0xE9}, false},
        {"Shift_JIS",
         "a\x82\x01"
         "b",
         {'a', 0x01, 'b'},
         false},                            // a lead without its trail
        {"EUC-JP", "a\xA4", {'a'}, false},  // a split character at the end: nothing
        // The platform path writes "?" for each bad byte.
        {"ISO-8859-3",
         "a\xA5"
         "b",
         {'a', '?', 'b'},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.charset << " " << testing::PrintToString(c.bytes));
        const Result result = DecodeAll(c.charset, c.bytes, 0);
        EXPECT_EQ(result.text, c.text);
        EXPECT_EQ(result.replaced, c.replaced);
    }
}

TEST(UnicodeTextDecoder, WithoutThePlatformTheOwnTablesDoAllTheWork) {
    PlatformConverter::SetAvailable(false);
    // A4 has no entry in the decoder's own table and is dropped; C1 gives the capital alpha.
    EXPECT_EQ(DecodeAll("ISO-8859-7", "\xA4\xC1", 0).text, (Units{0x0391}));
    EXPECT_EQ(DecodeAll("x-mac-greek", "\x9C", 0).text, (Units{0x20AC}));
    // These two charsets have no decoder of their own, so even plain ASCII letters give no text
    // while the platform is away.
    EXPECT_EQ(DecodeAll("ISO-2022-CN", "abc", 0).text, Units{});
    EXPECT_EQ(DecodeAll("KOI8-U", "abc", 0).text, Units{});

    UnicodeText decoder(true);
    decoder.SetInputEncoding(kEncodingUnicodeDefault, 0, 0);
    const Units units = {'a', 0x0391};
    decoder.AddData(units.data(), 4);
    char out[8];
    // Both bounds are unit indexes and the last one is included, so 0 to 1 writes two units.
    // U+0391 becomes C1, the byte it was decoded from above.
    EXPECT_EQ(decoder.ConvertToSingleEncoding(0, 1, out, sizeof out, 519, 0, 0), 2);
    EXPECT_EQ(out[1], char(0xC1));
    EXPECT_EQ(decoder.ConvertToSingleEncoding(0, 1, out, sizeof out, kEncodingKOI8U, 0, 0), 0);
    PlatformConverter::SetAvailable(true);
    // With the platform: ICU's ISO-8859-7 has the euro sign the own table leaves out.
    EXPECT_EQ(DecodeAll("ISO-8859-7", "\xA4\xC1", 0).text, (Units{0x20AC, 0x0391}));
}

// ConvertToSingleEncoding returns the number of bytes written. mReplaced describes the latest call
// only: it is true after the euro sign became "?" and false again after UTF-8, which can write
// everything.
TEST(UnicodeTextDecoder, EncodesRangesOfTheText) {
    UnicodeText decoder(true);
    decoder.SetInputEncoding(kEncodingUnicodeDefault, 0, 0);
    const Units units = {'a', 0xE9, 0x20AC};
    decoder.AddData(units.data(), 6);
    decoder.DataFinished();
    char out[16];
    EXPECT_EQ(decoder.ConvertToSingleEncoding(0, 2, out, sizeof out, kEncodingISOLatin1, 0, 0), 3);
    EXPECT_EQ(std::string(out, 3), "a\xE9?");
    EXPECT_TRUE(decoder.mReplaced);
    // One, two and three bytes for the three units.
    EXPECT_EQ(decoder.ConvertToSingleEncoding(0, 2, out, sizeof out, kEncodingUnicodeDefault, kFormatUTF8, 0), 6);
    EXPECT_FALSE(decoder.mReplaced);
    // Starts at the second unit and stops at the end of the text, though 50 lies far beyond it.
    EXPECT_EQ(decoder.ConvertToSingleEncoding(1, 50, out, sizeof out, kEncodingWindowsLatin1, 0, 0), 2);
    EXPECT_EQ(std::string(out, 2), "\xE9\x80");
    // No room in the buffer gives 0, and so does a range that starts at 3, just behind the last
    // unit.
    EXPECT_EQ(decoder.ConvertToSingleEncoding(0, 2, out, 0, kEncodingISOLatin1, 0, 0), 0);
    EXPECT_EQ(decoder.ConvertToSingleEncoding(3, 5, out, sizeof out, kEncodingISOLatin1, 0, 0), 0);
    // Through the platform: ISO-8859-2 has no euro sign.
    EXPECT_EQ(decoder.ConvertToSingleEncoding(0, 2, out, sizeof out, 514, 0, 0), 3);
    EXPECT_EQ(std::string(out, 3), "a\xE9?");
    EXPECT_TRUE(decoder.mReplaced);
    // A target nothing can write.
    PlatformConverter::SetAvailable(false);
    EXPECT_EQ(decoder.ConvertToSingleEncoding(0, 2, out, sizeof out, kEncodingISO2022CN, 0, 0), 0);
    PlatformConverter::SetAvailable(true);

    // Units 0 to 9 are ten. UTF-8 needs at most three bytes for a unit, so 33 covers the worst
    // case of 30; ISO-2022-JP gets far more room because escape sequences can surround the
    // characters.
    EXPECT_EQ(UnicodeText::CalcApproxBufferLength(0, 9, kEncodingISO2022JP, 0, 0), 84);
    EXPECT_EQ(UnicodeText::CalcApproxBufferLength(0, 9, 259, kFormatUTF8, 0), 33);
    EXPECT_EQ(UnicodeText::CalcApproxBufferLength(0, 9, kEncodingISOLatin1, 0, 0), 11);
}

TEST(UnicodeTextDecoder, UnknownEncodingIsGuessedOnTheFirstDecodingStep) {
    // The default steers the guess for decoders made afterwards: the same bytes are EUC-JP with 48
    // and ISO Latin 1 with 0.
    UnicodeText::SetDefaultEncoding(48);
    std::string euc;
    for (int i = 0; i < 10; ++i) euc += "\xA4\xA2";  // hiragana a, ten times
    const Result result = DecodeAll(nullptr, euc + "abc", 0);
    EXPECT_EQ(result.encoding, kEncodingEUCJP);
    // Ten characters of two bytes each, then three ASCII letters.
    EXPECT_EQ(result.text.size(), 13u);
    EXPECT_EQ(result.text[0], 0x3042);
    UnicodeText::SetDefaultEncoding(0);
    EXPECT_EQ(DecodeAll(nullptr, euc + "abc", 0).encoding, kEncodingISOLatin1);

    // An escape sequence needs no default: ISO-2022-JP "nihon" between the shifts.
    const Result jis = DecodeAll(nullptr, "\x1B$BF|K\\\x1B(B!", 0);
    EXPECT_EQ(jis.encoding, kEncodingISO2022JP);
    // The escape sequences leave no units behind: "F|" is U+65E5, "K\" is U+672C, and the "!"
    // after the shift back is plain ASCII.
    EXPECT_EQ(jis.text, (Units{0x65E5, 0x672C, '!'}));

    // Big-endian UTF-16 of an XML declaration, without a mark.
    const Result xml = DecodeAll(nullptr, std::string("\0<\0?\0x\0m\0l", 10), 0);
    EXPECT_EQ(xml.text, (Units{'<', '?', 'x', 'm', 'l'}));
}

// A decoder built with false holds its bytes, so the charset can still be set after the data has
// arrived.
TEST(UnicodeTextDecoder, KeepsBytesUntilConvertingStartsAndStartsOverAfterRemoveAllText) {
    UnicodeText decoder(false);
    decoder.AddData("caf\xE9", 4);
    EXPECT_EQ(decoder.mTextLength, 0);
    decoder.SetInputEncoding("windows-1252");
    decoder.StartConverting();
    EXPECT_EQ(TextOf(decoder), (Units{'c', 'a', 'f', 0xE9}));
    const UniChar insert[] = {'>', ' '};
    EXPECT_TRUE(decoder.InsertTextAt(insert, 2, 0));
    EXPECT_EQ(TextOf(decoder), (Units{'>', ' ', 'c', 'a', 'f', 0xE9}));
    // An insertion has to move the closing zero along with the text.
    EXPECT_EQ(decoder.mText[decoder.mTextLength], 0);
    EXPECT_FALSE(decoder.InsertTextAt(insert, 2, 99));

    // Forgets the text and the encoding but leaves decoding on arrival switched on: built with
    // false, this decoder still turns the "x" below into text at once.
    decoder.RemoveAllText();
    EXPECT_EQ(decoder.mTextLength, 0);
    EXPECT_EQ(decoder.mEncoding, kEncodingUnknown);
    EXPECT_TRUE(decoder.mDecodeOnArrival);
    decoder.AddData("x", 1);
    EXPECT_EQ(TextOf(decoder), (Units{'x'}));
}

// Numbers as far out as 200 and -1 give the name ISO-8859-1 rather than null.
TEST(UnicodeTextDecoder, PrefsToEncodingNamesTheMenuEntries) {
    EXPECT_STREQ(UnicodeText::PrefsToEncoding(8), "X-SJIS");
    EXPECT_STREQ(UnicodeText::PrefsToEncoding(48), "EUC-JP");
    EXPECT_STREQ(UnicodeText::PrefsToEncoding(64), "KOI8-R");
    EXPECT_STREQ(UnicodeText::PrefsToEncoding(30), "ISO-8859-1");
    EXPECT_STREQ(UnicodeText::PrefsToEncoding(200), "ISO-8859-1");
    EXPECT_STREQ(UnicodeText::PrefsToEncoding(-1), "ISO-8859-1");
}

TEST(UnicodeTextDecoder, ChineseLabelsBeyondGB2312GoThroughThePlatform) {
    // U+4E1F is in GBK but not GB 2312; U+20000 needs GB 18030's four-byte form.
    const std::string text = "\xE4\xB8\xAD\xE6\x96\x87 \xE4\xB8\x9F \xF0\xA0\x80\x80 a~b";
    const auto samples = PythonEncode(text, std::vector<std::string>{"gbk", "gb18030"});
    // U+20000 takes two units: 0x20000 less 0x10000 is 0x10000, whose upper ten bits are 0x40 and
    // lower ten 0, hence D840 and DC00.
    const Units units = {0x4E2D, 0x6587, ' ', 0x4E1F, ' ', 0xD840, 0xDC00, ' ', 'a', '~', 'b'};
    // GBK has no U+20000 and the sample lacks it, so the spaces on either side of it meet.
    EXPECT_EQ(DecodeAll("GBK", samples.at("gbk"), 2).text,
              (Units{0x4E2D, 0x6587, ' ', 0x4E1F, ' ', ' ', 'a', '~', 'b'}));
    EXPECT_EQ(DecodeAll("GB18030", samples.at("gb18030"), 2).text, units);
    // One byte at a time, every "~" is parted from the character that gives it its meaning.
    EXPECT_EQ(DecodeAll("HZ-GB-2312", "~{VPND~}a~~b", 1).text, (Units{0x4E2D, 0x6587, 'a', '~', 'b'}));
    // HZ knows only "~{", "~}", "~~" and a line continuation: another escape is bad input.
    const Result unknown = DecodeAll("HZ-GB-2312", "a~xb", 0);
    // Only the "~" counts as bad; the "x" after it is kept.
    EXPECT_EQ(unknown.text, (Units{'a', '?', 'x', 'b'}));
    EXPECT_TRUE(unknown.replaced);

    // Encoding: what Python reads back from each output, checked in one run at the end.
    std::vector<std::pair<std::string, std::string>> outputs;
    // Runs parallel to outputs: entry n here is the text Python must read from entry n there.
    std::vector<std::string> expected;
    // Loads the units in machine order, encodes them all and queues the bytes for the check at the
    // end. The bytes are also returned, for callers that know them exactly. The source must not be
    // empty, as its last index is passed on.
    auto encode = [&](const Units& source, long encoding, const char* codec, const std::string& utf8, bool replaced) {
        UnicodeText decoder(true);
        decoder.SetInputEncoding(kEncodingUnicodeDefault, 0, 0);
        decoder.AddData(source.data(), long(source.size() * sizeof(UniChar)));
        const long last = long(source.size()) - 1;
        std::string out(size_t(UnicodeText::CalcApproxBufferLength(0, last, encoding, 0, 0)), '\0');
        // The conversion runs before resize does, so the pointer into out is still valid while it
        // writes; the string then shrinks from the estimate to the bytes written.
        out.resize(size_t(decoder.ConvertToSingleEncoding(0, last, out.data(), long(out.size()), encoding, 0, 0)));
        EXPECT_EQ(decoder.mReplaced != 0, replaced) << codec;
        outputs.push_back({out, codec});
        expected.push_back(utf8);
        return out;
    };
    EXPECT_EQ(encode(units, kEncodingGB18030, "gb18030", text, false), samples.at("gb18030"));
    // HZ has no U+4E1F and no U+20000: one "?" each, written in ASCII mode.
    encode(units, kEncodingHZ, "hz", "\xE4\xB8\xAD\xE6\x96\x87 ? ? a~b", true);
    // A text ending in Chinese ends in ASCII again.
    EXPECT_EQ(encode({0x4E2D, 0x6587}, kEncodingHZ, "hz", "\xE4\xB8\xAD\xE6\x96\x87", false), "~{VPND~}");
    // "?" between two Chinese characters is written in ASCII, by HZ and by ISO-2022-JP.
    const Units between = {0x4E2D, 0x4E1F, 0x6587};
    // Left in two-byte mode, the "?" would be taken for the first half of a Chinese character.
    encode(between, kEncodingHZ, "hz", "\xE4\xB8\xAD?\xE6\x96\x87", true);
    encode(between, kEncodingISO2022JP, "iso2022_jp", "\xE4\xB8\xAD?\xE6\x96\x87", true);
    EXPECT_EQ(PythonDecode(outputs), expected);
}
