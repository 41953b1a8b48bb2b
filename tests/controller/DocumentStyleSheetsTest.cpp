// The document's style sheets: loaded sheets applied in request order, imports before their
// importer, titled and alternate sheets, Link headers and the user's choice.

#include "document/controller/DocumentMessages.h"
#include "document/style/CSS2Parser.h"
#include "document/style/StyleSheet.h"
#include "document/tree/NodeLink.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "document/tree/parser/ParserMessages.h"
#include "foundation/CHandleStream.h"
#include "foundation/settings/Preferences.h"
#include "net/load/ExternalFileLoader.h"
#include "tests/controller/DocumentTestSupport.h"

#include <memory>
#include <vector>

namespace {

// The answer of the external load number `index` of the current batch.
void Answer(Document& page, long index, const char* url, const std::string& css) {
    CHandleStream data;
    data.WriteData(css.data(), SInt64(css.size()));
    ExternalFileFinished finished;
    finished.url = url;
    finished.contentType = "text/css";
    finished.data = &data;
    finished.index = index;
    page.ListenToMessage(msg_ExternalFileFinished, &finished);
}

// The page sheets' URLs in cascade order, joined by spaces.
std::string SheetURLs(Document& page) {
    std::string out;
    for (long i = 1; i <= page.CountPageStyleSheets(); ++i) {
        const char* url = page.GetPageStyleSheet(i)->GetParser()->GetURL();
        out += (out.empty() ? "" : " ") + std::string(url);
    }
    return out;
}

// Each titled sheet's title and whether it is enabled: "A+ B- -" (an untitled sheet is "").
std::string SheetStates(Document& page) {
    std::string out;
    for (long i = 1; i <= page.CountPageStyleSheets(); ++i) {
        StyleSheet* sheet = page.GetPageStyleSheet(i);
        std::string title;
        for (const UniChar* t = sheet->GetTitle(); t != nullptr && *t != 0; ++t) title.push_back(char(*t));
        out += (out.empty() ? "" : " ") + title + (sheet->IsDisabled() ? "-" : "+");
    }
    return out;
}

void AddLoaded(Document& page, const char* url, const char* title, bool alternate) {
    CHandleStream data;
    data.WriteData("p { color: red }", 16);
    const std::u16string text = U16(title != nullptr ? title : "");
    page.AddStyleSheet(&data, kCSSMediaAll, url, "utf-8", nullptr, 0, 1, nullptr, alternate,
                       title != nullptr ? AsUniChar(text) : nullptr);
}

}  // namespace

TEST_F(DocumentTest, LoadedSheetsApplyInTheOrderTheyWereAskedFor) {
    Document page(&mView, nullptr);
    CURL url("http://site.test/page.html");
    page.StartFile(&url);
    page.AddStyleSheet("a.css", kCSSMediaAll, nullptr, false, nullptr);
    page.AddStyleSheet("b.css", kCSSMediaAll, nullptr, false, nullptr);
    page.AddStyleSheet("c.css", kCSSMediaAll, nullptr, false, nullptr);
    // The second answers first, then the first: nothing applies until the batch is complete.
    Answer(page, 1, "http://site.test/b.css", "b { }");
    Answer(page, 0, "http://site.test/a.css", "a { }");
    EXPECT_EQ(page.CountPageStyleSheets(), 0);
    Answer(page, 2, "http://site.test/c.css", "c { }");
    EXPECT_EQ(SheetURLs(page), "http://site.test/a.css http://site.test/b.css http://site.test/c.css");
    page.Stop(true);
}

TEST_F(DocumentTest, ImportedSheetsComeBeforeTheirImporter) {
    Document page(&mView, nullptr);
    CURL url("http://site.test/page.html");
    page.StartFile(&url);
    const std::u16string outer = u"@import url(inner.css); @import 'outer.css'; p { color: blue }";
    page.AddStyleSheet(AsUniChar(outer), long(outer.size()), kCSSMediaAll, "http://site.test/outer.css", nullptr, 0, 1,
                       nullptr, false, nullptr);
    // outer.css importing itself is not loaded again: only inner.css was asked for.
    Answer(page, 1, "http://site.test/outer.css", "");
    EXPECT_EQ(SheetURLs(page), "http://site.test/outer.css");
    Answer(page, 0, "http://site.test/inner.css", "@import url(deeper.css); q { }");
    EXPECT_EQ(SheetURLs(page), "http://site.test/inner.css http://site.test/outer.css");
    Answer(page, 0, "http://site.test/deeper.css", "r { }");
    EXPECT_EQ(SheetURLs(page), "http://site.test/deeper.css http://site.test/inner.css http://site.test/outer.css");
    page.Stop(true);
}

TEST_F(DocumentTest, APreferredTitleAndItsAlternates) {
    Document page(&mView, nullptr);
    CURL url("http://site.test/page.html");
    page.StartFile(&url);
    AddLoaded(page, "http://site.test/base.css", nullptr, false);
    AddLoaded(page, "http://site.test/a.css", "A", false);
    AddLoaded(page, "http://site.test/b.css", "B", true);
    AddLoaded(page, "http://site.test/c.css", "C", true);
    // Every titled sheet waits for its title to be activated, when the body starts.
    EXPECT_EQ(SheetStates(page), "+ A- B- C-");
    page.ListenToMessage(msg_ParseBodyMade, nullptr);
    EXPECT_EQ(SheetStates(page), "+ A+ B- C-");
    EXPECT_EQ(page.AlternativeStyleSheetCount(), 3);
    EXPECT_EQ(page.ActivateAlternateStyleSheetIndex(), 1);

    // The user picks "B": the page is shown again with it, and its own hints give way.
    page.ActivateAlternateStyleSheet(2);
    EXPECT_EQ(SheetStates(page), "+ A- B+ C-");
    page.SetDefaultStyleSheet(page.AlternativeStyleSheetTitle(2), true);
    page.SetUserChoseStyleSheet(true);
    EXPECT_TRUE(page.DisableStyleSheet(true, nullptr));  // scripts change nothing meanwhile
    EXPECT_EQ(SheetStates(page), "+ A- B+ C-");
    page.StartFile(&url);
    const std::u16string a = u"A";
    page.SetDefaultStyleSheet(AsUniChar(a), true);
    EXPECT_EQ(ToU16String(page.GetPreferredStyleSheet()), u"B");
    EXPECT_EQ(page.AlternativeStyleSheetCount(), 0);  // the titles of the old page are gone

    // Once that page has loaded, the next one starts again from its own preferred title.
    page.OnLoad();
    CURL next("http://site.test/next.html");
    page.StartFile(&next);
    EXPECT_EQ(page.GetPreferredStyleSheet(), nullptr);
    page.Stop(true);
}

TEST_F(DocumentTest, ScriptsDisableALinkElementsSheetWithItsImports) {
    Document page(&mView, nullptr);
    CURL url("http://site.test/page.html");
    page.StartFile(&url);
    auto* link = new NodeLink(&page, kTagLink);
    CHandleStream data;
    const std::string css = "@import url(part.css); p { }";
    data.WriteData(css.data(), SInt64(css.size()));
    page.AddStyleSheet(&data, kCSSMediaAll, "http://site.test/main.css", nullptr, nullptr, 0, 1, link, false, nullptr);
    Answer(page, 0, "http://site.test/part.css", "q { }");
    ASSERT_EQ(SheetURLs(page), "http://site.test/part.css http://site.test/main.css");
    EXPECT_TRUE(page.DisableStyleSheet(true, link));
    EXPECT_EQ(SheetStates(page), "- -");
    page.SetStyleSheetMedia(kCSSMediaPrint, link);
    EXPECT_EQ(page.GetPageStyleSheet(1)->GetMedia(), kCSSMediaPrint);
    NodeLink other(&page, kTagLink);
    EXPECT_FALSE(page.DisableStyleSheet(false, &other));  // no sheet of that element
    page.Stop(true);
    delete link;
}

TEST_F(DocumentTest, BuiltInSheetsFollowTheModeAndSettings) {
    Document page(&mView, nullptr);
    EXPECT_NE(page.GetDefaultStyleSheet(), nullptr);
    page.SetDoctypeLevel(3);
    EXPECT_NE(page.GetQuirksStyleSheet(), nullptr);
    page.SetDoctypeLevel(4);
    EXPECT_EQ(page.GetQuirksStyleSheet(), nullptr);
    EXPECT_EQ(page.GetAccessKeyStyleSheet() != nullptr, Preferences::sDisplay.mAccessKeys != 0);
}

TEST_F(DocumentTest, FontSizesFollowTheViewAboveTheMinimum) {
    const UInt8 minimum = Preferences::sFontMinSize;
    Preferences::sFontMinSize = 9;
    mView.mFontSize = 12;
    mView.mScale = 1.5f;
    Document page(&mView, nullptr);
    EXPECT_EQ(page.GetFontSize(), 18.0f);
    mView.mScale = 0.5f;
    page.SetDefaultFontSize();
    EXPECT_EQ(page.GetFontSize(), 9.0f);
    Preferences::sFontMinSize = minimum;
}
