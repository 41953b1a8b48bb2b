#pragma once

// The parts of the HTML answers their files share: the text and tree helpers and the class
// that answers one message. Only scripting/bridge/ScriptHTML*.cpp include it.

#include "document/controller/Document.h"
#include "document/tree/Node.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeFrame.h"
#include "document/tree/forms/NodeSelect.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "platform/text/UTF.h"
#include "scripting/bridge/ScriptDOM.h"
#include "zeph/host/ZephDOMMessages.h"

#include <cstdint>
#include <string>
#include <vector>

// A named namespace: the library compiles several sources to a unit, DOM Core's answers
// among them.
namespace ScriptHTMLParts {

constexpr int32_t kTypeDocumentNames = 76;  // the document's own named access

inline std::u16string Text(const char16_t* units, int32_t length) {
    return units != nullptr && length > 0 ? std::u16string(units, size_t(length)) : std::u16string();
}

inline std::string UTF8Of(const std::u16string& text) { return UTF16ToUTF8(text); }

inline std::u16string FromLatin1(const char* text) {
    std::u16string out;
    for (const char* p = text; p != nullptr && *p; ++p) out += char16_t(static_cast<unsigned char>(*p));
    return out;
}

inline std::u16string FromUTF8(const std::string& text) { return UTF8ToUTF16(text); }

inline bool IsTag(Node* node, int16_t tag) { return node != nullptr && node->IsElement() && node->GetTag() == tag; }
inline bool IsCell(Node* node) { return IsTag(node, kTagTd) || IsTag(node, kTagTh); }

// The next node after n in document order below scope; descend false skips n's subtree.
inline Node* NextBelow(Node* n, Node* scope, bool descend) {
    if (descend && n->GetFirstChild() != nullptr) return n->GetFirstChild();
    while (n != nullptr && n != scope) {
        if (n->GetNextSibling() != nullptr) return n->GetNextSibling();
        n = n->GetParent();
    }
    return nullptr;
}

// Calls visit on each element below scope a script sees, in document order; tables below
// the scope are entered only with intoTables.
template <class Visit>
void ForEachElement(Node* scope, bool intoTables, Visit&& visit) {
    if (scope == nullptr) return;
    for (Node* n = scope->GetFirstChild(); n != nullptr;) {
        bool descend = true;
        if (n->IsElement() && ScriptDOM::IsListed(n)) {
            visit(n);
            if (!intoTables && IsTag(n, kTagTable)) descend = false;
        }
        n = NextBelow(n, scope, descend);
    }
}

inline const UniChar* AttributeValue(Node* node, int16_t id) {
    if (node == nullptr || !node->IsElement()) return nullptr;
    NodeAttr* attribute = node->GetAttribute(id);
    if (attribute == nullptr) return nullptr;
    const UniChar* value = attribute->GetSourceValue();
    return value != nullptr ? value : reinterpret_cast<const UniChar*>(u"");
}

inline std::u16string AttributeText(Node* node, int16_t id) {
    const UniChar* value = AttributeValue(node, id);
    return value != nullptr ? std::u16string(reinterpret_cast<const char16_t*>(value)) : std::u16string();
}

inline bool IsControl(Node* node) { return node != nullptr && node->IsElement() && node->IsFormElement(); }

// The document a frame, iframe or object shows; null when it shows none.
inline Document* NestedDocumentOf(Node* node) {
    if (auto* frame = dynamic_cast<NodeFrame*>(node)) return static_cast<Document*>(frame->GetChildDocument());
    return node != nullptr ? static_cast<Document*>(node->GetHTMLDocument()) : nullptr;
}

// The entries of a collection: untyped ones filter the scope's elements by kind, typed ones
// are what the scope element has of that kind.
std::vector<Node*> Entries(Document& document, Node* scope, int32_t kind, bool typed);

class HTMLAnswerer {
public:
    HTMLAnswerer(Document& document, ZephDOMMessage& block) : mDocument(document), mBlock(block) {}

    bool Answer(MessageT message);
    // One group of messages each; false for a message of another group.
    bool AnswerMembers(MessageT message);
    bool AnswerPresentation(MessageT message);
    bool AnswerFrames(MessageT message);

private:
    Node* Self() { return ScriptDOM::NodeOf(mDocument, mBlock.nodeRef); }
    Node* Scope() { return mBlock.nodeRef == -1 ? mDocument.GetRootNode() : Self(); }
    std::u16string Name() const { return Text(mBlock.text, mBlock.textLength); }

    void Collection(MessageT message);
    void AttributeMessage(MessageT message);
    void DocumentMember(MessageT message);
    void Value(MessageT message);
    void Options(MessageT message);
    void Table(MessageT message);
    void Geometry(MessageT message);
    void Style(MessageT message);
    void StyleNumber(MessageT message);
    void RuleStyle(MessageT message);
    // The CSS name of the property the block names; false (the status set) for none.
    bool StylePropertyName(std::string& canonical);
    void Image(MessageT message);
    void InnerText(MessageT message);
    void InsertAdjacent(MessageT message);
    void ReplaceOuter(MessageT message);
    void SourceIndex();
    // A link or style element's disabled state, which is its style sheet's.
    void StyleSheetDisabled(MessageT message);
    void LinkPart(MessageT message);
    void Colour(MessageT message);
    void Focus(MessageT message);
    void Scroll(MessageT message);
    void ReadyState();

    void SetFlagAttribute(Node* node, int16_t id, bool on);
    void OptionsChanged(Node* select);
    Node* NewElement(int16_t tag);
    // A new option with the block's text, value and flags, put before a node (null: at the
    // end of the select).
    Node* MakeOption(NodeSelect* select, Node* before);

    ::Document& mDocument;
    ZephDOMMessage& mBlock;
};

}  // namespace ScriptHTMLParts
