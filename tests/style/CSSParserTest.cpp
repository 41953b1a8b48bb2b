/*
 * Checks the selectors, rulesets, messages and script answers that the parser produces. Select
 * wraps a selector in a sheet of one rule, and the tests walk the result from group to chain to
 * part. Other tests parse whole sheets and compare ruleset counts, dumped declarations and error
 * summaries, whose strings are a message number, a colon and the quoted text. Pointers to
 * selectors and rulesets lead into the parsed sheet, so the sheet must outlive them.
 */
#include "document/style/CSS2Selector.h"
#include "document/tree/parser/ElementList.h"
#include "platform/toolbox/DebugOutput.h"
#include "tests/style/StyleTestSupport.h"

#include <gtest/gtest.h>

using namespace style_test;

namespace {

// The selector of the first ruleset of "<selector> { color: red }", or null when dropped.
struct ParsedSelector {
    // Keeps alive the sheet that selector points into. Returning the struct moves the pointer and
    // not the sheet, so selector stays valid.
    std::unique_ptr<ParsedSheet> sheet;
    const CSS2Selector* selector = nullptr;
};

ParsedSelector Select(const std::string& text) {
    ParsedSelector out;
    out.sheet = ParseSheet(text + " { color: red }");
    if (out.sheet->First()) out.selector = out.sheet->First()->GetSelector();
    return out;
}

// A part is everything between two combinators: "a>b" has two, "li.x#y" just one.
long CountParts(const CSS2SelectorScope* scope) {
    long n = 0;
    for (const CSS2SelectorElement* p = scope->mFirst; p; p = p->mNext) ++n;
    return n;
}

}  // namespace

TEST(CSS2Selector, ComputesSpecificityOfEachChain) {
    struct Case {
        const char* text;
        long specificity;
    };
    // An id weighs 256, a class, attribute test or pseudo-class 16, a tag or pseudo-element 1, and
    // "*" nothing. So "ul li.x#y" is 1 + 1 + 16 + 256 = 274, and sixteen ids make 4096 = 0x1000.
    // Combinators add nothing: "div > p + span ~ em" is its four tags.
    const Case cases[] = {
        {"ul li.x#y", 274},
        {"*:hover", 16},
        {"p::first-letter", 2},
        {"p", 1},
        {".x", 16},
        {"*.x", 16},
        {"a[href]", 17},
        {"p:lang(en)", 17},
        {"div > p + span ~ em", 4},
        {"li:first-child", 17},
        {"#a#b#c#d#e#f#g#h#i#j#k#l#m#n#o#p", 0x1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ParsedSelector s = Select(c.text);
        ASSERT_NE(s.selector, nullptr);
        EXPECT_EQ(s.selector->mFirst->mLast->GetSpecificity(), c.specificity);
    }
}

TEST(CSS2Selector, ClampsSpecificityBelowTheNextOriginsBand) {
    // 300 ids would weigh 76800 = 0x12C00 and climb into the 0x10000 step between origins.
    std::string ids;
    for (int i = 0; i < 300; ++i) ids += "#i" + std::to_string(i);
    const ParsedSelector s = Select(ids);
    ASSERT_NE(s.selector, nullptr);
    // The sum stops at the cap itself; it neither wraps round nor keeps a remainder.
    EXPECT_EQ(s.selector->mFirst->mLast->GetSpecificity(), CSS2SelectorElement::kMaxSpecificity);
    EXPECT_LT(CSS2SelectorElement::kMaxSpecificity, 0x10000);
    // 17 ids still outweigh a style attribute (0x1000), as 16 still tie with it.
    std::string seventeen;
    for (int i = 0; i < 17; ++i) seventeen += "#i" + std::to_string(i);
    EXPECT_EQ(Select(seventeen).selector->mFirst->mLast->GetSpecificity(), 17 * 256);
}

TEST(CSS2Selector, BuildsTheSamePartsWithOrWithoutSpaceAroundCombinators) {
    const ParsedSelector tight = Select("a>b");
    const ParsedSelector spaced = Select("a > b");
    const ParsedSelector left = Select("a >b");
    const ParsedSelector right = Select("a~ b+c");
    ASSERT_TRUE(tight.selector && spaced.selector && left.selector && right.selector);
    EXPECT_EQ(CountParts(tight.selector->mFirst), 2);
    EXPECT_EQ(tight.selector->mFirst->mLast->mRelation, CSS2SelectorElement::kChild);
    EXPECT_TRUE(tight.selector->mFirst->mLast->IsEqual(spaced.selector->mFirst->mLast));
    EXPECT_TRUE(tight.selector->mFirst->mLast->IsEqual(left.selector->mFirst->mLast));
    EXPECT_FALSE(tight.selector->mFirst->mLast->IsEqual(right.selector->mFirst->mLast));
    // The relation is stored on the right-hand part and tells how it joins the part before it: c
    // holds the "+", and b, reached through mPrevious, the "~".
    const CSS2SelectorElement* c = right.selector->mFirst->mLast;
    EXPECT_EQ(c->mRelation, CSS2SelectorElement::kAdjacent);
    EXPECT_EQ(c->mPrevious->mRelation, CSS2SelectorElement::kGeneralSibling);
    // The descendant chain "a b" differs from "a>b" only by the relation.
    EXPECT_FALSE(Select("a b").selector->mFirst->mLast->IsEqual(tight.selector->mFirst->mLast));
    // Both sheets are temporaries that live to the end of the statement, long enough for the
    // comparison. Tag and class are equal whatever their case here.
    EXPECT_TRUE(Select("P.X").selector->mFirst->mLast->IsEqual(Select("p.x").selector->mFirst->mLast));
}

TEST(CSS2Selector, DropsInvalidPartsAndGroups) {
    // 63 units, then a surrogate pair (written as its two halves) across the 64-unit limit.
    const std::string kLongQuote = "=" + std::string(62, 'x') + "\xed\xa0\xbd\xed\xb8\x80y";
    struct Case {
        const char* text;
        long chains;  // 0: the ruleset is dropped
        long parts;   // of the last chain
        std::vector<std::string> messages;
    };
    // One invalid member drops the whole group, as in "p, a::hover", and so does an empty place
    // beside a comma. A pseudo-element must end its part: "p:hover::first-line" stands, the
    // reverse order does not. In "p::before.x span" the faulty part alone goes and span remains as
    // a chain of one part; with nothing after it, the ruleset is lost. Some of these drops give no
    // message.
    const Case cases[] = {
        {"p, a::hover", 0, 0, {"10:hover"}},
        {"p::before.x span", 1, 1, {}},
        {"p::before.x", 0, 0, {}},
        {", p", 0, 0, {}},
        {"p,", 0, 0, {}},
        {"# p", 0, 0, {"11:"}},
        {"p. x", 0, 0, {"12:"}},
        {"p:nth-child", 0, 0, {"10:nth-child"}},
        {"p:lang", 1, 1, {}},
        {"h1, h2 , h3", 3, 1, {}},
        {"p:hover::first-line", 1, 1, {}},
        {"p::first-line:hover", 0, 0, {}},
        {"a[href@x]", 0, 0, {"6:href"}},
        {"=p", 0, 0, {"10:=p"}},
        // Quotes are UTF-8; a character the 64-unit limit would split is quoted whole.
        {"p:\xd1\x85\xd0\xbe\xd0\xb2\xd0\xb5\xd1\x80", 0, 0, {"10:", "10:\xd1\x85\xd0\xbe\xd0\xb2\xd0\xb5\xd1\x80"}},
        {"p:\xe6\x82\xac\xe5\x81\x9c", 0, 0, {"10:", "10:\xe6\x82\xac\xe5\x81\x9c"}},
        {kLongQuote.c_str(), 0, 0, {"10:=" + std::string(62, 'x') + "\xf0\x9f\x98\x80"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ParsedSelector s = Select(c.text);
        // A dropped ruleset leaves selector null, so the loop does not run and the count stays 0.
        long chains = 0;
        for (const CSS2SelectorScope* scope = s.selector ? s.selector->mFirst : nullptr; scope; scope = scope->mNext)
            ++chains;
        EXPECT_EQ(chains, c.chains);
        // The last chain can be counted only when there is one; rows with 0 chains give 0 parts
        // merely as a filler.
        if (s.selector && c.chains) {
            EXPECT_EQ(CountParts(s.selector->mLast), c.parts);
        }
        // Compared for dropped and kept selectors alike, so an unexpected message fails a row
        // whose chains are right.
        EXPECT_EQ(s.sheet->errors.Summary(), c.messages);
    }
    // The span chain keeps the tag and nothing of the dropped part.
    const ParsedSelector span = Select("p::before.x span");
    EXPECT_EQ(span.selector->mFirst->mFirst->mTag, span.sheet->document.GetElementList()->FindTag("span"));
}

TEST(CSS2Selector, ReadsAttributeTestsAndNamesWhole) {
    // Names and values far past any fixed buffer must arrive whole, so they match exactly.
    const std::string longClass(500, 'k');
    // The value holds slashes, a colon and a space, so it is written in quotes in the selector
    // below.
    const std::string longValue = "http://example.test/" + std::string(300, 'v') + "/x y";
    const ParsedSelector s = Select("a." + longClass + "[rel|=next][title~=a][href^=\"" + longValue + "\"][lang]");
    ASSERT_NE(s.selector, nullptr);
    const CSS2SelectorElement* part = s.selector->mFirst->mFirst;
    ASSERT_EQ(part->mClasses.size(), 1u);
    EXPECT_EQ(Narrow(part->mClasses[0].data()), longClass);
    ASSERT_EQ(part->mAttributes.size(), 4u);
    ElementList* list = s.sheet->document.GetElementList();
    EXPECT_EQ(part->mAttributes[0].attribute, list->FindAttribute("rel"));
    // The operator is kept as a number: -1 for "|=", 1 for "~=" and 2 for "^=". The tests stay in
    // the order written.
    EXPECT_EQ(part->mAttributes[0].op, -1);
    EXPECT_EQ(Narrow(part->mAttributes[0].value.data()), "next");
    EXPECT_EQ(part->mAttributes[1].op, 1);
    EXPECT_EQ(part->mAttributes[2].op, 2);
    EXPECT_EQ(Narrow(part->mAttributes[2].value.data()), longValue);
    // A bare [lang] asks for the attribute alone, which hasValue tells apart from a test against a
    // value.
    EXPECT_FALSE(part->mAttributes[3].hasValue);
    // A custom tag of a thousand letters is added to the vocabulary whole.
    const std::string longTag(1000, 't');
    const ParsedSelector custom = Select(longTag);
    ASSERT_NE(custom.selector, nullptr);
    // Equality would also hold if both sides were 0, so the next check asks for a number above it.
    EXPECT_EQ(custom.sheet->document.GetElementList()->FindTag(longTag.c_str()), custom.selector->mFirst->mFirst->mTag);
    EXPECT_GT(custom.selector->mFirst->mFirst->mTag, 0);
}

TEST(CSS2Selector, CopiesGroupsDeeply) {
    const ParsedSelector s = Select("ul > li.a, p:lang(de)");
    CSS2Selector copy(s.selector);
    EXPECT_TRUE(copy.IsValid());
    EXPECT_TRUE(copy.mFirst->mLast->IsEqual(s.selector->mFirst->mLast));
    EXPECT_TRUE(copy.mLast->mLast->IsEqual(s.selector->mLast->mLast));
    // Equal content at a different address shows that the parts were copied, not shared.
    EXPECT_NE(copy.mFirst->mLast, s.selector->mFirst->mLast);
    EXPECT_EQ(copy.mLast->mLast->mLanguage, "de");
}

TEST(CSS2Parser, ReadsRulesAroundMarkupCommentsAndRecoversFromBadRules) {
    auto sheet = ParseSheet("<!-- p { color: red } -->\n h1 { color: blue }");
    // The markup comment marks are passed over on their own, so the p rule between them counts
    // along with h1.
    EXPECT_EQ(sheet->parser->CountRulesets(), 2);
    EXPECT_TRUE(sheet->errors.messages.empty());

    auto noBraces = ParseSheet("p color: red");
    EXPECT_EQ(noBraces->parser->CountRulesets(), 0);
    // "color:" reads as a tag with an empty pseudo-class, then the braces are missing.
    EXPECT_EQ(noBraces->errors.Summary(), (std::vector<std::string>{"10:", "4:"}));

    // A stray "}" starts a selector that fails up to the next block, which is dropped with it.
    auto garbage = ParseSheet("p { color: red; ; margin: 0 } }}} h2 { x: 1 } @font-face { src: x } h1 { color: blue }");
    // The two left are p and h1: h2 goes with the stray braces, and @font-face adds no ruleset.
    // The empty declaration between the semicolons in p causes no message.
    EXPECT_EQ(garbage->parser->CountRulesets(), 2);
    EXPECT_EQ(garbage->errors.Summary(), (std::vector<std::string>{"10:}}}", "7:x"}));

    auto unclosed = ParseSheet("p { color: red /* never closed");
    ASSERT_EQ(unclosed->parser->CountRulesets(), 1);
    // The open comment swallows the rest of the text, yet the declaration before it is complete
    // and is kept.
    EXPECT_EQ(DumpRuleset(unclosed->First()), std::vector<std::string>{"color: #ff0000"});

    // The end of the sheet closes an rgb() left open too.
    auto open = ParseSheet("p { color: rgb(0, 128, 0\n");
    ASSERT_EQ(open->parser->CountRulesets(), 1);
    // 128 is 0x80, hence the middle pair of digits.
    EXPECT_EQ(DumpRuleset(open->First()), std::vector<std::string>{"color: #008000"});
}

// "@" without a name, and selectors whose class, id or attribute name is no identifier, make
// the whole statement invalid, up to the end of its block; an at-rule inside @media is skipped
// alone. The ruleset that follows survives each time.
TEST(CSS2Parser, DropsStatementsWithoutProperNames) {
    // Where red and blue rules both appear, the statement runs past the semicolon or comma and
    // takes the div block with it. "@-import" does have a proper name, so it ends at its semicolon
    // and the p right after it survives. The row with "-ident", "_x" and escapes consists of valid
    // names and keeps its own block.
    const struct {
        const char* sheet;
        int rulesets;
    } cases[] = {
        {"@ import 'x.css'; div { color: red } p { color: blue }", 1},
        {"@-1import 'x.css'; div { color: red } p { color: blue }", 1},
        {"@-import 'x.css'; p { color: blue }", 1},
        {"[1digit], div { color: red } p { color: blue }", 1},
        {".-1ident, div { color: red } p { color: blue }", 1},
        {"#-1ident, div { color: red } p { color: blue }", 1},
        {".--ident, div { color: red } p { color: blue }", 1},
        {".-ident, #_x, .-\\31 x, [\\61] { color: blue }", 1},
        {"@media all { @import 'x.css'; p { color: blue } }", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet);
        auto sheet = ParseSheet(c.sheet);
        EXPECT_EQ(sheet->parser->CountRulesets(), c.rulesets);
        ASSERT_NE(sheet->First(), nullptr);
        // The colour shows which ruleset was left; the count alone could not tell blue from red.
        EXPECT_EQ(DumpRuleset(sheet->First()), std::vector<std::string>{"color: #0000ff"});
    }
}

TEST(CSS2Parser, RecordsImportsAndMediaMasks) {
    auto sheet = ParseSheet(
        "@import url(a.css);\n@import 'b.css' print, tv;\n@charset \"x\";\n@import \"c.css\" bogus-medium;\n"
        "@media tty, bogus { p { color: red } }\n@import 'late.css';\n"
        "@media , { h1 { color: red } }\n"
        "q { color: red }\n@import 'after.css';\n");
    // All the imports arrive together in one entry, with URLs and media in matching order.
    ASSERT_EQ(sheet->document.imports.size(), 1u);
    const FakeStyleDocument::Import& imports = sheet->document.imports[0];
    // Names are resolved against the sheet's own folder. late.css still counts after an @media
    // block, whereas after.css follows the q ruleset and is left out.
    EXPECT_EQ(imports.urls,
              (std::vector<std::string>{"http://example.test/css/a.css", "http://example.test/css/b.css",
                                        "http://example.test/css/c.css", "http://example.test/css/late.css"}));
    // Media are bits that add up: print and tv give 256 + 16 = 272, and an import that names none
    // gets all nine, 511. An unknown medium adds nothing, so bogus-medium alone gives 0.
    EXPECT_EQ(imports.media, (std::vector<int16_t>{511, 272, 0, 511}));
    EXPECT_EQ(imports.owner, sheet->parser.get());
    const CSS2Ruleset* r = sheet->First();
    ASSERT_NE(r, nullptr);
    // 128 is tty; the unknown name beside it neither adds a bit nor voids the list.
    EXPECT_EQ(r->GetMedia(), 128);
    ASSERT_NE(r->mNext, nullptr);
    // The lone comma names no medium, which counts as all of them.
    EXPECT_EQ(r->mNext->GetMedia(), 511);
    EXPECT_EQ(r->mNext->mNext->GetMedia(), 511);
    EXPECT_TRUE(sheet->errors.messages.empty());

    auto bad = ParseSheet("@media screen; { p { color: red } } h1 { color: red } @import nothing;");
    EXPECT_EQ(bad->errors.Summary(), (std::vector<std::string>{"2:", "3:"}));
    // Of the two rulesets written one is left, since the @media cut short by its semicolon does
    // not open the block behind it.
    EXPECT_EQ(bad->parser->CountRulesets(), 1);
    EXPECT_TRUE(bad->document.imports.empty());
}

TEST(CSS2Parser, ReportsLinesAndColumnsFromTheTextsStart) {
    SheetOptions options;
    options.startLine = 20;
    options.startColumn = 8;
    auto sheet = ParseSheet("p { zz: 1 }\np {\r\n  yy: 1 }\r\r  xx", options);
    ASSERT_EQ(sheet->errors.messages.size(), 3u);
    const auto& m = sheet->errors.messages;
    EXPECT_EQ(m[0].line, 20);
    EXPECT_EQ(m[0].column, 4 + 8);  // no line break before: the position itself, plus the start column
    EXPECT_EQ(m[1].line, 22);
    EXPECT_EQ(m[1].column, 3);  // the third character of its line
    EXPECT_EQ(m[2].line, 24);   // a lone carriage return ends a line too
    EXPECT_EQ(m[2].number, 4);
}

TEST(CSS2Parser, ParsesStyleAttributesAsOneInlineRuleset) {
    SheetOptions options;
    options.isInline = true;
    // In a style attribute the stray brace does not end the text: width after it is still read,
    // and bogus gives the single message.
    auto sheet = ParseSheet("color: red; margin: 0 } width: 2px; bogus: 1", options);
    ASSERT_EQ(sheet->parser->CountRulesets(), 1);
    const CSS2Ruleset* r = sheet->First();
    EXPECT_TRUE(r->GetSelector()->IsInline());
    EXPECT_EQ(DumpRuleset(r).size(), 6u);  // colour, four margins, width
    ASSERT_EQ(sheet->errors.messages.size(), 1u);
    EXPECT_EQ(sheet->errors.messages[0].id, 7);  // the document's own id, without the inline bit
    // The inline sheet takes the document's base URL.
    EXPECT_STREQ(sheet->parser->GetURL(), "http://example.test/dir/page.html");
}

TEST(CSS2Parser, AnswersScriptRequestsAndCopiesForAnotherDocument) {
    FakeStyleDocument document;
    // The caller owns the selector returned, so it goes straight into a unique_ptr.
    std::unique_ptr<CSS2Selector> selector(CSS2Parser::GetSelector(&document, U16("div#main > p").data()));
    ASSERT_NE(selector, nullptr);
    // One id and two tags: 256 + 1 + 1.
    EXPECT_EQ(selector->mFirst->mLast->GetSpecificity(), 258);
    EXPECT_EQ(CSS2Parser::GetSelector(&document, U16("p::hover").data()), nullptr);

    // The answer is the head of a chain, one declaration for each side of the margin, and the
    // caller must free it with DeleteChain.
    CSS2Declaration* margin = CSS2Parser::GetDeclaration(&document, U16("margin: 1px 2px").data());
    ASSERT_NE(margin, nullptr);
    std::vector<std::string> chain;
    for (const CSS2Declaration* d = margin; d; d = d->mNext) chain.push_back(DumpDeclaration(d));
    EXPECT_EQ(chain.size(), 4u);
    CSS2Declaration::DeleteChain(margin);
    EXPECT_EQ(CSS2Parser::GetDeclaration(&document, U16("margin: x").data()), nullptr);

    auto sheet = ParseSheet("p { color: red } h1 { margin: 0 }");
    CSS2Parser copy(sheet->parser.get(), nullptr);
    EXPECT_EQ(copy.CountRulesets(), 2);
    // The copy takes an id of its own, although its rulesets dump the same as the source's.
    EXPECT_NE(copy.GetCSSID(), sheet->parser->GetCSSID());
    EXPECT_EQ(DumpRuleset(copy.GetFirstRuleset()), DumpRuleset(sheet->First()));
    copy.SetMedia(kCSSMediaPrint);
    EXPECT_EQ(copy.GetFirstRuleset()->GetMedia(), kCSSMediaPrint);
    // The media set on the copy does not reach the source, so the two hold separate rulesets.
    EXPECT_EQ(sheet->First()->GetMedia(), kCSSMediaAll);
}

TEST(CSS2Parser, ParsesNothingWithoutAVocabularyAndIsStrictWhenTheSiteSaysSo) {
    FakeStyleDocument document;
    CSS2Parser parser(&document, kCSSMediaAll, 0);
    // Taken before parsing because only the difference matters: the refusal beeps once, whatever
    // the count was.
    const unsigned long beeps = GetBeepCount();
    const std::vector<UniChar> text = U16("p { color: red }");
    // U16 ends its text with a zero unit, which the length passed here leaves out.
    parser.SetStyleSheet(text.data(), long(text.size()) - 1, false, "http://x.test/", 1, 0);
    EXPECT_EQ(parser.CountRulesets(), 0);
    EXPECT_EQ(GetBeepCount(), beeps + 1);

    // The parser takes its strictness from the document when it is constructed, so the setting has
    // to come first. Without a document it is lax.
    document.strictStyleSheets = true;
    CSS2Parser strict(&document, kCSSMediaAll, 0);
    EXPECT_FALSE(strict.GetFlags() & CSS2Parser::kFlagLax);
    CSS2Parser lax(nullptr, kCSSMediaAll, 0);
    EXPECT_TRUE(lax.GetFlags() & CSS2Parser::kFlagLax);
}

TEST(CSS2Parser, RemovesItsMessagesWhenDestroyed) {
    auto sheet = ParseSheet("p { bogus: 1 }");
    // The id is read while the parser still exists. The error list belongs to the sheet and not to
    // the parser, so the reference below stays valid after the reset.
    const long id = sheet->parser->GetCSSID();
    FakeErrorListStyle& errors = sheet->errors;
    sheet->parser.reset();
    EXPECT_EQ(errors.removed, std::vector<long>{id});
}
