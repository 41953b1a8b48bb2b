// The markup tokenizer, document-type declarations, script-written text and fragment parsing,
// run through the real parse thread.

#include "document/tree/Node.h"
#include "document/tree/parser/DocumentParser.h"
#include "document/tree/parser/ElementList.h"
#include "document/tree/parser/Parser.h"
#include "document/tree/parser/ParserTokenDump.h"
#include "foundation/UnicodeText.h"
#include "tests/fakes/FakeParserDocument.h"
#include "tests/fakes/FakeTreeBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

namespace {

// What one parse produced, as two blocks of lines that the tables can compare as plain strings.
// Positions are left out here to keep the tables readable; CountsLinesAndColumns checks them.
struct Result {
    std::string tokens;   // without positions
    std::string reports;  // "kind code text" per line, without positions
};

std::string WithoutPositions(const std::string& lines) {
    std::istringstream in(lines);
    std::string line;
    // Cutting after the first space turns "1:2 start p" into "start p" and leaves later positions,
    // such as "from 1:7", alone. A line without a space is kept whole, because npos + 1 wraps to
    // 0. Splitting at newlines works because the dump writes line breaks inside a token as
    // escapes.
    std::string out;
    while (std::getline(in, line)) out += line.substr(line.find(' ') + 1) + "\n";
    return out;
}

Result Tokenize(const std::string& utf8, ElementType type = kElementTypeHTML, bool scriptCommentsHide = true) {
    FakePageLoad load(type, "utf-8");
    // The flag is inverted: 0 lets a comment in a script hide end tags, 1 stops that. It is set
    // before the first bytes arrive, so the whole parse runs under it.
    load.mDocument.mCompatibility.mComs = scriptCommentsHide ? 0 : 1;
    load.AddBytes(utf8);
    load.Finish();
    std::string reports;
    // A report without text keeps the blank after its code: "1:42 17 26 " becomes "17 26 ", so the
    // expected strings in the tables end in a blank before the newline.
    for (const std::string& r : load.mDocument.mReports) reports += r.substr(r.find(' ') + 1) + "\n";
    return {WithoutPositions(load.mTokens), reports};
}

}  // namespace

TEST(DocumentParser, TokenizesEachConstruct) {
    struct Case {
        const char* name;
        const char* input;
        const char* tokens;
        const char* reports;
    };
    // The number after "@" is where the value starts, counted from the "<" as 0 and past an
    // opening quote: in "<img src=a.png" it is 9. Without a value it is the place just after the
    // name, so "alt" at 15 to 17 gives 18. For script content, "from 1:7" is the column of the ">"
    // that closes "<script>".
    const Case cases[] = {
        {"attributes with and without values", "<img src=a.png alt title='x > y' name = \"n v\">",
         "start img src=\"a.png\"@9 alt@18 title=\"x > y\"@26 name=\"n v\"@41\n", ""},
        {"empty value is empty, bare name has none", "<img alt=\"\" ismap>", "start img alt=\"\"@10 ismap@17\n", ""},
        {"self-closing with and without space", "<br/><br />", "start br /\nstart br /\n", ""},
        {"quoted value open at the end", "<a href=\"x", "start a href@7\n", "17 26 \n"},
        {"equals without a value", "<p class=>", "start p class@8\n", "17 17 \n"},
        {"lone less-than in HTML", "a < b", "text \"a < b\"\n", "18 2 <\n"},
        {"line breaks become one carriage return", "x\r\ny\nz", "text \"x\\ry\\rz\"\n", ""},
        {"character references in text", "&#65;&amp;&copy &bogus; &#x; &#150;",
         "text \"A&\\u00A9 &bogus; &#x; \\u2013\"\n", "17 2 bogus\n17 2 #x\n17 2 #150\n"},
        {"reference above the basic plane", "&#x1F600;abc", "text \"\\uD83D\\uDE00abc\"\n", ""},
        {"references in attribute values", "<a title=\"&#x1F600;&lt;&amp\">", "start a title=\"\\uD83D\\uDE00<&\"@10\n",
         "17 3 amp\n"},
        {"end tag with junk, end tag cut by a tag", "</p junk></p<b>", "end p\nend p\nstart b\n", "17 18 \n17 32 \n"},
        {"end tag not starting with a letter", "</ p>", "end \n", "17 32 </\n17 18 \n"},
        {"lenient comment with an inner pair", "<!-- a -- b -->x", "comment \" a -- b \"\ntext \"x\"\n", "17 5 \n"},
        {"empty comment forms", "<!---->|<!-->|", "comment \"\"\ntext \"|\"\ntext \"|\"\n", "17 5 \n"},
        {"unterminated comment ends at its first >", "<!-- a > b", "comment \" a \"\ntext \" b\"\n", "17 5 \n"},
        {"cdata section", "<![CDATA[a<b>]]>c", "cdata \"a<b>\" from 1:0\ntext \"c\"\n", ""},
        {"unterminated cdata", "<![CDATA[abc", "cdata \"abc\" from 1:0\n", "17 7 \n"},
        {"conditional markup", "<![if !IE]>word<![endif]>", "text \"word\"\n", "17 14 \n17 14 \n"},
        {"processing instruction", "<?xml-stylesheet href=\"a\"?>", "pi \"xml-stylesheet href=\\\"a\\\"?\"\n", ""},
        {"server-side block", "<% code %>x", "comment \" code \"\ntext \"x\"\n", "17 10 \n"},
        {"declaration with an internal subset", "<!DOCTYPE x [<!ENTITY e \"v\">]>t",
         "doctype \"DOCTYPE x [<!ENTITY e \\\"v\\\">]\"\ntext \"t\"\n", "18 12 \n"},
        {"other declaration", "<!ELEMENT x>", "cdata \"ELEMENT x\" from 1:0\n", ""},
        {"bang at the end", "<!", "text \"<!\"\n", "17 5 <!\n"},
        {"script keeps markup and hidden end tags", "<script><!--\nx=\"</script>\";\n--></script>y",
         "start script\ncdata \"<!--\\nx=\\\"</script>\\\";\\n-->\" from 1:7\nend script\ntext \"y\"\n", ""},
        {"self-closed script reads no content", "<script/><b>", "start script /\nstart b\n", ""},
        {"script in cdata", "<script> <![CDATA[a<b]]></script>", "start script\ncdata \"a<b\" from 1:9\nend script\n",
         ""},
        {"style ends at its end tag in any case", "<style>p{}</STYLE >",
         "start style\ncdata \"p{}\" from 1:6\nend STYLE\n", ""},
        {"script running off the end", "<script>x", "start script\ncdata \"x\" from 1:7\n", "17 8 \n"},
        {"textarea resolves references and splits lines", "<textarea>a&lt;\r\nb</textarea >",
         "start textarea\ntext \"a\"\ntext \"<\"\ntext \"\\r\"\ntext \"b\"\nend textarea\n", ""},
        {"title content is markup, not raw text", "<title>a<b>c</title>",
         "start title\ntext \"a\"\nstart b\ntext \"c\"\nend title\n", ""},
        {"xmp is raw text", "<xmp><b>&amp;</xmp>", "start xmp\ntext \"<b>&amp;\"\nend xmp\n", ""},
        {"plaintext runs to the end", "<plaintext><p>a\n", "start plaintext\ntext \"<p>a\\n\"\n", ""},
        {"listing is raw text", "<listing>a</b></listing>", "start listing\ntext \"a</b>\"\nend listing\n", ""},
        {"byte-order mark is skipped", "\xEF\xBB\xBF<p>", "start p\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new page load for each row, so no parser state passes from one construct to the next.
        const Result r = Tokenize(c.input);
        EXPECT_EQ(r.tokens, c.tokens);
        EXPECT_EQ(r.reports, c.reports);
    }
}

TEST(DocumentParser, ScriptCommentsStopHidingEndTagsWhenTheSiteSaysSo) {
    // With hiding off, the first "</script>" ends the element although "<!--" is still open. The
    // rest, "b -->", becomes ordinary text, and the second end tag comes out as a token without a
    // start.
    const Result r = Tokenize("<script><!-- a</script>b --></script>", kElementTypeHTML, false);
    EXPECT_EQ(r.tokens, "start script\ncdata \"<!-- a\" from 1:7\nend script\ntext \"b -->\"\nend script\n");
}

TEST(DocumentParser, XHTMLRulesReportLessThanAndUnquotedValues) {
    const Result r = Tokenize(
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
        "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\"><p class=x>a < b<!-- c -- d -- e --></p>",
        kElementTypeXHTML);
    // The unquoted class=x gives the first report and the lone "<" the second. The comment adds
    // none, because its inner pairs balance: the "--" after c closes a part, the one after d opens
    // another, and the final "--" closes it just before the ">".
    EXPECT_EQ(r.reports, "17 34 \n17 4 <\n");
    // SGML comment rules: "--" pairs open and close comment parts, and ">" ends only outside one.
    EXPECT_NE(r.tokens.find("comment \" c -- d -- e \""), std::string::npos) << r.tokens;
}

TEST(DocumentParser, CountsLinesAndColumns) {
    // The page load is used directly because Tokenize strips the positions that are checked here.
    FakePageLoad load(kElementTypeHTML, "utf-8");
    // A token's position is that of its last character. "<p>" fills columns 0 to 2 and gives 1:2;
    // on the second line "<b>" starts at column 2 and gives 2:4.
    load.AddBytes("<p>\r\n<b>x</b>\n<i>");
    load.Finish();
    // After CR LF the next line's first character has column 2, after a lone LF column 1.
    EXPECT_EQ(load.mTokens,
              "1:2 start p\n2:0 text \"\\r\"\n2:4 start b\n2:5 text \"x\"\n2:9 end b\n3:0 text \"\\r\"\n3:3 start i\n");
}

TEST(DocumentParser, DocumentTypeSetsLanguageModeAndValidation) {
    struct Case {
        const char* name;
        const char* declaration;
        int16_t mask;  // 0: unchanged
        bool strict;
        bool standards;
        bool xhtmlRules;
        unsigned char kind;
        bool reported;
    };
    // Strict and standards mode are separate answers. The frameset and XHTML transitional rows,
    // which carry a system identifier, have standards mode without being strict, while the unknown
    // identifier naming XHTML is strict without standards mode. Its mask 0xE00 joins three
    // language bits, where the other rows that change the language set a single one.
    const Case cases[] = {
        {"HTML 4.01 strict",
         "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">", 0x100, true,
         true, false, 4, false},
        {"HTML 4.01 transitional without system id",
         "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">", 0x040, false, false, false, 4, false},
        {"HTML 4.0 frameset with system id",
         "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Frameset//EN\" "
         "\"http://www.w3.org/TR/REC-html40/frameset.dtd\">",
         0x010, false, true, false, 4, false},
        {"XHTML 1.0 transitional served as HTML",
         "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
         "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">",
         0x200, false, true, true, 5, false},
        {"HTML 3.2", "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">", 0x004, false, false, false, 3, false},
        {"HTML 2.0", "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML 2.0//EN\">", 0x002, false, false, false, 2, false},
        {"only html", "<!DOCTYPE html>", 0, false, false, false, 0, true},
        {"system only", "<!DOCTYPE html SYSTEM \"about:legacy-compat\">", 0, false, false, false, 0, true},
        {"HTML 3.0", "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.0//EN\">", 0, false, false, false, 0, true},
        {"unknown identifier naming XHTML",
         "<!DOCTYPE html PUBLIC \"ISO/IEC 15445:2000//DTD HyperText Markup "
         "Language//EN\" \"xhtml-iso\">",
         int16_t(0xE00), true, false, true, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePageLoad load(kElementTypeHTML, "utf-8");
        // Read before any bytes go in, so that a row with mask 0 can show the declaration left the
        // language as it was.
        const int16_t before = load.mVocabulary->GetLanguage();
        load.AddBytes(c.declaration);
        load.Finish();
        DocumentParser* thread = load.mParser->GetThread();
        ASSERT_NE(thread, nullptr);
        EXPECT_EQ(load.mVocabulary->GetLanguage(), c.mask ? c.mask : before);
        EXPECT_EQ(thread->mStrict, c.strict);
        EXPECT_EQ(thread->mStandardsMode, c.standards);
        EXPECT_EQ(thread->mXHTMLRules, c.xhtmlRules);
        // XHTML rules do not bring XML syntax with them: the load is of the HTML type, and this
        // stays false even for the XHTML declarations.
        EXPECT_FALSE(thread->mXMLSyntax);
        EXPECT_EQ(load.mDocument.mDoctypeKind, c.kind);
        EXPECT_EQ(thread->mDoctypeReported, c.reported);
        // The declaration is the entire input, so the one report can only come from it.
        EXPECT_EQ(load.mDocument.mReports.size(), c.reported ? 1u : 0u);
    }
}

namespace {

// A page load whose tree is built by the fake builder, so written text lands in a tree.
struct TreeLoad {
    explicit TreeLoad(ElementType type = kElementTypeHTML) : load(type, "utf-8") {
        // The maker is set before any bytes arrive, since the parser calls it when it starts on
        // the data. It captures this, so a TreeLoad must stay where it was built; a copy or a move
        // would leave the maker pointing at the old object.
        load.mParser->SetTreeConstructionMaker([this](DocumentParser& thread) {
            auto builder = std::make_unique<FakeTreeBuilder>(thread, log);
            // The member needs "this->" because the local unique_ptr has the same name. Ownership
            // goes to the parser with the return, and the member is only a way for tests to reach
            // the builder.
            this->builder = builder.get();
            return builder;
        });
    }
    FakePageLoad load;
    std::string log;
    // Null until the first bytes make the parser ask for a builder.
    FakeTreeBuilder* builder = nullptr;
};

// Plays the part of a script writing into the page: the text becomes UTF-16, is handed to the
// running parse and is then parsed by an explicit call.
void Write(DocumentParser* thread, const char* text) {
    UniChar* units = UnicodeText::NewUniCharStringFromUTF8(text, long(std::strlen(text)));
    thread->AddData(units, UnicodeText::UniCharStringLength(units));
    // The units are freed before ParseAddedData runs, which is right only as long as AddData keeps
    // no pointer to them.
    UnicodeText::FreeUniCharString(units);
    thread->ParseAddedData();
}

}  // namespace

TEST(DocumentParser, SplicesScriptWrittenTextIntoTheRunningParse) {
    TreeLoad page;
    // Sending "<body>" by itself makes the builder exist, so that the callback can be set before
    // the first script arrives.
    page.load.AddBytes("<body>");
    ASSERT_NE(page.builder, nullptr);
    DocumentParser* thread = page.load.mParser->GetThread();
    int scriptsRun = 0;
    std::string treeAfterFirstPart;
    // Called when an element ends, while the parser is still inside the page's own data. That is
    // what puts the written text between the script and whatever follows it.
    page.builder->mOnElementEnd = [&](short tag) {
        if (tag != kTagScript) return;
        ++scriptsRun;
        if (scriptsRun == 1) Write(thread, "<b>bold</b>");
        if (scriptsRun == 2) {
            Write(thread, "<select><option>a");  // an open select is kept back
            // Taken between the two writes, this shows that the open select has not reached the
            // tree yet, although the "<b>" from the first script has.
            treeAfterFirstPart = FakeTreeBuilder::Describe(page.load.mDocument.mRoot);
            Write(thread, "</select>");  // now both parts go in
        }
    };
    page.load.AddBytes("<script>w1</script><script>w2</script>after");
    page.load.Finish();
    // Exactly two, as neither write contains a script that would call back again.
    EXPECT_EQ(scriptsRun, 2);
    EXPECT_EQ(treeAfterFirstPart, "<body><script><![w1]></script><b>bold</b><script><![w2]></script></body>");
    EXPECT_EQ(FakeTreeBuilder::Describe(page.load.mDocument.mRoot),
              "<body><script><![w1]></script><b>bold</b><script><![w2]></script>"
              "<select><option>a</option></select>after</body>");
}

TEST(DocumentParser, ScriptWrittenScriptTagIsReadAfterTheCurrentConstruct) {
    TreeLoad page;
    page.load.AddBytes("<body>");
    DocumentParser* thread = page.load.mParser->GetThread();
    bool written = false;
    page.builder->mOnElementEnd = [&](short tag) {
        // The written text holds a script too, whose end calls back here. Without the flag it
        // would write itself again each time it ended.
        if (tag != kTagScript || written) return;
        // Set before writing, so an end tag reached during the write already finds it true.
        written = true;
        Write(thread, "<script>inner</script><i>x</i>");
    };
    page.load.AddBytes("<script>outer</script>tail");
    page.load.Finish();
    // The inner script and the "<i>" land after the outer script and before "tail", so written
    // markup goes ahead of page text that had already arrived.
    EXPECT_EQ(FakeTreeBuilder::Describe(page.load.mDocument.mRoot),
              "<body><script><![outer]></script><script><![inner]></script><i>x</i>tail</body>");
}

TEST(DocumentParser, ParsesFragmentsSynchronously) {
    FakeParserDocument document;
    UnicodeText text(false);
    text.SetInputEncoding("utf-8");
    text.StartConverting();
    const std::string markup = "<p>one<b>two</b></p><!--c-->three<a href=\"x";
    text.AddData(markup.data(), long(markup.size()));
    ElementList vocabulary(1);
    // Declared outside the block because the builder keeps using it for as long as the parser
    // lives.
    std::string log;
    Node* fragment = nullptr;
    {
        // The block ends the parser's life before the tree is examined, so the checks below also
        // show that the fragment outlives the parser that built it.
        Parser parser(&document, &document, &text, &vocabulary, nullptr, 1, 0, nullptr, 1);
        parser.SetTreeConstructionMaker(
            [&](DocumentParser& thread) { return std::make_unique<FakeTreeBuilder>(thread, log); });
        parser.NewData();  // the data has not even been marked finished: a fragment never waits
        ASSERT_TRUE(parser.IsFinished());
        EXPECT_TRUE(parser.GetThread()->mFragmentKeepsObjects);
        fragment = parser.GetThread()->GetDocumentFragment();
    }
    ASSERT_NE(fragment, nullptr);
    EXPECT_EQ(fragment->GetNodeType(), kNodeTypeFragment);
    EXPECT_EQ(FakeTreeBuilder::Describe(fragment), "<p>one<b>two</b></p><!--c-->three<a></a>");
    // The markup has 43 characters, so column 42 is the last one, where the input ends inside the
    // quoted href. It is the same report as for the open quoted value in the construct table.
    EXPECT_EQ(document.mReports, std::vector<std::string>{"1:42 17 26 "});
    EXPECT_TRUE(document.mMessages.empty());
    // The fragment belongs to the caller once it has been fetched, and the parser is already gone.
    delete fragment;
}

TEST(DocumentParser, VariantsAnswerForTheirMarkup) {
    // XML and XHTML require "<" as a reference; HTML only warns.
    EXPECT_EQ(Tokenize("a < b", kElementTypeXML).reports, "17 4 <\n");
    EXPECT_EQ(Tokenize("a < b", kElementTypeXHTML).reports, "17 4 <\n");
    EXPECT_EQ(Tokenize("a < b", kElementTypeHTML).reports, "18 2 <\n");

    // Tokenize would not do here: it returns only text, and the parser has to stay alive to be
    // asked about end tags.
    FakePageLoad xml(kElementTypeXML, "utf-8");
    xml.AddBytes("<root><br></root>");
    xml.Finish();
    DocumentParser* thread = xml.mParser->GetThread();
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(thread->mXMLDocument);
    EXPECT_EQ(thread->GetEndTagStatus(kTagBr, 1), 1);  // every XML element needs its end tag

    FakePageLoad html(kElementTypeHTML, "utf-8");
    html.AddBytes("<br>");
    html.Finish();
    // The same question about the same tag has a different answer in HTML, so the result depends
    // on the kind of document and not on the tag alone.
    EXPECT_EQ(html.mParser->GetThread()->GetEndTagStatus(kTagBr, 1), 2);  // EMPTY in HTML
}
