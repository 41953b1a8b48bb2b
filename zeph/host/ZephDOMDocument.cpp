// The document objects (the window's HTML document and the XML documents its scripts reach)
// and the document's factories (createElement, createTextNode, importNode ...).

#include "zeph/host/ZephDOM.h"

#include "foundation/cstringtools.h"
#include "zeph/host/ZephDOMParts.h"
#include "zeph/host/ZephHTML.h"
#include "zeph/host/ZephHostCalls.h"
#include "zeph/host/ZephHostWorld.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephWorld.h"

#include <cstdlib>

namespace Core = ZephDOMParts;

namespace {

// The DOMImplementation of a document: every document is made with the flag that adds
// createHTMLDocument.
ZephTypeObject* NewImplementation(Zeph& engine) {
    // The four methods are put on this object itself, while its prototype comes from the engine's
    // DOMImplementation slot. A null return is allowed: addCoreDocumentMembers then leaves the
    // implementation member out.
    auto* implementation = new ZephTypeObject(&engine, Core::Prototype(&engine, Core::kSlotDOMImplementation));
    if (!implementation) return nullptr;
    implementation->setClass(Core::kClassDOMImplementation);
    // Each row is the script name, the id that callDocumentFunction switches on, and the declared
    // arity. The arity is not a minimum: hasFeature declares 2 but answers with one argument, and
    // createHTMLDocument declares 1 but runs with none.
    constexpr ZephMethodRow kMethods[] = {
        {"hasFeature", Core::kDocHasFeature, 2},
        {"createDocumentType", Core::kDocCreateDocumentType, 3},
        {"createDocument", Core::kDocCreateDocument, 3},
        {"createHTMLDocument", Core::kDocCreateHTMLDocument, 1},
    };
    ZephWorld::putMethods<ZephDocumentFunction>(engine, implementation, kMethods, prDontEnum);
    return implementation;
}

// What every document object has before its lookups: doctype (always null: no document type
// is kept), the window it shows in, its DOMImplementation.
void addCoreDocumentMembers(Zeph& engine, ZephTypeObject* document) {
    document->Put("doctype", ZephGlobals::globalNull, Core::kROHidden, false);
    // The global object is read once, here, so it has to be set on the engine before the document
    // is made; otherwise defaultView is put as null.
    document->Put("defaultView", engine.globalObject ? ZephValue(engine.globalObject) : ZephGlobals::globalNull,
                  Core::kROHidden, false);
    if (ZephTypeObject* implementation = NewImplementation(engine))
        document->Put("implementation", implementation, Core::kROHidden, false);
}

// The no-namespace test: undefined, null or the empty string.
bool NoNamespace(ZephValue value) {
    // Undefined and null are settled before any conversion. Other values go through ToString,
    // which can run script code and fail; a null string then gives false, so the caller goes on to
    // its own conversion and its failure path. An empty string counts as no namespace, while a
    // single space has length 1 and does not.
    if (value.isUndefinedOrNull()) return true;
    ZephTypeString* text = value->ToString();
    return text && text->getLength() == 0;
}

}  // namespace

// Builds the wrapper first, then the core members, the two node-valued properties, the look-ups
// and last the HTML members. No node is fetched here: documentElement and body only carry the
// message number to send. The engine's documentID must already be set, because it is copied into
// the wrapper, both properties and every look-up function.
ZephTypeObject* ZephDOM::createDocument(Zeph& engine) {
    auto* document = new ZephNode(&engine, -1, Core::kTypeDocument, 9,
                                  Core::Prototype(&engine, Core::kSlotHTMLDocument), engine.documentID);
    document->setClass(Core::kClassHTMLDocument);
    const int32_t id = engine.documentID;
    addCoreDocumentMembers(engine, document);
    document->addProperty(new Core::ZephDOMProperty(&engine, "documentElement", Core::kROHidden,
                                                    Core::ZephDOMProperty::kNodeValued, id, -1, Core::kTypeDocument,
                                                    kZephMsgDocumentElement, 0));
    document->addProperty(new Core::ZephDOMProperty(&engine, "body", Core::kROHidden,
                                                    Core::ZephDOMProperty::kNodeValued, id, -1, Core::kTypeDocument,
                                                    kZephMsgDocumentBody, 0));
    static const struct {
        const char* name;
        int32_t id;
        int32_t arity;
    } kLookups[] = {
        {"getElementById", Core::kFnGetElementById, 1},
        {"getElementsByTagName", Core::kFnGetElementsByTagName, 1},
        {"getElementsByTagNameNS", Core::kFnGetElementsByTagNameNS, 2},
        {"getElementsByName", Core::kFnGetElementsByName, 1},
    };
    // The look-ups use the same function class as the methods of elements. With reference -1 they
    // start at the document's root, and the document is passed as owner, which later becomes the
    // owner of the lists they make.
    for (const auto& lookup : kLookups)
        document->Put(lookup.name,
                      new Core::ZephElementFunction(&engine, lookup.name, document, lookup.id, lookup.arity, id, -1, 0),
                      Core::kROHidden, false);
    ZephHTML::addDocumentMembers(engine, document);
    return document;
}

// Everything made here takes the documentID argument and not the engine's own field, so the
// members address the document the caller names. Compared with createDocument there is no body and
// no getElementsByName, and the factories are put directly in place of the HTML members.
ZephTypeObject* ZephDOM::createXMLDocument(Zeph& engine, int32_t documentID) {
    auto* document =
        new ZephNode(&engine, -1, Core::kTypeDocument, 9, Core::Prototype(&engine, Core::kSlotDocument), documentID);
    if (!document) return nullptr;
    document->setClass(Core::kClassDocument);
    addCoreDocumentMembers(engine, document);
    document->addProperty(new Core::ZephDOMProperty(&engine, "documentElement", Core::kROHidden,
                                                    Core::ZephDOMProperty::kNodeValued, documentID, -1,
                                                    Core::kTypeDocument, kZephMsgDocumentElement, 0));
    static const struct {
        const char* name;
        int32_t id;
        int32_t arity;
    } kLookups[] = {
        {"getElementById", Core::kFnGetElementById, 1},
        {"getElementsByTagName", Core::kFnGetElementsByTagName, 1},
        {"getElementsByTagNameNS", Core::kFnGetElementsByTagNameNS, 2},
    };
    for (const auto& lookup : kLookups)
        document->Put(
            lookup.name,
            new Core::ZephElementFunction(&engine, lookup.name, document, lookup.id, lookup.arity, documentID, -1, 0),
            Core::kROHidden, false);
    ZephDocumentFunction::putFactories(engine, document);
    return document;
}

ZephValue ZephDOM::documentOf(Zeph& engine, int32_t documentID) {
    // The engine's own document is answered without a message. While engine.document is still
    // unset, even the engine's own id goes through the message below.
    if (documentID == engine.getDocumentID() && engine.document) return engine.document;
    ZephDOMMessage block;
    block.documentID = documentID;
    Core::Send(&engine, kZephMsgDocumentObject, block);
    // A missing wrapper becomes the script's null, not a null pointer, so the caller gets a value
    // it can hand to the script.
    return block.resultWrapper ? ZephValue(block.resultWrapper) : ZephGlobals::globalNull;
}

// ---- The document's factories -------------------------------------------------------------------

bool ZephDOM::callDocumentFunction(Zeph* engine, int32_t functionId, ZephList* arguments, ZephValue& result) {
    // The returned bool says only whether the id is known; a call that fails still returns true.
    // The outcome is in result: nullptr after a failure, undefined when there are too few
    // arguments, else the value. All cases fill the same block, which starts out addressed to the
    // root of the engine's own document.
    const int32_t count = ZephList::countOf(arguments);
    result = ZephGlobals::globalUndefined;
    ZephDOMMessage block;
    block.documentID = engine->getDocumentID();
    block.nodeRef = -1;
    block.domType = Core::kTypeDocument;
    // Common tail of the factories that take one string: converts the argument, sends the message
    // and wraps the node that comes back. It sends whatever the block already holds, so a case
    // that needs a second text has to fill text2 before calling it. A failed conversion sends
    // nothing.
    auto textNode = [&](int32_t message, int32_t index) {
        ZephTypeString* text = ZephHostCalls::stringOf(arguments, index);
        if (!text) {
            result = nullptr;
            return;
        }
        Core::SetText(block, text);
        Core::Send(engine, message, block);
        result = Core::Thrown(engine, block) ? ZephValue(nullptr) : Core::NodeResult(engine, block);
    };
    switch (functionId) {
        case Core::kDocHasFeature: {
            if (count < 1) return true;
            char* name = arguments->getValue(0)->toCharArray();
            if (ZephErrors::isError()) {
                ZephMemory::freeChar(name);
                result = nullptr;
                return true;
            }
            Core::Send(engine, kZephMsgDOMFeatures, block);
            const int32_t flags = block.value;
            // Versions: none, "1.0" or "2.0" (and numbers reading 1 or 2).
            bool versionOK = true;
            // A missing, undefined, null or empty version accepts every version. Otherwise the
            // leading number decides: "2.0" reads as 2 and passes, "3.0" reads as 3 and fails.
            if (count > 1 && !arguments->getValue(1).isUndefinedOrNull()) {
                char* version = arguments->getValue(1)->toCharArray();
                if (version && *version) {
                    const double number = std::strtod(version, nullptr);
                    versionOK = number == 1 || number == 2;
                }
                ZephMemory::freeChar(version);
            }
            auto is = [&](const char* feature) { return name && stricmp(name, feature) == 0; };
            bool has = false;
            // Bit 1 must be set for any feature at all; HTML also needs bit 2, XML bit 4, and
            // XHTML both. With flags 3, Core and HTML are true, XML is false, and XHTML is false
            // because 3 & 6 is 2 and not 6. Names compare without regard to case.
            if (versionOK && (flags & 1)) {
                has = is("Core") || (is("HTML") && (flags & 2)) || (is("XML") && (flags & 4)) ||
                      (is("XHTML") && (flags & 6) == 6);
            }
            ZephMemory::freeChar(name);
            result = ZephValue::boolean(has);
            return true;
        }
        case Core::kDocCreateElement:
            if (count >= 1) textNode(kZephMsgCreateElement, 0);
            return true;
        case Core::kDocCreateElementNS:
        case Core::kDocCreateAttributeNS: {
            if (count < 2) return true;
            const bool element = functionId == Core::kDocCreateElementNS;
            // Without a namespace the call becomes plain createElement or createAttribute, with
            // the name taken from argument 1. The error check comes first so that a failed
            // conversion ends the call before anything is sent.
            if (NoNamespace(arguments->getValue(0))) {
                if (ZephErrors::isError()) {
                    result = nullptr;
                    return true;
                }
                textNode(element ? kZephMsgCreateElement : kZephMsgCreateAttribute, 1);
                return true;
            }
            ZephTypeString* space = ZephHostCalls::stringOf(arguments, 0);
            if (!space) {
                result = nullptr;
                return true;
            }
            // The block points into this string's characters, and textNode converts the name next,
            // which can run script code. The lock has to last until textNode has sent the message.
            ZephControl::gcLock(space);
            block.text2 = space->getUnicode();
            block.text2Length = space->getLength();
            textNode(element ? kZephMsgCreateElementNS : kZephMsgCreateAttributeNS, 1);
            ZephControl::gcUnlock(space);
            return true;
        }
        case Core::kDocGetSelection: {
            Core::Send(engine, kZephMsgSelectedText, block);
            ZephValue text = ZephGlobals::getString(engine, block.resultText, block.resultLength > 0 ? block.resultLength : 0);
            // The answered text is owned here, and is freed only after the string has been built
            // from it. A negative length is taken as 0.
            ZephMemory::freeUnicode(block.resultText);
            result = text;
            return true;
        }
        case Core::kDocContextual: result = ZephHTML::contextual(*engine, arguments); return true;
        case Core::kDocElementFromPoint:
            if (count < 2) return true;
            // The two coordinates travel in offset and count. The second is converted only if the
            // first succeeded, and one error check then covers both, so elementFromPoint(10, 20)
            // sends offset 10 and count 20.
            block.offset = arguments->getValue(0)->ToInt32();
            if (!ZephErrors::isError()) block.count = arguments->getValue(1)->ToInt32();
            if (ZephErrors::isError()) {
                result = nullptr;
                return true;
            }
            Core::Send(engine, kZephMsgElementFromPoint, block);
            result = Core::NodeResult(engine, block);
            return true;
        case Core::kDocCreateDocumentType:
            // No document type is kept.
            if (count >= 1) result = ZephGlobals::globalNull;
            return true;
        case Core::kDocCreateDocument:
        case Core::kDocCreateHTMLDocument: {
            const bool html = functionId == Core::kDocCreateHTMLDocument;
            // createDocument needs three arguments, though the third is never read here.
            // createHTMLDocument has no minimum, and without a title it sends the block with no
            // text.
            if (!html && count < 3) return true;
            ZephTypeString* first = nullptr;
            ZephTypeString* second = nullptr;
            if (count > 0 && !arguments->getValue(0).isUndefinedOrNull()) {
                first = ZephHostCalls::stringOf(arguments, 0);
                if (!first) {
                    result = nullptr;
                    return true;
                }
                ZephControl::gcLock(first);
            }
            // The first string stays locked while this conversion runs. A failure leaves second
            // null and does not return at once, so that the unlocks below are still reached.
            if (!html && !arguments->getValue(1).isUndefinedOrNull()) {
                second = ZephHostCalls::stringOf(arguments, 1);
                if (second) ZephControl::gcLock(second);
            }
            if (first) Core::SetText(block, first);
            if (second) {
                block.text2 = second->getUnicode();
                block.text2Length = second->getLength();
            }
            // Skips the message when argument 1 was given but could not be converted. The test of
            // html comes first, so createHTMLDocument never reads argument 1 here.
            if (html || second || arguments->getValue(1).isUndefinedOrNull())
                Core::Send(engine, html ? kZephMsgCreateHTMLDocument : kZephMsgCreateDocument, block);
            if (first) ZephControl::gcUnlock(first);
            if (second) ZephControl::gcUnlock(second);
            // Conversion errors are looked at only after both locks are released; the document's
            // own exception is checked next, and only then is the wrapper used.
            if (ZephErrors::isError()) {
                result = nullptr;
                return true;
            }
            if (Core::Thrown(engine, block)) {
                result = nullptr;
                return true;
            }
            result = block.resultWrapper ? ZephValue(block.resultWrapper) : ZephGlobals::globalNull;
            return true;
        }
        case Core::kDocCreateAttribute:
            if (count >= 1) textNode(kZephMsgCreateAttribute, 0);
            return true;
        case Core::kDocCreateTextNode:
            if (count >= 1) textNode(kZephMsgCreateText, 0);
            return true;
        case Core::kDocCreateComment:
            if (count >= 1) textNode(kZephMsgCreateComment, 0);
            return true;
        case Core::kDocCreateDocumentFragment:
            Core::Send(engine, kZephMsgCreateFragment, block);
            result = Core::NodeResult(engine, block);
            return true;
        case Core::kDocCreateCDATASection:
        case Core::kDocCreateEntityReference:
        case Core::kDocCreateProcessingInstruction:
            // These kinds of node are not made: with enough arguments the call throws, with fewer
            // it stays undefined like the other factories. A processing instruction needs two
            // arguments, the other two kinds one.
            if (count >= (functionId == Core::kDocCreateProcessingInstruction ? 2 : 1)) {
                throwDOMException(engine, kDOMNotSupportedErr);
                result = nullptr;
            }
            return true;
        case Core::kDocImportNode: {
            if (count < 1) return true;
            ZephNode* node = Core::NodeArgument(engine, arguments, 0);
            if (!node) {
                result = nullptr;
                return true;
            }
            // The block's documentID stays the importing document, while the arg fields name the
            // source node, which may belong to another document. The deep flag travels in offset:
            // importNode(node) sends 0, importNode(node, true) sends 1.
            block.argDocumentID = node->getNodeDocumentID();
            block.argRef = node->getNodeRef();
            block.argType = node->getDOMType();
            block.offset = count > 1 && arguments->getValue(1)->toBoolValue() ? 1 : 0;
            Core::Send(engine, kZephMsgImportNode, block);
            result = Core::Thrown(engine, block) ? ZephValue(nullptr) : Core::NodeResult(engine, block);
            return true;
        }
        // False leaves the id to the caller; result has already been set to undefined by then.
        default: return false;
    }
}
