#pragma once

// PaintImage: a picture that painting draws backgrounds with. A background is the element's
// own image of the image cache (Node::GetBackgroundImage): the cache loads it (http, https,
// and local files for a page that is not from the network), decodes it and steps its
// animation; painting draws the frame it shows now once it has come. A page whose embed
// settings show no background images gets none.

#include "document/tree/Forward.h"
#include "platform/toolbox/Types.h"

#include <cstdint>

class GrafPort;

class PaintImage {
public:
    int32_t Width() const;
    int32_t Height() const;

    // Paints the picture into the box (top, left, bottom, right) of the current port, clipped
    // to the update rectangle, laid from (originX, originY) relative to the box's top-left and
    // repeated on the axes asked for; one pattern fill however many tiles.
    void Draw(const Rect& update, long top, long left, long bottom, long right, bool repeatX, bool repeatY,
              long originX, long originY);

    // The background picture number `index` of a node, by its style (the node's own when null);
    // null when there is none or it has not come. The caller draws at once: the answer is
    // good until the next call.
    static PaintImage* ForBackground(Node* node, short index, LayoutProperties* style = nullptr);

private:
    PaintImage() = default;

    GrafPort* mPixels = nullptr;  // a frame of the image cache; not owned
};
