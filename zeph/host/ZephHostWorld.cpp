#include "zeph/host/ZephHostWorld.h"

#include "zeph/Zeph.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephHostProperties.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephList.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephMessages.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephTypeObject.h"
#include "zeph/ZephTypeString.h"
#include "zeph/host/ZephDOM.h"
#include "zeph/host/ZephHostMessages.h"

namespace {

ZephHostWorld sWorld;

// The string of an argument; null after a conversion error (pending on the engine).
ZephTypeString* StringOf(ZephList* arguments, int32_t index)
{
    ZephTypeString* text = arguments->getValue(index)->ToString();
    return ZephErrors::isError() ? nullptr : text;
}

ZephValue Alert(Zeph* engine, ZephList* arguments)
{
    if (ZephList::countOf(arguments) < 1)
        return ZephGlobals::globalUndefined;
    ZephTypeString* text = StringOf(arguments, 0);
    if (!text)
        return nullptr;
    ZephAlertMessage block{engine->getDocumentID(), text->getLength(), text->getUnicode()};
    engine->BroadcastMessage(kZephMsgAlert, &block);
    return ZephGlobals::globalUndefined;
}

ZephValue Confirm(Zeph* engine, ZephList* arguments)
{
    if (ZephList::countOf(arguments) < 1)
        return ZephGlobals::globalFalse;
    ZephTypeString* text = StringOf(arguments, 0);
    if (!text)
        return nullptr;
    ZephConfirmMessage block{engine->getDocumentID(), text->getUnicode(), text->getLength(), 0};
    engine->BroadcastMessage(kZephMsgConfirm, &block);
    return block.answer ? ZephGlobals::globalTrue : ZephGlobals::globalFalse;
}

ZephValue Prompt(Zeph* engine, ZephList* arguments)
{
    if (ZephList::countOf(arguments) < 1)
        return ZephGlobals::globalNull;
    ZephTypeString* message = StringOf(arguments, 0);
    if (!message)
        return nullptr;
    ZephTypeString* defaultText = nullptr;
    if (ZephList::countOf(arguments) > 1) {
        defaultText = StringOf(arguments, 1);
        if (!defaultText)
            return nullptr;
    }
    ZephPromptMessage block{engine->getDocumentID(),
                            message->getUnicode(),
                            message->getLength(),
                            defaultText ? defaultText->getUnicode() : nullptr,
                            defaultText ? defaultText->getLength() : 0,
                            nullptr,
                            0,
                            0};
    engine->BroadcastMessage(kZephMsgPrompt, &block);
    if (!block.confirmed) {
        ZephMemory::freeUnicode(block.answer);
        return ZephGlobals::globalNull;
    }
    return ZephGlobals::getString(engine, block.answer, block.answerLength);
}

// Sends one piece of written text; the browser may parse it and run the scripts it holds in
// this engine before the broadcast returns.
void SendWrite(Zeph* engine, const char16_t* text, int32_t length, bool newline)
{
    ZephWriteMessage block{engine->getDocumentID(), text, length, uint8_t(newline ? 1 : 0)};
    const Zeph::CompleteState state = engine->saveCompleteState();
    engine->BroadcastMessage(kZephMsgWrite, &block);
    engine->restoreCompleteState(state);
}

ZephValue Write(Zeph* engine, ZephList* arguments, bool writeln)
{
    const int32_t count = ZephList::countOf(arguments);
    if (count == 0) {
        if (writeln)
            SendWrite(engine, nullptr, 0, true);
        return ZephGlobals::globalUndefined;
    }
    for (int32_t i = 0; i < count; ++i) {
        ZephTypeString* text = StringOf(arguments, i);
        if (!text)
            return nullptr;
        // The string stays reachable while written text runs scripts that may collect.
        ZephControl::gcLock(text);
        SendWrite(engine, text->getUnicode(), text->getLength(), writeln && i == count - 1);
        ZephControl::gcUnlock(text);
        if (ZephErrors::isError())
            return nullptr;
    }
    return ZephGlobals::globalUndefined;
}

}  // namespace

void ZephHostWorld::install()
{
    ZephWorld::setBrowserWorld(&sWorld);
}

void ZephHostWorld::createDOMPrototypes(Zeph& engine, bool)
{
    // Interfaces the DOM does not make keep their slots empty.
    for (int32_t slot = kProtoClosure + 1; slot < kProtoError; ++slot)
        engine.prototypes[size_t(slot)] = nullptr;
    ZephDOM::createPrototypes(engine);
}

void ZephHostWorld::createWindowProperties(Zeph& engine, ZephTypeObject* holder)
{
    holder->Put("window", engine.globalObject, prReadOnly | prDontEnum, false);
    if (engine.closing)
        return;
    ZephDOM::createConstructors(engine, holder);
    const struct {
        const char* name;
        int32_t id;
        int32_t arity;
    } kMethods[] = {
        {"alert", ZephWindowFunction::kAlert, 1},
        {"confirm", ZephWindowFunction::kConfirm, 1},
        {"prompt", ZephWindowFunction::kPrompt, 2},
    };
    for (const auto& method : kMethods) {
        if (auto* function = new ZephWindowFunction(&engine, method.name, method.id, method.arity))
            holder->Put(method.name, function, prDontEnum, false);
    }
}

void ZephHostWorld::createDocumentObjects(Zeph& engine, ZephTypeObject* holder)
{
    ZephTypeObject* document = ZephDOM::createDocument(engine);
    if (!document)
        return;
    const struct {
        const char* name;
        int32_t id;
        int32_t arity;
    } kMethods[] = {
        {"write", ZephDocumentFunction::kWrite, 0},
        {"writeln", ZephDocumentFunction::kWriteln, 0},
        {"open", ZephDocumentFunction::kOpen, 1},
        {"close", ZephDocumentFunction::kClose, 0},
        {"createElement", ZephDocumentFunction::kCreateElement, 1},
        {"createTextNode", ZephDocumentFunction::kCreateTextNode, 1},
        {"createAttribute", ZephDocumentFunction::kCreateAttribute, 1},
        {"createElementNS", ZephDocumentFunction::kCreateElementNS, 2},
        {"createDocumentFragment", ZephDocumentFunction::kCreateDocumentFragment, 0},
        {"createComment", ZephDocumentFunction::kCreateComment, 1},
        {"createCDATASection", ZephDocumentFunction::kCreateCDATASection, 1},
        {"createProcessingInstruction", ZephDocumentFunction::kCreateProcessingInstruction, 2},
        {"createEntityReference", ZephDocumentFunction::kCreateEntityReference, 1},
        {"importNode", ZephDocumentFunction::kImportNode, 2},
    };
    // Ordinary properties: a script may replace them.
    for (const auto& method : kMethods) {
        if (auto* function = new ZephDocumentFunction(&engine, method.name, method.id, method.arity))
            document->Put(method.name, function, prDontEnum, false);
    }
    document->addProperty(
        new ZephHostCharProperty(&engine, "domain", prDontDelete, kZephMsgGetDomain, kZephMsgSetDomain));
    engine.document = document;
    holder->Put("document", document, prReadOnly | prDontEnum, false);
}

ZephWindowFunction::ZephWindowFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity)
    : ZephFunction(engine, name, nullptr, arity), mFunctionId(functionId)
{
}

ZephValue ZephWindowFunction::Call(ZephList* arguments, ZephTypeObject*, ZephTypeObject*)
{
    if (ZephErrors::isStackTooLow())
        return nullptr;
    Zeph* engine = getEngine();
    switch (mFunctionId) {
    case kAlert:
        return Alert(engine, arguments);
    case kConfirm:
        return Confirm(engine, arguments);
    case kPrompt:
        return Prompt(engine, arguments);
    default:
        ZephErrors::messageRuntimeWarning(7, "Unknown Window function");
        return ZephErrors::isError() ? nullptr : ZephGlobals::globalUndefined;
    }
}

ZephDocumentFunction::ZephDocumentFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity)
    : ZephFunction(engine, name, nullptr, arity), mFunctionId(functionId)
{
}

ZephValue ZephDocumentFunction::Call(ZephList* arguments, ZephTypeObject*, ZephTypeObject*)
{
    if (ZephErrors::isStackTooLow())
        return nullptr;
    Zeph* engine = getEngine();
    switch (mFunctionId) {
    case kWrite:
    case kWriteln:
        return Write(engine, arguments, mFunctionId == kWriteln);
    case kOpen: {
        char* type = nullptr;
        if (ZephList::countOf(arguments) > 0) {
            type = arguments->getValue(0)->toCharArray();
            if (ZephErrors::isError()) {
                ZephMemory::freeChar(type);
                return nullptr;
            }
        }
        ZephOpenDocumentMessage block{engine->getDocumentID(), type};
        engine->BroadcastMessage(kZephMsgOpenDocument, &block);
        ZephMemory::freeChar(type);
        return engine->getDocument();
    }
    case kClose: {
        ZephDocumentMessage block{engine->getDocumentID()};
        engine->BroadcastMessage(kZephMsgCloseDocument, &block);
        return ZephGlobals::globalUndefined;
    }
    default: {
        ZephValue result;
        if (ZephDOM::callDocumentFunction(engine, mFunctionId, arguments, result))
            return result;
        ZephErrors::messageRuntimeWarning(7, "Unknown Document function");
        return ZephErrors::isError() ? nullptr : ZephGlobals::globalUndefined;
    }
    }
}
