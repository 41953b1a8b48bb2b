#pragma once

// The document's side of DOM Core: answers the node wrappers' messages (zeph/host/
// ZephDOMMessages.h) from the tree. Scripts see the tree without the program's helper nodes
// (inline containers and nesting repairs are looked through, generated content is not
// there); a node a script removes or creates stays with the document, detached, while its
// wrapper lives; changes schedule a layout on the document's heartbeat instead of laying out
// at each call.

#include "platform/framework/LListener.h"

#include <cstdint>
#include <string>

class Document;
class Node;

namespace ScriptDOM {

// True when the message is one of the DOM group's (answered).
bool ProcessMessage(Document& document, MessageT message, void* data);
// The collector's marking: the wrappers of the document's nodes, in the tree and detached.
void MarkWrappers(Document& document);

// The markup of a node's children, as innerHTML reads it.
std::u16string InnerMarkup(Document& document, Node* node);
// The markup of a node of the document and its children (-1: the root element); empty when
// the reference names no node of it.
std::u16string NodeMarkup(Document& document, int32_t nodeRef);

}  // namespace ScriptDOM
