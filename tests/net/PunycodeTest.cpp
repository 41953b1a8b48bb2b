/*
 * Checks Punycode encoding and decoding, and CURL's conversion of host names between Unicode and
 * their ASCII "xn--" form. The sample table holds code points as hex text, which Parse turns into
 * numbers. Encode and punycode_decode are then checked against the table in both directions, and
 * the idn2 tool gives a second opinion on the encodings. The host tests go through CURL instead,
 * where the result for display also depends on the global support level and white list, so each
 * case sets both before it asks.
 */
#include "foundation/StringList.h"
#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "net/url/Punycode.h"
#include "tests/fakes/FakeNetURLServices.h"
#include "tests/net/NetTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

// RFC 3492 section 7.1: the sample strings as code points, and their encodings (with the
// case the RFC shows; without case flags the encoder writes every non-basic digit in lower
// case, so those are compared ignoring case).
struct Sample {
    // The sample's letter, shown by SCOPED_TRACE when a check fails.
    char name;
    // Hexadecimal numbers parted by blanks, in the form Parse reads.
    const char* codePoints;
    // The bare encoding, without the "xn--" that a host label puts before it.
    const char* encoded;
    bool idn2Refuses;  // not a valid IDNA2008 label, so the tool has no answer to compare
};

// No code point here is above U+FFFF, and UTF8 below relies on that.
const Sample kSamples[] = {
    // U+061F is disallowed in host names.
    {'A', "0644 064A 0647 0645 0627 0628 062A 0643 0644 0645 0648 0634 0639 0631 0628 064A 061F",
     "egbpdaj6bu4bxfgehfvwxn", true},
    {'B', "4ED6 4EEC 4E3A 4EC0 4E48 4E0D 8BF4 4E2D 6587", "ihqwcrb4cv8a8dqg056pqjye", false},
    {'C', "4ED6 5011 7232 4EC0 9EBD 4E0D 8AAA 4E2D 6587", "ihqwctvzc91f659drss3x8bo0yb", false},
    {'D',
     "0050 0072 006F 010D 0070 0072 006F 0073 0074 011B 006E 0065 006D 006C 0075 0076 00ED 010D 0065 0073 006B 0079",
     "Proprostnemluvesky-uyb24dma41a", false},
    {'E',
     "05DC 05DE 05D4 05D4 05DD 05E4 05E9 05D5 05D8 05DC 05D0 05DE 05D3 05D1 05E8 05D9 05DD 05E2 05D1 05E8 05D9 05EA",
     "4dbcagdahymbxekheh6e0a7fei0b", false},
    {'F',
     "092F 0939 0932 094B 0917 0939 093F 0928 094D 0926 0940 0915 094D 092F 094B 0902 0928 0939 0940 0902 092C 094B "
     "0932 0938 0915 0924 0947 0939 0948 0902",
     "i1baa7eci9glrd9b2ae1bj0hfcgg6iyaf8o0a1dig0cd", false},
    {'G', "306A 305C 307F 3093 306A 65E5 672C 8A9E 3092 8A71 3057 3066 304F 308C 306A 3044 306E 304B",
     "n8jok5ay5dzabd5bym9f0cm5685rrjetr6pdxa", false},
    // Longer than the 63 characters a label may have.
    {'H',
     "C138 ACC4 C758 BAA8 B4E0 C0AC B78C B4E4 C774 D55C AD6D C5B4 B97C C774 D574 D55C B2E4 BA74 C5BC B9C8 B098 C88B "
     "C744 AE4C",
     "989aomsvi5e83db1d2a355cv1e0vak1dwrv93d5xbh15a0dt30a5jpsd879ccm6fea98c", true},
    {'I',
     "043F 043E 0447 0435 043C 0443 0436 0435 043E 043D 0438 043D 0435 0433 043E 0432 043E 0440 044F 0442 043F 043E "
     "0440 0443 0441 0441 043A 0438",
     "b1abfaaepdrnnbgefbaDotcwatmq2g4l", false},
    {'J',
     "0050 006F 0072 0071 0075 00E9 006E 006F 0070 0075 0065 0064 0065 006E 0073 0069 006D 0070 006C 0065 006D 0065 "
     "006E 0074 0065 0068 0061 0062 006C 0061 0072 0065 006E 0045 0073 0070 0061 00F1 006F 006C",
     "PorqunopuedensimplementehablarenEspaol-fmd56a", false},
    {'K',
     "0054 1EA1 0069 0073 0061 006F 0068 1ECD 006B 0068 00F4 006E 0067 0074 0068 1EC3 0063 0068 1EC9 006E 00F3 0069 "
     "0074 0069 1EBF 006E 0067 0056 0069 1EC7 0074",
     "TisaohkhngthchnitingVit-kjcr8268qyxafd2f1b9g", false},
    {'L', "0033 5E74 0042 7D44 91D1 516B 5148 751F", "3B-ww4c5e180e575a65lsy2b", false},
    {'M',
     "5B89 5BA4 5948 7F8E 6075 002D 0077 0069 0074 0068 002D 0053 0055 0050 0045 0052 002D 004D 004F 004E 004B 0045 "
     "0059 0053",
     "-with-SUPER-MONKEYS-pc58ag80a8qai00g7n9n", false},
    {'N',
     "0048 0065 006C 006C 006F 002D 0041 006E 006F 0074 0068 0065 0072 002D 0057 0061 0079 002D 305D 308C 305E 308C "
     "306E 5834 6240",
     "Hello-Another-Way--fc4qua05auwb3674vfr0b", false},
    {'O', "3072 3068 3064 5C4B 6839 306E 4E0B 0032", "2-u9tlzr9756bt3uc0v", false},
    {'P', "004D 0061 006A 0069 3067 004B 006F 0069 3059 308B 0035 79D2 524D", "MajiKoi5-783gue6qz075azm5e", false},
    {'Q', "30D1 30D5 30A3 30FC 0064 0065 30EB 30F3 30D0", "de-jg4avhby1noc0d", false},
    {'R', "305D 306E 30B9 30D4 30FC 30C9 3067", "d9juau41awczczp", false},
    // Only basic code points, and a hyphen at the start: no host label.
    {'S', "002D 003E 0020 0024 0031 002E 0030 0030 0020 003C 002D", "-> $1.00 <--", true},
};

// Reads words until the text ends, each as a base-16 number. A word that does not start as a
// number makes stoul throw, which fails the test.
std::vector<unsigned int> Parse(const char* hex) {
    std::vector<unsigned int> out;
    std::istringstream in(hex);
    std::string word;
    while (in >> word) out.push_back(unsigned(std::stoul(word, nullptr, 16)));
    return out;
}

std::string Lower(std::string s) {
    // The cast is needed because tolower is undefined for negative values, which a plain char
    // above 127 may have.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Encodes without a prefix. The flags, when given, must hold one entry for each code point, and
// null means no case flags.
std::string Encode(const std::vector<unsigned int>& points, const unsigned char* flags = nullptr) {
    char out[256];
    // Goes in as the room in out and comes back as the number of characters written. No
    // terminating zero is written, so the string is built from this length.
    unsigned int length = sizeof out;
    EXPECT_EQ(punycode_encode(unsigned(points.size()), points.data(), flags, &length, out), punycode_success);
    return std::string(out, length);
}

// Writes one, two or three bytes for each code point, enough up to U+FFFF. For example U+00ED
// becomes C3 AD, and U+4ED6 becomes E4 BB 96.
std::string UTF8(const std::vector<unsigned int>& points) {
    std::string out;
    for (unsigned int cp : points) {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

TEST(Punycode, EncodesAndDecodesTheRFCSamples) {
    for (const Sample& s : kSamples) {
        SCOPED_TRACE(s.name);
        const std::vector<unsigned int> points = Parse(s.codePoints);
        EXPECT_EQ(Lower(Encode(points)), Lower(s.encoded));

        unsigned int decoded[256];
        // Holds the room in decoded before the call and the number of code points after it.
        unsigned int count = 256;
        const std::string code = s.encoded;
        ASSERT_EQ(punycode_decode(unsigned(code.size()), code.data(), &count, decoded, nullptr), punycode_success);
        // Compared exactly, unlike the encoding: basic letters are copied as they are, so the
        // capital P of "Porqu" must survive.
        EXPECT_EQ(std::vector<unsigned int>(decoded, decoded + count), points);
    }
}

// The decoder notes the case of each non-basic code point's last digit in flags, and the encoder
// writes it back. The comparison therefore keeps case, where the sample test had to ignore it.
TEST(Punycode, CaseFlagsRoundTrip) {
    // Sample I carries one flagged non-basic code point: its digit is the upper-case "D".
    const std::string code = "b1abfaaepdrnnbgefbaDotcwatmq2g4l";
    unsigned int decoded[64];
    unsigned char flags[64];
    unsigned int count = 64;
    ASSERT_EQ(punycode_decode(unsigned(code.size()), code.data(), &count, decoded, flags), punycode_success);
    EXPECT_EQ(Encode(std::vector<unsigned int>(decoded, decoded + count), flags), code);
}

TEST(Punycode, AgreesWithTheIdn2Tool) {
    for (const Sample& s : kSamples) {
        if (s.idn2Refuses) continue;
        SCOPED_TRACE(s.name);
        // Host names are lower case before encoding; the samples' non-basic letters already are.
        std::vector<unsigned int> points = Parse(s.codePoints);
        for (unsigned int& cp : points) {
            // Adding 32 turns an ASCII capital into its small letter: 'P' is 80 and 'p' is 112.
            if (cp >= 'A' && cp <= 'Z') cp += 32;
        }
        int status = 0;
        // The UTF-8 locale matters: the tool reads its input in the character set of the locale.
        std::string tool = RunWithInput("LC_ALL=C.UTF-8 idn2 --quiet", UTF8(points) + "\n", &status);
        ASSERT_EQ(status, 0) << "idn2 must be installed (Debian package idn2)";
        while (!tool.empty() && (tool.back() == '\n' || tool.back() == '\r')) tool.pop_back();
        // The tool prints a whole host label, so the prefix is added to the bare encoding.
        EXPECT_EQ("xn--" + Encode(points), tool);
    }
}

TEST(Punycode, RefusesBadInputAndSmallBuffers) {
    unsigned int out[8];
    unsigned int count = 8;
    // Without a hyphen there is no basic part and every character must be a digit. The "!" is
    // none.
    EXPECT_EQ(punycode_decode(3, "a!b", &count, out, nullptr), punycode_bad_input);
    // The count is both room and result, so it is set afresh before each call.
    count = 8;
    // What stands before the last hyphen must be ASCII, and the two bytes C3 A4 are not.
    EXPECT_EQ(punycode_decode(4, "\xC3\xA4-a", &count, out, nullptr), punycode_bad_input);
    count = 8;
    // "99999999" makes a delta far beyond any code point.
    EXPECT_NE(punycode_decode(8, "99999999", &count, out, nullptr), punycode_success);
    count = 1;
    // The text decodes to the six code points of "bücher", but there is room for one.
    EXPECT_EQ(punycode_decode(9, "bcher-kva", &count, out, nullptr), punycode_big_output);

    const unsigned int points[] = {0xFC, 'b'};
    char text[3];
    unsigned int length = sizeof text;
    // The full result is "b-dha", five characters. The basic part and the hyphen fit in the three
    // bytes, the digits do not.
    EXPECT_EQ(punycode_encode(2, points, nullptr, &length, text), punycode_big_output);
}

// Turns a missing result into the text "(null)", so the tests can compare both outcomes as
// strings. The pointers go into host, which lives through the call.
std::u16string PunycodeHost(const std::u16string& host) {
    const UniChar* begin = Units(host);
    std::optional<std::u16string> result = CURL::GetPunycodeHost(begin, begin + host.size());
    return result ? *result : u"(null)";
}

TEST(IDN, ConvertsTypedUnicodeHostsToASCII) {
    EXPECT_EQ(PunycodeHost(u"b\u00FCcher.example"), u"xn--bcher-kva.example");
    // Lower case first; the sharp s becomes "ss"; an encoding of basic code points ends with "-".
    EXPECT_EQ(PunycodeHost(u"Stra\u00DFe.example"), u"xn--strasse-.example");
    // Only the label that gets encoded is lowered. The plain ASCII label after it keeps its
    // capital E.
    EXPECT_EQ(PunycodeHost(u"B\u00DCCHER.Example"), u"xn--bcher-kva.Example");
    // A host that is ASCII already has nothing to convert and gives no result.
    EXPECT_EQ(PunycodeHost(u"www.example.com"), u"(null)");
}

TEST(IDN, ShowsHostsByTheSupportLevelAndWhiteList) {
    URLPrefsGuard prefs;
    // Cyrillic "а" (U+0430) among Latin letters in the first label; the second is German.
    const char* mixed = "xn--pypal-4ve.xn--bcher-kva";
    // Makes sure the look-alike label really is the encoding of the mixed text before the table
    // relies on it.
    ASSERT_EQ(PunycodeHost(u"p\u0430ypal"), u"xn--pypal-4ve");

    // Without a listing, levels 0 and 1 keep the ASCII form, level 2 decodes a label unless it
    // mixes look-alike scripts, and level 3 decodes those too. A listed host is decoded at the
    // levels tried here, mixed label included. Labels are judged one by one, so a single host can
    // show both forms.
    const struct {
        uint8_t level;
        bool listed;
        const char* host;
        std::u16string shown;
    } cases[] = {
        {1, false, "xn--bcher-kva.example", u"xn--bcher-kva.example"},
        {1, true, "xn--bcher-kva.example", u"b\u00FCcher.example"},
        // The level-0 refusal is the URL display's; a listed host still has its Unicode form.
        {0, true, "xn--bcher-kva.example", u"b\u00FCcher.example"},
        {0, false, "xn--bcher-kva.example", u"xn--bcher-kva.example"},
        {2, false, "xn--bcher-kva.example", u"b\u00FCcher.example"},
        // The look-alike label stays ASCII, the other is decoded.
        {2, false, mixed, u"xn--pypal-4ve.b\u00FCcher"},
        {2, true, mixed, u"p\u0430ypal.b\u00FCcher"},
        {3, false, mixed, u"p\u0430ypal.b\u00FCcher"},
        // Not valid Punycode: shown as it is.
        {3, false, "xn--a!b.example", u"xn--a!b.example"},
        {3, false, "xn--.example", u"xn--.example"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " level " + std::to_string(c.level));
        Preferences::sIDNSupport = c.level;
        // Empties the list for each case, or a host listed by an earlier one would count as listed
        // again.
        Preferences::sIDNWhiteList.RemoveAll();
        if (c.listed) Preferences::sIDNWhiteList.Add(c.host);
        EXPECT_EQ(CURL::GetUnicodeHost(c.host), c.shown);
    }
    // The mark is found in a later label and in capitals as well.
    EXPECT_TRUE(CURL::ContainsUnicode("a.XN--b.c"));
    EXPECT_FALSE(CURL::ContainsUnicode("example.com"));
}

}  // namespace
