#pragma once

// The messages of the script's XMLHttpRequest objects and their one data block. A request
// object knows only its document and the id of the document's request; every call and read is
// one of these messages, answered by the document before the broadcast returns.

#include <cstdint>

class ZephTypeObject;

enum ZephHTTPMessageID : int32_t {
    kZephMsgHTTPCreate = 80550,            // object in; value out: the request id (-2 none)
    kZephMsgHTTPDelete = 80551,            // the object was collected
    kZephMsgHTTPReadyState = 80552,        // value out
    kZephMsgHTTPStatus = 80553,            // value out; code 11 outside states 3 and 4
    kZephMsgHTTPStatusText = 80554,        // answer out; code 11 outside states 3 and 4
    kZephMsgHTTPResponseText = 80555,      // answer out (empty outside states 3 and 4)
    kZephMsgHTTPResponseXML = 80556,       // value out: the response document's id (0 none)
    kZephMsgHTTPOpen = 80560,              // text method, text2 URL, async, credentials, user, password;
                                           // a URL the page may not reach raises runtime error 25
    kZephMsgHTTPSetRequestHeader = 80561,  // text name, text2 value; code 11 outside state 1
    kZephMsgHTTPSend = 80562,              // text body (null: none)
    kZephMsgHTTPAbort = 80563,
    kZephMsgHTTPAllResponseHeaders = 80564,  // answer out; length -1 outside states 3 and 4
    kZephMsgHTTPResponseHeader = 80565,      // text name; answer out as above, empty when missing
    kZephMsgHTTPOverrideMimeType = 80566,    // text type
    kZephMsgHTTPSendNode = 80567,            // the node (nodeDocumentID, nodeRef, domType) serialised as the body
    kZephMsgHTTPNewXMLDocument = 80591,      // value out: the id of a new empty XML document (0 none)
};

// Texts sent are the engine's and valid during the broadcast; the answer text comes from
// ZephMemory::allocUnicode and the engine takes it over.
struct ZephHTTPMessage {
    int32_t documentID = -1;
    int32_t requestID = -2;
    ZephTypeObject* object = nullptr;
    const char16_t* text = nullptr;
    int32_t textLength = 0;
    const char16_t* text2 = nullptr;
    int32_t text2Length = 0;
    const char16_t* user = nullptr;  // null when not given
    int32_t userLength = 0;
    const char16_t* password = nullptr;
    int32_t passwordLength = 0;
    uint8_t async = 1;
    uint8_t credentials = 0;  // set as soon as a user argument is there
    int32_t nodeDocumentID = -1;
    int32_t nodeRef = -2;
    int32_t domType = 0;
    // Answers.
    int32_t value = 0;
    int32_t code = 0;  // a DOMException code, 0 none
    char16_t* answer = nullptr;
    int32_t answerLength = -1;  // negative: null
};
