#pragma once

// NodeLink: the link element and the xml-stylesheet processing instruction made an element.
// It registers a linked style sheet (alternate or not, titled or not, for its media) or one
// of the page relations (icon, font, feed, prefetch hint, next, and the others) with the
// document. It does so once, the first time its presentational style is computed: restyling
// must not register a sheet or relation again.

#include "document/tree/NodeElement.h"

class NodeLink : public NodeElement {
public:
    NodeLink(TreeDocument* document, int16_t tag) : NodeElement(document, tag) {}

    void GetHTMLLayoutProperties() override;
    // Switches the style sheets this element brought in on or off.
    void SetDisabled(bool disabled) override;

private:
    bool mRegistered = false;
};
