#pragma once

// NodeScroller: the overflow scroll areas of elements, made and removed with their layout,
// scrolled by scripts, the document and the bars, and kept over the padding box as the box
// moves. The node owns its area (Node::GetScrollArea).

#include "document/tree/Forward.h"

struct SMouseDownEvent;

class NodeScroller {
public:
    // Replaces the node's area with one over its padding box: whether each bar is always shown
    // and whether the bars are visible; the node joins the document's list of scroll areas.
    static void Create(Node& node, bool horizontalAlways, bool verticalAlways, bool barsVisible);
    static void Remove(Node& node);
    // Scrolls the content (an area without bars is made for an element that has none);
    // positions are kept within the scroll range while the area shows bars.
    static void ScrollTo(Node& node, long x, long y);
    // Moves the area to the padding box's current origin.
    static void Place(Node& node);
    // A click on the area: true when its bars took it.
    static bool Click(Node& node, const SMouseDownEvent& event);
};
