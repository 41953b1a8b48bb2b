// The head elements that pass document-wide information to their document: style, link,
// meta, base and title.

#include "document/tree/ElementDocument.h"
#include "document/tree/MetaRefresh.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeBase.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/NodeLink.h"
#include "document/tree/NodeMeta.h"
#include "document/tree/NodeStyle.h"
#include "document/tree/NodeText.h"
#include "document/tree/NodeTitle.h"
#include "document/tree/TreeDocument.h"
#include "document/tree/TreeServices.h"
#include "document/tree/parser/ElementList.h"
#include "foundation/AsciiCase.h"
#include "foundation/UnicodeText.h"
#include "foundation/settings/Preferences.h"
#include "net/url/MIMEType.h"

#include <cstdlib>
#include <memory>
#include <string>

ElementDocument::~ElementDocument() = default;

// Null when the node is null, has no document, or its document has no element document. The
// methods below test for it before they touch the document.
ElementDocument* ElementDocumentOf(Node* node) {
    TreeDocument* document = node ? node->GetDocument() : nullptr;
    return document ? document->GetElementDocument() : nullptr;
}

namespace {

// Null both when the attribute is absent and when it hands back no value, so callers need one test
// for the two cases.
const UniChar* ValueOf(Node* element, int16_t id) {
    NodeAttr* attribute = element->GetAttribute(id);
    const UniChar* value = nullptr;
    if (attribute) attribute->GetValue(&value);
    return value;
}

bool IsEmpty(const UniChar* text) { return !text || !*text; }

// The attribute's value as a URL resolved against the document; null when absent or empty.
const char* URLOf(Node* element, int16_t id) {
    NodeAttr* attribute = element->GetAttribute(id);
    const char* url = nullptr;
    if (!attribute || !attribute->GetValue(&url, nullptr, true, nullptr) || !url || !*url) return nullptr;
    return url;
}

// Latin-1 text (units above 0xFF become "?").
std::string Latin1(const UniChar* text) {
    if (!text) return {};
    // The converted buffer is released with free, so its bytes are copied into the string first.
    // Null text and a null result both give an empty string.
    char* bytes = UnicodeText::UnicodeToCString(text, -1);
    std::string out = bytes ? bytes : "";
    std::free(bytes);
    return out;
}

// The text of an element's content: its first CDATA child with where that text started, or,
// where the content came as plain text (a tree built by a script or from XML), its first text
// child without a position.
struct Content {
    NodeText* text = nullptr;
    long column = 0;
    long line = 0;
};

Content FirstTextContent(Node* element) {
    Content content;
    for (Node* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (child->GetNodeType() == kNodeTypeCDATA) {
            auto* cdata = static_cast<NodeCDATA*>(child);
            return {cdata, cdata->mColumn, cdata->mLine};
        }
        if (child->GetNodeType() == kNodeTypeText && !content.text) content.text = static_cast<NodeText*>(child);
    }
    return content;
}

// Compares the whole value, not one word in a list: "shortcut icon" has to be asked for as such,
// and "icon next" matches neither "icon" nor "next". Null text matches nothing.
bool IsWord(const UniChar* text, const char* word) {
    return text && UnicodeText::UniCharStringICompare(word, text) == 0;
}

}  // namespace

// ---- style ----

void NodeStyle::FinishRenderLayoutProperties() {
    NodeElement::FinishRenderLayoutProperties();
    ElementDocument* document = ElementDocumentOf(this);
    if (!document) return;
    int16_t media = kMediaAll;
    // The value is set again on failure so that nothing a failed read left in it counts: a style
    // element without a readable media attribute applies to all media.
    if (NodeAttr* attribute = GetAttribute(int16_t(kAttrMedia)); !attribute || !attribute->GetMediaValue(media))
        media = kMediaAll;
    const UniChar* type = ValueOf(this, kAttrType);
    // The document's default type stands in for a missing one. If that is empty too, the type test
    // is skipped and the content is taken as CSS.
    if (IsEmpty(type)) type = document->GetDefaultStyleSheetType();
    bool script = false;
    if (!IsEmpty(type)) {
        const std::string narrow = Latin1(type);
        // A JavaScript type makes the content a script instead of a sheet; a type that is neither
        // JavaScript nor CSS drops the element altogether.
        if (MIMEType::IsJavaScript(narrow.c_str()))
            script = true;
        else if (!MIMEType::IsCSS(narrow.c_str()))
            return;
    }
    // The text is read from the children, so they must be in the tree before this runs. An element
    // without text adds nothing.
    const Content content = FirstTextContent(this);
    if (!content.text) return;
    if (script) {
        document->AddJavaScript(content.text->GetText(), content.text->GetLength(), content.column, content.line, 1,
                                nullptr, nullptr, nullptr, false);
        return;
    }
    TreeDocument* tree = GetDocument();
    document->AddStyleSheet(content.text->GetText(), content.text->GetLength(), media,
                            tree ? tree->GetBaseURL() : nullptr, content.column, content.line, this);
    // Once there is a body, elements may already have been styled without this sheet, so the
    // styles have to be worked out again. Before that no reflow is asked for.
    if (document->GetBodyNode()) document->ReflowCSS(false);
}

// ---- link ----

void NodeLink::SetDisabled(bool disabled) {
    NodeElement::SetDisabled(disabled);
    // The link names its sheet by itself: it is the same node that was handed to AddStyleSheet at
    // registration.
    if (ElementDocument* document = ElementDocumentOf(this)) {
        document->StyleSheetChanged();
        document->DisableStyleSheet(disabled, this);
    }
}

// Registers the link with its document once; mRegistered keeps a later call from adding the same
// sheet, icon or feed again. It is set only after a URL was found, so a link without href or src
// is tried again at the next call. Relations other than style sheets are dealt with first and
// return; the rest of the method is for sheets.
void NodeLink::GetHTMLLayoutProperties() {
    NodeElement::GetHTMLLayoutProperties();
    ElementDocument* document = ElementDocumentOf(this);
    if (!document || mRegistered) return;
    const char* url = URLOf(this, kAttrHref);
    if (!url) url = URLOf(this, kAttrSrc);
    if (!url) return;
    mRegistered = true;

    const UniChar* relation = nullptr;
    int8_t direction = 0;
    int16_t relationID = 0;
    // rel is preferred and rev is read only without it. The direction is -1 for rel and 1 for rev;
    // with neither it stays 0, the relation null and its ID 0.
    if (NodeAttr* rel = GetAttribute(int16_t(kAttrRel))) {
        rel->GetValue(&relation);
        direction = -1;
        relationID = rel->GetValueID();
    } else if (NodeAttr* rev = GetAttribute(int16_t(kAttrRev))) {
        rev->GetValue(&relation);
        direction = 1;
        relationID = rev->GetValueID();
    }
    const bool xmlStylesheet = mTag == kTagXmlStylesheet;
    static const UniChar kStylesheet[] = {'s', 't', 'y', 'l', 'e', 's', 'h', 'e', 'e', 't', 0};
    static const UniChar kAlternate[] = {'a', 'l', 't', 'e', 'r', 'n', 'a', 't', 'e', 0};
    // Words are looked for inside the relation, so rel="alternate stylesheet" is a sheet here and
    // an alternate one below. The xml-stylesheet tag is a sheet whatever its relation says.
    const bool sheet = xmlStylesheet || (relation && UnicodeText::ContainsWord(relation, kStylesheet, 0, true));
    const UniChar* title = ValueOf(this, kAttrTitle);

    if (!sheet) {
        if (IsWord(relation, "fontdef")) {
            document->AddPFRFont(url);
        } else if (IsWord(relation, "favicon") || IsWord(relation, "icon") || IsWord(relation, "shortcut icon")) {
            document->SetFavIcon(url);
        } else if (IsWord(relation, "prefetch")) {
            document->PrefetchAdd(url, true);
        } else {
            // Unlike "prefetch", "next" does not end here: the URL is prefetched and then also
            // recorded below as a feed or a standard link.
            if (IsWord(relation, "next")) document->PrefetchAdd(url, true);
            // Without a title the relation text serves as the name; it can be null when the link
            // has neither rel nor rev.
            const UniChar* name = IsEmpty(title) ? relation : title;
            const UniChar* type = ValueOf(this, kAttrType);
            if (type && (UnicodeText::UniCharStringCompare("application/rss+xml", type) == 0 ||
                         UnicodeText::UniCharStringCompare("application/atom+xml", type) == 0)) {
                document->AddRSSFeed(url, name);
            } else {
                document->AddStdLink(relationID, url, name, direction);
            }
        }
        return;
    }

    bool alternate = relation && UnicodeText::ContainsWord(relation, kAlternate, 0, true);
    // The word in the relation decides first. Only an xml-stylesheet without it is asked for its
    // alternate attribute, and a value that cannot be read leaves the sheet a normal one.
    if (xmlStylesheet && !alternate) {
        if (NodeAttr* attribute = GetAttribute(int16_t(kAttrAlternate))) {
            bool flag = false;
            if (attribute->GetValue(flag)) alternate = flag;
        }
    }
    const UniChar* type = ValueOf(this, kAttrType);
    if (IsEmpty(type)) type = document->GetDefaultStyleSheetType();
    // A sheet of another type is left out for good, since mRegistered is already set. When the
    // link and the document both name no type, it is taken as CSS.
    if (!IsEmpty(type) && !MIMEType::IsCSS(Latin1(type).c_str())) return;
    int16_t media = 0;
    NodeAttr* mediaAttribute = GetAttribute(int16_t(kAttrMedia));
    // Without a readable media attribute a linked sheet is for the screen, or for print while
    // printing, unless the preference ignores printer sheets. A style element in the same case
    // gets all media.
    if (!mediaAttribute || !mediaAttribute->GetMediaValue(media))
        media = document->IsPrinting() && !Preferences::sPrintIgnorePrinterStyleSheet ? kMediaPrint : kMediaScreen;
    // The media value is a set of bits, and only a sheet whose set includes the screen passes its
    // title on.
    const UniChar* sheetTitle = (media & kMediaScreen) && !IsEmpty(title) ? title : nullptr;
    document->AddStyleSheet(url, media, this, alternate, sheetTitle);
    // An alternate sheet is added without a new reflow, even when the body is already there.
    if (!alternate && document->GetBodyNode()) document->ReflowCSS(false);
}

// ---- meta ----

void NodeMeta::GetHTMLLayoutProperties() {
    NodeElement::GetHTMLLayoutProperties();
    ElementDocument* document = ElementDocumentOf(this);
    // Applied once, so a repeated call does not set the cookie or the refresh again. A meta
    // element without a document is not marked and can still be applied later.
    if (!document || mApplied) return;
    mApplied = true;

    enum Header { kSetCookie, kRefresh, kContentType, kContentStyleType, kDefaultStyle, kLink, kNone };
    // The order must be that of the enum, because the index found is cast to Header. kNone doubles
    // as the number of names, so it has to stay last.
    static const char* const kHeaders[] = {"set-cookie",         "refresh",       "content-type",
                                           "content-style-type", "default-style", "link"};
    Header header = kNone;
    if (const UniChar* equiv = ValueOf(this, kAttrHttpEquiv)) {
        for (int i = 0; i < kNone && header == kNone; ++i) {
            const long n = long(std::char_traits<char>::length(kHeaders[i]));
            // Only the first n characters are compared, so "refresh " with a space behind it still
            // matches. The length test rules out shorter values first.
            if (UnicodeText::UniCharStringLength(equiv) >= n &&
                UnicodeText::UniCharStringNICompare(kHeaders[i], equiv, n) == 0)
                header = Header(i);
        }
    }
    const UniChar* content = header == kNone ? nullptr : ValueOf(this, kAttrContent);
    if (content) {
        switch (header) {
            case kSetCookie: document->SetCookie(Latin1(content).c_str()); break;
            case kRefresh: {
                // An address in the url attribute, or else in href, takes precedence over the one
                // written inside the content.
                const char* url = URLOf(this, kAttrUrl);
                if (!url) url = URLOf(this, kAttrHref);
                // The target is the url attribute's, else the content's own URL part.
                std::string target;
                if (url) {
                    target = url;
                } else if (const MetaRefresh refresh = MetaRefresh::Parse(content); refresh.HasURL()) {
                    TreeDocument* tree = GetDocument();
                    // The length leaves out the terminator: "next.html" is stored as 10 units and
                    // passed as 9. Resolving first lets the test below see the full address; if
                    // that gives nothing, the text as written is tested instead.
                    target =
                        GetTreeServices().ResolveURL(tree ? tree->GetBaseURL() : nullptr, refresh.url.data(),
                                                     long(refresh.url.size()) - 1, tree ? tree->GetCharset() : nullptr);
                    if (target.empty()) target = Latin1(refresh.url.data());
                }
                // The page's origin decides: a data: frame of a remote page is a remote page.
                TreeDocument* page = GetDocument();
                const char* from = page != nullptr ? page->GetPageURL() : nullptr;
                if (from == nullptr) from = document->GetURL();
                // Without a target the refresh names no other address, so there is nothing to
                // test. The document gets the content unparsed, and url is null when the target
                // came from the content.
                if (target.empty() || MayRefreshTo(from, target.c_str())) document->SetHTTPRefresh(content, url);
                break;
            }
            case kContentType: {
                document->SetContentType(Latin1(content).c_str(), 1);
                // The charset attribute wins over the content. In "text/html; charset=utf-8" the
                // word is found at 11, and 8 characters further "utf-8" begins; it ends at the
                // first space, separator or quote, or with the text.
                std::string charset = Latin1(ValueOf(this, kAttrCharset));
                if (charset.empty()) {
                    const long at = UnicodeText::Contains(content, "charset=", true);
                    if (at >= 0) {
                        const std::string rest = Latin1(content + at + 8);
                        charset = rest.substr(0, rest.find_first_of(" \t\r\n;,\"'"));
                    }
                }
                if (!charset.empty()) document->SetCharset(charset.c_str(), 1);
                break;
            }
            case kContentStyleType: document->SetDefaultStyleSheetType(content); break;
            case kDefaultStyle: document->SetDefaultStyleSheet(content, true); break;
            case kLink: document->SetLinkHeader(content, this); break;
            case kNone: break;
        }
    }
    // This stands outside the header handling, so an element without http-equiv gets here too. It
    // has an effect only in kiosk mode.
    const UniChar* name = ValueOf(this, kAttrName);
    if (name && UnicodeText::UniCharStringCompare("TolmKioskRoot", name) == 0 && document->IsKioskMode())
        document->SetKioskRootPage();
}

// ---- base ----

void NodeBase::GetHTMLLayoutProperties() {
    NodeElement::GetHTMLLayoutProperties();
    ElementDocument* document = ElementDocumentOf(this);
    if (!document || mApplied) return;
    mApplied = true;

    const char* url = nullptr;
    if (NodeAttr* href = GetAttribute(int16_t(kAttrHref)); href && !IsEmpty(href->GetSourceValue())) {
        bool taken = false;
        // The walk starts at the top of the tree and stops at this element, so only base elements
        // earlier in document order are asked.
        Node* top = this;
        while (top->GetParent()) top = top->GetParent();
        NodeIterator walk(top, nullptr);
        for (Node* n = top; n && n != this && !taken; n = walk.GetNext()) {
            // What counts is whether an earlier element really supplied the address. One whose
            // href was empty or refused leaves the place to the next.
            if (n->IsElement() && n->GetTag() == kTagBase) taken = static_cast<NodeBase*>(n)->GaveBaseURL();
        }
        const char* resolved = nullptr;
        if (!taken && href->GetValue(&resolved, nullptr, true, nullptr) && resolved && *resolved) {
            // A script or data: address never becomes the base. mGaveBaseURL then stays false, so
            // a later base element can still supply one.
            const bool refused = URLHasScheme(resolved, "javascript:") || URLHasScheme(resolved, "data:");
            if (!refused) {
                url = resolved;
                mGaveBaseURL = true;
            }
        }
    }
    const UniChar* target = ValueOf(this, kAttrTarget);
    // The target is independent of the address: it is passed on even when the URL is null because
    // an earlier element gave it or it was refused.
    if (url || target) document->SetBaseURL(url, target);
}

// ---- title ----

std::vector<UniChar> NodeTitle::CollapseWhiteSpace(const UniChar* text, long length) {
    std::vector<UniChar> out;
    long i = 0;
    while (i < length && IsHTMLSpace(text[i])) ++i;
    for (; i < length; ++i) {
        // A run of white space keeps its first character as it is: "  A \n B" becomes "A B", while
        // "A\n B" keeps the line break between the letters. A run at the end also leaves one
        // character.
        if (IsHTMLSpace(text[i]) && !out.empty() && IsHTMLSpace(out.back())) continue;
        out.push_back(text[i]);
    }
    // The terminator is added even for empty text, so data() is always a valid string and the
    // caller can pass -1 as its length.
    out.push_back(0);
    return out;
}

void NodeTitle::FinishRenderLayoutProperties() {
    NodeElement::FinishRenderLayoutProperties();
    ElementDocument* document = ElementDocumentOf(this);
    if (!document) return;
    // Each ancestor must be a head tag or the parentless top, and none may be a fragment. A title
    // element inside other content therefore does not change the document's title.
    for (Node* up = GetParent(); up; up = up->GetParent()) {
        if (up->GetNodeType() == kNodeTypeFragment) return;
        if (!up->IsRootElement(false) && !ElementList::IsHeadTag(up->GetTag())) return;
    }
    NodeText* text = nullptr;
    for (Node* child = GetFirstChild(); child && !text; child = child->GetNextSibling()) {
        if (child->GetNodeType() == kNodeTypeText) text = static_cast<NodeText*>(child);
    }
    if (!text || !text->GetText()) {
        // A title element without text clears the title rather than leaving the former one.
        document->SetTitle(nullptr, 0);
        return;
    }
    const std::vector<UniChar> title = CollapseWhiteSpace(text->GetText(), text->GetLength());
    document->SetTitle(title.data(), -1);
}
