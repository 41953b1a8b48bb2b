// What the user asks of a page as a whole through its error report: the source of the file a
// message came from.

#include "document/controller/Document.h"

#include <cstring>
#include <memory>
#include "document/controller/DocumentServices.h"
#include "document/style/CSS2Parser.h"
#include "document/style/StyleSheet.h"

bool Document::ShowSource(long id, short line, short column) {
    if (id == mDocumentID) return ShowDocumentSource(*this, line, column);
    // The error list knows a sheet by the low 29 bits of its parser's id.
    constexpr long kReportedBits = CSS2Parser::kInlineIDBit - 1;
    for (const std::unique_ptr<StyleSheet>& sheet : mPageSheets) {
        const CSS2Parser* parser = sheet ? sheet->GetParser() : nullptr;
        if (parser == nullptr || (parser->GetCSSID() & kReportedBits) != id) continue;
        // A style element's sheet is the page's own text: its lines are the page's.
        const char* url = parser->GetURL();
        const char* page = mURL.GetURL();
        if (url == nullptr || *url == 0 || (page != nullptr && std::strcmp(url, page) == 0))
            return ShowDocumentSource(*this, line, column);
        return ShowDocumentSource(*this, line, column, url, parser->GetText(), parser->GetTextLength());
    }
    for (Document* child : mChildren)
        if (child->ShowSource(id, line, column)) return true;
    return false;
}
