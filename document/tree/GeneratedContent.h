#pragma once

// The generated content of a styled tree: each element in document order processes its
// counter-reset and counter-increment, a list item makes its marker, and the boxes of
// ::before and ::after are made from their content lists (strings, attr(), quotes, counter()
// and counters()). Boxes made by an earlier run are removed first, and the quote level
// starts again at 0, so a restyled tree can be given its content again.

class Node;

// True when a box was made or removed (the tree then needs layout again).
bool GenerateContent(Node* root);
