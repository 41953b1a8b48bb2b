// Real style sheets and hostile text through the whole parser. Run under the sanitizer build,
// this is where an overrun, a leak or a runaway loop on real input shows.
//
// The corpus is every .css file of the installed documentation (scripts/install-deps adds
// debian-reference-common, whose sheet lives beside /usr/share/doc) and the sample sheet in
// tests/fixtures/css.

#include "tests/style/StyleTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace style_test;
namespace fs = std::filesystem;

namespace {

std::vector<fs::path> CorpusFiles() {
    const char* top = std::getenv("TOLM_SOURCE_DIR");
    const fs::path roots[] = {"/usr/share/doc", "/usr/share/debian-reference",
                              fs::path(top ? top : ".") / "tests/fixtures/css"};
    std::vector<fs::path> files;
    for (const fs::path& root : roots) {
        std::error_code error;
        if (!fs::is_directory(root, error)) continue;
        for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error), end;
             it != end; it.increment(error)) {
            if (error) break;
            if (it->path().extension() == ".css" && it->is_regular_file(error)) files.push_back(it->path());
        }
    }
    return files;
}

// The rules of tests/fixtures/css/sample.css that survive: 21 of its 28. The media-query
// block, @font-face and @page are skipped; "*html" is no selector; the .note, .shadow and
// .gradient rules hold nothing CSS 2 knows (border-radius, filter, rgba(), gradients).
constexpr long kSampleRulesets = 21;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace

TEST(CSS2Parser, ParsesEveryStyleSheetOfTheCorpus) {
    const std::vector<fs::path> files = CorpusFiles();
    ASSERT_GE(files.size(), 2u) << "no style sheets found: is debian-reference-common installed?";
    long rulesets = 0;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        const std::string text = ReadFile(file);
        auto sheet = ParseSheet(text);
        rulesets += sheet->parser->CountRulesets();
        // Messages point into the file: a line past its end or a negative column is a
        // counting fault. (Sheets written with newer syntax, nesting for one, may keep no rule
        // at all; that is the CSS 2 reading of them, not a fault.)
        const long lines = long(std::count(text.begin(), text.end(), '\n')) + 1;
        for (const auto& m : sheet->errors.messages) {
            EXPECT_GE(m.line, 1);
            EXPECT_LE(m.line, lines + 1);
            EXPECT_GE(m.column, 0);
        }
        if (file.filename() == "sample.css") {
            EXPECT_EQ(sheet->parser->CountRulesets(), kSampleRulesets);
            EXPECT_EQ(sheet->document.imports.size(), 1u);
        }
    }
    EXPECT_GT(rulesets, long(files.size()));
}

TEST(CSS2Parser, SurvivesHostileText) {
    const std::string deep(20000, '(');
    const std::string braces(20000, '{');
    const std::string cases[] = {
        deep,
        braces,
        "p { content: " + deep + " }",
        "p" + deep + " { color: red }",
        "p { color: \"unclosed",
        "p { color: red } \\",
        "@media",
        "@import",
        "@import url(",
        "p {",
        "p { background: url(",
        "p { clip: rect(",
        "p { color: rgb(",
        "p { color: hsl(",
        "p { content: counters(",
        "p { content: attr(",
        "p { font: 1px/",
        "p[",
        "p[a=",
        "p:lang(",
        "/*",
        "<!--",
        "p { width: 1e999999999999999px }",
        "p { width: -99999999999999999999999999999999999999.99999999999999999999999999 }",
        "p { color: #" + std::string(20000, 'f') + " }",
        "." + std::string(20000, 'c') + " { color: red }",
        "p { font-family: " + std::string(20000, 'x') + " }",
        std::string(20000, '@'),
        std::string(20000, '\\'),
        std::string(50000, ';') + "p{color:red}",
        "\xEF\xBB\xBFp { color: red }",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 40));
        auto sheet = ParseSheet(text);
        SheetOptions inlineOptions;
        inlineOptions.isInline = true;
        auto inlineSheet = ParseSheet(text, inlineOptions);
        EXPECT_LE(sheet->parser->CountRulesets(), 1);
    }
    // Recovery: a run of stray braces costs the rule it runs into, not the ones after it.
    auto sheet = ParseSheet(std::string(1000, '}') + " p { color: red } h1 { color: blue }");
    EXPECT_EQ(sheet->parser->CountRulesets(), 1);
}
