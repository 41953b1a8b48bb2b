// End tags: which open element an end tag closes, what it reports, and where content goes
// after it. Real markup through the real parser and tree construction.

#include "document/tree/NodeIterator.h"
#include "foundation/UnicodeText.h"
#include "document/tree/forms/NodeForm.h"
#include "tests/tree/TreeBuilderCases.h"

#include <gtest/gtest.h>

TEST(TreeBuilderEndTag, UnmatchedEndTagsAreReportedAndPAndBrStillBreakTheLine) {
    const Case cases[] = {
        {"<div></p>x</div>", "<body>\n  <div>\n    <br>\n    \"x\"\n", "33 p"},
        {"<p>a<br></br>b", "<body>\n  <p>\n    \"a\"\n    <br>\n    <br>\n    \"b\"\n", "33 br"},
        // An inline end tag does not close across a block.
        {"<b>x<div>y</b>z</div>", "<body>\n  <b>\n    \"x\"\n  <div>\n    \"yz\"\n", "31 b; 33 b"},
        {"<select><option>a</b></select>", "<body>\n  <select>\n    <option>\n      \"a\"\n", "33 b"},
        // A name no start tag used is ignored; a custom one is reported outside XML.
        {"<p>a</nonesuch>b", "<body>\n  <p>\n    \"ab\"\n", ""},
    };
    Check(cases, std::size(cases));

    // A custom end tag (its start tag made the name known) is reported outside XML.
    const TreeBuilderResult custom = ParseWithTreeBuilder("<p>a<custom>b</custom>c");
    EXPECT_EQ(custom.body, "<body>\n  <p>\n    \"abc\"\n");
    const std::string id = std::to_string(kTagStaticEnd + 1);
    EXPECT_NE(custom.errors.find("36 " + id + "; 33 " + id), std::string::npos) << custom.errors;
}

TEST(TreeBuilderEndTag, EndTagsCloseTheElementsLeftOpenInside) {
    const Case cases[] = {
        // Any heading end tag closes the open heading.
        {"<h1>a</h2>b", "<body>\n  <h1>\n    \"a\"\n  \"b\"\n", "31 h1"},
        // End tags the vocabulary lets HTML leave out are not reported.
        {"<table><tr><td>x</table>y",
         "<body>\n  <table>\n    <tbody>\n      <tr>\n        <td>\n          \"x\"\n  \"y\"\n", ""},
        {"<div><span><b>x</div>y", "<body>\n  <div>\n    <span>\n      <b>\n        \"x\"\n  \"y\"\n", "31 b; 31 span"},
        // An a end tag closes every anchor nested where it stands.
        {"<a href=1><ins></ins><a href=2><b>x</a>y",
         "<body>\n  <a href=\"1\">\n    <ins>\n    <a href=\"2\">\n      <b>\n        \"x\"\n  \"y\"\n", "31 b"},
        // The table made up for a row group may be closed across.
        {"<div><thead></div>x", "<body>\n  <div>\n    <table>\n      <thead>\n  \"x\"\n", "29 table; 31 table"},
    };
    Check(cases, std::size(cases));
}

TEST(TreeBuilderEndTag, TheInsertionPointLeavesTheLevelsRepairsMade) {
    const Case cases[] = {
        // Past the anonymous row and table around a cell: what follows is not put in them.
        {"<span style=\"display:table-cell\">x</span>y",
         "<body>\n  <#anonymous table>\n    <#anonymous table-row>\n      <span style=\"display:table-cell\">\n"
         "        \"x\"\n  \"y\"\n",
         ""},
        // Block content ends an open anchor: a later one is not nested in it (no report 30).
        {"<a name=1>x<div>y</div><a name=2>z",
         "<body>\n  <a name=\"1\">\n    \"x\"\n  <div>\n    \"y\"\n  <a name=\"2\">\n    \"z\"\n", "31 a"},
    };
    Check(cases, std::size(cases));
}

TEST(TreeBuilderEndTag, BodyAndHtmlEndTagsNeverMoveTheInsertionPoint) {
    const Case cases[] = {
        {"<p>a</body><p>b", "<body>\n  <p>\n    \"a\"\n  <p>\n    \"b\"\n", ""},
        {"<p>a</html><p>b", "<body>\n  <p>\n    \"a\"\n  <p>\n    \"b\"\n", ""},
        {"<div><div>x</body>y", "<body>\n  <div>\n    <div>\n      \"xy\"\n", "31 div; 31 div"},
        // More than three left open: reported, and nothing closes.
        {"<div><div><div><div>x</body>y", "<body>\n  <div>\n    <div>\n      <div>\n        <div>\n          \"xy\"\n",
         "31 div; 31 div; 31 div; 31 div; 33 body"},
    };
    Check(cases, std::size(cases));
}

TEST(TreeBuilderEndTag, SkippedContentEndsAtItsEndTag) {
    const Case cases[] = {
        // A title in the body is dropped with its text and end tag.
        {"<p>a<title>x</title>b", "<body>\n  <p>\n    \"ab\"\n", "27 title"},
        // The skipping ends at any end tag, which is consumed.
        {"<p>a<title>x</p>b", "<body>\n  <p>\n    \"ab\"\n", "27 title"},
        {"<noscript><p>n</p></noscript><p>y", "<body>\n  <p>\n    \"y\"\n", ""},
        // noembed and noframes end tags are ignored where they close nothing.
        {"<p>a</noembed></noframes>b", "<body>\n  <p>\n    \"ab\"\n", ""},
    };
    Check(cases, std::size(cases));
}

TEST(TreeBuilderEndTag, XHTMLRulesReportEveryElementLeftOpen) {
    const Case cases[] = {
        {"<p>a<br></br>b</p>", "<body>\n  <p>\n    \"a\"\n    <br>\n    \"b\"\n", ""},
        {"<p>a<br>b</p>", "<body>\n  <p>\n    \"a\"\n    <br>\n    \"b\"\n", "31 br"},
        {"<p>a<p>b</p>", "<body>\n  <p>\n    \"a\"\n  <p>\n    \"b\"\n", "31 p"},
        {"<ul><li>a<li>b</li></ul>", "<body>\n  <ul>\n    <li>\n      \"a\"\n    <li>\n      \"b\"\n", "31 li"},
        // Cells and rows are reported at the table end tag; a row group never is.
        {"<table><tr><td>x</table>", "<body>\n  <table>\n    <tbody>\n      <tr>\n        <td>\n          \"x\"\n",
         "31 td; 31 tr"},
    };
    Check(cases, std::size(cases), kXHTMLProlog, kElementTypeXHTML);
}

TEST(TreeBuilderEndTag, AFormEndTagDoesNotCloseAcrossABlock) {
    auto firstForm = [](Node* html) -> NodeForm* {
        NodeIterator it(html, nullptr);
        for (Node* n = it.GetCurrent(); n; n = it.GetNext()) {
            if (n->GetTag() == kTagForm) return dynamic_cast<NodeForm*>(n);
        }
        return nullptr;
    };
    bool hadEndTag = false;
    const TreeBuilderResult closed =
        ParseWithTreeBuilder("<form><input name=a></form><input name=b>", kTransitionalProlog, kElementTypeHTML,
                             [&](Node* html) { hadEndTag = firstForm(html) && firstForm(html)->HadEndTag(); });
    EXPECT_EQ(closed.body, "<body>\n  <form>\n    <input name=\"a\">\n  <input name=\"b\">\n");
    EXPECT_EQ(closed.errors, "");
    EXPECT_TRUE(hadEndTag);

    // Inside a div the end tag closes nothing and reports nothing (the form is open); the
    // form is forgotten, so later forms are not nested in it.
    hadEndTag = true;
    const TreeBuilderResult across = ParseWithTreeBuilder(
        "<form><div><input name=a></form><input name=b><form><input name=c></form></div>", kTransitionalProlog,
        kElementTypeHTML, [&](Node* html) { hadEndTag = firstForm(html) && firstForm(html)->HadEndTag(); });
    EXPECT_EQ(across.body,
              "<body>\n  <form>\n    <div>\n      <input name=\"a\">\n      <input name=\"b\">\n      <form>\n"
              "        <input name=\"c\">\n");
    EXPECT_EQ(across.errors, "");
    EXPECT_FALSE(hadEndTag);
}

TEST(TreeBuilderEndTag, ClosedFontsFreeTheirPlaceInTheFontCount) {
    std::string markup;
    for (int i = 0; i < 16; ++i) markup += "<font>";
    for (int i = 0; i < 16; ++i) markup += "</font>";
    for (int i = 0; i < 17; ++i) markup += "<font>";
    markup += "x";
    const TreeBuilderResult result = ParseWithTreeBuilder(markup);
    long fonts = 0;
    for (size_t at = result.body.find("<font>"); at != std::string::npos; at = result.body.find("<font>", at + 1))
        ++fonts;
    EXPECT_EQ(fonts, 32);  // the seventeenth nested one is dropped, without a report
    EXPECT_EQ(result.errors, "");
}

TEST(TreeBuilderEndTag, AtMostSixteenElementsLeftOpenAreReported) {
    std::string markup = "<div>";
    for (int i = 0; i < 20; ++i) markup += "<span>";
    markup += "x</div>y";
    const TreeBuilderResult result = ParseWithTreeBuilder(markup);
    std::string expected;
    for (int i = 0; i < 16; ++i) expected += i ? "; 31 span" : "31 span";
    EXPECT_EQ(result.errors, expected);
    // All twenty are closed all the same: the text after the div is not in a span.
    EXPECT_NE(result.body.find("\n  \"y\"\n"), std::string::npos) << result.body;
}

TEST(TreeBuilderEndTag, InAFragmentTheClimbsStopAtTheFragment) {
    // Inner markup: the fragment stands for the body, and nothing above it may be closed.
    FakeTreeServices services;
    FakeParserDocument document;
    UnicodeText text(false);
    text.SetInputEncoding("utf-8");
    text.StartConverting();
    const std::string markup = "<li>a<li>b</ul>c</p>d<b>e<td>f";
    text.AddData(markup.data(), long(markup.size()));
    text.DataFinished();
    ElementList vocabulary(1);
    Node* root = nullptr;
    Parser parser(&document, &document, &text, &vocabulary, nullptr, 1, 0, &root, 0);
    parser.NewData();
    ASSERT_TRUE(parser.IsFinished());
    EXPECT_EQ(WithoutInlineContainers(DumpTree(root, &vocabulary)),
              "#fragment\n  <li>\n    \"a\"\n  <li>\n    \"b\"\n  \"cd\"\n  <b>\n    \"e\"\n  <td>\n    \"f\"\n");
    std::string codes;
    for (const FakeParserDocument::Report& r : document.mReportRecords) codes += std::to_string(r.code) + " ";
    EXPECT_EQ(codes, "31 ");  // the b the cell's climb passed; the end tags close nothing and say nothing
}

TEST(TreeBuilderEndTag, ClosingTablesAndControlsTakesThemOffTheDocumentsCount) {
    TreePage closed;
    closed.Parse(std::string(kTransitionalProlog) +
                 "<table><tr><td><select><option>a</select><textarea>x</textarea><button>b</button></table>");
    EXPECT_EQ(closed.load.mDocument.mOpenTablesAndControls, 0);

    // A table weighs 1, a control 4; what is still open stays counted.
    TreePage open;
    open.Parse(std::string(kTransitionalProlog) + "<table><tr><td><select><option>a");
    EXPECT_EQ(open.load.mDocument.mOpenTablesAndControls, 5);
}
