// The answer to each DOM Core message: a switch per group of messages, from message to the node operation.

#include "document/controller/Document.h"
#include "document/tree/Node.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeDocFragment.h"
#include "document/tree/NodeElement.h"
#include "document/tree/NodeRef.h"
#include "document/tree/NodeText.h"
#include "document/tree/parser/ElementList.h"
#include "document/layout/NodeHitTest.h"
#include "net/url/CURL.h"
#include "platform/text/UTF.h"
#include "scripting/bridge/ScriptDOM.h"
#include "scripting/bridge/ScriptDOMParts.h"

#include <cctype>
#include <string>

namespace ScriptDOMParts {

// Turns a DOM message into an operation on the document's node tree and leaves the outcome in the
// message block: a text, a node, a number or an exception code. ProcessMessage wraps document and
// block in an answerer, and Answer offers the message to one group after another until one returns
// true. True means the message was recognised, not that it succeeded: with no usable node a case
// mostly leaves the block as it came. Changes to the tree raise sTreeStamp, which the live lists
// compare before trusting their remembered place. Nodes outside the tree are handed to the
// document's removed nodes.
bool DOMAnswerer::Answer(MessageT message) {
    return AnswerTree(message) || AnswerCopies(message) || AnswerAttributes(message) || AnswerAttributeMap(message) ||
           AnswerCreation(message) || AnswerContents(message) || AnswerDocument(message);
}

// The node itself and its place in the tree: names, values, parents and children.
bool DOMAnswerer::AnswerTree(MessageT message) {
    switch (message) {
        case kZephMsgDOMFeatures: mBlock.value = 7; return true;
        case kZephMsgNodeName:
            if (Node* node = Self()) AnswerText(mBlock, NameOf(node));
            return true;
        case kZephMsgTagName:
            // A text or comment node has a node name but no tag name, so for anything but an
            // element the block stays as it came.
            if (Node* node = Self(); node != nullptr && node->IsElement()) AnswerText(mBlock, NameOf(node));
            return true;
        case kZephMsgNodeValue: {
            Node* node = Self();
            if (node == nullptr) return true;
            // Attributes and character data keep their values in different places, so the type
            // decides the cast. An element matches neither branch and gets no value.
            if (node->GetNodeType() == kNodeTypeAttribute) {
                AnswerText(mBlock, static_cast<NodeAttr*>(node)->GetSourceValue());
            } else if (IsCharacterData(node)) {
                auto* text = static_cast<NodeText*>(node);
                AnswerSourceText(mBlock, text->GetText(), text->GetLength());
            }
            return true;
        }
        case kZephMsgSetNodeValue:
            SetValue(Self());
            // Raised even when SetValue found nothing to change. That costs the next list item one
            // walk from the start, while a missed change could leave a list cursor on a stale
            // node.
            ++sTreeStamp;
            return true;
        case kZephMsgParentNode:
            // An attribute has no parent in the DOM; its element is answered by
            // kZephMsgOwnerElement instead.
            if (Node* node = Self(); node != nullptr && node->GetNodeType() != kNodeTypeAttribute) {
                AnswerNode(mBlock, ParentOf(node));
                // The root element's parent is the document, which has no Node of its own to pass
                // to AnswerNode. The reference and type are therefore written by hand over
                // whatever AnswerNode left.
                if (node == mDocument.GetRootNode()) {
                    mBlock.resultRef = NodeRef::kDocument;
                    mBlock.resultType = kTypeDocument;
                }
            }
            return true;
        case kZephMsgFirstChild:
        case kZephMsgLastChild:
            // The document's one child here is the root element, so first and last child give the
            // same answer.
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
            // For the document the work starts at the root element, which may be null in a
            // document without a tree.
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
        case kZephMsgWrapperDeleted: {
            // The wrapper was collected: the node forgets it.
            Node* node = NodeRef(mBlock.nodeRef).Resolve(nullptr);
            // Compares before forgetting: if the node holds a different wrapper from the one named
            // in the message, that wrapper stays.
            if (node != nullptr && node->GetScriptWrapper() == mBlock.resultWrapper) node->ForgetScriptWrapper();
            return true;
        }
        default: return false;
    }
}

// Copies of nodes, and how two nodes compare.
bool DOMAnswerer::AnswerCopies(MessageT message) {
    switch (message) {
        case kZephMsgCloneNode: {
            Node* node = Self();
            // A node of the root type is not copied. The clone request then ends without a node or
            // an error, whereas kZephMsgImportNode reports kDOMNotSupportedErr for the same case.
            if (node == nullptr || node->GetNodeType() == kNodeTypeRoot) return true;
            // The offset field carries the flag of cloneNode here, not a position: any value but 0
            // counts as true.
            Node* copy = node->Clone(mBlock.offset != 0, &mDocument, nullptr);
            if (copy == nullptr) return true;
            // The copy has no parent yet, so the document keeps it among its removed nodes until a
            // script inserts it.
            mDocument.AddRemovedNode(copy, true, nullptr, nullptr);
            AnswerNode(mBlock, copy);
            return true;
        }
        case kZephMsgImportNode: {
            // The node to import belongs to another document, so its reference is resolved against
            // that document's root. An unknown document ID and an unresolved reference end in the
            // same error.
            Document* owner = Document::FindDocumentWithID(mBlock.argDocumentID);
            Node* node = owner != nullptr ? NodeRef(mBlock.argRef).Resolve(owner->GetRootNode()) : nullptr;
            if (node == nullptr || node->GetNodeType() == kNodeTypeRoot) {
                mBlock.code = kDOMNotSupportedErr;
                return true;
            }
            // The copy is made for this document and registered here; the source node stays where
            // it is in its own document.
            Node* copy = node->Clone(mBlock.offset != 0, &mDocument, nullptr);
            if (copy == nullptr) return true;
            mDocument.AddRemovedNode(copy, true, nullptr, nullptr);
            AnswerNode(mBlock, copy);
            return true;
        }
        case kZephMsgIsEqualNode: {
            // The two nodes may live in different documents, so the other one is looked up through
            // its own document. If that fails, IsEqual receives null for it.
            Document* owner = Document::FindDocumentWithID(mBlock.argDocumentID);
            Node* other = owner != nullptr ? NodeRef(mBlock.argRef).Resolve(owner->GetRootNode()) : nullptr;
            mBlock.value = IsEqual(Self(), other) ? 1 : 0;
            return true;
        }
        case kZephMsgComparePosition:
            // Unlike the equality test, this resolves the argument against this document's root
            // and does not look at argDocumentID.
            mBlock.value = ComparePosition(Self(), NodeRef(mBlock.argRef).Resolve(mDocument.GetRootNode()));
            return true;
        default: return false;
    }
}

// An element's attributes by name.
bool DOMAnswerer::AnswerAttributes(MessageT message) {
    switch (message) {
        case kZephMsgGetAttribute:
            // When there is no such attribute the block is left alone, which keeps a missing
            // attribute apart from one with an empty value.
            if (NodeAttr* attribute = AttributeNamed(Self(), mBlock.text, mBlock.textLength)) {
                const UniChar* value = attribute->GetSourceValue();
                // An attribute written without a value, like a bare disabled, has a null source
                // value. It reads as empty text rather than as missing.
                if (value == nullptr) value = reinterpret_cast<const UniChar*>(u"");
                // An address member (a link's href, an image's src) reads back absolute.
                if (mBlock.value == 1) {
                    // In this message the value field is an input: 1 asks for the absolute
                    // address. The stored text is resolved against the document's base, so pic.png
                    // under a base folder docs becomes the full address of docs/pic.png.
                    CURL resolved(mDocument.GetBaseURL(), value, mDocument.GetCharset());
                    // An address that resolves to nothing falls through to the stored text, so the
                    // script still gets what was written.
                    if (const char* url = resolved.GetURL(); url != nullptr && *url != 0) {
                        AnswerText(mBlock, UTF8ToUTF16(url));
                        return true;
                    }
                }
                AnswerText(mBlock, value);
            }
            return true;
        case kZephMsgSetAttribute:
            SetAttribute(Self());
            // Attributes count as tree changes too: a list by name picks its elements by their
            // name attribute, so a new value can add or drop an entry without a node moving.
            ++sTreeStamp;
            return true;
        case kZephMsgRemoveAttribute: {
            Node* element = Self();
            if (NodeAttr* attribute = AttributeNamed(element, mBlock.text, mBlock.textLength)) {
                // Read while the attribute is still on the element; AttributeChanged needs it
                // after the removal.
                const int16_t id = attribute->GetTag();
                element->RemoveAttribute(attribute);
                // The attribute node outlives its removal, since a script may still hold it. The
                // document takes it over, with the element passed along as the place it came from.
                mDocument.AddRemovedNode(attribute, true, element, nullptr);
                // The length is tested first, so the view of five units cannot reach past the
                // name. Removing a style attribute also has to clear the inline style sheet, which
                // the element holds separately.
                if (mBlock.textLength == 5 && std::u16string_view(mBlock.text, 5) == u"style")
                    element->SetInlineStyleSheet(nullptr, true);
                // The element keeps its ID, class and name apart from the attribute list. All
                // three are reset without asking which attribute went.
                element->ResetIDAttribute();
                element->ResetClassAttribute();
                element->ResetNameAttribute();
                mBlock.value = 1;
                TreeChanged(element, element);
                // Runs once the attribute is gone, so that a control or a frameset acts on the new
                // state. With removed set to true, a src or data attribute loads nothing, and a
                // select loses its multiple state.
                AttributeChanged(element, id, true);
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
            // The type is checked before the cast below: a reference that resolves to nothing or
            // to another kind of node ends in kDOMHierarchyRequestErr.
            if (node == nullptr || node->GetNodeType() != kNodeTypeAttribute) {
                mBlock.code = kDOMHierarchyRequestErr;
                return true;
            }
            auto* attribute = static_cast<NodeAttr*>(node);
            // An attribute node belongs to one element at a time. One owned by another element is
            // refused; one already on this element passes here and leaves at the next test with
            // nothing changed.
            if (attribute->GetOwner() != nullptr && attribute->GetOwner() != element) {
                mBlock.code = kDOMInUseAttributeErr;
                return true;
            }
            if (element == nullptr || !element->IsElement() || attribute->GetOwner() == element) return true;
            // An attribute with the same ID gives way to the new one and becomes the answer, as
            // the script expects the replaced node back. Without one, no node is answered.
            if (NodeAttr* old = element->GetAttribute(attribute->GetID())) {
                element->RemoveAttribute(old);
                mDocument.AddRemovedNode(old, true, element, nullptr);
                AnswerNode(mBlock, old);
            }
            // The attribute leaves the document's removed nodes before the element takes it, so
            // that it is not held in two places.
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
            // The type test must come before the cast to NodeAttr. The owner test then refuses an
            // attribute of some other element, even one with the same name.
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
        default: return false;
    }
}

// An element's attribute map, and what an attribute node knows of its element.
bool DOMAnswerer::AnswerAttributeMap(MessageT message) {
    switch (message) {
        case kZephMsgMapLength:
            if (Node* node = Self(); node != nullptr && node->IsElement())
                mBlock.value = int32_t(node->CountAttributes());
            return true;
        case kZephMsgMapItem:
            // Scripts count from 0 and GetAttributeByIndex from 1, so item 0 asks for attribute 1
            // and item 2 for attribute 3. A negative index leaves the block unanswered.
            if (Node* node = Self(); node != nullptr && node->IsElement() && mBlock.offset >= 0)
                AnswerNode(mBlock, static_cast<NodeElement*>(node)->GetAttributeByIndex(long(mBlock.offset) + 1));
            return true;
        case kZephMsgMapNamedItem:
            // The map messages carry the attribute's name in text2, where the element's own
            // attribute messages use text.
            AnswerNode(mBlock, AttributeNamed(Self(), mBlock.text2, mBlock.text2Length));
            return true;
        case kZephMsgMapRemoveNamedItem: {
            Node* element = Self();
            NodeAttr* attribute = AttributeNamed(element, mBlock.text2, mBlock.text2Length);
            // A missing name is an error for the map, whereas kZephMsgRemoveAttribute passes over
            // it in silence.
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
        default: return false;
    }
}

// New nodes of this document, kept among its removed nodes until a script inserts them.
bool DOMAnswerer::AnswerCreation(MessageT message) {
    switch (message) {
        case kZephMsgCreateElement: {
            ElementList* vocabulary = Vocabulary();
            // The length is tested before the first unit is read, so an empty name never touches
            // text. A document without a vocabulary ends in the same error, as there is nowhere to
            // enter the name.
            if (vocabulary == nullptr || mBlock.textLength <= 0 || mBlock.text[0] == u'<') {
                mBlock.code = kDOMInvalidCharacterErr;
                return true;
            }
            // Refuses characters that would break the name apart in markup. In "my tag" the unit
            // at index 2 is a space, so the answer is kDOMInvalidCharacterErr, while "h1" passes.
            // The first comparison also covers tabs, line breaks and other control characters.
            for (int32_t i = 0; i < mBlock.textLength; ++i) {
                const char16_t c = mBlock.text[i];
                if (c <= u' ' || c == u'<' || c == u'>' || c == u'/' || c == u'"' || c == u'\'' || c == u'=') {
                    mBlock.code = kDOMInvalidCharacterErr;
                    return true;
                }
            }
            // An element stores a tag number, not its name. The vocabulary gives the number here,
            // and the markup writer later turns it back into a name through the same vocabulary.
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
            // A new attribute's value is the empty text, not none.
            attribute->SetSourceValue("");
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
            // Missing text is replaced by an empty literal, so the node constructors get a valid
            // pointer; the length still comes from the block.
            const UniChar* units = reinterpret_cast<const UniChar*>(mBlock.text != nullptr ? mBlock.text : u"");
            NodeText* node = message == kZephMsgCreateText ? new NodeText(&mDocument, units, mBlock.textLength, 0)
                                                           : new NodeComment(&mDocument, units, mBlock.textLength);
            mDocument.AddRemovedNode(node, true, nullptr, nullptr);
            AnswerNode(mBlock, node);
            return true;
        }
        case kZephMsgCreateElementNS:
        case kZephMsgCreateAttributeNS: {
            // Only the null namespace is kept: a qualified name checks against its namespace
            // and the node takes the whole name.
            const std::u16string name = Text(mBlock.text, mBlock.textLength);
            const std::u16string space = Text(mBlock.text2, mBlock.text2Length);
            const size_t colon = name.find(u':');
            if (colon != std::u16string::npos) {
                const std::u16string prefix = name.substr(0, colon);
                const bool element = message == kZephMsgCreateElementNS;
                // A qualified name has one colon with text on both sides. ":a" fails at colon 0,
                // "a:" because 1 + 1 equals its size of 2, and "a:b:c" because a second colon is
                // found at index 3.
                if (colon == 0 || colon + 1 == name.size() || name.find(u':', colon + 1) != std::u16string::npos) {
                    mBlock.code = kDOMNamespaceErr;
                    return true;
                }
                // These prefixes are bound to fixed namespaces: "xml:lang" with any other
                // namespace, or none, ends in kDOMNamespaceErr. The xmlns rule applies to
                // attributes.
                if ((prefix == u"xml" && space != u"http://www.w3.org/XML/1998/namespace") ||
                    (!element && prefix == u"xmlns" && space != u"http://www.w3.org/2000/xmlns/")) {
                    mBlock.code = kDOMNamespaceErr;
                    return true;
                }
            }
            // Hands the unchanged block back to Answer under the plain message, so "svg:rect" is
            // created under its whole name and passes the usual name checks. The plain messages do
            // not come back here, so this goes one level deep.
            return Answer(message == kZephMsgCreateElementNS ? kZephMsgCreateElement : kZephMsgCreateAttribute);
        }
        default: return false;
    }
}

// What a node holds: character data, child lists, markup.
bool DOMAnswerer::AnswerContents(MessageT message) {
    switch (message) {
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
            // Reading a substring changes nothing, so the list cursor may stay valid; the other
            // five messages alter the text or split the node.
            if (message != kZephMsgSubstringData) ++sTreeStamp;
            return true;
        case kZephMsgListLength:
        case kZephMsgListItem: ListAnswer(message); return true;
        case kZephMsgInnerHTML:
        case kZephMsgOuterHTML: {
            Node* node = Self();
            if (node == nullptr) return true;
            std::u16string markup;
            // An element is written with its own tags around its children. For other nodes the
            // outer markup is the same as the inner.
            if (message == kZephMsgOuterHTML && node->IsElement()) {
                ElementList* vocabulary = Vocabulary();
                if (vocabulary == nullptr) return true;
                AppendStartTag(markup, node, vocabulary);
                AppendMarkup(markup, node, vocabulary);
                // An end tag status of 2 means no end tag is written, the same rule AppendMarkup
                // applies to the elements below.
                if (vocabulary->GetEndTagStatus(node->GetTag(), 0) != 2) {
                    std::u16string name = FromASCII(vocabulary->GetTagName(node->GetTag()));
                    // Lowercases ASCII letters and leaves other units alone, which also keeps
                    // tolower within the range it accepts: "DIV" becomes "div".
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
        default: return false;
    }
}

// The document's own queries.
bool DOMAnswerer::AnswerDocument(MessageT message) {
    switch (message) {
        case kZephMsgElementByID: {
            // GetElementByIDOnly takes no length, so the name is first copied into a terminated
            // string. An empty ID is not looked up at all.
            std::u16string id = Text(mBlock.text, mBlock.textLength);
            if (!id.empty())
                AnswerNode(mBlock, mDocument.GetElementByIDOnly(reinterpret_cast<const UniChar*>(id.c_str())));
            return true;
        }
        case kZephMsgDocumentElement: AnswerNode(mBlock, mDocument.GetRootNode()); return true;
        case kZephMsgDocumentBody: AnswerNode(mBlock, mDocument.GetBodyNode()); return true;
        case kZephMsgSelectedText:
            AnswerText(mBlock, SourceText(reinterpret_cast<const UniChar*>(mDocument.GetSelection().data()),
                                          long(mDocument.GetSelection().size())));
            return true;
        case kZephMsgElementFromPoint: {
            // The point is in the view; what is painted there, a text's element for the text.
            int32_t scrollH = 0, scrollV = 0;
            mDocument.GetScrollPosition(scrollH, scrollV);
            Node* body = mDocument.GetBodyNode();
            Node* top = body != nullptr ? body : mDocument.GetRootNode();
            // In this message offset is the horizontal and count the vertical coordinate. A
            // negative one lies outside the view and gets no node.
            if (top == nullptr || mBlock.offset < 0 || mBlock.count < 0) return true;
            // Adds the scroll position to turn a view point into a document point: 10 across in a
            // view scrolled by 200 tests 210.
            Node* hit = NodeHitTest::GetNodeAt(top, long(mBlock.offset) + scrollH, long(mBlock.count) + scrollV);
            if (hit == nullptr) hit = top;
            // Climbs from a text, or from an element scripts are not shown, to the nearest listed
            // element. A node without a parent ends the climb whatever it is, so hit stays
            // non-null.
            while (hit->GetParent() != nullptr && (!hit->IsElement() || !ScriptDOM::IsListed(hit)))
                hit = hit->GetParent();
            AnswerNode(mBlock, hit);
            return true;
        }
        default: return false;
    }
}

}  // namespace ScriptDOMParts

namespace Core = ScriptDOMParts;

bool ScriptDOM::ProcessMessage(Document& document, MessageT message, void* data) {
    // False tells the caller that the message was not handled. For numbers from 80300 to 80899,
    // both included, data must point to a ZephDOMMessage, as the cast below relies on it.
    if (message < 80300 || message > 80899 || data == nullptr) return false;
    Core::DOMAnswerer answerer(document, *static_cast<ZephDOMMessage*>(data));
    return answerer.Answer(message);
}
