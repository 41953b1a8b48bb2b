// The answers that read the page's boxes: an element's geometry, its style (inline and
// computed), and its scrolling.

#include "scripting/bridge/ScriptHTML.h"

#include "document/controller/DocumentServices.h"
#include "document/layout/LayoutObject.h"
#include "document/layout/NodeScroller.h"
#include "document/style/CSS2Properties.h"
#include "document/style/StyleSheet.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/computed/LayoutProperties.h"
#include "scripting/bridge/ScriptHTMLParts.h"
#include "scripting/bridge/ScriptInlineStyle.h"
#include "scripting/bridge/ScriptState.h"
#include "zeph/host/ZephHTMLMessages.h"

#include "zeph/ZephMemory.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace ScriptHTMLParts {

void HTMLAnswerer::Geometry(MessageT message) {
    Node* node = Self();
    if (node == nullptr) return;
    // The boxes must be current: a pending layout runs now.
    if (mDocument.IsLayoutPending()) mDocument.DoLayout(0, false);
    if (message == kZephMsgOffsetParent) {
        if (node->IsRootElement(true)) return;
        for (Node* n = ScriptDOM::ParentOf(node); n != nullptr; n = ScriptDOM::ParentOf(n)) {
            LayoutObject* box = LayoutObject::Of(n);
            const int position = box != nullptr ? box->GetPositionKind() : 0;
            if (IsTag(n, kTagBody) || n->IsRootElement(false) || position != 0 || IsCell(n) || IsTag(n, kTagTable)) {
                ScriptDOM::AnswerNode(mBlock, n);
                return;
            }
        }
        return;
    }
    LayoutObject* box = LayoutObject::Of(node);
    if (box == nullptr) {
        mBlock.value = 0;
        return;
    }
    // The border box's corner on the page.
    auto left = [](LayoutObject* b) { return b->GetLeft() + b->GetMarginLeft() + b->GetHorizontalOffset(true); };
    auto top = [](LayoutObject* b) { return b->GetTop() + b->GetMarginTop() + b->GetVerticalOffset(true); };
    switch (message) {
        case kZephMsgClientWidth:
            mBlock.value = box->ContentWidth() + box->GetPaddingLeft() + box->GetPaddingRight();
            return;
        case kZephMsgClientHeight:
            mBlock.value = box->ContentHeight() + box->GetPaddingTop() + box->GetPaddingBottom();
            return;
        case kZephMsgClientLeft: mBlock.value = box->GetBorderLeft(); return;
        case kZephMsgElementX: mBlock.value = left(box); return;
        case kZephMsgElementY: mBlock.value = top(box); return;
        case kZephMsgClientTop: mBlock.value = box->GetBorderTop(); return;
        case kZephMsgOffsetWidth:
        case kZephMsgScrollWidth:
            mBlock.value = box->ContentWidth() + box->GetPaddingLeft() + box->GetPaddingRight() +
                           (message == kZephMsgOffsetWidth ? box->GetBorderLeft() + box->GetBorderRight() : 0);
            return;
        case kZephMsgOffsetHeight:
        case kZephMsgScrollHeight:
            mBlock.value = box->ContentHeight() + box->GetPaddingTop() + box->GetPaddingBottom() +
                           (message == kZephMsgOffsetHeight ? box->GetBorderTop() + box->GetBorderBottom() : 0);
            return;
        case kZephMsgOffsetLeft:
        case kZephMsgOffsetTop: {
            ZephDOMMessage parentBlock;
            parentBlock.nodeRef = mBlock.nodeRef;
            HTMLAnswerer(mDocument, parentBlock).Geometry(kZephMsgOffsetParent);
            Node* parent = ScriptDOM::NodeOf(mDocument, parentBlock.resultRef);
            LayoutObject* parentBox = parent != nullptr ? LayoutObject::Of(parent) : nullptr;
            const bool horizontal = message == kZephMsgOffsetLeft;
            int32_t base = 0;
            if (parentBox != nullptr && !IsTag(parent, kTagBody))
                base = horizontal ? left(parentBox) + parentBox->GetBorderLeft()
                                  : top(parentBox) + parentBox->GetBorderTop();
            mBlock.value = (horizontal ? left(box) : top(box)) - base;
            return;
        }
        default: return;
    }
}

bool HTMLAnswerer::StylePropertyName(std::string& canonical) {
    const std::string name = UTF8Of(Name());
    const CSSPropertyID property = CSS2Properties::GetPropertyID(name.c_str());
    if (property == kCSSPropertyUnknown) {
        mBlock.value = kZephStyleUnknownProperty;
        return false;
    }
    const char* cssName = CSS2Properties::GetPropertyName(property);
    canonical = cssName != nullptr ? cssName : name;
    return true;
}

void HTMLAnswerer::Style(MessageT message) {
    mBlock.value = kZephStyleNoStyle;
    Node* node = Self();
    if (node == nullptr || !node->IsElement() || node->IsHelperNode() || !mDocument.GetDisplayPrefs().mStyleSheets)
        return;
    std::string canonical;
    if (!StylePropertyName(canonical)) return;
    const CSSPropertyID property = CSS2Properties::GetPropertyID(canonical.c_str());
    // An element outside the page is not styled: what it has is its own declarations, read
    // as its style object reads them.
    if (message == kZephMsgComputedStyleGet && !mDocument.IsInPage(node)) message = kZephMsgStyleGet;
    if (message == kZephMsgComputedStyleGet) {
        if (mDocument.IsLayoutPending()) mDocument.DoLayout(0, false);
        const LayoutProperties* style = node->GetLayoutPropertiesIfAny();
        std::string text;
        if (style == nullptr || !style->GetPropertyText(property, true, text)) {
            mBlock.value = kZephStyleNoValue;
            return;
        }
        // A side without a border has none of its width: libraries take the computed widths
        // off offsetWidth, and the medium width of a side never drawn made every box 6
        // pixels narrower than its style.
        static const struct {
            CSSPropertyID width;
            CSSPropertyID style;
        } kSides[] = {
            {kCSSPropertyBorderTopWidth, kCSSPropertyBorderTopStyle},
            {kCSSPropertyBorderRightWidth, kCSSPropertyBorderRightStyle},
            {kCSSPropertyBorderBottomWidth, kCSSPropertyBorderBottomStyle},
            {kCSSPropertyBorderLeftWidth, kCSSPropertyBorderLeftStyle},
        };
        for (const auto& side : kSides) {
            std::string sideStyle;
            if (property == side.width && style->GetPropertyText(side.style, true, sideStyle) &&
                (sideStyle == "none" || sideStyle == "hidden"))
                text = "0px";
        }
        ScriptDOM::AnswerText(mBlock, FromUTF8(text));
        mBlock.value = kZephStyleDone;
        return;
    }
    // The element's own style is its style attribute's declarations.
    ScriptInlineStyle style(mDocument, AttributeText(node, kAttrStyle));
    const std::u16string wanted = FromLatin1(canonical.c_str());
    if (message == kZephMsgStyleGet) {
        const std::optional<std::u16string> value = style.Get(wanted);
        if (value) ScriptDOM::AnswerText(mBlock, *value);
        mBlock.value = value ? kZephStyleDone : kZephStyleNoValue;
        return;
    }
    // A value the style sheet parser refuses for the property leaves the style as it was, as
    // it would in the attribute.
    mBlock.value = kZephStyleDone;
    if (!style.Set(wanted, Text(mBlock.text2, mBlock.text2Length))) return;
    const std::u16string text = style.GetText();
    // Writing the attribute styles the element again and schedules its layout.
    ScriptDOM::SetAttribute(mDocument, node, u"style", &text);
}

// A style switcher turns a link's or style element's sheet off and on: the page is styled
// again without it or with it. An element without a sheet keeps the state for the sheet it
// may still get.
void HTMLAnswerer::StyleSheetDisabled(MessageT message) {
    Node* node = Self();
    if (node == nullptr) return;
    StyleSheet* sheet = nullptr;
    for (long i = 1; i <= mDocument.CountPageStyleSheets() && sheet == nullptr; ++i)
        if (StyleSheet* s = mDocument.GetPageStyleSheet(i); s != nullptr && s->GetOwnerNode() == node) sheet = s;
    if (message == kZephMsgDisabled) {
        mBlock.value = (sheet != nullptr ? sheet->IsDisabled() : node->HasFlag(Node::kFlagDisabled)) ? 1 : 0;
        return;
    }
    const bool disabled = mBlock.offset != 0;
    node->SetDisabled(disabled);
    mDocument.DisableStyleSheet(disabled, node);
    mDocument.StyleSheetChanged();
}

// pixelLeft ... posHeight: the number of a box property of the element's style, in pixels
// (pixel...) or in the unit the style gives it (pos...); written back in pixels, or in that unit.
void HTMLAnswerer::StyleNumber(MessageT message) {
    static const char* const kProperties[] = {"bottom", "left", "right", "top", "width", "height"};
    mBlock.value = kZephStyleNoValue;
    if (mBlock.offset < 0 || mBlock.offset > 11) return;
    const bool pixel = mBlock.offset < 6;
    const std::u16string css = FromLatin1(kProperties[mBlock.offset % 6]);
    // A property of the element's style (get: own or computed; set: value written): the
    // status, and the text read.
    auto style = [&](const std::u16string& property, MessageT message, std::string& text,
                     const std::u16string* value = nullptr) {
        ZephDOMMessage block;
        block.documentID = mBlock.documentID;
        block.nodeRef = mBlock.nodeRef;
        block.domType = mBlock.domType;
        block.text = property.data();
        block.textLength = int32_t(property.size());
        if (value != nullptr) {
            block.text2 = value->data();
            block.text2Length = int32_t(value->size());
        }
        HTMLAnswerer(mDocument, block).Style(message);
        text = block.resultText != nullptr ? UTF8Of(Text(block.resultText, block.resultLength)) : "";
        ZephMemory::freeUnicode(block.resultText);
        return block.value;
    };
    // The value of the property as the style gives it: number and unit.
    auto read = [&](MessageT get, double& number, std::string& unit) {
        std::string text;
        if (style(css, get, text) != kZephStyleDone) return false;
        const char* start = text.c_str();
        char* end = nullptr;
        number = std::strtod(start, &end);
        if (end == start) return false;
        unit = end;
        std::erase_if(unit, [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
        for (char& c : unit) c = char(std::tolower(static_cast<unsigned char>(c)));
        return true;
    };
    double number = 0;
    std::string unit;
    const bool own = message != kZephMsgComputedStyleNumberGet;
    const bool found = read(own ? kZephMsgStyleGet : kZephMsgComputedStyleGet, number, unit);
    if (message == kZephMsgStyleNumberSet) {
        // A pos... value keeps the unit the style has; pixels otherwise.
        const std::string written = pixel || !found || unit.empty() ? "px" : unit;
        char digits[64];
        const auto [end, error] = std::to_chars(digits, digits + sizeof(digits), mBlock.number);
        if (error != std::errc() || !std::isfinite(mBlock.number)) return;
        const std::u16string value = FromLatin1((std::string(digits, end) + written).c_str());
        std::string ignored;
        mBlock.value = style(css, kZephMsgStyleSet, ignored, &value);
        return;
    }
    if (!found) return;
    if (pixel && !unit.empty() && unit != "px") {
        // Another unit: absolute units at 96 pixels an inch, font units by the element's font
        // size, anything else by its computed value.
        static const struct {
            const char* unit;
            double pixels;
        } kAbsolute[] = {{"in", 96}, {"cm", 96 / 2.54}, {"mm", 96 / 25.4}, {"pt", 96.0 / 72}, {"pc", 16}};
        bool converted = false;
        for (const auto& absolute : kAbsolute) {
            if (unit == absolute.unit) {
                number *= absolute.pixels;
                converted = true;
            }
        }
        if (!converted && (unit == "em" || unit == "ex")) {
            std::string size;
            const int32_t status = style(u"font-size", kZephMsgComputedStyleGet, size);
            char* end = nullptr;
            const double pixels = std::strtod(size.c_str(), &end);
            if (status != kZephStyleDone || end == size.c_str() || std::string_view(end).substr(0, 2) != "px") return;
            number *= unit == "em" ? pixels : pixels / 2;
            converted = true;
        }
        if (!converted && (!read(kZephMsgComputedStyleGet, number, unit) || (!unit.empty() && unit != "px"))) return;
    }
    mBlock.number = number;
    mBlock.value = 0;
}

// A property of the page's script style rules. The rules make one page style sheet, after the
// page's own, made again at each change.
void HTMLAnswerer::RuleStyle(MessageT message) {
    mBlock.value = kZephStyleNoStyle;
    if (!mDocument.GetDisplayPrefs().mStyleSheets) return;
    std::string cssName;
    if (!StylePropertyName(cssName)) return;
    const std::u16string canonical = FromLatin1(cssName.c_str());
    // The selector: names made of letters, digits, "-", "_", "." and "#", parted by spaces in a
    // contextual one; an id rule's name is the id.
    std::u16string selector = Text(mBlock.text3, mBlock.text3Length);
    const bool contextual = message == kZephMsgContextualRuleGet || message == kZephMsgContextualRuleSet;
    for (const char16_t c : selector) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                           c == u'-' || c == u'_' || c == u'.' || c == u'#' || (contextual && c == u' ');
        if (!plain) return;
    }
    if (selector.empty()) return;
    if (message == kZephMsgIdRuleGet || message == kZephMsgIdRuleSet) selector = u"#" + selector;
    ScriptState& state = StateOf(mDocument);
    if (state.styleRulesPage != mDocument.GetDocumentID()) {
        state.styleRules.clear();
        state.styleRulesPage = mDocument.GetDocumentID();
    }
    auto rule = std::find_if(state.styleRules.begin(), state.styleRules.end(),
                             [&](const ScriptState::StyleRule& r) { return r.selector == selector; });
    const bool set = message == kZephMsgTagRuleSet || message == kZephMsgClassRuleSet ||
                     message == kZephMsgIdRuleSet || message == kZephMsgContextualRuleSet;
    if (!set) {
        mBlock.value = kZephStyleNoValue;
        if (rule == state.styleRules.end()) return;
        for (const auto& [property, value] : rule->declarations) {
            if (property != canonical) continue;
            ScriptDOM::AnswerText(mBlock, value);
            mBlock.value = kZephStyleDone;
        }
        return;
    }
    std::u16string value = Text(mBlock.text2, mBlock.text2Length);
    // A value that would end the declaration or the rule is no value of the property.
    if (value.find_first_of(u";{}") != std::u16string::npos) {
        mBlock.value = 4;
        return;
    }
    if (rule == state.styleRules.end()) {
        if (value.empty()) {
            mBlock.value = kZephStyleDone;
            return;
        }
        state.styleRules.push_back({selector, {}});
        rule = state.styleRules.end() - 1;
    }
    std::erase_if(rule->declarations, [&](const auto& d) { return d.first == canonical; });
    if (!value.empty()) rule->declarations.emplace_back(canonical, value);
    std::u16string sheet;
    for (const ScriptState::StyleRule& r : state.styleRules) {
        if (r.declarations.empty()) continue;
        sheet += r.selector + u" {";
        for (const auto& [property, text] : r.declarations) sheet += u" " + property + u": " + text + u";";
        sheet += u" }\n";
    }
    mDocument.SetScriptStyleRules(sheet);
    mBlock.value = kZephStyleDone;
}

// scrollLeft and scrollTop of an element's box (the body's and the root's are the page's),
// and scrollIntoView.
void HTMLAnswerer::Scroll(MessageT message) {
    Node* node = Self();
    if (node == nullptr) return;
    if (mDocument.IsLayoutPending()) mDocument.DoLayout(0, false);
    LayoutObject* box = LayoutObject::Of(node);
    if (box == nullptr) return;
    DocumentView* view = mDocument.GetBrowser();
    const bool page = IsTag(node, kTagBody) || node->IsRootElement(false);
    int32_t pageLeft = 0, pageTop = 0;
    mDocument.GetScrollPosition(pageLeft, pageTop);
    switch (message) {
        case kZephMsgScrollLeft: mBlock.value = page ? pageLeft : box->GetHorizontalScrollOffset(); return;
        case kZephMsgScrollTop: mBlock.value = page ? pageTop : box->GetVerticalScrollOffset(); return;
        case kZephMsgSetScrollLeft:
        case kZephMsgSetScrollTop: {
            const bool horizontal = message == kZephMsgSetScrollLeft;
            if (page) {
                if (view != nullptr)
                    view->ScrollDocument(mDocument, std::max(horizontal ? mBlock.offset : pageLeft, 0),
                                         std::max(horizontal ? pageTop : mBlock.offset, 0));
            } else {
                NodeScroller::ScrollTo(*node, horizontal ? mBlock.offset : box->GetHorizontalScrollOffset(),
                                       horizontal ? box->GetVerticalScrollOffset() : mBlock.offset);
            }
            return;
        }
        default: {
            // The page scrolls until the element's top is at the view's top (or its bottom at the
            // view's bottom).
            if (view == nullptr) return;
            SInt32 width = 0, height = 0;
            view->GetViewSize(width, height);
            const int32_t top = box->GetTop() + box->GetMarginTop() + box->GetVerticalOffset(true);
            const int32_t bottom = top + box->GetBorderTop() + box->GetPaddingTop() + box->ContentHeight() +
                                   box->GetPaddingBottom() + box->GetBorderBottom();
            const int32_t wanted = mBlock.offset != 0 ? top : bottom - height;
            view->ScrollDocument(mDocument, std::max(pageLeft, 0), std::max(wanted, 0));
            return;
        }
    }
}

}  // namespace ScriptHTMLParts
