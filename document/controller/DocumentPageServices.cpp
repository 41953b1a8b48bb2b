// What the user asks of a page as a whole: the source of the file an error report's message
// came from, the list of the page's links, and the validators.

#include "document/controller/Document.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>
#include <memory>
#include "document/controller/DocumentServices.h"
#include "document/controller/InternalHTML.h"
#include "document/tree/Node.h"
#include "foundation/OnlineTools.h"
#include "foundation/UnicodeList.h"
#include "foundation/UnicodeText.h"
#include "net/url/CURL.h"
#include "platform/toolbox/PString.h"
#include "platform/toolbox/Resources.h"
#include "foundation/settings/Preferences.h"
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

namespace {

constexpr SInt16 kProgramAddresses = 130;  // string list: items 4 and 9 are the validators
constexpr SInt16 kMarkupValidatorItem = 4, kStyleValidatorItem = 9;

bool IsWebAddress(std::string_view url) {
    const auto starts = [&](std::string_view scheme) {
        if (url.size() < scheme.size()) return false;
        for (size_t i = 0; i < scheme.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
        return true;
    };
    return starts("http://") || starts("https://");
}

// An address as the value of the validator's query: without user name, password and
// fragment (none of which the validator may have), every character that would end or split
// the value escaped.
std::string QueryValue(const char* url) {
    std::string text = CURL::WithoutCredentials(url != nullptr ? url : "");
    if (const size_t hash = text.find('#'); hash != std::string::npos) text.resize(hash);
    return PercentEncode(text, ":/");
}

}  // namespace

std::string Document::ValidatorAddress(bool styleSheets) {
    const char* set = styleSheets ? Preferences::sCSSValidatorURL : Preferences::sValidatorURL;
    std::string address;
    if (set != nullptr && *set != 0) {
        address = set;
    } else {
        Str255 item{};
        GetIndString(item, kProgramAddresses, styleSheets ? kStyleValidatorItem : kMarkupValidatorItem);
        address = std::string(PStringView(item));
    }
    // The page's address goes only to a validator on the web, never to a local or script URL.
    return IsWebAddress(address) ? address : std::string();
}

void Document::CallW3CValidator() {
    const char* page = mURL.GetURL();
    const std::string markup = ValidatorAddress(false);
    if (markup.empty() || page == nullptr || !IsWebAddress(page)) return;
    std::vector<std::string> urls{markup + QueryValue(page)};
    const std::string sheets = ValidatorAddress(true);
    if (!sheets.empty()) {
        for (const std::unique_ptr<StyleSheet>& sheet : mPageSheets) {
            const CSS2Parser* parser = sheet ? sheet->GetParser() : nullptr;
            const char* url = parser != nullptr ? parser->GetURL() : nullptr;
            // A sheet read from a local file is not on the web; one written in the page (known
            // by the page's address) was not loaded at all.
            if (url == nullptr || !IsWebAddress(url) || std::strcmp(url, page) == 0) continue;
            std::string request = sheets + QueryValue(url);
            if (std::find(urls.begin() + 1, urls.end(), request) == urls.end()) urls.push_back(std::move(request));
        }
    }
    (void)GetDocumentServices().OpenWindowWithTabs(urls);
}
