#pragma once

// DumpTree: a tree as text, one node a line, indented two spaces a level (the root at none).
// Tests compare it and tolm-dump --tree prints it.
//
//   <html>
//     <body bgcolor="white">
//       <#anonymous table-row>
//         "one\ttwo"
//       <#inline>
//       <#correction b>
//         <!--note-->
//
// Elements show their tag and attributes (lower case as the vocabulary names them, custom
// names as written) in the element's order; an attribute without a value shows its name
// alone. Nodes the program made up for the box model show what they are: an anonymous box
// with its display, an inline container, a nesting correction with the tag it repeats.
// Text, comment and CDATA contents are quoted with \" \\ \n \t, \xHH for other control
// characters, other characters as UTF-8. The walk uses the tree's links, not the stack, so
// any depth dumps.

#include "document/tree/Forward.h"

#include <cstdint>

#include <string>

// Names of custom tags and attributes come from the root's document's vocabulary.
std::string DumpTree(Node* root);
// The same with the vocabulary given (a parse without a document has one of its own).
std::string DumpTree(Node* root, ElementList* vocabulary);

// The CSS name of a display keyword id ("" when it is not one).
const char* DisplayKeywordName(int16_t display);
