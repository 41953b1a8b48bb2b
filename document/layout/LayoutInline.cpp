#include "document/layout/LayoutInline.h"

#include "document/layout/TextLayoutObject.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/values/CSSIdentifiers.h"
#include "document/tree/Node.h"
#include "document/tree/NodeText.h"
#include "document/tree/parser/HTMLVocabulary.h"

#include <algorithm>

namespace {

// A ::before box whose only child is a text that starts with a line feed.
bool IsGeneratedLineFeed(Node* node) {
    if (!node->HasFlag(Node::kFlagBeforeContentBox)) return false;
    Node* only = node->GetFirstChild();
    if (!only || only != node->GetLastChild() || !only->IsTextNode()) return false;
    auto* text = static_cast<NodeText*>(only);
    return text->GetLength() > 0 && text->GetText() && text->GetText()[0] == '\n';
}

}  // namespace

LayoutInline::~LayoutInline() = default;

void LayoutInline::SetInlineContainer(Node* container) {
    mInlineContainer = container && container->IsInlineContainer() ? container : nullptr;
}

Node* LayoutInline::FindInlineContainer(Node* node) {
    for (Node* n = node ? node->GetParent() : nullptr; n; n = n->GetParent()) {
        if (n->IsInlineContainer()) return n;
        LayoutObject* box = LayoutObject::Of(n);
        if (box && (box->IsBlock() || box->IsTable())) return nullptr;
    }
    return nullptr;
}

TextLayoutObject* LayoutInline::GetTextLayout(short which) {
    if (!mInlineContainer) mInlineContainer = FindInlineContainer(mNode);
    if (!mInlineContainer || mInlineContainer == mNode) return nullptr;
    return mInlineContainer->GetTextLayout(which);
}

// Text and inline elements add themselves to their container's formatting context in
// document order, an element's children after it and between its start and end edges.
void LayoutInline::GetMinMaxWidth(long* minimum, long* maximum, bool flag) {
    if (!mNode->IsReplaced()) {
        LayoutObject::GetMinMaxWidth(minimum, maximum, flag);
        return;
    }
    if (mNode->IsHidden()) return;
    const LayoutProperties* style = mNode->IsElement() ? mNode->GetLayoutPropertiesIfAny() : nullptr;
    int32_t width = 0;
    int32_t height = 0;
    if (style)
        CalcReplacedElementDimensions(style->GetWidth(), style->GetHeight(), style->GetMinWidth(), style->GetMaxWidth(),
                                      style->GetMinHeight(), style->GetMaxHeight(), 0, 0, width, height);
    else
        CalcReplacedElementDimensions(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, width, height);
    const long total = long(std::max(0, width)) + GetMBP(false);
    *minimum = std::max(*minimum, total);
    *maximum = std::max(*maximum, total);
}

void LayoutInline::Layout(bool) {
    if (IsLayouted() || mNode->IsHidden()) return;
    mNode->InitBackgroundImage();
    if (!mInlineContainer) mInlineContainer = FindInlineContainer(mNode);
    if (!mInlineContainer) return;
    LayoutObject* container = LayoutObject::Of(mInlineContainer);
    const int32_t cbWidth = container ? container->ContentWidth() : 0;
    // A percentage height is taken of the block the lines sit in: their anonymous holder is only
    // as tall as they are.
    LayoutObject* heightBox = container;
    if (container && !container->HasFixedHeight() && mInlineContainer->GetTag() == 0 && mInlineContainer->GetParent())
        heightBox = LayoutObject::Of(mInlineContainer->GetParent());
    const int32_t cbHeight = heightBox && heightBox->HasFixedHeight() ? heightBox->ContentHeight() : 0;
    mLeft = container ? container->GetContentLeft() : 0;
    mTop = container ? container->GetContentTop() : 0;
    mMarginLeft = mMarginRight = 0;
    const LayoutProperties* style = mNode->IsElement() ? mNode->GetLayoutPropertiesIfAny() : nullptr;
    if (style) {
        // auto margins are 0
        if (const CSS2Unit* left = style->GetMarginLeft()) mMarginLeft = GetPixels(left, cbWidth);
        if (const CSS2Unit* right = style->GetMarginRight()) mMarginRight = GetPixels(right, cbWidth);
    }
    mContentWidth = mContentHeight = 0;
    CalcRelativePosition(cbWidth, cbHeight);
    if (mNode->IsElement()) CalcBorderPadding(cbWidth);
    if (mNode->IsReplaced() && style) {
        int32_t width = 0;
        int32_t height = 0;
        CalcReplacedElementDimensions(style->GetWidth(), style->GetHeight(), style->GetMinWidth(), style->GetMaxWidth(),
                                      style->GetMinHeight(), style->GetMaxHeight(), cbWidth, cbHeight, width, height);
        mContentWidth = width;
        mContentHeight = height;
    }

    TextLayoutObject* text = GetTextLayout(0);
    const int32_t startEdge = mMarginLeft + GetBorderLeft() + GetPaddingLeft();
    const int32_t endEdge = mMarginRight + GetBorderRight() + GetPaddingRight();
    bool clearedBreak = false;
    if (text) {
        text->StartInlineNode(mNode);
        // clear belongs to block-level boxes; of the inline ones only a line break honours it
        // (its clear attribute): the next line starts below the floats and its line ends here.
        if (style && style->GetClear() != kCSSValueNone && mNode->GetTag() == kTagBr) {
            const int32_t last = text->GetLineCount() - 1;
            const int32_t bottom = text->GetYPos(last) + text->GetLineHeight(last);
            const int32_t cleared = CalcClearance(bottom, mInlineContainer, nullptr);
            if (cleared > bottom) {
                text->SetYPos(cleared, 0);
                clearedBreak = true;
            }
        }
        if (startEdge != 0) text->AddMarginBorderPadding(mNode, startEdge, true, false);
        text->AddNode(mNode);
    }
    if (mNode->IsElement() && !mNode->IsReplaced()) {
        for (Node* child = mNode->GetFirstChild(); child; child = child->GetNextSibling()) {
            if (Node::IsHidden(child, true)) continue;
            // The cleared br has ended its line already: its generated line feed would end
            // the next one too.
            if (clearedBreak && IsGeneratedLineFeed(child)) continue;
            if (LayoutObject* box = LayoutObject::Of(child)) box->Layout(false);
        }
    }
    if (text) {
        if (endEdge != 0) text->AddMarginBorderPadding(mNode, endEdge, false, true);
        text->FinishInlineNode(mNode);
    }
    if (!mNode->IsReplaced()) {
        mContentWidth = cbWidth;
        if (text) mContentHeight = text->GetContentHeight(false);
    } else {
        mNode->InitData();
    }
    SetFlag(kLayouted, true);
}
