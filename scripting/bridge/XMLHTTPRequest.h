#pragma once

// The page's side of a script's XMLHttpRequest: one request of one document, which loads a URL
// through the download manager, keeps the status, the response headers and the body, decodes
// the body in the reply's charset, parses an XML reply into a document of its own, and calls
// the script object's onreadystatechange, onload and onerror handlers.
//
// Download messages arrive on the download's thread; the handlers of states 2 to 4 and the
// load events run later, on the main thread, from the request's idle pass, and only while no
// script runs anywhere, so that they never nest inside another script. open and abort call
// onreadystatechange at once (inside the script that called them). A synchronous send waits
// inside the download manager's waiting mode and calls no handler.
//
// A request goes only where the page may reach: the same origin (scheme, host and port) as
// the page while the same-origin setting is on. open refuses another origin's URL; a redirect
// to one ends the request as a network error (status 0, no headers, no text, onerror), and
// nothing of the redirect's or the target's reply reaches the page.
//
// The document keeps its requests in its script state; a request is live for scripts only
// while it is listed there. Dispose takes a request off the script's hands: it ignores every
// later message and deletes itself at its next idle pass.

#include "platform/framework/LListener.h"
#include "platform/framework/LPeriodical.h"
#include "platform/toolbox/Types.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Document;
class Zeph;
class ZephTypeObject;

class XMLHTTPRequest final : public LListener, public LPeriodical {
public:
    // DOMException codes the operations answer.
    enum : int32_t { kNotFound = 8, kNotSupported = 9, kInvalidState = 11, kSyntax = 12 };

    XMLHTTPRequest(Document& document, ZephTypeObject* scriptObject);
    ~XMLHTTPRequest() override;
    XMLHTTPRequest(const XMLHTTPRequest&) = delete;
    XMLHTTPRequest& operator=(const XMLHTTPRequest&) = delete;

    // The id scripts name the request by (never reused while the program runs).
    int32_t GetID() const { return mID; }
    ZephTypeObject* GetScriptObject() const { return mScriptObject; }
    UInt16 GetReadyState() const { return mReadyState; }
    bool IsBusy() const { return mReadyState == 2 || mReadyState == 3; }
    // Whether the script object must be kept: the request is under way or has handlers to call.
    bool KeepsScriptObject() const;

    // 0 or a DOMException code; a URL the page may not reach raises runtime error 25 instead
    // (and answers 0) when refused is null, else sets *refused.
    int32_t Open(const std::u16string& method, const std::u16string& url, bool async, bool credentials,
                 const std::u16string* user, const std::u16string* password, bool* refused = nullptr);
    // body null: none. 0 or a DOMException code.
    int32_t Send(const std::u16string* body);
    void Abort();
    // False outside state 1 (nothing recorded); refused names and values are dropped silently.
    bool SetRequestHeader(const std::u16string& name, const std::u16string& value);
    // Outside states 3 and 4 the getters set stateError and answer nothing.
    std::optional<std::string> GetResponseHeader(const std::string& name, bool& stateError) const;
    std::optional<std::string> GetAllResponseHeaders(bool& stateError) const;
    UInt16 GetStatus(bool& stateError) const;
    std::string GetStatusText(bool& stateError) const;
    // The text decoded so far; empty outside states 3 and 4.
    std::u16string GetResponseText() const;
    void OverrideMimeType(const std::string& type);
    // The id of the document made from an XML reply (0: none), made at its first request.
    long GetResponseDocumentID();
    // XML text parsed as a new document of the page's (its document element the root); null
    // when the text holds no element. The caller owns it.
    static Document* ParseXMLDocument(Document& page, const std::u16string& text);

    // The script object is gone, or its document is: no handler runs again.
    void Dispose();

    void ListenToMessage(MessageT message, void* data) override;
    void SpendTime(const EventRecord& event) override;

private:
    enum Flag : UInt16 {
        kRawHeaders = 1,
        kBusy = 2,
        kDisposed = 4,
        kNetworkError = 8,
        kXML = 16,
        kTypeOverridden = 32,
        kAsynchronous = 64,
        kChangePending = 128,
        kBeginPending = 256,
        kEndPending = 512,
        kEventPending = 1024,
        kAnnouncePending = 2048,  // the state-2 onreadystatechange waits for the idle pass
        kRefusedRedirect = 4096,  // a redirect left the page's origin: every later reply message is ignored
        kCutOff = 8192,           // the body went past kMaxBodyBytes: the request ended as a network error
    };
    // What one answer may hold: a body that goes past it stops the request, which ends as a
    // network error (the page's error report and the console say why). Real pages ask for at
    // most a few megabytes of data at once; a server sending without end would fill the memory.
    static constexpr size_t kMaxBodyBytes = size_t(64) << 20;
    // The body went past kMaxBodyBytes: the request stops and ends as a network error.
    void CutOff();
    static constexpr UInt16 kPendingFlags = kBeginPending | kEndPending | kEventPending | kAnnouncePending;

    bool Has(UInt16 flag) const { return (mFlags & flag) != 0; }
    void Set(UInt16 flag, bool on) { mFlags = on ? UInt16(mFlags | flag) : UInt16(mFlags & ~flag); }
    // Whether the page may send a request to the URL.
    bool MayReach(const char* url);
    // Calls the handler at once, inside whatever script runs.
    void InvokeNow(const char* name);
    // The handler's call, carried to the main thread when the page needs it.
    void Invoke(Zeph* engine, const char* name);
    // Calls the handler as a run of its own (the idle pass).
    void InvokeDeferred(const char* name);
    bool IsListed() const;
    void FreeResponseDocument();
    void Reset();

    Document& mDocument;
    ZephTypeObject* mScriptObject;  // not owned
    int32_t mID;
    UInt16 mReadyState = 0;
    UInt16 mMethod = 0;  // 0 none or refused, 1 POST, 2 PUT, 3 GET
    UInt16 mFlags = kAsynchronous;
    UInt16 mStatus = 0;
    std::string mURL;  // of the last accepted open
    std::string mUser, mPassword;
    bool mHasCredentials = false;
    std::string mBody;  // the reply's bytes
    std::string mMIMEType;
    std::string mCharset;
    std::string mStatusText;
    std::string mHeaders;  // lines, each ending in CR LF
    std::vector<std::pair<std::string, std::string>> mRequestHeaders;
    std::string mAskerURL;                  // the page's URL, answered to the download
    Document* mResponseDocument = nullptr;  // owned; made from an XML reply
    bool mResponseDocumentTried = false;
};
