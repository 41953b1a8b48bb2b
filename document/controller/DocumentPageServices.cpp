// What the user asks of a page as a whole: the source of the file an error report's message
// came from, and the list of the page's links.

#include "document/controller/Document.h"

#include <cstring>
#include <memory>
#include "document/controller/DocumentServices.h"
#include "document/controller/InternalHTML.h"
#include "document/tree/Node.h"
#include "foundation/UnicodeList.h"
#include "foundation/UnicodeText.h"
#include "net/url/CURL.h"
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

namespace {

constexpr long kLinkTextLength = 50;

// Links in document order, without looking inside a link for more.
void CollectLinks(Node* node, UnicodeList& list) {
    for (Node* child = node->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
        if (!child->IsElement()) continue;
        if (!child->IsLink()) {
            CollectLinks(child, list);
            continue;
        }
        const char* url = child->GetLinkURL(nullptr, nullptr, nullptr);
        if (url == nullptr || *url == 0) continue;
        std::u16string text;
        if (UniChar* raw = child->GetText(kLinkTextLength)) {
            // Runs of white space (the source's line ends) read as one space.
            for (const UniChar* c = raw; *c != 0; ++c) {
                const bool space = *c == u' ' || *c == u'\n' || *c == u'\r' || *c == u'\t' || *c == 0xA0;
                if (space && (text.empty() || text.back() == u' ')) continue;
                text.push_back(space ? u' ' : char16_t(*c));
            }
            UnicodeText::FreeUniCharString(raw);
        }
        while (!text.empty() && text.back() == u' ') text.pop_back();
        const std::string address(url);
        if (text.empty())
            list.Add(address.c_str());
        else
            list.Add(reinterpret_cast<const UniChar*>(text.c_str()), long(text.size()));
        list.Add(address.c_str());
    }
}

void CollectPageLinks(Document& document, UnicodeList& list) {
    document.LinkManagerGetLinks(list);
    for (Document* child : document.GetChildDocuments()) CollectPageLinks(*child, list);
}

}  // namespace

void Document::LinkManagerGetLinks(UnicodeList& list) {
    const std::u16string title = GetTitle();
    list.Add(reinterpret_cast<const UniChar*>(title.c_str()), long(title.size()));
    list.Add("-");
    if (Node* root = GetBodyNode() != nullptr ? GetBodyNode() : mRoot) CollectLinks(root, list);
}

void Document::OpenLinkManager() {
    UnicodeList links;
    CollectPageLinks(*this, links);
    CURL page("about:blank");
    if (!InternalHTML::LinkList(links, page)) return;
    (void)GetDocumentServices().OpenBrowserWindow(page, nullptr, nullptr, true, false, false);
}
