#pragma once

// NodeBody: the body element. Its presentational attributes become the document's text and
// link colours and the body's own colour, background and margins; when it is initialised its
// computed colour becomes the document's text colour.

#include "document/tree/NodeElement.h"

class NodeBody : public NodeElement {
public:
    explicit NodeBody(TreeDocument* document) : NodeElement(document, kTagBody) {}

    void GetHTMLLayoutProperties() override;
    void Initialize(bool load, bool handlers) override;
};
