/*
 * Answers the messages by which page scripts make documents, serialize and parse XML, and run HTTP
 * requests. ProcessMessage sorts them by the block they carry: the document and XML messages use a
 * ZephDOMMessage and are handled first, the rest must lie in the HTTP range and use a
 * ZephHTTPMessage. Requests live in the document's ScriptState and are found again by the id
 * handed out at creation, while made documents are kept in its madeDocuments list. Texts going
 * back are copied into engine memory by the Answer functions. MarkRequests works on the same
 * request list during garbage collection.
 */
#include "scripting/bridge/ScriptHTTP.h"

#include "document/controller/Document.h"
#include "document/tree/NodeElement.h"
#include "document/tree/NodeText.h"
#include "document/tree/parser/ElementList.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "scripting/bridge/ScriptDOM.h"
#include "scripting/bridge/ScriptState.h"
#include "scripting/bridge/XMLHTTPRequest.h"
#include "zeph/Zeph.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephTypeObject.h"
#include "zeph/host/ZephDOMMessages.h"
#include "zeph/host/ZephHTTPMessages.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

// A null pointer, a zero length or a negative length gives an empty text, so callers that must
// tell absent from empty test the pointer themselves.
std::u16string Units(const char16_t* text, int32_t length) {
    return text != nullptr && length > 0 ? std::u16string(text, size_t(length)) : std::u16string();
}

// An answer text the engine takes over.
void Answer(ZephHTTPMessage& block, const std::u16string& text) {
    // Cleared first, so an empty text or a failed allocation leaves a null answer of length 0. The
    // length is set only after the copy, and so never describes a buffer that is not there.
    block.answerLength = 0;
    block.answer = nullptr;
    if (text.empty()) return;
    block.answer = ZephMemory::allocUnicode(int32_t(text.size()));
    if (block.answer == nullptr) return;
    std::memcpy(block.answer, text.data(), text.size() * sizeof(char16_t));
    block.answerLength = int32_t(text.size());
}

// 8-bit texts of the request (headers, reason phrases) are Latin-1 on the wire.
void Answer(ZephHTTPMessage& block, const std::string& text) {
    std::u16string units;
    units.reserve(text.size());
    // The cast through unsigned char matters where char is signed: byte 0xE9 must become 0x00E9,
    // not 0xFFE9.
    for (const char c : text) units.push_back(char16_t(static_cast<unsigned char>(c)));
    Answer(block, units);
}

// The way back from UTF-16 to one byte per unit. A unit of 256 or more becomes a question mark, so
// a surrogate pair gives two of them.
std::string Narrow(const std::u16string& text) {
    std::string out;
    for (const char16_t c : text) out.push_back(c < 256 ? char(c) : '?');
    return out;
}

// Returns null for an id that is not in the list, for instance after the request was deleted. Each
// message that uses the result has its own answer for that case.
XMLHTTPRequest* Find(ScriptState& state, int32_t id) {
    for (XMLHTTPRequest* request : state.requests) {
        if (request->GetID() == id) return request;
    }
    return nullptr;
}

}  // namespace

namespace {

// A new detached document of the page's origin, kept while the page is, with an empty tree.
Document* NewDocument(Document& page, ElementType type) {
    auto vocabulary = std::make_unique<ElementList>(0);
    // The tag type has to be set before the vocabulary is moved into the document, since the local
    // pointer is empty afterwards.
    vocabulary->SetTagType(type, 1);
    auto* made = new Document(nullptr, std::move(vocabulary));
    made->SetNewURL(page.GetDocumentURL());
    made->TakeOriginOf(page);
    StateOf(page).madeDocuments.push_back(made);
    return made;
}

// The name is entered in the document's own vocabulary, and the tag number that comes back is what
// the node is made with. An empty name or a document without a vocabulary gives null.
NodeElement* NewElement(Document& document, const std::u16string& name) {
    ElementList* vocabulary = document.GetElementList();
    if (vocabulary == nullptr || name.empty()) return nullptr;
    const int16_t tag = vocabulary->AddTag(reinterpret_cast<const UniChar*>(name.data()), long(name.size()));
    return NodeElement::CreateNode(&document, tag, nullptr, nullptr);
}

// DOMImplementation's createDocument and createHTMLDocument: a new document in an engine of its
// own, whose object the script gets.
void MakeDocument(Document& page, MessageT message, ZephDOMMessage& block) {
    // The block's first text is the namespace for createDocument and the title for
    // createHTMLDocument.
    const std::u16string first = block.text != nullptr ? std::u16string(block.text, size_t(block.textLength)) : u"";
    if (message == kZephMsgCreateDocument) {
        const std::u16string name =
            block.text2 != nullptr ? std::u16string(block.text2, size_t(block.text2Length)) : u"";
        // The name is checked before any document is made, so a refused name leaves nothing behind
        // in madeDocuments. Blanks, control characters and markup delimiters are refused because
        // the name will stand inside a tag.
        for (const char16_t c : name) {
            if (c <= u' ' || c == u'<' || c == u'>' || c == u'/' || c == u'"' || c == u'\'' || c == u'=' || c == u'&') {
                block.code = kDOMInvalidCharacterErr;
                return;
            }
        }
        const size_t colon = name.find(u':');
        // A prefixed name needs a namespace and text on both sides of the colon. For \":a\" the
        // colon is at 0, and for \"a:\" colon + 1 equals the size 2, so both are refused. The
        // namespace test is on the pointer, so an empty but present namespace passes here.
        if (colon != std::u16string::npos && (block.text == nullptr || colon == 0 || colon + 1 == name.size())) {
            block.code = kDOMNamespaceErr;
            return;
        }
        Document* made = NewDocument(page, kElementTypeXML);
        // An empty name is allowed and gives a document without a root element.
        if (!name.empty()) made->AdoptRoot(NewElement(*made, name));
        Zeph* engine = made->GetScriptEngine();
        block.resultWrapper = engine != nullptr ? engine->document : nullptr;
        return;
    }
    Document* made = NewDocument(page, kElementTypeHTML);
    NodeElement* html = NodeElement::CreateNode(made, kTagHtml, nullptr, nullptr);
    NodeElement* head = NodeElement::CreateNode(made, kTagHead, nullptr, nullptr);
    NodeElement* body = NodeElement::CreateNode(made, kTagBody, nullptr, nullptr);
    // On this early return resultWrapper is not written, so the script gets whatever the engine
    // preset there.
    if (html == nullptr || head == nullptr || body == nullptr || !made->AdoptRoot(html)) return;
    html->AddLastChild(head);
    // The pointer decides, not the length: an empty title still makes a title element with an
    // empty text, an absent one makes none.
    if (block.text != nullptr) {
        if (NodeElement* title = NodeElement::CreateNode(made, kTagTitle, nullptr, nullptr)) {
            title->AddLastChild(new NodeText(made, reinterpret_cast<const UniChar*>(first.data()), long(first.size()), 0));
            head->AddLastChild(title);
        }
    }
    // Added after the head, so the root's children stand in the order head, body.
    html->AddLastChild(body);
    Zeph* engine = made->GetScriptEngine();
    block.resultWrapper = engine != nullptr ? engine->document : nullptr;
}

}  // namespace

bool ScriptHTTP::ProcessMessage(Document& document, MessageT message, void* data) {
    // These messages are tested before the HTTP range because data points to another block type.
    // Casting it to ZephHTTPMessage would read the wrong fields.
    if ((message == kZephMsgCreateDocument || message == kZephMsgCreateHTMLDocument) && data != nullptr) {
        MakeDocument(document, message, *static_cast<ZephDOMMessage*>(data));
        return true;
    }
    if (message == kZephMsgDocumentObject && data != nullptr) {
        // Addressed to the document itself; the origin check has passed.
        auto& block = *static_cast<ZephDOMMessage*>(data);
        // A detached document is asked for its script engine, any other for its GetEngine result.
        // The wrapper is null when there is no engine.
        Zeph* engine = document.IsDetachedDocument() ? document.GetScriptEngine() : document.GetEngine();
        block.resultWrapper = engine != nullptr ? engine->document : nullptr;
        return true;
    }
    if ((message == kZephMsgSerialize || message == kZephMsgParseXML) && data != nullptr) {
        // XMLSerializer and DOMParser, with the DOM block.
        auto& text = *static_cast<ZephDOMMessage*>(data);
        if (message == kZephMsgSerialize) {
            // The node may belong to a document other than the one asked, so its owner is looked
            // up by id. An owner that is gone is reported as code 8.
            Document* owner = Document::FindDocumentWithID(text.argDocumentID);
            if (owner == nullptr) {
                text.code = 8;
                return true;
            }
            ScriptDOM::AnswerText(text, ScriptDOM::NodeMarkup(*owner, text.argRef));
            return true;
        }
        // A negative length is raised to 0 first, since converted to size_t it would become a huge
        // count.
        const std::u16string source =
            text.text != nullptr ? std::u16string(text.text, size_t(std::max(text.textLength, 0))) : std::u16string();
        // When parsing gives no document, value stays as preset and the message still counts as
        // answered.
        if (Document* made = XMLHTTPRequest::ParseXMLDocument(document, source)) {
            StateOf(document).madeDocuments.push_back(made);
            text.value = int32_t(made->GetDocumentID());
        }
        return true;
    }
    // Relies on the HTTP messages being numbered without gaps of other groups between Create and
    // NewXMLDocument. A message added to the group must fall between these two.
    if (message < kZephMsgHTTPCreate || message > kZephMsgHTTPNewXMLDocument || data == nullptr) return false;
    auto& block = *static_cast<ZephHTTPMessage*>(data);
    ScriptState& state = StateOf(document);
    // Looked up once for all cases. Create and NewXMLDocument do not use it, the others must allow
    // for null.
    XMLHTTPRequest* request = Find(state, block.requestID);
    switch (message) {
        case kZephMsgHTTPCreate: {
            auto* made = new XMLHTTPRequest(document, block.object);
            // The list holds plain pointers, so the request stays reachable by its id until the
            // delete message takes it out.
            state.requests.push_back(made);
            block.value = made->GetID();
            return true;
        }
        case kZephMsgHTTPDelete:
            if (request != nullptr) {
                // Taken out of the list before Dispose, so neither Find nor MarkRequests can meet
                // a disposed request. The find cannot miss, because request came from this same
                // list.
                state.requests.erase(std::find(state.requests.begin(), state.requests.end(), request));
                request->Dispose();
            }
            return true;
        case kZephMsgHTTPReadyState: block.value = request != nullptr ? request->GetReadyState() : 0; return true;
        case kZephMsgHTTPStatus: {
            // Starts as true so that a missing request is reported as an invalid state. With a
            // request, GetStatus receives the flag by reference and what it leaves there decides.
            // The status text below works the same way.
            bool stateError = true;
            if (request != nullptr) block.value = request->GetStatus(stateError);
            if (stateError) block.code = XMLHTTPRequest::kInvalidState;
            return true;
        }
        case kZephMsgHTTPStatusText: {
            bool stateError = true;
            if (request != nullptr) Answer(block, request->GetStatusText(stateError));
            if (stateError) block.code = XMLHTTPRequest::kInvalidState;
            return true;
        }
        case kZephMsgHTTPResponseText:
            Answer(block, request != nullptr ? request->GetResponseText() : std::u16string());
            return true;
        case kZephMsgHTTPResponseXML:
            if (request == nullptr)
                block.code = 4;
            else
                block.value = int32_t(request->GetResponseDocumentID());
            return true;
        case kZephMsgHTTPOpen: {
            if (request == nullptr) {
                block.code = XMLHTTPRequest::kInvalidState;
                return true;
            }
            const std::u16string user = Units(block.user, block.userLength);
            const std::u16string password = Units(block.password, block.passwordLength);
            // User and password go as pointers so that Open can tell one not given (null) from one
            // given as empty. The copies are locals of this case and live through the call.
            block.code =
                request->Open(Units(block.text, block.textLength), Units(block.text2, block.text2Length),
                              block.async != 0, block.credentials != 0, block.user != nullptr ? &user : nullptr,
                              block.password != nullptr ? &password : nullptr);
            return true;
        }
        case kZephMsgHTTPSetRequestHeader:
            // The null test must come first. A missing request and a refused header give the same
            // error.
            if (request == nullptr ||
                !request->SetRequestHeader(Units(block.text, block.textLength), Units(block.text2, block.text2Length)))
                block.code = XMLHTTPRequest::kInvalidState;
            return true;
        case kZephMsgHTTPSend: {
            if (request == nullptr) {
                block.code = XMLHTTPRequest::kInvalidState;
                return true;
            }
            const std::u16string body = Units(block.text, block.textLength);
            // A null body means no body was given, while a present text of length 0 is sent as an
            // empty string.
            block.code = request->Send(block.text != nullptr ? &body : nullptr);
            return true;
        }
        case kZephMsgHTTPSendNode: {
            if (request == nullptr) {
                block.code = XMLHTTPRequest::kInvalidState;
                return true;
            }
            Document* owner = Document::FindDocumentWithID(block.nodeDocumentID);
            // The node's own document is used when it is still found, otherwise the reference is
            // looked up in the document that was asked. Empty markup means there is nothing to
            // send, and is answered as not found without calling Send.
            const std::u16string markup = ScriptDOM::NodeMarkup(owner != nullptr ? *owner : document, block.nodeRef);
            block.code = markup.empty() ? XMLHTTPRequest::kNotFound : request->Send(&markup);
            return true;
        }
        case kZephMsgHTTPAbort:
            if (request != nullptr) request->Abort();
            return true;
        case kZephMsgHTTPAllResponseHeaders: {
            bool stateError = true;
            const auto headers = request != nullptr ? request->GetAllResponseHeaders(stateError) : std::nullopt;
            // With no headers to give, the answer fields stay as the engine preset them.
            if (headers) Answer(block, *headers);
            return true;
        }
        case kZephMsgHTTPResponseHeader: {
            bool stateError = true;
            const auto value = request != nullptr
                                   ? request->GetResponseHeader(Narrow(Units(block.text, block.textLength)), stateError)
                                   : std::nullopt;
            // Three outcomes: a header found is copied, a header absent in a valid state sets the
            // length to 0, and a state error or missing request leaves the block untouched.
            if (value)
                Answer(block, *value);
            else if (!stateError)
                block.answerLength = 0;
            return true;
        }
        case kZephMsgHTTPOverrideMimeType:
            // Between open and send it has no effect.
            if (request != nullptr && request->GetReadyState() != 1)
                request->OverrideMimeType(Narrow(Units(block.text, block.textLength)).substr(0, 255));
            return true;
        case kZephMsgHTTPNewXMLDocument: {
            auto vocabulary = std::make_unique<ElementList>(0);
            vocabulary->SetTagType(kElementTypeXML, 1);
            auto* made = new Document(nullptr, std::move(vocabulary));
            made->SetNewURL(document.GetDocumentURL());
            made->TakeOriginOf(document);
            state.madeDocuments.push_back(made);
            // The script side gets the new document's id here, not its wrapper as in MakeDocument.
            // The document is already in madeDocuments and so stays alive for later messages
            // naming that id.
            block.value = int32_t(made->GetDocumentID());
            return true;
        }
        // A number inside the range but without a case is reported as not answered.
        default: return false;
    }
}

void ScriptHTTP::MarkRequests(Document& document) {
    // A document without script state has no requests to mark, and StateOf is not called for it.
    if (document.GetScriptState() == nullptr) return;
    for (XMLHTTPRequest* request : StateOf(document).requests) {
        // An object that is not marked could be collected while its request still has handlers to
        // call. Requests that no longer keep their object are left to the normal marking from the
        // script.
        if (request->KeepsScriptObject() && request->GetScriptObject() != nullptr) request->GetScriptObject()->gcMark();
    }
}
