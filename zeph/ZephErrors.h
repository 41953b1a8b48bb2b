#pragma once

// Script errors are state, not C++ exceptions: the active engine carries an error flag, a
// fatal flag and a pending exception. Every operation that can fail sets them here and
// answers null; every caller tests isError after each call and returns at once.
//
// Texts are not held by the program: each error is a number in string list 10000 (parse
// errors), 10010 (runtime errors) or 10011 (warnings), fetched by message 80130 when reported.

#include "zeph/ZephValue.h"

#include <cstdint>

enum ZephStringList : uint16_t {
    kZephParseErrorList = 10000,
    kZephRuntimeErrorList = 10010,
    kZephWarningList = 10011,
};

// Where the active engine stands, for a report or an error object: its document (none, -1,
// inside a call) and the span from the last token's start to the current position (-1 when
// the engine has no line offset).
struct ZephErrorPositions {
    int32_t documentID = -1;
    int32_t startLine = -1;
    int32_t startColumn = -1;
    int32_t endLine = -1;
    int32_t endColumn = -1;
};

class ZephErrors {
public:
    static ZephErrorPositions currentPositions();
    static bool isError();
    static bool isFatalError();
    static bool isException();
    static void resetError();
    static void throwException(ZephValue value);
    // A pending exception replaces *completion by a throw completion and clears the state.
    static void checkException(ZephTypeCompletion*& completion);
    // A catchable error object of the code's class with the code's text (list 10010).
    static void throwRuntimeError(int32_t code, const char* name = nullptr, int32_t domCode = 0);
    // Fatal: sets both flags and reports at once (80001, kind 0).
    static void messageRuntimeError(int32_t code);
    // Syntax error: sets the error flag and reports at once (80000).
    static void messageParseError(int32_t code, const char* name = nullptr);
    // Reports a warning (80001, kind 1) through the application; changes no flag.
    static void messageRuntimeWarning(int32_t code, const char* name = nullptr);
    static void noActiveDocumentError();
    // The list entry, prefixed by "\"name\": " when a non-empty name is given. *text is
    // from ZephMemory::allocUnicode (null for an empty text); answers its length.
    static int32_t constructMessage(uint16_t listID, int32_t code, const char* name, char16_t** text);
    static void handleSyntaxError(Zeph* engine);
    // window.onerror; true when the handler took the error.
    static bool callOnError(Zeph* engine, ZephValue value);
    static void displayException(ZephTypeCompletion*& completion, bool clear, bool useOnError);
    // The stack guard: true (after fatal runtime error 30) when too little stack is left.
    // Every call asks, so the common answer is one comparison with this thread's floor.
    static bool isStackTooLow() {
        if (reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) > tStackFloor) return false;
        return checkStackFloor();
    }

private:
    // Learns this thread's floor on the first call (the stack's low end plus the margin; 0
    // when the bounds are unknown, which turns the guard off), then answers as above.
    static bool checkStackFloor();
    static inline thread_local uintptr_t tStackFloor = UINTPTR_MAX;
    static inline thread_local bool tStackFloorKnown = false;
};

// The cross-document access check.
class ZephSecurity {
public:
    static int32_t activePolicies;  // bit 0: the same-origin check is on
    // A null caller means the active engine. Refusal leaves runtime error 25 pending.
    static void checkAccess(Zeph* caller, Zeph* target);
};
