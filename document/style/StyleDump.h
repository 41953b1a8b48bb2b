#pragma once

// DumpStyle: the computed style of a tree as text, one element a line, indented two spaces a
// level like DumpTree, each with the computed values that differ from the initial ones:
//
//   <html> display: block
//     <body> display: block; margin-top: 8px; ...; font-size: 16px
//
// Values are written as scripts read them (LayoutProperties::GetPropertyText); font-size is
// the element's size in pixels, shown where it differs from the document's base size.
// Shorthands are left out (their parts are shown). A numbered list item ends with its marker
// ("marker: 3."). Non-element nodes are skipped; the walk
// uses the tree's links, so any depth dumps.

#include <string>

class ElementList;
class Node;

std::string DumpStyle(Node* root, ElementList* vocabulary);
