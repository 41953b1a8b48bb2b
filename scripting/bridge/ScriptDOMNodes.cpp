// A node's name, value and character data, comparing nodes, and attributes by name.

#include "document/controller/Document.h"
#include "document/tree/Node.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeElement.h"
#include "document/tree/NodeLink.h"
#include "document/tree/NodeText.h"
#include "document/tree/parser/ElementList.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "foundation/UnicodeText.h"
#include "scripting/bridge/ScriptDOMParts.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace ScriptDOMParts {

// Elements and attributes take their names from the document's vocabulary; a type not listed gives
// an empty string. IsEqual compares these names too, so a change here changes which nodes count as
// equal.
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

// Writes the block's text into an attribute or a character data node; null and other node types
// are left alone without an error code.
void DOMAnswerer::SetValue(Node* node) {
    if (node == nullptr) return;
    const UniChar* units = reinterpret_cast<const UniChar*>(mBlock.text);
    if (node->GetNodeType() == kNodeTypeAttribute) {
        auto* attribute = static_cast<NodeAttr*>(node);
        attribute->SetSourceValue(units, mBlock.textLength, false);
        // The resets run whichever attribute this was. Passing the owner as the inserted node
        // makes TreeChanged style it again; an attribute without an owner has nothing to refresh.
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
    // A comment shows nothing, so it needs no layout. Null as the inserted node asks for a layout
    // of the parent without new styling.
    if (node->GetNodeType() != kNodeTypeComment && node->GetParent() != nullptr)
        TreeChanged(node->GetParent(), nullptr);
}

// Ranges are checked before the text is touched, so a failed check leaves only an error code.
// Cases that break go on to the tree update at the end; those that return, like the substring
// read, skip it.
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
            // A count past the end is cut to what is left: with length 5, offset 3 and count 10 it
            // becomes 2. Subtracting avoids the sum of offset and count, which could overflow.
            count = std::min(count, length - offset);
            AnswerSourceText(mBlock, text->GetText() + offset, count);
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
            // A split at the very end makes an empty tail here: with length 5, offset 5 takes this
            // way and offset 4 goes to SplitText.
            NodeText* tail = offset == length ? new NodeText(&mDocument, reinterpret_cast<const UniChar*>(u""), 0, 0)
                                              : text->SplitText(offset);
            if (tail == nullptr) {
                mBlock.code = kDOMIndexSizeErr;
                return;
            }
            if (offset == length && node->GetParent() != nullptr) node->GetParent()->AddChildAfter(tail, node);
            // A tail without a parent is handed to the document's removed nodes, where TakeOut
            // looks for a detached node when a script later inserts it.
            if (tail->GetParent() == nullptr) mDocument.AddRemovedNode(tail, true, nullptr, nullptr);
            AnswerNode(mBlock, tail);
            break;
        }
        default: return;
    }
    if (node->GetNodeType() == kNodeTypeText && node->GetParent() != nullptr) TreeChanged(node->GetParent(), nullptr);
}

// Walks the subtree with its own stack, so a deep tree does not use up the call stack. TreeChanged
// runs once at the end, and only after a change, so many altered texts cost one layout request.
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
                // Read again because normalizing may have altered the siblings after this text,
                // and before the removal below, which takes the child out of the list.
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

// Compares two subtrees pair by pair. The order of the pairs does not matter: one difference ends
// it with false, and true needs the stack to run empty. Two nulls are equal, a null and a node are
// not.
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
            // Lengths come first so that memcmp stays inside both texts; it counts bytes, hence
            // the factor.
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
            // Attributes are matched by id, not by order: with equal counts, finding each of x's
            // on y is enough. Their values are compared when the pushed pairs are popped.
            if (x->CountAttributes() != y->CountAttributes()) return false;
            for (NodeAttr* attribute = x->GetFirstAttribute(); attribute != nullptr;
                 attribute = static_cast<NodeAttr*>(attribute->GetNextSibling())) {
                NodeAttr* other = y->GetAttribute(attribute->GetID());
                if (other == nullptr) return false;
                pairs.emplace_back(attribute, other);
            }
        }
        // Children are taken as scripts see them, so an inline container that layout added on one
        // side only makes no difference.
        Node* cx = FirstOf(x);
        Node* cy = FirstOf(y);
        for (; cx != nullptr && cy != nullptr; cx = SiblingOf(cx, true), cy = SiblingOf(cy, true))
            pairs.emplace_back(cx, cy);
        if (cx != nullptr || cy != nullptr) return false;
    }
    return true;
}

// Answers with the bit values of the DOM's compareDocumentPosition, telling where other lies as
// seen from node. Each chain runs from the node up, so its root is at the back.
int32_t DOMAnswerer::ComparePosition(Node* node, Node* other) {
    if (node == nullptr || other == nullptr) return 1 | 32;
    if (node == other) return 0;
    std::vector<Node*> up1, up2;
    for (Node* n = node; n != nullptr; n = n->GetParent()) up1.push_back(n);
    for (Node* n = other; n != nullptr; n = n->GetParent()) up2.push_back(n);
    // Separate trees have no order, so the addresses decide, which keeps the two directions
    // opposite: if a < b, asking a about b gives 37 and b about a gives 35.
    if (up1.back() != up2.back()) return 1 | 32 | (node < other ? 4 : 2);
    // Walk down from the common root to where the chains part.
    size_t i = up1.size(), j = up2.size();
    // For p1 and p2 under one body the chains are {p1, body, root} and {p2, body, root}; i and j
    // go from 3 to 1, leaving p1 and p2 to be ordered. An index that reaches 0 means that node is
    // an ancestor of the other.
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

// Looks the name up without adding it to the vocabulary, as SetAttribute would; an unknown name
// gives null.
NodeAttr* DOMAnswerer::AttributeNamed(Node* element, const char16_t* name, int32_t length) {
    if (element == nullptr || !element->IsElement() || name == nullptr) return nullptr;
    ElementList* vocabulary = Vocabulary();
    if (vocabulary == nullptr) return nullptr;
    const int16_t id = vocabulary->FindAttribute(reinterpret_cast<const UniChar*>(name), length);
    return id > 0 ? element->GetAttribute(id) : nullptr;
}

// The block's text is the name and text2 the value, null counting as empty. The name is checked in
// full before AddAttribute, so a refused one never enters the vocabulary.
void DOMAnswerer::SetAttribute(Node* element) {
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
    const char16_t* text = mBlock.text2 != nullptr ? mBlock.text2 : u"";
    const int32_t length = mBlock.text2 != nullptr ? mBlock.text2Length : 0;
    // The text it already has changes nothing (an iframe's src set to "#" neither).
    if (attribute != nullptr) {
        // A null source value counts as empty text. An attribute the element lacks skips this
        // test, so setting it to an empty value still creates it.
        const UniChar* own = attribute->GetSourceValue();
        const std::u16string_view before =
            own != nullptr ? std::u16string_view(reinterpret_cast<const char16_t*>(own)) : std::u16string_view();
        if (before == std::u16string_view(text, size_t(length))) return;
    }
    if (id == kAttrSrc && element->GetTag() == kTagIframe && std::u16string_view(text, size_t(length)) == u"#") return;
    // The style attribute's sheet is made again from the new text.
    if (id == kAttrStyle) element->SetInlineStyleSheet(nullptr, true);
    if (attribute == nullptr) {
        attribute = new NodeAttr(&mDocument, element, id);
        element->AddAttribute(attribute, false);
    }
    attribute->SetSourceValue(reinterpret_cast<const UniChar*>(text), length, false);
    // A handler attribute a script writes is the element's handler, as the markup's would be.
    if (id < kAttrStaticEnd && ElementList::sHTMLAttribute[id].kind == kAttrKindScript) {
        const UniChar* text = nullptr;
        attribute->GetValue(&text);
        if (text != nullptr && *text != 0) mDocument.DefineEventHandler(element, id, text, -1);
    }
    // A link's new media choose where its sheet applies, as the markup's would have.
    if (id == kAttrMedia && dynamic_cast<NodeLink*>(element) != nullptr) {
        int16_t media = kMediaAll;
        if (!attribute->GetMediaValue(media)) media = kMediaAll;
        mDocument.SetStyleSheetMedia(media, element);
        mDocument.StyleSheetChanged();
    }
    // The resets come before TreeChanged, so that the element is styled again with its new id,
    // class and name.
    element->ResetIDAttribute();
    element->ResetClassAttribute();
    element->ResetNameAttribute();
    TreeChanged(element, element);
    AttributeChanged(element, id, false);
}

}  // namespace ScriptDOMParts
