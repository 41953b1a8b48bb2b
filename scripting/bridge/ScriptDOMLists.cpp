// The live lists' answers: a node's children and the elements with a tag name or a name.

#include "document/controller/Document.h"
#include "document/tree/Node.h"
#include "document/tree/parser/ElementList.h"
#include "scripting/bridge/ScriptDOMParts.h"

#include <cctype>
#include <cstring>
#include <string>

namespace ScriptDOMParts {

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

}  // namespace ScriptDOMParts
