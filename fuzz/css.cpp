// The style-sheet parser, and the cascade of what it parsed over a small page: the input is a
// page sheet (in quirks mode, or in standards mode when the first byte is odd), then a style
// attribute's text.

#include <string>

#include "document/style/CSS2Parser.h"
#include "fuzz/MarkupFuzz.h"

namespace {

// Elements of most kinds the selectors and properties reach: tables, lists, forms, floats,
// generated content, ids, classes, languages and attributes.
const char kStrictDoctype[] = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">";
const char kPage[] =
    "<html lang=en><head><title>t</title></head>"
    "<body class=\"a b\" id=main><div id=x class=c><p lang=fr title=\"x y\">One <em>two</em> <a href=\"#x\">three</a>"
    "<span style=\"color: red\">four</span></p><ul><li>a<li value=3>b<ol><li>c</ol></ul>"
    "<table border=1><caption>c</caption><colgroup><col span=2></colgroup><tr><th>h<td rowspan=2>d</tr>"
    "<tr><td>e</td></tr></table><form action=\"/f\"><input type=text name=q><select><option>o</select>"
    "<textarea>t</textarea></form><img src=\"i.png\" alt=alt><br><hr><pre>x  y</pre>"
    "<div style=\"float: left\">f</div><blockquote><q>q</q></blockquote></div></body></html>";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    fuzz::MarkupDocument document;
    document.mSheets.SetURL("http://fuzz.test/page.html");
    // The sheet is parsed in the page's mode: lax in quirks mode only.
    document.mSheets.SetDoctypeLevel(data[0] & 1 ? 4 : 0);
    document.mSheets.AddPageStyleSheet(text, "http://fuzz.test/site.css");
    const std::string page = (data[0] & 1 ? kStrictDoctype : "") + std::string(kPage);
    fuzz::ParseMarkup(document, page.data(), page.size(), kElementTypeHTML, "UTF-8");

    // The same text as a style attribute's.
    UniChar* wide = UnicodeText::NewUniCharStringFromUTF8(text.c_str(), long(text.size()));
    if (wide) {
        CSS2Parser parser(&document.mSheets, kCSSMediaAll, 7);
        parser.SetElementList(document.mSheets.GetElementList());
        parser.SetStyleSheet(wide, UnicodeText::UniCharStringLength(wide), true, "http://fuzz.test/page.html", 1, 0);
        UnicodeText::FreeUniCharString(wide);
    }
    return 0;
}
