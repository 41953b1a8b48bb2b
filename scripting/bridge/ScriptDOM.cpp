#include "scripting/bridge/ScriptDOM.h"

#include "document/controller/Document.h"
#include "document/tree/GeneratedContent.h"
#include "document/tree/Node.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeDocFragment.h"
#include "document/tree/NodeElement.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/NodeRef.h"
#include "document/tree/NodeText.h"
#include "document/tree/parser/DocumentParser.h"
#include "document/tree/parser/ElementList.h"
#include "document/tree/parser/NestingRepair.h"
#include "document/tree/parser/Parser.h"
#include "foundation/UnicodeText.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephTypeObject.h"
#include "zeph/host/ZephDOMMessages.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include "foundation/cstringtools.h"
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int32_t kTypeDocument = 76;

// ---- The tree as scripts see it ----

// Generated content (::before, ::after, list markers) is not part of the document.
bool IsHidden(const Node* node) {
    return node->IsHelperNode() &&
           node->HasFlag(Node::kFlagBeforeContentBox | Node::kFlagAfterContentBox | Node::kFlagOutsideListMarker);
}

// Inline containers, anonymous table parts and nesting repairs are looked through: their
// children count as children of the element above them.
bool IsTransparent(const Node* node) { return node->IsHelperNode() && !IsHidden(node); }

Node* FirstOf(Node* parent);
Node* LastOf(Node* parent);

// The first script-visible node from start on, going forward (or backward).
Node* VisibleFrom(Node* start, bool forward) {
    for (Node* n = start; n != nullptr; n = forward ? n->GetNextSibling() : n->GetPrevSibling()) {
        if (IsHidden(n)) continue;
        if (!IsTransparent(n)) return n;
        if (Node* inner = forward ? FirstOf(n) : LastOf(n)) return inner;
    }
    return nullptr;
}

Node* FirstOf(Node* parent) { return parent != nullptr ? VisibleFrom(parent->GetFirstChild(), true) : nullptr; }
Node* LastOf(Node* parent) { return parent != nullptr ? VisibleFrom(parent->GetLastChild(), false) : nullptr; }

Node* SiblingOf(Node* node, bool forward) {
    for (Node* n = node; n != nullptr; n = n->GetParent()) {
        if (Node* found = VisibleFrom(forward ? n->GetNextSibling() : n->GetPrevSibling(), forward)) return found;
        Node* parent = n->GetParent();
        if (parent == nullptr || !IsTransparent(parent)) return nullptr;
    }
    return nullptr;
}

Node* ParentOf(Node* node) {
    Node* parent = node != nullptr ? node->GetParent() : nullptr;
    while (parent != nullptr && IsTransparent(parent)) parent = parent->GetParent();
    return parent;
}

bool IsCharacterData(const Node* node) {
    const NodeType type = node->GetNodeType();
    return type == kNodeTypeText || type == kNodeTypeComment || type == kNodeTypeCDATA;
}

// ---- Answers ----

std::u16string Text(const char16_t* units, int32_t length) {
    return units != nullptr && length > 0 ? std::u16string(units, size_t(length)) : std::u16string();
}

void AnswerText(ZephDOMMessage& block, const char16_t* units, long length) {
    block.resultLength = 0;
    block.resultText = nullptr;
    if (units == nullptr || length <= 0) return;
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
    if (text == nullptr) return;
    AnswerText(block, reinterpret_cast<const char16_t*>(text), UnicodeText::UniCharStringLength(text));
}

void AnswerNode(ZephDOMMessage& block, Node* node) {
    block.resultRef = NodeRef::kNone;
    block.resultWrapper = nullptr;
    if (node == nullptr) return;
    if (node->GetNodeType() == kNodeTypeRoot) {
        // The document's own object answers for its root node.
        block.resultRef = NodeRef::kDocument;
        block.resultType = kTypeDocument;
        return;
    }
    block.resultRef = node->GetNodeReference();
    block.resultType = node->GetDOMType();
    block.resultWrapper = node->GetScriptReference();
}

std::u16string FromASCII(const char* text) {
    std::u16string out;
    for (const char* p = text; p != nullptr && *p; ++p) out.push_back(char16_t(static_cast<unsigned char>(*p)));
    return out;
}

class DOMAnswerer {
public:
    DOMAnswerer(Document& document, ZephDOMMessage& block) : mDocument(document), mBlock(block) {}

    bool Answer(MessageT message);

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
    void ListAnswer(MessageT message);
    void SetInnerHTML(Node* element);

private:
    Document& mDocument;
    ZephDOMMessage& mBlock;
};

std::u16string DOMAnswerer::NameOf(Node* node) {
    switch (node->GetNodeType()) {
        case kNodeTypeElement: {
            ElementList* vocabulary = Vocabulary();
            return FromASCII(vocabulary != nullptr ? vocabulary->GetTagName(node->GetTag()) : nullptr);
        }
        case kNodeTypeAttribute: {
            ElementList* vocabulary = Vocabulary();
            return FromASCII(vocabulary != nullptr ? vocabulary->GetAttributeName(node->GetTag(), 1) : nullptr);
        }
        case kNodeTypeComment: return u"#comment";
        case kNodeTypeText: return u"#text";
        case kNodeTypeCDATA: return u"#cdata-section";
        case kNodeTypeFragment: return u"#document-fragment";
        case kNodeTypeRoot: return u"#document";
        default: return {};
    }
}

bool DOMAnswerer::IsInTree(Node* node) {
    Node* root = mDocument.GetRootNode();
    for (Node* n = node; n != nullptr; n = n->GetParent()) {
        if (n == root) return true;
    }
    return false;
}

// After a script put nodes into the tree or took them out: the inserted subtree is styled
// where it now stands, the lookup caches forget what they knew, and a layout is scheduled
// on the heartbeat; many changes in one run cost one layout.
void DOMAnswerer::TreeChanged(Node* parent, Node* inserted) {
    mDocument.RemoveDOMCache(nullptr);
    if (parent == nullptr || !IsInTree(parent)) return;
    if (inserted != nullptr) {
        // Styled where it now stands, parents first, and fitted to the box model as the parser
        // fits what it adds: inline content gathered into inline containers, table parts
        // given their anonymous table, row or cell.
        NestingState state;
        state.current = nullptr;
        NodeIterator walk(inserted, nullptr);
        for (Node* n = inserted; n != nullptr; n = walk.GetNext()) {
            if (n->IsElement()) n->ApplyStyleSheets(0, 0, true);
            if (!n->HasFlag(Node::kFlagParseFinished)) n->Initialize(true, true);
            if (!n->IsHelperNode() && !n->IsHidden()) {
                NestingRepair::AdjustInlineAndBlockNesting(n, state, true);
                NestingRepair::CorrectNesting(n, state, nullptr);
            }
        }
        // Elements finish after their content, as at the end of a parse.
        std::vector<Node*> order;
        std::vector<Node*> stack{inserted};
        while (!stack.empty()) {
            Node* n = stack.back();
            stack.pop_back();
            order.push_back(n);
            for (Node* child = n->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
                stack.push_back(child);
        }
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            if ((*it)->HasFlag(Node::kFlagParseFinished)) continue;
            (*it)->SetFlag(Node::kFlagParseFinished, true);
            (*it)->Finalize();
        }
        // Its line breaks, list markers and ::before and ::after boxes, which the page's own
        // pass makes only after a parse or a change of style sheets.
        if (inserted->IsElement()) GenerateContent(inserted);
        inserted->NodesMayHaveChanged();
        inserted->UpdateStackContext();
    }
    parent->NodeMayHaveChanged();
    mDocument.Reflow(parent);
}

// Each child of the holder (unstyled ones only, or all) is styled where it stands. The list
// is taken first: fitting an inline child into an inline container moves it away from its
// next sibling, and a walk by siblings would stop after the first line of text.
void DOMAnswerer::ChildrenChanged(Node* parent, Node* holder, bool onlyUnstyled) {
    std::vector<NodeRef> children;
    for (Node* n = holder->GetFirstChild(); n != nullptr; n = n->GetNextSibling()) {
        if (!onlyUnstyled || !n->HasFlag(Node::kFlagParseFinished) || n->GetLayoutPropertiesIfAny() == nullptr)
            children.push_back(NodeRef::For(n));
    }
    for (const NodeRef& ref : children) {
        if (Node* n = ref.Resolve(); n != nullptr && n->GetParent() != nullptr) TreeChanged(parent, n);
    }
}

// A child leaves where it is: its parent in the tree (which then relayouts), or the
// detached nodes.
void DOMAnswerer::TakeOut(Node* child) {
    if (Node* parent = child->GetParent()) {
        const bool wasInTree = IsInTree(parent);
        parent->RemoveChild(child);
        // A helper container the child leaves empty goes with it.
        Node* emptied = parent;
        while (emptied != nullptr && IsTransparent(emptied) && emptied->GetFirstChild() == nullptr &&
               emptied->GetParent() != nullptr) {
            Node* above = emptied->GetParent();
            above->RemoveChild(emptied);
            mDocument.AddRemovedNode(emptied, false, above, nullptr);
            emptied = above;
        }
        if (wasInTree) TreeChanged(ParentOf(child) != nullptr ? ParentOf(child) : emptied, nullptr);
    } else {
        mDocument.GetRemovedNode(child);
    }
}

void DOMAnswerer::ChildChange(MessageT message) {
    if (IsDocument()) {
        // The document keeps its one root element.
        mBlock.code = kDOMHierarchyRequestErr;
        return;
    }
    Node* parent = Self();
    Node* child = Resolve(mBlock.argRef);
    if (parent == nullptr) return;
    if (mBlock.argRef == NodeRef::kDocument) {
        mBlock.code = message == kZephMsgRemoveChild ? kDOMNotFoundErr : kDOMHierarchyRequestErr;
        return;
    }
    if (child == nullptr) {
        // A node of another document, or one that is gone.
        mBlock.code = NodeRef(mBlock.argRef).Resolve(nullptr) != nullptr ? kDOMWrongDocumentErr : kDOMNotFoundErr;
        return;
    }
    if (message == kZephMsgRemoveChild) {
        if (ParentOf(child) != parent) {
            mBlock.code = kDOMNotFoundErr;
            return;
        }
        Node* former = child->GetParent();
        TakeOut(child);
        mDocument.AddRemovedNode(child, true, former, nullptr);
        return;
    }
    // What may hold children, and what may be put into a tree.
    const NodeType parentType = parent->GetNodeType();
    const NodeType childType = child->GetNodeType();
    if ((parentType != kNodeTypeElement && parentType != kNodeTypeFragment && parentType != kNodeTypeRoot) ||
        childType == kNodeTypeAttribute || childType == kNodeTypeRoot || mBlock.argType >= 82) {
        mBlock.code = kDOMHierarchyRequestErr;
        return;
    }
    for (Node* n = parent; n != nullptr; n = n->GetParent()) {
        if (n == child) {
            mBlock.code = kDOMHierarchyRequestErr;
            return;
        }
    }
    Node* reference = nullptr;
    Node* target = parent;  // the node the child goes into (an inline container for inline siblings)
    if (message == kZephMsgInsertBefore || message == kZephMsgReplaceChild) {
        reference = Resolve(mBlock.arg2Ref);
        if (reference == nullptr || ParentOf(reference) != parent) {
            mBlock.code = kDOMNotFoundErr;
            return;
        }
        if (reference == child) return;
        target = reference->GetParent();
    }
    const bool fromOutside = !IsInTree(child);
    TakeOut(child);
    if (reference != nullptr) {
        target->AddChildBefore(child, reference);
    } else {
        // The last visible child's container takes inline content at the end.
        target->AddLastChild(child);
    }
    if (childType == kNodeTypeFragment) {
        // The fragment's children moved; the fragment stays, empty, for its script.
        mDocument.AddRemovedNode(child, true, nullptr, nullptr);
    }
    if (message == kZephMsgReplaceChild) {
        Node* former = reference->GetParent();
        former->RemoveChild(reference);
        mDocument.AddRemovedNode(reference, true, former, nullptr);
    }
    (void)fromOutside;
    TreeChanged(parent, childType == kNodeTypeFragment ? nullptr : child);
    if (childType == kNodeTypeFragment) {
        // Each node the fragment gave is styled where it stands.
        ChildrenChanged(parent, target, true);
    }
}

void DOMAnswerer::SetValue(Node* node) {
    if (node == nullptr) return;
    const UniChar* units = reinterpret_cast<const UniChar*>(mBlock.text);
    if (node->GetNodeType() == kNodeTypeAttribute) {
        auto* attribute = static_cast<NodeAttr*>(node);
        attribute->SetSourceValue(units, mBlock.textLength, false);
        if (NodeElement* owner = attribute->GetOwner()) {
            owner->ResetIDAttribute();
            owner->ResetClassAttribute();
            owner->ResetNameAttribute();
            TreeChanged(owner, owner);
        }
        return;
    }
    if (!IsCharacterData(node)) return;
    static_cast<NodeText*>(node)->SetText(units, mBlock.textLength);
    if (node->GetNodeType() != kNodeTypeComment && node->GetParent() != nullptr)
        TreeChanged(node->GetParent(), nullptr);
}

void DOMAnswerer::CharacterData(MessageT message) {
    Node* node = Self();
    if (node == nullptr || !IsCharacterData(node)) {
        mBlock.code = kDOMNoModificationAllowedErr;
        return;
    }
    auto* text = static_cast<NodeText*>(node);
    const long length = text->GetLength();
    const long offset = mBlock.offset;
    long count = mBlock.count;
    const UniChar* units = reinterpret_cast<const UniChar*>(mBlock.text);
    switch (message) {
        case kZephMsgSubstringData:
            if (offset < 0 || offset > length || count < 0) {
                mBlock.code = kDOMIndexSizeErr;
                return;
            }
            count = std::min(count, length - offset);
            AnswerText(mBlock, reinterpret_cast<const char16_t*>(text->GetText()) + offset, count);
            return;
        case kZephMsgAppendData: text->AppendText(units, mBlock.textLength); break;
        case kZephMsgInsertData:
            if (offset < 0 || offset > length) {
                mBlock.code = kDOMIndexSizeErr;
                return;
            }
            text->InsertText(offset, units, mBlock.textLength);
            break;
        case kZephMsgDeleteData:
        case kZephMsgReplaceData:
            if (offset < 0 || offset > length || count < 0) {
                mBlock.code = kDOMIndexSizeErr;
                return;
            }
            count = std::min(count, length - offset);
            if (message == kZephMsgDeleteData)
                text->DeleteText(offset, count);
            else
                text->ReplaceText(offset, count, units, mBlock.textLength);
            break;
        case kZephMsgSplitText: {
            if (offset < 0 || offset > length || node->GetNodeType() != kNodeTypeText) {
                mBlock.code = kDOMIndexSizeErr;
                return;
            }
            NodeText* tail = offset == length ? new NodeText(&mDocument, reinterpret_cast<const UniChar*>(u""), 0, 0)
                                              : text->SplitText(offset);
            if (tail == nullptr) {
                mBlock.code = kDOMIndexSizeErr;
                return;
            }
            if (offset == length && node->GetParent() != nullptr) node->GetParent()->AddChildAfter(tail, node);
            if (tail->GetParent() == nullptr) mDocument.AddRemovedNode(tail, true, nullptr, nullptr);
            AnswerNode(mBlock, tail);
            break;
        }
        default: return;
    }
    if (node->GetNodeType() == kNodeTypeText && node->GetParent() != nullptr) TreeChanged(node->GetParent(), nullptr);
}

void DOMAnswerer::Normalize(Node* node) {
    if (node == nullptr) return;
    bool changed = false;
    std::vector<Node*> stack{node};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        for (Node* child = n->GetFirstChild(); child != nullptr;) {
            Node* next = child->GetNextSibling();
            if (child->GetNodeType() == kNodeTypeText) {
                auto* text = static_cast<NodeText*>(child);
                if (text->Normalize()) changed = true;
                next = child->GetNextSibling();
                // An empty text node goes; white space stays, it may show.
                if (text->GetLength() == 0) {
                    n->RemoveChild(child);
                    mDocument.AddRemovedNode(child, false, n, nullptr);
                    changed = true;
                }
            } else if (!IsHidden(child)) {
                stack.push_back(child);
            }
            child = next;
        }
    }
    if (changed) TreeChanged(node, nullptr);
}

bool DOMAnswerer::IsEqual(Node* a, Node* b) {
    std::vector<std::pair<Node*, Node*>> pairs{{a, b}};
    while (!pairs.empty()) {
        auto [x, y] = pairs.back();
        pairs.pop_back();
        if (x == nullptr || y == nullptr) return x == y;
        if (x->GetNodeType() != y->GetNodeType() || NameOf(x) != NameOf(y)) return false;
        if (IsCharacterData(x)) {
            auto* tx = static_cast<NodeText*>(x);
            auto* ty = static_cast<NodeText*>(y);
            if (tx->GetLength() != ty->GetLength() ||
                std::memcmp(tx->GetText(), ty->GetText(), size_t(tx->GetLength()) * sizeof(UniChar)) != 0)
                return false;
        }
        if (x->GetNodeType() == kNodeTypeAttribute) {
            const UniChar* vx = static_cast<NodeAttr*>(x)->GetSourceValue();
            const UniChar* vy = static_cast<NodeAttr*>(y)->GetSourceValue();
            if ((vx == nullptr) != (vy == nullptr)) return false;
            if (vx != nullptr && UnicodeText::UniCharStringLength(vx) != UnicodeText::UniCharStringLength(vy))
                return false;
            if (vx != nullptr &&
                std::memcmp(vx, vy, size_t(UnicodeText::UniCharStringLength(vx)) * sizeof(UniChar)) != 0)
                return false;
        }
        if (x->IsElement()) {
            if (x->CountAttributes() != y->CountAttributes()) return false;
            for (NodeAttr* attribute = x->GetFirstAttribute(); attribute != nullptr;
                 attribute = static_cast<NodeAttr*>(attribute->GetNextSibling())) {
                NodeAttr* other = y->GetAttribute(attribute->GetID());
                if (other == nullptr) return false;
                pairs.emplace_back(attribute, other);
            }
        }
        Node* cx = FirstOf(x);
        Node* cy = FirstOf(y);
        for (; cx != nullptr && cy != nullptr; cx = SiblingOf(cx, true), cy = SiblingOf(cy, true))
            pairs.emplace_back(cx, cy);
        if (cx != nullptr || cy != nullptr) return false;
    }
    return true;
}

int32_t DOMAnswerer::ComparePosition(Node* node, Node* other) {
    if (node == nullptr || other == nullptr) return 1 | 32;
    if (node == other) return 0;
    std::vector<Node*> up1, up2;
    for (Node* n = node; n != nullptr; n = n->GetParent()) up1.push_back(n);
    for (Node* n = other; n != nullptr; n = n->GetParent()) up2.push_back(n);
    if (up1.back() != up2.back()) return 1 | 32 | (node < other ? 4 : 2);
    // Walk down from the common root to where the chains part.
    size_t i = up1.size(), j = up2.size();
    while (i > 0 && j > 0 && up1[i - 1] == up2[j - 1]) {
        --i;
        --j;
    }
    if (i == 0) return 16 | 4;  // other lies inside node
    if (j == 0) return 8 | 2;   // other contains node
    for (Node* n = up1[i - 1]; n != nullptr; n = n->GetNextSibling()) {
        if (n == up2[j - 1]) return 4;
    }
    return 2;
}

NodeAttr* DOMAnswerer::AttributeNamed(Node* element, const char16_t* name, int32_t length) {
    if (element == nullptr || !element->IsElement() || name == nullptr) return nullptr;
    ElementList* vocabulary = Vocabulary();
    if (vocabulary == nullptr) return nullptr;
    const int16_t id = vocabulary->FindAttribute(reinterpret_cast<const UniChar*>(name), length);
    return id > 0 ? element->GetAttribute(id) : nullptr;
}

void DOMAnswerer::SetAttribute(Node* element) {
    if (element != nullptr && element->IsElement() && mBlock.textLength == 5 &&
        std::u16string_view(mBlock.text, 5) == u"style") {
        // The style attribute's sheet is made again from the new text.
        element->SetInlineStyleSheet(nullptr, true);
    }
    if (element == nullptr || !element->IsElement()) return;
    ElementList* vocabulary = Vocabulary();
    if (vocabulary == nullptr || mBlock.text == nullptr || mBlock.textLength <= 0) {
        mBlock.code = kDOMInvalidCharacterErr;
        return;
    }
    for (int32_t i = 0; i < mBlock.textLength; ++i) {
        const char16_t c = mBlock.text[i];
        if (c <= u' ' || c == u'"' || c == u'\'' || c == u'>' || c == u'/' || c == u'=' || c == u'<') {
            mBlock.code = kDOMInvalidCharacterErr;
            return;
        }
    }
    const int16_t id = vocabulary->AddAttribute(reinterpret_cast<const UniChar*>(mBlock.text), mBlock.textLength);
    if (id <= 0) {
        mBlock.code = kDOMInvalidCharacterErr;
        return;
    }
    NodeAttr* attribute = element->GetAttribute(id);
    if (attribute == nullptr) {
        attribute = new NodeAttr(&mDocument, element, id);
        element->AddAttribute(attribute, false);
    }
    attribute->SetSourceValue(reinterpret_cast<const UniChar*>(mBlock.text2 != nullptr ? mBlock.text2 : u""),
                              mBlock.text2Length, false);
    // A handler attribute a script writes is the element's handler, as the markup's would be.
    if (id < kAttrStaticEnd && ElementList::sHTMLAttribute[id].kind == kAttrKindScript) {
        const UniChar* text = nullptr;
        attribute->GetValue(&text);
        if (text != nullptr && *text != 0) mDocument.DefineEventHandler(element, id, text, -1);
    }
    element->ResetIDAttribute();
    element->ResetClassAttribute();
    element->ResetNameAttribute();
    TreeChanged(element, element);
}

// The elements below a node in document order that a list of kind 5 (tag name) or 7 (name)
// holds.
bool ListHolds(Document& document, Node* node, int32_t kind, const std::u16string& name) {
    if (!node->IsElement() || IsHidden(node) || IsTransparent(node)) return false;
    if (kind == kZephListByName) {
        const UniChar* own = node->GetNameAttribute();
        return own != nullptr && std::u16string_view(reinterpret_cast<const char16_t*>(own)) == name;
    }
    if (name == u"*") return true;
    ElementList* vocabulary = document.GetElementList();
    const char* tag = vocabulary != nullptr ? vocabulary->GetTagName(node->GetTag()) : nullptr;
    if (tag == nullptr || std::strlen(tag) != name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        char16_t a = char16_t(static_cast<unsigned char>(tag[i]));
        char16_t b = name[i];
        if (a < 128 && b < 128 && std::tolower(int(a)) == std::tolower(int(b))) continue;
        if (a != b) return false;
    }
    return true;
}

// Reading childNodes[i] for i = 0, 1, 2... walks on from the last answer instead of from the
// start; any tree change forgets the place.
struct ListCursor {
    Document* document = nullptr;
    Node* parent = nullptr;
    int32_t kind = 0;
    std::u16string name;
    int32_t index = -1;
    Node* node = nullptr;
    uint64_t stamp = 0;
};
ListCursor sCursor;
uint64_t sTreeStamp = 1;

void DOMAnswerer::ListAnswer(MessageT message) {
    Node* parent = Self();
    const int32_t kind = mBlock.domType;
    // The document's lists start at its root element, which they include.
    Node* root = mDocument.GetRootNode();
    const bool document = IsDocument() || kind == kZephListByName;
    if (document) parent = root;
    if (parent == nullptr || kind == kZephListEmpty) return;
    const std::u16string name = Text(mBlock.text, mBlock.textLength);
    // The next listed node after n (n null: the first).
    auto next = [&](Node* n) -> Node* {
        if (kind == kZephListChildren && document) return n == nullptr ? root : nullptr;
        if (kind == kZephListChildren) return n == nullptr ? FirstOf(parent) : SiblingOf(n, true);
        if (n == nullptr && document && ListHolds(mDocument, root, kind, name)) return root;
        // Elements below parent, in document order.
        Node* walk = n == nullptr ? parent : n;
        for (;;) {
            Node* down = IsHidden(walk) ? nullptr : walk->GetFirstChild();
            if (down == nullptr) {
                while (walk != parent && walk->GetNextSibling() == nullptr) walk = walk->GetParent();
                if (walk == parent) return nullptr;
                walk = walk->GetNextSibling();
            } else {
                walk = down;
            }
            if (ListHolds(mDocument, walk, kind, name)) return walk;
        }
    };
    if (message == kZephMsgListLength) {
        int32_t count = 0;
        for (Node* n = next(nullptr); n != nullptr; n = next(n)) ++count;
        mBlock.value = count;
        return;
    }
    const int32_t wanted = mBlock.offset;
    if (wanted < 0) return;
    ListCursor& cursor = sCursor;
    int32_t index = 0;
    Node* node = nullptr;
    if (cursor.document == &mDocument && cursor.parent == parent && cursor.kind == kind && cursor.name == name &&
        cursor.stamp == sTreeStamp && cursor.index >= 0 && cursor.index <= wanted) {
        index = cursor.index;
        node = cursor.node;
    } else {
        node = next(nullptr);
    }
    while (node != nullptr && index < wanted) {
        node = next(node);
        ++index;
    }
    if (node == nullptr) return;
    cursor = ListCursor{&mDocument, parent, kind, name, index, node, sTreeStamp};
    AnswerNode(mBlock, node);
}

// ---- Markup ----

void AppendEscaped(std::u16string& out, const UniChar* text, long length, bool attribute) {
    for (long i = 0; text != nullptr && i < length; ++i) {
        const char16_t c = char16_t(text[i]);
        switch (c) {
            case u'&': out += u"&amp;"; break;
            case u'<': out += attribute ? u"<" : u"&lt;"; break;
            case u'>': out += attribute ? u">" : u"&gt;"; break;
            case u'"': out += attribute ? u"&quot;" : u"\""; break;
            case u'\r': out += u'\n'; break;
            case 0xA0: out += u"&nbsp;"; break;
            default: out += c;
        }
    }
}

// Elements whose text is taken as it stands, without character references.
bool IsRawTextElement(int16_t tag, ElementList* vocabulary) {
    const char* name = vocabulary != nullptr ? vocabulary->GetTagName(tag) : nullptr;
    if (name == nullptr) return false;
    return stricmp(name, "script") == 0 || stricmp(name, "style") == 0 || stricmp(name, "xmp") == 0 ||
           stricmp(name, "plaintext") == 0 || stricmp(name, "listing") == 0;
}

void AppendStartTag(std::u16string& out, Node* node, ElementList* vocabulary) {
    out += u'<';
    std::u16string name = FromASCII(vocabulary->GetTagName(node->GetTag()));
    for (char16_t& c : name) c = c < 128 ? char16_t(std::tolower(int(c))) : c;
    out += name;
    for (NodeAttr* attribute = node->GetFirstAttribute(); attribute != nullptr;
         attribute = static_cast<NodeAttr*>(attribute->GetNextSibling())) {
        if (attribute->GetID() <= 0) continue;
        out += u' ';
        out += FromASCII(vocabulary->GetAttributeName(attribute->GetID(), 1));
        if (const UniChar* value = attribute->GetSourceValue()) {
            out += u"=\"";
            AppendEscaped(out, value, UnicodeText::UniCharStringLength(value), true);
            out += u'"';
        }
    }
    out += u'>';
}

void AppendMarkup(std::u16string& out, Node* top, ElementList* vocabulary) {
    if (vocabulary == nullptr) return;
    // An explicit stack of (node, closing) entries: markup decides how deep a tree gets.
    std::vector<std::pair<Node*, bool>> stack;
    for (Node* child = LastOf(top); child != nullptr; child = SiblingOf(child, false)) stack.emplace_back(child, false);
    while (!stack.empty()) {
        auto [node, closing] = stack.back();
        stack.pop_back();
        if (closing) {
            if (vocabulary->GetEndTagStatus(node->GetTag(), 0) == 2) continue;
            std::u16string name = FromASCII(vocabulary->GetTagName(node->GetTag()));
            for (char16_t& c : name) c = c < 128 ? char16_t(std::tolower(int(c))) : c;
            out += u"</" + name + u">";
            continue;
        }
        switch (node->GetNodeType()) {
            case kNodeTypeComment: {
                auto* text = static_cast<NodeText*>(node);
                out += u"<!--";
                out.append(reinterpret_cast<const char16_t*>(text->GetText()), size_t(text->GetLength()));
                out += u"-->";
                break;
            }
            case kNodeTypeText:
            case kNodeTypeCDATA: {
                auto* text = static_cast<NodeText*>(node);
                Node* parent = ParentOf(node);
                if (parent != nullptr && parent->IsElement() && IsRawTextElement(parent->GetTag(), vocabulary)) {
                    for (long i = 0; i < text->GetLength(); ++i)
                        out += text->GetText()[i] == '\r' ? u'\n' : char16_t(text->GetText()[i]);
                } else {
                    AppendEscaped(out, text->GetText(), text->GetLength(), false);
                }
                break;
            }
            case kNodeTypeElement: {
                if (node->GetTag() < 1) break;
                AppendStartTag(out, node, vocabulary);
                stack.emplace_back(node, true);
                for (Node* child = LastOf(node); child != nullptr; child = SiblingOf(child, false))
                    stack.emplace_back(child, false);
                break;
            }
            default: break;
        }
    }
}

// Parses markup as the children of a new fragment of the document (null when it failed).
Node* ParseFragment(Document& document, const std::u16string& markup, bool keepBody) {
    char* bytes = UnicodeText::UnicodeToUTF8(reinterpret_cast<const UniChar*>(markup.data()), long(markup.size()));
    if (bytes == nullptr) return nullptr;
    UnicodeText text(false);
    text.SetInputEncoding("utf-8");
    text.StartConverting();
    text.AddData(bytes, long(std::strlen(bytes)));
    std::free(bytes);
    Node* fragment = nullptr;
    {
        Parser parser(&document, nullptr, &text, document.GetElementList(), nullptr, 1, 0, nullptr, 1);
        parser.NewData();
        if (parser.GetThread() != nullptr) fragment = parser.GetThread()->GetDocumentFragment();
    }
    if (fragment == nullptr) return nullptr;
    // A body the parser made around the markup gives its children instead.
    if (!keepBody) {
        for (Node* child = fragment->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
            if (!child->IsElement() || child->GetTag() != kTagBody) continue;
            std::vector<Node*> others;
            for (Node* c = fragment->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) others.push_back(c);
            for (Node* c : others) fragment->RemoveChild(c);
            while (Node* inner = child->GetFirstChild()) {
                child->RemoveChild(inner);
                fragment->AddLastChild(inner);
            }
            for (Node* c : others) document.AddRemovedNodes(c, nullptr, nullptr);
            break;
        }
    }
    return fragment;
}

void DOMAnswerer::SetInnerHTML(Node* element) {
    if (element == nullptr || !element->IsElement()) return;
    const std::u16string markup = Text(mBlock.text, mBlock.textLength);
    const bool hadChildren = element->GetFirstChild() != nullptr;
    if (markup.empty() && !hadChildren) return;
    Node* fragment = markup.empty() ? nullptr : ParseFragment(mDocument, markup, element->IsRootElement(true));
    if (!markup.empty() && fragment == nullptr) return;
    while (Node* child = element->GetFirstChild()) {
        element->RemoveChild(child);
        mDocument.AddRemovedNodes(child, element, nullptr);
    }
    if (fragment != nullptr) {
        element->AddLastChild(fragment);  // moves the fragment's children
        mDocument.AddRemovedNode(fragment, false, nullptr, nullptr);
    }
    ++sTreeStamp;
    if (!IsInTree(element)) return;
    ChildrenChanged(element, element, false);
    TreeChanged(element, nullptr);
}

bool DOMAnswerer::Answer(MessageT message) {
    switch (message) {
        case kZephMsgDOMFeatures: mBlock.value = 7; return true;
        case kZephMsgNodeName:
            if (Node* node = Self()) AnswerText(mBlock, NameOf(node));
            return true;
        case kZephMsgTagName:
            if (Node* node = Self(); node != nullptr && node->IsElement()) AnswerText(mBlock, NameOf(node));
            return true;
        case kZephMsgNodeValue: {
            Node* node = Self();
            if (node == nullptr) return true;
            if (node->GetNodeType() == kNodeTypeAttribute) {
                AnswerText(mBlock, static_cast<NodeAttr*>(node)->GetSourceValue());
            } else if (IsCharacterData(node)) {
                auto* text = static_cast<NodeText*>(node);
                AnswerText(mBlock, reinterpret_cast<const char16_t*>(text->GetText()), text->GetLength());
            }
            return true;
        }
        case kZephMsgSetNodeValue:
            SetValue(Self());
            ++sTreeStamp;
            return true;
        case kZephMsgParentNode:
            if (Node* node = Self(); node != nullptr && node->GetNodeType() != kNodeTypeAttribute) {
                AnswerNode(mBlock, ParentOf(node));
                if (node == mDocument.GetRootNode()) {
                    mBlock.resultRef = NodeRef::kDocument;
                    mBlock.resultType = kTypeDocument;
                }
            }
            return true;
        case kZephMsgFirstChild:
        case kZephMsgLastChild:
            if (IsDocument())
                AnswerNode(mBlock, mDocument.GetRootNode());
            else if (Node* node = Self(); node != nullptr && node->GetNodeType() != kNodeTypeAttribute)
                AnswerNode(mBlock, message == kZephMsgFirstChild ? FirstOf(node) : LastOf(node));
            return true;
        case kZephMsgPreviousSibling:
        case kZephMsgNextSibling:
            if (Node* node = Self(); node != nullptr && node->GetNodeType() != kNodeTypeAttribute)
                AnswerNode(mBlock, SiblingOf(node, message == kZephMsgNextSibling));
            return true;
        case kZephMsgHasAttributes:
            if (Node* node = Self()) mBlock.value = node->IsElement() && node->GetFirstAttribute() != nullptr ? 1 : 0;
            return true;
        case kZephMsgHasChildNodes:
            if (IsDocument())
                mBlock.value = mDocument.GetRootNode() != nullptr ? 1 : 0;
            else if (Node* node = Self())
                mBlock.value = FirstOf(node) != nullptr ? 1 : 0;
            return true;
        case kZephMsgNormalize:
            Normalize(IsDocument() ? mDocument.GetRootNode() : Self());
            ++sTreeStamp;
            return true;
        case kZephMsgInsertBefore:
        case kZephMsgReplaceChild:
        case kZephMsgRemoveChild:
        case kZephMsgAppendChild:
            ChildChange(message);
            ++sTreeStamp;
            return true;
        case kZephMsgCloneNode: {
            Node* node = Self();
            if (node == nullptr || node->GetNodeType() == kNodeTypeRoot) return true;
            Node* copy = node->Clone(mBlock.offset != 0, &mDocument, nullptr);
            if (copy == nullptr) return true;
            mDocument.AddRemovedNode(copy, true, nullptr, nullptr);
            AnswerNode(mBlock, copy);
            return true;
        }
        case kZephMsgImportNode: {
            Document* owner = Document::FindDocumentWithID(mBlock.argDocumentID);
            Node* node = owner != nullptr ? NodeRef(mBlock.argRef).Resolve(owner->GetRootNode()) : nullptr;
            if (node == nullptr || node->GetNodeType() == kNodeTypeRoot) {
                mBlock.code = kDOMNotSupportedErr;
                return true;
            }
            Node* copy = node->Clone(mBlock.offset != 0, &mDocument, nullptr);
            if (copy == nullptr) return true;
            mDocument.AddRemovedNode(copy, true, nullptr, nullptr);
            AnswerNode(mBlock, copy);
            return true;
        }
        case kZephMsgIsEqualNode: {
            Document* owner = Document::FindDocumentWithID(mBlock.argDocumentID);
            Node* other = owner != nullptr ? NodeRef(mBlock.argRef).Resolve(owner->GetRootNode()) : nullptr;
            mBlock.value = IsEqual(Self(), other) ? 1 : 0;
            return true;
        }
        case kZephMsgComparePosition:
            mBlock.value = ComparePosition(Self(), NodeRef(mBlock.argRef).Resolve(mDocument.GetRootNode()));
            return true;
        case kZephMsgGetAttribute:
            if (NodeAttr* attribute = AttributeNamed(Self(), mBlock.text, mBlock.textLength)) {
                const UniChar* value = attribute->GetSourceValue();
                AnswerText(mBlock, value != nullptr ? value : reinterpret_cast<const UniChar*>(u""));
            }
            return true;
        case kZephMsgSetAttribute:
            SetAttribute(Self());
            ++sTreeStamp;
            return true;
        case kZephMsgRemoveAttribute: {
            Node* element = Self();
            if (NodeAttr* attribute = AttributeNamed(element, mBlock.text, mBlock.textLength)) {
                element->RemoveAttribute(attribute);
                mDocument.AddRemovedNode(attribute, true, element, nullptr);
                if (mBlock.textLength == 5 && std::u16string_view(mBlock.text, 5) == u"style")
                    element->SetInlineStyleSheet(nullptr, true);
                element->ResetIDAttribute();
                element->ResetClassAttribute();
                element->ResetNameAttribute();
                mBlock.value = 1;
                TreeChanged(element, element);
                ++sTreeStamp;
            }
            return true;
        }
        case kZephMsgHasAttribute:
            mBlock.value = AttributeNamed(Self(), mBlock.text, mBlock.textLength) != nullptr ? 1 : 0;
            return true;
        case kZephMsgAttributeNode:
            AnswerNode(mBlock, AttributeNamed(Self(), mBlock.text, mBlock.textLength));
            return true;
        case kZephMsgSetAttributeNode:
        case kZephMsgMapSetNamedItem: {
            Node* element = Self();
            Node* node = Resolve(mBlock.argRef);
            if (node == nullptr || node->GetNodeType() != kNodeTypeAttribute) {
                mBlock.code = kDOMHierarchyRequestErr;
                return true;
            }
            auto* attribute = static_cast<NodeAttr*>(node);
            if (attribute->GetOwner() != nullptr && attribute->GetOwner() != element) {
                mBlock.code = kDOMInUseAttributeErr;
                return true;
            }
            if (element == nullptr || !element->IsElement() || attribute->GetOwner() == element) return true;
            if (NodeAttr* old = element->GetAttribute(attribute->GetID())) {
                element->RemoveAttribute(old);
                mDocument.AddRemovedNode(old, true, element, nullptr);
                AnswerNode(mBlock, old);
            }
            mDocument.GetRemovedNode(attribute);
            element->AddAttribute(attribute, false);
            element->ResetIDAttribute();
            element->ResetClassAttribute();
            element->ResetNameAttribute();
            TreeChanged(element, element);
            ++sTreeStamp;
            return true;
        }
        case kZephMsgRemoveAttributeNode: {
            Node* element = Self();
            Node* node = Resolve(mBlock.argRef);
            if (element == nullptr || node == nullptr || node->GetNodeType() != kNodeTypeAttribute ||
                static_cast<NodeAttr*>(node)->GetOwner() != element) {
                mBlock.code = kDOMNotFoundErr;
                return true;
            }
            element->RemoveAttribute(static_cast<NodeAttr*>(node));
            mDocument.AddRemovedNode(node, true, element, nullptr);
            AnswerNode(mBlock, node);
            TreeChanged(element, element);
            ++sTreeStamp;
            return true;
        }
        case kZephMsgElementByID: {
            std::u16string id = Text(mBlock.text, mBlock.textLength);
            if (!id.empty())
                AnswerNode(mBlock, mDocument.GetElementByIDOnly(reinterpret_cast<const UniChar*>(id.c_str())));
            return true;
        }
        case kZephMsgDocumentElement: AnswerNode(mBlock, mDocument.GetRootNode()); return true;
        case kZephMsgDocumentBody: AnswerNode(mBlock, mDocument.GetBodyNode()); return true;
        case kZephMsgCreateElement: {
            ElementList* vocabulary = Vocabulary();
            if (vocabulary == nullptr || mBlock.textLength <= 0 || mBlock.text[0] == u'<') {
                mBlock.code = kDOMInvalidCharacterErr;
                return true;
            }
            for (int32_t i = 0; i < mBlock.textLength; ++i) {
                const char16_t c = mBlock.text[i];
                if (c <= u' ' || c == u'<' || c == u'>' || c == u'/' || c == u'"' || c == u'\'' || c == u'=') {
                    mBlock.code = kDOMInvalidCharacterErr;
                    return true;
                }
            }
            const int16_t tag = vocabulary->AddTag(reinterpret_cast<const UniChar*>(mBlock.text), mBlock.textLength);
            NodeElement* element = NodeElement::CreateNode(&mDocument, tag, nullptr, nullptr);
            if (element == nullptr) return true;
            mDocument.AddRemovedNode(element, true, nullptr, nullptr);
            AnswerNode(mBlock, element);
            return true;
        }
        case kZephMsgCreateAttribute: {
            ElementList* vocabulary = Vocabulary();
            if (vocabulary == nullptr || mBlock.textLength <= 0) {
                mBlock.code = kDOMInvalidCharacterErr;
                return true;
            }
            const int16_t id =
                vocabulary->AddAttribute(reinterpret_cast<const UniChar*>(mBlock.text), mBlock.textLength);
            auto* attribute = new NodeAttr(&mDocument, id);
            mDocument.AddRemovedNode(attribute, true, nullptr, nullptr);
            AnswerNode(mBlock, attribute);
            return true;
        }
        case kZephMsgCreateFragment: {
            auto* fragment = new NodeDocFragment(&mDocument);
            mDocument.AddRemovedNode(fragment, true, nullptr, nullptr);
            AnswerNode(mBlock, fragment);
            return true;
        }
        case kZephMsgCreateText:
        case kZephMsgCreateComment: {
            const UniChar* units = reinterpret_cast<const UniChar*>(mBlock.text != nullptr ? mBlock.text : u"");
            NodeText* node = message == kZephMsgCreateText ? new NodeText(&mDocument, units, mBlock.textLength, 0)
                                                           : new NodeComment(&mDocument, units, mBlock.textLength);
            mDocument.AddRemovedNode(node, true, nullptr, nullptr);
            AnswerNode(mBlock, node);
            return true;
        }
        case kZephMsgDataLength:
            if (Node* node = Self(); node != nullptr && IsCharacterData(node))
                mBlock.value = int32_t(static_cast<NodeText*>(node)->GetLength());
            return true;
        case kZephMsgSubstringData:
        case kZephMsgAppendData:
        case kZephMsgInsertData:
        case kZephMsgDeleteData:
        case kZephMsgReplaceData:
        case kZephMsgSplitText:
            CharacterData(message);
            if (message != kZephMsgSubstringData) ++sTreeStamp;
            return true;
        case kZephMsgListLength:
        case kZephMsgListItem: ListAnswer(message); return true;
        case kZephMsgMapLength:
            if (Node* node = Self(); node != nullptr && node->IsElement())
                mBlock.value = int32_t(node->CountAttributes());
            return true;
        case kZephMsgMapItem:
            if (Node* node = Self(); node != nullptr && node->IsElement() && mBlock.offset >= 0)
                AnswerNode(mBlock, static_cast<NodeElement*>(node)->GetAttributeByIndex(long(mBlock.offset) + 1));
            return true;
        case kZephMsgMapNamedItem:
            AnswerNode(mBlock, AttributeNamed(Self(), mBlock.text2, mBlock.text2Length));
            return true;
        case kZephMsgMapRemoveNamedItem: {
            Node* element = Self();
            NodeAttr* attribute = AttributeNamed(element, mBlock.text2, mBlock.text2Length);
            if (attribute == nullptr) {
                mBlock.code = kDOMNotFoundErr;
                return true;
            }
            element->RemoveAttribute(attribute);
            mDocument.AddRemovedNode(attribute, true, element, nullptr);
            AnswerNode(mBlock, attribute);
            TreeChanged(element, element);
            ++sTreeStamp;
            return true;
        }
        case kZephMsgOwnerElement:
            if (Node* node = Self(); node != nullptr && node->GetNodeType() == kNodeTypeAttribute)
                AnswerNode(mBlock, static_cast<NodeAttr*>(node)->GetOwner());
            return true;
        case kZephMsgSpecified:
            if (Node* node = Self(); node != nullptr && node->GetNodeType() == kNodeTypeAttribute)
                mBlock.value = static_cast<NodeAttr*>(node)->GetSourceValue() != nullptr ? 1 : 0;
            return true;
        case kZephMsgInnerHTML:
        case kZephMsgOuterHTML: {
            Node* node = Self();
            if (node == nullptr) return true;
            std::u16string markup;
            if (message == kZephMsgOuterHTML && node->IsElement()) {
                ElementList* vocabulary = Vocabulary();
                if (vocabulary == nullptr) return true;
                AppendStartTag(markup, node, vocabulary);
                AppendMarkup(markup, node, vocabulary);
                if (vocabulary->GetEndTagStatus(node->GetTag(), 0) != 2) {
                    std::u16string name = FromASCII(vocabulary->GetTagName(node->GetTag()));
                    for (char16_t& c : name) c = c < 128 ? char16_t(std::tolower(int(c))) : c;
                    markup += u"</" + name + u">";
                }
            } else {
                markup = ScriptDOM::InnerMarkup(mDocument, node);
            }
            AnswerText(mBlock, markup);
            return true;
        }
        case kZephMsgSetInnerHTML: SetInnerHTML(Self()); return true;
        case kZephMsgWrapperDeleted: {
            // The wrapper was collected: the node forgets it.
            Node* node = NodeRef(mBlock.nodeRef).Resolve(nullptr);
            if (node != nullptr && node->GetScriptWrapper() == mBlock.resultWrapper) node->ForgetScriptWrapper();
            return true;
        }
        default: return false;
    }
}

}  // namespace

std::u16string ScriptDOM::InnerMarkup(Document& document, Node* node) {
    std::u16string markup;
    AppendMarkup(markup, node, document.GetElementList());
    return markup;
}

Node* ScriptDOM::NodeOf(Document& document, int32_t ref) {
    ZephDOMMessage block;
    return DOMAnswerer(document, block).Resolve(ref);
}

Node* ScriptDOM::ParentOf(Node* node) { return ::ParentOf(node); }
Node* ScriptDOM::FirstChildOf(Node* node) { return FirstOf(node); }
Node* ScriptDOM::NextSiblingOf(Node* node) { return SiblingOf(node, true); }
bool ScriptDOM::IsListed(Node* node) { return !IsHidden(node) && !IsTransparent(node); }

void ScriptDOM::AnswerNode(ZephDOMMessage& block, Node* node) { ::AnswerNode(block, node); }
void ScriptDOM::AnswerText(ZephDOMMessage& block, const std::u16string& text) { ::AnswerText(block, text); }

void ScriptDOM::TreeChanged(Document& document, Node* parent, Node* inserted) {
    ZephDOMMessage block;
    DOMAnswerer(document, block).TreeChanged(parent, inserted);
    ++sTreeStamp;
}

void ScriptDOM::RemoveNode(Document& document, Node* node) {
    if (node == nullptr || node->GetParent() == nullptr) return;
    ZephDOMMessage block;
    Node* former = node->GetParent();
    DOMAnswerer(document, block).TakeOut(node);
    document.AddRemovedNode(node, true, former, nullptr);
    ++sTreeStamp;
}

int32_t ScriptDOM::AppendNode(Document& document, Node* parent, Node* child, Node* before) {
    ZephDOMMessage block;
    block.nodeRef = parent->GetNodeReference();
    block.argDocumentID = document.GetDocumentID();
    block.argRef = child->GetNodeReference();
    block.argType = child->GetDOMType();
    if (before != nullptr) {
        block.arg2Ref = before->GetNodeReference();
        block.arg2Type = before->GetDOMType();
    }
    DOMAnswerer(document, block).ChildChange(before != nullptr ? kZephMsgInsertBefore : kZephMsgAppendChild);
    ++sTreeStamp;
    return block.code;
}

NodeAttr* ScriptDOM::AttributeNamed(Document& document, Node* element, const char16_t* name, int32_t length) {
    ZephDOMMessage block;
    return DOMAnswerer(document, block).AttributeNamed(element, name, length);
}

void ScriptDOM::SetAttribute(Document& document, Node* element, const std::u16string& name,
                             const std::u16string* value) {
    ZephDOMMessage block;
    block.text = name.data();
    block.textLength = int32_t(name.size());
    if (value == nullptr) {
        block.nodeRef = element->GetNodeReference();
        DOMAnswerer(document, block).Answer(kZephMsgRemoveAttribute);
        return;
    }
    block.text2 = value->data();
    block.text2Length = int32_t(value->size());
    DOMAnswerer(document, block).SetAttribute(element);
    ++sTreeStamp;
}

Node* ScriptDOM::ParseMarkup(Document& document, const std::u16string& markup) {
    return ParseFragment(document, markup, false);
}

bool ScriptDOM::ProcessMessage(Document& document, MessageT message, void* data) {
    if (message < 80300 || message > 80899 || data == nullptr) return false;
    DOMAnswerer answerer(document, *static_cast<ZephDOMMessage*>(data));
    return answerer.Answer(message);
}

void ScriptDOM::MarkWrappers(Document& document) {
    std::vector<Node*> stack;
    if (Node* root = document.GetRootNode()) stack.push_back(root);
    for (Node* node : document.GetDetachedNodes()) stack.push_back(node);
    while (!stack.empty()) {
        Node* node = stack.back();
        stack.pop_back();
        if (ZephTypeObject* wrapper = node->GetScriptWrapper()) wrapper->gcMark();
        if (node->AttributeHasScriptReference()) {
            for (NodeAttr* attribute = node->GetFirstAttribute(); attribute != nullptr;
                 attribute = static_cast<NodeAttr*>(attribute->GetNextSibling())) {
                if (ZephTypeObject* wrapper = attribute->GetScriptWrapper()) wrapper->gcMark();
            }
        }
        for (Node* child = node->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
            stack.push_back(child);
    }
}

std::u16string ScriptDOM::NodeMarkup(Document& document, int32_t nodeRef) {
    Node* node = nodeRef == NodeRef::kDocument ? document.GetRootNode() : NodeRef(nodeRef).Resolve(nullptr);
    ElementList* vocabulary = document.GetElementList();
    if (node == nullptr || vocabulary == nullptr || node->GetDocument() != static_cast<TreeDocument*>(&document))
        return {};
    if (!node->IsElement()) return InnerMarkup(document, node);
    std::u16string markup;
    AppendStartTag(markup, node, vocabulary);
    AppendMarkup(markup, node, vocabulary);
    if (vocabulary->GetEndTagStatus(node->GetTag(), 0) != 2) {
        std::u16string name = FromASCII(vocabulary->GetTagName(node->GetTag()));
        for (char16_t& c : name) c = c < 128 ? char16_t(std::tolower(int(c))) : c;
        markup += u"</" + name + u">";
    }
    return markup;
}
