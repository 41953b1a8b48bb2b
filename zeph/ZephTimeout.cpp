/*
 * Keeps an engine's timers in a doubly linked list of records and runs one when its id is called.
 * defineTimeout fills a record, and Register links it and announces it to the browser; callTimeout
 * finds it again, runs its code text or its function, and drops it unless it repeats. A record can
 * be cleared by its own run: it is then unlinked and flagged, and callTimeout deletes it at the
 * end.
 */
#include "zeph/ZephTimeout.h"

#include "zeph/Zeph.h"
#include "zeph/ZephContext.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephList.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephMessages.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephTypeObject.h"

#include <cstring>

// Shared by all engines, so two of them do not hand out the same id until the counter wraps. The
// first id is 0, which is therefore a valid one.
uint32_t Zeph::nextTimeoutID = 0;

// The record owns its two texts and its argument list. The function belongs to the collector and
// is only marked.
ZephTimeout::~ZephTimeout() {
    ZephMemory::freeChar(code);
    ZephMemory::freeChar(callID);
    delete arguments;
}

void ZephTimeout::gcMark() {
    if (engine) engine->gcReached = 1;
    if (function) function->gcMark();
    if (arguments) arguments->gcMark();
}

namespace {

void Unlink(Zeph* engine, ZephTimeout* record) {
    // The head moves only if this record really is the head, so unlinking a record that is already
    // out of the list leaves the list intact.
    if (record->previous)
        record->previous->next = record->next;
    else if (engine->timeouts == record)
        engine->timeouts = record->next;
    if (record->next) record->next->previous = record->previous;
    record->previous = record->next = nullptr;
}

uint32_t Register(Zeph* engine, ZephTimeout* record, uint32_t milliseconds) {
    record->engine = engine;
    record->id = Zeph::nextTimeoutID++;
    record->next = engine->timeouts;
    if (engine->timeouts) engine->timeouts->previous = record;
    engine->timeouts = record;
    // Sent after linking, so the record can already be found by its id when the browser learns of
    // it.
    ZephTimerMessage block{engine->getDocumentID(), record->id, milliseconds};
    engine->BroadcastMessage(kZephMsgAddTimer, &block);
    return record->id;
}

}  // namespace

uint32_t Zeph::defineTimeout(char* codeText, uint32_t milliseconds, int32_t line, int32_t column,
                             const char* callIDText, bool repeat) {
    auto* record = new ZephTimeout;
    // The record takes over codeText and frees it in its destructor, while callIDText is copied
    // and stays the caller's.
    record->code = codeText;
    record->callID = callIDText ? ZephMemory::copyChar(callIDText) : nullptr;
    record->line = line;
    record->column = column;
    record->repeat = repeat;
    return Register(this, record, milliseconds);
}

uint32_t Zeph::defineTimeout(ZephTypeObject* function, uint32_t milliseconds, ZephList* arguments, bool repeat) {
    auto* record = new ZephTimeout;
    record->function = function;
    record->arguments = arguments;
    record->repeat = repeat;
    if (function) function->gcMark();
    return Register(this, record, milliseconds);
}

void Zeph::clearTimeout(uint32_t id, bool browserOnly) {
    if (!browserOnly) {
        for (ZephTimeout* record = timeouts; record; record = record->next) {
            if (record->id != id) continue;
            Unlink(this, record);
            // A running record must outlive this call, because callTimeout still reads its flags
            // after the script returns.
            if (record->running)
                record->cleared = true;  // the run in progress deletes it
            else
                delete record;
            break;
        }
    }
    // Sent even when no record has the id; with browserOnly it is all that happens.
    ZephTimerMessage block{getDocumentID(), id, 0};
    BroadcastMessage(kZephMsgRemoveTimer, &block);
}

void Zeph::deleteTimeouts() {
    while (ZephTimeout* record = timeouts) {
        Unlink(this, record);
        if (record->running)
            record->cleared = true;
        else
            delete record;
    }
}

int32_t Zeph::countTimeouts() const {
    int32_t count = 0;
    for (const ZephTimeout* record = timeouts; record; record = record->next) ++count;
    return count;
}

void Zeph::markTimeouts() {
    for (ZephTimeout* record = timeouts; record; record = record->next) record->gcMark();
}

void Zeph::callTimeout(uint32_t id) {
    ZephTimeout* record = timeouts;
    while (record && record->id != id) record = record->next;
    // A script of this engine runs: the timer stays registered and is called again later.
    if (runDepth >= 1) {
        ZephErrors::messageRuntimeWarning(3, "callTimeout");
        return;
    }
    if (!record) {
        clearTimeout(id, true);
        return;
    }
    RunState state;
    // If the run cannot begin, the record stays in the list as it was.
    if (!beginRun("callTimeout", record->code ? record->code : "", record->callID, state)) return;
    // A timer acts for nobody: what it opens follows the pop-up rules.
    StZephUserAction noUser(0);
    ZephErrors::resetError();
    record->running = true;
    lineOffset = record->line;
    if (record->code) {
        ZephTypeCompletion* completion = runText(record->code, record->column, RunKind::Call, state);
        ZephErrors::displayException(completion, true, true);
    } else {
        auto* context = new ZephContext(this, globalObject, globalObject, prDontDelete);
        if (context) context->pushScope(globalObject);
        ZephContexts::pushContext(context);
        state.context = context;
        if (record->function && record->function->canCall()) {
            // The lock is needed because the function may clear its own timer: the record is then
            // out of the list and markTimeouts no longer reaches the function.
            ZephControl::gcLock(record->function);
            initTimeoutTime();
            ZephList empty(this);
            // No scope object of the call's own: a closure finds its own variables before the
            // window's properties of the same name (name, status, length, top).
            record->function->Call(record->arguments ? record->arguments : &empty, globalObject, nullptr);
            ZephControl::gcUnlock(record->function);
            ZephTypeCompletion* completion = nullptr;
            ZephErrors::displayException(completion, true, true);
        }
    }
    // Must come before clearTimeout below, which would otherwise only unlink and flag the record,
    // and nothing would delete it.
    record->running = false;
    endRun(state);
    if (record->cleared) {
        // Cleared by its own run: the clearing sent 80024 already.
        delete record;
    } else if (!record->repeat) {
        clearTimeout(id, false);
    }
    ZephControl::collectAfterRun();
}
