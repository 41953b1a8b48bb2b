#pragma once

// The DOM Core messages of the node wrappers, lists and maps, and their one data block. A
// wrapper never touches its node: every read, write and call names the node by its 32-bit
// reference (a handle of the document tree: -1 the document's root, -2 no node) and the
// document answers before the broadcast returns.

#include <cstdint>

class ZephTypeObject;

enum ZephDOMMessageID : int32_t {
    kZephMsgTagName = 80314,
    kZephMsgInnerHTML = 80340,
    kZephMsgSetInnerHTML = 80341,
    kZephMsgOuterHTML = 80344,
    kZephMsgSetOuterHTML = 80345,  // the element is replaced by the markup's nodes
    kZephMsgGetAttribute = 80351,
    kZephMsgSetAttribute = 80352,
    kZephMsgRemoveAttribute = 80353,
    kZephMsgElementsByTagName = 80435,
    kZephMsgElementByID = 80436,
    kZephMsgElementsByName = 80437,
    kZephMsgDocumentElement = 80470,
    kZephMsgDocumentBody = 80471,
    kZephMsgSerialize = 80590,  // the node (argDocumentID, argRef, argType) as markup
    kZephMsgParseXML = 80592,   // text: XML text; value out: a new document's id (0 none)
    // documentID: another document (a detached XML one); resultWrapper out: the document
    // object its own engine keeps (none: the document is gone or the caller may not reach it).
    kZephMsgDocumentObject = 80593,
    kZephMsgDOMFeatures = 80601,
    kZephMsgSelectedText = 80354,       // resultText out: the document's selected text
    kZephMsgElementFromPoint = 80462,   // offset, count: x, y in the view; the node out
    kZephMsgCreateElementNS = 80706,    // text: qualified name, text2: namespace; as 80701
    kZephMsgCreateAttributeNS = 80707,  // text: qualified name, text2: namespace; as 80700
    // text: namespace (or null), text2: qualified name (or null); resultWrapper out: the new
    // XML document's object, code: a DOMException code.
    kZephMsgCreateDocument = 80880,
    kZephMsgCreateHTMLDocument = 80881,  // text: the title (or null); as 80880
    kZephMsgWrapperDeleted = 80610,
    kZephMsgNodeName = 80611,
    kZephMsgNodeValue = 80612,
    kZephMsgSetNodeValue = 80613,
    kZephMsgParentNode = 80614,
    kZephMsgFirstChild = 80615,
    kZephMsgLastChild = 80616,
    kZephMsgPreviousSibling = 80617,
    kZephMsgNextSibling = 80618,
    kZephMsgHasAttributes = 80623,
    kZephMsgHasChildNodes = 80624,
    kZephMsgNormalize = 80625,
    kZephMsgInsertBefore = 80626,
    kZephMsgReplaceChild = 80627,
    kZephMsgRemoveChild = 80628,
    kZephMsgAppendChild = 80629,
    kZephMsgCloneNode = 80630,
    kZephMsgIsEqualNode = 80631,
    kZephMsgComparePosition = 80632,
    kZephMsgAttributeNode = 80660,
    kZephMsgSetAttributeNode = 80661,
    kZephMsgRemoveAttributeNode = 80662,
    kZephMsgHasAttribute = 80663,
    kZephMsgCreateAttribute = 80700,
    kZephMsgCreateElement = 80701,
    kZephMsgCreateFragment = 80702,
    kZephMsgCreateText = 80703,
    kZephMsgCreateComment = 80704,
    kZephMsgImportNode = 80705,
    kZephMsgDataLength = 80750,
    kZephMsgSubstringData = 80751,
    kZephMsgAppendData = 80752,
    kZephMsgInsertData = 80753,
    kZephMsgDeleteData = 80754,
    kZephMsgReplaceData = 80755,
    kZephMsgSplitText = 80780,
    kZephMsgListLength = 80800,
    kZephMsgListItem = 80801,
    kZephMsgMapLength = 80810,
    kZephMsgMapItem = 80811,
    kZephMsgMapNamedItem = 80812,
    kZephMsgMapSetNamedItem = 80813,
    kZephMsgMapRemoveNamedItem = 80814,
    kZephMsgOwnerElement = 80850,
    kZephMsgSpecified = 80851,
};

// What a node list lists (sent where a node's messages carry its DOMType).
enum ZephNodeListKind : int32_t {
    kZephListAttributes = 3,  // an element's attributes (a named node map)
    kZephListChildren = 4,    // a node's children
    kZephListByTagName = 5,   // the elements below a node with a tag name ("*": all)
    kZephListEmpty = 6,       // always empty
    kZephListByName = 7,      // the elements of the document with a name attribute
};

// DOMException codes.
enum ZephDOMExceptionCode : int32_t {
    kDOMIndexSizeErr = 1,
    kDOMHierarchyRequestErr = 3,
    kDOMWrongDocumentErr = 4,
    kDOMInvalidCharacterErr = 5,
    kDOMNoModificationAllowedErr = 7,
    kDOMNotFoundErr = 8,
    kDOMNotSupportedErr = 9,
    kDOMInUseAttributeErr = 10,
    kDOMNamespaceErr = 14,
};

// The block of every message above. The wrapper (or list) fills the first three fields;
// the other inputs are those the message names; the browser writes the answers, whose
// presets mean "no answer". Texts sent are the engine's and valid during the broadcast;
// texts answered come from ZephMemory::allocUnicode and the engine takes them over.
struct ZephDOMMessage {
    int32_t documentID = -1;
    int32_t nodeRef = -2;  // the wrapper's node (the list's node)
    int32_t domType = 6;   // its DOMType (the list's kind)
    // The node given as argument (new child, attribute, node to compare or import) and the
    // second one (reference or old child); argDocumentID is the document of the first.
    int32_t argDocumentID = -1;
    int32_t argRef = -2;
    int32_t argType = 6;
    int32_t arg2Ref = -2;
    int32_t arg2Type = 6;
    int32_t offset = 0;              // an index, an offset, x; the deep flag of clones and imports
    int32_t count = 0;               // a count, y
    const char16_t* text = nullptr;  // a name, a value, data, markup
    int32_t textLength = 0;
    const char16_t* text2 = nullptr;  // an attribute's value
    int32_t text2Length = 0;
    // Answers.
    int32_t resultRef = -2;
    int32_t resultType = 6;
    ZephTypeObject* resultWrapper = nullptr;
    char16_t* resultText = nullptr;
    int32_t resultLength = -1;  // negative: no text (null)
    int32_t value = 0;          // a number or a flag
    int32_t code = 0;           // a DOMException code
    double number = 0;          // a numeric style value, in and out
    const char16_t* text3 = nullptr;  // a style rule's selector text
    int32_t text3Length = 0;
};
