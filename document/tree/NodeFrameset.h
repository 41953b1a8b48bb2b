#pragma once

// NodeFrameset: the frameset element. It counts its frames still loading (the frameset's view
// tells it when each starts and ends) and tells the document once the last has loaded.

#include "document/tree/NodeElement.h"

class NodeFrameset : public NodeElement {
public:
    explicit NodeFrameset(TreeDocument* document) : NodeElement(document, kTagFrameset) {}

    void IncreaseDownloadCount() { ++mLoading; }
    // A decrease with nothing counted changes nothing: a frame reported twice must not mark the
    // frameset loaded while others still load.
    void DecreaseDownloadCount();
    bool IsLoaded() const { return mLoaded; }

private:
    uint16_t mLoading = 0;
    bool mLoaded = false;
};
