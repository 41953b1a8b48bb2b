#include "document/tree/TreeServices.h"

#include "document/tree/TreeDocument.h"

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

StyleSheet* TreeServices::CopyStyleSheet(StyleSheet*, TreeDocument*) { Missing("Style sheets"); }

void TreeServices::DeleteStyleSheet(StyleSheet* sheet) {
    if (sheet) Missing("Style sheets");
}

bool TreeServices::IsCompleteURL(const UniChar*, long) { Missing("URL parsing"); }
std::string TreeServices::ResolveURL(const char*, const UniChar*, long, const char*) { Missing("URL resolution"); }
std::string TreeServices::ParseURL(const char*) { Missing("URL parsing"); }
std::string TreeServices::URLWithoutFragment(const char*) { Missing("URL parsing"); }
bool TreeServices::IsInternalImageURL(const UniChar*) { Missing("Built-in images"); }

TreeServices& GetTreeServices() { return *gServices; }

void SetTreeServices(TreeServices* services) { gServices = services ? services : &gUnbuilt; }
