// The text service's line-break opportunities against the Unicode line-breaking algorithm's own
// test data (Debian unicode-data's LineBreakTest.txt). The service follows ICU's default rules,
// and on top of them every line feed and carriage return ends a line. The data file tailors
// numbers (its header names the example of UAX #14 it uses), so that a hyphen-minus, full stop
// or comma next to a digit or letter breaks differently there; those differences are expected.

#include "platform/text/TextLayout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kTestFile = "/usr/share/unicode/auxiliary/LineBreakTest.txt";

struct BreakCase {
    std::vector<UniChar> text;
    std::vector<bool> mayBreak;  // per offset 1..length-1: whether the data allows a break there
    int line = 0;
};

void AppendUTF16(std::vector<UniChar>& out, uint32_t cp) {
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(UniChar(0xD800 + (cp >> 10)));
        out.push_back(UniChar(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(UniChar(cp));
    }
}

std::vector<BreakCase> ReadCases() {
    std::vector<BreakCase> cases;
    std::ifstream in(kTestFile);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        line = line.substr(0, line.find('#'));
        std::istringstream fields(line);
        std::string token;
        BreakCase c;
        c.line = number;
        bool pendingBreak = false;
        while (fields >> token) {
            if (token == "\xC3\x97") {  // ×
                pendingBreak = false;
            } else if (token == "\xC3\xB7") {  // ÷
                pendingBreak = true;
            } else {
                if (!c.text.empty()) {
                    // Offsets inside a surrogate pair never break.
                    c.mayBreak.resize(c.text.size() + 1, false);
                    c.mayBreak[c.text.size()] = pendingBreak;
                }
                AppendUTF16(c.text, uint32_t(std::stoul(token, nullptr, 16)));
            }
        }
        if (c.text.empty()) continue;
        c.mayBreak.resize(c.text.size(), false);
        cases.push_back(std::move(c));
    }
    return cases;
}

bool IsNumberPunctuation(UniChar c) { return c == '-' || c == '.' || c == ','; }
bool IsCombiningMark(UniChar c) { return c >= 0x0300 && c <= 0x036F; }

// The offset touches a hyphen-minus, full stop or comma (before it, past combining marks, or
// right after it): the number tailoring of the data file decides there.
bool UnderNumberTailoring(const std::vector<UniChar>& text, size_t offset) {
    if (IsNumberPunctuation(text[offset])) return true;
    size_t k = offset;
    while (k > 0 && IsCombiningMark(text[k - 1])) --k;
    return k > 0 && IsNumberPunctuation(text[k - 1]);
}

}  // namespace

TEST(LineBreakConformance, AgreesWithUnicodeTestData) {
    const std::vector<BreakCase> cases = ReadCases();
    ASSERT_GT(cases.size(), 7000u) << "the test data is missing: install unicode-data";
    int checked = 0, lineEnds = 0, tailored = 0;
    std::vector<std::string> unexpected;
    for (const BreakCase& c : cases) {
        TextLayout layout;
        layout.SetTextPointerLocation(c.text.data(), 0, int32_t(c.text.size()));
        for (size_t offset = 1; offset < c.text.size(); ++offset) {
            if (c.text[offset] >= 0xDC00 && c.text[offset] <= 0xDFFF) continue;
            ++checked;
            const bool ours = layout.IsBreakOpportunity(int32_t(offset));
            if (ours == c.mayBreak[offset]) continue;
            // Allowed: a carriage return or line feed before the offset always ends the line
            // here, where the algorithm keeps a following combining mark or joiner with it.
            const UniChar before = c.text[offset - 1];
            if (ours && (before == '\r' || before == '\n')) {
                ++lineEnds;
                continue;
            }
            if (UnderNumberTailoring(c.text, offset)) {
                ++tailored;
                continue;
            }
            std::ostringstream what;
            what << "line " << c.line << " offset " << offset << (ours ? ": break" : ": no break");
            unexpected.push_back(what.str());
        }
    }
    EXPECT_GT(checked, 15000);
    std::string list;
    for (size_t i = 0; i < unexpected.size() && i < 40; ++i) list += unexpected[i] + "\n";
    EXPECT_TRUE(unexpected.empty()) << unexpected.size() << " differences; the first:\n" << list;
    // The expected differences stay few: a change of break engine that moves many is a fault.
    EXPECT_LE(tailored, 40);
    EXPECT_LE(lineEnds, 40);
}
