// Tree construction of start tags: the implied html, head and body elements, head-only
// elements, attributes and their reports, "/>", the body and frameset elements, the messages
// to the document, the page's display settings, fragments, object fallback, the depth cap and
// stop requests. Each case is real markup parsed by the parse thread.

#include "document/tree/Node.h"
#include "document/tree/NodeElement.h"
#include "document/tree/NodeText.h"
#include "document/tree/parser/ParserMessages.h"
#include "document/tree/parser/TreeBuilder.h"
#include "foundation/UnicodeText.h"
#include "tests/tree/TreeBuilderTestSupport.h"
#include "tests/tree/TreeTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Each case gives a name, the markup, the expected tree and the expected reports. The tree is
// indented by two spaces a level, with text in quotes and script or style text as CDATA. A report
// line names the element concerned and then a second element or an attribute, or 0 for none: "17
// 27 meta body" is about a meta in the body. Reports are listed in the order they are made, so a
// change that only reorders them also shows up here.
TEST(TreeBuilderStartTags, ImpliesHtmlHeadAndBodyAroundTheMarkup) {
    const TreeCase cases[] = {
        {"a body tag makes the body and reports the missing declaration and title", "<body>hello",
         "<html>\n  <body>\n    \"hello\"\n", Untitled("body")},
        {"a title goes into a head made for it; no report but the declaration", "<title>T</title><body>x",
         "<html>\n  <head>\n    <title>\n      \"T\"\n  <body>\n    \"x\"\n", "17 38 title 0\n"},
        {"a declared page with a title reports nothing",
         std::string(kStrictDoctype) + "<title>T</title><body><div>x</div>",
         "<html>\n  <head>\n    <title>\n      \"T\"\n  <body>\n    <div>\n      \"x\"\n", ""},
        {"explicit html and head; a second html start tag only adds its attributes",
         "<html lang=en><head><meta name=a><title>T</title></head><body><html dir=ltr lang=fr>",
         "<html lang=\"en\" dir=\"ltr\">\n  <head>\n    <meta name=\"a\">\n    <title>\n      \"T\"\n  <body>\n",
         "17 38 html 0\n17 22 html 0\n"},
        {"head elements after the body still go into the head, with a report",
         "<title>T</title><body>x<meta name=a><link rel=b>",
         "<html>\n  <head>\n    <title>\n      \"T\"\n    <meta name=\"a\">\n    <link rel=\"b\">\n  <body>\n"
         "    \"x\"\n",
         "17 38 title 0\n17 27 meta body\n17 27 link body\n"},
        {"a title after the body is dropped with its text and end tag", "<body>x<title>T</title>y",
         "<html>\n  <head>\n  <body>\n    \"xy\"\n", Untitled("body") + "17 27 title 0\n"},
        {"a second head start tag after the body is reported and dropped", "<head><title>T</title></head><body>x<head>",
         "<html>\n  <head>\n    <title>\n      \"T\"\n  <body>\n    \"x\"\n", "17 38 head 0\n17 22 head 0\n"},
        {"a first head start tag after the body goes before the body; content stays in the body", "<body>x<head>y",
         "<html>\n  <head>\n  <body>\n    \"xy\"\n", Untitled("body") + "17 22 head 0\n"},
        {"script and style before the body go into the head", "<script>s</script><style>p{}</style><body>",
         "<html>\n  <head>\n    <script>\n      <![CDATA[s]]>\n    <style>\n      <![CDATA[p{}]]>\n  <body>\n",
         "17 38 script 0\n17 39 body 0\n17 29 title 0\n"},
        {"a style element in the body is reported and kept where it stands",
         "<title>T</title><body>x<style>p{}</style>",
         "<html>\n  <head>\n    <title>\n      \"T\"\n  <body>\n    \"x\"\n    <style>\n      <![CDATA[p{}]]>\n",
         "17 38 title 0\n17 27 style body\n"},
        {"a line break before any body content in the head is dropped", "<head><br>", "<html>\n  <head>\n",
         "17 38 head 0\n17 39 br 0\n17 27 br head\n"},
    };
    for (const TreeCase& c : cases) CheckTree(c);
}

TEST(TreeBuilderStartTags, ChecksElementsAndAttributesAgainstTheVocabulary) {
    // The three strings build the nested font case: the markup, the tree and the reports. They
    // differ in length on purpose of the rule under test: 17 tags and 17 warnings, but only 16
    // elements in the tree.
    std::string fonts;
    std::string fontDump;
    std::string fontWarnings;
    for (int i = 0; i < 17; ++i) {
        // The sizes cycle through 1 to 7: i = 6 gives 7, i = 7 starts again at 1, and i = 16, the
        // font that is dropped, gives 3.
        fonts += "<font size=" + std::to_string(i % 7 + 1) + ">";
        fontWarnings += "18 3 font 0\n";  // deprecated; the seventeenth is warned about too
        // The first font is a child of the body and is indented by 2 * (0 + 2) = 4 spaces, the
        // sixteenth by 2 * (15 + 2) = 34. The text after them is therefore expected at 36 spaces,
        // directly inside the sixteenth font.
        if (i < 16) fontDump += std::string(2 * (i + 2), ' ') + "<font size=\"" + std::to_string(i % 7 + 1) + "\">\n";
    }
    // Pages that begin with kPrologue bring no reports of their own about a missing declaration or
    // title, so what a case lists comes from its body markup alone. Titled supplies the html, head
    // and body lines around the expected content, which is why that content starts at four spaces.
    const TreeCase cases[] = {
        {"an unknown element in HTML is reported and dropped; its content stays", kPrologue + "<body><blah a=1>x",
         Titled("    \"x\"\n"), "17 25 0 0 blah\n"},
        {"an unknown attribute is reported and kept", kPrologue + "<body><p bogus=1>x",
         Titled("    <p bogus=\"1\">\n      \"x\"\n"), "17 16 p bogus\n"},
        {"a deprecated element and a tolerated attribute are warned about",
         kPrologue + "<body><center><font point-size=3>x",
         Titled("    <center>\n      <font point-size=\"3\">\n        \"x\"\n"),
         "18 3 center 0\n18 4 font point-size\n18 3 font 0\n"},
        {"an element outside the declared version is reported",
         std::string(kStrictDoctype) + "<title>T</title><body><center>x", Titled("    <center>\n      \"x\"\n"),
         "17 24 center 0\n"},
        {"an access key without a value is left out", kPrologue + "<body><a accesskey name=n>x",
         Titled("    <a name=\"n\">\n      \"x\"\n"), ""},
        {"embed takes any attribute", kPrologue + "<body><embed src=a.swf quality=high>",
         Titled("    <embed src=\"a.swf\" quality=\"high\">\n"), "17 24 embed 0\n"},
        {"\"/>\" on an HTML element is reported and the paragraph stays open", kPrologue + "<body><p/>x",
         Titled("    <p>\n      \"x\"\n"), "17 35 p 0 /\n"},
        {"\"/>\" closes an anchor without href", kPrologue + "<body><a name=\"n\"/>x",
         Titled("    <a name=\"n\">\n    \"x\"\n"), "17 35 a 0 /\n"},
        {"a form in an open form is reported and dropped", kPrologue + "<body><form id=f1><form id=f2><input name=i>",
         Titled("    <form id=\"f1\">\n      <input name=\"i\">\n"), "17 30 form 0\n"},
        {"the seventeenth nested font is dropped without report", kPrologue + "<body>" + fonts + "x",
         Titled(fontDump + std::string(36, ' ') + "\"x\"\n"), fontWarnings},
        {"a nobr in a nobr closes the outer one first", kPrologue + "<body><nobr>a<nobr>b",
         Titled("    <nobr>\n      \"a\"\n    <nobr>\n      \"b\"\n"), "17 24 nobr 0\n17 24 nobr 0\n"},
        {"a caption after the rows is reported", kPrologue + "<body><table><tbody></tbody><caption>c",
         Titled("    <table>\n      <tbody>\n      <caption>\n        \"c\"\n"), "17 27 caption table\n"},
    };
    for (const TreeCase& c : cases) CheckTree(c);
}

TEST(TreeBuilderStartTags, DuplicateAttributesAreReportedUnderXMLSyntax) {
    TreePage page(kElementTypeXHTML);
    // Has to be set before Parse. The XHTML element type alone leaves the page served as HTML,
    // where other rules apply.
    page.load.mDocument.mServedAsXHTML = true;
    page.Parse(
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
        "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">"
        "<html><head><title>T</title></head><body><p class=\"a\" class=\"b\">x</p></body></html>");
    const std::string dump = page.Dump();
    // The later value wins when one tag repeats an attribute under XML syntax. That is the reverse
    // of a second html or body start tag, whose attributes never replace those already there. The
    // dump is searched rather than compared whole because the end of the page adds its error text
    // to the tree.
    EXPECT_NE(dump.find("<p class=\"b\">"), std::string::npos) << dump;
    EXPECT_EQ(page.Reports(), "17 40 p class\n");
    // The end of a page served as XHTML says that it was not well-formed.
    EXPECT_NE(dump.find("\"Some XHTML/XML elements contain attributes multiple times.\""), std::string::npos) << dump;
}

TEST(TreeBuilderStartTags, TellsTheDocumentAboutBodyAndContent) {
    // One page and the complete list of messages it must send. The vectors are compared as a
    // whole, so an extra, missing or reordered message fails the case.
    struct MessageCase {
        const char* name;
        const char* markup;
        std::vector<MessageT> messages;
    };
    // In the last case the body is announced twice, once when the text implies it and once for the
    // tag, but the tag is reported as handled only once. Content is announced after both, although
    // the text came first.
    const MessageCase cases[] = {
        {"a body tag, then content shown at the end",
         "<body>x",
         {msg_ParseCreated, msg_ParseThreadRunning, msg_ParseBodyMade, msg_ParseBodyTagHandled, msg_ParseContentStarted,
          msg_ParseFinished}},
        {"visible content is announced with the next node",
         "<body><img src=a><p>",
         {msg_ParseCreated, msg_ParseThreadRunning, msg_ParseBodyMade, msg_ParseBodyTagHandled, msg_ParseContentStarted,
          msg_ParseFinished}},
        {"a body implied by text, then a body tag for it",
         "x<body>",
         {msg_ParseCreated, msg_ParseThreadRunning, msg_ParseBodyMade, msg_ParseBodyMade, msg_ParseBodyTagHandled,
          msg_ParseContentStarted, msg_ParseFinished}},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new page for each case, so that no messages carry over from the one before.
        TreePage page;
        page.Parse(c.markup);
        EXPECT_EQ(page.Messages(), c.messages);
    }
}

TEST(TreeBuilderStartTags, BodyAndFramesetExcludeEachOther) {
    // Whether a frameset can replace the body depends on what the body shows: a single space
    // leaves it replaceable, while one "x" keeps it and the frameset goes. In the first case the
    // second body tag adds text=blue but leaves bgcolor at red, since existing attributes are
    // kept.
    const TreeCase cases[] = {
        {"a later body tag adds its attributes to the body",
         "<title>T</title><body bgcolor=red>x<body text=blue bgcolor=green>",
         "<html>\n  <head>\n    <title>\n      \"T\"\n  <body bgcolor=\"red\" text=\"blue\">\n    \"x\"\n",
         "17 38 title 0\n"},
        {"a frameset replaces a body that shows nothing yet", "<body> <frameset><frame src=a>",
         "<html>\n  <frameset>\n    <frame src=\"a\">\n", Untitled("body") + "17 19 frameset 0\n"},
        {"a frameset after content is dropped with its frames", "<body>x<frameset><frame src=a>",
         "<html>\n  <body>\n    \"x\"\n", Untitled("body") + "17 19 frameset 0\n17 19 frame 0\n"},
        {"a frame outside a frameset is dropped without report", "<frame src=a>", "<html>\n",
         "17 38 frame 0\n17 39 frame 0\n"},
        {"everything but noframes is dropped once a frameset exists, and text too",
         "<frameset><frame src=a></frameset><p>x<noframes>y</noframes>",
         "<html>\n  <frameset>\n    <frame src=\"a\">\n",
         "17 38 frameset 0\n17 39 frameset 0\n17 27 p html\n17 13 html 0\n"},
    };
    for (const TreeCase& c : cases) CheckTree(c);
}

TEST(TreeBuilderStartTags, AStrictPageKeepsTheAttributesOfItsOwnBody) {
    TreePage page;
    // The second tag carries both a class that the body already has and an id that it lacks. The
    // missing id in the result shows that the whole tag is ignored, not just the repeated
    // attribute; without the strict declaration new attributes are added.
    page.Parse(std::string(kStrictDoctype) + "<title>T</title><body class=a>x<body class=b id=c>");
    EXPECT_EQ(page.Elements(), "<html>\n  <head>\n    <title>\n      \"T\"\n  <body class=\"a\">\n    \"x\"\n");
}

TEST(TreeBuilderStartTags, FrameElementsJoinTheDocumentsFrameList) {
    TreePage page;
    page.Parse("<frameset cols=\"50%,50%\"><frame src=a><frame src=b></frameset>");
    // The frameset is the first child of the root because this page makes no head. The two
    // assertions stop the test before a null or a different node is walked for frames.
    Node* frameset = page.load.mDocument.mRoot->GetFirstChild();
    ASSERT_NE(frameset, nullptr);
    ASSERT_EQ(frameset->GetTag(), kTagFrameset);
    // The count keeps the test honest: with no frames at all the loop below would check nothing
    // and still pass.
    int frames = 0;
    for (Node* frame = frameset->GetFirstChild(); frame; frame = frame->GetNextSibling()) {
        EXPECT_TRUE(page.load.mDocument.mTreeDocument.InList(frame, DocumentNodeList::kFrames));
        ++frames;
    }
    EXPECT_EQ(frames, 2);
}

TEST(TreeBuilderStartTags, LeavesOutWhatThePagesSettingsSwitchOff) {
    TreePage page;
    // A reference into the document, so the assignments change the settings that the parse will
    // read. They have to be made before Parse. The script switch is kept apart from the display
    // settings and is cleared separately.
    PrefsDisplay& display = page.load.mDocument.mDisplay;
    display.mBlink = 0;
    display.mMarquee = 0;
    display.mBackgroundSounds = 0;
    display.mStyleSheets = 0;
    display.mUsePageColors = 0;
    display.mUsePageFonts = 0;
    display.mUsePageFontSizes = 0;
    display.mFrames = 0;
    page.load.mDocument.mScript.mRunScripts = 0;
    page.Parse(kPrologue +
               "<bgsound src=s.wav><body bgcolor=red><blink>b</blink><marquee>m</marquee>"
               "<font color=red face=Arial size=3>f</font><style>p{}</style><script>s</script>"
               "<noscript>shown<noframes>too");
    // The elements are made all the same (what they do is up to them); noscript and noframes
    // show their content when scripts and frames are off.
    EXPECT_EQ(page.Reports(),
              "19 5 bgsound 0\n19 3 body bgcolor\n19 5 blink 0\n17 24 blink 0\n19 5 marquee 0\n17 24 marquee 0\n"
              "19 3 font color\n19 4 font face\n19 4 font size\n18 3 font 0\n19 6 style 0\n17 27 style body\n"
              "19 7 script 0\n");
    const std::string elements = page.Elements();
    // The two texts are expected as one quoted string, so neither the noscript nor the noframes
    // tag may leave an element between them.
    EXPECT_NE(elements.find("\"showntoo\""), std::string::npos) << elements;

    // With frames off a frameset is not made; content takes its place.
    TreePage frames;
    frames.load.mDocument.mDisplay.mFrames = 0;
    // Neither the frameset nor the frame gets an element, so the text that follows implies the
    // body as it would on an ordinary page.
    frames.Parse(kPrologue + "<frameset><frame src=a>x");
    EXPECT_EQ(frames.Elements(), Titled("    \"x\"\n"));
    EXPECT_EQ(frames.Reports(), "19 2 frameset 0\n19 2 frame 0\n");
}

TEST(TreeBuilderStartTags, SkipsTheAlternativesOfWhatThePageCanShow) {
    // The markup leaves a paragraph open inside noframes. Skipping has to end at the noframes end
    // tag regardless, or "d" would be lost or land in that paragraph. The skipped content adds no
    // reports either: the expected ones are those for the missing declaration and title.
    CheckTree({"noscript, noembed and noframes content is skipped while scripts and frames are on",
               "<body><noscript><p>a</p></noscript><noembed>b</noembed><noframes><p>c</noframes>d",
               "<html>\n  <body>\n    \"d\"\n", Untitled("body")});
}

TEST(TreeBuilderStartTags, CountsOpenTablesAndFormControlsForTheDocument) {
    TreePage page;
    // The table has no end tag, so its weight has to remain after the parse: 1 for the table, plus
    // 4 for the select, minus 4 when it closes, leaves 1.
    page.Parse("<body><table><tr><td><select><option>a</select>");
    // The select was closed (4 back), the table is still open (1).
    EXPECT_EQ(page.load.mDocument.mOpenTablesAndControls, 1);

    // Past 64 K of text, tables weigh as much as form controls.
    TreePage large;
    // 70,000 characters put the text past the 65,536 mark before the table tag arrives, so the
    // table is counted as 4 instead of 1.
    large.Parse("<body>" + std::string(70000, 'x') + "<table><tr><td>");
    EXPECT_EQ(large.load.mDocument.mOpenTablesAndControls, 4);
}

TEST(TreeBuilderStartTags, ShowsTheFallbackOfAnObjectThatCannotBeShown) {
    TreePage page;
    page.Parse("<body><object data=movie.swf><param name=a value=b><p>fallback</p></object>after");
    // No plug-in shows the object: it leaves the tree for the document, its content stays,
    // its parameters have no object to go to (dropped without report while the fallback
    // shows) and its end tag is absorbed without report.
    EXPECT_EQ(page.Elements(), "<html>\n  <body>\n    <p>\n      \"fallback\"\n    \"after\"\n");
    EXPECT_EQ(page.Reports(), Untitled("body"));
}

TEST(TreeBuilderStartTags, ExpandsIsIndexIntoASearchForm) {
    // One tag becomes a rule, a form with the prompt text and a text field, and a second rule. A
    // given prompt appears twice, as the text and as an attribute of the field; without one the
    // text comes from the resources and the field has no prompt attribute. The doubled backslash
    // in the expected name stands for the four printed characters \x01, not for a single control
    // byte.
    const TreeCase cases[] = {
        {"with a prompt", "<title>T</title><body><isindex prompt=Search>",
         "<html>\n  <head>\n    <title>\n      \"T\"\n  <body>\n    <hr>\n"
         "    <form action=\"http://example.test/dir/page.html\">\n      \"Search\"\n"
         "      <input type=\"text\" name=\"\\x01\" prompt=\"Search\">\n    <hr>\n",
         "17 38 title 0\n"},
        {"with the prompt of the resources", "<title>T</title><body><isindex>",
         "<html>\n  <head>\n    <title>\n      \"T\"\n  <body>\n    <hr>\n"
         "    <form action=\"http://example.test/dir/page.html\">\n"
         "      \"This is a searchable index. Enter search keywords: \"\n"
         "      <input type=\"text\" name=\"\\x01\">\n    <hr>\n",
         "17 38 title 0\n"},
    };
    for (const TreeCase& c : cases) CheckTree(c);
}

TEST(TreeBuilderStartTags, BuildsFragmentsWithoutHtmlHeadOrBody) {
    FakeTreeServices services;
    FakeParserDocument document;
    UnicodeText text(false);
    text.SetInputEncoding("utf-8");
    // The encoding is set first, then converting starts, and only then are bytes added. All of
    // them are in the buffer before the parser exists, so one NewData call has to finish the
    // parse.
    text.StartConverting();
    const std::string markup = "<title>t<meta name=a><p>one<b>two</b><body class=x>three";
    text.AddData(markup.data(), long(markup.size()));
    ElementList vocabulary(1);
    Node* fragment = nullptr;
    {
        // The block destroys the parser before the fragment is examined. The vocabulary stays
        // outside it because DumpTree needs it afterwards.
        Parser parser(&document, &document, &text, &vocabulary, nullptr, 1, 0, nullptr, 0);
        parser.NewData();
        ASSERT_TRUE(parser.IsFinished());
        fragment = parser.GetThread()->GetDocumentFragment();
    }
    ASSERT_NE(fragment, nullptr);
    // Takes over the fragment, which is deleted when the test ends, before the vocabulary and the
    // document declared above it.
    std::unique_ptr<Node> owner(fragment);
    // No head in a fragment: head elements are dropped (their text stays); a body start tag
    // changes nothing.
    EXPECT_EQ(WithoutInlineContainers(DumpTree(fragment, &vocabulary)),
              "#fragment\n  \"t\"\n  <p>\n    \"one\"\n    <b>\n      \"two\"\n    \"three\"\n");
    // Dropping the title and meta and ignoring the body tag all happen silently: a fragment parse
    // sends the document neither messages nor reports.
    EXPECT_TRUE(document.mMessages.empty());
    EXPECT_TRUE(document.mReportRecords.empty());
}

TEST(TreeBuilderStartTags, CapsTheNestingDepth) {
    // 100,000 nested divs: everything past the cap is placed at the cap, closed, and the
    // parse reports it once.
    constexpr int kDivs = 100000;
    std::string markup = "<title>T</title><body>";
    // Five characters for each "<div>" and one for the final "x", so appending 500,001 characters
    // needs no further allocation.
    markup.reserve(markup.size() + kDivs * 5 + 1);
    for (int i = 0; i < kDivs; ++i) markup += "<div>";
    markup += "x";
    TreePage page;
    page.Parse(markup);
    Node* root = page.load.mDocument.mRoot;
    int deepestElement = 0;
    int deepest = 0;
    long divs = 0;
    // Visits parents before children without recursion, so the test's own stack does not depend on
    // how deep the tree is. It goes to the first child if there is one, otherwise climbs to the
    // nearest ancestor with a next sibling, and ends on coming back to root.
    for (Node* n = root; n;) {
        if (n->GetTag() == kTagDiv) ++divs;
        int depth = 0;
        // The climb has no null test and relies on every visited node lying below root. With the
        // cap in force it takes at most kMaxDepth + 1 steps a node; an uncapped chain of 100,000
        // divs would need about five billion steps in all.
        for (Node* p = n; p != root; p = p->GetParent()) ++depth;
        deepest = std::max(deepest, depth);
        if (n->IsElement() && !n->IsHelperNode()) deepestElement = std::max(deepestElement, depth);
        if (Node* child = n->GetFirstChild()) {
            n = child;
            continue;
        }
        while (n != root && !n->GetNextSibling()) n = n->GetParent();
        n = n == root ? nullptr : n->GetNextSibling();
    }
    // Equality, not just an upper limit: the nesting has to reach the cap as well as stop there.
    EXPECT_EQ(deepestElement, TreeBuilder::kMaxDepth);
    // Below the last open div only the inline container of its text and the text.
    EXPECT_EQ(deepest, TreeBuilder::kMaxDepth + 1);
    // Divs past the cap are moved, not dropped, so each start tag still has its element.
    EXPECT_EQ(divs, kDivs);
    int capReports = 0;
    for (const FakeParserDocument::Report& r : page.load.mDocument.mReportRecords)
        if (r.code == 27 && r.tag == kTagDiv) ++capReports;
    EXPECT_EQ(capReports, 1);
}

TEST(TreeBuilderStartTags, DeletesWhatIsOfferedOnceAStopIsRequested) {
    TreePage page;
    // Adds bytes without ending the input, so the paragraph is still open and the thread still
    // exists when the stop is requested.
    page.load.AddBytes("<title>T</title><body><p>one<br>");
    DocumentParser* thread = page.load.mParser->GetThread();
    ASSERT_NE(thread, nullptr);
    thread->Stop();
    // Taken after Stop, so the comparison below covers only the three calls made in between.
    const std::string before = page.Dump();
    // Constructs that still reach tree construction (a script's text, a late caller) change
    // nothing and leak nothing.
    TreeConstruction* tree = thread->GetTreeConstruction();
    U16 tag("b");
    tree->AddTagNode(tag, tag.length(), nullptr, 0, 0);
    // This buffer is never freed here. AddTextNode has to take it over even when it makes no node
    // from it.
    UniChar* text = UnicodeText::NewUniCharStringFromUTF8("more", 4);
    tree->AddTextNode(text, 4, 1);
    U16 comment("c");
    tree->AddCommentNode(comment, comment.length());
    EXPECT_EQ(page.Dump(), before);
    // Makes sure the page had content, since two empty dumps would also have been equal.
    EXPECT_NE(before.find("\"one\""), std::string::npos) << before;
}

TEST(TreeBuilderStartTags, IsTheTreeConstructionOfEveryPageParse) {
    TreePage page;
    page.Parse("<frameset rows=\"50%,50%\"><frameset cols=\"50%,50%\">");
    ASSERT_NE(page.load.mParser->GetThread(), nullptr);
    // No maker is set in this test, so this checks what the parser uses by default. The cast gives
    // null for any other kind of tree construction, including a wrapper around a TreeBuilder.
    EXPECT_NE(dynamic_cast<TreeBuilder*>(page.load.mParser->GetThread()->GetTreeConstruction()), nullptr);
    EXPECT_EQ(page.Dump(), "<html>\n  <frameset rows=\"50%,50%\">\n    <frameset cols=\"50%,50%\">\n");
    EXPECT_EQ(page.Reports(), "17 38 frameset 0\n17 39 frameset 0\n");
    // A frameset page announces its frameset once and never content.
    EXPECT_EQ(page.Messages(), (std::vector<MessageT>{msg_ParseCreated, msg_ParseThreadRunning,
                                                      msg_ParseFramesetStarted, msg_ParseFinished}));
}

TEST(TreeBuilderStartTags, XHTMLRulesDecideWhatSelfClosingTagsClose) {
    // Both pages share this declaration and head and have the same element type. Only the
    // mServedAsXHTML flag, set before the second parse, separates their rules.
    const char* xhtml =
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
        "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\"><html><head><title>T</title></head>";
    {
        // Served as HTML: "/>" closes every element, and an EMPTY element written as a pair
        // is fine.
        TreePage page(kElementTypeXHTML);
        page.Parse(std::string(xhtml) + "<body><div/>x<br></br>y</body></html>");
        // The "x" stands beside the div, not in it, which shows that "/>" closed it. The br
        // written as a pair gives one element, not two.
        EXPECT_EQ(page.Elements(), Titled("    <div>\n    \"x\"\n    <br>\n    \"y\"\n"));
        EXPECT_EQ(page.Reports(), "");
    }
    {
        // Served as XHTML: an EMPTY element left open is not well-formed, which the end of the
        // page says.
        TreePage page(kElementTypeXHTML);
        page.load.mDocument.mServedAsXHTML = true;
        page.Parse(std::string(xhtml) + "<body><p>a<br>b<img src=\"i.png\" alt=\"\"/></p></body></html>");
        // Only the br is reported. The img in the same paragraph is closed by its "/>", so the
        // fault lies with the open EMPTY element alone.
        EXPECT_EQ(page.Reports(), "17 31 br 0\n");
        const std::string elements = page.Elements();
        // Looks for the opening lines of the error block by their exact indentation and leaves the
        // rest of the page's tree unchecked.
        EXPECT_NE(elements.find("    <hr>\n      <h2>\n        \"XHTML/XML parsing error:\"\n      <b>\n"
                                "        \"The XHTML/XML document is not well-formed.\"\n        <br>\n"),
                  std::string::npos)
            << elements;
    }
}
