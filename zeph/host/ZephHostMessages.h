#pragma once

// Data blocks of the window's and the document's messages that the host objects send (the
// frame and its rules: zeph/ZephMessages.h).

#include <cstdint>

enum ZephHostMessageID : int32_t {
    kZephMsgConfirm = 80005,       // ZephConfirmMessage
    kZephMsgAlert = 80006,         // ZephAlertMessage
    kZephMsgPrompt = 80009,        // ZephPromptMessage
    kZephMsgUserLanguage = 80018,  // ZephLanguageMessage
    kZephMsgWrite = 80300,         // ZephWriteMessage
    kZephMsgGetDomain = 80355,     // ZephHostCharGet: document.domain
    kZephMsgSetDomain = 80356,     // ZephHostCharSet: document.domain = text
    kZephMsgOpenDocument = 80307,  // ZephOpenDocumentMessage
    kZephMsgCloseDocument = 80308, // ZephDocumentMessage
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
    char16_t* answer;             // out, preset null
    int32_t answerLength;         // out, preset 0
    uint8_t confirmed;            // out, preset 0
};

// 80018: the user's language as a two-letter code.
struct ZephLanguageMessage {
    int32_t documentID;
    char code[4];  // out, preset empty
};

// 80300: text written into the document at the parser's position (document.write).
struct ZephWriteMessage {
    int32_t documentID;
    const char16_t* text;  // null for writeln without arguments; owned by the engine
    int32_t length;
    uint8_t newline;       // 1 with the last argument of writeln
};

// 80307: document.open.
struct ZephOpenDocumentMessage {
    int32_t documentID;
    const char* type;  // 8-bit, null when not given
};
