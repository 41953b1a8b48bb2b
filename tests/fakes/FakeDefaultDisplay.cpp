/*
 * Works out an element's computed display, first from its tag and then from its style attribute,
 * and stores the result on the element and on its fake layout box. ForTag gives the starting
 * value, StyleText turns the attribute into plain lower-case bytes, and Declared picks one
 * property's value out of those bytes. Apply runs them in that order and derives the hidden flag
 * and the box kinds from the one final display value, so these agree. Copy moves the finished
 * state between elements without reading style text.
 */
#include "tests/fakes/FakeDefaultDisplay.h"

#include "document/tree/NodeAttr.h"
#include "document/tree/NodeDisplay.h"
#include "document/tree/NodeElement.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "tests/fakes/FakeLayoutObject.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

struct DisplayName {
    const char* name;
    int16_t display;
};

// Matched exactly against a lower-cased value, so the names here must stay lower-case.
constexpr DisplayName kDisplayNames[] = {
    {"block", kDisplayBlock},
    {"inline", kDisplayInline},
    {"inline-block", kDisplayInlineBlock},
    {"inline-table", kDisplayInlineTable},
    {"list-item", kDisplayListItem},
    {"none", kDisplayNone},
    {"table", kDisplayTable},
    {"table-caption", kDisplayTableCaption},
    {"table-cell", kDisplayTableCell},
    {"table-column", kDisplayTableColumn},
    {"table-column-group", kDisplayTableColumnGroup},
    {"table-footer-group", kDisplayTableFooterGroup},
    {"table-header-group", kDisplayTableHeaderGroup},
    {"table-row", kDisplayTableRow},
    {"table-row-group", kDisplayTableRowGroup},
};

// The value of one property in a style attribute's text ("" when absent), lower-cased.
std::string Declared(const std::string& style, const char* property) {
    const size_t length = std::strlen(property);
    size_t at = 0;
    while ((at = style.find(property, at)) != std::string::npos) {
        // Guards against finding the property inside a longer name: "position" in
        // "background-position: left" follows a hyphen and is passed over.
        const bool starts = at == 0 || style[at - 1] == ';' || std::isspace(static_cast<unsigned char>(style[at - 1]));
        size_t colon = at + length;
        while (colon < style.size() && std::isspace(static_cast<unsigned char>(style[colon]))) ++colon;
        // Without the colon the word is no declaration, for instance when it appears as another
        // property's value.
        if (starts && colon < style.size() && style[colon] == ':') {
            size_t begin = colon + 1;
            while (begin < style.size() && std::isspace(static_cast<unsigned char>(style[begin]))) ++begin;
            // The value stops at a semicolon or white space, so "display: none !important" yields
            // "none".
            size_t end = begin;
            while (end < style.size() && style[end] != ';' && !std::isspace(static_cast<unsigned char>(style[end]))) ++end;
            std::string value = style.substr(begin, end - begin);
            for (char& c : value) c = char(std::tolower(static_cast<unsigned char>(c)));
            return value;
        }
        // Steps past the rejected match; otherwise find would return the same place forever.
        at += length;
    }
    return {};
}

// Gives empty text when the attribute or its value is missing. Lower-casing here lets Declared
// search with lower-case property names, and each unit of 128 or more becomes one '?', which keeps
// the text to plain ASCII.
std::string StyleText(Node* node) {
    NodeAttr* attribute = node->GetAttribute(int16_t(kAttrStyle));
    const UniChar* value = attribute ? attribute->GetSourceValue() : nullptr;
    std::string text;
    for (; value && *value; ++value) text.push_back(*value < 128 ? char(std::tolower(*value)) : '?');
    return text;
}

}  // namespace

namespace FakeDefaultDisplay {

int16_t ForTag(int16_t tag) {
    switch (tag) {
    case kTagAddress: case kTagBlockquote: case kTagBq: case kTagNl: case kTagBody: case kTagCenter: case kTagDd:
    case kTagDir: case kTagDiv: case kTagDl: case kTagDt: case kTagFieldset: case kTagForm:
    case kTagFrameset: case kTagH1: case kTagH2: case kTagH3: case kTagH4: case kTagH5:
    case kTagH6: case kTagHr: case kTagHtml: case kTagListing: case kTagMenu: case kTagNoframes:
    case kTagOl: case kTagP: case kTagPlaintext: case kTagPre: case kTagUl: case kTagXmp:
    case kTagFrame: case kTagIsindex: case kTagNoscript: case kTagMarquee: case kTagLegend:
        return kDisplayBlock;
    case kTagLi:
        return kDisplayListItem;
    case kTagHead: case kTagTitle: case kTagMeta: case kTagLink: case kTagScript: case kTagStyle:
    case kTagBase: case kTagBasefont: case kTagParam: case kTagArea: case kTagBgsound:
    case kTagNoembed: case kTagXmlStylesheet:
        return kDisplayNone;
    case kTagTable: return kDisplayTable;
    case kTagCaption: return kDisplayTableCaption;
    case kTagTd: case kTagTh: return kDisplayTableCell;
    case kTagTr: return kDisplayTableRow;
    case kTagTbody: return kDisplayTableRowGroup;
    case kTagThead: return kDisplayTableHeaderGroup;
    case kTagTfoot: return kDisplayTableFooterGroup;
    case kTagCol: return kDisplayTableColumn;
    case kTagColgroup: return kDisplayTableColumnGroup;
    // Unlisted ids end here, so a new tag that is not inline needs a case above.
    default:
        return kDisplayInline;
    }
}

void Apply(Node* node) {
    // The cast below is valid only for elements, so other nodes and null leave early.
    if (!node || !node->IsElement()) return;
    auto* element = static_cast<NodeElement*>(node);
    // Anonymous nodes had their display set when they were made.
    int16_t display = node->IsHelperNode() ? element->GetDisplayComputedType() : ForTag(node->GetTag());
    const std::string style = StyleText(node);
    const std::string declared = Declared(style, "display");
    // A missing or unlisted value matches no entry and leaves the starting display alone: a div
    // with "display: flex" stays block.
    for (const DisplayName& name : kDisplayNames) {
        if (declared == name.name) display = name.display;
    }
    element->SetComputedDisplay(display);
    element->SetHidden(display == kDisplayNone);

    // The element's own display and hidden flag are already set, so a node without a fake box
    // still gets those.
    FakeLayoutObject* box = FakeLayoutObject::Of(node);
    if (!box) return;
    box->mBlock = NodeDisplay::DisplayIsBlock(display);
    box->mInline = NodeDisplay::DisplayIsInline(display);
    box->mTable = display == kDisplayTable || display == kDisplayInlineTable;
    box->mTableCell = display == kDisplayTableCell;
    box->mTableRow = display == kDisplayTableRow;
    const std::string position = Declared(style, "position");
    // Position is coded 1 relative, 2 absolute, 3 fixed. Other values and a missing declaration
    // give 0, which also clears what an earlier Apply had set.
    box->mPosition = position == "relative" ? 1 : position == "absolute" ? 2 : position == "fixed" ? 3 : 0;
    const std::string floats = Declared(style, "float");
    // The low four bits hold the float (1 left, 2 right, 0 none). The high four are kept because
    // SetLayouted stores its 0x80 bit there: 0x81 with "float: right" becomes 0x82.
    box->mFlags = uint8_t((box->mFlags & 0xF0) | (floats == "left" ? 1 : floats == "right" ? 2 : 0));
}

void Copy(Node* from, Node* to) {
    if (!from || !to || !from->IsElement() || !to->IsElement()) return;
    static_cast<NodeElement*>(to)->SetComputedDisplay(from->GetDisplayComputedType());
    to->SetHidden(from->IsHidden());
    FakeLayoutObject* source = FakeLayoutObject::Of(from);
    FakeLayoutObject* target = FakeLayoutObject::Of(to);
    if (!source || !target) return;
    target->mBlock = source->mBlock;
    target->mInline = source->mInline;
    target->mTable = source->mTable;
    target->mTableCell = source->mTableCell;
    target->mTableRow = source->mTableRow;
    target->mPosition = source->mPosition;
    // Only the float bits travel; the target keeps its own laid-out bit. A source of 0x82 and a
    // target of 0x01 give 0x02.
    target->mFlags = uint8_t((target->mFlags & 0xF0) | (source->mFlags & 0x0F));
}

}  // namespace FakeDefaultDisplay
