#include "scripting/bridge/ScriptBridge.h"
#include "scripting/diagnostics/Console.h"
#include "zeph/ZephInspector.h"

#include "document/controller/Document.h"
#include "document/controller/DocumentServices.h"
#include "document/tree/Node.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/parser/DocumentParser.h"
#include "document/tree/parser/Parser.h"
#include "foundation/UnicodeText.h"
#include "foundation/cstringtools.h"
#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "platform/framework/LListener.h"
#include "platform/framework/LThread.h"
#include "platform/services/UserLocale.h"
#include "platform/toolbox/Resources.h"
#include "scripting/bridge/CallInMainThread.h"
#include "scripting/bridge/ScriptDOM.h"
#include "scripting/bridge/ScriptHTML.h"
#include "scripting/bridge/ScriptDialogs.h"
#include "scripting/bridge/ScriptEvents.h"
#include "scripting/bridge/ScriptHTTP.h"
#include "scripting/bridge/ScriptHelperGroup.h"
#include "scripting/bridge/ScriptProxyConfig.h"
#include "scripting/bridge/XMLHTTPRequest.h"
#include "scripting/bridge/ScriptState.h"
#include "scripting/bridge/ScriptWindow.h"
#include "scripting/java/ScriptJava.h"
#include "zeph/ZeEvaluator.h"
#include "zeph/Zeph.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobalFunction.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephHostProperties.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephMessages.h"
#include "zeph/ZephSourceText.h"
#include "zeph/ZephStringFunction.h"
#include "zeph/host/ZephCrossOrigin.h"
#include "zeph/host/ZephHostMessages.h"
#include "zeph/host/ZephHostWorld.h"

#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

int32_t ScriptBridge::sScriptBusy = 0;
bool ScriptBridge::sScriptAbort = false;

ScriptState::~ScriptState() {
    // A call of the page still waiting for the main thread is not made: its caller goes on.
    if (CallInMainThread* call = std::exchange(blockedCall, nullptr)) call->Abort();
    // The page's requests call no handler again; each deletes itself at its next idle pass.
    for (XMLHTTPRequest* request : std::exchange(requests, {})) request->Dispose();
    for (Document* made : std::exchange(madeDocuments, {})) Document::Delete(made);
}

ScriptState& StateOf(Document& document) {
    if (document.GetScriptState() == nullptr) document.SetScriptState(std::make_unique<ScriptState>());
    return *static_cast<ScriptState*>(document.GetScriptState());
}

namespace {

// Scripts written by scripts written by scripts: a chain this long is a page writing itself.
constexpr int32_t kMaxWrittenChain = 100;

bool HoldsScriptTag(const std::u16string& text) {
    static const char kTag[] = "<script";
    for (size_t i = 0; i + 7 <= text.size(); ++i) {
        size_t k = 0;
        while (k < 7 && text[i + k] < 128 && std::tolower(int(text[i + k])) == kTag[k]) ++k;
        if (k == 7) return true;
    }
    return false;
}

std::string UTF8(const char16_t* text, long length) {
    if (text == nullptr || length <= 0) return {};
    char* bytes = UnicodeText::UnicodeToUTF8(reinterpret_cast<const UniChar*>(text), length);
    std::string out = bytes != nullptr ? bytes : "";
    std::free(bytes);
    return out;
}

// An answer text in a buffer the engine will own.
char16_t* CopyForZeph(const std::u16string& text, int32_t& length) {
    length = 0;
    if (text.empty()) return nullptr;
    char16_t* units = ZephMemory::allocUnicode(int32_t(text.size()));
    if (units == nullptr) return nullptr;
    std::memcpy(units, text.data(), text.size() * sizeof(char16_t));
    length = int32_t(text.size());
    return units;
}

std::u16string FromUTF8(const std::string& text) {
    std::u16string out;
    if (text.empty()) return out;
    UniChar* units = UnicodeText::NewUniCharStringFromUTF8(text.c_str(), long(text.size()));
    if (units == nullptr) return out;
    for (const UniChar* p = units; *p; ++p) out.push_back(char16_t(*p));
    UnicodeText::FreeUniCharString(units);
    return out;
}

// The element of the page with the id, compared without regard to case; null when none.
Node* ElementWithID(Document& document, const std::u16string& id) {
    auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    if (document.GetRootNode() == nullptr) return nullptr;
    NodeIterator walk(document.GetRootNode(), nullptr);
    for (Node* node = walk.GetNext(); node != nullptr; node = walk.GetNext()) {
        if (!node->IsElement() || node->IsHelperNode()) continue;
        const UniChar* own = node->GetIDAttribute();
        if (own == nullptr) continue;
        const std::u16string_view text(reinterpret_cast<const char16_t*>(own));
        if (text.size() == id.size() && std::equal(text.begin(), text.end(), id.begin(),
                                                   [&](char16_t a, char16_t b) { return fold(a) == fold(b); }))
            return node;
    }
    return nullptr;
}

std::string HostOf(Document& document) {
    const char* host = document.GetDocumentURL().GetHost();
    return host != nullptr ? host : "";
}

// The run bracket: the document and the program know that a script runs.
class StScriptRun {
public:
    explicit StScriptRun(Document& document) : mDocument(document) {
        ScriptState& state = StateOf(document);
        ++state.nesting;
        document.SetScriptNesting(state.nesting);
        ++ScriptBridge::sScriptBusy;
    }
    ~StScriptRun() {
        --ScriptBridge::sScriptBusy;
        ScriptState& state = StateOf(mDocument);
        if (state.nesting > 0) --state.nesting;
        mDocument.SetScriptNesting(state.nesting);
    }
    StScriptRun(const StScriptRun&) = delete;
    StScriptRun& operator=(const StScriptRun&) = delete;

private:
    Document& mDocument;
};

// The application-wide group: questions any engine asks without a document (console output,
// then the helper group's resource texts, text conversion and case mapping).
bool ProcessGlobal(MessageT message, void* data) {
    switch (message) {
        case kZephMsgConsoleOutput: {
            const auto* block = static_cast<ZephConsoleOutputMessage*>(data);
            Console::Print(block->text);
            return true;
        }
        case kZephMsgConsoleSwitch:
            Console::sEnabled = static_cast<ZephConsoleSwitchMessage*>(data)->on != 0;
            return true;
        default:
            if (ProcessZephMessageHelper(message, data)) return true;
            return ScriptWindow::ProcessGlobal(message, data);
    }
}

class ScriptGlobalListener final : public LListener {
public:
    void ListenToMessage(MessageT message, void* data) override {
        if (message >= 80000 && data != nullptr) ProcessGlobal(message, data);
    }
};

ScriptBridge sBridge;
ScriptGlobalListener sGlobalListener;
bool sInstalled = false;
std::function<bool()> sStopCheck;

// The engine's question during a run. The page whose script is stopped runs none of its
// timers again either: a loop a timer restarts would come back at once.
bool UserAskedToStop() {
    if (!sStopCheck || !sStopCheck()) return false;
    Document* document = Document::FindDocumentWithID(ZephControl::getActiveDocumentID(-1));
    if (document != nullptr && document->IsAlive()) {
        StateOf(*document).abortRequested = true;
        document->StartIdling();
    }
    return true;
}

// The language code the engine's navigator reports, from the user's locale.
int32_t SystemLanguageCode() {
    const std::string code = UserLanguageCode();
    for (int32_t i = 0; i < 50; ++i) {
        if (ZephGlobals::languages[i] != nullptr && code == ZephGlobals::languages[i]) return i;
    }
    return -1;
}

void ReportError(Document& document, int32_t message, const ZephErrorMessage& block) {
    const std::string text = UTF8(block.message, block.messageLength);
    const bool warning = message == kZephMsgRuntimeError && block.kind != 0;
    std::string source = block.callID != nullptr ? block.callID : "";
    if (source.empty() && document.GetDocumentURL().GetURL() != nullptr) source = document.GetDocumentURL().GetURL();
    // The report goes to the page's error report (the error window and the toolbar's error
    // button); a copy goes to standard error for whoever runs the program from a terminal.
    std::fprintf(stderr, "tolm: script %s in %s, line %d: %s\n", warning ? "warning" : "error",
                 source.empty() ? "a page" : source.c_str(), int(block.startLine), text.c_str());
    if (!document.IsAlive()) return;
    document.AddError(document.GetDocumentID(), warning ? '2' : '1', short(block.startColumn), short(block.startLine),
                      0, 0, 0, text.c_str(), long(text.size()));
    if (DocumentView* view = document.GetBrowser())
        view->SetScriptError(message == kZephMsgRuntimeError, !warning, long(block.startColumn), long(block.startLine),
                             text, source, document.GetDocumentID());
}

// Text a script wrote: into the parse at the parser's position while the page is parsed,
// else into the write buffer that replaces the page when it is closed.
void ScriptWriteDocument(Document& document, const char16_t* text, long length, bool newline) {
    std::u16string piece;
    if (text != nullptr && length > 0) piece.assign(text, size_t(length));
    if (newline) piece.push_back(u'\n');
    if (HoldsScriptTag(piece)) StateOf(document).wroteScript = true;
    Parser* parser = document.GetParser();
    DocumentParser* thread = parser != nullptr ? parser->GetThread() : nullptr;
    if (document.IsParsing() && thread != nullptr && !thread->IsFinished()) {
        if (!piece.empty()) thread->AddData(reinterpret_cast<const UniChar*>(piece.data()), long(piece.size()));
        thread->ParseAddedData();
        return;
    }
    if (piece.empty()) return;
    ScriptState& state = StateOf(document);
    if (!state.writeOpen) {
        state.writeOpen = true;
        state.writeType = "text/html";
        state.written.clear();
    }
    state.written += piece;
    // Without an explicit close, the document is rebuilt once the script has ended.
    state.closePending = true;
    document.StartIdling();
}

void ScriptOpenDocument(Document& document, const char* type) {
    ScriptState& state = StateOf(document);
    if (state.writeOpen || document.IsParsing()) return;
    state.writeOpen = true;
    state.writeType = type != nullptr && *type != 0 ? type : "text/html";
    state.written.clear();
    if (DocumentView* view = document.GetBrowser()) view->RemoveDelayedURL();
}

// document.close, or the end of the run that wrote after the load: the page is replaced by
// what was written, under a new document id, and the window's world is rebuilt for it.
void ScriptCloseDocument(Document& document) {
    ScriptState& state = StateOf(document);
    state.closePending = false;
    if (!state.writeOpen || document.IsParsing()) return;
    state.writeOpen = false;
    const std::string type = std::move(state.writeType);
    const std::u16string text = std::move(state.written);
    document.LoadWrittenPage(type.c_str(), text);
}

// The gate before every group of a document: may the document whose script runs reach this
// one. No script running (the browser's own call) and the engines of no page (the inspector's,
// the proxy configuration's) pass; a script of a window whose page has gone reaches nothing.
bool CheckDomain(Document& document) {
    if (!Document::SameOriginCheckOn()) return true;
    const Zeph* engine = ZephControl::activeDocument;
    if (engine == nullptr || engine->kind != zkWindow) return true;
    const int32_t active = engine->getDocumentID();
    if (active == document.GetDocumentID()) return true;
    Document* caller = active != -1 ? Document::FindDocumentWithID(active) : nullptr;
    return caller != nullptr && Document::CheckSameOrigin(caller, &document);
}

// A script's modal dialog. While it is open the page counts as running a script (its events
// and timers wait) and plug-ins get no events; a stop asked for meanwhile drops the page's
// timers at its next pass. Off the main thread the dialog is shown by the main thread while
// the script waits. after runs on the script's side once the dialog has ended. The dialog is
// given the document only while it is open: the page may be closed meanwhile.
void ShowModal(Document& document, const std::function<void()>& dialog, const std::function<void()>& after = {}) {
    // The page's marks are taken back however the script's side leaves (also unwound when its
    // thread is deleted while the dialog is open).
    struct Shown {
        Document& document;
        explicit Shown(Document& d) : document(d) {
            ScriptState& state = StateOf(document);
            state.modalDialog = true;
            Document::sShowScriptAlert = true;
            ++state.nesting;
            document.SetScriptNesting(state.nesting);
            ScriptBridge::sScriptAbort = false;
        }
        ~Shown() {
            Document::sShowScriptAlert = false;
            // The page may have gone while the dialog was open.
            if (!document.IsAlive()) return;
            ScriptState& state = StateOf(document);
            if (state.nesting > 0) --state.nesting;
            document.SetScriptNesting(state.nesting);
            state.modalDialog = false;
            if (ScriptBridge::sScriptAbort) {
                state.abortRequested = true;
                document.StartIdling();
            }
        }
    } shown(document);
    if (LThread::InMainThread() || LThread::GetCurrentThread() == nullptr) {
        dialog();
    } else {
        // Not the document's request: closing the page does not cancel a dialog on the screen.
        CallInMainThread* request = new CallInMainThread(nullptr);
        request->Perform(dialog);
    }
    if (after) after();
}

bool ProcessDocumentGroup(Document& document, MessageT message, void* data) {
    switch (message) {
        case kZephMsgParseError:
        case kZephMsgRuntimeError:
            ReportError(document, int32_t(message), *static_cast<ZephErrorMessage*>(data));
            return true;
        case kZephMsgSlowScript: {
            auto answer = std::make_shared<ScriptDialogs::SlowScriptAnswer>(ScriptDialogs::SlowScriptAnswer::Stop);
            ShowModal(
                document, [&document, answer] { *answer = GetScriptDialogs().AskSlowScript(document); },
                [&] {
                    if (*answer == ScriptDialogs::SlowScriptAnswer::StopAll) {
                        ScriptBridge::sScriptAbort = true;
                        StateOf(document).stoppedByUser = true;
                    }
                });
            static_cast<ZephSlowScriptMessage*>(data)->stop =
                *answer == ScriptDialogs::SlowScriptAnswer::Continue ? 0 : 1;
            return true;
        }
        case kZephMsgAlert: {
            const auto* block = static_cast<ZephAlertMessage*>(data);
            std::u16string text;
            if (block->text != nullptr && block->length > 0) text.assign(block->text, size_t(block->length));
            ShowModal(document,
                      [&document, host = HostOf(document), text] { GetScriptDialogs().Alert(document, host, text); });
            return true;
        }
        case kZephMsgConfirm: {
            auto* block = static_cast<ZephConfirmMessage*>(data);
            std::u16string text;
            if (block->text != nullptr && block->length > 0) text.assign(block->text, size_t(block->length));
            auto chosen = std::make_shared<bool>(false);
            ShowModal(document, [&document, host = HostOf(document), text, chosen] {
                *chosen = GetScriptDialogs().Confirm(document, host, text);
            });
            block->answer = *chosen ? 1 : 0;
            return true;
        }
        case kZephMsgPrompt: {
            auto* block = static_cast<ZephPromptMessage*>(data);
            std::u16string message;
            std::u16string answer;
            if (block->message != nullptr && block->messageLength > 0)
                message.assign(block->message, size_t(block->messageLength));
            if (block->defaultText != nullptr && block->defaultLength > 0)
                answer.assign(block->defaultText, size_t(block->defaultLength));
            auto result = std::make_shared<std::optional<std::u16string>>();
            ShowModal(document, [&document, host = HostOf(document), message, answer, result] {
                *result = GetScriptDialogs().Prompt(document, host, message, answer);
            });
            block->confirmed = *result ? 1 : 0;
            if (*result) block->answer = CopyForZeph(**result, block->answerLength);
            return true;
        }
        case kZephMsgGetDomain: {
            auto* block = static_cast<ZephHostCharGet*>(data);
            const std::string& domain = document.GetSecurityDomain();
            if (char* text = ZephMemory::copyChar(domain)) block->text = text;
            return true;
        }
        case kZephMsgSetDomain:
            if (!document.SetSecurityDomain(static_cast<ZephHostCharSet*>(data)->text))
                ZephErrors::throwRuntimeError(25);
            return true;
        case kZephMsgCrossDocumentAccess: {
            auto* block = static_cast<ZephAccessMessage*>(data);
            block->allowed = Document::CheckSameOrigin(Document::FindDocumentWithID(block->callerDocumentID),
                                                       Document::FindDocumentWithID(block->targetDocumentID))
                                 ? 1
                                 : 0;
            return true;
        }
        case kZephMsgWrite: {
            const auto* block = static_cast<ZephWriteMessage*>(data);
            ScriptWriteDocument(document, block->text, block->length, block->newline != 0);
            return true;
        }
        case kZephMsgOpenDocument:
            ScriptOpenDocument(document, static_cast<ZephOpenDocumentMessage*>(data)->type);
            return true;
        case kZephMsgCloseDocument:
            // Inside a run the page is replaced once the run has ended, not under the running script.
            if (StateOf(document).nesting > 0) {
                StateOf(document).closePending = true;
                document.StartIdling();
            } else {
                ScriptCloseDocument(document);
            }
            return true;
        default: return false;
    }
}

}  // namespace

void ScriptBridge::Install(bool on) {
    if (on == sInstalled) return;
    sInstalled = on;
    if (on) {
        ZephGlobals::setSystemLanguageCode(SystemLanguageCode());
        ZeEvaluator::Install();
        ZephHostWorld::install();
        ScriptJava::Install(true);
        ZephControl::init(&sGlobalListener);
        ZephSecurity::activePolicies = Document::SameOriginCheckOn() ? 1 : 0;
        SetDocumentScripting(&sBridge);
        ScriptProxyConfig::Install(true);
        ZephControl::userStopCheck = &UserAskedToStop;
    } else {
        ZephControl::userStopCheck = nullptr;
        ScriptProxyConfig::Install(false);
        SetDocumentScripting(nullptr);
        CallInMainThread::DeleteFinished();
        ZephControl::shutdown();
        ZephWorld::setBrowserWorld(nullptr);
        ScriptJava::Install(false);
        sScriptBusy = 0;
    }
}

std::string ScriptBridge::UnicodeToZeph(const UniChar* text, long length) {
    if (text == nullptr) return {};
    if (length < 0) length = UnicodeText::UniCharStringLength(text);
    return ::UnicodeToZeph(reinterpret_cast<const char16_t*>(text), size_t(length), ZephSourceForm::kPage);
}

Zeph* ScriptBridge::OpenScriptWindow(Document& document, Zeph* parent, Zeph* top, Zeph* opener, long flags,
                                     long timeLimit) {
    ZephSecurity::activePolicies = Document::SameOriginCheckOn() ? 1 : 0;
    Zeph* engine = ZephControl::openWindow(int32_t(document.GetDocumentID()), parent, top, top, opener, uint32_t(flags),
                                           uint32_t(timeLimit));
    if (engine != nullptr) engine->AddListener(&document);
    return engine;
}

void ScriptBridge::ChangeWindowContents(Document& document, Zeph* engine, Zeph* parent, Zeph* top, long flags) {
    if (engine == nullptr) return;
    ZephControl::changeWindowContents(engine, int32_t(document.GetDocumentID()), parent, top, top, uint32_t(flags));
}

void ScriptBridge::CloseScriptWindow(Document& document, Zeph* engine) {
    if (engine == nullptr) return;
    engine->RemoveListener(&document);
    ZephControl::closeWindow(engine);
}

Zeph* ScriptBridge::OpenScriptXML(Document& document, long timeLimit) {
    Zeph* engine = ZephControl::openXML(int32_t(document.GetDocumentID()), uint32_t(timeLimit));
    if (engine != nullptr) engine->AddListener(&document);
    return engine;
}

void ScriptBridge::CloseScriptXML(Document& document, Zeph* engine) {
    if (engine == nullptr) return;
    // Its wrappers may still be held by a window: they answer nothing from now on, and
    // forget no node when they go.
    engine->RemoveListener(&document);
    engine->closing = 1;
}

bool ScriptBridge::ProcessZephMessage(Document& document, MessageT message, void* data) {
    if (message < 80000 || data == nullptr) return false;
    if (ProcessGlobal(message, data)) return true;
    const long id = *static_cast<const int32_t*>(data);
    if (id != -1 && id != document.GetDocumentID()) {
        Document* addressed = Document::FindDocumentWithID(id);
        if (addressed != nullptr && addressed != &document) return ProcessZephMessage(*addressed, message, data);
    }
    switch (message) {
        case kZephMsgMarkWrappers:
            ScriptDOM::MarkWrappers(document);
            ScriptHTTP::MarkRequests(document);
            return true;
        case kZephMsgEngineDeleted: return true;
        default: break;
    }
    // One gate for every group: a script of another origin is answered only what the
    // cross-origin table gives it (and the question whether it may reach a page), checked as
    // each message comes, so a function taken while the page was of its origin asks again.
    if (!CheckDomain(document) && !ZephCrossOrigin::isOpenMessage(int32_t(message)) &&
        message != kZephMsgCrossDocumentAccess)
        return false;
    if (ScriptWindow::ProcessMessage(document, message, data)) return true;
    if (ScriptJava::ProcessMessage(document, message, data)) return true;
    if (ScriptHTTP::ProcessMessage(document, message, data)) return true;
    if (ScriptDOM::ProcessMessage(document, message, data)) return true;
    if (ScriptHTML::ProcessMessage(document, message, data)) return true;
    return ProcessDocumentGroup(document, message, data);
}

void ScriptBridge::AddJavaScript(Document& document, const UniChar* text, long length, long, long line, uint8_t kind,
                                 const char* source, const UniChar* forValue, const UniChar* event) {
    Zeph* engine = document.GetEngine();
    if (engine == nullptr || text == nullptr || length == 0) return;
    ScriptState& state = StateOf(document);
    if (state.stoppedByUser) return;
    // A script for one element's event becomes its handler once the parse has ended.
    if (forValue != nullptr && event != nullptr) {
        state.forEventScripts.push_back({std::u16string(reinterpret_cast<const char16_t*>(text), size_t(length)),
                                         reinterpret_cast<const char16_t*>(forValue),
                                         reinterpret_cast<const char16_t*>(event), line});
        return;
    }
    const int32_t chain = state.wroteScript ? state.writtenChain + 1 : 0;
    state.wroteScript = false;
    state.writtenChain = chain;
    if (chain > kMaxWrittenChain) {
        state.writtenChain = 0;
        const std::string text = "A script written by scripts " + std::to_string(kMaxWrittenChain) +
                                 " deep is not run: the page writes itself without end.";
        std::fprintf(stderr, "tolm: script error in %s: %s\n",
                     document.GetDocumentURL().GetURL() != nullptr ? document.GetDocumentURL().GetURL() : "a page",
                     text.c_str());
        document.AddError(document.GetDocumentID(), '1', 0, short(line), 0, 0, 0, text.c_str(), long(text.size()));
        return;
    }
    // A script file that came while a script of the page runs (one that inserted its element,
    // as script loaders do) cannot run inside it: it runs as soon as that one has ended.
    if (source != nullptr && kind == 0 && engine->runDepth > 0) {
        state.afterRun.push_back([this, &document, copy = std::u16string(reinterpret_cast<const char16_t*>(text),
                                                                   size_t(length)),
                                  line, file = std::string(source)] {
            AddJavaScript(document, reinterpret_cast<const UniChar*>(copy.data()), long(copy.size()), 0, line, 0,
                          file.c_str(), nullptr, nullptr);
        });
        document.StartIdling();
        return;
    }
    const std::string script = UnicodeToZeph(text, length);
    if (script.empty()) return;
    StScriptRun run(document);
    if (CallInMainThread::NeedsMainThread(document)) {
        CallInMainThread* request = new CallInMainThread(&document);
        if (kind == 1)
            request->CallStyle(engine, script.c_str(), int32_t(line), source);
        else
            request->Call(engine, script.c_str(), int32_t(line), source);
    } else if (kind == 1) {
        engine->callStyle(script.c_str(), int32_t(line), 0, source);
    } else {
        engine->Call(script.c_str(), int32_t(line), 0, source);
    }
}

void ScriptBridge::ParseFinished(Document& document) {
    Zeph* engine = document.GetEngine();
    if (engine == nullptr || document.GetScriptState() == nullptr) return;
    std::vector<ScriptState::ForEventScript> scripts = std::move(StateOf(document).forEventScripts);
    StateOf(document).forEventScripts.clear();
    for (const ScriptState::ForEventScript& script : scripts) {
        if (StateOf(document).stoppedByUser) return;
        // The handler's name is the event text's letters and digits: "onload()" names onload.
        std::string name;
        for (const char16_t c : script.event) {
            if (c < 128 && std::isalnum(int(c)) && name.size() < 120) name.push_back(char(c));
        }
        if (name.empty()) continue;
        // An element of that id takes the handler as its own; else a script for the window
        // defines the window's.
        const auto* text = reinterpret_cast<const UniChar*>(script.text.c_str());
        if (Node* element = ElementWithID(document, script.forValue)) {
            ScriptEvents::DefineEventHandlerByName(document, element, name.c_str(), text, long(script.text.size()));
            continue;
        }
        const std::string forValue = UTF8(script.forValue.c_str(), long(script.forValue.size()));
        if (forValue.size() != 6 || strnicmp(forValue.c_str(), "window", 6) != 0) continue;
        const std::string zephText = UnicodeToZeph(text, long(script.text.size()));
        if (CallInMainThread::NeedsMainThread(document))
            (new CallInMainThread(&document))->DefineWindowHandler(engine, name.c_str(), zephText.c_str());
        else
            engine->defineWindowHandler(name.c_str(), zephText.c_str(), -1, 0);
    }
    if (document.IsAlive() && document.GetScriptState() != nullptr && !document.IsParsing() &&
        std::exchange(StateOf(document).readyStatePending, false))
        InvokeDocumentHandler(document, "onreadystatechange");
}

void ScriptBridge::InvokeDocumentHandler(Document& document, const char* name) {
    Zeph* engine = document.GetEngine();
    if (engine == nullptr || name == nullptr || document.GetScriptPrefs().mRunScripts == 0) return;
    // Inside a run of the page (its tree rebuilt by its own script) the engine would refuse it.
    if (StateOf(document).stoppedByUser || StateOf(document).nesting > 0) return;
    // While the page is parsed its scripts have not all run (nor set their handlers): the
    // handler runs once the parse has ended.
    if (document.IsParsing()) {
        StateOf(document).readyStatePending = true;
        return;
    }
    // No run bracket: the engine counts the run itself.
    if (CallInMainThread::NeedsMainThread(document))
        (new CallInMainThread(&document))->InvokeDocumentHandler(engine, name);
    else
        engine->invokeDocumentHandler(name, false);
}

long ScriptBridge::CallEventHandler(Document& document, Node* target, int16_t eventID, const EventRecord* event,
                                    bool bubble, Node* related, bool force, bool drainFirst) {
    return ScriptEvents::CallEventHandler(document, target, eventID, event, bubble, related, force, drainFirst);
}

void ScriptBridge::CallEventHandlerThen(Document& document, Node* target, int16_t eventID, const EventRecord* event,
                                        std::function<void(long)> defaultAction) {
    const long answer =
        ScriptEvents::CallEventHandler(document, target, eventID, event, true, nullptr, false, false, &defaultAction);
    // Null when the event waits in the queue, which now holds the action.
    if (defaultAction) defaultAction(answer);
}

void ScriptBridge::ScriptElementLoaded(Document& document, Node* script, bool failed) {
    ScriptEvents::ScriptElementLoaded(document, script, failed);
}

void ScriptBridge::CallWindowEventHandler(Document& document, int16_t eventID, int32_t detail) {
    ScriptEvents::CallWindowEventHandler(document, eventID, detail);
}

bool ScriptBridge::HasWindowEventHandler(Document& document, int16_t eventID) {
    return ScriptEvents::HasWindowEventHandler(document, eventID);
}

bool ScriptBridge::DefineEventHandler(Document& document, Node* node, int16_t eventID, const UniChar* text,
                                      long length) {
    return ScriptEvents::DefineEventHandler(document, node, eventID, text, length, false);
}

void ScriptBridge::ResolveJavaScriptURL(Document& document, const char* script, std::u16string& result,
                                        bool fromPageView) {
    result.clear();
    Zeph* engine = document.GetEngine();
    if (engine == nullptr || script == nullptr || document.GetScriptPrefs().mRunScripts == 0) return;
    if (StateOf(document).stoppedByUser) return;
    // The text comes %-decoded from the URL, in UTF-8.
    const std::u16string decoded = FromUTF8(script);
    const std::string text = UnicodeToZeph(reinterpret_cast<const UniChar*>(decoded.c_str()), long(decoded.size()));
    if (text.empty()) return;
    StateOf(document).scriptURLPending = true;
    {
        StScriptRun run(document);
        const char16_t* units = nullptr;
        int32_t length = 0;
        const int32_t userAction = fromPageView ? 0 : StScriptUserAction::FlagsOf(document);
        if (CallInMainThread::NeedsMainThread(document))
            length = (new CallInMainThread(&document))->ResolveJavaScriptURL(engine, text.c_str(), &units, userAction);
        else
            length = engine->resolveJavaScriptURL(text.c_str(), &units, -1, 0, userAction);
        // A script that sent the page elsewhere shows nothing of its own.
        if (units != nullptr && length > 0 && document.IsAlive() && StateOf(document).scriptURLPending)
            result.assign(units, size_t(length));
    }
    if (!document.IsAlive()) return;
    StateOf(document).scriptURLPending = false;
    if (StateOf(document).closePending) ScriptCloseDocument(document);
}

void ScriptBridge::ScriptDebugCall(Document& document, const char* script, std::u16string& result) {
    result.clear();
    Zeph* engine = document.GetEngine();
    if (engine == nullptr || script == nullptr || document.GetScriptPrefs().mRunScripts == 0) return;
    const std::u16string decoded = FromUTF8(script);
    const std::string text = UnicodeToZeph(reinterpret_cast<const UniChar*>(decoded.c_str()), long(decoded.size()));
    if (text.empty()) return;
    StScriptRun run(document);
    if (CallInMainThread::NeedsMainThread(document)) {
        // Carried to the main thread, the run gives no answer back.
        (new CallInMainThread(&document))->CallDebug(engine, text.c_str());
        return;
    }
    const char16_t* units = nullptr;
    const int32_t length = engine->callDebug(text.c_str(), nullptr, &units);
    if (units != nullptr && length > 0 && document.IsAlive()) result.assign(units, size_t(length));
}

bool ScriptBridge::ResolveZephURL(const char* text, std::u16string& result) {
    return ZephInspector::resolveZephURL(text, result);
}

bool ScriptBridge::RunsScriptForNobody(Document&) { return sScriptBusy > 0 && (ZephControl::uaCallFlags & 1) == 0; }

void ScriptBridge::ScriptURLMovedPage(Document& document) {
    if (document.GetScriptState() != nullptr) StateOf(document).scriptURLPending = false;
}

void ScriptBridge::SetMainThreadScriptCalls(Document& document, bool on) { StateOf(document).mainThreadCalls = on; }

void ScriptBridge::SetStopCheck(std::function<bool()> check) { sStopCheck = std::move(check); }

void ScriptBridge::AbortScriptExecution() {
    sScriptAbort = true;
    // While a script's dialog is open its end stops that page's scripts; otherwise every page
    // stops now: its timers are dropped at its next pass (a page whose scripts keep themselves
    // going by timers is what the user can stop with the key).
    if (Document::sShowScriptAlert) return;
    for (Document* document : Document::LiveDocuments()) {
        if (!document->IsAlive() || document->GetScriptState() == nullptr) continue;
        StateOf(*document).abortRequested = true;
        document->StartIdling();
    }
}

void ScriptBridge::PageRemoved(Document& document) {
    // A new page runs scripts again; a run of the old one still in progress keeps its count.
    const int16_t nesting = document.GetScriptState() != nullptr ? StateOf(document).nesting : 0;
    const bool mainThreadCalls = document.GetScriptState() != nullptr && StateOf(document).mainThreadCalls;
    auto fresh = std::make_unique<ScriptState>();
    fresh->nesting = nesting;
    fresh->mainThreadCalls = mainThreadCalls;
    document.SetScriptState(std::move(fresh));
}

void ScriptBridge::RunScriptTimer(Document& document, uint32_t id) {
    Zeph* engine = document.GetEngine();
    if (engine == nullptr || StateOf(document).stoppedByUser) return;
    {
        StScriptRun run(document);
        StScriptUserAction noUser(document, false);
        if (CallInMainThread::NeedsMainThread(document))
            (new CallInMainThread(&document))->CallTimeout(engine, id);
        else
            engine->callTimeout(id);
    }
    if (StateOf(document).closePending) ScriptCloseDocument(document);
}

bool ScriptBridge::SpendTime(Document& document) {
    if (document.GetScriptState() == nullptr) return false;
    ScriptState& state = StateOf(document);
    if (state.abortRequested) {
        // The user stopped the page's scripts: what is left of its runs is forgotten, and no
        // timer of the page fires again (nor keeps the program awake).
        state.abortRequested = false;
        state.afterRun.clear();
        state.nesting = 0;
        document.SetScriptNesting(0);
        document.ClearScriptTimers();
        if (Zeph* engine = document.GetEngine()) engine->deleteTimeouts();
    }
    // What waited for the scripts that ran, then the events that arrived meanwhile.
    // The work waiting when the pass begins, in order; what it queues again waits for the next.
    bool delivered = false;
    if (!state.afterRun.empty() && document.GetEngine() != nullptr && document.GetEngine()->runDepth == 0 &&
        ScriptBridge::sScriptBusy == 0) {
        std::vector<std::function<void()>> waiting = std::move(state.afterRun);
        state.afterRun.clear();
        for (size_t i = 0; i < waiting.size(); ++i) {
            if (!document.IsAlive() || document.GetScriptState() == nullptr) return true;
            // A script that left a dialog open or another run in the way: the rest waits.
            if (document.GetEngine() == nullptr) return true;
            if (ScriptBridge::sScriptBusy != 0 || document.GetEngine()->runDepth != 0) {
                ScriptState& now = StateOf(document);
                now.afterRun.insert(now.afterRun.begin(), std::make_move_iterator(waiting.begin() + long(i)),
                                    std::make_move_iterator(waiting.end()));
                break;
            }
            waiting[i]();
            delivered = true;
        }
    }
    if (!document.IsAlive() || document.GetScriptState() == nullptr) return delivered;
    delivered = ScriptEvents::CallDelayedScriptEvents(document) || delivered;
    if (!document.IsAlive() || document.GetScriptState() == nullptr) return delivered;
    delivered = ScriptEvents::CallDelayedWindowEvents(document) || delivered;
    if (!document.IsAlive() || document.GetScriptState() == nullptr) return delivered;
    ScriptState& after = StateOf(document);
    if (!after.closePending || after.nesting != 0) return delivered || !after.eventQueue.empty();
    ScriptCloseDocument(document);
    return true;
}

StScriptUserAction::StScriptUserAction(Document& document, bool userAction)
    : mDocument(document), mPrevious(StateOf(document).userAction) {
    StateOf(document).userAction = userAction ? 1 : 0;
}

StScriptUserAction::~StScriptUserAction() {
    // The page may have gone (or been replaced) meanwhile: only a live one takes the mark back.
    if (mDocument.IsAlive() && mDocument.GetScriptState() != nullptr) StateOf(mDocument).userAction = mPrevious;
}

int32_t StScriptUserAction::FlagsOf(Document& document) {
    return document.GetScriptState() == nullptr || StateOf(document).userAction != 0 ? 1 : 0;
}
