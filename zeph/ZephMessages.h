#pragma once

// Numbered messages between the script engine and the browser, and their data blocks.
//
// The engine broadcasts a message id with the address of one of these blocks; the listener
// answers synchronously by writing the out-fields before the broadcast returns. Blocks are
// plain structs copied by sizeof and read by field name, never by word offsets, so pointer
// fields keep their full width. Every block starts with the document id (-1 for
// application-wide messages). Out-fields carry the preset the sender gives them; a preset
// that is still there after the broadcast means "no answer".
//
// Texts and node arrays the browser returns must come from the ZephMemory allocation
// functions; the engine owns them afterwards.

#include <cstdint>

class ZephTypeObject;

// Message ids the engine core sends. Objects of later layers (wrappers, the window, the
// library) define theirs beside the code that sends them, in the same range.
enum ZephMessageID : int32_t {
    kZephMsgParseError = 80000,           // ZephErrorMessage, kind 0
    kZephMsgRuntimeError = 80001,         // ZephErrorMessage, kind 0 error, kind 1 warning
    kZephMsgSlowScript = 80004,           // ZephSlowScriptMessage
    kZephMsgAddTimer = 80023,             // ZephTimerMessage
    kZephMsgRemoveTimer = 80024,          // ZephTimerMessage
    kZephMsgDocumentURL = 80027,          // ZephDocumentURLMessage
    kZephMsgHistoryLength = 80048,        // ZephInt32Message
    kZephMsgJavaEnvironment = 80100,      // ZephJavaEnvironmentMessage
    kZephMsgJavaRelease = 80101,          // ZephJavaEnvironmentMessage
    kZephMsgConsoleSwitch = 80102,        // ZephConsoleSwitchMessage
    kZephMsgJavaWindow = 80103,           // ZephJavaWindowMessage
    kZephMsgResourceString = 80130,       // ZephResourceStringMessage
    kZephMsgConvertText = 80131,          // ZephConvertTextMessage
    kZephMsgCrossDocumentAccess = 80446,  // ZephAccessMessage
    kZephMsgMarkWrappers = 80600,         // ZephDocumentMessage
    kZephMsgEngineDeleted = 80602,        // ZephDocumentMessage
};

// Node references in the blocks below and in the blocks of the host objects are 32-bit
// handles of the document tree: -1 the document, -2 no node, -3 several nodes (node arrays).
// They are plain int32_t here; the script bridge switches them to the tree's NodeRef type.

// 80023, 80024: a script timer registered with the browser or forgotten.
struct ZephTimerMessage {
    int32_t documentID;
    uint32_t timerID;
    uint32_t milliseconds;  // 80023 only
};

// 80600, 80602: only the document id.
struct ZephDocumentMessage {
    int32_t documentID;
};

// 80000, 80001: a parse error, runtime error, uncaught exception or warning.
struct ZephErrorMessage {
    int32_t documentID;
    int32_t kind;  // 0 error, 1 warning
    int32_t startLine;
    int32_t startColumn;
    int32_t endLine;
    int32_t endColumn;
    const char* callID;       // the caller's text, or null
    const char16_t* message;  // owned by the engine, valid during the broadcast
    int32_t messageLength;    // code units
};

// 80004: the run has passed its time limit; stop (1, the preset) or continue (0).
struct ZephSlowScriptMessage {
    int32_t documentID;
    uint8_t stop;
};

// 80446: may the calling document's script reach the target document.
struct ZephAccessMessage {
    int32_t callerDocumentID;
    int32_t targetDocumentID;
    uint8_t allowed;  // out, preset 0 (refused)
};

// 80027: the document's URL as an 8-bit text from ZephMemory::allocChar.
struct ZephDocumentURLMessage {
    int32_t documentID;
    char* url;  // out, preset null
};

// A 32-bit integer property read or written by message (80048 and the integer property class).
struct ZephInt32Message {
    int32_t documentID;
    int32_t* value;  // read: out, *value preset 0; write: the new value
};

// 80100: the Java environment for the engine's scripts, when the document may reach Java (the
// VM is started then); 80101: the engine no longer uses it.
struct ZephJavaEnvironmentMessage {
    int32_t documentID;
    struct JNIEnv_* environment;  // 80100: out, preset null
    int32_t hostWord;             // 80100: out, preset 0; handed back with 80101
};

// 80103: the engine of the page whose applet element holds a Java applet object.
struct ZephJavaWindowMessage {
    int32_t documentID;  // -1
    class _jobject* applet;
    class Zeph* engine;        // out, preset null
    uint8_t scriptingAllowed;  // out, preset 0: the element carries "mayscript"
};

// 80102: console output on (1) or off (0).
struct ZephConsoleSwitchMessage {
    int32_t documentID;
    uint8_t on;
};

// 80130: an entry of a string list of the application's resources.
struct ZephResourceStringMessage {
    int32_t documentID;
    uint16_t listID;
    uint16_t index;  // 1-based
    int32_t length;  // out, preset 0
    char16_t* text;  // out, preset null; from ZephMemory::allocUnicode
};

// 80131: an 8-bit text of the system encoding converted to UTF-16.
struct ZephConvertTextMessage {
    int32_t documentID;
    const char* text;  // in, NUL-terminated
    int32_t length;    // out, preset 0
    char16_t* units;   // out, preset null; from ZephMemory::allocUnicode
};

// One record of a several-node answer (ZephMemory::allocElements).
struct DOMElementArray {
    int32_t nodeRef;
    int32_t domType;
    ZephTypeObject* wrapper;
};
