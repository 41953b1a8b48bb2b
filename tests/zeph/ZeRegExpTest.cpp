// The pattern compiler and matcher on their own: tables of patterns and subjects with the
// match and captures expected, the syntax errors with the rest of the pattern they report, the
// limits that stop catastrophic patterns, and a cross-check of simple patterns with Python's re.

#include "zeph/ZeRegExp.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Makes one 16-bit unit from each byte, so it suits ASCII and Latin-1 text; a multi-byte UTF-8
// sequence would come out as several units, not one character.
std::u16string Widen(const std::string& text) {
    std::u16string result;
    // Reading the bytes as unsigned matters: where char is signed, the byte 0xE9 would otherwise
    // widen to 0xFFE9 instead of 0x00E9.
    for (unsigned char c : text) result.push_back(char16_t(c));
    return result;
}

std::string Narrow(const char16_t* units, int32_t n) {
    std::string result;
    for (int32_t i = 0; i < n; ++i) {
        if (units[i] >= 0x20 && units[i] < 0x7F) {
            result.push_back(char(units[i]));
        } else {
            // A unit is at most 0xFFFF, so the escape takes six characters and a terminator, which
            // fits in eight.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", unsigned(units[i]));
            result += escape;
        }
    }
    return result;
}

// "null", or the match and each capture joined by '|', an undefined capture as "~".
std::string Describe(const ZeRegExp& re, const std::u16string& subject, int32_t start, bool scan) {
    ZeRegExpMatch match;
    const ZeRegExpOutcome outcome = scan ? re.search(subject.data(), int32_t(subject.size()), start, match)
                                         : re.matchAt(subject.data(), int32_t(subject.size()), start, match);
    // A match given up by the poll reads "stopped", so it can't pass for an ordinary failure to
    // match.
    if (outcome != ZeRegExpOutcome::kMatched) return outcome == ZeRegExpOutcome::kNoMatch ? "null" : "stopped";
    std::string text = Narrow(subject.data() + match.start, match.end - match.start);
    // Groups count from 1; the whole match is held apart in start and end.
    for (int32_t group = 1; group <= re.captureCount(); ++group) {
        text += '|';
        // An undefined group must be told from an empty one: (a*)+ on "b" gives "|", while (a)? on
        // an empty subject gives "|~".
        if (match.participated(group))
            text +=
                Narrow(subject.data() + match.captureStart(group), match.captureEnd(group) - match.captureStart(group));
        else
            text += '~';
    }
    // The position counts from the start of the subject, not from the start argument, and is left
    // out when it is 0: matching b at 1 in "ab" gives "b@1".
    if (match.start > 0) text += "@" + std::to_string(match.start);
    return text;
}

struct Case {
    const char* pattern;
    // Only the letters i and m are looked for; an empty string sets neither.
    const char* flags;
    std::u16string subject;
    const char* expected;  // the first match from position 0 on
};

TEST(ZeRegExp, MatchesAndCaptures) {
    // The row with (z)((a+)?(b+)?(c))* shows the reset of groups: the last repetition takes "ac",
    // so the b group ends as "~" although an earlier repetition had put "bbb" in it. In [a\055z]
    // the octal escape yields a hyphen that still forms a range, so m matches, whereas the hyphen
    // of [a\-z] is a plain member of the class.
    const std::vector<Case> cases = {
        {"", "", u"abc", ""},
        {"a|", "", u"b", ""},
        {"b", "", u"abc", "b@1"},
        {"{1}", "", u"x{1}", "{1}@1"},
        {"a]", "", u"a]", "a]"},
        {"\\1(a)", "", u"a", "a|a"},
        {"(a)\\2", "", u"aa", "null"},
        {"(a)\\1", "", u"aa", "aa|a"},
        {"(a*)*b", "", u"aaac", "null"},
        {"(a*)*b", "", u"aaab", "aaab|aaa"},
        {"(a*)+", "", u"b", "|"},
        {"(?=(a))a", "", u"a", "a|a"},
        {"(?!(a))b", "", u"b", "b|~"},
        {"(?=a)", "", u"ba", "@1"},
        {"a(?!b)", "", u"abac", "a@2"},
        {"(?:(?=(a))a)+", "", u"aa", "aa|a"},
        {"(a|ab)(c|bcd)(d*)", "", u"abcd", "abcd|a|bcd|"},
        {"a+?", "", u"aaa", "a"},
        {"a*?b", "", u"aab", "aab"},
        {"a{2,3}", "", u"aaaa", "aaa"},
        {"a{2,}?", "", u"aaaa", "aa"},
        {"a{2}", "", u"a", "null"},
        {"(z)((a+)?(b+)?(c))*", "", u"zaacbbbcac", "zaacbbbcac|z|ac|a|~|c"},
        {"(a)|b", "", u"b", "b|~"},
        {"(a)?b", "", u"b", "b|~"},
        {"(a)?", "", u"", "|~"},
        {"(.)(.)(.)(.)(.)(.)(.)(.)(.)(.)\\10", "", u"abcdefghijj", "abcdefghijj|a|b|c|d|e|f|g|h|i|j"},
        {"[a-z]", "i", u"Q", "Q"},
        {"\\u00e9", "i", u"\u00c9", "\\u00C9"},
        {"[\\u00e0-\\u00ff]", "i", u"\u00c9", "\\u00C9"},
        {"\\u017f", "i", u"s", "null"},  // long s folds to S, but 128+ never folds into ASCII
        {"s", "i", u"\u017f", "null"},
        {"k", "i", u"K", "K"},
        // Both sigmas and the capital are one letter to a pattern that ignores case.
        {"\\u03c2", "i", u"\u03a3", "\\u03A3"},
        {"[\\u03c3]", "i", u"\u03c2", "\\u03C2"},
        {"(a)\\1", "i", u"aA", "aA|a"},
        {".", "", u"\u2028", "null"},
        {".", "", u"\n", "null"},
        {"\\s", "", u"\u00a0", "\\u00A0"},
        {"\\s", "", u"\u3000", "\\u3000"},
        {"\\S+", "", u" ab ", "ab@1"},
        {"\\w+", "", u"-a_1\u00e9", "a_1@1"},
        {"\\W", "", u"a-", "-@1"},
        {"\\d\\D", "", u"1a", "1a"},
        {"[a\\055z]", "", u"m", "m"},
        {"[a\\-z]", "", u"m", "null"},
        {"[a\\-z]", "", u"-", "-"},
        {"[a-\\d]", "", u"5", "5"},
        {"[a-\\d]", "", u"-", "-"},
        {"[a-\\d]", "", u"b", "null"},
        {"[-a]", "", u"-", "-"},
        {"[a-]", "", u"-", "-"},
        {"[a-c-e]", "", u"-", "-"},
        {"[a-c-e]", "", u"d", "null"},
        {"[]", "", u"a", "null"},
        {"[^]", "", u"\n", "\\u000A"},
        {"[^a]", "", u"ab", "b@1"},
        {"[^\\d]", "", u"1x", "x@1"},
        {"[\\D]", "", u"1x", "x@1"},
        {"[\\1]", "", u"\u0001", "\\u0001"},
        {"[\\b]", "", u"\b", "\\u0008"},
        {"[\\x41]", "", u"A", "A"},
        {"\\cJ", "", u"\n", "\\u000A"},
        {"\\x41\\u0042", "", u"AB", "AB"},
        {"\\0", "", std::u16string(1, u'\0'), "\\u0000"},
        {"\xe9", "", u"\u00e9", "\\u00E9"},
        {"^b", "", u"a\nb", "null"},
        {"^b", "m", u"a\nb", "b@2"},
        {"a$", "", u"a\nb", "null"},
        {"a$", "m", u"a\u2029b", "a"},
        {"\\bb", "", u"ab b", "b@3"},
        {"\\Bb", "", u"ab b", "b@1"},
        {"x*", "", u"abc", ""},
        {"(a+)+b", "", u"aaab", "aaab|aaa"},
        {"(?:ab)*c", "", u"ababc", "ababc"},
        {"(a|b)*?c", "", u"abc", "abc|b"},
        // Where Python differs: each repetition starts with its groups undefined, and an empty
        // repetition after the minimum is refused rather than taken.
        {"((a)|b)+", "", u"ab", "ab|b|~"},
        {"(a?)*", "", u"aa", "aa|a"},
    };
    for (const Case& test : cases) {
        const std::string flags = test.flags;
        ZeRegExp re(test.pattern, flags.find('i') != std::string::npos, flags.find('m') != std::string::npos);
        // An invalid pattern answers kNoMatch to a search, so without this check a row that
        // expects "null" would pass even if its pattern failed to compile.
        ASSERT_TRUE(re.isValid()) << test.pattern;
        EXPECT_EQ(Describe(re, test.subject, 0, true), test.expected) << "/" << test.pattern << "/" << test.flags;
    }
}

// matchAt tries the given position alone, where search moves on to later ones: b is not found from
// 0 in "ab" but is found at 1.
TEST(ZeRegExp, MatchAtDoesNotScan) {
    ZeRegExp re("b", false, false);
    EXPECT_EQ(Describe(re, u"ab", 0, false), "null");
    EXPECT_EQ(Describe(re, u"ab", 1, false), "b@1");
    ZeRegExp empty("", false, false);
    EXPECT_EQ(Describe(empty, u"ab", 2, false), "@2");
    // A start equal to the length is still a valid place for an empty match, as the line above
    // expects; one past it is not.
    EXPECT_EQ(Describe(empty, u"ab", 3, false), "null");
    ZeRegExp start("^a", false, false);
    // The ^ is tied to the beginning of the subject and not to the position the search starts
    // from, so the second a doesn't match.
    EXPECT_EQ(Describe(start, u"aa", 1, true), "null");
}

TEST(ZeRegExp, SyntaxErrorsReportTheRestOfThePattern) {
    struct Error {
        const char* pattern;
        // True with an empty rest differs from false: "a{2,1}" reports an argument that happens to
        // be empty, while "(a" reports none at all.
        bool hasArgument;
        // What is left of the pattern where the compiler gave up: for "a{1x" it has read up to the
        // x, so the rest is "x".
        const char* rest;
    };
    const std::vector<Error> errors = {
        {"a{2,1}", true, ""},   {"a{2,1}b", true, "b"}, {"a{,2}", true, ",2}"},     {"a{", true, ""},
        {"a{1x", true, "x"},    {"a{1,x}", true, "x}"}, {"a{1,2x", true, "x"},      {"a**", true, "*"},
        {"a|*", true, "*"},     {"^*", true, "*"},      {")", true, ")"},           {"(a", false, ""},
        {"(a|", false, ""},     {"(", false, ""},       {"(?x)", true, "x)"},       {"[a", false, ""},
        {"[", false, ""},       {"[^", false, ""},      {"[z-a]", true, "]"},       {"[\\B]", true, "B]"},
        {"[a\\", true, ""},     {"\\", false, ""},      {"\\01", true, "1"},        {"\\c1", true, "1"},
        {"[\\c1]", true, "1]"}, {"\\x4", true, "x4"},   {"\\u12G4", true, "u12G4"},
    };
    for (const Error& error : errors) {
        ZeRegExp re(error.pattern, false, false);
        ASSERT_FALSE(re.isValid()) << error.pattern;
        // Checked with ASSERT because the next lines dereference the pointer.
        ASSERT_NE(re.error(), nullptr);
        EXPECT_EQ(re.error()->hasArgument, error.hasArgument) << error.pattern;
        EXPECT_EQ(re.error()->rest, error.rest) << error.pattern;
        ZeRegExpMatch match;
        // A pattern that failed to compile can still be searched with, and simply finds nothing.
        EXPECT_EQ(re.search(u"abc", 3, 0, match), ZeRegExpOutcome::kNoMatch);
    }
    // Too deep a nesting is refused instead of recursing without bound.
    EXPECT_FALSE(ZeRegExp(std::string(5000, '(') + std::string(5000, ')'), false, false).isValid());
    // The nesting limit has to lie somewhere from 100 levels, which must compile, to below 5000,
    // which must not.
    EXPECT_TRUE(ZeRegExp(std::string(100, '(') + std::string(100, ')'), false, false).isValid());
    // A quantifier count beyond 32 bits saturates instead of wrapping below its minimum.
    EXPECT_TRUE(ZeRegExp("a{0,99999999999}", false, false).isValid());
}

// Long subjects and patterns with many pieces: the matcher keeps its state on the heap.
TEST(ZeRegExp, LongSubjectsDoNotUseTheNativeStack) {
    const std::u16string many(100000, u'a');
    ZeRegExp group("(a|b)*c", false, false);
    // The three extra characters are the final c, the separator and the last capture, a single
    // "a". Only the length is compared, since "null" or "stopped" would be far too short.
    EXPECT_EQ(Describe(group, many + u"c", 0, false).size(), many.size() + 3);
    ZeRegExp lazy("(?:a)*?$", false, false);
    // The lazy loop first tries no repetition, and $ fails until the end of the subject, so the
    // matcher has to extend the loop 100000 times.
    EXPECT_EQ(Describe(lazy, many, 0, false).size(), many.size());
    std::string pattern;
    for (int i = 0; i < 20000; ++i) pattern += "a?";
    ZeRegExp wide(pattern, false, false);
    ASSERT_TRUE(wide.isValid());
    // The first hundred optional pieces take one a each and the other 19900 match nothing, so the
    // whole subject is matched.
    EXPECT_EQ(Describe(wide, std::u16string(100, u'a'), 0, false).size(), 100u);
}

// Reaches the poll callback through its context pointer; the callback asks for a stop once calls
// gets to stopAfter.
struct PollCount {
    int calls = 0;
    int stopAfter = 0;
};

TEST(ZeRegExp, CatastrophicPatternsStopWhenThePollSaysSo) {
    ZeRegExp re("(a+)+b", false, false);
    // With no b in the subject every attempt fails, and from the first position alone a run of 40
    // letters can be split between the two plus signs in 2^39 ways.
    const std::u16string subject(40, u'a');
    PollCount count{0, 50};
    ZeRegExpPoll poll{[](void* context) {
                          auto* c = static_cast<PollCount*>(context);
                          return ++c->calls >= c->stopAfter;
                      },
                      &count};
    ZeRegExpMatch match;
    EXPECT_EQ(re.search(subject.data(), int32_t(subject.size()), 0, match, poll), ZeRegExpOutcome::kStopped);
    // The count is exact: the first true answer must end the whole search, with no further poll
    // from a later start position.
    EXPECT_EQ(count.calls, 50);
}

// Simple patterns where the engine and Python's re agree by definition; the known differences
// are in ZeRegExp.MatchesAndCaptures ('{' as a literal, \u escapes, \s with U+00A0 and the line
// separators, back-references to groups not yet closed, groups reset at each repetition, empty
// repetitions refused).
TEST(ZeRegExp, AgreesWithPythonOnSimplePatterns) {
    // Each row travels to Python as one line with a tab between pattern and subject, so neither
    // may contain a tab and a pattern may not contain a line feed. Matched text should stay
    // printable ASCII, because Narrow escapes the rest and the script does not.
    const std::vector<std::pair<std::string, std::string>> table = {
        {"a|ab", "xabc"},
        {"(a|ab)(c|bcd)(d*)", "abcd"},
        {"a+?b", "aaab"},
        {"(a*)b", "caab"},
        {"[a-c]+", "xxbcaz"},
        {"[^a-c]+", "abxyzc"},
        {"(\\d+)-(\\d+)", "t 12-345"},
        {"\\bfoo\\b", "a foo b"},
        {"x*", "abc"},
        {"(a)|(b)", "b"},
        {"(a|b)*?c", "abc"},
        {"^abc$", "abc"},
        {"\\w+@\\w+\\.com", "mail me@host.com now"},
        {"(\\w+)\\s(\\w+)", "John Smith"},
        {"a{2,3}", "aaaa"},
        {"(?:ab){2}", "abababab"},
        {"(a)(?:b)(c)", "abc"},
        {"[.]", "a.b"},
        {"a.c", "abc a\nc"},
        {"(.*)c", "abcbc"},
        {"(.*?)c", "abcbc"},
        {"\\.\\*\\+\\?", "x.*+?"},
        {"[\\w-]+", "ab-c d"},
        {"(\\d{3})\\1", "123123"},
    };
    const std::string dir = testing::TempDir();
    const std::string input = dir + "/zeregexp-python-in.txt";
    {
        // The inner block closes the stream, so the rows are on disk before Python opens the file.
        std::ofstream out(input);
        for (const auto& [pattern, subject] : table) {
            out << pattern << '\t';
            // A line feed would end the row early, so it is written as a backslash and an n, which
            // the script turns back.
            for (char c : subject) out << (c == '\n' ? std::string("\\n") : std::string(1, c));
            out << '\n';
        }
    }
    // Prints the same notation as Describe, with '|' before each group, '~' for an undefined one
    // and '@' with a nonzero start, so that the results compare as plain strings.
    const std::string script =
        "import re,sys\n"
        "for line in open(sys.argv[1]):\n"
        "    p, s = line.rstrip('\\n').split('\\t')\n"
        "    s = s.replace('\\\\n', '\\n')\n"
        "    m = re.search(p, s)\n"
        "    if not m: print('null'); continue\n"
        "    t = m.group(0) + ''.join('|' + (g if g is not None else '~') for g in m.groups())\n"
        "    print(t + ('@%d' % m.start() if m.start() else ''))\n";
    const std::string scriptPath = dir + "/zeregexp-python.py";
    // The temporary stream is destroyed at the end of this statement, which writes the script out
    // before popen runs it.
    std::ofstream(scriptPath) << script;
    FILE* pipe = popen(("/usr/bin/python3 " + scriptPath + " " + input).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::string> python;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text = line;
        if (!text.empty() && text.back() == '\n') text.pop_back();
        python.push_back(text);
    }
    // A nonzero status means that the script did not finish, for instance because re refused a
    // pattern.
    ASSERT_EQ(pclose(pipe), 0);
    // Results are paired with rows by index alone, so there must be exactly one output line for
    // each row.
    ASSERT_EQ(python.size(), table.size());
    for (size_t i = 0; i < table.size(); ++i) {
        ZeRegExp re(table[i].first, false, false);
        EXPECT_EQ(Describe(re, Widen(table[i].second), 0, true), python[i]) << table[i].first;
    }
}

}  // namespace
