// Misplaced start tags: real markup through the real parser and tree construction, with the
// style of the HTML 4 defaults. Each case gives the body as the tree dump shows it (inline
// containers left out: they belong to nesting repair, not to placement) and the validity
// errors in order as "code tag".

#include "document/tree/NodeAttr.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/NodeText.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "tests/tree/TreeBuilderCases.h"
#include "tests/tree/TreeTestSupport.h"

#include <gtest/gtest.h>

TEST(TreeBuilderPlacement, ListItemsEndTheOpenItemOrMakeUpTheirList) {
    const Case cases[] = {
        {"<ul><li>a<li>b</ul>", "<body>\n  <ul>\n    <li>\n      \"a\"\n    <li>\n      \"b\"\n", ""},
        // Outside any list: reported as a missing ul and left where it stands.
        {"<p>x</p><li>a", "<body>\n  <p>\n    \"x\"\n  <li>\n    \"a\"\n", "29 ul"},
        {"<dl><dt>a<dd>b<dt>c</dl>",
         "<body>\n  <dl>\n    <dt>\n      \"a\"\n    <dd>\n      \"b\"\n    <dt>\n      \"c\"\n", ""},
        {"<dd>a", "<body>\n  <dd>\n    \"a\"\n", "29 dl"},
        // An item inside an item's link closes the link first.
        {"<ul><li><a href=x>t<li>u</a></ul>",
         "<body>\n  <ul>\n    <li>\n      <a href=\"x\">\n        \"t\"\n    <li>\n      \"u\"\n", "31 a; 33 a"},
        // A div in a list keeps its items (the div is reported where it stands, and left open
        // by the climb that found the list); a floated box keeps its items too.
        {"<ul><div><li>a</div></ul>", "<body>\n  <ul>\n    <div>\n      <li>\n        \"a\"\n", "27 div; 31 div"},
        {"<ul><li><div style=\"float:left\"><li>x</div></ul>",
         "<body>\n  <ul>\n    <li>\n      <div style=\"float:left\">\n        <li>\n          \"x\"\n", ""},
        // An item nested in a list of its own item nests.
        {"<ol><li>a<ul><li>b</ul><li>c</ol>",
         "<body>\n  <ol>\n    <li>\n      \"a\"\n      <ul>\n        <li>\n          \"b\"\n    <li>\n      \"c\"\n",
         ""},
    };
    Check(cases, std::size(cases));
}

TEST(TreeBuilderPlacement, TablePartsOutsideTheirTableAreMadeUp) {
    const Case cases[] = {
        {"<table><td>x</table>", "<body>\n  <table>\n    <tbody>\n      <tr>\n        <td>\n          \"x\"\n",
         "29 tr"},
        {"<table><tr><td>x</table>", "<body>\n  <table>\n    <tbody>\n      <tr>\n        <td>\n          \"x\"\n", ""},
        {"<td>x", "<body>\n  <table>\n    <tbody>\n      <tr>\n        <td>\n          \"x\"\n", "29 tr; 29 table"},
        {"<thead><tr><td>x", "<body>\n  <table>\n    <thead>\n      <tr>\n        <td>\n          \"x\"\n", "29 table"},
        // A row in the body has nowhere to go.
        {"<tr><p>x", "<body>\n  <p>\n    \"x\"\n", "27 tr; 27 tr"},
        // A table ends the inline elements and the paragraph it stands in (a table takes blocks).
        {"<b>x<table><tr><td>y</table>",
         "<body>\n  <b>\n    \"x\"\n  <table>\n    <tbody>\n      <tr>\n        <td>\n          \"y\"\n", ""},
        {"<p>a<table><tr><td>y</table>",
         "<body>\n  <p>\n    \"a\"\n  <table>\n    <tbody>\n      <tr>\n        <td>\n          \"y\"\n", ""},
        // In a row a table asks for the cell it lacks.
        {"<table><tr><table><tr><td>x</table></table>",
         "<body>\n  <table>\n    <tbody>\n      <tr>\n        <#anonymous table-cell>\n          <table>\n"
         "            <tbody>\n              <tr>\n                <td>\n                  \"x\"\n",
         "29 td"},
        // A table directly in an empty table closes it.
        {"<table><table><tr><td>x</table>",
         "<body>\n  <table>\n  <table>\n    <tbody>\n      <tr>\n        <td>\n          \"x\"\n", "29 tr; 29 td"},
    };
    Check(cases, std::size(cases));
}

TEST(TreeBuilderPlacement, ContentInTableStructureMovesOrGetsACell) {
    const Case cases[] = {
        {"<form><table><tr><td>x</td><input type=hidden name=h></tr></table></form>",
         "<body>\n  <form>\n    <table>\n      <tbody>\n        <tr>\n          <td>\n            \"x\"\n"
         "    <input type=\"hidden\" name=\"h\">\n",
         "27 input"},
        {"<table><tr><td>x</td><br></tr></table>",
         "<body>\n  <br>\n  <table>\n    <tbody>\n      <tr>\n        <td>\n          \"x\"\n", "27 br"},
        // Other content gets a made-up cell, which a lone empty element hands on to the next cell.
        {"<table><b>x</b></table>",
         "<body>\n  <table>\n    <tbody>\n      <tr>\n        <td>\n          <b>\n            \"x\"\n", "27 b; 29 tr"},
        {"<table><img src=i><td>y</table>",
         "<body>\n  <table>\n    <tbody>\n      <tr>\n        <td>\n          <img src=\"i\">\n          \"y\"\n",
         "27 img; 29 tr"},
        // A br before an empty table leaves a mark in it, so that the table is no longer empty.
        {"<table><br><tr><td>x</table>",
         "<body>\n  <br>\n  <table>\n    <!---->\n    <tbody>\n      <tr>\n        <td>\n          \"x\"\n", "27 br"},
        // A form stays where it stands, empty and hidden; its controls still find it.
        {"<table><form><tr><td><input name=x></table>",
         "<body>\n  <table>\n    <form style=\"display:hidden\">\n    <tbody>\n      <tr>\n        <td>\n"
         "          <input name=\"x\">\n",
         "27 form"},
        // Content after a made-up table goes after it.
        {"<thead><tr><td>x</td></tr><b>y</b>",
         "<body>\n  <table>\n    <thead>\n      <tr>\n        <td>\n          \"x\"\n  <b>\n    \"y\"\n",
         "29 table; 27 b"},
        // Lists, fonts, paragraphs and plain spans are dropped.
        {"<table><span></span><ul></ul><tr><td>x</table>",
         "<body>\n  <table>\n    <tbody>\n      <tr>\n        <td>\n          \"x\"\n",
         "27 span; 27 span; 33 span; 27 ul; 27 ul; 33 ul"},
    };
    Check(cases, std::size(cases));
}

TEST(TreeBuilderPlacement, CaptionsAndColumnGroupsKeepTheirPlaceInTheTable) {
    const Case cases[] = {
        {"<table><caption>c</caption><tr><caption></table>",
         "<body>\n  <table>\n    <caption>\n      \"c\"\n    <tbody>\n      <tr>\n", "28 caption; 27 caption"},
        {"<table><tr><td>x<caption>c</caption></table>",
         "<body>\n  <table>\n    <tbody>\n      <tr>\n        <td>\n          \"x\"\n    <caption>\n      \"c\"\n",
         "27 caption"},
        {"<table><tbody><tr><colgroup></table>", "<body>\n  <table>\n    <tbody>\n      <tr>\n",
         "27 colgroup; 27 colgroup"},
        // Without a table the caption stays where it stands (nesting repair gives it a table).
        {"<p><caption>c</caption>", "<body>\n  <p>\n    <#anonymous table>\n      <caption>\n        \"c\"\n",
         "27 caption"},
        {"<table><colgroup><col><tbody><tr><td>x</table>",
         "<body>\n  <table>\n    <colgroup>\n      <col>\n    <tbody>\n      <tr>\n        <td>\n          \"x\"\n",
         ""},
    };
    Check(cases, std::size(cases));
}

TEST(TreeBuilderPlacement, ParagraphsEndTheOpenParagraph) {
    const Case cases[] = {
        {"<p>a<p>b", "<body>\n  <p>\n    \"a\"\n  <p>\n    \"b\"\n", ""},
        {"<h1>a<p>b</h1>", "<body>\n  <h1>\n    \"ab\"\n", "27 p; 27 p"},
        {"<select><option>a<p>b</select>", "<body>\n  <select>\n    <option>\n      \"ab\"\n", "27 p; 27 p"},
        {"<div>a<p>b</div>", "<body>\n  <div>\n    \"a\"\n    <p>\n      \"b\"\n", ""},
    };
    Check(cases, std::size(cases));
}

TEST(TreeBuilderPlacement, InlineElementsOpenAtAParagraphAreCarriedPastIt) {
    const Case cases[] = {
        // The paragraph goes into a nesting correction after the inline run; the end tag of
        // the bold element closes the correction too.
        {"<b>one<p>two</b>three",
         "<body>\n  <b>\n    \"one\"\n  <#correction #unknown>\n    <p>\n      \"two\"\n  \"three\"\n", "31 b"},
        // Two levels deep the paragraph is dropped without report; its text stays inline.
        {"<b><i>x<p>y</i>z</b>w",
         "<body>\n  <b>\n    <i>\n      \"xy\"\n    \"z\"\n  <#correction #unknown>\n  \"w\"\n", "31 i; 31 b"},
    };
    Check(cases, std::size(cases));

    // A paragraph in a span of an open paragraph goes into the span, empty: what follows
    // does not go into it.
    const TreeBuilderResult span = ParseWithTreeBuilder("<p><span>a<p>b");
    EXPECT_EQ(span.errors, "31 span");
    const size_t second = span.body.find("<p>", span.body.find("<span>"));
    ASSERT_NE(second, std::string::npos) << span.body;
    const size_t indent = second - span.body.rfind('\n', second) - 1;
    const size_t next = span.body.find('\n', second) + 1;
    EXPECT_LE(span.body.find_first_not_of(' ', next) - next, indent) << span.body;
}

TEST(TreeBuilderPlacement, BlocksInInlineElementsCloseThemUnlessTheyAreLinks) {
    const Case cases[] = {
        {"<a name=n><div>d</div></a>", "<body>\n  <a name=\"n\">\n  <div>\n    \"d\"\n", "31 a; 33 a"},
        {"<b>x<div>y</b>z</div>", "<body>\n  <b>\n    \"x\"\n  <div>\n    \"yz\"\n", "31 b; 33 b"},
        {"<h1>a<h2>b</h2>", "<body>\n  <h1>\n    \"a\"\n  <h2>\n    \"b\"\n", "30 h2"},
        // Found past the inline run it is in, too.
        {"<h1><b>a<h2>b</h2>", "<body>\n  <h1>\n    <b>\n      \"a\"\n  <h2>\n    \"b\"\n", "30 h2"},
        {"<a href=1>x<a href=2>y</a>", "<body>\n  <a href=\"1\">\n    \"x\"\n  <a href=\"2\">\n    \"y\"\n", "30 a"},
    };
    Check(cases, std::size(cases));
}

TEST(TreeBuilderPlacement, ABlockInALinkStaysInTheLink) {
    // The link is carried on around the block by nesting repair; nothing is reported.
    const TreeBuilderResult result = ParseWithTreeBuilder("<a href=x>a<div>d</div>e</a>f");
    EXPECT_EQ(result.errors, "");
    const size_t correction = result.body.find("<#correction a>");
    ASSERT_NE(correction, std::string::npos) << result.body;
    EXPECT_GT(result.body.find("<div>"), correction) << result.body;
}

TEST(TreeBuilderPlacement, ElementsThatBelongElsewhereGoThereOrAreDropped) {
    const Case cases[] = {
        {"<p>a<area href=x>b", "<body>\n  <p>\n    \"ab\"\n", "27 area"},
        {"<p>a<param name=x>b", "<body>\n  <p>\n    \"ab\"\n", "27 param"},
        {"<applet code=c><span><param name=x></span></applet>",
         "<body>\n  <applet code=\"c\">\n    <span>\n    <param name=\"x\">\n", ""},
        {"<p><optgroup>a", "<body>\n  <p>\n    \"a\"\n", "27 optgroup"},
        {"<select><optgroup label=g><option>a<optgroup label=h><option>b</optgroup></select>",
         "<body>\n  <select>\n    <optgroup label=\"g\">\n      <option>\n        \"a\"\n"
         "    <optgroup label=\"h\">\n      <option>\n        \"b\"\n",
         "31 optgroup"},
        // The paragraph rule takes a p in a list where it stands, without the list's report.
        {"<ul><p>x</ul>", "<body>\n  <ul>\n    <p>\n      \"x\"\n", ""},
    };
    Check(cases, std::size(cases));
}

TEST(TreeBuilderPlacement, AMapInTableStructureGoesToTheHead) {
    const TreeBuilderResult result = ParseWithTreeBuilder("<table><map name=m><area href=a></map><tr><td>x</table>");
    EXPECT_NE(result.html.find("  <head>\n    <title>\n      \"t\"\n    <map name=\"m\">\n      <area href=\"a\">\n"
                               "  <body>\n"),
              std::string::npos)
        << result.html;
    // Its end tag cannot reach it from inside the table.
    EXPECT_EQ(result.errors, "33 map");
}

TEST(TreeBuilderPlacement, ABlockInARepeatedFontGoesToTheOuterFont) {
    // The font the block's nesting correction carries on: the outer one when the inner font
    // repeats it exactly, else the inner one.
    auto carried = [](const char* markup) {
        std::string name;
        ParseWithTreeBuilder(markup, kTransitionalProlog, kElementTypeHTML, [&](Node* html) {
            NodeIterator it(html, nullptr);
            for (Node* n = it.GetCurrent(); n; n = it.GetNext()) {
                if (n->GetTag() != kTagDiv) continue;
                Node* font = n->GetParent() ? n->GetParent()->GetRealParent() : nullptr;
                NodeAttr* color = font ? font->GetAttribute(int16_t(kAttrColor)) : nullptr;
                name = color ? Narrow(color->GetSourceValue()) : "none";
            }
        });
        return name;
    };
    EXPECT_EQ(carried("<font color=red size=2><font color=red size=2>a<div>x</div></font></font>"), "red");
    EXPECT_EQ(carried("<font color=red><font color=blue>a<div>x</div></font></font>"), "blue");
    EXPECT_EQ(carried("<font color=red><font color=red size=2>a<div>x</div></font></font>"), "red");
}

TEST(TreeBuilderPlacement, ABlockEndsAParagraphUnlessTheSyntaxIsXML) {
    const TreeBuilderResult html = ParseWithTreeBuilder("<p>a<div>b</div>c</p>");
    EXPECT_EQ(html.body, "<body>\n  <p>\n    \"a\"\n  <div>\n    \"b\"\n  \"c\"\n  <br>\n");
    EXPECT_EQ(html.errors, "33 p");

    // XHTML served as XHTML keeps what the markup nests, and a page without a body start tag
    // is not taken for one that leaves elements open.
    TreePage xml(kElementTypeXHTML);
    xml.load.mDocument.mServedAsXHTML = true;
    xml.Parse(std::string(kXHTMLProlog) + "<p>a<div>b</div>c</p>");
    EXPECT_NE(xml.Elements().find("  <body>\n    <p>\n      \"a\"\n      <div>\n        \"b\"\n      \"c\"\n"),
              std::string::npos)
        << xml.Elements();
    EXPECT_EQ(xml.Elements().find("not well-formed"), std::string::npos) << xml.Elements();
    EXPECT_EQ(xml.Reports(), "");

    TreePage unclosed(kElementTypeXHTML);
    unclosed.load.mDocument.mServedAsXHTML = true;
    unclosed.Parse(std::string(kXHTMLProlog) + "<body><p>a<p>b</p></body>");
    EXPECT_EQ(unclosed.Reports(), "17 31 p 0\n");
    EXPECT_NE(unclosed.Elements().find("not well-formed"), std::string::npos) << unclosed.Elements();
}

// Blocks in inline elements: however the nesting corrections carry the inline element around
// the blocks, the words stay in the order of the markup, and a link's words stay in the link.
TEST(TreeBuilderPlacement, BlocksInInlineElementsKeepTheWordsInOrderAndInTheirLink) {
    struct WordsCase {
        const char* markup;
        const char* words;  // every word, in tree order; a "*" before a word: it is in a link
    };
    const WordsCase cases[] = {
        {"<span>A<div>B</div><div>C</div>D<div>E</div>F</span>G", "A B C D E F G"},
        // An inner span closing inside the outer span's correction ends only itself.
        {"<span><span>A</span><div>B</div><div>C</div><span>D</span><div>E</div><span>F</span><span>G</span></span>H",
         "A B C D E F G H"},
        {"<span>A<div>B</div><span>C<div>D</div>E</span>F<div>G</div></span>H", "A B C D E F G H"},
        // Past its first block the link goes on in a correction, which takes the next block too.
        {"<a href=x>A<div>B</div><div>C</div>D</a>E", "*A *B *C *D E"},
        {"<a name=n>A</a><div>B</div>", "A B"},
    };
    for (const WordsCase& c : cases) {
        std::string words;
        ParseWithTreeBuilder(c.markup, kTransitionalProlog, kElementTypeHTML, [&](Node* html) {
            Node* body = html ? html->GetFirstChild() : nullptr;
            while (body && body->GetTag() != kTagBody) body = body->GetNextSibling();
            ASSERT_NE(body, nullptr) << c.markup;
            NodeIterator walk(body, nullptr);
            for (Node* n = walk.GetNext(); n; n = walk.GetNext()) {
                if (!n->IsTextNode()) continue;
                auto* text = static_cast<NodeText*>(n);
                std::string word;
                for (long i = 0; i < text->GetLength(); ++i)
                    if (text->GetText()[i] > ' ') word.push_back(char(text->GetText()[i]));
                if (word.empty()) continue;
                bool inLink = false;
                for (Node* up = n; up && !inLink; up = up->GetRealParent()) inLink = up->IsLink();
                if (!words.empty()) words += ' ';
                words += (inLink ? "*" : "") + word;
            }
        });
        EXPECT_EQ(words, c.words) << c.markup;
    }
}
