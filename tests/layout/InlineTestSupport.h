#pragma once

// Inline formatting contexts for layout's tests: a block of a given width holding an inline
// container, styled by hand (Ahem, so every glyph is a square of the font size), whose content
// is handed to the container's text layout in document order as block layout does.

#include "document/layout/TextLayoutObject.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/style/StyleObject.h"
#include "document/tree/NodeInlineContainer.h"
#include "document/tree/NodeText.h"
#include "tests/layout/LayoutTestSupport.h"
#include "tests/platform/PinnedFonts.h"

#include <string>

class InlineBlock {
public:
    explicit InlineBlock(int32_t width, float fontSize = 10) {
        PinTestFonts();
        StyleObject::Initialize();
        mBlock = mTree.Add(mTree.Root());
        Font(mTree.Root(), fontSize);
        Font(mBlock, fontSize);
        mContainer = new NodeInlineContainer(&mTree.mDocument);
        mContainer->SetLayoutBoxKind(LayoutBoxKind::kBlock, false);
        mBlock->AddLastChild(mContainer);
        LayoutTree::Place(mTree.Root(), 0, 0, width, 0);
        LayoutTree::Place(mBlock, 0, 0, width, 0);
        LayoutTree::Place(mContainer, 0, 0, width, 0);
    }

    Node* Block() const { return mBlock; }
    Node* Container() const { return mContainer; }
    LayoutTree& Tree() { return mTree; }
    static LayoutProperties* Style(Node* node) { return node->GetLayoutProperties(); }

    // Ahem at a size in pixels (0 keeps the inherited size).
    static void Font(Node* node, float size) {
        FontFamilyList family;
        const std::u16string ahem = u"Ahem";
        family.names.push_back(CSSText(ahem.begin(), ahem.end()));
        Style(node)->SetFontFamily(&family);
        if (size > 0) {
            const CSS2Length length{0, size, kCSSUnitPixels};
            Style(node)->SetFontSize(&length);
        }
    }

    Node* Text(Node* parent, const std::u16string& text) {
        Node* node =
            new NodeText(&mTree.mDocument, reinterpret_cast<const UniChar*>(text.data()), long(text.size()), 0);
        parent->AddLastChild(node);
        return node;
    }
    Node* Text(const std::u16string& text) { return Text(mContainer, text); }

    // An inline element (span) in Ahem, inheriting the size unless given.
    Node* Span(Node* parent, float size = 0) {
        Node* span = mTree.Add(parent, LayoutBoxKind::kInline, kTagSpan);
        Font(span, size);
        return span;
    }
    // An inline-block of a given outer size.
    Node* InlineBox(Node* parent, int32_t width, int32_t height) {
        Node* box = mTree.Add(parent, LayoutBoxKind::kBlock, kTagSpan);
        box->SetLayoutBoxKind(LayoutBoxKind::kBlock, true);
        Font(box, 0);
        LayoutTree::Place(box, 0, 0, width, height);
        return box;
    }

    TextLayoutObject* Layout() {
        TextLayoutObject* text = mContainer->GetTextLayout(0);
        text->ResetLayout();
        text->StartInlineNodes(mContainer);
        Walk(text, mContainer);
        text->FinishInlineNodes(mContainer);
        return text;
    }

    std::string Dump() {
        std::string out;
        Layout()->DumpLines(out, 0);
        return out;
    }

private:
    void Walk(TextLayoutObject* text, Node* parent) {
        for (Node* child = parent->GetFirstChild(); child; child = child->GetNextSibling()) {
            text->AddNode(child);
            LayoutObject* box = LayoutObject::Of(child);
            if (child->IsElement() && !(box && box->IsBlock())) Walk(text, child);
        }
    }

    LayoutTree mTree;
    Node* mBlock;
    Node* mContainer;
};
