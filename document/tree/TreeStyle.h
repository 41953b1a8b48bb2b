#pragma once

// TreeStyle: what the tree asks of the style engine: an element's style computed from its
// presentational attributes, the cascade's sheets and its style attribute, and the style
// attribute's sheet an element owns (copied for another document, deleted with the element).
// The style engine installs its implementation when the first cascade document is made (every
// page document, and the StyleSheetSet that tools and tests style trees without a page with):
// CascadeDocument.h. Until then the base has no engine to style with: it throws
// TreeServiceMissing (TreeServices.h), so a program that styles trees without having made a
// cascade document fails clearly rather than showing unstyled pages; and as only the engine
// makes sheets, there is none to copy or delete.

#include "document/tree/Forward.h"

class TreeStyle {
public:
    virtual ~TreeStyle();

    // Computes the element's style at the source position of its start tag (0 when restyling),
    // leaving the computed display on it.
    virtual void ApplyStyleSheets(Node* node, long line, long column);
    // A copy of an element's sheet for another document, and the deletion of one.
    virtual StyleSheet* CopyStyleSheet(StyleSheet* sheet, TreeDocument* document);
    virtual void DeleteStyleSheet(StyleSheet* sheet);
};

TreeStyle& GetTreeStyle();
// Installs the style engine's answers (not owned); null puts the base back.
void SetTreeStyle(TreeStyle* style);
