/*
 * Records, reports and delivers script errors for the active engine. The state is that engine's
 * error flag, fatal flag and pending exception, which are cleared together. Script-visible errors
 * are stored as exceptions, later turned into a throw completion and then either taken by the
 * page's onerror handler or broadcast. Parse errors, fatal errors and warnings are broadcast
 * directly with a text from the message lists. The stack check and the cross-document access check
 * report their refusals through the same functions.
 */
#include "zeph/ZephErrors.h"

#include "platform/threads/StackBounds.h"
#include "zeph/Zeph.h"
#include "zeph/ZephContext.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephList.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephMessages.h"
#include "zeph/ZephNativeError.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephTypeNumber.h"
#include "zeph/ZephTypeObject.h"
#include "zeph/ZephTypeString.h"

#include <cstring>

// Bit 0 turns on the check in checkAccess, for all engines at once.
int32_t ZephSecurity::activePolicies = 1;

namespace {

// Room left below the stack pointer before a script call is refused: enough for the deepest
// built-in (regular-expression continuations, conversions calling back into script) and for
// the sanitizers' larger frames.
constexpr uintptr_t kStackMargin = 256 * 1024;

// The DOMException prototype's slot and the class of its objects (zeph/host/ZephDOM.cpp).
constexpr int32_t kProtoDOMException = 14;
constexpr int32_t kClassDOMException = 74;

// Reporting fetches texts by message, and fetching can fail and report in turn; a report
// made while another is being made goes out without text instead of recursing.
bool sReporting = false;

}  // namespace

ZephErrorPositions ZephErrors::currentPositions() {
    ZephErrorPositions p;
    Zeph* active = ZephControl::activeDocument;
    if (!active) return p;
    // The document is filled in only while no call ID is set; otherwise the call ID, which Report
    // sends along, identifies the source.
    if (!ZephControl::callid) p.documentID = active->getDocumentID();
    if (active->lineOffset != -1) {
        p.startLine = active->lineOffset + active->prevTokenStartLine;
        p.startColumn = active->prevTokenStartColumn;
        p.endLine = active->lineOffset + active->currentLine;
        p.endColumn = active->currentColumn;
    }
    return p;
}

namespace {

// Sends 80000 or 80001 with the text of the code from the list; on the active engine's
// broadcaster, or the application's for warnings.
void Report(int32_t message, int32_t kind, uint16_t listID, int32_t code, const char* name, bool application) {
    const ZephErrorPositions p = ZephErrors::currentPositions();
    char16_t* text = nullptr;
    int32_t length = 0;
    if (!sReporting) {
        sReporting = true;
        length = ZephErrors::constructMessage(listID, code, name, &text);
        sReporting = false;
    }
    ZephErrorMessage block{p.documentID,        kind, p.startLine, p.startColumn, p.endLine, p.endColumn,
                           ZephControl::callid, text, length};
    if (application || !ZephControl::activeDocument)
        ZephControl::BroadcastMessage(message, &block);
    else
        ZephControl::activeDocument->BroadcastMessage(message, &block);
    // The text and the block live only as long as the broadcast, so a receiver that keeps either
    // must copy it.
    ZephMemory::freeUnicode(text);
}

}  // namespace

bool ZephErrors::isError() {
    Zeph* active = ZephControl::activeDocument;
    // With no active engine this answers true, so callers that stop on an error stop here too.
    // isFatalError and isException answer false in that case.
    return active ? active->errorFlag != 0 : true;
}

bool ZephErrors::isFatalError() {
    Zeph* active = ZephControl::activeDocument;
    return active ? active->fatalFlag != 0 : false;
}

bool ZephErrors::isException() {
    Zeph* active = ZephControl::activeDocument;
    return active && active->exception != nullptr;
}

void ZephErrors::resetError() {
    Zeph* active = ZephControl::activeDocument;
    if (!active) {
        noActiveDocumentError();
        return;
    }
    active->errorFlag = 0;
    active->fatalFlag = 0;
    active->exception = nullptr;
}

void ZephErrors::throwException(ZephValue value) {
    Zeph* active = ZephControl::activeDocument;
    if (!active) {
        noActiveDocumentError();
        return;
    }
    active->setException(value);
}

void ZephErrors::checkException(ZephTypeCompletion*& completion) {
    Zeph* active = ZephControl::activeDocument;
    if (!active) {
        noActiveDocumentError();
        return;
    }
    if (!active->exception) return;
    // The completion must take the exception before resetError clears it. If nothing is pending,
    // the caller's completion stays as it is.
    completion = new ZephTypeCompletion(active, cpThrow, active->exception);
    resetError();
}

// Leaves a script exception pending on the active engine and returns normally, so the caller has
// to stop by itself. The code selects both the message and the kind of error object; domCode
// matters only for codes 31 and 32.
void ZephErrors::throwRuntimeError(int32_t code, const char* name, int32_t domCode) {
    Zeph* active = ZephControl::activeDocument;
    if (!active) {
        noActiveDocumentError();
        return;
    }
    char16_t* text = nullptr;
    const int32_t length = constructMessage(kZephRuntimeErrorList, code, name, &text);
    ZephValue message = ZephGlobals::getString(active, text, length);

    int32_t slot = -1;
    // Codes without a slot, and DOM codes in an engine without the DOM prototype, end up as an
    // error named "RuntimeError". Code 25 from checkAccess is one of them.
    switch (code) {
        case 2:
        case 3:
        case 4:
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
        case 22:
        case 27:
        case 28:
        case 29:
        case 37:
        case 38:
        case 39:
        case 40:
        case 41:
        case 42: slot = kProtoTypeError; break;
        case 6:
        case 12:
        case 13:
        case 16: slot = kProtoReferenceError; break;
        case 21: slot = kProtoRangeError; break;
        case 33:
        case 34: slot = kProtoSyntaxError; break;
        case 31:
        case 32:
            // DOM errors are DOMException objects with the DOM's code, where the engine has the DOM.
            if (ZephTypeObject* prototype = active->prototypes[kProtoDOMException]) {
                auto* exception = new ZephTypeObject(active, prototype);
                exception->setClass(kClassDOMException);
                exception->Put("code", ZephValue::number(domCode), prDontEnum, false);
                exception->Put("message", message, prDontEnum, false);
                active->setException(exception);
                return;
            }
            break;
        default: break;
    }
    ZephNativeError* error =
        slot >= 0 ? ZephNativeError::createException(active, active->prototypes[size_t(slot)], message, nullptr)
                  : ZephNativeError::createException(active, nullptr, message, "RuntimeError");
    // When no error object can be made, the failure is reported as a fatal message, which needs no
    // script object.
    if (!error) {
        messageRuntimeError(1);
        return;
    }
    active->setException(error);
}

void ZephErrors::messageRuntimeError(int32_t code) {
    Zeph* active = ZephControl::activeDocument;
    if (!active) {
        noActiveDocumentError();
        return;
    }
    // Setting both flags makes the error fatal: handleSyntaxError then leaves it alone, and no
    // exception is created for script to catch.
    active->errorFlag = 1;
    active->fatalFlag = 1;
    Report(kZephMsgRuntimeError, 0, kZephRuntimeErrorList, code, nullptr, false);
}

void ZephErrors::messageParseError(int32_t code, const char* name) {
    Zeph* active = ZephControl::activeDocument;
    if (!active) {
        noActiveDocumentError();
        return;
    }
    active->errorFlag = 1;
    // A parse error is not fatal, which lets handleSyntaxError clear it and offer a SyntaxError to
    // onerror.
    active->fatalFlag = 0;
    Report(kZephMsgParseError, 0, kZephParseErrorList, code, name, false);
}

// Warnings go to the application and touch no engine state, so this also works when no engine is
// active.
void ZephErrors::messageRuntimeWarning(int32_t code, const char* name) {
    Report(kZephMsgRuntimeError, 1, kZephWarningList, code, name, true);
}

void ZephErrors::noActiveDocumentError() { messageRuntimeWarning(7, "No active document"); }

// Gives the list entry, preceded by the quoted name if there is one, and returns its length in
// UTF-16 units. The caller owns the text and frees it with ZephMemory::freeUnicode.
int32_t ZephErrors::constructMessage(uint16_t listID, int32_t code, const char* name, char16_t** text) {
    *text = nullptr;
    char16_t* entry = nullptr;
    const int32_t entryLength =
        (code > 0 && code <= 0xFFFF) ? ZephControl::getResourceString(listID, uint16_t(code), &entry) : 0;
    const int32_t nameLength = name ? int32_t(std::strlen(name)) : 0;
    if (nameLength == 0) {
        *text = entry;
        return entry ? entryLength : 0;
    }
    // The four extra units are two quotes, a colon and a space. A name of 3 characters and an
    // entry of 10 units need 17.
    const int32_t total = nameLength + 4 + entryLength;  // "name": entry
    char16_t* units = ZephMemory::allocUnicode(total);
    // Without memory for the combined text, the plain entry is still handed over.
    if (!units) {
        *text = entry;
        return entry ? entryLength : 0;
    }
    int32_t n = 0;
    units[n++] = u'"';
    // Going through unsigned char keeps a byte above 0x7F from being sign-extended: 0xE9 becomes
    // U+00E9 and not U+FFE9.
    for (int32_t i = 0; i < nameLength; ++i) units[n++] = static_cast<unsigned char>(name[i]);
    units[n++] = u'"';
    units[n++] = u':';
    units[n++] = u' ';
    for (int32_t i = 0; i < entryLength; ++i) units[n++] = entry[i];
    ZephMemory::freeUnicode(entry);
    *text = units;
    return n;
}

void ZephErrors::handleSyntaxError(Zeph* engine) {
    if (isFatalError()) return;
    // callOnError returns at once while an error is flagged, so the parse error's flags must go
    // first.
    resetError();
    ZephNativeError* error =
        ZephNativeError::createException(engine, engine->prototypes[kProtoSyntaxError], nullptr, nullptr);
    if (error) callOnError(engine, error);
}

// Calls the global onerror with the thrown value, the document's URL and the line, and returns
// true only if the handler's result converts to true. Errors raised on the way are discarded, so
// the caller can still report the original one.
bool ZephErrors::callOnError(Zeph* engine, ZephValue value) {
    if (isError()) return false;
    ZephTypeObject* global = engine->globalObject;
    if (!global) return false;
    ZephValue handler = global->getPropertyValue("onerror");
    // Reading the property can itself fail, and that error must not replace the one being
    // delivered.
    if (isError()) {
        resetError();
        return false;
    }
    if (!handler || handler->getType() != zeObject || !handler.asObject()->canCall()) return false;

    auto* context = new ZephContext(engine, global, global, prDontDelete);
    context->pushScope(global);
    // From here to popContext there is no early return, which keeps the context stack balanced
    // even if the handler throws.
    ZephContexts::pushContext(context);

    ZephList arguments(engine);
    arguments.addValue(value);
    // Only native errors carry a document and a line. For any other thrown value, such as a
    // number, the handler gets the empty URL and line -1.
    auto* error = dynamic_cast<ZephNativeError*>(value.heap());
    ZephValue url = ZephGlobals::globalEmptyString;
    if (error && error->documentID != -1) {
        ZephDocumentURLMessage block{error->documentID, nullptr};
        engine->BroadcastMessage(kZephMsgDocumentURL, &block);
        // The receiver of the message supplies the URL, and this method frees it after making the
        // string.
        if (block.url) {
            url = new ZephTypeString(engine, block.url);
            ZephMemory::freeChar(block.url);
        }
    }
    arguments.addValue(url);
    arguments.addValue(ZephGlobals::getInt(engine, error ? error->endLine : -1));

    bool taken = false;
    ZephValue result = handler.asObject()->Call(&arguments, global, nullptr);
    if (!isError() && result) {
        taken = result->toBoolValue();
        // The conversion to a truth value can fail as well, which counts as not taken.
        if (isError()) taken = false;
    }
    if (isError()) resetError();
    ZephContexts::popContext();
    return taken;
}

void ZephErrors::displayException(ZephTypeCompletion*& completion, bool clear, bool useOnError) {
    Zeph* active = ZephControl::activeDocument;
    // Moving the pending exception into the completion also clears the error flags, without which
    // callOnError would refuse to run.
    if (isException()) checkException(completion);
    if (completion && completion->getKind() == cpThrow && active) {
        ZephValue value = completion->getValue();
        if (!(useOnError && callOnError(active, value))) {
            // The -1 positions and the null call ID stay in place for thrown values that are not
            // native errors.
            ZephErrorMessage block{-1, 0, -1, -1, -1, -1, nullptr, nullptr, 0};
            if (auto* error = dynamic_cast<ZephNativeError*>(value.heap())) {
                block.documentID = error->documentID;
                block.startLine = error->startLine;
                block.startColumn = error->startColumn;
                block.endLine = error->endLine;
                block.endColumn = error->endColumn;
                block.callID = error->callID;
            }
            // A toString that throws leaves its own error pending; the report has no text.
            ZephTypeString* text = value ? value->ToString() : nullptr;
            if (text && !isError()) {
                // The block borrows the characters of text, which must therefore stay in use until
                // the broadcast has returned.
                block.message = text->getUnicode();
                block.messageLength = text->getLength();
            }
            active->BroadcastMessage(kZephMsgRuntimeError, &block);
        }
    }
    if (clear) completion = nullptr;
}

// Returns true when a script call must be refused, after reporting fatal error 30. Once the floor
// is known the stack position is not compared again, so callers must already have found themselves
// at or below the floor.
bool ZephErrors::checkStackFloor() {
    if (!tStackFloorKnown) {
        tStackFloorKnown = true;
        uintptr_t low = 0, high = 0;
        // If the bounds cannot be found the floor is 0, which every frame address exceeds, so
        // nothing is refused on that account.
        tStackFloor = GetCurrentStackBounds(&low, &high) ? low + kStackMargin : 0;
        if (reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) > tStackFloor) return false;
    }
    messageRuntimeError(30);
    return true;
}

// A refusal shows only as a pending exception, so callers must test for an error before they touch
// the target. A null caller stands for the active engine; access within one engine, by an
// inspector or to a shared engine is not asked about.
void ZephSecurity::checkAccess(Zeph* caller, Zeph* target) {
    if (!(activePolicies & 1) || !target) return;
    if (!caller) caller = ZephControl::activeDocument;
    if (!caller) return;
    if (caller == target || caller->kind == zkInspector || target->kind == zkShared) return;
    // The last field, allowed, starts at 0, so access is refused unless a receiver of the message
    // sets it.
    ZephAccessMessage block{caller->getDocumentID(), target->getDocumentID(), 0};
    caller->BroadcastMessage(kZephMsgCrossDocumentAccess, &block);
    if (!block.allowed) ZephErrors::throwRuntimeError(25);
}
