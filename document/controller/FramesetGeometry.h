#pragma once

// The geometry of one level of a frameset: how its cols and rows lists share a rectangle, which
// cell each frame or nested frameset child takes, and the borders between the cells with
// whether each is drawn and can be dragged. The page document decides what each frame shows;
// the page view places its frameset views by this geometry.

#include <vector>

#include "platform/toolbox/Types.h"

class Node;
class NodeAttr;
struct MultiLengthValue;

struct FramesetGeometry {
    struct Cell {
        Node* node = nullptr;  // the frame or frameset element of the cell; null when the children ran out
        Rect frame{};          // in the frameset's coordinates
        bool noResize = false;
    };
    struct Border {
        Rect frame{};
        bool vertical = false;  // between two columns: it moves sideways
        bool resizable = true;  // one noresize neighbour makes it fixed
        bool drawn = false;
        long before = -1;  // the cell left of or above it (index into cells); -1 none
        long after = -1;   // the cell right of or below it
    };

    std::vector<Cell> cells;  // row by row
    std::vector<Border> borders;
    long columns = 1;
    long rows = 1;
    long borderWidth = 0;  // 0: the frameset draws no borders
    long spacing = 0;      // the gap between two cells

    // One level of a frameset element laid out in width x height. fixedBorders: the site
    // setting that gives every frameset borders and spacing of 4 and ignores noresize.
    void Layout(Node* frameset, SInt32 width, SInt32 height, bool fixedBorders);

    // Turns a cols or rows list (entry 0 the count) into pixel sizes in place: percentages and
    // absolute sizes first, relative weights share what they leave; when those ask for more
    // than there is, percentages are scaled down first and absolute sizes only when they
    // alone are too large. The last entry of a kind takes what truncation left.
    static void CalcFrameSizes(MultiLengthValue* list, long available);

    // The border width a frameborder (else border) attribute gives.
    static long FrameBorderWidth(NodeAttr* attribute, bool fixedBorders);
    static NodeAttr* BorderAttribute(Node* element);
    // Whether a frameset draws borders: its own attribute decides, else its children do.
    static bool IsBordered(Node* frameset, bool fixedBorders);
    static bool IsFrameOrFrameset(Node* node);
};
