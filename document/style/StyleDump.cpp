/*
 * Turns the computed style of a node tree into text, for reading or comparing. DumpStyle walks the
 * tree and passes each element to AppendStyle, which sets every longhand's text against that of
 * one LayoutProperties in its initial state and writes the differences. Font size and list markers
 * are added afterwards, because they come from the node and not from the property text.
 */
#include "document/style/StyleDump.h"

#include "document/style/CSS2Properties.h"
#include "document/style/CascadeDocument.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/Node.h"
#include "document/tree/NodeListItem.h"
#include "document/tree/parser/ParserTreeDump.h"
#include "foundation/UnicodeText.h"
#include "foundation/settings/Preferences.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// The listed properties count as shorthands whatever the table says; any other is one when its
// table entry names a first part.
bool IsShorthand(CSSPropertyID id) {
    switch (id) {
        case kCSSPropertyBorder:
        case kCSSPropertyBorderTop:
        case kCSSPropertyBorderRight:
        case kCSSPropertyBorderBottom:
        case kCSSPropertyBorderLeft:
        case kCSSPropertyBorderColor:
        case kCSSPropertyBorderStyle:
        case kCSSPropertyBorderWidth:
        case kCSSPropertyMargin:
        case kCSSPropertyPadding: return true;
        default: return CSS2Properties::sProperty[id].parts[0] != 0;
    }
}

void AppendStyle(std::string& out, Node* node, const LayoutProperties& initial) {
    const LayoutProperties* style = node->GetLayoutProperties();
    std::string value;
    std::string base;
    bool first = true;
    auto add = [&](const char* name, const std::string& text) {
        out += first ? " " : "; ";
        first = false;
        out += name;
        out += ": ";
        out += text;
    };
    for (long id = 1; id < CSS2Properties::sPropertyCount; ++id) {
        const auto property = CSSPropertyID(id);
        if (IsShorthand(property) || property == kCSSPropertyFontSize) continue;
        if (!style->GetPropertyText(property, true, value)) continue;
        // A value is dropped only when the initial style also yields a text and the two match;
        // with no initial text it is written.
        if (initial.GetPropertyText(property, true, base) && base == value) continue;
        add(CSS2Properties::GetPropertyName(property), value);
    }
    CascadeDocument* document = GetCascadeDocument(node);
    const float baseSize = document ? document->GetFontSize() : float(Preferences::sFontSize);
    const float size = node->GetFontSize();
    // The unrounded sizes are compared and rounding is for output only, so 16.001 against a base
    // of 16 still prints as 16px, and 13.3333 prints as 13.33px.
    if (size != baseSize) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%gpx", std::round(size * 100) / 100);
        add("font-size", buffer);
    }
    // A list item's marker as its number made it when the item was parsed.
    if (auto* item = dynamic_cast<NodeListItem*>(node)) {
        // The marker text is released here after use, each string by its own call: free for the
        // UTF-8 copy, FreeUniCharString for the original. A failed conversion writes an empty
        // marker.
        if (UniChar* marker = item->GetMarkerText()) {
            char* text = UnicodeText::UnicodeToUTF8(marker, -1);
            add("marker", text ? text : "");
            std::free(text);
            UnicodeText::FreeUniCharString(marker);
        }
    }
}

}  // namespace

std::string DumpStyle(Node* root, ElementList* vocabulary) {
    std::string out;
    const LayoutProperties initial(nullptr);
    ForEachNodeWithDepth(root, [&](Node* node, long depth) {
        if (!node->IsElement()) return;
        out.append(size_t(depth) * 2, ' ');
        out += DumpNodeLabel(node, vocabulary);
        AppendStyle(out, node, initial);
        out += '\n';
    });
    return out;
}
