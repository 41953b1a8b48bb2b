/*
 * Runs a script's HTTP requests for a page: Open checks and resolves the address, Send hands it to
 * the download manager, and ListenToMessage gathers status, headers and body from the messages
 * that come back. For an asynchronous request those messages only set pending flags for the steps;
 * SpendTime, on idle passes, turns them into ready states and handler calls. A synchronous request
 * queues no such steps and is brought to state 4 within Send. The getters answer from what was
 * kept, depending on the ready state. Dispose only marks the object, and a later idle pass deletes
 * it.
 */
#include "scripting/bridge/XMLHTTPRequest.h"

#include "document/controller/Document.h"
#include "document/tree/Node.h"
#include "document/tree/parser/DocumentParser.h"
#include "document/tree/parser/ElementList.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "document/tree/parser/Parser.h"
#include "foundation/UnicodeText.h"
#include "foundation/cstringtools.h"
#include "foundation/settings/Preferences.h"
#include "net/http/HTTPFetch.h"
#include "net/load/DownloadMessages.h"
#include "net/load/GlobalDownloadManager.h"
#include "net/url/CURL.h"
#include "net/url/MIMEType.h"
#include "platform/files/FSSpec.h"
#include "platform/files/Files.h"
#include "scripting/bridge/CallInMainThread.h"
#include "scripting/bridge/ScriptBridge.h"
#include "scripting/bridge/ScriptState.h"
#include "scripting/diagnostics/Console.h"
#include "zeph/Zeph.h"
#include "zeph/ZephErrors.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// One counter serves the requests of every page, so the first request made takes 1 and the next
// takes 2.
int32_t sNextRequestID = 1;

// The converter's buffer is released with free, and a null result becomes an empty string. Since
// the result is read as a C string, text after a NUL is lost.
std::string ToUTF8(const std::u16string& text) {
    if (text.empty()) return {};
    char* bytes = UnicodeText::UnicodeToUTF8(reinterpret_cast<const UniChar*>(text.data()), long(text.size()));
    std::string out = bytes != nullptr ? bytes : "";
    std::free(bytes);
    return out;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

// Header lines a script may not set: a name or value that would end the line early, or a
// name the request's sender keeps to itself (the same list the HTTP request applies to every
// page's or plug-in's header lines).
bool IsRefusedHeader(const std::string& name, const std::string& value) {
    if (name.empty()) return true;
    // Control characters, the space, non-ASCII bytes and the colon are refused in a name. A colon
    // would move the point where the name ends: "A:B" with value "1" would read as header A.
    for (const unsigned char c : name)
        if (c <= ' ' || c >= 0x7F || c == ':') return true;
    for (const char c : value)
        if (c == '\r' || c == '\n' || c == '\0') return true;
    return IsForbiddenRequestHeader(name);
}

// An HTTP date of platform seconds (since 1904).
std::string HTTPDate(SInt64 platformSeconds) {
    // The seconds between the two epochs: a platform value of 2082844800 becomes 0 and prints as
    // "Thu, 01 Jan 1970 00:00:00 GMT".
    constexpr SInt64 kFrom1904To1970 = 2082844800;
    const std::time_t unix = std::time_t(platformSeconds - kFrom1904To1970);
    std::tm parts{};
    gmtime_r(&unix, &parts);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
    return text;
}

// The charset an XML declaration in the first bytes names: after "encoding=" and an opening
// quote, up to 30 characters that are printable, no quote and no white space.
std::string SniffCharset(const char* data, long length) {
    static const char kKey[] = "encoding=";
    const std::string_view bytes(data, size_t(length));
    // The first match decides, whatever follows it: encoding="ISO-8859-1" gives ISO-8859-1. Data
    // shorter than the nine characters of the key never enters the loop and gives an empty name.
    for (size_t at = 0; at + 9 <= bytes.size(); ++at) {
        if (!EqualsIgnoringCase(bytes.substr(at, 9), kKey)) continue;
        size_t i = at + 9;
        if (i < bytes.size() && (bytes[i] == '"' || bytes[i] == '\'')) ++i;
        std::string name;
        while (i < bytes.size() && name.size() < 30 && bytes[i] >= 0x20 && bytes[i] <= 0x7A && bytes[i] != '"' &&
               bytes[i] != '\'' && bytes[i] != ' ')
            name.push_back(bytes[i++]);
        return name;
    }
    return {};
}

// A handler's run: the page and the program know that a script runs meanwhile.
class StRequestHandlerRun {
public:
    // Raises two counts: the page's own nesting, which is also passed on to the document, and the
    // program-wide busy count that SpendTime tests before it calls a handler.
    explicit StRequestHandlerRun(Document& document) : mDocument(document) {
        ScriptState& state = StateOf(document);
        ++state.nesting;
        document.SetScriptNesting(state.nesting);
        ++ScriptBridge::sScriptBusy;
    }
    ~StRequestHandlerRun() {
        --ScriptBridge::sScriptBusy;
        // The handler may have closed the page. The program-wide count has to come down in either
        // case, but the page's script state is touched only while the document is alive.
        if (!mDocument.IsAlive()) return;
        ScriptState& state = StateOf(mDocument);
        if (state.nesting > 0) --state.nesting;
        mDocument.SetScriptNesting(state.nesting);
    }
    StRequestHandlerRun(const StRequestHandlerRun&) = delete;
    StRequestHandlerRun& operator=(const StRequestHandlerRun&) = delete;

private:
    Document& mDocument;
};

}  // namespace

XMLHTTPRequest::XMLHTTPRequest(Document& document, ZephTypeObject* scriptObject)
    : mDocument(document), mScriptObject(scriptObject), mID(sNextRequestID++) {}

// The download has this object as its listener, so it is stopped before the members go.
XMLHTTPRequest::~XMLHTTPRequest() {
    GlobalDownloadManager::Stop(this);
    FreeResponseDocument();
}

// State 4 alone does not settle the answer: SpendTime sets it before the last handlers have run,
// and until then the pending flags keep this true.
bool XMLHTTPRequest::KeepsScriptObject() const {
    return !Has(kDisposed) && (mReadyState == 2 || mReadyState == 3 || (mFlags & kPendingFlags) != 0);
}

bool XMLHTTPRequest::IsListed() const {
    // The order matters: StateOf is asked only after the document is known to be alive and to have
    // a script state.
    if (Has(kDisposed) || !mDocument.IsAlive() || mDocument.GetScriptState() == nullptr) return false;
    const auto& requests = StateOf(mDocument).requests;
    return std::find(requests.begin(), requests.end(), this) != requests.end();
}

// Open asks this for the first address and ListenToMessage for each address a redirect leads to. A
// data address passes without the origin check.
bool XMLHTTPRequest::MayReach(const char* url) {
    CURL address(url);
    if (address.GetSchemeType() == kURLData) return true;
    return Document::CheckSameOriginURL(&mDocument, address);
}

void XMLHTTPRequest::Invoke(Zeph* engine, const char* name) {
    if (CallInMainThread::NeedsMainThread(mDocument))
        (new CallInMainThread(&mDocument))->InvokeObjectHandler(engine, mScriptObject, name);
    else
        engine->invokeObjectHandler(mScriptObject, name);
}

// Open and Abort use this to call the handler without waiting for an idle pass. Unlike
// InvokeDeferred it does not raise the script counts.
void XMLHTTPRequest::InvokeNow(const char* name) {
    if (!IsListed() || mScriptObject == nullptr) return;
    if (Zeph* engine = mDocument.GetEngine()) Invoke(engine, name);
}

void XMLHTTPRequest::InvokeDeferred(const char* name) {
    if (!IsListed() || mScriptObject == nullptr) return;
    Zeph* engine = mDocument.GetEngine();
    if (engine == nullptr) return;
    // On an idle pass no script call surrounds the handler, so the counts are raised here. They
    // come down again when this goes out of scope.
    StRequestHandlerRun run(mDocument);
    Invoke(engine, name);
}

void XMLHTTPRequest::FreeResponseDocument() {
    if (mResponseDocument != nullptr) Document::Delete(mResponseDocument);
    mResponseDocument = nullptr;
    // Cleared with the document, so that the next reply gets its own attempt at parsing.
    mResponseDocumentTried = false;
}

// Drops what an earlier request left, its header lines included. The asynchronous flag, the MIME
// type and its override stay: Open sets the first just before this call, and an override made
// before Open still holds after it.
void XMLHTTPRequest::Reset() {
    Set(kPendingFlags | kChangePending | kXML | kRawHeaders | kNetworkError | kRefusedRedirect | kCutOff, false);
    FreeResponseDocument();
    mStatus = 0;
    mStatusText.clear();
    mHeaders.clear();
    mCharset.clear();
    mBody.clear();
    mRequestHeaders.clear();
}

int32_t XMLHTTPRequest::Open(const std::u16string& method, const std::u16string& url, bool async, bool credentials,
                             const std::u16string* user, const std::u16string* password, bool* refused) {
    if (refused != nullptr) *refused = false;
    // A request on its way (state 2 or 3) must be aborted before it can be opened again; one that
    // has ended can be reopened directly.
    if (mReadyState != 0 && mReadyState != 1 && mReadyState != 4) return kInvalidState;
    const std::string name = ToUTF8(method);
    if (EqualsIgnoringCase(name, "post")) {
        mMethod = 1;
    } else if (EqualsIgnoringCase(name, "get")) {
        mMethod = 3;
    } else {
        mMethod = EqualsIgnoringCase(name, "put") ? 2 : 0;
        return kNotSupported;
    }
    if (url.empty()) return kSyntax;
    CURL resolved;
    // A relative address is resolved against the page's base address; without a base it is
    // resolved against an empty string.
    const char* base = mDocument.GetBaseURL();
    resolved.SetURL(base != nullptr ? base : "", reinterpret_cast<const UniChar*>(url.c_str()), "utf-8");
    const char* text = resolved.GetURL();
    if (text == nullptr || *text == 0) return kSyntax;
    if (!MayReach(text)) {
        // A caller that passes the refused pointer learns of the refusal there; for the others a
        // runtime error is thrown. Both get 0, so the return value alone does not show that the
        // request was opened. The URL, credentials and ready state are written only past this
        // point and keep their earlier values here.
        if (refused != nullptr)
            *refused = true;
        else
            ZephErrors::throwRuntimeError(25);
        return 0;
    }
    mURL = text;
    Set(kAsynchronous, async);
    mHasCredentials = credentials;
    mUser = credentials && user != nullptr ? ToUTF8(*user) : std::string();
    mPassword = credentials && password != nullptr ? ToUTF8(*password) : std::string();
    Reset();
    // The state is set before the handler is called, so that a handler may already set headers or
    // call Send.
    mReadyState = 1;
    InvokeNow("onreadystatechange");
    return 0;
}

// Places the opened request with the download manager. An error code is returned only before the
// state moves to 2, so after kNotFound the request is still open.
int32_t XMLHTTPRequest::Send(const std::u16string* body) {
    Set(kChangePending, false);
    if (mReadyState != 1) return kInvalidState;
    CURL url(mURL.c_str());
    if (mMethod == 1 || mMethod == 2) {
        // A missing body is sent as a post of zero bytes.
        const std::string bytes = body != nullptr ? ToUTF8(*body) : std::string();
        url.SetPost(bytes.data(), long(bytes.size()));
    }
    if (url.GetSchemeType() == kURLFile) {
        FSSpec file;
        if (!url.GetFSSpec(file, 0) || !FSpExists(file)) return kNotFound;
    }
    if (mHasCredentials) {
        url.SetUserName(mUser.c_str());
        url.SetPassword(mPassword.c_str());
    }
    if (!mRequestHeaders.empty()) {
        std::string lines;
        // Lines go out in the order they were set, and a repeated name is not merged: X-A set to 1
        // and then to 2 gives "X-A: 1" and "X-A: 2".
        for (const auto& [name, value] : mRequestHeaders) lines += name + ": " + value + "\r\n";
        url.SetRequestHeaders(lines);
    }
    Set(kPendingFlags, false);
    mBody.clear();
    mReadyState = 2;
    const char* page = mDocument.GetDocumentURL().GetURL();
    mAskerURL = page != nullptr ? page : "";
    const bool async = Has(kAsynchronous);
    // The first message to arrive turns this into the announcement of state 2. It is set before
    // Add, so that a message delivered during Add finds it.
    if (async) Set(kChangePending, true);
    // Not silent: a script's request sends and stores cookies, follows redirects and answers
    // credential questions as the page's own loads do.
    const bool placed =
        GlobalDownloadManager::Add(url, mAskerURL.empty() ? nullptr : mAskerURL.c_str(), this,
                                   mDocument.GetWebArchive(), 0, false, false, nullptr, false, false, async);
    // If the object was disposed of in the meantime, its state must stay 0 and no further steps
    // may be queued.
    if (Has(kDisposed)) return 0;
    // A request the download manager refused ends as a network error; a synchronous one has
    // ended when the waiting mode returns.
    if (async && !placed) {
        Set(kChangePending, false);
        // No message will start the steps, so they are queued by hand. With no begin step the
        // handlers see state 2, then state 4, then onerror; state 3 is left out.
        Set(kAnnouncePending | kEndPending | kNetworkError, true);
        StartIdling();
    } else if (!async && mReadyState != 4) {
        Set(kNetworkError, true);
        mReadyState = 4;
    }
    return 0;
}

void XMLHTTPRequest::Abort() {
    // Only a request that was sent announces its end, and only once: a handler that aborts its
    // own request then finds it at state 0 and calls nothing, where two calls for every abort
    // would recurse without end.
    const bool wasSent = mReadyState >= 2;
    if (mReadyState == 2 || mReadyState == 3) GlobalDownloadManager::Stop(this);
    FreeResponseDocument();
    // Cleared after Stop, so that steps queued by the download's last messages go too. The kept
    // status and headers may stay until the next Open, since their getters refuse at state 0.
    Set(kXML | kTypeOverridden | kPendingFlags | kChangePending, false);
    Set(kAsynchronous, true);
    mReadyState = 0;
    mMIMEType.clear();
    if (wasSent) InvokeNow("onreadystatechange");
}

// False means only that the request is not in state 1. A refused header is dropped and still
// answers true, so the caller cannot tell it from one that was kept.
bool XMLHTTPRequest::SetRequestHeader(const std::u16string& name, const std::u16string& value) {
    if (mReadyState != 1) return false;
    // The conversion ends at a NUL: a name or value holding one would be checked cut short.
    if (name.find(u'\0') != std::u16string::npos || value.find(u'\0') != std::u16string::npos) return true;
    const std::string name8 = ToUTF8(name), value8 = ToUTF8(value);
    if (IsRefusedHeader(name8, value8)) return true;
    mRequestHeaders.emplace_back(name8, value8);
    return true;
}

std::optional<std::string> XMLHTTPRequest::GetAllResponseHeaders(bool& stateError) const {
    stateError = mReadyState != 3 && mReadyState != 4;
    if (stateError) return std::nullopt;
    return mHeaders;
}

// The name is matched without regard to case, and the values of repeated lines are joined in
// order: "Vary: A" and "Vary: B" give "A, B". No match gives nullopt, while a header with an empty
// value gives an empty string.
std::optional<std::string> XMLHTTPRequest::GetResponseHeader(const std::string& name, bool& stateError) const {
    stateError = mReadyState != 3 && mReadyState != 4;
    if (stateError || name.empty()) return std::nullopt;
    // The header text as kept: "Name: value" lines; a line that starts with blanks continues
    // the one before.
    std::optional<std::string> found;
    size_t at = 0;
    while (at < mHeaders.size()) {
        size_t end = mHeaders.find('\n', at);
        if (end == std::string::npos) end = mHeaders.size();
        std::string line = mHeaders.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t colon = line.find(':');
        if (colon == std::string::npos || !EqualsIgnoringCase(std::string_view(line).substr(0, colon), name)) continue;
        size_t start = colon + 1;
        while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
        std::string value = line.substr(start);
        if (found) {
            *found += ", " + value;
        } else {
            found = std::move(value);
        }
    }
    return found;
}

UInt16 XMLHTTPRequest::GetStatus(bool& stateError) const {
    stateError = mReadyState != 3 && mReadyState != 4;
    return stateError ? 0 : mStatus;
}

std::string XMLHTTPRequest::GetStatusText(bool& stateError) const {
    stateError = mReadyState != 3 && mReadyState != 4;
    return stateError ? std::string() : mStatusText;
}

// Decodes the whole body anew at each call. In state 3 that is the part received so far.
std::u16string XMLHTTPRequest::GetResponseText() const {
    if ((mReadyState != 3 && mReadyState != 4) || mBody.empty()) return {};
    const char* charset = mCharset.empty() ? "utf-8" : mCharset.c_str();
    UniChar* units = UnicodeText::NewUniCharString(mBody.data(), long(mBody.size()), charset);
    // A charset the converter cannot use gives null, and the bytes are then read as UTF-8.
    if (units == nullptr) units = UnicodeText::NewUniCharString(mBody.data(), long(mBody.size()), "utf-8");
    if (units == nullptr) return {};
    std::u16string text(reinterpret_cast<const char16_t*>(units), size_t(UnicodeText::UniCharStringLength(units)));
    UnicodeText::FreeUniCharString(units);
    return text;
}

void XMLHTTPRequest::OverrideMimeType(const std::string& type) {
    // The XML flag is not recomputed here but when the download reports its MIME type, so an
    // override affects it only if made before that message.
    mMIMEType = type.substr(0, 255);
    Set(kTypeOverridden, true);
}

// The reply is parsed on the first request for its document, not on arrival; 0 means there is
// none.
long XMLHTTPRequest::GetResponseDocumentID() {
    if (mReadyState != 4 || !Has(kXML) || Has(kNetworkError)) return 0;
    if (mResponseDocument != nullptr) return mResponseDocument->GetDocumentID();
    if (mResponseDocumentTried) return 0;
    // Set before parsing, so that a reply that fails to parse is not parsed again at each call.
    mResponseDocumentTried = true;
    mResponseDocument = ParseXMLDocument(mDocument, GetResponseText());
    return mResponseDocument != nullptr ? mResponseDocument->GetDocumentID() : 0;
}

// Builds a separate document from the text, with the page's address and origin. The caller owns
// the result, which FreeResponseDocument deletes; null means empty text or no document element.
Document* XMLHTTPRequest::ParseXMLDocument(Document& page, const std::u16string& text) {
    if (text.empty()) return nullptr;
    const std::string bytes = ToUTF8(text);
    auto vocabulary = std::make_unique<ElementList>(0);
    vocabulary->SetTagType(kElementTypeXML, 1);
    UnicodeText input(false);
    // The text was already decoded and has just been written as UTF-8, so the input encoding is
    // fixed, whatever charset the reply itself names.
    input.SetInputEncoding("utf-8");
    input.StartConverting();
    input.AddData(bytes.data(), long(bytes.size()));
    Node* fragment = nullptr;
    {
        // The parser lives only in this block and is gone before its fragment is taken apart.
        Parser parser(&page, nullptr, &input, vocabulary.get(), nullptr, 1, 1, nullptr, 0);
        parser.NewData();
        if (parser.GetThread() != nullptr) fragment = parser.GetThread()->GetDocumentFragment();
    }
    if (fragment == nullptr) return nullptr;
    // The document element becomes the new document's root; what stands around it goes.
    Node* root = nullptr;
    for (Node* child = fragment->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
        if (child->IsElement()) {
            root = child;
            break;
        }
    }
    // The root is detached first, since the fragment is handed to the page with whatever it still
    // holds, also when no element was found.
    if (root != nullptr) fragment->RemoveChild(root);
    page.AddRemovedNode(fragment, false, nullptr, nullptr);
    if (root == nullptr) return nullptr;
    auto* made = new Document(root, std::move(vocabulary));
    made->SetNewURL(page.GetDocumentURL());
    made->TakeOriginOf(page);
    return made;
}

void XMLHTTPRequest::Dispose() {
    mReadyState = 0;
    // State and flag are set before Stop, so that ListenToMessage ignores messages the stopping
    // causes. Deletion is left to SpendTime because a handler called by this very object may be
    // what leads here.
    Set(kDisposed, true);
    mScriptObject = nullptr;
    GlobalDownloadManager::Stop(this);
    StartIdling();
}

void XMLHTTPRequest::ListenToMessage(MessageT message, void* data) {
    if (mReadyState == 0 || Has(kDisposed)) return;
    if (Has(kChangePending)) {
        Set(kChangePending, false);
        // The first message shows that the request is under way, so the announcement of state 2 is
        // queued once.
        Set(kAnnouncePending, true);
        StartIdling();
    }
    // After a refused redirect the request ends as a network error and nothing of any reply
    // reaches the page: not the redirect's status, nor the target's headers, length, dates,
    // type or body. Only the steps to the end and the download's own questions are answered.
    if (Has(kRefusedRedirect)) {
        switch (message) {
            case msg_DownloadBeginData:
            case msg_DownloadEndData:
            case msg_DownloadAskerURL:
            case msg_DownloadSessionID:
            case msg_DownloadAskingDocument: break;
            default: return;
        }
    }
    // A body cut off at its limit ended the request already: its download's last words are
    // not heard (another end would announce state 4 twice).
    if (Has(kCutOff)) {
        switch (message) {
            case msg_DownloadAskerURL:
            case msg_DownloadSessionID:
            case msg_DownloadAskingDocument: break;
            default: return;
        }
    }
    switch (message) {
        // The announcement flag is not among those cleared: it may have been set just above by
        // this same message.
        case msg_DownloadStart: Set(kNetworkError | kBeginPending | kEndPending | kEventPending, false); break;
        case msg_DownloadURLChanged:
            // A redirect to where the page may not reach: what was kept of the reply so far (the
            // redirect's own status) goes too.
            if (data != nullptr) {
                const char* text = static_cast<CURL*>(data)->GetURL();
                if (text == nullptr || !MayReach(text)) {
                    Set(kRefusedRedirect | kNetworkError, true);
                    Set(kXML | kRawHeaders, false);
                    mStatus = 0;
                    mStatusText.clear();
                    mCharset.clear();
                    mBody.clear();
                    mHeaders.clear();
                }
            }
            break;
        case msg_DownloadData: {
            const auto* block = static_cast<const DownloadBuffer*>(data);
            if (block == nullptr || block->data == nullptr || block->length <= 0) break;
            // The XML declaration is consulted only while no charset is known; a charset message
            // replaces what was found here.
            if (mCharset.empty()) mCharset = SniffCharset(block->data, block->length);
            // A block may start before the end of what is kept, and then replaces the tail: with
            // 1000 bytes held, a block at offset 600 cuts the body to 600 before it is appended.
            if (block->offset >= 0 && size_t(block->offset) <= mBody.size()) mBody.resize(size_t(block->offset));
            // Checked after the cut, so replaced bytes do not count. A body of exactly the limit
            // is still accepted.
            if (mBody.size() + size_t(block->length) > kMaxBodyBytes) {
                CutOff();
                break;
            }
            mBody.append(block->data, size_t(block->length));
            break;
        }
        case msg_DownloadBeginData:
            mBody.clear();
            if (Has(kAsynchronous)) {
                Set(kBeginPending, true);
                StartIdling();
            }
            break;
        case msg_DownloadEndData:
            if (Has(kAsynchronous)) {
                Set(kEndPending, true);
                StartIdling();
            } else {
                mReadyState = 4;
            }
            break;
        case msg_DownloadMIMEType:
            if (!Has(kTypeOverridden)) mMIMEType = data != nullptr ? static_cast<const char*>(data) : "";
            Set(kXML, !mMIMEType.empty() && MIMEType::IsXML(mMIMEType.c_str()));
            // Until the real header text arrives, lines are composed from single messages. This
            // one carries the type the download reported, not the script's override.
            if (!Has(kRawHeaders) && data != nullptr)
                mHeaders += std::string("Content-Type: ") + static_cast<const char*>(data) + "\r\n";
            break;
        case msg_DownloadCharset:
            if (data != nullptr) mCharset = static_cast<const char*>(data);
            break;
        case msg_DownloadHeaders:
            if (data != nullptr) {
                // The full header text replaces the composed lines, and the flag keeps later
                // messages from adding duplicates to it.
                mHeaders = static_cast<const char*>(data);
                Set(kRawHeaders, true);
            }
            break;
        case msg_DownloadLastModified:
            if (!Has(kRawHeaders) && data != nullptr && *static_cast<SInt64*>(data) != 0)
                mHeaders += "Last-Modified: " + HTTPDate(*static_cast<SInt64*>(data)) + "\r\n";
            break;
        case msg_DownloadExpectedLength:
            if (!Has(kRawHeaders) && data != nullptr && *static_cast<long*>(data) != 0)
                mHeaders += "Content-Length: " + std::to_string(*static_cast<long*>(data)) + "\r\n";
            break;
        case msg_DownloadNetworkError: Set(kNetworkError, true); break;
        case msg_DownloadRefresh:
            if (!Has(kRawHeaders) && data != nullptr)
                mHeaders += std::string("Refresh: ") + static_cast<const char*>(data) + "\r\n";
            break;
        case msg_DownloadETag:
            if (!Has(kRawHeaders) && data != nullptr)
                mHeaders += std::string("ETag: ") + static_cast<const char*>(data) + "\r\n";
            break;
        case msg_DownloadStatusCode:
            if (data != nullptr) mStatus = UInt16(*static_cast<long*>(data));
            break;
        case msg_DownloadReason:
            if (data != nullptr) mStatusText = static_cast<const char*>(data);
            break;
        case msg_DownloadAskerURL:
            // The pointer leads into this object's own string and holds only until that string is
            // next changed.
            if (data != nullptr) *static_cast<const char**>(data) = mAskerURL.empty() ? nullptr : mAskerURL.c_str();
            break;
        case msg_DownloadSessionID:
            if (data != nullptr) *static_cast<long*>(data) = 0;
            break;
        case msg_DownloadAskingDocument:
            if (data != nullptr) *static_cast<void**>(data) = &mDocument;
            break;
        default: break;
    }
}

void XMLHTTPRequest::CutOff() {
    // Set before Stop, so that ListenToMessage drops an end message the stopping may cause.
    Set(kCutOff | kNetworkError, true);
    Set(kXML | kRawHeaders, false);
    mStatus = 0;
    mStatusText.clear();
    mBody.clear();
    mBody.shrink_to_fit();
    mHeaders.clear();
    // The shift by 20 turns bytes into megabytes: 67108864 would print as 64.
    const std::string note = "XMLHttpRequest: the answer of " + mURL + " went past " +
                             std::to_string(kMaxBodyBytes >> 20) + " MB; the request was stopped.\n";
    Console::Print(note);
    mDocument.ReportFileTooLarge(mURL.c_str(), long(kMaxBodyBytes));
    GlobalDownloadManager::Stop(this);
    // An asynchronous request ends on the next idle pass (its state 3 first, when that still
    // waits); a synchronous one ends when its wait returns.
    if (Has(kAsynchronous)) {
        Set(kEndPending, true);
        StartIdling();
    }
}

void XMLHTTPRequest::SpendTime(const EventRecord&) {
    // A handler may run events of its own and bring another idle pass here; that pass must neither
    // start a second round of handlers nor delete the object under the first.
    if (Has(kBusy)) return;
    if (Has(kDisposed)) {
        delete this;
        return;
    }
    Set(kBusy, true);
    // Handlers wait while any script runs, so that they never nest inside one.
    const bool mayRun = ScriptBridge::sScriptBusy == 0;
    // Each step waits for the earlier ones. If a short reply has wholly arrived before the first
    // pass, one pass calls the handler at states 2, 3 and 4 and then onload.
    if (mayRun && Has(kAnnouncePending) && !Has(kDisposed)) {
        Set(kAnnouncePending, false);
        InvokeDeferred("onreadystatechange");
    }
    if (mayRun && Has(kBeginPending) && !Has(kDisposed) && !Has(kAnnouncePending)) {
        Set(kBeginPending, false);
        mReadyState = 3;
        InvokeDeferred("onreadystatechange");
    }
    if (mayRun && Has(kEndPending) && !Has(kDisposed) && !Has(kAnnouncePending) && !Has(kBeginPending)) {
        Set(kEndPending, false);
        mReadyState = 4;
        // Set before the handler runs, so that an Abort or Open inside it, which clears the
        // pending flags, also cancels the closing event.
        Set(kEventPending, true);
        InvokeDeferred("onreadystatechange");
    }
    if (mayRun && Has(kEventPending) && !Has(kDisposed)) {
        Set(kEventPending, false);
        // Only the network error flag chooses the event; a reply with status 404 and no such error
        // gets onload.
        InvokeDeferred(Has(kNetworkError) ? "onerror" : "onload");
    }
    Set(kBusy, false);
    if (Has(kDisposed)) return;  // deleted at the next pass
    // Idling goes on while a step is pending, for instance when a running script held the handlers
    // back in this pass.
    if ((mFlags & kPendingFlags) == 0) StopIdling();
}
