#pragma once

// NodePainter: layout's painting of the document's nodes into the current port, in document
// coordinates; `update` is the part to paint. Each function paints the node it is given (self).
// A node's own box is painted by its DrawSelf, which node classes may override (form controls,
// bullets, objects); the tree's base comes back here (DrawBox) through its seam, TreeLayout.

#include "document/tree/Forward.h"
#include "platform/toolbox/Types.h"

class NodeBullet;
class NodeObject;

class NodePainter {
public:
    // The subtree in stacking order: the box's own background and border, stacking contexts of
    // negative level, block-level backgrounds, floats, inline content, positioned boxes and
    // level-0 contexts, positive levels. A table box's is DrawTableContent's.
    static void Draw(Node* self, Rect& update);
    // One box by its display type (Node::DrawSelf's base), with its scroll bars.
    static void DrawBox(Node* self, Rect& update);
    // What a box paints over its content: its outline.
    static void DrawSelfFinish(Node* self, Rect& update);
    static void DrawBlock(Node* self, Rect& update);
    static void DrawInline(Node* self, Rect& update);
    // A table: its box, caption, the rows that meet `update` and its collapsed borders
    // (DrawTable paints its box, DrawTableCell a cell, DrawTableFinish the collapsed borders).
    static void DrawTableContent(Node* self, Rect& update);
    static void DrawTable(Node* self, Rect& update);
    static void DrawTableCell(Node* self, Rect& update);
    static void DrawTableFinish(Node* self, Rect& update);
    // The backgrounds a table cell shows through, from start (the cell) outwards, over the
    // cell's box (top .. right) with its area for placing images.
    static void DrawCellBackground(Node* cell, Node* start, Rect& update, long top, long left, long bottom, long right,
                                   long areaWidth, long areaHeight);
    // Background colour (null or transparent: nothing) and image of a box.
    static void DrawBGColor(Node* self, Rect& update, long top, long left, long bottom, long right,
                            const CSS2Color* color);
    static void DrawBGImage(Node* self, Rect& update, long top, long left, long bottom, long right);
    static void DrawBGImage(Node* self, void* image, LayoutProperties* style, long areaWidth, long areaHeight,
                            Rect& update, long top, long left, long bottom, long right);
    // One fragment of an inline box; spanLeft..spanRight is the element's extent over its lines.
    static void DrawBGImage(Node* self, Rect& update, long top, long left, long bottom, long right, long spanLeft,
                            long spanRight, bool continued, bool last, LayoutProperties* style, short index);
    // Borders and outlines. DrawBorderLine draws a band of |width| pixels beside a horizontal
    // or vertical line (below or right for a positive width, above or left for a negative
    // one) with mitred ends against neighbours of the given widths; colours may be null.
    static void DrawBorder(Node* self, Rect& update, long top, long left, long bottom, long right, bool drawLeft,
                           bool drawRight);
    static void DrawBorderLine(Node* self, Rect& update, long y1, long x1, long y2, long x2, short width, short style,
                               const CSS2Color* colour, short startNeighbour, short endNeighbour,
                               const ColorList* colours);
    static void DrawOutline(Node* self, Rect& update);
    // Whether the node's own box may paint inside `update`. (Hit testing is NodeHitTest's.)
    static bool IsNodeVisible(Rect& update, Node* node);

    // A list bullet's mark, in its colour, over its box.
    static void DrawBullet(NodeBullet& bullet, Rect& update);
    // An embedded object's content, drawn by its data into the content box, with the outlines
    // of its image map's areas.
    static void DrawObject(NodeObject& object, Rect& update);
};
