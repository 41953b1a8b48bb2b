#pragma once

// NodeHTML: the html element. Its presentational step gives the page the document's text
// colour and the user's text font (serif or sans-serif, as the settings say).

#include "document/tree/NodeElement.h"

class NodeHTML : public NodeElement {
public:
    explicit NodeHTML(TreeDocument* document) : NodeElement(document, kTagHtml) {}

    void GetHTMLLayoutProperties() override;
};
