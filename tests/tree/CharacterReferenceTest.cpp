// Character references: the entity table against the HTML 4.01 entity sets, and resolution.

#include "document/tree/parser/DocumentParser.h"
#include "tests/tree/TreeTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace {

// The entity sets as the HTML 4.01 DTD declares them (Debian's w3c-sgml-lib).
std::map<std::string, unsigned> HTML401Entities() {
    std::map<std::string, unsigned> entities;
    const std::string folder = "/usr/share/xml/w3c-sgml-lib/schema/dtd/REC-html401-19991224/";
    const std::regex declaration("<!ENTITY\\s+([A-Za-z0-9]+)\\s+CDATA\\s+\"&#(\\d+);\"");
    for (const char* file : {"HTMLlat1.ent", "HTMLsymbol.ent", "HTMLspecial.ent"}) {
        std::ifstream in(folder + file);
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        for (auto it = std::sregex_iterator(s.begin(), s.end(), declaration); it != std::sregex_iterator(); ++it)
            entities[(*it)[1]] = unsigned(std::stoul((*it)[2]));
    }
    return entities;
}

struct Resolved {
    long consumed;
    unsigned long codePoint;
    short report;
};

Resolved Resolve(const char* text, unsigned char mode) {
    Resolved r{0, 0xDEAD, 0};
    r.consumed = DocumentParser::ResolveEntity(text, long(std::strlen(text)), r.codePoint, mode, r.report);
    return r;
}

}  // namespace

TEST(CharacterReferences, EntityTableIsTheHTML401SetsPlusTwelveOlderNames) {
    std::map<std::string, unsigned> expected = HTML401Entities();
    ASSERT_EQ(expected.size(), 252u) << "the DTD entity files were not read";
    const std::map<std::string, unsigned> extras = {
        {"AMP", 38},  {"COPY", 169}, {"Dstrok", 208}, {"GT", 62},       {"LT", 60},       {"QUOT", 34},
        {"REG", 174}, {"apos", 39},  {"brkbar", 166}, {"emdash", 8212}, {"endash", 8211}, {"hibar", 175},
    };
    expected.insert(extras.begin(), extras.end());

    std::map<std::string, unsigned> table;
    for (long i = 0; i < DocumentParser::EntityCount; ++i) {
        table[DocumentParser::Entity[i].name] = DocumentParser::Entity[i].codePoint;
        if (i > 0) {
            EXPECT_LT(std::strcmp(DocumentParser::Entity[i - 1].name, DocumentParser::Entity[i].name), 0);
        }
    }
    EXPECT_EQ(table, expected);
    EXPECT_EQ(DocumentParser::EntityCount, 264);
}

TEST(CharacterReferences, ResolvesNamedAndNumericReferences) {
    struct Case {
        const char* text;  // what follows the "&"
        unsigned char mode;
        long consumed;
        unsigned long codePoint;  // 0xDEAD: not given
        short report;
    };
    constexpr unsigned char kText = DocumentParser::kEntityModeText;
    constexpr unsigned char kAttr = DocumentParser::kEntityModeAttribute;
    const Case cases[] = {
        {"amp;x", kText, 4, 38, 0},
        {"amp x", kText, 3, 38, 0},
        {"amp x", kAttr, 0, 0, 2},  // stays as written inside an attribute value
        {"amp", kAttr, 3, 38, 3},   // ends the value: taken, with a report
        {"notin;", kText, 6, 8713, 0},
        {"not;", kText, 4, 172, 0},
        {"notanentity;", kText, 0, 0xDEAD, 2},
        {"micro;", kText, 6, 0xB5, 0},
        {"Dstrok;", kText, 7, 208, 0},
        {"AMP;", kText, 4, 38, 0},
        {"shy;", kText, 4, 0, 0},        // the soft hyphen is dropped, never a NUL in the text
        {"#150;", kText, 5, 0x2013, 2},  // a C1 number is read as Windows-1252
        {"#x41;", kText, 5, 65, 0},
        {"#X41;", kText, 5, 65, 0},
        {"#65x", kText, 3, 65, 3},
        {"#65 ", kText, 3, 65, 0},
        {"#173;", kText, 5, 0, 0},
        {"#0;", kText, 3, 0xFFFD, 0},      // NUL is no character a page can hold
        {"#xD800;", kText, 7, 0xFFFD, 0},  // nor a lone surrogate
        {"#x110000;", kText, 9, 0xFFFD, 0},
        {"#99999999999;", kText, 12, 0xFFFD, 3},  // capped, never wrapped back into range
        {"#x1F600;", kText, 8, 0x1F600, 0},
        {"#x8D;", kText, 5, 0xFFFD, 2},  // a hole in the Windows-1252 table
        {"#x81;", kText, 5, 0x2122, 2},  // the table reads 81 as 99
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Resolved r = Resolve(c.text, c.mode);
        EXPECT_EQ(r.consumed, c.consumed);
        EXPECT_EQ(r.codePoint, c.codePoint);
        EXPECT_EQ(r.report, c.report);
    }
}

TEST(CharacterReferences, ResolvesInUTF16Text) {
    unsigned long codePoint = 0;
    short report = 0;
    // "amp" followed by a character above U+007F: the copy stops there, the reference ends.
    const U16 amp("amp\xc3\xa9");
    EXPECT_EQ(DocumentParser::ResolveEntity(amp.get(), amp.length(), codePoint, 0, report), 3);
    EXPECT_EQ(codePoint, 38u);
    EXPECT_EQ(report, 0);
    const U16 nbsp("nbsp;and more");
    EXPECT_EQ(DocumentParser::ResolveEntity(nbsp.get(), nbsp.length(), codePoint, 0, report), 5);
    EXPECT_EQ(codePoint, 0xA0u);
    const U16 hex("#x263a;");
    EXPECT_EQ(DocumentParser::ResolveEntity(hex.get(), hex.length(), codePoint, 0, report), 7);
    EXPECT_EQ(codePoint, 0x263Au);
}
