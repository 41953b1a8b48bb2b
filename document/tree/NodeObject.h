#pragma once

// NodeObject: an embedded object: applet, bgsound, embed, iframe, image, img, object and
// spacer. The element class the factory makes for these tags; what the element does beyond a
// plain element is added with its behaviour.

#include "document/tree/NodeElement.h"

class NodeObject : public NodeElement {
public:
    NodeObject(TreeDocument* document, int16_t tag, Download* download)
        : NodeElement(document, tag), mDownload(download) {}

private:
    Download* mDownload;  // the download that delivers the object's data, if any; not owned
};
