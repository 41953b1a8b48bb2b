// The document objects (the window's HTML document and the XML documents its scripts reach)
// and the document's factories (createElement, createTextNode, importNode ...).

#include "zeph/host/ZephDOM.h"

#include "foundation/cstringtools.h"
#include "zeph/host/ZephDOMParts.h"
#include "zeph/host/ZephHTML.h"
#include "zeph/host/ZephHostCalls.h"
#include "zeph/host/ZephHostWorld.h"

#include <cstdlib>

namespace Core = ZephDOMParts;

ZephTypeObject* ZephDOM::createDocument(Zeph& engine) {
    auto* document = new ZephNode(&engine, -1, Core::kTypeDocument, 9,
                                  Core::Prototype(&engine, Core::kSlotHTMLDocument), engine.documentID);
    document->setClass(Core::kClassHTMLDocument);
    const int32_t id = engine.documentID;
    document->Put("doctype", ZephGlobals::globalNull, Core::kROHidden, false);
    auto* implementation = new ZephTypeObject(&engine, Core::Prototype(&engine, Core::kSlotDOMImplementation));
    implementation->setClass(Core::kClassDOMImplementation);
    implementation->Put("hasFeature", new ZephDocumentFunction(&engine, "hasFeature", Core::kDocHasFeature, 2),
                        prDontEnum, false);
    document->Put("implementation", implementation, Core::kROHidden, false);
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
    for (const auto& lookup : kLookups)
        document->Put(lookup.name,
                      new Core::ZephElementFunction(&engine, lookup.name, document, lookup.id, lookup.arity, id, -1, 0),
                      Core::kROHidden, false);
    ZephHTML::addDocumentMembers(engine, document);
    return document;
}

ZephTypeObject* ZephDOM::createXMLDocument(Zeph& engine, int32_t documentID) {
    auto* document =
        new ZephNode(&engine, -1, Core::kTypeDocument, 9, Core::Prototype(&engine, Core::kSlotDocument), documentID);
    if (!document) return nullptr;
    document->setClass(Core::kClassDocument);
    document->Put("doctype", ZephGlobals::globalNull, Core::kROHidden, false);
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
    if (documentID == engine.getDocumentID() && engine.document) return engine.document;
    ZephDOMMessage block;
    block.documentID = documentID;
    Core::Send(&engine, kZephMsgDocumentObject, block);
    return block.resultWrapper ? ZephValue(block.resultWrapper) : ZephGlobals::globalNull;
}

// ---- The document's factories -------------------------------------------------------------------

bool ZephDOM::callDocumentFunction(Zeph* engine, int32_t functionId, ZephList* arguments, ZephValue& result) {
    const int32_t count = ZephList::countOf(arguments);
    result = ZephGlobals::globalUndefined;
    ZephDOMMessage block;
    block.documentID = engine->getDocumentID();
    block.nodeRef = -1;
    block.domType = Core::kTypeDocument;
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
            if (versionOK && (flags & 1)) {
                has = is("Core") || (is("HTML") && (flags & 2)) || (is("XML") && (flags & 4)) ||
                      (is("XHTML") && (flags & 6) == 6);
            }
            ZephMemory::freeChar(name);
            result = ZephValue::boolean(has);
            return true;
        }
        case Core::kDocCreateElement:
        case Core::kDocCreateElementNS: {
            int32_t index = 0;
            if (functionId == Core::kDocCreateElementNS) {
                if (count < 2) return true;
                index = 1;  // a namespace other than the null one is not kept
            } else if (count < 1) {
                return true;
            }
            textNode(kZephMsgCreateElement, index);
            return true;
        }
        case Core::kDocCreateAttribute:
            if (count >= 1) textNode(kZephMsgCreateAttribute, 0);
            return true;
        case Core::kDocCreateAttributeNS:
            if (count >= 2) textNode(kZephMsgCreateAttribute, 1);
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
            block.argDocumentID = node->getNodeDocumentID();
            block.argRef = node->getNodeRef();
            block.argType = node->getDOMType();
            block.offset = count > 1 && arguments->getValue(1)->toBoolValue() ? 1 : 0;
            Core::Send(engine, kZephMsgImportNode, block);
            result = Core::Thrown(engine, block) ? ZephValue(nullptr) : Core::NodeResult(engine, block);
            return true;
        }
        default: return false;
    }
}
