#pragma once

// NodeList: the list elements dir, menu, ol and ul. An ol starts the list counter at its start
// attribute and numbers in the style its type asks for; the others take their bullet from
// type, or by how deeply they nest in other lists (disc, circle, square, disc, ...).

#include "document/tree/NodeElement.h"

class NodeList : public NodeElement {
public:
    NodeList(TreeDocument* document, int16_t tag) : NodeElement(document, tag) {}

    void GetHTMLLayoutProperties() override;
};
