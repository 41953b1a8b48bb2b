// tolm-dump as people run it: a file or standard input in, tokens out, reports on standard error.

#include "tests/platform/PinnedFonts.h"
#include "tests/support/DumpRun.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <stdlib.h>

TEST(TolmDump, PrintsTokensWithPositionsAndReportsOnStandardError) {
    const DumpRun run = Dump("--tokens -", "<p class=x>a < b</p junk>");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "1:10 start p class=\"x\"@9\n1:15 text \"a < b\"\n1:24 end p\n");
    // line:column kind code tag attribute text
    EXPECT_EQ(run.err, "1:12 18 2 0 0 <\n1:24 17 18 0 0 \n");
}

TEST(TolmDump, SniffsOrTakesTheCharset) {
    const std::string fixture =
        std::string(std::getenv("TOLM_SOURCE_DIR")) + "/tests/fixtures/html/shift-jis-meta.html";
    const DumpRun sniffed = Dump("--tokens " + fixture);
    EXPECT_EQ(sniffed.status, 0);
    EXPECT_NE(sniffed.out.find("\\u6771\\u4EAC"), std::string::npos) << sniffed.out;  // Tokyo
    const DumpRun forced = Dump("--tokens --charset iso-8859-1 " + fixture);
    EXPECT_EQ(forced.out.find("\\u6771\\u4EAC"), std::string::npos) << forced.out;
}

// Over-long UTF-8 spells no markup: "C0 BC script C0 BE" is the text "script" with the bad
// bytes dropped, never a script element, and "C0 AF" is no "/" ending an element.
TEST(TolmDump, OverlongUTF8MakesNoMarkup) {
    const DumpRun run = Dump("--tokens --charset utf-8 -",
                             "<p>\xC0\xBCscript\xC0\xBE"
                             "alert(1)\xC0\xBC\xC0\xAFscript\xC0\xBE</p>");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.find("start script"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("end script"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("text \"scriptalert(1)script\""), std::string::npos) << run.out;
}

TEST(TolmDump, RefusesBadArgumentsAndMissingFiles) {
    EXPECT_NE(Dump("--tokens /nonexistent/page.html").status, 0);
    EXPECT_NE(Dump("--bogus x").status, 0);
    const DumpRun missing = Dump("--tokens /nonexistent/page.html");
    EXPECT_NE(missing.err.find("cannot read /nonexistent/page.html"), std::string::npos);
    // A folder opens like a file but cannot be read: a clear refusal, not an abort.
    const DumpRun folder = Dump("--tree /tmp");
    EXPECT_NE(folder.status, 0);
    EXPECT_NE(folder.err.find("cannot read /tmp"), std::string::npos) << folder.err;
}

// Standard error carries the validity reports and nothing else: a valid page leaves it empty in
// every mode, so no stray message of the loading or layout code reaches it.
TEST(TolmDump, AValidPageLeavesStandardErrorEmpty) {
    const std::string page = ScratchFolder() + "/valid.html";
    std::ofstream(page)
        << "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">\n"
           "<html><head><title>T</title><style type=\"text/css\">p { color: green }</style></head>\n"
           "<body><p>Hello <b>world</b></p></body></html>\n";
    for (const char* mode : {"--tokens", "--tree", "--style", "--boxes"}) {
        SCOPED_TRACE(mode);
        const DumpRun run = Dump(std::string(mode) + " " + page);
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.out.find(std::string(mode) == "--style" ? "<p> color: rgb(0, 128, 0)" : "world"),
                  std::string::npos)
            << run.out;
        EXPECT_EQ(run.err, "");
    }
}

// --tree on a golden fixture of the tree tests: the tree as its expected file has it, the
// reports on standard error.
TEST(TolmDump, PrintsTheRepairedTreeOfAFile) {
    const std::string fixtures = std::string(std::getenv("TOLM_SOURCE_DIR")) + "/tests/fixtures/tree/";
    const DumpRun run = Dump("--tree " + fixtures + "list-items.html");
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string expected = ReadAll(fixtures + "list-items.expected");
    EXPECT_EQ(run.out, expected.substr(0, expected.find("--- reports\n")));
    // line:column kind code tag attribute text: the missing ul of the third item
    EXPECT_NE(run.err.find("1:42 17 29 108 "), std::string::npos) << run.err;
    EXPECT_NE(Dump("--tree --tokens -", "<p>").status, 0);
}

// --style on small pages: the computed values of every element as the cascade leaves them
// (the page's style elements, its style attributes, the built-in sheets by the page's mode),
// with what presentational attributes give (presentational) and the numbers list items take
// (lists). The boxes the style generates (list markers, a br's line feed) are listed under their
// element, as the layout sees them.
TEST(TolmDump, PrintsTheComputedStyleOfEachElement) {
    PinTestFonts();  // the page is laid out as it loads: its text is measured with the tests' fonts
    const std::string fixtures = std::string(std::getenv("TOLM_SOURCE_DIR")) + "/tests/fixtures/style/";
    for (const char* page : {"cascade", "inherit", "quirks-table", "presentational", "lists"}) {
        SCOPED_TRACE(page);
        const DumpRun run = Dump(std::string("--style ") + fixtures + page + ".html");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, ReadAll(fixtures + page + ".expected"));
    }
    // A --css file is one more page sheet, after the page's own.
    const std::string css = ScratchFolder() + "/extra.css";
    std::ofstream(css) << "p { text-indent: 3px !important; color: #123456 }";
    const DumpRun extra = Dump("--style --css " + css + " " + fixtures + "cascade.html");
    EXPECT_NE(extra.out.find("text-indent: 3px"), std::string::npos) << extra.out;
    EXPECT_EQ(extra.out.find("rgb(18, 52, 86)"), std::string::npos) << "the page's important colour stays";
    EXPECT_NE(Dump("--style --css /nonexistent.css " + fixtures + "cascade.html").status, 0);
    EXPECT_NE(Dump("--tree --css " + css + " " + fixtures + "cascade.html").status, 0);
}

// --style loads the page into a page document: linked sheets and what they import are fetched,
// imports come before their importer, and an alternate sheet stays off.
TEST(TolmDump, LoadsLinkedAndImportedSheetsInDocumentOrder) {
    PinTestFonts();
    const std::string folder = ScratchFolder();
    std::ofstream(folder + "/main.css") << "@import url(deep.css);\np { color: red }\n";
    std::ofstream(folder + "/deep.css") << "p { text-indent: 7px; color: blue }\n";
    std::ofstream(folder + "/other.css") << "p { color: green }\n";
    std::ofstream(folder + "/page.html") << "<html><head><link rel=stylesheet href=main.css>"
                                            "<link rel=\"alternate stylesheet\" title=Other href=other.css>"
                                            "<style>p { font-weight: bold }</style></head><body><p>x</p></body></html>";
    const DumpRun run = Dump("--style " + folder + "/page.html");
    EXPECT_EQ(run.status, 0) << run.err;
    const size_t p = run.out.find("<p>");
    ASSERT_NE(p, std::string::npos) << run.out;
    const std::string line = run.out.substr(p, run.out.find('\n', p) - p);
    EXPECT_NE(line.find("text-indent: 7px"), std::string::npos) << line;       // from the imported sheet
    EXPECT_NE(line.find("color: rgb(255, 0, 0)"), std::string::npos) << line;  // the importer wins
    EXPECT_NE(line.find("font-weight: bold"), std::string::npos) << line;
}

// --boxes on small pages in Ahem (every glyph a square of the font size) with the pinned
// fonts: each tests/fixtures/boxes/NAME.html gives the boxes, lines and runs of NAME.expected.
TEST(TolmDump, LaysOutEachBoxFixtureAsItsExpectedDump) {
    PinTestFonts();
    const std::filesystem::path fixtures =
        std::filesystem::path(std::getenv("TOLM_SOURCE_DIR")) / "tests/fixtures/boxes";
    int pages = 0;
    for (const auto& entry : std::filesystem::directory_iterator(fixtures)) {
        if (entry.path().extension() != ".html") continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++pages;
        const DumpRun run = Dump("--boxes " + entry.path().string());
        EXPECT_EQ(run.status, 0) << run.err;
        std::filesystem::path expected = entry.path();
        EXPECT_EQ(run.out, ReadAll(expected.replace_extension(".expected").string()));
    }
    EXPECT_GT(pages, 0) << "no fixture in " << fixtures;
}

// --tree --scripts on the pages of tests/fixtures/scripts: each NAME.html gives the tree of
// NAME.expected, with what its scripts wrote (nested writes, writes of external scripts)
// where they wrote it, the page an onload handler wrote in place of the loaded one, and what
// they built, moved and removed through the DOM.
TEST(TolmDump, PrintsTheTreeThatAPagesScriptsWrote) {
    const std::string fixtures = std::string(std::getenv("TOLM_SOURCE_DIR")) + "/tests/fixtures/scripts/";
    int pages = 0;
    for (const auto& entry : std::filesystem::directory_iterator(fixtures)) {
        if (entry.path().extension() != ".html") continue;
        ++pages;
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        const DumpRun run = Dump("--tree --scripts " + entry.path().string());
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, ReadAll(fixtures + name + ".expected"));
    }
    EXPECT_GT(pages, 0);
    EXPECT_NE(Dump("--tokens --scripts " + fixtures + "nested-writes.html").status, 0);
}
