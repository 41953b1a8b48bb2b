#pragma once

// NodeClipper: while one node is drawn, the clipping of every box between it and the node
// drawing it (boxes whose overflow is not visible, positioned boxes with a clip property).
// It saves the current port's clip when made and puts it back when it ends; SetClip only
// narrows. Clippers nest, each restoring what it found. IsInsideNode answers the same
// question for one point while hit testing.

#include "document/tree/Forward.h"
#include "platform/graphics/QuickDraw.h"

class NodeClipper : public StClipRgnState {
public:
    // With a starting node, SetClip(update, node, stop, withScrollArea) at once.
    NodeClipper(Rect& update, Node* node, Node* stop, bool withScrollArea);

    // Narrows the clip to every clipping box from node up to stop (both included). A box
    // that scrolls clips what it scrolls to its padding box less its bars; the starting node
    // does so only withScrollArea (without it, its whole border box: the box drawn itself).
    void SetClip(Rect& update, Node* node, Node* stop, bool withScrollArea);

    // Whether (h, v) lies inside every clipping box from node up to stop, edges included.
    static bool IsInsideNode(Node* node, Node* stop, long h, long v);
};
