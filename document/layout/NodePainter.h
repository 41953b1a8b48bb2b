#pragma once

// NodePainter: layout's painting of the node classes that draw more than their box. A node's
// own DrawSelf comes here through the tree's seam (TreeLayout).

#include "platform/toolbox/Types.h"

class NodeBullet;
class NodeObject;

class NodePainter {
public:
    // A list bullet's mark, in its colour, over its box.
    static void DrawBullet(NodeBullet& bullet, Rect& update);
    // An embedded object's content, drawn by its data into the content box, with the outlines
    // of its image map's areas.
    static void DrawObject(NodeObject& object, Rect& update);
};
