/*
 * Checks how declaration text turns into expanded declarations and messages. One test runs on a
 * fixture that ReadCases splits into inputs and the output lines expected of them; the other two
 * look at message kinds and ids, and at copies and typed getters of single declarations.
 */
#include "document/tree/parser/ElementList.h"
#include "tests/style/StyleTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace style_test;

namespace {

struct DeclarationCase {
    int line;  // in the fixture
    std::string text;
    bool strict = false;
    std::vector<std::string> declarations;
    std::vector<std::string> messages;
};

// A "> " or ">strict " line opens a case, and the lines below it add to that last case in file
// order. Lines ahead of the first case are dropped.
std::vector<DeclarationCase> ReadCases(const std::string& path) {
    std::ifstream in(path);
    std::vector<DeclarationCase> cases;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // The line is counted before this skip, so the traced number stays true to the fixture.
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind(">strict ", 0) == 0) {
            cases.push_back({number, line.substr(8), true, {}, {}});
        } else if (line.rfind("> ", 0) == 0) {
            cases.push_back({number, line.substr(2), false, {}, {}});
        } else if (!cases.empty() && line.rfind("! ", 0) == 0) {
            cases.back().messages.push_back(line.substr(2));
        } else if (!cases.empty()) {
            cases.back().declarations.push_back(line);
        }
    }
    return cases;
}

std::string FixturePath(const char* name) {
    // Without the variable the path is relative, so the test must then run from the top of the
    // source tree.
    const char* top = std::getenv("TOLM_SOURCE_DIR");
    return std::string(top ? top : ".") + "/tests/fixtures/css/" + name;
}

}  // namespace

TEST(CSS2Declaration, ExpandsAndRefusesAsTheFixtureSays) {
    const std::vector<DeclarationCase> cases = ReadCases(FixturePath("declarations.txt"));
    ASSERT_GT(cases.size(), 50u);
    for (const DeclarationCase& c : cases) {
        SCOPED_TRACE("declarations.txt:" + std::to_string(c.line) + ": " + c.text);
        SheetOptions options;
        options.strict = c.strict;
        auto sheet = ParseSheet("p { " + c.text + " }", options);
        EXPECT_EQ(DumpRuleset(sheet->First()), c.declarations);
        EXPECT_EQ(sheet->errors.Summary(), c.messages);
        // When every declaration is refused the ruleset goes too, hence 0.
        EXPECT_EQ(sheet->parser->CountRulesets(), c.declarations.empty() ? 0 : 1);
    }
}

TEST(CSS2Declaration, KeepsTheMessageKindsAndTheSheetsOwnId) {
    auto sheet = ParseSheet("p { azimuth: left; color: bogus(1) }");
    ASSERT_EQ(sheet->errors.messages.size(), 2u);
    EXPECT_EQ(sheet->errors.messages[0].kind, 32 + 3);  // a hint
    EXPECT_EQ(sheet->errors.messages[1].kind, 32 + 1);  // an error
    // Messages carry the low 29 bits of the sheet's id.
    EXPECT_EQ(sheet->errors.messages[0].id, sheet->parser->GetCSSID() & ((1L << 29) - 1));
    ASSERT_EQ(sheet->errors.documents.size(), 1u);
    EXPECT_EQ(sheet->errors.documents[0].second, "http://example.test/css/site.css");
}

TEST(CSS2Declaration, CopiesAreDeepAndGettersCheckTheKind) {
    auto sheet = ParseSheet("p { font-family: \"A\", serif; z-index: 3; content: attr(title) }");
    const CSS2Declaration* family = sheet->First()->GetFirstDeclaration();
    CSS2Declaration copy(family);
    const UniChar* text = nullptr;
    ASSERT_TRUE(copy.Get(&text, 0));
    EXPECT_EQ(Narrow(text), "A");
    const UniChar* original = nullptr;
    ASSERT_TRUE(family->Get(&original, 0));
    // Equal text at another address: the copy has its own string.
    EXPECT_NE(text, original);
    CSSValueID keyword;
    EXPECT_FALSE(copy.Get(keyword, 0));
    EXPECT_TRUE(copy.Get(keyword, 1));
    EXPECT_EQ(keyword, kCSSValueSerif);
    // Index 5 is past the two values and answers a kind instead of reading on.
    EXPECT_EQ(copy.GetType(5), kCSSTypeNone);

    const CSS2Declaration* zIndex = family->mNext;
    long number = 0;
    ASSERT_TRUE(zIndex->Get(number, 0));
    EXPECT_EQ(number, 3);
    short attribute = 0;
    ASSERT_TRUE(zIndex->mNext->Get(attribute, 0));
    EXPECT_EQ(attribute, sheet->document.GetElementList()->FindAttribute("title"));
}
