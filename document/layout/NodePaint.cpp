// Painting a subtree in stacking order: the box's own background and border, stacking
// contexts of negative level, block-level backgrounds, floats, inline content, positioned
// boxes and level-0 contexts, positive levels. Every descendant is drawn inside a NodeClipper
// that applies the clipping of the boxes between it and the node drawing it.

#include "document/layout/LayoutBlock.h"
#include "document/layout/LayoutDocument.h"
#include "document/layout/LayoutObject.h"
#include "document/layout/LayoutTable.h"
#include "document/layout/NodeClipper.h"
#include "document/layout/NodePainter.h"
#include "document/layout/PaintImage.h"
#include "document/layout/PaintKinds.h"
#include "document/layout/PaintSettings.h"
#include "document/layout/ScrollingArea.h"
#include "document/layout/TextLayoutObject.h"
#include "document/values/CSSValue.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/Node.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "platform/graphics/QuickDraw.h"

#include <algorithm>
#include <climits>
#include <vector>

using namespace PaintKinds;

namespace node_paint {
namespace {

bool Meets(const Rect& update, long top, long left, long bottom, long right) {
    return top < update.bottom && bottom > update.top && left < update.right && right > update.left;
}

bool VisibleByStyle(Node* node) {
    const LayoutProperties* style = node->GetLayoutPropertiesIfAny();
    return !style || style->GetVisibility() == kCSSValueVisible;
}

// Inline content: inline containers, replaced elements and inline-level boxes.
bool IsInlineContent(Node* node) {
    const NodeLayoutBox* box = node->GetLayoutObject();
    return node->IsInlineContainer() || node->IsReplaced() || (box && box->IsInline());
}

bool IsBody(Node* node) { return node->IsElement() && node->GetTag() == kTagBody; }

// Draws a descendant inside a clipper from this node.
void DrawClipped(Node* self, Node* child, Rect& update) {
    NodeClipper clipper(update, child->GetParent(), self, true);
    NodePainter::Draw(child, update);
}

// Stacking contexts of negative level, in their order. skipBody: the body paints its html
// element's layers itself and is not drawn again from there.
void DrawNegativeLayers(Node* self, Rect& update, bool skipBody) {
    for (long i = 0, n = self->GetStackContextNodeCount(); i < n; ++i) {
        long level = 0;
        Node* node = self->GetStackContextNode(i, &level);
        if (level >= 0) break;
        if (!node || (skipBody && IsBody(node))) continue;
        DrawClipped(self, node, update);
    }
}

// The positioned layer (positioned descendants and level-0 contexts, in document order when
// both are there), then the contexts of positive level.
void DrawUpperLayers(Node* self, Rect& update, bool skipBody) {
    if (self->StackContextHasPositioned() || self->IsStackContext()) {
        std::vector<Node*> layer;
        const long positioned = self->GetStackContextPositionedCount();
        for (long i = 0; i < positioned; ++i)
            if (Node* p = self->GetStackContextPositioned(i)) layer.push_back(p);
        const size_t fromPositioned = layer.size();
        for (long i = 0, n = self->GetStackContextNodeCount(); i < n; ++i) {
            long level = 0;
            Node* z = self->GetStackContextNode(i, &level);
            if (level != 0 || !z || (skipBody && IsBody(z))) continue;
            layer.push_back(z);
        }
        if (fromPositioned == 0 || fromPositioned == layer.size()) {
            for (Node* p : layer) DrawClipped(self, p, update);
        } else {
            NodeIterator walk(self, nullptr);
            for (Node* n = walk.GetNext(); n && !layer.empty(); n = walk.GetNext()) {
                auto found = std::find(layer.begin(), layer.end(), n);
                if (found == layer.end()) continue;
                layer.erase(found);
                DrawClipped(self, n, update);
            }
        }
    }
    if (self->IsStackContext()) {
        for (long i = 0, n = self->GetStackContextNodeCount(); i < n; ++i) {
            long level = 0;
            Node* node = self->GetStackContextNode(i, &level);
            if (level < 1 || !node || (skipBody && IsBody(node))) continue;
            DrawClipped(self, node, update);
        }
    }
}

// The edges of a box's margin box with the layout offsets; false without geometry.
struct Edges {
    long top = 0, left = 0, bottom = 0, right = 0;
};
Edges MarginBox(LayoutObject* box) {
    const long dv = box->GetVerticalOffset(true), dh = box->GetHorizontalOffset(true);
    return Edges{dv + box->GetTop(), dh + box->GetLeft(), dv + box->GetBottom(), dh + box->GetRight()};
}

// A table's border box without its caption, with the layout offsets.
Edges TableBorderBox(LayoutTable* table) {
    Edges box = MarginBox(table);
    box.top += table->GetMarginTop();
    box.left += table->GetMarginLeft();
    box.bottom -= table->GetMarginBottom();
    box.right -= table->GetMarginRight();
    if (table->GetTableFlags() & LayoutTable::kHasCaption) {
        if (table->GetTableFlags() & LayoutTable::kCaptionOnTop)
            box.top += table->GetCaptionHeight();
        else
            box.bottom -= table->GetCaptionHeight();
    }
    return box;
}

// The levels whose backgrounds a cell shows before its table's columns.
bool IsCellOrRowLevel(int16_t display) {
    return display == kCSSValueTableCell || display == kCSSValueTableRow || display == kCSSValueTableRowGroup ||
           display == kCSSValueTableHeaderGroup || display == kCSSValueTableFooterGroup;
}

// The table box a cell belongs to: the nearest table above it.
LayoutTable* FindTable(Node* cell) {
    for (Node* n = cell->GetParent(); n; n = n->GetParent()) {
        const int16_t display = n->GetDisplayComputedType();
        if (display == kCSSValueTable || display == kCSSValueInlineTable)
            return dynamic_cast<LayoutTable*>(LayoutObject::Of(n));
        if (!IsCellOrRowLevel(display)) return nullptr;
    }
    return nullptr;
}

// The box of a row, row group, column or column group around a cell: the rectangle its
// cells fill together, with the layout offsets. Rows and groups hold no geometry of their
// own beyond their top and left (the cells' first column); the table's rows and columns give
// the rest. False when the level is none of those or the table has no such part.
bool TablePartArea(LayoutTable* table, LayoutTableCell* cell, Node* level, Edges& area) {
    const int32_t rows = table->GetRowCount(), columns = table->GetColumnCount();
    const int32_t row = cell->GetRowIdx(), column = cell->GetColIdx();
    if (row < 0 || row >= rows || column < 0 || column >= columns) return false;
    const int16_t display = level->GetDisplayComputedType();
    int32_t firstRow = 0, lastRow = rows - 1, firstColumn = 0, lastColumn = columns - 1;
    if (display == kCSSValueTableRow) {
        firstRow = lastRow = row;
        if (table->GetRow(row) != level) return false;
    } else if (IsCellOrRowLevel(display)) {
        const auto inGroup = [&](int32_t r) {
            Node* n = table->GetRow(r);
            return n && n->GetParent() == level;
        };
        if (!inGroup(row)) return false;
        for (firstRow = row; firstRow > 0 && inGroup(firstRow - 1);) --firstRow;
        for (lastRow = row; lastRow + 1 < rows && inGroup(lastRow + 1);) ++lastRow;
    } else if (display == kCSSValueTableColumn || display == kCSSValueTableColumnGroup) {
        const auto inColumn = [&](int32_t c) {
            Node* n = table->GetColNode(c);
            return n && (n == level || n->GetParent() == level);
        };
        if (!inColumn(column)) return false;
        for (firstColumn = column; firstColumn > 0 && inColumn(firstColumn - 1);) --firstColumn;
        for (lastColumn = column; lastColumn + 1 < columns && inColumn(lastColumn + 1);) ++lastColumn;
    } else {
        return false;
    }
    LayoutObject* top = LayoutObject::Of(table->GetRow(firstRow));
    LayoutObject* bottom = LayoutObject::Of(table->GetRow(lastRow));
    if (!top || !bottom) return false;
    const long spacing = table->GetHorizontalSpacing();
    long x = top->GetLeft();
    for (int32_t c = 0; c < firstColumn; ++c) x += table->GetColWidth(c) + spacing;
    long width = spacing * (lastColumn - firstColumn);
    for (int32_t c = firstColumn; c <= lastColumn; ++c) width += table->GetColWidth(c);
    const long dv = top->GetVerticalOffset(true), dh = top->GetHorizontalOffset(true);
    area = Edges{dv + top->GetTop(), dh + x, dv + bottom->GetTop() + table->GetRowHeight(lastRow), dh + x + width};
    return true;
}

// A fixed background's area: the view.
void ViewSize(Node* node, long& width, long& height) {
    int32_t w = 0, h = 0;
    if (LayoutDocument* document = LayoutDocument::Of(node)) document->GetViewSize(w, h);
    width = w;
    height = h;
}

bool HasBackground(Node* node) {
    const LayoutProperties* style = node->GetLayoutPropertiesIfAny();
    if (!style) return false;
    const CSS2Color* color = style->GetBackgroundColor();
    return (color && color->keyword != kCSSValueTransparent) || style->GetBackgroundImage();
}

// The element whose background the canvas shows: the root's, or on an HTML page whose root has
// none, its body's. That element paints no background of its own box.
// The body is the root's first body child, perhaps inside the anonymous boxes a table display
// put around it.
Node* CanvasBackgroundOwner(Node* root) {
    if (!root->IsElement() || root->GetTag() != kTagHtml || HasBackground(root)) return root;
    for (Node* child = root->GetFirstChild(); child;) {
        if (IsBody(child)) return child;
        if (child->IsHelperNode() && child->GetFirstChild()) {
            child = child->GetFirstChild();
            continue;
        }
        while (!child->GetNextSibling() && child->GetParent() != root) child = child->GetParent();
        child = child->GetNextSibling();
    }
    return root;
}

// The root above a node and the anonymous boxes around it; null when there is none.
Node* RootAbove(Node* node) {
    Node* parent = node->GetParent();
    while (parent && parent->GetParent() && parent->IsHelperNode()) parent = parent->GetParent();
    return parent && !parent->GetParent() ? parent : nullptr;
}

// Where a background image starts on one axis, from the start of its positioning area, for an
// area and image of the given lengths.
long BackgroundOffset(Node* node, const CSS2Unit& position, long area, long image) {
    if (image < area || position.unit != kCSSUnitPercent) return node->GetPixels(position, area - image);
    if (position.value < 0) return node->GetPixels(position, image - area);
    return -node->GetPixels(position, image - area);
}

// The canvas: the view and the root's margin box together, in the background of the element
// that gives it (CanvasBackgroundOwner), its image placed as it would be in the root's own
// padding box (a fixed one in the view) and tiled over the whole canvas.
// A root that makes no box (display: none) still gives the canvas its background, placed
// in the view.
void DrawCanvas(Node* root, Rect& update) {
    LayoutObject* box = root->IsHidden() ? nullptr : LayoutObject::Of(root);
    if (!box && !root->IsHidden()) return;
    int32_t viewWidth = 0, viewHeight = 0, scrollH = 0, scrollV = 0;
    if (LayoutDocument* document = LayoutDocument::Of(root)) {
        document->GetViewSize(viewWidth, viewHeight);
        document->GetScrollPosition(scrollH, scrollV);
    }
    const Edges view{scrollV, scrollH, long(scrollV) + viewHeight, long(scrollH) + viewWidth};
    const Edges margin = box ? MarginBox(box) : view;
    const Edges border = box ? Edges{margin.top + box->GetMarginTop(), margin.left + box->GetMarginLeft(),
                                     margin.bottom - box->GetMarginBottom(), margin.right - box->GetMarginRight()}
                             : view;
    const Edges canvas{std::min<long>(margin.top, scrollV), std::min<long>(margin.left, scrollH),
                       std::max<long>(margin.bottom, long(scrollV) + viewHeight),
                       std::max<long>(margin.right, long(scrollH) + viewWidth)};
    Node* owner = CanvasBackgroundOwner(root);
    LayoutProperties* style = owner->GetLayoutPropertiesIfAny();
    if (style && Meets(update, canvas.top, canvas.left, canvas.bottom, canvas.right)) {
        NodePainter::DrawBGColor(owner, update, canvas.top, canvas.left, canvas.bottom, canvas.right,
                                 style->GetBackgroundColor());
        PaintImage* picture = PaintImage::ForBackground(owner, 0);
        if (picture && !(PaintSettings::IsPrinting() && PaintSettings::PrintIgnoresBackgroundImages())) {
            Edges area = view;
            if (box && style->GetBackgroundScrolling())
                area = Edges{border.top + box->GetBorderTop(), border.left + box->GetBorderLeft(),
                             border.bottom - box->GetBorderBottom(), border.right - box->GetBorderRight()};
            const CSS2Unit zero{0, kCSSUnitPixels};
            const CSS2Unit* px = style->GetBackgroundPositionX();
            const CSS2Unit* py = style->GetBackgroundPositionY();
            const long originX = area.left - canvas.left +
                                 BackgroundOffset(owner, px ? *px : zero, area.right - area.left, picture->Width());
            const long originY = area.top - canvas.top +
                                 BackgroundOffset(owner, py ? *py : zero, area.bottom - area.top, picture->Height());
            picture->Draw(update, canvas.top, canvas.left, canvas.bottom, canvas.right, style->GetBackgroundRepeatX(),
                          style->GetBackgroundRepeatY(), originX, originY);
        }
    }
}

}  // namespace
}  // namespace node_paint

void NodePainter::Draw(Node* self, Rect& update) {
    // The root paints the canvas under everything, whatever its display.
    if (!self->GetParent() && self->IsElement() && !self->HasFlag(Node::kFlagBeingDrawn))
        node_paint::DrawCanvas(self, update);
    NodeLayoutBox* layoutBox = self->GetLayoutObject();
    if (layoutBox && layoutBox->IsTable()) {
        DrawTableContent(self, update);
        return;
    }
    if (self->IsHidden() || !self->IsElement() || !layoutBox) return;
    LayoutObject* box = layoutBox->AsLayoutObject();
    if (!box) return;

    const bool outOfFlow = self->HasFlag(Node::kFlagHasFloats) || self->HasFlag(Node::kFlagHasPositioned);
    // The root paints the canvas, which is everywhere.
    const bool visible = IsNodeVisible(update, self) || !self->GetParent();
    Node* first = self->GetFirstChild();
    const bool marker = first && first->HasFlag(Node::kFlagOutsideListMarker);
    const bool pureInline = box->IsInline() && !box->IsBlock() && !box->IsTable();
    bool paintSelf = true;
    if (pureInline) {
        const bool relative = !self->IsReplaced() && box->GetPositionKind() == LayoutObject::kPositionRelative;
        paintSelf = self->IsReplaced() || outOfFlow || marker || relative;
    }
    if (!outOfFlow && !visible && !marker && !pureInline) return;
    if (!node_paint::VisibleByStyle(self)) paintSelf = false;
    const bool beingDrawn = self->HasFlag(Node::kFlagBeingDrawn);

    NodeClipper clipper(update, nullptr, nullptr, false);
    if (self->IsPositioned()) clipper.SetClip(update, self, self, false);
    if (paintSelf && !beingDrawn) self->DrawSelf(update);
    clipper.SetClip(update, self, self, true);

    if (self->IsStackContext()) node_paint::DrawNegativeLayers(self, update, beingDrawn);

    if (!beingDrawn) {
        // Block pass.
        bool inlineContent = false;
        NodeIterator walk(self, nullptr);
        Node* node = walk.GetNext();
        while (node) {
            NodeLayoutBox* nodeBox = node->GetLayoutObject();
            bool enter = true;
            if (!node->IsElement() || !nodeBox) {
                enter = node->IsElement();
            } else if (node->IsPositioned() || (IsRelative(node) && !ParentIsTableCell(node)) || IsFloating(node)) {
                enter = false;
            } else if (nodeBox->IsTable() && nodeBox->IsInline() && !node->IsStackContext()) {
                // An inline table paints with the line it stands in, in the inline pass.
                inlineContent = true;
                enter = false;
            } else if (nodeBox->IsTable() || node->IsStackContext()) {
                // A stacking context in the flow (the body) paints its own layers: whole.
                if (IsNodeVisible(update, node) || node->IsStackContext()) node_paint::DrawClipped(self, node, update);
                enter = false;
            } else if (node_paint::IsInlineContent(node)) {
                inlineContent = true;
            } else if (nodeBox->IsBlock()) {
                if (IsNodeVisible(update, node) && node_paint::VisibleByStyle(node)) {
                    NodeClipper inner(update, node->GetParent(), self, true);
                    node->DrawSelf(update);
                    DrawSelfFinish(node, update);
                }
            }
            node = walk.GetNext(enter ? 1 : 0, nullptr);
        }

        // Float pass.
        if (self->StackContextHasFloats()) {
            for (long i = 0, n = self->GetStackContextFloatCount(); i < n; ++i)
                if (Node* f = self->GetStackContextFloat(i)) node_paint::DrawClipped(self, f, update);
        }

        // Inline pass.
        if (inlineContent) {
            const bool relativeInline = pureInline && IsRelative(self);
            NodeIterator inlineWalk(self, nullptr);
            node = inlineWalk.GetNext();
            while (node) {
                NodeLayoutBox* nodeBox = node->GetLayoutObject();
                bool enter = node->IsElement();
                if (!node->IsElement() || !nodeBox) {
                    // text and comments: drawn by their inline container
                } else if (node->IsPositioned() || IsRelative(node) || IsFloating(node) || node->IsStackContext() ||
                           (nodeBox->IsTable() && !nodeBox->IsInline())) {
                    enter = false;
                } else if (node_paint::IsInlineContent(node) && IsNodeVisible(update, node)) {
                    NodeClipper inner(update, node->GetParent(), self, true);
                    if (node->IsInlineTable()) {
                        Draw(node, update);
                        enter = false;
                    } else if (node_paint::VisibleByStyle(node) || node->IsInlineContainer()) {
                        if (node->IsInlineBlock() && !node->IsReplaced()) {
                            Draw(node, update);
                            enter = false;
                        } else {
                            node->DrawSelf(update);
                            // A relatively positioned inline alone in its cell's container
                            // brings that container's text along.
                            Node* grand = node->GetParent() ? node->GetParent()->GetParent() : nullptr;
                            if (relativeInline && grand && grand->IsInlineContainer() &&
                                grand->GetFirstChild() == grand->GetLastChild() && ParentIsTableCell(grand))
                                grand->DrawSelf(update);
                            DrawSelfFinish(node, update);
                        }
                    }
                }
                node = inlineWalk.GetNext(enter ? 1 : 0, nullptr);
            }
        }
        if (paintSelf) DrawSelfFinish(self, update);
    }

    node_paint::DrawUpperLayers(self, update, beingDrawn);
}

void NodePainter::DrawBox(Node* self, Rect& update) {
    if (self->IsInlineContainer()) {
        // The inline content of a block is drawn by its formatting context.
        if (LayoutObject* box = LayoutObject::Of(self))
            if (TextLayoutObject* text = box->GetTextLayout(0)) text->Draw(update);
        return;
    }
    // A nesting correction is the anonymous block around a block nested in an inline element:
    // the element's background and borders belong to its inline pieces, not to this box.
    if (self->IsNestingContainer()) return;
    switch (self->GetDisplayComputedType()) {
        case kCSSValueBlock:
        case kCSSValueCompact:
        case kCSSValueInlineBlock:
        case kCSSValueListItem:
        case kCSSValueMarker:
        case kCSSValueRunIn:
        case kCSSValueTableCaption: DrawBlock(self, update); break;
        case kCSSValueInline: DrawInline(self, update); break;
        case kCSSValueTable:
        case kCSSValueInlineTable: DrawTable(self, update); break;
        case kCSSValueTableCell: DrawTableCell(self, update); break;
        default: break;
    }
    if (self->GetScrollArea() && self->GetScrollArea()->AreBarsVisible()) {
        // The bars over the box's padding edge, where the box is now.
        self->UpdateControl();
        StClipRgnState saved;
        self->GetScrollArea()->DrawSelf();
    }
}

void NodePainter::DrawSelfFinish(Node* self, Rect& update) {
    if (!self->IsHidden()) DrawOutline(self, update);
}

void NodePainter::DrawInline(Node* self, Rect& update) {
    // Other inline boxes have their backgrounds and borders drawn by the text layout.
    if (self->IsReplaced()) DrawBlock(self, update);
}

void NodePainter::DrawBlock(Node* self, Rect& update) {
    LayoutProperties* style = self->GetLayoutPropertiesIfAny();
    LayoutObject* box = LayoutObject::Of(self);
    if (!style || !box) return;
    const node_paint::Edges margin = node_paint::MarginBox(box);
    node_paint::Edges border{margin.top + box->GetMarginTop(), margin.left + box->GetMarginLeft(),
                             margin.bottom - box->GetMarginBottom(), margin.right - box->GetMarginRight()};
    Node* parent = self->GetParent();
    // The root's background is the canvas's, and so is the body's it stands for.
    bool ownBackground = parent != nullptr;
    if (Node* root = parent && node_paint::IsBody(self) ? node_paint::RootAbove(self) : nullptr;
        root && node_paint::CanvasBackgroundOwner(root) == self)
        ownBackground = false;
    if (parent && node_paint::IsBody(self) && parent->IsElement()) {
        Node* last = parent->GetLastChild();
        if (last && last != self && last->IsHelperNode()) Draw(last, update);
    }

    node_paint::Edges background = border;
    if (box->IsFloating() && box->GetPositionKind() != LayoutObject::kPositionRelative) {
        if (box->GetBorderBottom() < 1 && box->GetMarginBottom() < 1) {
            background.bottom = margin.bottom;
        } else if (box->GetBorderBottom() > 0 && box->GetMarginBottom() < 0) {
            background.bottom = border.bottom = border.top + box->ContentHeight() + box->GetBorderTop() +
                                                box->GetBorderBottom() + box->GetPaddingTop() + box->GetPaddingBottom();
        }
    }

    if (node_paint::Meets(update, background.top, background.left, background.bottom, background.right)) {
        if (ownBackground) {
            DrawBGColor(self, update, background.top, background.left, background.bottom, background.right,
                        style->GetBackgroundColor());
            DrawBGImage(self, update, background.top, background.left, background.bottom, background.right);
        }
        DrawBorder(self, update, border.top, border.left, border.bottom, border.right, true, true);
    }

    // A body paints its html element's stacking layers, without itself, right after itself.
    if (node_paint::IsBody(self) && parent && parent->IsElement() && !parent->HasFlag(Node::kFlagBeingDrawn) &&
        (parent->GetStackContextNodeCount() > 0 || parent->StackContextHasPositioned())) {
        parent->SetFlag(Node::kFlagBeingDrawn, true);
        Draw(parent, update);
        parent->SetFlag(Node::kFlagBeingDrawn, false);
    }
}

// A table paints its own box, its negative layers, its caption, then only the rows that meet
// the update rectangle (a 70,000-row table repaints a screenful of rows), its collapsed
// borders over the cells, its floats, outline and upper layers.
void NodePainter::DrawTableContent(Node* self, Rect& update) {
    if (self->IsHidden() || !self->IsElement()) return;
    auto* table = dynamic_cast<LayoutTable*>(LayoutObject::Of(self));
    if (!table) return;
    const long dv = table->GetVerticalOffset(true), dh = table->GetHorizontalOffset(true);
    const long top = dv + std::min(table->GetContentTop(), table->GetTop());
    const long left = dh + std::min(table->GetContentLeft(), table->GetLeft());
    const long bottom = dv + std::max(table->GetContentBottom(), table->GetBottom());
    const long right = dh + std::max(table->GetContentRight(), table->GetRight());
    if (!node_paint::Meets(update, top, left, bottom, right) && !self->HasFlag(Node::kFlagHasPositioned)) return;

    const bool paintSelf = node_paint::VisibleByStyle(self);
    NodeClipper clipper(update, nullptr, nullptr, false);
    if (self->IsPositioned()) clipper.SetClip(update, self, self, false);
    if (paintSelf) self->DrawSelf(update);
    clipper.SetClip(update, self, self, false);

    if (self->IsStackContext()) node_paint::DrawNegativeLayers(self, update, false);
    // Parts of the table that paint in a layer of their own.
    auto ownLayer = [](Node* node) {
        return node->IsStackContext() || node->IsPositioned() || IsRelative(node) || IsFloating(node);
    };
    // The caption before the rows, whether it sits above or below them.
    for (Node* child = self->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (!child->IsElement() || child->GetDisplayComputedType() != kCSSValueTableCaption) continue;
        if (!ownLayer(child)) node_paint::DrawClipped(self, child, update);
        break;
    }
    int32_t first = 0, last = -1;
    const long bandTop = long(update.top) - dv, bandBottom = long(update.bottom) - dv;
    if (table->GetRowsHit(int32_t(std::clamp<long>(bandTop, INT32_MIN, INT32_MAX)),
                          int32_t(std::clamp<long>(bandBottom, INT32_MIN, INT32_MAX)), first, last)) {
        for (int32_t r = first; r <= last; ++r) {
            Node* row = table->GetRow(r);
            if (!row || ownLayer(row)) continue;
            for (Node* cell = row->GetFirstChild(); cell; cell = cell->GetNextSibling())
                if (cell->IsElement() && !ownLayer(cell)) node_paint::DrawClipped(self, cell, update);
        }
    }
    if (paintSelf) DrawTableFinish(self, update);
    for (long i = 0, n = self->GetStackContextFloatCount(); i < n; ++i)
        if (Node* f = self->GetStackContextFloat(i)) node_paint::DrawClipped(self, f, update);
    if (paintSelf) DrawSelfFinish(self, update);
    node_paint::DrawUpperLayers(self, update, false);
}

// The table's border box, without its caption: background colour and image, and its own
// borders unless the table draws collapsed ones.
void NodePainter::DrawTable(Node* self, Rect& update) {
    LayoutProperties* style = self->GetLayoutPropertiesIfAny();
    auto* table = dynamic_cast<LayoutTable*>(LayoutObject::Of(self));
    if (!style || !table) {
        DrawBlock(self, update);
        return;
    }
    const node_paint::Edges box = node_paint::TableBorderBox(table);
    if (!node_paint::Meets(update, box.top, box.left, box.bottom, box.right)) return;
    DrawBGColor(self, update, box.top, box.left, box.bottom, box.right, style->GetBackgroundColor());
    DrawBGImage(self, update, box.top, box.left, box.bottom, box.right);
    if (!table->IsCollapsing()) DrawBorder(self, update, box.top, box.left, box.bottom, box.right, true, true);
}

// A cell: the backgrounds it shows through (DrawCellBackground), then its own borders when
// they are separated. An empty cell of a table hiding empty cells draws nothing.
void NodePainter::DrawTableCell(Node* self, Rect& update) {
    auto* cell = dynamic_cast<LayoutTableCell*>(LayoutObject::Of(self));
    if (!cell) {
        DrawBlock(self, update);
        return;
    }
    if (self->IsHidden() || !cell->ShowEmptyCells()) return;
    node_paint::Edges box = node_paint::MarginBox(cell);
    // The cell's layout box keeps at least its paddings and borders; in a narrower column (0
    // wide in a table of width 0, or an auto column a fixed layout leaves nothing) painting
    // keeps to the column.
    if (const int32_t given = cell->GetCellWidth(); given >= 0) box.right = std::min(box.right, box.left + long(given));
    if (!node_paint::Meets(update, box.top, box.left, box.bottom, box.right)) return;
    DrawCellBackground(self, self, update, box.top, box.left, box.bottom, box.right,
                       (box.right - box.left) - cell->GetBorderLeft() - cell->GetBorderRight(),
                       (box.bottom - box.top) - cell->GetBorderTop() - cell->GetBorderBottom());
    if (cell->GetDrawBorders()) DrawBorder(self, update, box.top, box.left, box.bottom, box.right, true, true);
}

// The backgrounds a cell shows, from start outwards: the nearest opaque colour among the
// cell, its row and row groups, or else its column group's and column's; over that colour
// the images of every transparent level between, from the outside in. All are painted over
// the cell's box, the images placed in the cell's area.
void NodePainter::DrawCellBackground(Node* cell, Node* start, Rect& update, long top, long left, long bottom,
                                     long right, long areaWidth, long areaHeight) {
    auto* cellBox = dynamic_cast<LayoutTableCell*>(LayoutObject::Of(cell));
    auto paint = [&](Node* node, bool withColour) {
        LayoutProperties* style = node->GetLayoutPropertiesIfAny();
        if (!style) return;
        if (withColour) DrawBGColor(node, update, top, left, bottom, right, style->GetBackgroundColor());
        void* image = PaintImage::ForBackground(node, 0);
        if (!image) return;
        // A row's, group's or column's image is placed in the box of that part and shows in
        // each of its cells where the cell lies, as one picture across them.
        node_paint::Edges area;
        auto* table = cellBox ? node_paint::FindTable(cell) : nullptr;
        if (node != cell && style->GetBackgroundScrolling() && table &&
            node_paint::TablePartArea(table, cellBox, node, area)) {
            auto* picture = static_cast<PaintImage*>(image);
            if (!node_paint::Meets(update, top, left, bottom, right)) return;
            if (PaintSettings::IsPrinting() && PaintSettings::PrintIgnoresBackgroundImages()) return;
            const CSS2Unit zero{0, kCSSUnitPixels};
            const auto origin = [node, &zero](const CSS2Unit* position, long areaSize, long imageSize) {
                if (!position) position = &zero;
                if (imageSize < areaSize || position->unit != kCSSUnitPercent)
                    return node->GetPixels(*position, areaSize - imageSize);
                if (position->value < 0) return node->GetPixels(*position, imageSize - areaSize);
                return -node->GetPixels(*position, imageSize - areaSize);
            };
            const long originX =
                area.left - left + origin(style->GetBackgroundPositionX(), area.right - area.left, picture->Width());
            const long originY =
                area.top - top + origin(style->GetBackgroundPositionY(), area.bottom - area.top, picture->Height());
            picture->Draw(update, top, left, bottom, right, style->GetBackgroundRepeatX(),
                          style->GetBackgroundRepeatY(), originX, originY);
            return;
        }
        DrawBGImage(cell, image, style, areaWidth, areaHeight, update, top, left, bottom, right);
    };
    // Outwards through the cell, row and row groups until an opaque colour, without recursion.
    std::vector<Node*> levels;
    Node* level = start;
    bool opaque = false;
    for (; level && node_paint::IsCellOrRowLevel(level->GetDisplayComputedType()); level = level->GetParent()) {
        LayoutProperties* style = level->GetLayoutPropertiesIfAny();
        if (!style) break;
        levels.push_back(level);
        const CSS2Color* color = style->GetBackgroundColor();
        if (color && color->keyword != kCSSValueTransparent) {
            opaque = true;
            break;
        }
    }
    if (opaque) {
        paint(levels.back(), true);
        levels.pop_back();
    } else if (level && !node_paint::IsCellOrRowLevel(level->GetDisplayComputedType())) {
        // Through to the table: the cell's column (and its group) shows.
        const int16_t display = level->GetDisplayComputedType();
        auto* table = dynamic_cast<LayoutTable*>(LayoutObject::Of(level));
        if ((display == kCSSValueTable || display == kCSSValueInlineTable) && table && cellBox) {
            Node* column = table->GetColNode(cellBox->GetColIdx());
            const int16_t kind = column ? column->GetDisplayComputedType() : int16_t(0);
            if (kind == kCSSValueTableColumn || kind == kCSSValueTableColumnGroup) {
                Node* group = column->GetParent();
                if (group && group->GetDisplayComputedType() == kCSSValueTableColumnGroup) paint(group, true);
                paint(column, true);
            }
        }
    }
    for (auto it = levels.rbegin(); it != levels.rend(); ++it) paint(*it, false);
}

// The collapsed borders as merged line pieces, higher priorities over lower ones.
void NodePainter::DrawTableFinish(Node* self, Rect& update) {
    auto* table = dynamic_cast<LayoutTable*>(LayoutObject::Of(self));
    if (!table || !self->GetLayoutPropertiesIfAny() || !table->IsCollapsing()) return;
    const node_paint::Edges box = node_paint::TableBorderBox(table);
    if (!node_paint::Meets(update, box.top, box.left, box.bottom, box.right)) return;
    const auto narrow = [](long v) { return int32_t(std::clamp<long>(v, INT32_MIN, INT32_MAX)); };
    for (const TableBorderSection& piece : TableBorderSections(*table, narrow(box.left), narrow(box.top)))
        DrawBorderLine(self, update, piece.y1, piece.x1, piece.y2, piece.x2,
                       short(std::clamp<int32_t>(piece.width, 0, SHRT_MAX)), piece.style, &piece.color, 0, 0, nullptr);
}

bool NodePainter::IsNodeVisible(Rect& update, Node* node) {
    if (!node || node->IsHidden()) return false;
    if (node->IsInlineContainer()) return true;
    LayoutObject* box = LayoutObject::Of(node);
    if (!box) return false;
    const long dv = box->GetVerticalOffset(true), dh = box->GetHorizontalOffset(true);
    long top = std::min<long>(box->GetContentTop(), box->GetTop());
    if (box->GetMarginTop() < 0) top += box->GetMarginTop();
    long bottom = std::max<long>(box->GetContentBottom(), box->GetBottom());
    if (box->GetMarginBottom() < 0) bottom -= box->GetMarginBottom();
    const long left = std::min<long>(box->GetContentLeft(), box->GetLeft()) + dh;
    top += dv;
    bottom += dv;
    if (top > update.bottom || left > update.right) return false;
    if (bottom >= update.top) return true;
    // Content may spill below a box of fixed height.
    const LayoutProperties* style = node->GetLayoutPropertiesIfAny();
    return box->HasFixedHeight() && (!style || style->GetOverflow() == kCSSValueVisible);
}

void NodePainter::DrawBGColor(Node* self, Rect& update, long top, long left, long bottom, long right,
                              const CSS2Color* color) {
    if (!color || color->keyword == kCSSValueTransparent) return;
    if (!node_paint::Meets(update, top, left, bottom, right)) return;
    RGBColor rgb{color->red, color->green, color->blue};
    if (PaintSettings::ResolveColor(self, *color, rgb) != PaintSettings::kColorRGB) return;
    if (PaintSettings::IsPrinting() &&
        (PaintSettings::PrintIgnoresBackgroundColors() || PaintSettings::PrintIgnoresColors()))
        rgb = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
    Rect r{int32_t(std::max<long>(top, update.top)), int32_t(std::max<long>(left, update.left)),
           int32_t(std::min<long>(bottom, update.bottom)), int32_t(std::min<long>(right, update.right))};
    RGBForeColor(&rgb);
    PenMode(patCopy);
    PaintRect(&r);
}

void NodePainter::DrawBGImage(Node* self, Rect& update, long top, long left, long bottom, long right) {
    LayoutProperties* style = self->GetLayoutPropertiesIfAny();
    LayoutObject* box = LayoutObject::Of(self);
    if (!style || !box) return;
    void* image = PaintImage::ForBackground(self, 0);
    if (!image) return;
    DrawBGImage(self, image, style, (right - left) - box->GetBorderLeft() - box->GetBorderRight(),
                (bottom - top) - box->GetBorderTop() - box->GetBorderBottom(), update, top, left, bottom, right);
}

void NodePainter::DrawBGImage(Node* self, void* image, LayoutProperties* style, long areaWidth, long areaHeight,
                              Rect& update, long top, long left, long bottom, long right) {
    auto* picture = static_cast<PaintImage*>(image);
    if (!picture || !style || !node_paint::Meets(update, top, left, bottom, right)) return;
    if (PaintSettings::IsPrinting() && PaintSettings::PrintIgnoresBackgroundImages()) return;
    LayoutObject* box = LayoutObject::Of(self);
    const long imageWidth = picture->Width(), imageHeight = picture->Height();
    const bool fixed = !style->GetBackgroundScrolling();
    if (fixed) node_paint::ViewSize(self, areaWidth, areaHeight);
    const CSS2Unit zero{0, kCSSUnitPixels};
    const CSS2Unit* px = style->GetBackgroundPositionX();
    const CSS2Unit* py = style->GetBackgroundPositionY();
    const long borderLeft = box ? box->GetBorderLeft() : 0, borderTop = box ? box->GetBorderTop() : 0;
    long originX = borderLeft + node_paint::BackgroundOffset(self, px ? *px : zero, areaWidth, imageWidth);
    long originY = borderTop + node_paint::BackgroundOffset(self, py ? *py : zero, areaHeight, imageHeight);
    if (fixed) {
        // Counted from the view: the page's scroll position is its top-left.
        int32_t scrollH = 0, scrollV = 0;
        if (LayoutDocument* document = LayoutDocument::Of(self)) document->GetScrollPosition(scrollH, scrollV);
        originX -= borderLeft + left - scrollH;
        originY -= borderTop + top - scrollV;
    }
    picture->Draw(update, top, left, bottom, right, style->GetBackgroundRepeatX(), style->GetBackgroundRepeatY(),
                  originX, originY);
}

void NodePainter::DrawBGImage(Node* self, Rect& update, long top, long left, long bottom, long right, long spanLeft,
                              long spanRight, bool continued, bool last, LayoutProperties* style, short index) {
    if (!node_paint::Meets(update, top, left, bottom, right)) return;
    Node* owner = style && style->GetNode() ? style->GetNode() : self;
    void* image = PaintImage::ForBackground(owner, index, style);
    if (!image) return;
    if (PaintSettings::IsPrinting() && PaintSettings::PrintIgnoresBackgroundImages()) return;
    if (!style) style = self->GetLayoutPropertiesIfAny();
    if (!style) return;
    auto* picture = static_cast<PaintImage*>(image);
    const CSS2Unit zero{0, kCSSUnitPixels};
    const CSS2Unit* px = style->GetBackgroundPositionX() ? style->GetBackgroundPositionX() : &zero;
    const CSS2Unit* py = style->GetBackgroundPositionY() ? style->GetBackgroundPositionY() : &zero;
    if (continued && px->value == 0 && !style->GetBackgroundRepeatX()) return;
    if (!last && px->unit == kCSSUnitPercent && px->value == 100 && py->unit == kCSSUnitPercent && py->value == 100)
        return;
    long areaWidth = spanRight - spanLeft, areaHeight = bottom - top;
    const bool fixed = !style->GetBackgroundScrolling();
    if (fixed) node_paint::ViewSize(self, areaWidth, areaHeight);
    const long imageWidth = picture->Width(), imageHeight = picture->Height();
    const long d = spanLeft - left;
    long originX = imageWidth >= areaWidth ? d - owner->GetPixels(*px, imageWidth - areaWidth)
                                           : d + owner->GetPixels(*px, areaWidth - imageWidth);
    long originY = imageHeight >= areaHeight ? -owner->GetPixels(*py, imageHeight - areaHeight)
                                             : owner->GetPixels(*py, areaHeight - imageHeight);
    if (fixed) {
        originX -= spanLeft;
        originY -= top;
    }
    picture->Draw(update, top, left, bottom, right, style->GetBackgroundRepeatX(), style->GetBackgroundRepeatY(),
                  originX, originY);
}
