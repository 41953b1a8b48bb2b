/*
 * Checks string helpers on three kinds of text: length-prefixed buffers of at most 255 bytes,
 * zero-terminated strings, and counted buffers that may contain zero bytes. Results are compared
 * with fixed tables, apart from Base64 of binary data, which is compared with the system's base64
 * command and then decoded back. Several helpers return heap blocks that the caller must release
 * with free. Count arguments need care, since zero means "nothing" to some helpers and "the whole
 * string" to others.
 */
#include "foundation/StringTools.h"
#include "foundation/cstringtools.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <unistd.h>

namespace {

// Makes length-prefixed arguments out of ordinary strings. The size goes into a single byte and
// the copy is unchecked, so the text must not exceed 255 bytes.
struct PBuffer {
    Str255 bytes;
    PBuffer(const std::string& text = "") {
        bytes[0] = static_cast<unsigned char>(text.size());
        std::memcpy(bytes + 1, text.data(), text.size());
    }
    // Hands out the writable buffer, so one object can serve as input, as output or as both. A
    // temporary lives until the end of the full expression, long enough for the call it is passed
    // to.
    operator unsigned char*() { return bytes; }
    std::string str() const { return std::string(reinterpret_cast<const char*>(bytes + 1), bytes[0]); }
};

// Copies a heap string and frees it, so a result can be compared in one expression without
// leaking. A null becomes "(null)", which keeps an unexpected null a readable mismatch instead of
// a crash.
std::string Owned(char* text) {
    std::string result = text ? text : "(null)";
    std::free(text);
    return result;
}

}  // namespace

TEST(StringTools, LengthPrefixedWritersStopAt255) {
    PBuffer text(std::string(100, 'a'));
    // Of the 200 bytes only 255 - 100 = 155 fit; the rest are dropped, and the length byte must
    // not wrap round.
    PStrAppend(text, PBuffer(std::string(200, 'b')));
    EXPECT_EQ(text.bytes[0], 255);
    EXPECT_EQ(text.bytes[255], 'b');
    PStrAppend(text, 'c');
    EXPECT_EQ(text.bytes[0], 255);
    EXPECT_EQ(text.bytes[255], 'b');

    PBuffer copied;
    PStrCopy(copied, std::string(300, 'x').c_str());
    EXPECT_EQ(copied.bytes[0], 255);
    PStrCopy(copied, "abcdef", 3);
    EXPECT_EQ(copied.str(), "abc");
    // A null source empties the target; the "abc" from the copy before must not survive.
    PStrCopy(copied, static_cast<const char*>(nullptr));
    EXPECT_EQ(copied.str(), "");

    PBuffer number("n=");
    PStrAppendNum(number, -42);
    EXPECT_EQ(number.str(), "n=-42");
    PBuffer some("ab");
    PStrAppend(some, "cdef", 2);
    PStrAppend(some, static_cast<const char*>(nullptr));
    // A count of 0 appends nothing here, whereas NewString below takes 0 as the whole string.
    PStrAppend(some, "xyz", 0);
    EXPECT_EQ(some.str(), "abcd");
}

TEST(StringTools, LengthPrefixedWritersCutOnlyOnUTF8CharacterBoundaries) {
    // 254 ASCII bytes leave room for one more byte: a two-byte é must not be split.
    PBuffer text(std::string(254, 'a'));
    PStrAppend(text, "\xC3\xA9");
    EXPECT_EQ(text.bytes[0], 254);
    PBuffer euro;
    // 253 + 3 = 256 is one byte too many, so the whole € goes and the length stays at 253.
    PStrCopy(euro, (std::string(253, 'a') + "\xE2\x82\xAC").c_str());
    EXPECT_EQ(euro.bytes[0], 253);
    PBuffer full(std::string(253, 'a') + "\xC3\xA9");
    // The buffer is full at 255 bytes and the terminator needs one of them. Taking just the last
    // byte would split the é, so both its bytes go and the zero lands at index 254.
    PStr2CStr(full);
    EXPECT_EQ(full.bytes[0], 253);
    EXPECT_EQ(full.bytes[254], 0);
    PBuffer minus("-" + std::string(252, '1') + "\xC3\xA9");
    // Inserting the space needs one byte in a full buffer, so the two-byte é at the end is given
    // up: 1 + 1 + 252 = 254 bytes remain.
    PStrAddSpaceIfStartWithMinus(minus);
    EXPECT_EQ(minus.str(), " -" + std::string(252, '1'));
}

TEST(StringTools, SubstringsPositionsAndReplacement) {
    PBuffer out;
    // The start is counted from 1 and followed by a length, so 2, 3 takes "bcd". A length past the
    // end is cut and a start past the end gives an empty string.
    PStrCopy(out, PBuffer("abcdef"), 2, 3);
    EXPECT_EQ(out.str(), "bcd");
    PStrCopy(out, PBuffer("abcdef"), 5, 10);
    EXPECT_EQ(out.str(), "ef");
    PStrCopy(out, PBuffer("abcdef"), 7, 1);
    EXPECT_EQ(out.str(), "");
    PStrCopy(out, PBuffer("abcdef"), 0, 0);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(PStrFirstPos(PBuffer("abcabc"), 'c'), 3);
    EXPECT_EQ(PStrFirstPos(PBuffer("abc"), 'z'), 0);

    PBuffer message;
    // The first mark takes the first value and each later mark takes the second, so the second and
    // third ^ both become 10.
    PStrReplace(PBuffer("^ of ^, then ^"), message, '^', 3, 10);
    EXPECT_EQ(message.str(), "3 of 10, then 10");
    PBuffer source("x^y");
    // Source and target are the same buffer, so the replacement must not overwrite text it has yet
    // to read. With a single mark the second value stays unused.
    PStrReplace(source, source, '^', PBuffer("first"), PBuffer("second"));
    EXPECT_EQ(source.str(), "xfirsty");

    PBuffer minus("-5");
    PStrAddSpaceIfStartWithMinus(minus);
    EXPECT_EQ(minus.str(), " -5");
    PBuffer digit("5");
    PStrAddSpaceIfStartWithMinus(digit);
    EXPECT_EQ(digit.str(), "5");
}

TEST(StringTools, PStr2CStrLeavesBothFormsValid) {
    PBuffer text(std::string(255, 'q'));
    char* c = PStr2CStr(text);
    EXPECT_EQ(text.bytes[0], 254);
    EXPECT_EQ(text.bytes[255], 0);
    EXPECT_EQ(std::strlen(c), 254u);
    char buffer[256];
    // The result is the length without the terminator. A buffer of 256 bytes holds the longest
    // possible text, 255 bytes, plus its zero.
    EXPECT_EQ(CopyP2CStr(PBuffer("hello"), buffer), 5);
    EXPECT_STREQ(buffer, "hello");
}

TEST(StringTools, LengthPrefixedComparesAndPrefixesByCharacter) {
    struct Case {
        const char* a;
        const char* b;
        short sensitive;
        short insensitive;
    };
    // Results are exactly -1, 0 or 1, and a string that is a prefix of the other sorts before it.
    // Ignoring case works on whole UTF-8 characters, so é equals É, yet e stays different from é.
    const Case cases[] = {
        {"abc", "abc", 0, 0},
        {"abc", "ABC", 1, 0},
        {"ab", "abc", -1, -1},
        {"b", "a", 1, 1},
        {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", 1, 0},  // été and ÉTÉ
        {"e", "\xC3\xA9", -1, -1},                         // diacriticals count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(PStrCompare(PBuffer(c.a), PBuffer(c.b)), c.sensitive);
        EXPECT_EQ(PStrCompareIC(PBuffer(c.a), PBuffer(c.b)), c.insensitive);
    }
    EXPECT_TRUE(PStrStartsWithIC(PBuffer("Content-Type"), PBuffer("CONTENT")));
    // A text shorter than the prefix cannot match, even though all of its own characters agree.
    EXPECT_FALSE(PStrStartsWithIC(PBuffer("Con"), PBuffer("CONTENT")));
    EXPECT_TRUE(PStrStartsWithIC(PBuffer("\xC3\xA9l\xC3\xA8ve"), PBuffer("\xC3\x89L")));
    // An over-long form is its bytes, not the character it spells.
    EXPECT_FALSE(PStrStartsWithIC(PBuffer("\xE0\x80\xAF"
                                          "etc"),
                                  PBuffer("/")));
    EXPECT_NE(PStrCompareIC(PBuffer("\xC0\xAF"), PBuffer("/")), 0);
}

TEST(StringTools, HeapStringsAppendAndCountedBuffers) {
    // Empty and null input both give null instead of an empty block, so callers must expect null
    // without treating it as a lack of memory.
    EXPECT_EQ(NewString(""), nullptr);
    EXPECT_EQ(NewString(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(NewString(PBuffer("")), nullptr);
    EXPECT_EQ(Owned(NewString("abcdef", 3)), "abc");
    EXPECT_EQ(Owned(NewString("abcdef", 0)), "abcdef");
    EXPECT_EQ(Owned(NewString(PBuffer("pascal"))), "pascal");
    EXPECT_EQ(Owned(NewUppercaseString("text/html")), "TEXT/HTML");

    char* text = AppendString(nullptr, "ab");
    // Each call may return a different block, so the result has to replace the old pointer.
    text = AppendString(text, "cdef", 2);
    text = AppendString(text, "");
    text = AppendString(text, static_cast<const char*>(nullptr));
    text = AppendString(text, "zz", 0);
    PBuffer tail("!!");
    text = AppendString(text, tail.bytes);
    // Just the returned string is freed here; the old text has been handed over to StringReplace.
    EXPECT_EQ(Owned(StringReplace(text, "new")), "new");

    char* appended = AppendString(NewString("x"), "yz");
    EXPECT_EQ(Owned(appended), "xyz");

    // The count is both input and output: each call appends behind that many bytes and raises it.
    // Five bytes with a zero inside, then "ef" with count 0, measured up to its terminator, make
    // 7; the null and the empty text add nothing.
    long count = 0;
    char* buffer = AppendBuffer(nullptr, count, "ab\0cd", 5);
    buffer = AppendBuffer(buffer, count, "ef", 0);
    buffer = AppendBuffer(buffer, count, nullptr, 4);
    buffer = AppendBuffer(buffer, count, "", 0);
    ASSERT_EQ(count, 7);
    // Compares eight bytes although the count is 7: a zero that is not counted follows the data.
    EXPECT_EQ(std::string(buffer, 8), std::string("ab\0cdef\0", 8));
    std::free(buffer);
}

TEST(StringTools, CaseInsensitiveComparesKeepTheirNullRules) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"abc", "ABD", -1}, {"ABC", "abc", 0}, {"abd", "ABC", 1},     {"ab", "abc", -1},
        {nullptr, "a", -1}, {"a", nullptr, 1}, {nullptr, nullptr, 1},  // two absent strings never compare equal
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a ? c.a : "null") + " / " + (c.b ? c.b : "null"));
        EXPECT_EQ(_stricmp(c.a, c.b), c.expected);
        EXPECT_EQ(stricmp(c.a, c.b), c.expected);
    }
    // Two nulls are equal in the counted compare, unlike in _stricmp above, where they give 1.
    EXPECT_EQ(_strnicmp(nullptr, nullptr, 3), 0);
    EXPECT_EQ(_strnicmp("HTTP/1.0", "http/1.1", 5), 0);
    // The first seven characters agree without regard to case; the eighth, 0 against 1, decides.
    EXPECT_EQ(_strnicmp("HTTP/1.0", "http/1.1", 8), -1);
    EXPECT_EQ(strnicmp(nullptr, "a", 1), -1);
    EXPECT_EQ(_strnicmp("a", nullptr, 1), 1);
    // Returns how many leading characters agree. The last argument limits the comparison, and 0
    // means no limit.
    EXPECT_EQ(strmatch("abcdef", "abcxyz", 0), 3);
    EXPECT_EQ(strmatch("abcdef", "abcxyz", 2), 2);
    EXPECT_EQ(strmatch(nullptr, "a", 0), 0);
}

TEST(StringTools, SearchesWithinCountsAndCase) {
    const char* header = "Content-Type: text/html";
    EXPECT_EQ(strnistr(header, 23, "TYPE", 4), header + 8);
    EXPECT_EQ(strnistr(header, 23, "type", 4), nullptr);  // the needle must come upper-cased
    EXPECT_EQ(strnistr(header, 23, "tExT"), header + 14);
    EXPECT_EQ(stristr(header, "HTML"), header + 19);
    EXPECT_EQ(stristr(nullptr, "a"), nullptr);
    EXPECT_EQ(strnstr(header, 23, "Type"), header + 8);
    // "Type" covers offsets 8 to 11 and so needs 12 bytes; a match has to lie wholly within the
    // count.
    EXPECT_EQ(strnstr(header, 11, "Type"), nullptr);  // would end past the first 11 bytes
    EXPECT_EQ(strnstr(header, 23, ""), nullptr);
    EXPECT_EQ(strnstr("ab\0cd", 5, "cd"), nullptr);  // a zero byte ends the search
    const char* data = "ab\0cd";
    // In contrast to strnstr, the character search goes on past a zero byte, and the count alone
    // ends it.
    EXPECT_EQ(strnchr(data, 5, 'd'), data + 4);
    EXPECT_EQ(strnchr(data, 4, 'd'), nullptr);
    EXPECT_EQ(strnchr(data, 0, 'a'), nullptr);
    EXPECT_TRUE(IsSpace('\v'));
    EXPECT_FALSE(IsSpace(static_cast<char>(0xA0)));
}

TEST(StringTools, WildcardMatching) {
    struct Case {
        const char* text;
        const char* pattern;
        bool expected;
    };
    // A star must be able to take more text after a failed attempt. For "*.[gt]z" the first dot in
    // "file.tar.gz" is followed by t, which is in the set, but then by a instead of z, so the star
    // has to stretch to the second dot. "?*?*?*?" needs at least four characters and therefore
    // refuses "abc".
    const Case cases[] = {
        {"index.html", "*.html", true},
        {"index.htm", "*.html", false},
        {"a", "a*", true},
        {"b", "[abc]", true},
        {"d", "[abc]", false},
        {"", "*", true},
        {"", "?", false},
        {"", "", true},
        {"a", "", false},
        {"A", "a", false},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"x[y", "x[y", true},  // a "[" without "]" is literal
        {"ab", "[]ab", true},  // an empty set is skipped
        {"a", "[]a", true},
        {"?", "[]?", true},  // after an empty set "?" is literal
        {"x", "[]?", false},
        {"aXbYc", "a*b*c", true},
        {"abcabd", "*abd", true},
        {"mississippi", "m*iss*ppi", true},
        {"mississippi", "m*iss*ppx", false},
        {"a", "a**", false},  // only an ended pattern or exactly one "*" may remain
        {"ab", "a*", true},
        {"file.tar.gz", "*.[gt]z", true},
        {"file.tar.xz", "*.[gt]z", false},
        {"abc", "*", true},
        {"abc", "***", true},
        {"abc", "*?", true},
        {"abc", "?*?*?*?", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " ~ " + c.pattern);
        // The cast reduces the result to zero or not zero, so no particular true value is
        // required.
        EXPECT_EQ(static_cast<bool>(strwildmatch(c.text, c.pattern)), c.expected);
    }
    EXPECT_FALSE(strwildmatch(nullptr, "*"));
    EXPECT_FALSE(strwildmatch("a", nullptr));
}

TEST(StringTools, HexadecimalDigitsAndNumbers) {
    EXPECT_EQ(Dec('7', 0), 7);
    EXPECT_EQ(Dec('b', 0), 11);
    // With 1 as the second argument a letter beyond F counts as 0, with 0 it is an error. A
    // character such as % gives -1 even in the lenient mode.
    EXPECT_EQ(Dec('G', 1), 0);
    EXPECT_EQ(Dec('G', 0), -1);
    EXPECT_EQ(Dec('%', 1), -1);
    // The last argument chooses what a bad digit does: -1 makes the whole number fail, 0 stops and
    // keeps the 1 read so far, and 1 takes the G as 0, giving 1 * 16 + 0 = 16.
    EXPECT_EQ(Dec("1G", 2, -1), -1);
    EXPECT_EQ(Dec("1G", 2, 0), 1);
    EXPECT_EQ(Dec("1G", 2, 1), 16);
    // A count of 0 reads up to the terminator.
    EXPECT_EQ(Dec("ff", 0, 0), 255);
    EXPECT_EQ(Dec("FFFFFFFF", 0, -1), 0xFFFFFFFFL);  // eight digits are a value, not the error
    // Empty text is the number 0, not an error, even in the mode that reports errors.
    EXPECT_EQ(Dec(PBuffer(""), -1), 0);
    EXPECT_EQ(Dec(PBuffer("2a"), -1), 42);
    PBuffer hex;
    Hex8(255, hex);
    EXPECT_EQ(hex.str(), "000000FF");
    Hex8(0xDEADBEEF, hex);
    EXPECT_EQ(hex.str(), "DEADBEEF");
}

TEST(StringTools, Base64OfShortTexts) {
    long count = 3;
    EXPECT_EQ(Owned(Base64Encode("abc", count)), "YWJj\n");
    // The count goes in as input bytes and comes back as output characters. The line feed closing
    // an unfinished line is left out of it: the text has 5 characters, the count says 4.
    EXPECT_EQ(count, 4);
    std::string input(48, 'x');
    // 48 bytes fill one line exactly: 48 / 3 * 4 = 64 characters, and 65 with the line feed.
    count = 48;
    const std::string encoded = Owned(Base64Encode(input.c_str(), count));
    EXPECT_EQ(encoded.size(), 65u);
    EXPECT_EQ(encoded.back(), '\n');
    EXPECT_EQ(count, 65);  // the line feed after a full line is counted
    count = 0;
    EXPECT_EQ(Base64Encode("abc", count), nullptr);
    count = 1;
    EXPECT_EQ(Owned(Base64Encode("\0", count)), "AA==\n");  // the count decides, not the first byte

    struct Case {
        const char* text;
        std::string expected;
    };
    const Case cases[] = {
        {"YQ==", "a"}, {"YW Jj", "abc"},  {"YWJj\nYWJj\n", "abcabc"},
        {"YQ", "a"},                       // unpadded: only the bytes the values carry
        {"YWI", "ab"}, {"YQ==YWJj", "a"},  // decoding stops after a padded group
        {"!!", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char* decoded = Base64Decode(c.text, count);
        // Even "!!", which holds no Base64 characters at all, gives an empty block here and not
        // null; in this mode foreign characters are skipped.
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(std::string(decoded, static_cast<size_t>(count)), c.expected);
        EXPECT_EQ(decoded[count], 0);
        std::free(decoded);
    }
    // The stale 5 shows that the count is reset to 0 when null is returned.
    count = 5;
    EXPECT_EQ(Base64Decode("", count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(GetBase64Value('/'), 63);
    // Padding has the value 0, the same as the letter A, so a reader must recognise "=" by the
    // character and not by its value.
    EXPECT_EQ(GetBase64Value('='), 0);
    EXPECT_EQ(GetBase64Value('-'), -1);

    // The strict reader takes well-formed text only (null: refused).
    const struct {
        const char* text;
        const char* expected;
    } strict[] = {
        {"YWJj", "abc"}, {"YW Jj\n", "abc"}, {"YQ==", "a"}, {"YQ== \n", "a"}, {"YWI", "ab"},
        {"Y!Jj", nullptr},  {"YQ==YWJj", nullptr}, {"Y===", nullptr}, {"YWJjY", nullptr}, {"Y=Jj", nullptr},
    };
    for (const auto& c : strict) {
        SCOPED_TRACE(c.text);
        // The strict mode still skips white space, but refuses foreign characters, data after
        // padding, more than two padding signs, padding too early in a group and a group left
        // incomplete.
        char* decoded = Base64Decode(c.text, count, true);
        if (c.expected == nullptr) {
            EXPECT_EQ(decoded, nullptr);
        } else {
            ASSERT_NE(decoded, nullptr);
            EXPECT_EQ(std::string(decoded, static_cast<size_t>(count)), c.expected);
        }
        std::free(decoded);
    }
}

// coreutils base64 is the reference: our lines are 64 characters, so it runs with -w 64.
TEST(StringTools, Base64OfBinaryDataMatchesCoreutils) {
    // The process id in the name keeps test runs at the same time from overwriting each other's
    // input.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tolm-base64-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // A fixed seed produces the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(1234);
    // 1, 2 and 3 cover each possible size of the last group; 47, 48 and 49 lie around one full
    // line of 64 characters.
    for (size_t size : {1u, 2u, 3u, 47u, 48u, 49u, 1000u, 4099u}) {
        for (bool zeroFirst : {false, true}) {
            SCOPED_TRACE(std::to_string(size) + (zeroFirst ? " starting with 0" : ""));
            std::string data(size, '\0');
            for (char& c : data) c = static_cast<char>(random());
            if (zeroFirst) data[0] = 0;
            const std::filesystem::path input = folder / "data.bin";
            // The stream is a temporary, closed at the end of this statement, so the data is in
            // the file before the command reads it.
            std::ofstream(input, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));

            const std::string command = "base64 -w 64 " + input.string();
            FILE* pipe = popen(command.c_str(), "r");
            ASSERT_NE(pipe, nullptr);
            std::string expected;
            char chunk[4096];
            // Reads to the end of the output before pclose, which then waits for the command and
            // returns its exit status.
            for (size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) expected.append(chunk, n);
            ASSERT_EQ(pclose(pipe), 0);

            long count = static_cast<long>(data.size());
            char* encoded = Base64Encode(data.data(), count);
            ASSERT_NE(encoded, nullptr);
            EXPECT_EQ(std::string(encoded), expected);
            long decodedCount = 0;
            char* decoded = Base64Decode(encoded, decodedCount);
            ASSERT_NE(decoded, nullptr);
            // Built with the count because the data may contain zero bytes, which would cut a
            // plain C string short.
            EXPECT_EQ(std::string(decoded, static_cast<size_t>(decodedCount)), data);
            std::free(decoded);
            std::free(encoded);
        }
    }
    std::filesystem::remove_all(folder);
}

TEST(StringTools, ScrambledPasswordsReadBack) {
    PBuffer out("stale");
    EXPECT_TRUE(Crypt("", out));
    EXPECT_EQ(out.bytes[0], 0);
    for (const std::string& secret :
         {std::string("a"), std::string("pass word"), std::string("\xC3\xA9t\xC3\xA9"), std::string(188, 'z')}) {
        SCOPED_TRACE(secret);
        ASSERT_TRUE(Crypt(secret.c_str(), out));
        // One byte is added to the text and the sum is rounded up to groups of three, each written
        // as four characters. "a" gives 4 * ((1 + 3) / 3) = 4, and 188 bytes give 4 * 63 = 252.
        EXPECT_EQ(out.bytes[0], 4 * ((secret.size() + 1 + 2) / 3));
        // The result has to stay visible ASCII, without spaces or control characters.
        for (int i = 1; i <= out.bytes[0]; ++i) EXPECT_TRUE(out.bytes[i] >= 0x21 && out.bytes[i] < 0x7F);
        char stored[256];
        CopyP2CStr(out, stored);
        EXPECT_EQ(std::string(DeCrypt(stored)), secret);
        // The length-prefixed form is decoded in place, so the scrambled text is gone afterwards.
        DeCrypt(out);
        EXPECT_EQ(out.str(), secret);
    }
    // 189 bytes would need 4 * 64 = 256 characters, one more than a length byte can count, so the
    // call fails and leaves the target empty.
    EXPECT_FALSE(Crypt(std::string(189, 'z').c_str(), out));
    EXPECT_EQ(out.bytes[0], 0);
    PBuffer garbage("{{{{");
    DeCrypt(garbage);
    EXPECT_EQ(garbage.str(), "");
    PBuffer truncated("0000001");  // not a multiple of four: the partial group is ignored
    DeCrypt(truncated);
    EXPECT_EQ(truncated.str(), "");
}
