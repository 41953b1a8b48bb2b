#pragma once

// Data blocks of the window's and the document's messages that the host objects send (the
// frame and its rules: zeph/ZephMessages.h).

#include <cstdint>
#include <string>
#include <vector>

class Zeph;

enum ZephHostMessageID : int32_t {
    kZephMsgSetStatus = 80002,          // ZephHostUnicodeSet
    kZephMsgNavigatorCookies = 80010,   // ZephHostBool
    kZephMsgNavigatorOnLine = 80011,    // ZephHostBool
    kZephMsgNavigatorJava = 80012,      // ZephHostBool
    kZephMsgNavigatorLanguage = 80013,  // ZephHostString, and 80014-80017, 80140-80142
    kZephMsgUserAgent = 80014,
    kZephMsgAppName = 80015,
    kZephMsgAppVersion = 80016,
    kZephMsgAppMinorVersion = 80017,
    kZephMsgMediaMode = 80019,         // ZephHostString
    kZephMsgSetDefaultStatus = 80022,  // ZephHostUnicodeSet
    kZephMsgLocationHref = 80028,      // ZephHostCharGet; 80029-80035 the parts
    kZephMsgSetLocation = 80036,       // ZephHostCharSet; 80037-80043 the parts
    kZephMsgReload = 80044,            // ZephReloadMessage
    kZephMsgReplaceLocation = 80045,   // ZephHostCharSet
    kZephMsgWindowName = 80046,        // ZephHostCharGet
    kZephMsgSetWindowName = 80047,     // ZephHostCharSet
    kZephMsgHistoryBack = 80049,       // ZephDocumentMessage
    kZephMsgHistoryForward = 80050,    // ZephDocumentMessage
    kZephMsgHistoryGo = 80051,         // ZephHistoryGoMessage
    kZephMsgScreenFirst = 80052,       // ZephHostInt32 (document id -1), to 80058
    kZephMsgScreenLast = 80058,
    kZephMsgMimeTypeCount = 80059,    // ZephHostInt32
    kZephMsgMimeTypeByIndex = 80060,  // ZephIDLookupMessage
    kZephMsgMimeTypeByName = 80061,   // ZephIDLookupMessage
    kZephMsgMimeTypePlugin = 80065,   // ZephHostIDInt32: the MIME type id; out the plug-in id, -1 before
    kZephMsgPluginCount = 80066,      // ZephHostInt32
    kZephMsgPluginByIndex = 80067,    // ZephIDLookupMessage
    kZephMsgPluginByName = 80068,     // ZephIDLookupMessage
    kZephMsgPluginMimeType = 80073,   // ZephPluginMimeTypeMessage
    kZephMsgPluginHasMethod = 80670,  // ZephPluginCallMessage
    kZephMsgPluginInvoke = 80671,     // ZephPluginCallMessage
    kZephMsgOpenWindow = 80074,       // ZephOpenWindowMessage
    kZephMsgCloseWindow = 80075,      // ZephDocumentMessage
    kZephMsgFocusWindow = 80078,      // ZephDocumentMessage
    kZephMsgBlurWindow = 80079,       // ZephDocumentMessage
    kZephMsgMoveBy = 80080,           // ZephWindowPointMessage, to 80085
    kZephMsgMoveTo = 80081,
    kZephMsgResizeBy = 80082,
    kZephMsgResizeTo = 80083,
    kZephMsgScrollBy = 80084,
    kZephMsgScrollTo = 80085,
    kZephMsgBack = 80090,  // ZephDocumentMessage, to 80094
    kZephMsgForward = 80091,
    kZephMsgHome = 80092,
    kZephMsgPrint = 80093,
    kZephMsgStop = 80094,
    kZephMsgFind = 80095,            // ZephFindMessage
    kZephMsgAddFavorite = 80120,     // ZephAddFavoriteMessage
    kZephMsgRefreshPlugins = 80125,  // ZephFlagMessage
    kZephMsgVendorSub = 80140,       // ZephHostString
    kZephMsgProduct = 80141,
    kZephMsgVendor = 80142,
    // The window of a frame of the document, by name or by index (window.left, frames[0]);
    // answered with the frame document's engine.
    kZephMsgFrameWindow = 80500,  // ZephFrameWindowMessage
    kZephMsgFrameCount = 80501,   // ZephHostInt32: the number of frames (window.length)

    kZephMsgConfirm = 80005,        // ZephConfirmMessage
    kZephMsgAlert = 80006,          // ZephAlertMessage
    kZephMsgPrompt = 80009,         // ZephPromptMessage
    kZephMsgUserLanguage = 80018,   // ZephHostString
    kZephMsgWrite = 80300,          // ZephWriteMessage
    kZephMsgGetDomain = 80355,      // ZephHostCharGet: document.domain
    kZephMsgSetDomain = 80356,      // ZephHostCharSet: document.domain = text
    kZephMsgOpenDocument = 80307,   // ZephOpenDocumentMessage
    kZephMsgCloseDocument = 80308,  // ZephDocumentMessage
};

// 80006: alert; nothing is read back.
struct ZephAlertMessage {
    int32_t documentID;
    int32_t length;
    const char16_t* text;  // owned by the engine
};

// 80005: confirm; answer 1 when the user chose OK.
struct ZephConfirmMessage {
    int32_t documentID;
    const char16_t* text;
    int32_t length;
    uint8_t answer;  // out, preset 0
};

// 80009: prompt; the answer comes in a buffer from ZephMemory::allocUnicode (the engine owns it).
struct ZephPromptMessage {
    int32_t documentID;
    const char16_t* message;
    int32_t messageLength;
    const char16_t* defaultText;  // null when not given
    int32_t defaultLength;
    char16_t* answer;      // out, preset null
    int32_t answerLength;  // out, preset 0
    uint8_t confirmed;     // out, preset 0
};

// 80300: text written into the document at the parser's position (document.write).
struct ZephWriteMessage {
    int32_t documentID;
    const char16_t* text;  // null for writeln without arguments; owned by the engine
    int32_t length;
    uint8_t newline;  // 1 with the last argument of writeln
};

// 80307: document.open.
struct ZephOpenDocumentMessage {
    int32_t documentID;
    const char* type;  // 8-bit, null when not given
};

// 80044: reload the page (force: from the server).
// 80125: refresh the plug-in list (flag: reload the pages).
struct ZephFlagMessage {
    int32_t documentID;
    uint8_t flag;
};
using ZephReloadMessage = ZephFlagMessage;

// 80051: history.go by a step, or to the entry whose URL or title holds the text.
struct ZephHistoryGoMessage {
    int32_t documentID;
    int32_t delta;     // 0 when a text is given
    const char* text;  // null when a step is given
};

// 80060, 80061, 80067, 80068: the id of a MIME type or plug-in by index or by name.
struct ZephIDLookupMessage {
    int32_t documentID;  // -1: the answer is the program's
    int32_t index;       // -1 with a name
    const char* name;    // null with an index
    int32_t* id;         // out, -1 before: not found
};

// 80670, 80671: whether the scripting object of the plug-in an embed or object element shows
// has a method of the name, and a call of it. The values are those that cross to a plug-in:
// kinds 0 undefined, 1 null, 2 boolean, 3 integer, 4 number, 5 string.
struct ZephPluginValue {
    uint8_t kind = 0;
    bool flag = false;
    int32_t integer = 0;
    double number = 0;
    std::string text;
};
struct ZephPluginCallMessage {
    int32_t documentID;
    int32_t nodeRef;
    const char* name;
    const std::vector<ZephPluginValue>* arguments;  // null for 80670
    uint8_t* found;                                 // out, 0 before
    ZephPluginValue* result;                        // out for 80671
};

// 80073: the id of a plug-in's MIME type by index.
struct ZephPluginMimeTypeMessage {
    int32_t documentID;  // -1
    int32_t pluginID;
    int32_t index;
    int32_t* id;  // out, -1 before
};

// 80074: window.open. The browser decides whether the window may open (the pop-up rules read
// the user-action flags of the run) and answers the engine of the page that got the URL.
struct ZephOpenWindowMessage {
    int32_t documentID;
    const char* url;       // 8-bit, null when not given
    const char* name;      // 8-bit, null when not given
    const char* features;  // null when not given
    uint8_t replace;
    Zeph* opened;  // out, null before
};

// 80080-80085: move, resize and scroll by or to.
struct ZephWindowPointMessage {
    int32_t documentID;
    int32_t x;
    int32_t y;
};

// 80095: window.find; without a text the browser opens its find dialog.
struct ZephFindMessage {
    int32_t documentID;
    const char* text;
    uint8_t caseSensitive;
    uint8_t backwards;
    uint8_t found;  // out, 0 before
};

// 80120: external.AddFavorite.
struct ZephAddFavoriteMessage {
    int32_t documentID;
    const char* url;
    const char* title;  // null when not given
};

// 80500: the engine of a frame of the document by its name, or by index (name null).
struct ZephFrameWindowMessage {
    int32_t documentID;
    const char* name;
    int32_t index;
    Zeph* engine;  // out, null before
};
