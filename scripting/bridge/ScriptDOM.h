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
class NodeAttr;
struct ZephDOMMessage;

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

// What the HTML answers share with DOM Core.
// A node of the document by reference; null for -1, -2, a node that is gone or another
// document's.
Node* NodeOf(Document& document, int32_t ref);
// The tree as scripts see it (helper containers looked through, generated content left out).
Node* ParentOf(Node* node);
Node* FirstChildOf(Node* node);
Node* NextSiblingOf(Node* node);
bool IsListed(Node* node);  // an element or text a script sees, not a helper
void AnswerNode(ZephDOMMessage& block, Node* node);
void AnswerText(ZephDOMMessage& block, const std::u16string& text);
// A text node's units as scripts read them (line ends as line feeds).
std::u16string SourceText(const UniChar* units, long length);
// After nodes were put in or taken out: styled where they stand, a layout scheduled.
void TreeChanged(Document& document, Node* parent, Node* inserted);
// Takes a node out of the tree; it stays with the document, detached.
void RemoveNode(Document& document, Node* node);
// Puts a node (new or moved) into parent before another (null: at the end) as appendChild
// and insertBefore do; the DOMException code, 0 when done.
int32_t AppendNode(Document& document, Node* parent, Node* child, Node* before);
NodeAttr* AttributeNamed(Document& document, Node* element, const char16_t* name, int32_t length);
// Sets an attribute's text (null removes it), the element restyled.
void SetAttribute(Document& document, Node* element, const std::u16string& name, const std::u16string* value);
// Markup parsed into a new detached fragment; null when it failed.
Node* ParseMarkup(Document& document, const std::u16string& markup);

}  // namespace ScriptDOM
