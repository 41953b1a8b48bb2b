// The document's side of DOM Core: the tree as scripts see it, the answer helpers, and the
// entry points the window's engine and the HTML answers call.

#include "scripting/bridge/ScriptDOM.h"

#include "document/controller/Document.h"
#include "document/tree/Node.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeDocFragment.h"
#include "document/tree/NodeRef.h"
#include "foundation/UnicodeText.h"
#include "scripting/bridge/ScriptDOMParts.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephTypeObject.h"

#include <cstring>
#include <string>
#include <vector>

namespace ScriptDOMParts {

// ---- The tree as scripts see it ----

// Generated content (::before, ::after, list markers) is not part of the document.
bool IsHidden(const Node* node) {
    // The helper test comes first, so a node that is not a helper is never hidden, whatever flags
    // it carries.
    return node->IsHelperNode() &&
           node->HasFlag(Node::kFlagBeforeContentBox | Node::kFlagAfterContentBox | Node::kFlagOutsideListMarker);
}

// Inline containers, anonymous table parts and nesting repairs are looked through: their
// children count as children of the element above them.
bool IsTransparent(const Node* node) { return node->IsHelperNode() && !IsHidden(node); }

// The first script-visible node from start on, going forward (or backward).
Node* VisibleFrom(Node* start, bool forward) {
    // Works in mutual recursion with FirstOf and LastOf, so helpers nested to any depth are looked
    // through. With the children list marker, inline container holding "a", then "b", going
    // forward skips the marker and returns "a" from inside the container; going backward returns
    // "b".
    for (Node* n = start; n != nullptr; n = forward ? n->GetNextSibling() : n->GetPrevSibling()) {
        if (IsHidden(n)) continue;
        if (!IsTransparent(n)) return n;
        // A container with nothing visible inside gives null here, and the walk goes on to its
        // sibling instead of ending early.
        if (Node* inner = forward ? FirstOf(n) : LastOf(n)) return inner;
    }
    return nullptr;
}

Node* FirstOf(Node* parent) { return parent != nullptr ? VisibleFrom(parent->GetFirstChild(), true) : nullptr; }
Node* LastOf(Node* parent) { return parent != nullptr ? VisibleFrom(parent->GetLastChild(), false) : nullptr; }

// When the siblings at one level run out, the search climbs only while the parent is transparent,
// because that parent's siblings are then siblings of the node in the scripts' view. If a
// container holds A and is followed by B, the next sibling of A is B.
Node* SiblingOf(Node* node, bool forward) {
    for (Node* n = node; n != nullptr; n = n->GetParent()) {
        if (Node* found = VisibleFrom(forward ? n->GetNextSibling() : n->GetPrevSibling(), forward)) return found;
        Node* parent = n->GetParent();
        // Stopping at a parent that is not looked through matters: climbing past it would return
        // that parent's sibling as if it were the node's own.
        if (parent == nullptr || !IsTransparent(parent)) return nullptr;
    }
    return nullptr;
}

Node* ParentOf(Node* node) {
    Node* parent = node != nullptr ? node->GetParent() : nullptr;
    // What a nesting correction holds was written inside the element it continues.
    while (parent != nullptr && IsTransparent(parent))
        parent = parent->IsNestingContainer() ? parent->GetRealParent() : parent->GetParent();
    return parent;
}

bool IsCharacterData(const Node* node) {
    const NodeType type = node->GetNodeType();
    return type == kNodeTypeText || type == kNodeTypeComment || type == kNodeTypeCDATA;
}

// ---- Answers ----

std::u16string Text(const char16_t* units, int32_t length) {
    // The length is tested before the cast, since a negative value would turn into a huge size_t.
    return units != nullptr && length > 0 ? std::u16string(units, size_t(length)) : std::u16string();
}

void AnswerText(ZephDOMMessage& block, const char16_t* units, long length) {
    // Cleared first, so empty input and a failed allocation both leave a null text of length 0,
    // not a result from before.
    block.resultLength = 0;
    block.resultText = nullptr;
    if (units == nullptr || length <= 0) return;
    // The answer needs its own copy: callers such as AnswerSourceText pass a temporary string that
    // is gone when they return. Lengths count UTF-16 units, and no terminator is added.
    char16_t* copy = ZephMemory::allocUnicode(int32_t(length));
    if (copy == nullptr) return;
    std::memcpy(copy, units, size_t(length) * sizeof(char16_t));
    block.resultText = copy;
    block.resultLength = int32_t(length);
}

void AnswerText(ZephDOMMessage& block, const std::u16string& text) {
    AnswerText(block, text.data(), long(text.size()));
}

void AnswerText(ZephDOMMessage& block, const UniChar* text) {
    // Null leaves the block as it was; unlike the overload with a length, nothing is cleared.
    if (text == nullptr) return;
    AnswerText(block, reinterpret_cast<const char16_t*>(text), UnicodeText::UniCharStringLength(text));
}

std::u16string SourceText(const UniChar* units, long length) {
    std::u16string out;
    if (units == nullptr || length <= 0) return out;
    out.reserve(size_t(length));
    // Units are replaced one for one, so the length and every offset stay those of the stored
    // text.
    for (long i = 0; i < length; ++i) out.push_back(units[i] == u'\r' ? u'\n' : char16_t(units[i]));
    return out;
}

void AnswerSourceText(ZephDOMMessage& block, const UniChar* units, long length) {
    AnswerText(block, SourceText(units, length));
}

void AnswerNode(ZephDOMMessage& block, Node* node) {
    block.resultRef = NodeRef::kNone;
    block.resultWrapper = nullptr;
    // For null, only the reference and the wrapper are set; resultType keeps its earlier value, so
    // the reference is what tells that there is no node.
    if (node == nullptr) return;
    if (node->GetNodeType() == kNodeTypeRoot) {
        // The document's own object answers for its root node.
        block.resultRef = NodeRef::kDocument;
        block.resultType = kTypeDocument;
        return;
    }
    block.resultRef = node->GetNodeReference();
    block.resultType =
        node->GetNodeType() == kNodeTypeFragment ? NodeDocFragment::kScriptDOMType : node->GetDOMType();
    block.resultWrapper = node->GetScriptReference();
}

std::u16string FromASCII(const char* text) {
    std::u16string out;
    // The cast through unsigned char prevents sign extension where char is signed: byte 0xE9
    // becomes U+00E9, not U+FFE9. Null gives an empty string.
    for (const char* p = text; p != nullptr && *p; ++p) out.push_back(char16_t(static_cast<unsigned char>(*p)));
    return out;
}

}  // namespace ScriptDOMParts

namespace Core = ScriptDOMParts;

Node* ScriptDOM::NodeOf(Document& document, int32_t ref) {
    // The answerer is built around a message block, so a local one stands in here and is dropped;
    // only the resolved node is used.
    ZephDOMMessage block;
    return Core::DOMAnswerer(document, block).Resolve(ref);
}

Node* ScriptDOM::ParentOf(Node* node) { return Core::ParentOf(node); }
Node* ScriptDOM::FirstChildOf(Node* node) { return Core::FirstOf(node); }
Node* ScriptDOM::NextSiblingOf(Node* node) { return Core::SiblingOf(node, true); }
// The two tests together cover every helper node, so this is true exactly for nodes that are not
// helpers.
bool ScriptDOM::IsListed(Node* node) { return !Core::IsHidden(node) && !Core::IsTransparent(node); }

void ScriptDOM::AnswerNode(ZephDOMMessage& block, Node* node) { Core::AnswerNode(block, node); }
void ScriptDOM::AnswerText(ZephDOMMessage& block, const std::u16string& text) { Core::AnswerText(block, text); }
std::u16string ScriptDOM::SourceText(const UniChar* units, long length) { return Core::SourceText(units, length); }

void ScriptDOM::TreeChanged(Document& document, Node* parent, Node* inserted) {
    ZephDOMMessage block;
    Core::DOMAnswerer(document, block).TreeChanged(parent, inserted);
    ++Core::sTreeStamp;
}

void ScriptDOM::RemoveNode(Document& document, Node* node) {
    // A node without a parent is left alone, so removing one twice does not record it twice.
    if (node == nullptr || node->GetParent() == nullptr) return;
    ZephDOMMessage block;
    // Read before TakeOut, which unlinks the node; AddRemovedNode still needs to know where it
    // stood.
    Node* former = node->GetParent();
    Core::DOMAnswerer(document, block).TakeOut(node);
    document.AddRemovedNode(node, true, former, nullptr);
    ++Core::sTreeStamp;
}

int32_t ScriptDOM::AppendNode(Document& document, Node* parent, Node* child, Node* before) {
    ZephDOMMessage block;
    // The call is packed as the message a script's own call would send, so ChildChange handles
    // both alike. Parent and child must not be null, and the child is named by this document's id,
    // so it has to belong to this document.
    block.nodeRef = parent->GetNodeReference();
    block.argDocumentID = document.GetDocumentID();
    block.argRef = child->GetNodeReference();
    block.argType = child->GetDOMType();
    // Without a node to insert before, the second argument keeps its defaults and the append
    // message is chosen below.
    if (before != nullptr) {
        block.arg2Ref = before->GetNodeReference();
        block.arg2Type = before->GetDOMType();
    }
    Core::DOMAnswerer(document, block).ChildChange(before != nullptr ? kZephMsgInsertBefore : kZephMsgAppendChild);
    ++Core::sTreeStamp;
    return block.code;
}

NodeAttr* ScriptDOM::AttributeNamed(Document& document, Node* element, const char16_t* name, int32_t length) {
    ZephDOMMessage block;
    return Core::DOMAnswerer(document, block).AttributeNamed(element, name, length);
}

void ScriptDOM::SetAttribute(Document& document, Node* element, const std::u16string& name,
                             const std::u16string* value) {
    ZephDOMMessage block;
    // The block only borrows the name's and value's storage; both strings outlive the call, which
    // finishes before returning.
    block.text = name.data();
    block.textLength = int32_t(name.size());
    // Null and empty differ: null removes the attribute, while an empty string sets it with an
    // empty value. Removal names the element by reference in the block, whereas setting passes the
    // node directly.
    if (value == nullptr) {
        block.nodeRef = element->GetNodeReference();
        Core::DOMAnswerer(document, block).Answer(kZephMsgRemoveAttribute);
        return;
    }
    block.text2 = value->data();
    block.text2Length = int32_t(value->size());
    Core::DOMAnswerer(document, block).SetAttribute(element);
    ++Core::sTreeStamp;
}

void ScriptDOM::MarkWrappers(Document& document) {
    // An explicit stack keeps a deeply nested page from exhausting the call stack. Detached nodes
    // are pushed as starting points too, since the walk from the root cannot reach them, and they
    // are marked even when there is no root.
    std::vector<Node*> stack;
    if (Node* root = document.GetRootNode()) stack.push_back(root);
    for (Node* node : document.GetDetachedNodes()) stack.push_back(node);
    while (!stack.empty()) {
        Node* node = stack.back();
        stack.pop_back();
        if (ZephTypeObject* wrapper = node->GetScriptWrapper()) wrapper->gcMark();
        // Attributes are not among the children, so their wrappers need a walk of their own; the
        // flag spares that walk for nodes where no attribute has a script reference.
        if (node->AttributeHasScriptReference()) {
            for (NodeAttr* attribute = node->GetFirstAttribute(); attribute != nullptr;
                 attribute = static_cast<NodeAttr*>(attribute->GetNextSibling())) {
                if (ZephTypeObject* wrapper = attribute->GetScriptWrapper()) wrapper->gcMark();
            }
        }
        // Uses the raw child links, not FirstOf and SiblingOf, so nodes inside helpers and
        // generated content are visited as well.
        for (Node* child = node->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
            stack.push_back(child);
    }
}
