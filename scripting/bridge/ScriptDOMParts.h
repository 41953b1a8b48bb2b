#pragma once

// The parts of the document's DOM Core answers their files share: the tree as scripts see it,
// the answer helpers, the markup writer, and the class that answers one message. Only
// scripting/bridge/ScriptDOM*.cpp include it.

#include "document/controller/Document.h"
#include "document/tree/Node.h"
#include "document/tree/NodeRef.h"
#include "platform/framework/LListener.h"
#include "platform/toolbox/Types.h"
#include "zeph/host/ZephDOMMessages.h"

#include <cstdint>
#include <string>

class ElementList;
class NodeAttr;

// A named namespace: the library compiles several sources to a unit, and the HTML answers'
// helpers live beside these in the same one.
namespace ScriptDOMParts {

constexpr int32_t kTypeDocument = 76;

// ---- The tree as scripts see it (ScriptDOM.cpp) ----

// Generated content (::before, ::after, list markers) is not part of the document.
bool IsHidden(const Node* node);
// Inline containers, anonymous table parts and nesting repairs are looked through: their
// children count as children of the element above them.
bool IsTransparent(const Node* node);
// The first script-visible node from start on, going forward (or backward).
Node* VisibleFrom(Node* start, bool forward);
Node* FirstOf(Node* parent);
Node* LastOf(Node* parent);
Node* SiblingOf(Node* node, bool forward);
Node* ParentOf(Node* node);
bool IsCharacterData(const Node* node);

// ---- Answers (ScriptDOM.cpp) ----

std::u16string Text(const char16_t* units, int32_t length);
void AnswerText(ZephDOMMessage& block, const char16_t* units, long length);
void AnswerText(ZephDOMMessage& block, const std::u16string& text);
void AnswerText(ZephDOMMessage& block, const UniChar* text);
// Text of the tree as scripts read it: the parser keeps each line end as a carriage return,
// the page's source (and every script splitting on "\n") has a line feed there.
std::u16string SourceText(const UniChar* units, long length);
void AnswerSourceText(ZephDOMMessage& block, const UniChar* units, long length);
void AnswerNode(ZephDOMMessage& block, Node* node);
std::u16string FromASCII(const char* text);

// ---- Markup (ScriptDOMMarkup.cpp) ----

void AppendStartTag(std::u16string& out, Node* node, ElementList* vocabulary);
// The markup of top's children.
void AppendMarkup(std::u16string& out, Node* top, ElementList* vocabulary);
// Parses markup as the children of a new fragment of the document (null when it failed).
Node* ParseFragment(Document& document, const std::u16string& markup, bool keepBody);

// ---- Lists (ScriptDOMLists.cpp) ----

// Counts the changes scripts make to the tree: a list's place is kept only while it stands.
extern uint64_t sTreeStamp;

class DOMAnswerer {
public:
    DOMAnswerer(Document& document, ZephDOMMessage& block) : mDocument(document), mBlock(block) {}

    bool Answer(MessageT message);
    // One group of messages each; false for a message of another group.
    bool AnswerTree(MessageT message);
    bool AnswerCopies(MessageT message);
    bool AnswerAttributes(MessageT message);
    bool AnswerAttributeMap(MessageT message);
    bool AnswerCreation(MessageT message);
    bool AnswerContents(MessageT message);
    bool AnswerDocument(MessageT message);

    // A node of this document by reference (-1 its root); null for none, or one of another
    // document.
    // The document itself (-1) is no node of the tree: its one child is the root element.
    Node* Resolve(int32_t ref) {
        if (ref == NodeRef::kDocument) return nullptr;
        Node* node = NodeRef(ref).Resolve(nullptr);
        if (node == nullptr || node->GetDocument() != static_cast<TreeDocument*>(&mDocument)) return nullptr;
        return node;
    }
    bool IsDocument() const { return mBlock.nodeRef == NodeRef::kDocument; }
    Node* Self() { return Resolve(mBlock.nodeRef); }
    ElementList* Vocabulary() { return mDocument.GetElementList(); }

    std::u16string NameOf(Node* node);
    bool IsInTree(Node* node);
    void TreeChanged(Node* parent, Node* inserted);
    void ChildrenChanged(Node* parent, Node* holder, bool onlyUnstyled);
    void TakeOut(Node* child);
    void ChildChange(MessageT message);
    void SetValue(Node* node);
    void CharacterData(MessageT message);
    void Normalize(Node* node);
    bool IsEqual(Node* a, Node* b);
    int32_t ComparePosition(Node* node, Node* other);
    NodeAttr* AttributeNamed(Node* element, const char16_t* name, int32_t length);
    void SetAttribute(Node* element);
    // The attribute (by id) of the element was set to a new text or removed: what it shows
    // follows (ScriptDOMAttributes.cpp).
    void AttributeChanged(Node* element, int16_t id, bool removed);
    void ListAnswer(MessageT message);
    void SetInnerHTML(Node* element);

private:
    Document& mDocument;
    ZephDOMMessage& mBlock;
};

}  // namespace ScriptDOMParts
