#pragma once

// The walk shared by the page's selection and its search: every node from the body (the root
// without one) in document order, each inline container with its text layout, other nodes
// with none. With shownOnly, hidden subtrees and containers whose block is not visible are
// passed over.

#include <functional>

class Document;
class Node;
class TextLayoutObject;

void WalkPage(Document& document, bool shownOnly, const std::function<void(Node*, TextLayoutObject*)>& visit);
