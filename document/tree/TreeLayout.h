#pragma once

// TreeLayout: what the tree's own elements ask of layout once their boxes are laid out: where
// a box lies on its page, the view the page is shown in, the plain text that form controls
// and placeholders are labelled with, and the text rules the tree shares with layout. Layout
// installs its implementation when it starts (SetTreeLayout); until then, and in programs
// without layout, the base answers as for a page never laid out: no box, nothing drawn, no
// view, text of no width, no first letter, and half the font size as the x-height.

#include "document/tree/Forward.h"
#include "platform/toolbox/Types.h"

#include <cstdint>

class LView;
class NodeBullet;
class NodeObject;
struct SMouseDownEvent;

class TreeLayout {
public:
    virtual ~TreeLayout();

    // ---- Boxes, in page coordinates ----
    // The node's content box; false when the node has no box. A box that is not laid out
    // (NodeLayoutBox's laid-out bit clear) gives the geometry it was left with.
    virtual bool GetContentBox(Node* node, Rect& box);
    // The height of the node's box with its margins; 0 without a box.
    virtual long GetBoxHeight(Node* node);
    // Moves the content's box with the boxes inside it, so that it starts `offset` from the
    // top left of the container's content box (a marquee's moving content).
    virtual void PlaceContent(Node* container, Node* content, Point offset);

    // ---- Painting ----
    // A node's own box by its display type (Node::DrawSelf's base), and the node classes'
    // own painting over their boxes: a list bullet's mark, an embedded object's content.
    virtual void DrawBox(Node& node, Rect& update);
    virtual void DrawBullet(NodeBullet& bullet, Rect& update);
    virtual void DrawObject(NodeObject& object, Rect& update);

    // ---- Scroll areas ----
    // Moves the node's scroll area to its padding box's current origin.
    virtual void PlaceScrollArea(Node& node);
    // A click on the node's scroll area: true when its bars took it.
    virtual bool ClickScrollArea(Node& node, const SMouseDownEvent& event);

    // ---- The page's view ----
    // The view controls of the node's page live in (null when the page is not shown), where
    // the page's origin lies in it, and the size of the page's view (0 when not shown).
    virtual LView* GetHostView(Node* node);
    virtual Point GetHostOffset(Node* node);
    virtual void GetViewSize(Node* node, int32_t& width, int32_t& height);

    // ---- Plain text ----
    // The width of a text in the sans-serif face at a size in a colour (the font of control
    // labels), with its ascent and height when asked; the text stays ready for DrawStdText,
    // which draws its first `length` characters at a baseline.
    virtual long MeasureStdText(const UniChar* text, long length, int16_t size, const RGBColor& color, long* ascent,
                                long* height);
    virtual void DrawStdText(const Rect& clip, long x, long y, long length);
    // The width of a text in the standard sans-serif face at a size; -1 when the text service
    // cannot take it.
    virtual long MeasureSansText(const UniChar* text, long length, int16_t pointSize);

    // ---- Text rules ----
    // How many characters of a text the ::first-letter takes (with its punctuation).
    virtual int32_t GetFirstLetter(const UniChar* text, int32_t length);
    // The height of a lowercase x in the node's font per pixel of its font size (the ex unit).
    virtual float XHeightRatio(Node* node);
    // A text node is complete: the inline container's text layout finishes (its ::first-line
    // and ::first-letter no longer reach the blocks that follow).
    virtual void FinishTextLayout(TextLayoutObject* layout);
};

TreeLayout& GetTreeLayout();
// Installs layout's answers (not owned); null puts the base back.
void SetTreeLayout(TreeLayout* layout);
