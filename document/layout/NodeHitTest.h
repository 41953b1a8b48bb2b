#pragma once

// NodeHitTest: the node painted at a point, in the painting order, what is painted later
// winning; and whether a box is hit.

#include "document/tree/Forward.h"

class NodeHitTest {
public:
    // The deepest node of the subtree under `root` painted at (h, v) (what is painted later
    // wins), or null. Points are in page coordinates.
    static Node* GetNodeAt(Node* root, long h, long v);
    // Whether the point lies on the node's border box and the node is visible there.
    static bool IsNodeVisible(long h, long v, Node* node);
};
