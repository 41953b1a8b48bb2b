/*
 * Drives the life of a script engine and the runs made in it. A run passes through beginRun, which
 * makes the engine current and counts the run, then through parsing and evaluation or a direct
 * handler call, then displayException and endRun, which puts the previous engine and call id back.
 * The RunState passed along holds what endRun must undo, so a successful beginRun has to be
 * matched by endRun on the same state. Error flags, the pending exception and the time limit live
 * in the engine itself and are shared by these steps.
 */
#include "zeph/Zeph.h"

#include "platform/toolbox/Clock.h"
#include "zeph/ZephContext.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephList.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephMessages.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephTypeObject.h"
#include "zeph/ZephTypeString.h"
#include "zeph/ZephWorld.h"

// Runs under way over all engines, and those of the current thread; beginRun and endRun move both
// together with the engine's runDepth.
int32_t Zeph::anyActive = 0;
thread_local int32_t Zeph::activeOnThisThread = 0;

namespace {

constexpr int32_t kTokenTextSize = 256;
// Converts the limit in seconds to the unit of TickCount64: a limit of 10 seconds is 600 ticks.
constexpr uint64_t kTicksPerSecond = 60;

}  // namespace

// Being noexcept, a null from allocBlock makes the new expression yield null without running the
// constructor.
void* Zeph::operator new(std::size_t size) noexcept { return ZephMemory::allocBlock(size); }

void Zeph::operator delete(void* block, std::size_t size) noexcept { ZephMemory::freeBlock(block, size); }

// Shared by both constructors. When the token buffer can't be allocated its size stays 0, so the
// recorded size never promises room that isn't there.
void Zeph::initFields(int32_t id, uint32_t limitSeconds) {
    documentID = id;
    timeoutSeconds = limitSeconds;
    gcReached = 1;
    gcProcessed = 0;
    tokenText = ZephMemory::allocChar(kTokenTextSize);
    tokenTextSize = tokenText ? kTokenTextSize : 0;
}

// Falls back step by step: a holder or window the browser doesn't supply is replaced by a plain
// object. Without windowPrototype there is no holder, so the global object is made with a null
// prototype and getGlobalPredefObject then answers the global object itself.
void Zeph::buildGlobalObject(bool windowPrototype) {
    // The browser's window classes when it has plugged them in; plain objects of class
    // Window otherwise (a tool's engine).
    ZephBrowserWorld* browser = ZephWorld::getBrowserWorld();
    ZephTypeObject* holder = nullptr;
    if (windowPrototype) {
        holder = browser ? browser->makeWindowPrototype(*this) : nullptr;
        if (!holder) holder = new ZephTypeObject(this, nullptr);
    }
    globalObject = windowPrototype && browser ? browser->makeWindow(*this, holder) : nullptr;
    if (!globalObject) globalObject = new ZephTypeObject(this, holder);
    if (globalObject) globalObject->setClass(zcWindow);
}

// The new engine is current, with no call id, while its objects are built, and the caller's engine
// and call id return at the end. The global object must exist before createGlobalProperties fills
// it.
Zeph::Zeph(int32_t id, uint32_t limitSeconds, Zeph* parent, Zeph* top, Zeph* content, Zeph* openerEngine,
           bool windowPrototype, uint32_t flags, bool createGlobals) {
    parentEngine = parent;
    topEngine = top;
    contentEngine = content;
    gcRoot = 1;
    compatFlags = flags;
    Zeph* previous = ZephControl::setActiveDocument(this);
    const char* previousCallID = ZephControl::setCallID(nullptr);
    initFields(id, limitSeconds);
    buildGlobalObject(windowPrototype);
    // A missing opener becomes the script null, not a null pointer; mayCloseItself tells the two
    // apart. Without createGlobals the member isn't assigned here.
    if (createGlobals)
        opener = (openerEngine && openerEngine->globalObject) ? static_cast<ZephValue>(openerEngine->globalObject)
                                                              : ZephGlobals::globalNull;
    ZephControl::addToCtrlList(this);
    if (createGlobals) {
        ZephWorldOptions options;
        options.window = windowPrototype;
        options.compatFlags = flags;
        ZephWorld::createGlobalProperties(*this, options);
    }
    ZephControl::setCallID(previousCallID);
    ZephControl::setActiveDocument(previous);
}

Zeph::Zeph(int32_t id, uint32_t limitSeconds) {
    Zeph* previous = ZephControl::setActiveDocument(this);
    const char* previousCallID = ZephControl::setCallID(nullptr);
    initFields(id, limitSeconds);
    // An XML engine's global object is a plain object whose prototype holds the predefined names.
    globalObject = new ZephTypeObject(this, new ZephTypeObject(this, nullptr));
    ZephControl::addToCtrlList(this);
    gcReached = 1;
    ZephControl::setCallID(previousCallID);
    ZephControl::setActiveDocument(previous);
}

// Leaves the engine list and the active pointer first, so neither leads to an engine being torn
// down. The deletion message goes out only when a document was attached.
Zeph::~Zeph() {
    ZephControl::removeFromCtrlList(this);
    if (ZephControl::activeDocument == this) ZephControl::activeDocument = nullptr;
    ZephMemory::freeChar(tokenText);
    tokenText = nullptr;
    deleteTimeouts();
    releaseJNIEnv();
    if (document) {
        ZephDocumentMessage block{documentID};
        BroadcastMessage(kZephMsgEngineDeleted, &block);
    }
    gcRoot = 0;
    gcProcessed = 0;
}

// Refuses a second run while one is under way in this engine, unless saveCompleteState has set
// runDepth to 0. On false no counter, active engine or call id has changed, so callers return
// without endRun.
bool Zeph::beginRun(const char* name, const char* text, const char* callID, RunState& state) {
    if (runDepth >= 1) {
        ZephErrors::messageRuntimeWarning(3, name);
        return false;
    }
    if (!text) return false;
    state.previousEngine = ZephControl::setActiveDocument(this);
    state.previousCallID = ZephControl::setCallID(callID);
    state.engine = this;
    ++runDepth;
    ++anyActive;
    ++activeOnThisThread;
    return true;
}

// Undoes beginRun in reverse order. Clearing state.engine first makes a second call with the same
// state do nothing, so the counters can't drop twice.
void Zeph::endRun(RunState& state) {
    if (state.engine != this) return;
    state.engine = nullptr;
    if (state.context) ZephContexts::removeContext(state.context);
    --runDepth;
    --anyActive;
    --activeOnThisThread;
    ZephControl::setCallID(state.previousCallID);
    ZephControl::setActiveDocument(state.previousEngine);
    if (state.restoresFlags) ZephControl::uaCallFlags = state.previousFlags;
}

// Reads the text twice: the first pass only checks it, so a syntax error anywhere keeps the whole
// text from running; the second evaluates it. Answers null after a syntax error. The context is
// left in place for endRun to remove, on that early return too.
ZephTypeCompletion* Zeph::runText(const char* text, int32_t startColumn, RunKind runKind, RunState& state) {
    ZephContext* context;
    if (runKind == RunKind::Debug) {
        // Console input declares into its own activation object, not the global object.
        auto* activation = new ZephTypeObject(this, nullptr);
        if (activation) activation->setActivation(true);
        context = new ZephContext(this, globalObject, activation, prDontDelete);
        context->pushScope(globalObject);
        context->pushScope(activation);
    } else {
        context = new ZephContext(this, globalObject, globalObject, prDontDelete);
        context->pushScope(globalObject);
        // Style text gets the document as a further scope, but its declarations still go to the
        // global object, which stays the variable object.
        if (runKind == RunKind::Style && document) context->pushScope(document);
    }
    ZephContexts::pushContext(context);
    state.context = context;

    Parse(text, startColumn, false);
    if (errorFlag) {
        ZephErrors::handleSyntaxError(this);
        return nullptr;
    }
    // Started after the check, so time spent on the first pass doesn't count against the script's
    // limit.
    initTimeoutTime();
    ZephTypeCompletion* completion = Parse(text, startColumn, true);
    if (completion && !errorFlag) {
        // Only a normal or a throw completion may leave the top level of a text; another kind,
        // such as a stray return, becomes runtime error 34.
        const int32_t completionKind = completion->getKind();
        if (completionKind != cpNormal && completionKind != cpThrow) ZephErrors::throwRuntimeError(34);
    }
    return completion;
}

void Zeph::Call(const char* text, int32_t lineOffsetArg, int32_t startColumn, const char* callID) {
    runEntry("Call", text, lineOffsetArg, startColumn, callID, RunKind::Call);
}

void Zeph::callStyle(const char* text, int32_t lineOffsetArg, int32_t startColumn, const char* callID) {
    runEntry("callStyle", text, lineOffsetArg, startColumn, callID, RunKind::Style);
}

// Answers the length of the result's text, or 0 with *answer null when the run was refused, failed
// or gave undefined.
int32_t Zeph::callDebug(const char* text, const char* callID, const char16_t** answer) {
    if (answer) *answer = nullptr;
    RunState state;
    if (!beginRun("callDebug", text, callID, state)) return 0;
    lineOffset = -1;
    ZephTypeCompletion* completion = runText(text, 0, RunKind::Debug, state);
    // The console shows the value of what was typed, as text.
    ZephTypeString* string = nullptr;
    if (answer && completion && !exception && !errorFlag && completion->getKind() != cpThrow) {
        // Converted before endRun because ToString on an object can run script, which needs this
        // engine current. That script can fail as well, hence the second look at errorFlag.
        ZephValue value = completion->getValue();
        if (value && value->getType() != zeUndefined) {
            string = value->ToString();
            if (errorFlag) string = nullptr;
        }
    }
    ZephErrors::displayException(completion, true, true);
    endRun(state);
    // The lock carries the string through the collection. After gcUnlock nothing here holds it, so
    // the caller must use the text before a later collection.
    if (string) ZephControl::gcLock(string);
    ZephControl::collectAfterRun();
    // string is set only when answer was given, so the store below needs no null test of its own.
    if (!string) return 0;
    ZephControl::gcUnlock(string);
    *answer = string->getUnicode();
    return string->getLength();
}

// Common path of Call and callStyle. Problems are displayed before endRun, while the engine and
// call id of the run are still current.
void Zeph::runEntry(const char* name, const char* text, int32_t lineOffsetArg, int32_t startColumn, const char* callID,
                    RunKind kind) {
    RunState state;
    if (!beginRun(name, text, callID, state)) return;
    lineOffset = lineOffsetArg;
    ZephTypeCompletion* completion = runText(text, startColumn, kind, state);
    ZephErrors::displayException(completion, true, true);
    endRun(state);
    ZephControl::collectAfterRun();
}

// Runs the text and hands back its value as text. Undefined, a thrown value or an error leaves
// *result null and answers 0, so a caller can tell that there is nothing to show.
int32_t Zeph::resolveJavaScriptURL(const char* text, const char16_t** result, int32_t lineOffsetArg,
                                   int32_t startColumn, int32_t uaFlags) {
    *result = nullptr;
    RunState state;
    // No call id of its own: the current one stays.
    if (!beginRun("resolveJavaScriptURL", text, ZephControl::callid, state)) return 0;
    // Saved and marked for restoring before the global is overwritten, so that endRun puts the
    // caller's flags back whichever way the run ends.
    state.previousFlags = ZephControl::uaCallFlags;
    state.restoresFlags = true;
    ZephControl::uaCallFlags = uaFlags;
    lineOffset = lineOffsetArg;

    ZephTypeCompletion* completion = runText(text, startColumn, RunKind::URL, state);
    ZephTypeString* string = nullptr;
    if (exception || (completion && completion->getKind() == cpThrow)) {
        ZephErrors::displayException(completion, false, true);
    } else if (errorFlag || !completion) {
        ZephErrors::displayException(completion, true, true);
    } else {
        ZephValue value = completion->getValue();
        if (value && value->getType() != zeUndefined) {
            string = value->ToString();
            if (errorFlag) string = nullptr;
        }
        ZephErrors::displayException(completion, true, true);
    }
    endRun(state);

    if (!string) return 0;
    ZephControl::gcLock(string);
    ZephControl::collectAfterRun();
    ZephControl::gcUnlock(string);
    *result = string->getUnicode();
    return string->getLength();
}

// Calls the function held in a named property, with no arguments. The name also serves as
// beginRun's text, which is only tested for null; nothing is parsed. A property that is absent or
// can't be called is passed over silently.
void Zeph::invokeObjectHandler(ZephTypeObject* object, const char* name) {
    if (!object || !name) return;
    RunState state;
    if (!beginRun("invokeObjectHandler", name, nullptr, state)) return;
    auto* context = new ZephContext(this, globalObject, globalObject, prDontDelete);
    context->pushScope(globalObject);
    ZephContexts::pushContext(context);
    state.context = context;
    // runText isn't used here, so the time limit has to be started by hand.
    initTimeoutTime();
    // An error left from earlier would otherwise fail the isError test below and keep the handler
    // from being called.
    ZephErrors::resetError();
    ZephValue handler = object->getPropertyValue(name);
    if (!ZephErrors::isError() && handler && handler->getType() == zeObject && handler.asObject()->canCall()) {
        ZephList arguments(this);
        handler.asObject()->Call(&arguments, object, nullptr);
    }
    ZephTypeCompletion* completion = nullptr;
    ZephErrors::displayException(completion, true, true);
    ZephErrors::resetError();
    endRun(state);
    ZephControl::collectAfterRun();
}

// Sets aside the reading position, timing and current engine so another run can start inside this
// one: with runDepth at 0, beginRun accepts it. Must be paired with restoreCompleteState. The
// exception and error flags are not saved. The values are given by position, so their order must
// match the struct's members.
Zeph::CompleteState Zeph::saveCompleteState() {
    CompleteState state{lineOffset,
                        currentLine,
                        currentColumn,
                        tokenStartLine,
                        tokenStartColumn,
                        prevTokenStartLine,
                        prevTokenStartColumn,
                        statementCount,
                        runDepth,
                        startTime,
                        deadline,
                        ZephControl::activeDocument,
                        ZephControl::callid};
    runDepth = 0;
    return state;
}

void Zeph::restoreCompleteState(const CompleteState& state) {
    lineOffset = state.lineOffset;
    currentLine = state.currentLine;
    currentColumn = state.currentColumn;
    tokenStartLine = state.tokenStartLine;
    tokenStartColumn = state.tokenStartColumn;
    prevTokenStartLine = state.prevTokenStartLine;
    prevTokenStartColumn = state.prevTokenStartColumn;
    statementCount = state.statementCount;
    runDepth = state.runDepth;
    startTime = state.startTime;
    deadline = state.deadline;
    ZephControl::setActiveDocument(state.activeEngine);
    ZephControl::setCallID(state.callID);
}

// A window opened by another may close itself; one whose opener is the script null may do so only
// with a history length of at most 1. If nothing answers the message, length stays 0 and the
// answer is true.
bool Zeph::mayCloseItself() {
    if (!opener) return false;
    if (opener->getType() == zeObject) return true;
    int32_t length = 0;
    ZephInt32Message block{getDocumentID(), &length};
    BroadcastMessage(kZephMsgHistoryLength, &block);
    return length <= 1;
}

void Zeph::createVariableDeclaration(const char* name, int32_t attributes) {
    ZephContext* context = ZephContexts::context;
    if (!context || !name) return;
    ZephTypeObject* variables = context->getVariableObject();
    // A name already there keeps its value, so repeating `var x` doesn't reset x to undefined.
    if (variables->findProperty(name)) return;
    variables->Put(name, ZephGlobals::globalUndefined, attributes | context->getVariableAttribute(), false);
}

// Keeps exception and errorFlag in step: null clears both, and either way fatalFlag is dropped.
// The value is marked at once rather than left for gcProcess to reach.
void Zeph::setException(ZephValue value) {
    exception = value;
    if (value) value->gcMark();
    errorFlag = value != nullptr;
    fatalFlag = 0;
}

// Answers -1 until a document is attached, even though documentID is set from construction on.
int32_t Zeph::getDocumentID() const { return document ? documentID : -1; }

ZephValue Zeph::getDocument() const { return document ? static_cast<ZephValue>(document) : ZephGlobals::globalNull; }

ZephTypeObject* Zeph::getGlobalPredefObject() const {
    if (globalObject && globalObject->getPrototype()) return globalObject->getPrototype();
    return globalObject;
}

// Also restarts the limit when a slow script is allowed to go on. At tick 1000 with a limit of 10
// seconds the deadline is 1600. The cast comes before the multiplication, so a large limit can't
// overflow 32 bits.
void Zeph::initTimeoutTime() {
    startTime = TickCount64();
    deadline = startTime + uint64_t(timeoutSeconds) * kTicksPerSecond;
    statementCount = 0;
}

bool Zeph::isPastDeadline() const { return TickCount64() > deadline; }

namespace {

// The host's stop check is dearer than the clock: a few times a second is soon enough for a
// user who pressed the stop key.
constexpr uint64_t kTicksPerStopCheck = 6;
// Shared by all engines; starting at 0 lets the first check through.
uint64_t sNextStopCheck = 0;
// The user's stop seen by the check, for the running engine to act on.
bool sStopAsked = false;

}  // namespace

// False can also mean that it was too soon to ask: after a check at tick 100, ticks 101 to 105
// answer false without calling the host. The next real check overwrites sStopAsked, so a true
// answer should be followed by askToStop before then.
bool Zeph::isStopAsked() {
    if (!ZephControl::userStopCheck) return false;
    const uint64_t now = TickCount64();
    if (now < sNextStopCheck) return false;
    sNextStopCheck = now + kTicksPerStopCheck;
    sStopAsked = ZephControl::userStopCheck();
    return sStopAsked;
}

// True means the run must end, with runtime error 19 already raised. A stop by the user is
// consumed first and skips the slow script message; otherwise nothing happens until the deadline
// has passed.
bool Zeph::askToStop() {
    if (sStopAsked) {
        sStopAsked = false;
        ZephErrors::messageRuntimeError(19);
        return true;
    }
    if (!isPastDeadline()) return false;
    ZephSlowScriptMessage block{getDocumentID(), 1};
    BroadcastMessage(kZephMsgSlowScript, &block);
    ZephControl::gcRequested = true;
    if (block.stop) {
        ZephErrors::messageRuntimeError(19);
        return true;
    }
    // Going on grants a whole new time limit, so the message isn't sent again until that one has
    // run out.
    initTimeoutTime();
    return false;
}

// Marks what this engine keeps alive. The gcProcessed guard makes repeated calls in one collection
// cheap and ends cycles between engines; it has to be 0 again before the next collection.
void Zeph::gcProcess() {
    if (gcProcessed) return;
    gcProcessed = 1;
    gcReached = 1;
    if (globalObject) globalObject->gcMark();
    if (slotActivation) slotActivation->gcMark();
    if (opener) opener->gcMark();
    // Of the related engines only the global objects are marked here. One engine may fill several
    // of these places, or none, hence the null test.
    for (Zeph* around : {parentEngine, topEngine, contentEngine}) {
        if (around && around->globalObject) around->globalObject->gcMark();
    }
    if (document) document->gcMark();
    if (exception) exception->gcMark();
    for (ZephTypeObject* prototype : prototypes) {
        if (prototype) prototype->gcMark();
    }
    markTimeouts();
    // Lets receivers outside the engine mark the wrappers they hold for this document.
    ZephDocumentMessage block{getDocumentID()};
    BroadcastMessage(kZephMsgMarkWrappers, &block);
}
