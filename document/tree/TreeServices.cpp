#include "document/tree/TreeServices.h"

#include "document/tree/TreeDocument.h"
#include "net/url/CURL.h"

#include <vector>

namespace {

[[noreturn]] void Missing(const char* what) {
    throw TreeServiceMissing(std::string(what) + " is not available: its subsystem is not linked in");
}

TreeServices gUnbuilt;
TreeServices* gServices = &gUnbuilt;

}  // namespace

NodeLayoutBox::~NodeLayoutBox() = default;
TreeDocument::~TreeDocument() = default;
TreeServices::~TreeServices() = default;

NodeLayoutBox* TreeServices::CreateLayoutBox(Node*, LayoutBoxKind) { return nullptr; }

// Without layout there is no text layout to finish (GetTextLayout answers null).
void TreeServices::FinishTextLayout(TextLayoutObject*, NodeText*) {}

ZephTypeObject* TreeServices::CreateDOMElement(ZephTypeObject** cache, Zeph*, int32_t, int32_t) {
    return cache ? *cache : nullptr;
}

bool TreeServices::ResolveColorName(const UniChar*, long, RGBColor&, bool) { Missing("Colour names"); }
bool TreeServices::ResolveColorHex(const UniChar*, long, RGBColor&) { Missing("Colour values"); }

void TreeServices::ApplyStyleSheets(Node*, long, long, bool) { Missing("Computed style"); }
void TreeServices::CopyComputedStyle(Node*, Node*) { Missing("Computed style"); }
void TreeServices::InheritStyle(Node*, Node*) { Missing("Computed style"); }

StyleSheet* TreeServices::CopyStyleSheet(StyleSheet*, TreeDocument*) { Missing("Style sheets"); }

void TreeServices::DeleteStyleSheet(StyleSheet* sheet) {
    if (sheet) Missing("Style sheets");
}

// URLs are the URL value's own (CURL); these only adapt the calls.

namespace {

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
    const std::string raw = text ? text : "";
    return raw.substr(0, raw.find('#'));
}
bool TreeServices::IsInternalImageURL(const UniChar*) { Missing("Built-in images"); }

TreeServices& GetTreeServices() { return *gServices; }

void SetTreeServices(TreeServices* services) { gServices = services ? services : &gUnbuilt; }
