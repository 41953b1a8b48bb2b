#pragma once

// One script engine instance: one per document window, per XML document, per proxy
// auto-config script, for the inspector pages, and one hidden engine for the shared constants.
// An engine is a broadcaster: its listeners (normally the document that made it) answer the
// numbered messages it sends (zeph/ZephMessages.h).
//
// Engines are owned by the collector: a window engine is a root until its window closes, and
// is deleted by the first collection that no longer reaches it.

#include "platform/framework/LBroadcaster.h"
#include "zeph/ZephValue.h"

#include <array>
#include <cstddef>
#include <cstdint>

class ZephEvent;
struct ZephEventData;
struct JNIEnv_;
class _jobject;
struct ZephScopeRecord;

// Engine kinds.
enum ZephKind : int32_t {
    zkWindow = 0,  // document window or XML document
    zkProxy = 1,   // proxy auto-config
    zkInspector = 2,
    zkShared = 3,  // the hidden shared-constants engine
};

// Prototype slots (0-based) whose role the core relies on; the world construction fills all.
enum ZephPrototypeSlot : int32_t {
    kProtoObject = 0,
    kProtoFunction = 1,
    kProtoBoolean = 2,
    kProtoNumber = 3,
    kProtoString = 4,
    kProtoArray = 5,
    kProtoDate = 6,
    kProtoRegExp = 7,
    kProtoClosure = 8,
    kProtoError = 86,
    kProtoEvalError = 87,
    kProtoRangeError = 88,
    kProtoReferenceError = 89,
    kProtoSyntaxError = 90,
    kProtoTypeError = 91,
    kProtoURIError = 92,
    kPrototypeSlotCount = 93,
};

struct ZephTimeout;
class ZephList;

class Zeph : public LBroadcaster {
public:
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block, std::size_t size) noexcept;

    // Window constructor. With windowPrototype the global object gets a prototype that holds
    // the predefined names; createGlobals builds the global property set.
    Zeph(int32_t documentID, uint32_t timeoutSeconds, Zeph* parent, Zeph* top, Zeph* content, Zeph* opener,
         bool windowPrototype, uint32_t compatFlags, bool createGlobals);
    // XML document constructor: never a collection root.
    Zeph(int32_t documentID, uint32_t timeoutSeconds);
    ~Zeph() override;
    Zeph(const Zeph&) = delete;
    Zeph& operator=(const Zeph&) = delete;

    // Entry points. Each is refused with warning 3 while this engine already runs.
    void Call(const char* text, int32_t lineOffset, int32_t startColumn, const char* callID);
    void callStyle(const char* text, int32_t lineOffset, int32_t startColumn, const char* callID);
    // Console input: a fresh activation object is the innermost scope and the variable object,
    // so what it declares stays out of the global object. With answer, the value's text is
    // given as resolveJavaScriptURL gives it (its count is answered).
    int32_t callDebug(const char* text, const char* callID, const char16_t** answer = nullptr);
    // The result's characters belong to a string of this engine, valid until the next
    // collection; answers their count (0 and no text for undefined, no value or an error).
    int32_t resolveJavaScriptURL(const char* text, const char16_t** result, int32_t lineOffset, int32_t startColumn,
                                 int32_t uaFlags);
    // A window-level event handler from an ON... attribute of the page's body or frameset (or a
    // script element for the window): a function of one parameter, "event", with the text as
    // its body, stored on the global object under the handler name. Nothing for a null name or
    // text.
    void defineWindowHandler(const char* name, const char* text, int32_t line, int32_t column);
    // Calls the function stored under name on object (a handler property a page's script set,
    // as onload of a request), with object as this and no arguments, as a run of its own that
    // reports an uncaught exception. Nothing when the property holds no function; refused
    // with warning 3 while this engine already runs.
    void invokeObjectHandler(ZephTypeObject* object, const char* name);

    // Events (zeph/host/ZephEventDispatch.cpp). The browser dispatches one event as: ask
    // hasEventHandler on the target and its ancestors (and the document); beginEvent makes the
    // Event and opens the run; captureEventOnDocument and captureEvent from the outermost
    // ancestor down; bubbleEvent on the target and up, then bubbleEventOnDocument, while no
    // handler stopped the propagation; endEvent. Handler names are the lower-case ON... names
    // ("onclick"); uaFlags bit 1 marks a user's own mouse action while the handlers run.
    // An ON... attribute's handler: a function of event with the text as body, whose scope is
    // the element, its ancestors from the nearest, the document and the window; scope lists
    // the nodes outermost first and ends with the target.
    void defineEventHandler(ZephTypeObject* target, const char* name, const char* text, int32_t line, int32_t column,
                            const ZephScopeRecord* scope, int32_t count);
    // Bits: 1 a handler or bubbling listeners, 2 capturing listeners; 0 while a script runs.
    int32_t hasEventHandler(ZephTypeObject* target, const char* name, bool listenersOnly);
    int32_t hasEventHandlerForDocument(const char* name, bool listenersOnly);
    // Null while a script of this engine runs.
    ZephEvent* beginEvent(ZephTypeObject* target, const char* name, const ZephEventData* data);
    void captureEventOnDocument(const char* name, ZephEvent* event, int32_t uaFlags);
    void captureEvent(ZephTypeObject* target, const char* name, ZephEvent* event, int32_t uaFlags);
    // 4 nothing decided (no handler, or it threw), 2 no verdict, 1 / 0 the verdict (the
    // Event's returnValue before the handler's return value). Listeners never decide.
    int32_t bubbleEvent(ZephTypeObject* target, const char* name, ZephEvent* event, int32_t uaFlags,
                        bool listenersOnly);
    int32_t bubbleEventOnDocument(const char* name, ZephEvent* event, int32_t uaFlags, bool listenersOnly);
    void endEvent(ZephEvent* event);
    // Events of the document object (no data) and of other objects; a window event is an
    // object event of the global object. The handler runs with this = the window.
    void invokeDocumentHandler(const char* name, bool listenersOnly);
    void invokeObjectHandler(ZephTypeObject* target, const char* name, const ZephEventData* data);
    void invokeWindowHandler(const char* name, const ZephEventData* data);
    // A new Event, also the window's event; null after an error.
    ZephEvent* createEventObject(const char* name, ZephTypeObject* target, const ZephEventData* data);

    // What a host function that lets the browser run scripts of this engine (document.write
    // of a script element) keeps of the run around it: the positions, the run-time clock, the
    // active engine and call id, and the nesting, which is set to 0 so the nested run is let in.
    struct CompleteState {
        int32_t lineOffset, currentLine, currentColumn, tokenStartLine, tokenStartColumn;
        int32_t prevTokenStartLine, prevTokenStartColumn, statementCount, runDepth;
        uint64_t startTime, deadline;
        Zeph* activeEngine;
        const char* callID;
    };
    CompleteState saveCompleteState();
    void restoreCompleteState(const CompleteState& state);

    // Script timers (setTimeout, setInterval). The engine keeps the records; the browser keeps
    // the clock: 80023 tells it a timer exists and how often it is due, callTimeout is its
    // call when the timer is due, 80024 tells it to forget the timer. Ids come from one
    // program-wide counter and are never reused.
    // Text form: the record takes the code text (from ZephMemory::allocChar) over.
    uint32_t defineTimeout(char* code, uint32_t milliseconds, int32_t line, int32_t column, const char* callID,
                           bool repeat);
    // Function form: the record takes the argument list (may be null) over.
    uint32_t defineTimeout(ZephTypeObject* function, uint32_t milliseconds, ZephList* arguments, bool repeat);
    // Deletes the record (unless browserOnly) and always sends 80024.
    void clearTimeout(uint32_t id, bool browserOnly);
    void callTimeout(uint32_t id);
    // Every record goes without messages: the engine ends or its window gets a new page.
    void deleteTimeouts();
    int32_t countTimeouts() const;
    void markTimeouts();
    static uint32_t nextTimeoutID;

    // The Java bridge (scripting/java). The engine asks its document for Java (80100) on first
    // use; without it runtime error 35 is raised and null answered. The answer is the calling
    // thread's own environment: scripts run on more than one thread.
    JNIEnv_* getJNIEnv();
    // Tells the document (80101) and forgets the environment.
    void releaseJNIEnv();
    // Global references held by the bridge's objects, counted: when the last goes, the
    // environment is given back, and the next use asks for it again.
    _jobject* newJavaRef(_jobject* object);
    void deleteJavaRef(_jobject* reference);
    bool hasJNIEnv() const { return jniEnv != nullptr; }

    bool mayCloseItself();
    void createVariableDeclaration(const char* name, int32_t attributes);
    void setException(ZephValue value);

    int32_t getDocumentID() const;
    ZephValue getDocument() const;
    ZephTypeObject* getGlobalPredefObject() const;

    // The run-time clock of this engine.
    void setTimeoutSeconds(uint32_t seconds) { timeoutSeconds = seconds; }
    void initTimeoutTime();
    // The clock is read once in this many counts (the evaluator counts each turn of a loop, each
    // call and each statement of a program); reading it is far dearer than counting.
    static constexpr int32_t kStatementsPerClockCheck = 5000;
    bool isTimeout() {
        if (++statementCount <= kStatementsPerClockCheck) return false;
        statementCount = 0;
        return isPastDeadline() || isStopAsked();
    }
    // Stops the run when the user asked to (the host's stop check), else asks the user (80004)
    // once the limit has passed; true when the run must stop. Every loop turn asks, so the
    // count stays inline.
    bool checkTimeout() { return isTimeout() && askToStop(); }
    // The same, reading the clock at once: for built-ins that count their own steps in
    // thousands, where the statement count would read it only every few million.
    bool checkTimeoutNow() {
        statementCount = 0;
        return (isPastDeadline() || isStopAsked()) && askToStop();
    }

private:
    bool isPastDeadline() const;
    // Whether the user asked to stop: the host is asked at most every few ticks, whichever
    // engine runs.
    static bool isStopAsked();
    bool askToStop();

public:
    // The collector's marking of this engine's own roots.
    void gcProcess();

    // The evaluator: the checking pass (execute false) parses the text, reports syntax errors
    // and hoists declarations; the executing pass runs it. Answers the completion of the run
    // (null after a failure).
    ZephTypeCompletion* Parse(const char* text, int32_t startColumn, bool execute);

    // Entry-point runs in progress over all engines; the collector waits for 0.
    static int32_t anyActive;
    // Those of them that the calling cooperative thread holds (a run nested in a run counts
    // twice); fewer than anyActive means another thread holds a suspended run.
    static thread_local int32_t activeOnThisThread;

    // Fields, in the roles the rest of the engine reads them.
    ZephTimeout* timeouts = nullptr;  // newest script timer record first (zeph/ZephTimeout.cpp)
    Zeph* prevEngine = nullptr;
    Zeph* nextEngine = nullptr;
    ZephTypeObject* globalObject = nullptr;
    // The activation object every call of a slotted function shows while its locals are in
    // slots: it is always empty (a call that needs a real one makes its own).
    ZephTypeObject* slotActivation = nullptr;
    ZephValue opener = nullptr;
    // The windows around this one: those of the frame's parent and top page, and of the
    // content page; null for a top-level window (it is all three itself).
    Zeph* parentEngine = nullptr;
    Zeph* topEngine = nullptr;
    Zeph* contentEngine = nullptr;
    ZephTypeObject* document = nullptr;
    std::array<ZephTypeObject*, kPrototypeSlotCount> prototypes{};
    ZephValue exception = nullptr;
    char* tokenText = nullptr;
    int32_t tokenKind = 0;
    int32_t tokenCode = 0;
    uint32_t compatFlags = 0;
    int32_t tokenTextSize = 0;
    int32_t tokenStringLength = 0;
    int32_t tokenFlagsOffset = 0;
    uint8_t errorFlag = 0;
    uint8_t fatalFlag = 0;
    uint8_t newlineBefore = 0;
    uint8_t closing = 0;
    uint8_t gcRoot = 0;
    uint8_t gcReached = 0;
    uint8_t gcProcessed = 0;
    int32_t lineOffset = -1;
    int32_t currentLine = 0;
    int32_t currentColumn = 0;
    int32_t tokenStartLine = 0;
    int32_t tokenStartColumn = 0;
    int32_t prevTokenStartLine = 0;
    int32_t prevTokenStartColumn = 0;
    uint64_t startTime = 0;  // in ticks of TickCount64 (kTicksPerSecond to a second)
    uint64_t deadline = 0;
    int32_t statementCount = 0;
    int32_t kind = zkWindow;
    int32_t documentID = -1;
    JNIEnv_* jniEnv = nullptr;  // the environment the document answered; set while connected
    int32_t javaHostWord = 0;   // the document's word, handed back with 80101
    int32_t javaRefCount = 0;   // global references the bridge's objects hold
    int32_t runDepth = 0;
    uint32_t timeoutSeconds = 15;  // this engine's run-time limit

private:
    enum class RunKind { Call, Style, Debug, URL };
    // A run of an entry point, from beginRun to endRun. It ends when it goes out of scope, also
    // when the cooperative thread it runs on is deleted while suspended inside it: the collector,
    // which waits for every run to end, is not kept off by a run that can never end.
    struct RunState {
        Zeph* engine = nullptr;          // set while the run is in progress
        ZephContext* context = nullptr;  // the context the run pushed
        Zeph* previousEngine = nullptr;
        const char* previousCallID = nullptr;
        int32_t previousFlags = 0;
        bool restoresFlags = false;

        RunState() = default;
        RunState(const RunState&) = delete;
        RunState& operator=(const RunState&) = delete;
        ~RunState() {
            if (engine) engine->endRun(*this);
        }
    };

    void initFields(int32_t id, uint32_t limitSeconds);
    void buildGlobalObject(bool windowPrototype);
    bool beginRun(const char* name, const char* text, const char* callID, RunState& state);
    void endRun(RunState& state);
    ZephTypeCompletion* runText(const char* text, int32_t startColumn, RunKind kind, RunState& state);
    // Call and callStyle: a run of text that reports its uncaught exception.
    void runEntry(const char* name, const char* text, int32_t lineOffset, int32_t startColumn, const char* callID,
                  RunKind kind);
};
