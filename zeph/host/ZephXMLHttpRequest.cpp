/*
 * Turns script calls on a request into messages to the document and the document's answers back
 * into script values. Constructing a request sends a create message, and the id that comes back is
 * copied into its properties and sent with each later message, so no response data is kept here.
 * Methods and property reads fill a ZephHTTPMessage, broadcast it, then read the answer, value or
 * exception code from the same block. A null ZephValue returned to the engine goes with a pending
 * error. createConstructors ties it together: prototype and methods first, then the constructors
 * that use them.
 */
#include "zeph/host/ZephXMLHttpRequest.h"

#include "zeph/Zeph.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephList.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephTypeString.h"
#include "zeph/ZephWorld.h"
#include "zeph/host/ZephDOM.h"
#include "zeph/host/ZephDOMMessages.h"
#include "zeph/host/ZephHTTPMessages.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

// Method ids of the prototype's functions.
enum : int32_t {
    // The ids link the method table in createConstructors to the switch in
    // ZephXMLHttpReqFunction::Call. kOverrideMimeType has to stay the highest, since Call treats
    // any larger id as unknown.
    kOpen = 0,
    kSetRequestHeader = 1,
    kSend = 2,
    kAbort = 3,
    kGetAllResponseHeaders = 4,
    kGetResponseHeader = 5,
    kOverrideMimeType = 6,
};

// The answer text as a string; null when the document answered none and nullForMissing.
ZephValue AnswerText(Zeph* engine, ZephHTTPMessage& block, bool nullForMissing) {
    // A negative length means there was no answer, while zero is an answer that happens to be
    // empty. With length -1, getAllResponseHeaders gives null but responseText gives an empty
    // string; with length 0 both give an empty string.
    if (block.answerLength < 0) {
        ZephMemory::freeUnicode(block.answer);
        return nullForMissing ? ZephGlobals::globalNull : ZephValue(ZephGlobals::getString(engine, nullptr, 0));
    }
    return ZephGlobals::getString(engine, block.answer, block.answerLength);
}

// A string argument; null after a conversion error (pending).
ZephTypeString* StringArgument(ZephList* arguments, int32_t index) {
    // Converting an object can run script and so can fail. Callers with two strings convert the
    // second only if the first succeeded, and return null at once when either is null.
    ZephTypeString* text = arguments->getValue(index)->ToString();
    return ZephErrors::isError() ? nullptr : text;
}

// Sends a message that may run the request's handlers (open, send, abort) inside the call:
// the engine's run state is kept around it so the nested run is let in.
void SendRunning(Zeph* engine, int32_t message, ZephHTTPMessage& block) {
    const Zeph::CompleteState state = engine->saveCompleteState();
    // The saved state is put back as soon as the broadcast returns, so callers look at errors and
    // at the block with the outer run's state in place again.
    engine->BroadcastMessage(message, &block);
    engine->restoreCompleteState(state);
}

// Turns a non-zero exception code in the block into a pending DOM exception. On true the caller
// has to return null; on false nothing was raised.
bool Thrown(Zeph* engine, const ZephHTTPMessage& block) {
    if (block.code == 0) return false;
    ZephDOM::throwDOMException(engine, block.code);
    return true;
}

// The read-only properties: each read asks the document.
class ZephHTTPProperty final : public ZephEngineProperty {
public:
    enum Kind : int32_t { kReadyState, kStatus, kStatusText, kResponseText, kResponseXML };

    // The document and request ids are copied in, so a read needs no pointer back to the request
    // object. This is why the properties can be added only once the request has its id.
    ZephHTTPProperty(Zeph* engine, const char* name, Kind kind, int32_t documentID, int32_t requestID)
        // Not ReadOnly: a write must reach setValue, which refuses it with an error.
        : ZephEngineProperty(engine, name, ZephGlobals::globalUndefined, prDontEnum | prDontDelete | prHost),
          mKind(kind),
          mDocumentID(documentID),
          mRequestID(requestID) {}

    ZephValue getValue() override {
        Zeph* engine = getEngine();
        ZephHTTPMessage block;
        block.documentID = mDocumentID;
        block.requestID = mRequestID;
        // Indexed by mKind, so the entries must keep the order of Kind: kStatusText is 2 and picks
        // kZephMsgHTTPStatusText. A new kind needs its message at the same position and a case in
        // the switch below.
        static const int32_t kMessages[] = {kZephMsgHTTPReadyState, kZephMsgHTTPStatus, kZephMsgHTTPStatusText,
                                            kZephMsgHTTPResponseText, kZephMsgHTTPResponseXML};
        engine->BroadcastMessage(kMessages[mKind], &block);
        // An error already pending stops Thrown from running, so a second exception is not raised
        // over the first. The answer is freed here because AnswerText is not reached on this path.
        if (ZephErrors::isError() || Thrown(engine, block)) {
            ZephMemory::freeUnicode(block.answer);
            return nullptr;
        }
        switch (mKind) {
            case kReadyState:
            case kStatus: return ZephValue::number(block.value);
            case kStatusText:
            case kResponseText: return AnswerText(engine, block, false);
            case kResponseXML:
                // For responseXML the value is the id of the parsed document, with 0 meaning there
                // is none.
                if (block.value == 0) return ZephGlobals::globalNull;
                return ZephDOM::documentOf(*engine, block.value);
        }
        return ZephGlobals::globalUndefined;
    }

    void setValue(ZephValue) override { ZephErrors::throwRuntimeError(23); }

private:
    Kind mKind;
    int32_t mDocumentID;
    int32_t mRequestID;
};

// One class serves all the prototype's methods, with mFunctionId choosing the case. Call checks
// the receiver and the request id, converts the arguments into the block, sends one message, then
// raises whatever exception the document reported. Argument errors return before anything is sent,
// so the request is left as it was.
class ZephXMLHttpReqFunction final : public ZephFunction {
public:
    ZephXMLHttpReqFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity)
        : ZephFunction(engine, name, nullptr, arity), mFunctionId(functionId) {}

    ZephValue Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject*) override {
        if (ZephErrors::isStackTooLow()) return nullptr;
        // A script can put these functions on any object and call them there. The class id check
        // is what makes the cast below valid; another receiver gets undefined without an error.
        if (!thisObject || thisObject->getClass() != ZephXMLHttpRequest::kClassID) return ZephGlobals::globalUndefined;
        auto* request = static_cast<ZephXMLHttpRequest*>(thisObject);
        if (mFunctionId > kOverrideMimeType) {
            ZephErrors::messageRuntimeWarning(7, "Unknown XMLHttpRequest function");
            return ZephErrors::isError() ? nullptr : ZephGlobals::globalUndefined;
        }
        // A request the document refused to make answers nothing.
        if (request->getRequestID() == -2) return ZephGlobals::globalUndefined;
        Zeph* engine = getEngine();
        ZephHTTPMessage block;
        block.documentID = request->getRequestDocumentID();
        block.requestID = request->getRequestID();
        const int32_t count = ZephList::countOf(arguments);
        switch (mFunctionId) {
            case kOpen: {
                // Too few arguments give undefined with no message and no exception, as in
                // setRequestHeader and overrideMimeType.
                if (count < 2) return ZephGlobals::globalUndefined;
                ZephTypeString* method = StringArgument(arguments, 0);
                ZephTypeString* url = method ? StringArgument(arguments, 1) : nullptr;
                if (!url) return nullptr;
                block.text = method->getUnicode();
                block.textLength = method->getLength();
                block.text2 = url->getUnicode();
                block.text2Length = url->getLength();
                // Each optional argument is written to the block only if passed; otherwise the
                // block's own default goes out. A call with three arguments sets async but leaves
                // credentials alone, and one with four sets credentials and the user but no
                // password.
                if (count > 2) {
                    block.async = arguments->getValue(2)->toBoolValue() ? 1 : 0;
                    if (ZephErrors::isError()) return nullptr;
                }
                if (count > 3) {
                    block.credentials = 1;
                    ZephTypeString* user = StringArgument(arguments, 3);
                    if (!user) return nullptr;
                    block.user = user->getUnicode();
                    block.userLength = user->getLength();
                    if (count > 4) {
                        ZephTypeString* password = StringArgument(arguments, 4);
                        if (!password) return nullptr;
                        block.password = password->getUnicode();
                        block.passwordLength = password->getLength();
                    }
                }
                SendRunning(engine, kZephMsgHTTPOpen, block);
                break;
            }
            case kSetRequestHeader: {
                if (count < 2) return ZephGlobals::globalUndefined;
                ZephTypeString* name = StringArgument(arguments, 0);
                ZephTypeString* value = name ? StringArgument(arguments, 1) : nullptr;
                if (!value) return nullptr;
                block.text = name->getUnicode();
                block.textLength = name->getLength();
                block.text2 = value->getUnicode();
                block.text2Length = value->getLength();
                engine->BroadcastMessage(kZephMsgHTTPSetRequestHeader, &block);
                break;
            }
            case kSend: {
                const ZephValue body = arguments ? arguments->getValue(0) : ZephGlobals::globalUndefined;
                // A node is sent by reference, as its document id, node reference and type, in a
                // message of its own. Other values are sent as text, except that no argument,
                // undefined or null leaves the text unset, so send() and send(null) send the same
                // message.
                if (count > 0 && body.isObject() && body.asObject()->isNode()) {
                    auto* node = static_cast<ZephNode*>(body.asObject());
                    block.nodeDocumentID = node->getNodeDocumentID();
                    block.nodeRef = node->getNodeRef();
                    block.domType = node->getDOMType();
                    SendRunning(engine, kZephMsgHTTPSendNode, block);
                } else {
                    if (count > 0 && !body.isUndefinedOrNull()) {
                        ZephTypeString* text = StringArgument(arguments, 0);
                        if (!text) return nullptr;
                        block.text = text->getUnicode();
                        block.textLength = text->getLength();
                    }
                    SendRunning(engine, kZephMsgHTTPSend, block);
                }
                break;
            }
            case kAbort: SendRunning(engine, kZephMsgHTTPAbort, block); break;
            case kGetAllResponseHeaders:
                engine->BroadcastMessage(kZephMsgHTTPAllResponseHeaders, &block);
                return ZephErrors::isError() ? nullptr : AnswerText(engine, block, true);
            case kGetResponseHeader: {
                if (count > 0) {
                    ZephTypeString* name = StringArgument(arguments, 0);
                    if (!name) return nullptr;
                    block.text = name->getUnicode();
                    block.textLength = name->getLength();
                }
                engine->BroadcastMessage(kZephMsgHTTPResponseHeader, &block);
                return ZephErrors::isError() ? nullptr : AnswerText(engine, block, false);
            }
            case kOverrideMimeType: {
                if (count < 1) return ZephGlobals::globalUndefined;
                ZephTypeString* type = StringArgument(arguments, 0);
                if (!type) return nullptr;
                block.text = type->getUnicode();
                block.textLength = type->getLength();
                engine->BroadcastMessage(kZephMsgHTTPOverrideMimeType, &block);
                break;
            }
            default: break;
        }
        // Freed before the error checks so that both the failing and the normal return release it.
        // The two header methods return earlier and hand their answer to AnswerText instead.
        ZephMemory::freeUnicode(block.answer);
        if (ZephErrors::isError() || Thrown(engine, block)) return nullptr;
        return ZephGlobals::globalUndefined;
    }

private:
    int32_t mFunctionId;
};

// Calling it and using new do the same thing: each makes a fresh request on the shared prototype
// and ignores the arguments.
class ZephObjXMLHttpRequest final : public ZephFunction {
public:
    ZephObjXMLHttpRequest(Zeph* engine, ZephTypeObject* prototype)
        : ZephFunction(engine, "XMLHttpRequest", nullptr, 0), mPrototype(prototype) {
        // The property is read-only and cannot be deleted, so scripts keep seeing the same
        // prototype that Make uses through mPrototype. The final false skips the check for whether
        // the write is allowed.
        Put("prototype", prototype, prReadOnly | prDontEnum | prDontDelete, false);
    }

    void gcMarkReferences() override {
        ZephFunction::gcMarkReferences();
        // mPrototype is a plain pointer the collector does not see by itself, and Make needs it
        // for as long as this constructor lives.
        mPrototype->gcMark();
    }

    ZephValue Construct(ZephList*, ZephTypeObject*) override { return Make(); }
    ZephValue Call(ZephList*, ZephTypeObject*, ZephTypeObject*) override { return Make(); }
    bool canConstruct() override { return true; }

    // Also used by ZephObjActiveX. A request the document refused is still returned as an object;
    // it has no properties of its own and its methods answer undefined.
    ZephValue Make() {
        auto* request = new ZephXMLHttpRequest(getEngine(), mPrototype);
        return request ? ZephValue(request) : ZephGlobals::globalNull;
    }

private:
    ZephTypeObject* mPrototype;
};

// Maps a control name, compared without regard to case, to an empty XML document or to a request
// from the shared constructor. Called without new, or with a name it does not know, it throws the
// not-supported exception.
class ZephObjActiveX final : public ZephFunction {
public:
    ZephObjActiveX(Zeph* engine, ZephObjXMLHttpRequest* requests)
        : ZephFunction(engine, "ActiveXObject", nullptr, 1), mRequests(requests) {}

    // The constructor of requests stays while this one does (a script may delete its name).
    void gcMarkReferences() override {
        ZephFunction::gcMarkReferences();
        mRequests->gcMark();
    }

    bool canConstruct() override { return true; }

    ZephValue Call(ZephList*, ZephTypeObject*, ZephTypeObject*) override {
        Throw(ZephGlobals::getString(getEngine(), "ActiveXObject"));
        return nullptr;
    }

    ZephValue Construct(ZephList* arguments, ZephTypeObject*) override {
        Zeph* engine = getEngine();
        if (ZephList::countOf(arguments) < 1) return ZephGlobals::globalUndefined;
        char* name = arguments->getValue(0)->toCharArray();
        if (ZephErrors::isError()) {
            ZephMemory::freeChar(name);
            return nullptr;
        }
        std::string folded = name ? name : "";
        ZephMemory::freeChar(name);
        // The cast to unsigned char matters because tolower is undefined for negative values other
        // than EOF, which a plain char above 127 can become.
        for (char& c : folded) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (folded == "microsoft.xmldom") {
            ZephHTTPMessage block;
            block.documentID = engine->getDocumentID();
            engine->BroadcastMessage(kZephMsgHTTPNewXMLDocument, &block);
            // A zero id means no document was made; control then falls through to the error path
            // at the end.
            if (block.value != 0) {
                const ZephValue document = ZephDOM::documentOf(*engine, block.value);
                if (document.isObject()) return document;
            }
        } else if (folded == "microsoft.xmlhttp" || folded.compare(0, 14, "msxml2.xmlhttp") == 0) {
            // The first 14 characters decide for the msxml2 family, so "MSXML2.XMLHTTP.3.0"
            // matches with any suffix. The microsoft name must match in full, so
            // "Microsoft.XMLHTTP.1" is refused.
            ZephValue request = mRequests->Make();
            if (request.isObject()) return request;
        }
        // An error raised while making the document or request is kept, rather than replaced by
        // the not-supported one.
        if (ZephErrors::isError()) return nullptr;
        // Converts the argument afresh so the message shows the name as the script wrote it, not
        // the lower-case copy.
        Throw(arguments->getValue(0)->ToString());
        return nullptr;
    }

private:
    // DOMException 9 (NOT_SUPPORTED) with the name as its message.
    void Throw(ZephValue message) {
        // The message is computed before this call, and its conversion may itself have failed;
        // that error then stands.
        if (ZephErrors::isError()) return;
        ZephErrors::throwException(ZephDOM::newDOMException(getEngine(), kDOMNotSupportedErr, message));
    }

    ZephObjXMLHttpRequest* mRequests;
};

}  // namespace

// Registers the request with the document the engine has at this moment, and stays bound to that
// document id for life. The properties are added last because each copies the id received.
ZephXMLHttpRequest::ZephXMLHttpRequest(Zeph* engine, ZephTypeObject* prototype)
    : ZephTypeObject(engine, prototype), mDocumentID(engine->getDocumentID()) {
    setClass(kClassID);
    ZephHTTPMessage block;
    block.documentID = mDocumentID;
    block.object = this;
    // Set before sending so that -2 remains if nobody answers. An id of -2 marks a refused
    // request: no properties are added, methods do nothing, and the destructor sends no delete.
    block.value = -2;
    engine->BroadcastMessage(kZephMsgHTTPCreate, &block);
    mRequestID = block.value;
    if (mRequestID == -2) return;
    const struct {
        const char* name;
        ZephHTTPProperty::Kind kind;
    } kProperties[] = {
        {"readyState", ZephHTTPProperty::kReadyState},   {"status", ZephHTTPProperty::kStatus},
        {"statusText", ZephHTTPProperty::kStatusText},   {"responseText", ZephHTTPProperty::kResponseText},
        {"responseXML", ZephHTTPProperty::kResponseXML},
    };
    for (const auto& property : kProperties)
        addProperty(new ZephHTTPProperty(engine, property.name, property.kind, mDocumentID, mRequestID));
}

// Ends what the constructor's create message began, naming the same document, request and object.
// It sends nothing when there is no engine or the request was refused.
ZephXMLHttpRequest::~ZephXMLHttpRequest() {
    Zeph* engine = getEngine();
    if (!engine || mRequestID == -2) return;
    ZephHTTPMessage block;
    block.documentID = mDocumentID;
    block.requestID = mRequestID;
    block.object = this;
    engine->BroadcastMessage(kZephMsgHTTPDelete, &block);
}

// The order matters: methods go on the prototype before the constructor takes it, and the holder
// gets the name only when both exist. If either allocation yields null, the names are left
// undefined.
void ZephXMLHttp::createConstructors(Zeph& engine, ZephTypeObject* holder) {
    auto* prototype = new ZephTypeObject(&engine, engine.prototypes[kProtoObject]);
    if (!prototype) return;
    constexpr ZephMethodRow kMethods[] = {
        {"open", kOpen, 5},
        {"setRequestHeader", kSetRequestHeader, 2},
        {"send", kSend, 1},
        {"abort", kAbort, 0},
        {"getAllResponseHeaders", kGetAllResponseHeaders, 0},
        {"getResponseHeader", kGetResponseHeader, 1},
        {"overrideMimeType", kOverrideMimeType, 1},
    };
    // Each row gives the script name, the id Call switches on, and the declared argument count.
    // The count is not enforced: open declares 5 yet works with 2.
    ZephWorld::putMethods<ZephXMLHttpReqFunction>(engine, prototype, kMethods, prDontEnum);
    auto* constructor = new ZephObjXMLHttpRequest(&engine, prototype);
    if (!constructor) return;
    // Closes the loop with the constructor's own prototype property, so a request's constructor
    // leads back to XMLHttpRequest.
    prototype->Put("constructor", constructor, prDontEnum, false);
    holder->Put("XMLHttpRequest", constructor, prDontEnum, false);
    // Only for the old object model: pages that find it take the path written for it.
    if (engine.compatFlags & 1) {
        // Shares the same constructor object, so requests made through either name have one
        // prototype, and a script's change to it shows in both.
        if (auto* activeX = new ZephObjActiveX(&engine, constructor))
            holder->Put("ActiveXObject", activeX, prDontEnum, false);
    }
}
