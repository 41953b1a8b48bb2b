#pragma once

// NodeBase: the base element: the document's base URL and default target. Only the first
// base element with an href that parses sets the base URL, and never to a javascript: or
// data: URL (a base would otherwise turn every relative link of the page into a script);
// later ones only give a target.

#include "document/tree/NodeElement.h"

class NodeBase : public NodeElement {
public:
    explicit NodeBase(TreeDocument* document) : NodeElement(document, kTagBase) {}

    void GetHTMLLayoutProperties() override;
    // Whether this element gave the document its base URL.
    bool GaveBaseURL() const { return mGaveBaseURL; }

private:
    bool mApplied = false;
    bool mGaveBaseURL = false;
};
