// Golden trees: each tests/fixtures/tree/NAME.html (NAME.xhtml: served as XHTML) is parsed by
// the real parser and tree builder, and its dump and reports are compared with NAME.expected:
//
//   <html>                      the tree as DumpTree prints it
//     ...
//   --- reports
//   1:6 17 38 * *               line:column kind code tag attribute [text]
//
// A "*" field matches any value (for the fields the rules leave open). The fixture's last line
// break is not part of the page, so that fixtures can be ordinary text files. The expected
// files were written from the tree builder's rules, not from its output: a difference is a
// question about which of the two is right.

#include "document/tree/parser/DocumentParser.h"
#include "document/tree/parser/ElementList.h"
#include "document/tree/parser/Parser.h"
#include "document/tree/parser/ParserTreeDump.h"
#include "document/tree/parser/TreeBuilder.h"
#include "tests/fakes/FakeParserDocument.h"
#include "tests/fakes/FakeTreeServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; in >> field;) fields.push_back(field);
    return fields;
}

// An expected report line matches an actual one field by field, "*" matching anything.
bool ReportMatches(const std::string& expected, const std::string& actual) {
    const std::vector<std::string> e = Fields(expected), a = Fields(actual);
    if (e.size() != a.size()) return false;
    for (size_t i = 0; i < e.size(); ++i) {
        if (e[i] != "*" && e[i] != a[i]) return false;
    }
    return true;
}

// A line diff (longest common subsequence): "  " same, "- " expected only, "+ " actual only.
std::string Diff(const std::vector<std::string>& expected, const std::vector<std::string>& actual,
                 bool (*same)(const std::string&, const std::string&)) {
    const size_t n = expected.size(), m = actual.size();
    std::vector<std::vector<int>> common(n + 1, std::vector<int>(m + 1, 0));
    for (size_t i = n; i-- > 0;) {
        for (size_t j = m; j-- > 0;) {
            common[i][j] =
                same(expected[i], actual[j]) ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
        }
    }
    std::string out;
    size_t i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && same(expected[i], actual[j])) {
            out += "  " + actual[j] + "\n";
            ++i, ++j;
        } else if (j < m && (i == n || common[i][j + 1] >= common[i + 1][j])) {
            out += "+ " + actual[j++] + "\n";
        } else {
            out += "- " + expected[i++] + "\n";
        }
    }
    return out;
}

bool SameLine(const std::string& a, const std::string& b) { return a == b; }

struct Parsed {
    std::string dump;
    std::vector<std::string> reports;
    std::string failure;  // set when tree construction threw
};

Parsed ParseFixture(const std::filesystem::path& path) {
    std::string page = ReadFile(path);
    if (!page.empty() && page.back() == '\n') page.pop_back();
    const bool xhtml = path.extension() == ".xhtml";
    FakeTreeServices services;
    FakePageLoad load(xhtml ? kElementTypeXHTML : kElementTypeHTML, "utf-8");
    load.mDocument.mServedAsXHTML = xhtml;
    Parsed parsed;
    load.mParser->SetTreeConstructionMaker([&parsed](DocumentParser& thread) {
        return std::make_unique<TreeConstructionWatch>(std::make_unique<TreeBuilder>(thread), parsed.failure);
    });
    load.AddBytes(page);
    load.Finish();
    if (parsed.failure.empty()) parsed.dump = DumpTree(load.mDocument.mRoot, load.mVocabulary.get());
    for (const FakeParserDocument::Report& r : load.mDocument.mReportRecords) {
        parsed.reports.push_back(std::to_string(r.line) + ":" + std::to_string(r.column) + " " +
                                 std::to_string(r.kind) + " " + std::to_string(r.code) + " " + std::to_string(r.tag) +
                                 " " + std::to_string(r.attribute) + (r.text.empty() ? "" : " " + r.text));
    }
    return parsed;
}

std::vector<std::filesystem::path> Fixtures() {
    std::vector<std::filesystem::path> paths;
    const char* top = std::getenv("TOLM_SOURCE_DIR");
    if (!top) {
        ADD_FAILURE() << "TOLM_SOURCE_DIR is not set: run the tests through ctest";
        return paths;
    }
    const std::filesystem::path folder = std::filesystem::path(top) / "tests/fixtures/tree";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const auto extension = entry.path().extension();
        if (extension == ".html" || extension == ".xhtml") paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

}  // namespace

TEST(TreeGolden, EveryFixtureGivesItsExpectedTreeAndReports) {
    const std::vector<std::filesystem::path> fixtures = Fixtures();
    ASSERT_FALSE(fixtures.empty());
    for (const std::filesystem::path& fixture : fixtures) {
        SCOPED_TRACE(fixture.filename().string());
        std::filesystem::path expectedPath = fixture;
        expectedPath.replace_extension(".expected");
        const std::vector<std::string> expected = Lines(ReadFile(expectedPath));
        const auto separator = std::find(expected.begin(), expected.end(), "--- reports");
        ASSERT_NE(separator, expected.end()) << expectedPath << " has no \"--- reports\" line";
        const std::vector<std::string> expectedTree(expected.begin(), separator);
        const std::vector<std::string> expectedReports(separator + 1, expected.end());

        const Parsed parsed = ParseFixture(fixture);
        if (!parsed.failure.empty()) {
            ADD_FAILURE() << "tree construction failed: " << parsed.failure;
            continue;
        }
        const std::vector<std::string> tree = Lines(parsed.dump);
        EXPECT_EQ(tree, expectedTree) << "tree (- expected, + actual):\n" << Diff(expectedTree, tree, SameLine);
        const bool reportsMatch =
            parsed.reports.size() == expectedReports.size() &&
            std::equal(expectedReports.begin(), expectedReports.end(), parsed.reports.begin(), ReportMatches);
        EXPECT_TRUE(reportsMatch) << "reports (- expected, + actual):\n"
                                  << Diff(expectedReports, parsed.reports, ReportMatches);
    }
}
