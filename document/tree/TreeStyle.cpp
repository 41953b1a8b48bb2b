/*
 * Holds the fallback style answers and the pointer that GetTreeStyle follows. Styling an ordinary
 * element through the fallback throws, while null, non-elements and helper nodes pass without
 * effect.
 */
#include "document/tree/TreeStyle.h"

#include "document/tree/Node.h"
#include "document/tree/TreeServices.h"

namespace {

TreeStyle gWithoutStyle;
TreeStyle* gTreeStyle = &gWithoutStyle;

}  // namespace

TreeStyle::~TreeStyle() = default;

void TreeStyle::ApplyStyleSheets(Node* node, long, long) {
    // Only elements are styled (helper nodes keep the style they were made with).
    if (node && node->IsElement() && !node->IsHelperNode())
        throw TreeServiceMissing("no style engine: make a cascade document before styling a tree");
}

StyleSheet* TreeStyle::CopyStyleSheet(StyleSheet*, TreeDocument*) { return nullptr; }
void TreeStyle::DeleteStyleSheet(StyleSheet*) {}

TreeStyle& GetTreeStyle() { return *gTreeStyle; }

// The installed object must stay alive until it is replaced.
void SetTreeStyle(TreeStyle* style) { gTreeStyle = style ? style : &gWithoutStyle; }
