/*
 * Builds one element's style from nothing: its attributes write first, then a StyleSheetNodeRules
 * object takes the sheets in a fixed order and is finished. Only then is the result adjusted for
 * the reader's underline preference, its equal groups shared, and its display copied to the
 * element. The class at the end offers this function, with the copying and deleting of sheets, to
 * the tree through the TreeStyle interface.
 */
#include "document/style/StyleApplication.h"

#include "document/style/CascadeDocument.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/style/StyleSheet.h"
#include "document/style/StyleSheetNodeRules.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeElement.h"
#include "document/tree/TreeStyle.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "foundation/settings/Preferences.h"

void ApplyElementStyleSheets(Node* node, long line, long column) {
    // Tested before the cast and Reset, so a node turned away here keeps the style it has.
    if (!node || !node->IsElement() || node->IsHelperNode()) return;
    auto* element = static_cast<NodeElement*>(node);
    LayoutProperties* style = element->GetLayoutProperties();
    style->Reset();
    // Presentational attributes first: every matched declaration of any origin overrides them.
    element->GetHTMLLayoutProperties();

    CascadeDocument* document = GetCascadeDocument(element);
    // Print rules need a document that is printing and a preference that does not ignore them;
    // otherwise, as without a document, the screen medium applies.
    const bool print = document && document->IsPrinting() && !Preferences::sPrintIgnorePrinterStyleSheet;
    StyleSheetNodeRules rules(element, print ? kCSSMediaPrint : kCSSMediaScreen);
    if (document) {
        rules.AddStyleSheet(document->GetDefaultStyleSheet(), kStyleSheetUserAgent);
        rules.AddStyleSheet(document->GetAccessKeyStyleSheet(), kStyleSheetUserAgent);
        rules.AddStyleSheet(document->GetQuirksStyleSheet(), kStyleSheetUserAgent);
        if (document->GetDisplayPrefs().mStyleSheets) {
            for (long i = 1, n = document->CountPageStyleSheets(); i <= n; ++i)
                rules.AddStyleSheet(document->GetPageStyleSheet(i), kStyleSheetAuthor);
            if (Preferences::sDefaultCSS != 0)
                rules.AddStyleSheet(document->GetUserStyleSheet(Preferences::sDefaultCSS), kStyleSheetUser);
        }
    }
    // An element without a document has no display preferences to switch sheets off, so its style
    // attribute still counts.
    if (!document || document->GetDisplayPrefs().mStyleSheets) {
        // A sheet already on the element is used again; the attribute is read only when there is
        // none, and the sheet made then is handed to the element.
        if (StyleSheet* inlineSheet = element->GetInlineStyleSheet()) {
            rules.AddStyleSheet(inlineSheet, kStyleSheetAttribute);
        } else {
            // A style attribute whose value position the parser kept reports at that column.
            NodeAttr* attribute = element->GetAttribute(int16_t(kAttrStyle));
            if (element->HasElementFlag(NodeElement::kElementFlagAttributePositions) && attribute &&
                attribute->GetValueColumn() > 0)
                column = attribute->GetValueColumn();
            if (StyleSheet* made = rules.AddNodeStyleAttribute(line, column, true))
                element->SetInlineStyleSheet(made, true);
        }
    }
    rules.Finished();

    // The reader's link underlining: 0 never, 1 always, otherwise as the sheets say.
    if (element->IsLink()) {
        const PrefsDisplay& display = document ? document->GetDisplayPrefs() : Preferences::sDisplay;
        // Read after Finished, so this is the cascade's result. Only the underline bit changes
        // below; other decoration bits stay as they were.
        const int16_t decoration = style->GetTextDecoration();
        if (display.mUnderlineLinks == 0 && (decoration & kDecorationUnderline))
            style->SetTextDecoration(int16_t(decoration & ~kDecorationUnderline));
        else if (display.mUnderlineLinks == 1 && !(decoration & kDecorationUnderline))
            style->SetTextDecoration(int16_t(decoration | kDecorationUnderline));
    }

    // Comes after the last write to the style here, so groups are shared by their final values.
    style->ShareEqualGroups();

    // Font sizes and line heights follow the new style.
    element->SetFlag(Node::kFlagFontSizeCached, false);
    element->SetFlag(Node::kFlagLineHeightCached, false);
    // The element's style pass adjusts this display when it makes the element's box.
    const int16_t display = style->GetDisplay();
    element->SetComputedDisplay(display);
    element->SetHidden(display == kCSSValueNone);
}

namespace {

// The engine's answers to the tree (TreeStyle.h).
class StyleForTree final : public TreeStyle {
public:
    void ApplyStyleSheets(Node* node, long line, long column) override { ApplyElementStyleSheets(node, line, column); }
    StyleSheet* CopyStyleSheet(StyleSheet* sheet, TreeDocument* document) override {
        // The cast gives null for a null document or one that is not a StyleDocument; the copy is
        // then made without one.
        return new StyleSheet(sheet, dynamic_cast<StyleDocument*>(document));
    }
    void DeleteStyleSheet(StyleSheet* sheet) override { delete sheet; }
};

StyleForTree gStyleForTree;

}  // namespace

void InstallTreeStyle() { SetTreeStyle(&gStyleForTree); }
