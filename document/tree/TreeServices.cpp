/*
 * Supplies the base answers to the tree's requests for outside subsystems, mostly by passing them
 * on: style to GetTreeStyle, text finishing and x-height to GetTreeLayout, colours to
 * ColorDefinition, URLs to CURL, script wrappers to ZephNode. Callers reach them through
 * GetTreeServices, which follows one replaceable pointer. The layout box maker and the default
 * cascade settings are separate hooks kept beside it. Some base members of TreeDocument and
 * NodeLayoutBox are defined here too, as neutral answers that derived classes can override.
 */
#include "document/tree/TreeServices.h"

#include "document/values/ColorDefinition.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/Node.h"
#include "document/tree/NodeElement.h"
#include "zeph/host/ZephDOM.h"
#include "document/tree/TreeDocument.h"
#include "document/tree/TreeLayout.h"
#include "document/tree/TreeStyle.h"
#include "foundation/UnicodeText.h"
#include "net/url/CURL.h"

#include <cstdlib>
#include <vector>

namespace {

TreeServices gUnbuilt;
TreeServices* gServices = &gUnbuilt;
LayoutBoxMaker gLayoutBoxMaker = nullptr;
CascadeSettings* gDefaultCascadeSettings = nullptr;

}  // namespace

NodeLayoutBox::~NodeLayoutBox() = default;
int32_t NodeLayoutBox::GetLayoutID() const { return int32_t(LayoutBoxKind::kPlain); }
void NodeLayoutBox::SetInlineFlag(bool) {}
void NodeLayoutBox::ForgetLines() {}
void SetLayoutBoxMaker(LayoutBoxMaker maker) { gLayoutBoxMaker = maker; }
LayoutBoxMaker GetLayoutBoxMaker() { return gLayoutBoxMaker; }

TreeDocument::~TreeDocument() = default;

void TreeDocument::AddToNodeList(Node* node, DocumentNodeList list) {
    if (!node) return;
    // The same flag is set whichever list is named, so it cannot tell the lists apart.
    node->SetFlag(Node::kFlagInNodeList, true);
    AddNodeToList(node, list);
}
LayoutDocument* TreeDocument::GetLayoutDocument() { return nullptr; }
CascadeSettings* TreeDocument::GetCascadeSettings() { return nullptr; }

// Tries the node's document first, then the installed default. A null node, a node without a
// document and a document that answers null (as the base class does) all end at the default, which
// is null until one is set, so callers must allow for null.
CascadeSettings* GetCascadeSettings(Node* node) {
    if (node) {
        // Asked for every element styled: the document answers for itself (a cast across its
        // bases cost a tenth of styling).
        if (TreeDocument* tree = node->GetDocument())
            if (CascadeSettings* settings = tree->GetCascadeSettings()) return settings;
    }
    return gDefaultCascadeSettings;
}

void SetDefaultCascadeSettings(CascadeSettings* settings) { gDefaultCascadeSettings = settings; }
CascadeSettings* GetDefaultCascadeSettings() { return gDefaultCascadeSettings; }

std::string TreeDocument::UnicodeToZeph(const UniChar* text, long length) {
    char* narrowed = UnicodeText::UnicodeToCString(text, length);
    // The text is copied before the buffer is freed; null becomes an empty string, since building
    // a std::string from null is undefined.
    std::string out = narrowed ? narrowed : "";
    std::free(narrowed);
    return out;
}

bool TreeDocument::DefineEventHandler(Node*, int16_t, const UniChar*, long) { return true; }
TreeServices::~TreeServices() = default;

NodeLayoutBox* TreeServices::CreateLayoutBox(Node* node, LayoutBoxKind kind) {
    return gLayoutBoxMaker ? gLayoutBoxMaker(node, kind) : nullptr;
}

float TreeServices::XHeightRatio(Node* node) { return GetTreeLayout().XHeightRatio(node); }

void TreeServices::FinishTextLayout(TextLayoutObject* layout, NodeText*) {
    if (layout) GetTreeLayout().FinishTextLayout(layout);
}

ZephTypeObject* TreeServices::CreateDOMElement(ZephTypeObject** cache, Zeph* engine, int32_t nodeReference,
                                               int32_t domType) {
    if (cache == nullptr) return nullptr;
    // A filled cache is returned as it stands, even with a null engine, so the reference and type
    // count only on the call that fills it.
    if (*cache == nullptr && engine != nullptr) *cache = ZephNode::createWrapper(engine, nodeReference, domType);
    return *cache;
}

// A frame's wrapper is made as any element's: its contentWindow and contentDocument ask for
// the page the frame shows at each read, so a frame that loads another page answers with it.
ZephTypeObject* TreeServices::CreateDOMContainerElement(ZephTypeObject** cache, Zeph* engine, int32_t nodeReference,
                                                        int32_t domType, Zeph*) {
    return CreateDOMElement(cache, engine, nodeReference, domType);
}

// Colours are the value vocabulary's own; style is the style engine's (TreeStyle).

bool TreeServices::ResolveColorName(const UniChar* text, long length, RGBColor& rgb, bool strict) {
    return ColorDefinition::ResolveName(text, length, rgb, strict);
}

bool TreeServices::ResolveColorHex(const UniChar* text, long length, RGBColor& rgb) {
    return ColorDefinition::ResolveHex(text, length, rgb);
}

void TreeServices::ApplyStyleSheets(Node* node, long line, long column, bool) {
    GetTreeStyle().ApplyStyleSheets(node, line, column);
}

void TreeServices::CopyComputedStyle(Node* from, Node* to) {
    if (!from || !to) return;
    from->GetLayoutProperties()->AddTo(to->GetLayoutProperties());
    // Display and hidden state are copied apart from the properties, and only to an element, as
    // the cast to NodeElement requires.
    if (to->IsElement()) {
        static_cast<NodeElement*>(to)->SetComputedDisplay(from->GetDisplayComputedType());
        to->SetHidden(from->IsHidden());
    }
}

void TreeServices::InheritStyle(Node* from, Node* to) {
    if (from && to) from->GetLayoutProperties()->InheritTo(to->GetLayoutProperties());
}

StyleSheet* TreeServices::CopyStyleSheet(StyleSheet* sheet, TreeDocument* document) {
    return sheet ? GetTreeStyle().CopyStyleSheet(sheet, document) : nullptr;
}

void TreeServices::DeleteStyleSheet(StyleSheet* sheet) {
    if (sheet) GetTreeStyle().DeleteStyleSheet(sheet);
}

// URLs are the URL value's own (CURL); these only adapt the calls.

namespace {

// Makes zero-ended text for CURL. A negative length means read up to the zero; otherwise copying
// stops at the length or at an earlier zero, so {a, 0, b} with length 3 yields {a, 0}. Null text
// yields the zero alone.
std::vector<UniChar> Terminated(const UniChar* text, long length) {
    std::vector<UniChar> copy;
    for (long i = 0; text && (length < 0 || i < length) && text[i]; ++i) copy.push_back(text[i]);
    copy.push_back(0);
    return copy;
}

std::string TextOf(CURL& url) {
    const char* text = url.GetURL();
    return text ? text : "";
}

}  // namespace

bool TreeServices::IsCompleteURL(const UniChar* text, long length) {
    return CURL::IsComplete(Terminated(text, length).data());
}

std::string TreeServices::ResolveURL(const char* base, const UniChar* text, long length, const char* charset) {
    const std::vector<UniChar> relative = Terminated(text, length);
    if (!base) {
        CURL url(relative.data(), charset);
        return TextOf(url);
    }
    CURL url(base, relative.data(), charset);
    return TextOf(url);
}

std::string TreeServices::ParseURL(const char* text) {
    CURL url(text ? text : "");
    return TextOf(url);
}

std::string TreeServices::URLWithoutFragment(const char* text) {
    CURL url(text ? text : "");
    if (const char* without = url.GetURLwoFragment()) return without;
    // When CURL gives no text, the raw string is cut at its first '#': "a#b" becomes "a". Without
    // a '#', find returns npos and substr keeps the whole string.
    const std::string raw = text ? text : "";
    return raw.substr(0, raw.find('#'));
}
// Built-in images are named by their prefix alone, so the answer needs no image code.
bool TreeServices::IsInternalImageURL(const UniChar* text) {
    static const char kPrefix[] = "internal-";
    for (size_t i = 0; kPrefix[i]; ++i) {
        // Testing for the ending zero first keeps a text shorter than the prefix, such as "inter",
        // from being read past its end.
        if (!text || text[i] == 0) return false;
        UniChar c = text[i];
        // Only ASCII capitals are folded: 'I' (73) becomes 105, 'i'. "INTERNAL-x" therefore
        // matches, and so does the bare prefix.
        if (c >= 'A' && c <= 'Z') c = UniChar(c + 32);
        if (c != UniChar(kPrefix[i])) return false;
    }
    return true;
}

TreeServices& GetTreeServices() { return *gServices; }

// Only the address is kept, so the installed object must live until another call replaces it.
void SetTreeServices(TreeServices* services) { gServices = services ? services : &gUnbuilt; }
