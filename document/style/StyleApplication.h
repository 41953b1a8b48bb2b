#pragma once

// An element's style application: resets its computed style, lets its class write the style
// its presentational attributes imply, runs the cascade over its document's sheets in their
// order (built-in sheets, then, while the page's style sheets are on, the page's sheets, the
// user's chosen sheet and the element's style attribute) and leaves the computed display on
// the element. Helper nodes the program inserted keep the display they were made with.

class Node;

// line, column: the source position of the element's start tag (0 when restyling), where the
// problems of its style attribute are reported.
void ApplyElementStyleSheets(Node* node, long line, long column);

// Installs the engine's answers to the tree (TreeStyle.h); each cascade document made does.
void InstallTreeStyle();
