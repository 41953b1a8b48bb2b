#pragma once

// A page parsed by the real parser with the tree builder every page parse gets, styled by the
// test style of the HTML 4 default display, for the tree builder's tests. The tree comes as
// DumpTree shows it, or without the inline containers of the nesting repair where a test is
// about where the markup's own elements went; the reports as "kind code tag context" lines
// with tag and attribute names.

#include "document/tree/parser/DocumentParser.h"
#include "document/tree/parser/ElementList.h"
#include "document/tree/parser/Parser.h"
#include "document/tree/parser/ParserTreeDump.h"
#include "tests/fakes/FakeParserDocument.h"
#include "tests/fakes/FakeTreeServices.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

inline const char kStrictDoctype[] =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">";
inline const char kTransitionalDoctype[] = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">";

// The reports every page without a declaration and a title opens with, for the tag the body
// content starts with: no declaration (38), content before a title (39), a body made without
// a title (29 with the title tag).
inline std::string Untitled(const std::string& tag) {
    return "17 38 " + tag + " 0\n17 39 " + tag + " 0\n17 29 title 0\n";
}

// A declared page with a title, so that only the reports a case is about remain.
inline const std::string kPrologue = std::string(kTransitionalDoctype) + "<title>T</title>";
inline std::string Titled(const std::string& body) {
    return "<html>\n  <head>\n    <title>\n      \"T\"\n  <body>\n" + body;
}

// The dump with every inline container line left out and its content moved up a level.
inline std::string WithoutInlineContainers(const std::string& dump) {
    std::istringstream in(dump);
    std::string line;
    std::string out;
    std::vector<size_t> removed;  // indents of the containers left out that are still open
    while (std::getline(in, line)) {
        const size_t indent = line.find_first_not_of(' ');
        while (!removed.empty() && removed.back() >= indent) removed.pop_back();
        if (line.compare(indent, std::string::npos, "<#inline>") == 0) {
            removed.push_back(indent);
            continue;
        }
        out += line.substr(2 * removed.size()) + "\n";
    }
    return out;
}

struct TreePage {
    FakeTreeServices services;  // first: installed before anything is styled
    FakePageLoad load;

    explicit TreePage(ElementType type = kElementTypeHTML) : load(type, "utf-8") {
        load.mParser->SetTreeConstructionMaker(Parser::sDefaultTreeConstructionMaker);
    }

    TreePage& Parse(const std::string& markup) {
        load.AddBytes(markup);
        load.Finish();
        return *this;
    }

    std::string Dump() { return DumpTree(load.mDocument.mRoot, load.mVocabulary.get()); }
    std::string Elements() { return WithoutInlineContainers(Dump()); }

    // Every report as "kind code tag context", with " text" when there is one. The context
    // is an attribute for the attribute reports, else a tag; names stand for ids, 0 for none.
    std::string Reports() const {
        std::string out;
        for (const FakeParserDocument::Report& r : load.mDocument.mReportRecords) {
            const bool attribute = (r.kind == DocumentParser::kReportError && (r.code == 16 || r.code == 40)) ||
                                   (r.kind == DocumentParser::kReportWarning && r.code == 4) ||
                                   (r.kind == DocumentParser::kReportLeftOut && (r.code == 3 || r.code == 4));
            out += std::to_string(r.kind) + " " + std::to_string(r.code) + " " + TagName(r.tag) + " " +
                   (attribute ? AttributeName(r.attribute) : TagName(r.attribute));
            if (!r.text.empty()) out += " " + r.text;
            out += "\n";
        }
        return out;
    }

    std::vector<MessageT> Messages() const { return load.mDocument.mMessages; }

private:
    std::string TagName(short tag) const {
        if (tag <= 0) return "0";
        const char* name = load.mVocabulary->GetTagName(tag);
        return name ? Lower(name) : std::to_string(tag);
    }
    std::string AttributeName(short id) const {
        if (id <= 0) return "0";
        const char* name = load.mVocabulary->GetAttributeName(id, 1);
        return name ? Lower(name) : std::to_string(id);
    }
    static std::string Lower(std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = char(c + 32);
        return s;
    }
};

// One case of a table: markup, the tree it gives without inline containers, its reports.
struct TreeCase {
    const char* name;
    std::string markup;
    std::string elements;
    std::string reports;
};

inline void CheckTree(const TreeCase& c) {
    SCOPED_TRACE(c.name);
    TreePage page;
    page.Parse(c.markup);
    EXPECT_EQ(page.Elements(), c.elements);
    EXPECT_EQ(page.Reports(), c.reports);
}
