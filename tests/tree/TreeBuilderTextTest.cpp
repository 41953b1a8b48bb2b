// Tree construction of text, comments, CDATA sections and processing instructions: where text
// may stand, the body it implies, text in table structure and lists, merging of text runs,
// and what a data document keeps. Each case is real markup parsed by the parse thread.

#include "document/tree/Node.h"
#include "document/tree/parser/ParserMessages.h"
#include "foundation/UnicodeText.h"
#include "tests/tree/TreeBuilderTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Two rows have neither a declaration nor a title: plain text still expects no report, while the
// frameset page expects 38 and 39 ahead of the 13 for its text. An empty reports string is a check
// too, since it is compared for equality. In the last row the line feed and the CR LF pair each
// become one carriage return, which the dump spells as \x0D.
TEST(TreeBuilderText, PlacesTextWhereItMayStand) {
    const TreeCase cases[] = {
        {"text before any tag implies the body", "hello", "<html>\n  <body>\n    \"hello\"\n", ""},
        {"white space before the body is dropped, in the html element and in the head",
         std::string(kTransitionalDoctype) + "  <title>T</title>  <body>x", Titled("    \"x\"\n"), ""},
        {"text in a row goes before the table", kPrologue + "<body><table><tbody><tr>t<td>c",
         Titled("    \"t\"\n    <table>\n      <tbody>\n        <tr>\n          <td>\n            \"c\"\n"),
         "17 13 tr 0\n"},
        {"white space in table structure is dropped without report", kPrologue + "<body><table> <tbody> <tr> <td>c",
         Titled("    <table>\n      <tbody>\n        <tr>\n          <td>\n            \"c\"\n"), ""},
        {"text in a definition list gets a dd", kPrologue + "<body><dl>y",
         Titled("    <dl>\n      <dd>\n        \"y\"\n"), "17 13 dl 0\n"},
        {"text in a list stays in the list", kPrologue + "<body><ul>x", Titled("    <ul>\n      \"x\"\n"),
         "17 13 ul 0\n"},
        {"text in a select is dropped", kPrologue + "<body><select>z", Titled("    <select>\n"), "17 13 select 0\n"},
        {"text in a frameset page is dropped", "<frameset>x", "<html>\n  <frameset>\n",
         "17 38 frameset 0\n17 39 frameset 0\n17 13 frameset 0\n"},
        {"runs of text around a dropped tag are one text node", kPrologue + "<body>a<blah>b", Titled("    \"ab\"\n"),
         "17 25 0 0 blah\n"},
        {"a line break becomes a carriage return", kPrologue + "<body>a\nb\r\nc", Titled("    \"a\\x0Db\\x0Dc\"\n"),
         ""},
    };
    // A new TreePage is built for each row, so no tree or report carries over to the next.
    for (const TreeCase& c : cases) CheckTree(c);
}

// The markup has no tag, so msg_ParseBodyMade can only come from the implied body. Comparing the
// whole list fixes its place before msg_ParseContentStarted.
TEST(TreeBuilderText, AnnouncesTheBodyThatTextImplies) {
    TreePage page;
    page.Parse("hello");
    EXPECT_EQ(page.Messages(), (std::vector<MessageT>{msg_ParseCreated, msg_ParseThreadRunning, msg_ParseBodyMade,
                                                      msg_ParseContentStarted, msg_ParseFinished}));
}

TEST(TreeBuilderText, KeepsCommentsAndInstructionsWhereTheyStand) {
    // The comment before the title stands in html ahead of head, and that dump has no body line.
    // The php instruction loses only its opening <? and the closing >, so its last question mark
    // stays in the comment's text. Around the dropped CDATA the text is one node "xz", not two.
    const TreeCase cases[] = {
        {"a comment keeps its text", kPrologue + "<body><!-- a - b -->x", Titled("    <!-- a - b -->\n    \"x\"\n"),
         ""},
        {"a comment does not need a body", std::string(kTransitionalDoctype) + "<!--top--><title>T</title>",
         "<html>\n  <!--top-->\n  <head>\n    <title>\n      \"T\"\n", ""},
        {"a processing instruction becomes a comment", kPrologue + "<body><?php echo 1 ?>",
         Titled("    <!--php echo 1 ?-->\n"), ""},
        {"a style sheet instruction leaves nothing",
         kPrologue + "<body><?xml-stylesheet href=\"a.css\" type=\"text/css\"?>", Titled(""), ""},
        {"CDATA is kept in a script", kPrologue + "<body><script>if (a < b) go();</script>",
         Titled("    <script>\n      <![CDATA[if (a < b) go();]]>\n"), ""},
        {"CDATA outside script and style is reported and dropped", kPrologue + "<body>x<![CDATA[y]]>z",
         Titled("    \"xz\"\n"), "17 11 body 0\n"},
    };
    for (const TreeCase& c : cases) CheckTree(c);
}

TEST(TreeBuilderText, ADataDocumentKeepsCDATAAsText) {
    // Not used by name, but needed before anything is styled; declared first, it is also destroyed
    // after owner has deleted the fragment.
    FakeTreeServices services;
    FakeParserDocument document;
    UnicodeText text(false);
    text.SetInputEncoding("utf-8");
    text.StartConverting();
    const std::string markup = "<root><![CDATA[a<b]]><?pi x?><!--c--></root>";
    text.AddData(markup.data(), long(markup.size()));
    // The input is complete before the parser exists, so the single NewData call has to reach the
    // end, as the IsFinished check demands.
    text.DataFinished();
    ElementList vocabulary(1);
    vocabulary.SetTagType(kElementTypeXML, 1);
    Node* fragment = nullptr;
    {
        // A script's request for an XML document: a fragment parse forced to XML.
        Parser parser(&document, &document, &text, &vocabulary, nullptr, 1, 1, nullptr, 0);
        parser.NewData();
        ASSERT_TRUE(parser.IsFinished());
        ASSERT_TRUE(parser.GetThread()->IsDataDocument());
        // Fetched while the parser still exists, because the thread is reached through it; the
        // fragment is used after that scope and deleted by owner.
        fragment = parser.GetThread()->GetDocumentFragment();
    }
    ASSERT_NE(fragment, nullptr);
    std::unique_ptr<Node> owner(fragment);
    // CDATA comes out as ordinary quoted text and the comment stays, but the pi instruction leaves
    // no line, unlike the php one in an HTML page.
    EXPECT_EQ(DumpTree(fragment, &vocabulary), "#fragment\n  <root>\n    \"a<b\"\n    <!--c-->\n");
}
