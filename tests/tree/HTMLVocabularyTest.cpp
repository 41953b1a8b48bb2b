// The markup vocabulary: the static tables, name lookups, custom names and the content model.

#include "foundation/settings/Preferences.h"
#include "document/tree/parser/ElementList.h"
#include "tests/tree/TreeTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace {

// ---- A reader of the HTML 4.01 DTDs, just enough to list their element and attribute names:
// comments, parameter entities, conditional sections, ELEMENT and ATTLIST declarations.

const char* kDTDFolder = "/usr/share/xml/w3c-sgml-lib/schema/dtd/REC-html401-19991224/";

// A file that cannot be opened gives an empty string and no error. The count of elements checked
// by the DTD test then fails, so a missing DTD does not pass unnoticed.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Sets, because the same name is declared many times over. The reader stores every name in lower
// case.
struct DTDNames {
    std::set<std::string> elements;
    std::set<std::string> attributes;
};

// Read cuts the text into declarations and Declaration sorts them into entities, elements and
// attribute lists. Entities stay in the reader from one Read to the next, so the order in which
// files are read matters. The names are held by reference and must outlive the reader.
class DTDReader {
public:
    explicit DTDReader(DTDNames& names) : mNames(names) {}

    void Read(std::string text) {
        // Comments go first, so that quotes and brackets inside them cannot mislead the scan
        // below. The class [\s\S] is used because a dot does not match line ends, and the blank
        // put in keeps the words on either side apart.
        text = std::regex_replace(text, std::regex("--[\\s\\S]*?--"), " ");
        size_t i = 0;
        while ((i = text.find("<!", i)) != std::string::npos) {
            if (text.compare(i, 3, "<![") == 0) {
                const size_t open = text.find('[', i + 3);
                // The keyword may be an entity reference, so it is expanded before the comparison.
                // An entity defined earlier thereby decides whether the section is read.
                const std::string keyword = Trim(Expand(text.substr(i + 3, open - i - 3)));
                if (keyword == "IGNORE") {
                    // The opener of this section is already counted. Sections nested in it raise
                    // the depth and must be closed before the outer one ends.
                    int depth = 1;
                    size_t j = open + 1;
                    while (depth > 0 && j < text.size()) {
                        if (text.compare(j, 3, "<![") == 0)
                            ++depth, j += 3;
                        else if (text.compare(j, 3, "]]>") == 0)
                            --depth, j += 3;
                        else
                            ++j;
                    }
                    i = j;
                } else {
                    // For any other keyword only the opener is skipped, so the declarations inside
                    // are read as usual. The closing brackets need no handling, because the search
                    // goes straight to the next declaration.
                    i = open + 1;
                }
                continue;
            }
            size_t end = i + 2;
            // A closing bracket inside a quoted entity value does not end the declaration.
            bool quoted = false;
            while (end < text.size() && (quoted || text[end] != '>')) {
                if (text[end] == '"') quoted = !quoted;
                ++end;
            }
            // Passes on the text between the two opening characters and the closing bracket,
            // without either.
            Declaration(text.substr(i + 2, end - i - 2));
            i = end;
        }
    }

private:
    static std::string Trim(const std::string& s) {
        const size_t a = s.find_first_not_of(" \t\r\n");
        const size_t b = s.find_last_not_of(" \t\r\n");
        // Text of nothing but blanks gives an empty string; the end position is used only when a
        // start was found.
        return a == std::string::npos ? "" : s.substr(a, b - a + 1);
    }

    // Replaces the first reference in each round and then searches from the start again, so
    // references inside a replacement are expanded too. The limit on rounds stops an entity that
    // refers to itself. An unknown entity becomes blanks.
    std::string Expand(std::string s) const {
        for (int round = 0; round < 10000; ++round) {
            std::smatch m;
            if (!std::regex_search(s, m, std::regex("%([A-Za-z0-9.]+);?"))) break;
            auto it = mEntities.find(m[1]);
            // The blanks on both sides keep the replacement from joining its neighbours into one
            // token. The new string is complete before it is assigned, which matters because the
            // match points into the old one.
            s = m.prefix().str() + " " + (it == mEntities.end() ? "" : it->second) + " " + m.suffix().str();
        }
        return s;
    }

    // Splits a declaration at blanks, but keeps a quoted string or a bracketed group whole. For
    // example, align (left | right) #IMPLIED gives three tokens, with the group as the second.
    static std::vector<std::string> Tokens(const std::string& s) {
        std::vector<std::string> tokens;
        size_t i = 0;
        while (i < s.size()) {
            if (isspace(static_cast<unsigned char>(s[i]))) {
                ++i;
            } else if (s[i] == '"' || s[i] == '\'') {
                const size_t end = s.find(s[i], i + 1);
                tokens.push_back(s.substr(i, end - i + 1));
                i = end + 1;
            } else if (s[i] == '(') {
                // Counts brackets so that a group with groups inside it ends at its own closing
                // bracket.
                int depth = 0;
                size_t j = i;
                do {
                    if (s[j] == '(') ++depth;
                    if (s[j] == ')') --depth;
                    ++j;
                } while (depth > 0 && j < s.size());
                tokens.push_back(s.substr(i, j - i));
                i = j;
            } else {
                size_t j = i;
                while (j < s.size() && !isspace(static_cast<unsigned char>(s[j]))) ++j;
                tokens.push_back(s.substr(i, j - i));
                i = j;
            }
        }
        return tokens;
    }

    // Picks the names out of a group or a single name, in lower case: (TH|TD) gives th and td.
    static std::vector<std::string> Names(const std::string& group) {
        std::vector<std::string> names;
        std::regex word("[A-Za-z][A-Za-z0-9-]*");
        for (auto it = std::sregex_iterator(group.begin(), group.end(), word); it != std::sregex_iterator(); ++it)
            names.push_back(Lower(it->str()));
        return names;
    }

    static std::string Lower(std::string s) {
        // tolower is defined only for values of unsigned char and EOF, and a plain char may be
        // negative.
        for (char& c : s) c = char(tolower(static_cast<unsigned char>(c)));
        return s;
    }

    // Handles the text of one declaration. Only parameter entities with a double-quoted value are
    // stored. One that refers to an outside file does not match the pattern, falls through to the
    // tokens and is ignored there.
    void Declaration(const std::string& body) {
        std::smatch m;
        if (std::regex_match(body, m, std::regex("ENTITY\\s+%\\s+([A-Za-z0-9.]+)\\s+\"([^\"]*)\"\\s*"))) {
            // emplace leaves an existing entry alone, so a later definition of the same entity has
            // no effect. The value is stored unexpanded, and the references in it are resolved
            // when it is used.
            mEntities.emplace(m[1], m[2]);
            return;
        }
        // Expanded before the split, so that attributes which come from an entity appear as tokens
        // of their own.
        const std::vector<std::string> tokens = Tokens(Expand(body));
        if (tokens.empty()) return;
        if (tokens[0] == "ELEMENT" && tokens.size() > 1) {
            // One declaration can name several elements in a group. The content model behind it is
            // not read.
            for (const std::string& n : Names(tokens[1])) mNames.elements.insert(n);
        } else if (tokens[0] == "ATTLIST" && tokens.size() > 1) {
            // name, type, default (#FIXED takes one more) for each attribute
            for (size_t i = 2; i + 2 < tokens.size() + 1 && i < tokens.size();) {
                mNames.attributes.insert(Lower(tokens[i]));
                i += 2;
                // For an attribute whose name is at position 2, the default is at 4 and the next
                // name at 5. If 4 holds #FIXED, its value is at 5 and the next name at 6.
                if (i < tokens.size() && tokens[i] == "#FIXED") ++i;
                ++i;
            }
        }
    }

    DTDNames& mNames;
    // Replacement text by entity name, kept between calls of Read.
    std::map<std::string, std::string> mEntities;
};

DTDNames HTML401Names() {
    // The Frameset DTD switches on the frame declarations and then reads the Transitional one;
    // the first definition of an entity binds, as in SGML.
    DTDNames names;
    DTDReader reader(names);
    reader.Read(ReadFile(std::string(kDTDFolder) + "frameset.dtd"));
    // The reader opens no file that an entity refers to, so the Transitional DTD is read here by
    // hand, with the same reader so that the entities of the Frameset DTD still hold.
    reader.Read(ReadFile(std::string(kDTDFolder) + "loose.dtd"));
    return names;
}

}  // namespace

TEST(ElementList, StaticTablesAreSortedWithIdsInRowOrder) {
    // Row 0 is left out of every loop because 0 is the answer for a name that is not found. The
    // first comparison is therefore between rows 1 and 2.
    for (long i = 2; i < ElementList::sHTMLElementCount; ++i)
        EXPECT_LT(std::strcmp(ElementList::sHTMLElement[i - 1].name, ElementList::sHTMLElement[i].name), 0) << i;
    for (long i = 2; i < ElementList::sHTMLAttributeCount; ++i)
        EXPECT_LT(std::strcmp(ElementList::sHTMLAttribute[i - 1].name, ElementList::sHTMLAttribute[i].name), 0) << i;
    for (long i = 2; i < ElementList::sHTMLAttributeValueCount; ++i)
        EXPECT_LT(std::strcmp(ElementList::sHTMLAttributeValue[i - 1], ElementList::sHTMLAttributeValue[i]), 0) << i;
    // Each name finds its own row, so ids are unique and equal to the row.
    for (long i = 1; i < ElementList::sHTMLElementCount; ++i)
        EXPECT_EQ(ElementList::FindTag(ElementList::sHTMLElement[i].name, 1), i);
    for (long i = 1; i < ElementList::sHTMLAttributeCount; ++i)
        EXPECT_EQ(ElementList::FindAttribute(ElementList::sHTMLAttribute[i].name, 1), i);
    for (long i = 1; i < ElementList::sHTMLAttributeValueCount; ++i)
        EXPECT_EQ(ElementList::FindAttributeValue(ElementList::sHTMLAttributeValue[i], 1), i);
    // The counts include row 0, so 112 rows mean element ids 1 to 111. A row added to a table has
    // to be matched here.
    EXPECT_EQ(ElementList::sHTMLElementCount, 112);
    EXPECT_EQ(ElementList::sHTMLAttributeCount, 173);
    EXPECT_EQ(ElementList::sHTMLAttributeValueCount, 173);
}

TEST(ElementList, ResolvesEveryElementAndAttributeOfTheHTML401DTDs) {
    // Reads the DTDs from the machine that runs the test. Without them both sets are empty and the
    // loops would check nothing, so the size checks that follow are fatal.
    const DTDNames names = HTML401Names();
    // HTML 4.01 Transitional and Frameset declare 91 elements between them.
    ASSERT_EQ(names.elements.size(), 91u) << "the DTD reader lost its way";
    ASSERT_GT(names.attributes.size(), 100u);
    ElementList list(1, 4);
    for (const std::string& name : names.elements) {
        SCOPED_TRACE(name);
        const int16_t id = list.FindTag(name.c_str());
        EXPECT_GT(id, 0);
        // An id below the end of the static rows shows that the name has a row in the table and is
        // not a custom name.
        EXPECT_LT(id, kTagStaticEnd);
    }
    for (const std::string& name : names.attributes) {
        SCOPED_TRACE(name);
        // Declared for table data binding "reserved for possible future use"; never used.
        if (name == "datapagesize") continue;
        const int16_t id = list.FindAttribute(name.c_str());
        EXPECT_GT(id, 0);
        EXPECT_LT(id, kAttrStaticEnd);
    }
}

TEST(ElementList, LooksTagsUpByTheDocumentsCaseRules) {
    ElementList html(1, 4);
    EXPECT_EQ(html.FindTag("TABLE"), kTagTable);
    EXPECT_EQ(html.FindTag("table"), kTagTable);
    EXPECT_EQ(html.FindTag(U16("Td"), 2), kTagTd);
    // HTML lists give names in upper case, whatever case was looked up.
    EXPECT_EQ(html.GetTagName(kTagTable), std::string("TABLE"));

    // XHTML with case-sensitive names and a document type: "TABLE" is a name of its own.
    ElementList xhtml(0, 4);
    xhtml.SetLanguage(0x800);
    EXPECT_TRUE(xhtml.IsCaseSensitive());
    EXPECT_EQ(xhtml.FindTag("table"), kTagTable);
    EXPECT_EQ(xhtml.FindTag("TABLE"), 0);
    // The lookup failed, so the upper-case name gets a custom id beyond the static rows.
    EXPECT_GT(xhtml.AddTag("TABLE"), kTagStaticEnd);
    EXPECT_EQ(xhtml.GetTagName(kTagTable), std::string("table"));
    // Lenient (no document type decided) ignores case for the static table again.
    xhtml.SetLenient(true);
    // The custom "TABLE" added above is still in the list, but in lenient mode the match in the
    // static table comes first.
    EXPECT_EQ(xhtml.FindTag("TABLE"), kTagTable);

    // XML knows only its own names, except the style-sheet processing instruction.
    ElementList xml(0, 4);
    // 0x8000 is 32768, one more than an int16_t can hold, so the cast is spelled out.
    xml.SetLanguage(int16_t(0x8000));
    EXPECT_EQ(xml.GetTagType(), kElementTypeXML);
    EXPECT_EQ(xml.FindTag("table"), 0);
    EXPECT_EQ(xml.AddTag("xml-stylesheet"), kTagXmlStylesheet);
    const int16_t book = xml.AddTag("book");
    // The first custom id directly follows the end of the static rows: the style-sheet name before
    // it resolved to its static id and used none up.
    EXPECT_EQ(book, kTagStaticEnd + 1);
    EXPECT_EQ(xml.FindTag("book"), book);
    EXPECT_EQ(xml.GetDOMType(book), 80);
    EXPECT_EQ(html.GetDOMType(html.AddTag("book")), 6);
}

TEST(ElementList, GivesCustomNamesIdsAfterTheStaticRowsAndKeepsThemSorted) {
    ElementList list(1, 4);
    // 33 names grow the custom array twice (it grows 32 entries at a time).
    std::vector<std::pair<std::string, int16_t>> added;
    for (int i = 0; i < 33; ++i) {
        // 17 and 33 share no factor, so each number from 0 to 32 comes up exactly once, in mixed
        // order: 0, 17, 1, 18, 2 and so on. The names therefore arrive unsorted.
        const std::string name = "x-" + std::to_string((i * 17) % 33);
        added.emplace_back(name, list.AddTag(name.c_str()));
    }
    EXPECT_EQ(list.CountCustomTags(), 33);
    // Ids follow the order of adding, not the sorted place of the name.
    for (int i = 0; i < 33; ++i) EXPECT_EQ(added[i].second, kTagStaticEnd + 1 + i) << added[i].first;
    for (const auto& [name, id] : added) {
        // Checked after all names are in, so later insertions must not have changed the id of an
        // earlier name.
        EXPECT_EQ(list.FindTag(name.c_str()), id) << name;
        EXPECT_EQ(list.AddTag(name.c_str()), id) << "adding again gives the same id";
    }
    EXPECT_EQ(list.GetTagName(kTagStaticEnd + 1), std::string("X-0"));

    const int16_t attribute = list.AddAttribute("data-thing");
    EXPECT_EQ(attribute, kAttrStaticEnd + 1);
    EXPECT_EQ(list.FindAttribute("DATA-THING"), attribute);
    // The second argument asks for lower case; the lookup before it ignores case.
    EXPECT_EQ(list.GetAttributeName(attribute, 1), std::string("data-thing"));
    EXPECT_EQ(list.FindAttribute("xml:lang"), kAttrXmlPrefix);

    auto clone = list.Clone();
    // The clone knows the custom names under the same ids, so ids taken from the original stay
    // valid with it.
    EXPECT_EQ(clone->FindTag("x-5"), list.FindTag("x-5"));
    EXPECT_EQ(clone->FindAttribute("data-thing"), attribute);
}

TEST(ElementList, CapsCustomNamesSoIdsNeverWrapOntoStaticRows) {
    ElementList list(1, 4);
    int16_t last = 0;
    for (long i = 0; i < ElementList::kMaxCustomTags; ++i) {
        last = list.AddTag(("t" + std::to_string(i)).c_str());
        // An id that ran past the range of int16_t would turn negative and stop the loop at the
        // first bad name.
        ASSERT_GT(last, kTagStaticEnd);
    }
    // The last id given out lies directly below the shared unknown id, so the two cannot collide.
    EXPECT_EQ(last, ElementList::kUnknownCustomTag - 1);
    // Past the cap every new name shares the one unknown id; known names keep theirs.
    EXPECT_EQ(list.AddTag("one-more"), ElementList::kUnknownCustomTag);
    EXPECT_EQ(list.AddTag("and-another"), ElementList::kUnknownCustomTag);
    EXPECT_EQ(list.FindTag("t0"), kTagStaticEnd + 1);
    EXPECT_EQ(list.FindTag("table"), kTagTable);
    // The id stands for many names at once, so there is no name to give back.
    EXPECT_EQ(list.GetTagName(ElementList::kUnknownCustomTag), nullptr);
    EXPECT_EQ(list.GetDOMType(ElementList::kUnknownCustomTag), 6);
}

TEST(ElementList, AnswersContentModelQuestionsByVersion) {
    Preferences::sErrUseDOCTYPE = 1;
    ElementList transitional(1, 4);  // HTML 4.01 Transitional, 4.0 Transitional
    EXPECT_EQ(transitional.IsTagAllowed(kTagTable, kTagTr), 0) << "rows need a row group";
    EXPECT_EQ(transitional.IsTagAllowed(kTagTbody, kTagTr), 1);
    EXPECT_EQ(transitional.IsTagAllowed(kTagDiv, kTagCenter), -1);
    // A custom tag is not allowed inside a div, whereas a custom element further down accepts an
    // attribute that p refuses.
    EXPECT_EQ(transitional.IsTagAllowed(kTagDiv, int16_t(kTagStaticEnd + 1)), 0);
    ElementList strict(1, 3);  // HTML 4.01 Strict
    // The same pair gives -1 under Transitional and -2 under Strict, so the size of a negative
    // answer carries meaning and not only its sign.
    EXPECT_EQ(strict.IsTagAllowed(kTagDiv, kTagCenter), -2);

    EXPECT_EQ(transitional.IsAttributeAllowed(kTagBr, kAttrClear), 1);
    EXPECT_EQ(transitional.IsAttributeAllowed(kTagTable, kAttrBordercolor), -1);
    EXPECT_EQ(transitional.IsAttributeAllowed(kTagP, kAttrHref), 0);
    EXPECT_EQ(transitional.IsAttributeAllowed(int16_t(kTagStaticEnd + 3), kAttrHref), 1);

    EXPECT_EQ(transitional.GetEndTagStatus(kTagP, 0), 3);
    // HTML lets the end tag of p be left out and forbids one for br; the status tells the two
    // apart as 3 and 2.
    EXPECT_EQ(transitional.GetEndTagStatus(kTagBr, 0), 2);
    EXPECT_TRUE(ElementList::IsHeadTag("TITLE"));
    EXPECT_TRUE(ElementList::IsHeadOnlyTag(kTagMeta));
    // A script may also stand in the body, so it is not confined to the head.
    EXPECT_FALSE(ElementList::IsHeadOnlyTag(kTagScript));
    EXPECT_TRUE(ElementList::IsTableCellElement(kTagTh));
    EXPECT_EQ(transitional.GetDOMType(kTagForm), 10);

    // A document type declaration replaces the mask only when the setting lets it.
    ElementList list(1, 4);
    Preferences::sErrUseDOCTYPE = 0;
    list.SetLanguage(0x100);
    // With the setting off, the call leaves the mask that the constructor chose.
    EXPECT_EQ(list.GetLanguage(), 0x048);
    Preferences::sErrUseDOCTYPE = 1;
    list.SetLanguage(0x100);
    EXPECT_EQ(list.GetLanguage(), 0x100);
}

TEST(ElementList, StartsFromTheValidationLevelSetting) {
    // The level is a static shared by the whole program, so it is put back at the end. The checks
    // in the loop are not fatal, so the restoring line is reached even when one fails.
    const uint8_t saved = Preferences::sErrReference;
    struct Case {
        uint8_t level;
        int16_t mask;
        ElementType type;
    };
    // Levels 6 to 8 select XHTML. Levels 0 and 9 give an empty mask and the HTML type.
    const Case cases[] = {
        {1, 0x002, kElementTypeHTML},  {3, 0x120, kElementTypeHTML},  {5, 0x090, kElementTypeHTML},
        {6, 0x800, kElementTypeXHTML}, {7, 0x200, kElementTypeXHTML}, {8, 0x400, kElementTypeXHTML},
        {0, 0, kElementTypeHTML},      {9, 0, kElementTypeHTML},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.level));
        Preferences::sErrReference = c.level;
        // The constructor with one argument takes its level from the setting, so the list must be
        // created after the assignment.
        ElementList list(1);
        EXPECT_EQ(list.GetLanguage(), c.mask);
        EXPECT_EQ(list.GetTagType(), c.type);
        EXPECT_EQ(list.GetAttributeType(), c.type);
    }
    Preferences::sErrReference = saved;
}

TEST(ElementList, NamesEventsWithTheirFixedSpelling) {
    ElementList html(1, 4);
    // Event names with a fixed spelling ignore the case argument, while an ordinary one such as
    // onclick follows it.
    EXPECT_EQ(html.GetAttributeName(kAttrDomactivate, 0), std::string("DOMActivate"));
    EXPECT_EQ(html.GetAttributeName(kAttrOnmousewheel, 0), std::string("DOMMouseScroll"));
    EXPECT_EQ(html.GetAttributeName(kAttrOnclick, 0), std::string("ONCLICK"));
    EXPECT_EQ(html.GetAttributeName(kAttrOnclick, 1), std::string("onclick"));
    ElementList xhtml(1, 6);
    EXPECT_EQ(xhtml.GetAttributeName(kAttrDomfocusin, 0), std::string("DOMFocusIn"));
    // The mouse wheel event has its special spelling only in the HTML list; the XHTML list gives
    // the plain attribute name.
    EXPECT_EQ(xhtml.GetAttributeName(kAttrOnmousewheel, 0), std::string("onmousewheel"));
}

TEST(ElementList, TurnsEnumeratedValuesIntoKeywordIds) {
    struct Case {
        int16_t tag;
        int16_t attribute;
        const char* value;
        int16_t id;
        unsigned char invalid;
    };
    // Most values match in any case, but the type of an ol keeps "A" and "a" apart, as they are
    // different numbering styles.
    const Case cases[] = {
        {kTagDiv, kAttrAlign, "CENTER", kValueCenter, 0},
        {kTagImg, kAttrAlign, "center", kValueCenter, 1},  // found, but not an image alignment
        {kTagImg, kAttrAlign, "absmiddle", kValueAbsmiddle, 0},
        {kTagOl, kAttrType, "A", kValueCapitalA, 0},
        {kTagOl, kAttrType, "a", kValueA, 0},
        {kTagInput, kAttrType, "TEXT", kValueText, 0},
        {kTagScript, kAttrType, "text", kNoValueID, 0},  // type is plain text on most elements
        {kTagTd, kAttrValign, "Top", kValueTop, 0},
        {kTagBr, kAttrClear, "sideways", kNoValueID, 0},
        {kTagTable, kAttrFrame, "void", kValueVoid, 0},
        // More than 63 bytes: cut before the search, so not found.
        {kTagDiv, kAttrAlign, "centercentercentercentercentercentercentercentercentercentercenter", kNoValueID, 0},
    };
    ElementList list(1, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // 9 is neither of the expected results, so the check below also proves that the call
        // writes the flag.
        unsigned char invalid = 9;
        EXPECT_EQ(list.GetAttributeValueID(c.tag, c.attribute, U16(c.value), &invalid), c.id);
        // A value without an id must leave the flag at 0; it is set only for a keyword that exists
        // but does not suit the attribute.
        EXPECT_EQ(invalid, c.id ? c.invalid : 0);
    }
    ElementList xml(1, 4);
    xml.SetTagType(kElementTypeXML, 1);
    // With the XML type even a known keyword on a known attribute gives no id. The flag argument
    // may be left out.
    EXPECT_EQ(xml.GetAttributeValueID(kTagDiv, kAttrAlign, U16("center")), kNoValueID);
}
