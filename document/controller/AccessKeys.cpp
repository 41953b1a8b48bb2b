/*
 * Turns a typed control code into a character, tests the modifiers, and searches the page's tree
 * for a matching accesskey; activating the element found is left to the caller.
 */
#include "document/controller/AccessKeys.h"

#include "document/controller/Document.h"
#include "document/tree/Node.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "foundation/UnicodeText.h"

namespace {

bool Matches(UniChar accessKey, UniChar key) {
    const UniChar wanted = UnicodeText::ToUpper(key);
    const UniChar own = UnicodeText::ToUpper(accessKey);
    if (own == wanted) return true;
    // The page's character is already in upper case here, so an accesskey of U+00FC matches "]" as
    // well.
    switch (key) {
        case u']': return own == 0x00DC;
        case u'[': return own == 0x00C4;
        case u'\\': return own == 0x00D6;
        default: return false;
    }
}

}  // namespace

// Code 29 becomes 93, "]", which Matches can then pair with U+00DC; code 0 becomes 64, not
// FindElement's empty key.
UniChar AccessKeys::KeyCharacter(UniChar code) { return code < 0x20 ? UniChar(code + 64) : code; }

bool AccessKeys::IsAccessKeyEvent(EventModifiers modifiers) {
    return (modifiers & (controlKey | shiftKey | optionKey)) == controlKey;
}

Node* AccessKeys::FindElement(Document& document, UniChar key) {
    if (key == 0) return nullptr;
    Node* start = document.GetBodyNode() != nullptr ? document.GetBodyNode() : document.GetRootNode();
    if (start == nullptr) return nullptr;
    NodeIterator walk(start, nullptr);
    // The iterator's first step goes below the start node, so the loop tests that node itself
    // first.
    for (Node* node = start; node != nullptr; node = walk.GetNext()) {
        if (!node->IsElement()) continue;
        NodeAttr* attribute = node->GetAttribute(kAttrAccesskey);
        const UniChar* value = nullptr;
        if (attribute == nullptr || !attribute->GetValue(&value) || value == nullptr || value[0] == 0) continue;
        if (Matches(value[0], key)) return node;
    }
    return nullptr;
}
