// The parser front end: charset sniffing, the choice of the parse thread, its messages, and
// feeding a page in pieces as a download delivers it.

#include "document/tree/parser/DocumentParser.h"
#include "document/tree/parser/ElementList.h"
#include "document/tree/parser/HTMLParser.h"
#include "document/tree/parser/Parser.h"
#include "document/tree/parser/ParserMessages.h"
#include "document/tree/parser/TextParser.h"
#include "document/tree/parser/XHTMLParser.h"
#include "document/tree/parser/XMLParser.h"
#include "foundation/UnicodeText.h"
#include "document/tree/parser/ParserTokenDump.h"
#include "tests/fakes/FakeParserDocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace {

// Feeds bytes to the parser, as a simulated page load or through a Parser set up by hand, and
// compares the tokens, charset, reports and messages that come out. In a hand-made parse the bytes
// go into a UnicodeText, the Parser picks a DocumentParser for them, and a token dump takes the
// place of tree construction. The encoding must be set and converting started before data is
// added; NewData then runs the parse. Fixtures are read as raw bytes from below TOLM_SOURCE_DIR,
// or below the current directory when that is not set.
std::string ReadFixture(const std::string& name) {
    const char* top = std::getenv("TOLM_SOURCE_DIR");
    std::ifstream in(std::string(top ? top : ".") + "/tests/fixtures/html/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// nullopt: the sniffer cannot tell yet.
std::optional<std::string> Sniff(const std::string& bytes, bool finished) {
    // No encoding is set here, unlike in the parses below, because finding it is the sniffer's
    // task.
    UnicodeText text(false);
    text.AddData(bytes.data(), long(bytes.size()));
    // The end of the data changes the answer: the sniffer can no longer wait for a declaration
    // that may still come.
    if (finished) text.DataFinished();
    const char* answer = Parser::GetCharset(&text);
    // A null pointer means undecided, while an empty string means decided with nothing usable
    // declared. Keeping them apart is why the result is an optional.
    if (!answer) return std::nullopt;
    return std::string(answer);
}

}  // namespace

// The same bytes are loaded once in one piece and once byte by byte. The second load breaks
// characters, tags and declarations at every possible place, and nothing in the result may show
// it.
TEST(Parser, FeedingOneByteAtATimeGivesTheSameTokensReportsAndPositions) {
    struct Fixture {
        const char* file;
        ElementType type;
        // Null leaves the name unchecked, but the two loads must still agree on a charset with
        // each other.
        const char* charset;  // what sniffing must find
    };
    const Fixture fixtures[] = {
        {"basic.html", kElementTypeHTML, "windows-1252"},
        {"shift-jis-meta.html", kElementTypeHTML, "Shift_JIS"},  // two-byte characters split mid-character
        {"utf8-meta-charset.html", kElementTypeHTML, "utf-8"},   // up to four bytes a character
        {"utf16le-bom.html", kElementTypeHTML, nullptr},
        {"euc-jp-xml-declaration.xhtml", kElementTypeXHTML, "EUC-JP"},
    };
    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(f.file);
        const std::string bytes = ReadFixture(f.file);
        FakePageLoad whole(f.type);
        whole.AddBytes(bytes);
        whole.Finish();
        FakePageLoad trickle(f.type);
        for (char byte : bytes) trickle.AddBytes(std::string(1, byte));
        trickle.Finish();

        if (f.charset) {
            EXPECT_EQ(whole.mCharset, f.charset);
        }
        EXPECT_EQ(trickle.mCharset, whole.mCharset);
        // Two empty token lists would be equal as well, so the test first makes sure there is real
        // output to compare.
        EXPECT_GT(whole.mTokens.size(), 100u);
        EXPECT_EQ(trickle.mTokens, whole.mTokens);
        EXPECT_EQ(trickle.mDocument.mReports, whole.mDocument.mReports);
        EXPECT_TRUE(trickle.mParser->IsFinished());
    }
}

TEST(Parser, MultiByteTextDecodesIntoTheTokens) {
    // No charset is named here, so the right characters can only come from the declaration inside
    // the page.
    FakePageLoad load;
    load.AddBytes(ReadFixture("shift-jis-meta.html"));
    load.Finish();
    // U+6771 U+4EAC (Tokyo) in the title attribute, U+FF76 (half-width ka) in the text.
    EXPECT_NE(load.mTokens.find("title=\"\\u6771\\u4EAC\""), std::string::npos) << load.mTokens;
    // The token dump writes these characters as a backslash, u and four hex digits, so the
    // expected text holds a real backslash and not the character itself.
    EXPECT_NE(load.mTokens.find("& \\uFF76"), std::string::npos) << load.mTokens;
}

TEST(Parser, SniffsTheDeclaredCharset) {
    struct Case {
        const char* name;
        // A std::string and not a C string, because the UTF-16 case contains zero bytes and has to
        // pass its length, 18, along.
        std::string bytes;
        bool finished;
        // nullopt stands for "wait for more data", "" for "decided, nothing declared". The same
        // head with only a title gives the first while data may still come and the second once the
        // data has ended.
        std::optional<std::string> answer;
    };
    // Used with the data finished, when even a text this short has to be answered.
    const std::string meta16 = "<meta charset=x>";  // 16 bytes
    const Case cases[] = {
        {"16 bytes are too few", "<meta http-equiv=", false, std::nullopt},
        {"utf-16 byte-order mark", std::string("\xFF\xFE<\0h\0t\0m\0l\0>\0a\0b\0c\0", 18), false, "UTF-16"},
        {"content before http-equiv",
         "<html><head><meta content=\"text/html; charset=ISO-8859-2\" http-equiv=\"Content-Type\"></head>", false,
         "ISO-8859-2"},
        {"charset attribute alone", "<html><head><meta charset=\"koi8-r\"><title>x</title></head>", false, "koi8-r"},
        {"utf-16 declared is ignored",
         "<head><meta http-equiv=Content-Type content=\"text/html; charset=UTF-16\"></head><body>", false, ""},
        {"xml declaration single-quoted", "<?xml version='1.0' encoding='iso-8859-5'?><root/>", false, "iso-8859-5"},
        {"meta after the body tag is not seen",
         "<html><body><meta http-equiv=Content-Type content=\"text/html; charset=koi8-r\"></body>", false, ""},
        {"text first decides at once", "Hello there, this is plain text", false, ""},
        {"comments are skipped", "<!-- <meta charset=koi8-r> --><head><meta charset='big5'></head>", false, "big5"},
        {"end of head without a body tag waits for more", "<html><head><title>x</title></head>", false, std::nullopt},
        {"end of data with nothing declared", "<html><head><title>x</title></head>", true, ""},
        {"short text at the end of data", meta16, true, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Sniff(c.bytes, c.finished), c.answer);
    }
}

TEST(Parser, PageParseSendsItsMessagesInOrderAndFragmentsSendNone) {
    FakePageLoad load;
    load.AddBytes("<p>x</p>");
    ASSERT_FALSE(load.mDocument.mMessages.empty());
    // The created message must be there after the first bytes already, before the load is
    // finished.
    EXPECT_EQ(load.mDocument.mMessages.front(), msg_ParseCreated);
    load.Finish();
    const std::vector<MessageT> expected = {msg_ParseCreated, msg_ParseThreadRunning, msg_ParseContentStarted,
                                            msg_ParseFinished};
    EXPECT_EQ(load.mDocument.mMessages, expected);

    FakeParserDocument document;
    UnicodeText text(false);
    text.SetInputEncoding("utf-8");
    text.StartConverting();
    // The 8 is the byte count of the markup: three for the start tag, one for x, four for the end
    // tag.
    text.AddData("<b>x</b>", 8);
    text.DataFinished();
    ElementList vocabulary(1);
    // The dump writes into this string by reference, so it is declared before the parser and
    // outlives it. The same goes for the document, the text and the vocabulary.
    std::string tokens;
    Node* root = nullptr;
    Parser parser(&document, &document, &text, &vocabulary, nullptr, 1, 0, &root, 0);
    parser.SetTreeConstructionMaker(
        [&](DocumentParser& thread) { return std::make_unique<ParserTokenDump>(thread, tokens); });
    parser.NewData();
    EXPECT_TRUE(parser.IsFinished());  // the whole parse ran inside NewData
    // The parser was given the address of root and has filled it in during the parse.
    EXPECT_NE(root, nullptr);
    // Positions are line and column, with lines counted from 1 and columns from 0, at the last
    // character of the token: the start tag fills columns 0 to 2, x is at 3 and the end tag closes
    // at 7.
    EXPECT_EQ(tokens, "1:2 start b\n1:3 text \"x\"\n1:7 end b\n");
    EXPECT_TRUE(document.mMessages.empty());
}

TEST(Parser, ChoosesTheParseThreadByTypeAndText) {
    struct Case {
        const char* name;
        ElementType type;
        const char* text;
        bool forceXML;
        const char* expected;
    };
    // For the XML type the text itself also counts: the XHTML namespace in double quotes leads to
    // XHTMLParser, while the same namespace in single quotes stays with XMLParser. Forcing XML
    // overrides the HTML type.
    const Case cases[] = {
        {"html", kElementTypeHTML, "<p>", false, "HTMLParser"},
        {"xhtml", kElementTypeXHTML, "<p>", false, "XHTMLParser"},
        {"xml with the xhtml namespace", kElementTypeXML,
         "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><body/></html>", false, "XHTMLParser"},
        {"namespace in single quotes", kElementTypeXML,
         "<?xml version=\"1.0\"?><html xmlns='http://www.w3.org/1999/xhtml'><body/></html>", false, "XMLParser"},
        {"xml", kElementTypeXML, "<root><a/></root>", false, "XMLParser"},
        {"forced xml", kElementTypeHTML, "<p>", true, "XMLParser"},
        {"plain text", kElementTypeText, "just text", false, "TextParser"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeParserDocument document;
        UnicodeText text(false);
        text.SetInputEncoding("utf-8");
        text.StartConverting();
        text.AddData(c.text, long(std::strlen(c.text)));
        text.DataFinished();
        ElementList vocabulary(1);
        // The vocabulary has to be told the document type of the case as well, since it is made
        // without one.
        vocabulary.SetTagType(c.type, 1);
        std::string tokens;
        Parser parser(&document, &document, &text, &vocabulary, nullptr, 1, c.forceXML, nullptr, 0);
        parser.SetTreeConstructionMaker(
            [&](DocumentParser& thread) { return std::make_unique<ParserTokenDump>(thread, tokens); });
        parser.NewData();
        DocumentParser* thread = parser.GetThread();
        ASSERT_NE(thread, nullptr);
        // The first matching cast wins, so XHTMLParser is asked for before the more general
        // parsers, which might match it through inheritance.
        const char* kind = dynamic_cast<XHTMLParser*>(thread)  ? "XHTMLParser"
                           : dynamic_cast<HTMLParser*>(thread) ? "HTMLParser"
                           : dynamic_cast<XMLParser*>(thread)  ? "XMLParser"
                           : dynamic_cast<TextParser*>(thread) ? "TextParser"
                                                               : "?";
        EXPECT_STREQ(kind, c.expected);
        // Only a forced XML parse counts as a data document; a page that is XML by its own type
        // does not.
        EXPECT_EQ(thread->IsDataDocument(), c.forceXML);
    }
}

TEST(Parser, WithoutTreeConstructionTheParseFailsClearly) {
    FakeParserDocument document;
    UnicodeText text(false);
    text.SetInputEncoding("utf-8");
    text.StartConverting();
    text.AddData("<p>", 3);
    ElementList vocabulary(1);
    Parser parser(&document, &document, &text, &vocabulary, nullptr, 0, 0, nullptr, 0);
    parser.SetTreeConstructionMaker(nullptr);
    // The maker is first needed when the parse starts, so the exception comes out of NewData and
    // not out of the constructor.
    EXPECT_THROW(parser.NewData(), TreeConstructionMissing);
}

TEST(Parser, StoppingAParseThatWaitsForDataEndsIt) {
    // With the charset given there is nothing to sniff, so the parse can start on these few bytes.
    FakePageLoad load(kElementTypeHTML, "utf-8");
    load.AddBytes("<p>half a para");
    DocumentParser* thread = load.mParser->GetThread();
    ASSERT_NE(thread, nullptr);
    // The text is used up but its end was not announced, so the thread waits and does not finish.
    EXPECT_TRUE(thread->IsWaitingForData());
    thread->Stop();
    // Stop has to end the parse by itself, with no further data and no call to Finish. The
    // finished message is still sent, as the last one.
    EXPECT_TRUE(load.mParser->IsFinished());
    EXPECT_EQ(load.mDocument.mMessages.back(), msg_ParseFinished);
    // A stopped parse skips the end steps: no end-of-content message.
    EXPECT_EQ(std::count(load.mDocument.mMessages.begin(), load.mDocument.mMessages.end(), msg_ParseContentStarted), 0);
}

TEST(Parser, HeldParseWaitsUntilEverySuspendIsMatched) {
    FakePageLoad load(kElementTypeHTML, "utf-8");
    load.AddBytes("<script src=x.js></script>");
    DocumentParser* thread = load.mParser->GetThread();
    ASSERT_NE(thread, nullptr);
    // Suspends are counted: after two of them the first Resume still leaves the parse held, and
    // only the second lets it go on.
    thread->Suspend();
    thread->Suspend();
    load.AddBytes("<p>after</p>");
    thread->Resume(0);
    // The parser gets a real chance to run here; without it the missing text would prove nothing
    // about the hold.
    load.GiveParserATurn();
    EXPECT_EQ(load.mTokens.find("after"), std::string::npos) << load.mTokens;
    thread->Resume(0);
    load.GiveParserATurn();
    EXPECT_NE(load.mTokens.find("after"), std::string::npos) << load.mTokens;
    load.Finish();
    EXPECT_TRUE(load.mParser->IsFinished());
}

TEST(TextParser, MakesAPageOfLinesTitledByTheURL) {
    FakePageLoad load(kElementTypeText, "utf-8");
    // The title is the last part of the path with the query cut off, here notes.txt.
    load.mDocument.mURL = "http://example.test/files/notes.txt?version=2";
    // A return and line feed together make one "\n" token. The form feed splits the text in two
    // without any token of its own, so "after feed" directly follows "three".
    load.AddBytes("one\r\ntwo\r\nthree\fafter feed");
    load.Finish();
    const std::string expected =
        "1:0 start title\n1:0 text \"notes.txt\"\n1:0 end title\n1:0 start body\n"
        "1:0 start pre style=\"font-family: monospace; white-space:pre-wrap; font-size:100%;\"@0\n"
        "1:0 text \"one\"\n1:0 text \"\\n\"\n1:0 text \"two\"\n1:0 text \"\\n\"\n1:0 text \"three\"\n"
        "1:0 text \"after feed\"\n";
    // All tokens stand at 1:0 whatever line their text came from, and the list ends with the last
    // text, with no end tokens for pre and body.
    EXPECT_EQ(load.mTokens, expected);
    // A URL that ends in a slash has no last part, so the title is empty. In the next check the
    // whole URL comes back, not just "b".
    EXPECT_EQ(TextParser::TitleFromURL("http://example.test/a/"), "");
    EXPECT_EQ(TextParser::TitleFromURL("http://example.test/a/b"), "http://example.test/a/b");
}
