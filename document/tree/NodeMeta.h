#pragma once

// NodeMeta: the meta element. Its http-equiv headers (set-cookie, refresh, content-type,
// content-style-type, default-style, link) go to the document, once, the first time its
// presentational style is computed. A refresh that would take a remote page to a script, a
// local file or a data: URL is dropped.

#include "document/tree/NodeElement.h"

class NodeMeta : public NodeElement {
public:
    explicit NodeMeta(TreeDocument* document) : NodeElement(document, kTagMeta) {}

    void GetHTMLLayoutProperties() override;

private:
    bool mApplied = false;
};
