#include "scripting/bridge/ScriptBridge.h"

#include "document/controller/Document.h"
#include "document/controller/DocumentServices.h"
#include "document/tree/parser/DocumentParser.h"
#include "document/tree/parser/Parser.h"
#include "foundation/UnicodeText.h"
#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "platform/framework/LListener.h"
#include "platform/toolbox/Resources.h"
#include "scripting/bridge/ScriptDOM.h"
#include "scripting/bridge/ScriptDialogs.h"
#include "zeph/ZeEvaluator.h"
#include "zeph/Zeph.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobalFunction.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephMessages.h"
#include "zeph/ZephStringFunction.h"
#include "zeph/host/ZephHostMessages.h"
#include "zeph/host/ZephHostWorld.h"

#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <memory>

int32_t ScriptBridge::sScriptBusy = 0;

namespace {

// What the bridge keeps for one document.
struct ScriptState final : DocumentScriptState {
    int16_t nesting = 0;          // runs of this document in progress
    bool stoppedByUser = false;   // the slow-script question's "stop all": nothing runs until a new page
    bool closePending = false;    // text was written after the load: the document is rebuilt from it
    bool writeOpen = false;       // a write buffer exists (document.open, or a write after the load)
    std::string writeType;        // its MIME type
    std::u16string written;       // everything written to it
    // A page that writes a script that writes a script... without end would never finish its
    // parse: scripts that each follow a script written by the one before are counted.
    bool wroteScript = false;     // the last run wrote a script element
    int32_t writtenChain = 0;
};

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

ScriptState& StateOf(Document& document) {
    if (document.GetScriptState() == nullptr) document.SetScriptState(std::make_unique<ScriptState>());
    return *static_cast<ScriptState*>(document.GetScriptState());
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

// The application-wide group: questions any engine asks without a document (resource texts,
// text conversion, case mapping, console output).
bool ProcessGlobal(MessageT message, void* data) {
    switch (message) {
    case kZephMsgConsoleOutput: {
        const auto* block = static_cast<ZephConsoleOutputMessage*>(data);
        // No console window: the output goes where a console program's would.
        if (block->text != nullptr) std::fputs(block->text, stderr);
        return true;
    }
    case kZephMsgConsoleSwitch:
        return true;
    case kZephMsgUpperCaseUnit:
    case kZephMsgLowerCaseUnit: {
        auto* block = static_cast<ZephCaseUnitMessage*>(data);
        if (block->unit != nullptr) {
            const UniChar unit = UniChar(*block->unit);
            *block->unit = char16_t(message == kZephMsgUpperCaseUnit ? UnicodeText::ToUpper(unit)
                                                                     : UnicodeText::ToLower(unit));
        }
        return true;
    }
    case kZephMsgResourceString: {
        auto* block = static_cast<ZephResourceStringMessage*>(data);
        std::string text;
        if (block->listID <= 32767 && GetIndexedString(SInt16(block->listID), SInt16(block->index), text))
            block->text = CopyForZeph(FromUTF8(text), block->length);
        return true;
    }
    case kZephMsgConvertText: {
        auto* block = static_cast<ZephConvertTextMessage*>(data);
        // The system encoding is UTF-8.
        if (block->text != nullptr) block->units = CopyForZeph(FromUTF8(block->text), block->length);
        return true;
    }
    default:
        return false;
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

// The language code the engine's navigator reports, from the user's locale.
int32_t SystemLanguageCode() {
    std::string code = "en";
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != 0) {
            code.assign(value, std::strcspn(value, "_.@"));
            break;
        }
    }
    if (code == "C" || code == "POSIX" || code.empty()) code = "en";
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
    // The error window is not built: reports go to the page's error list and standard error.
    std::fprintf(stderr, "tolm: script %s in %s, line %d: %s\n", warning ? "warning" : "error",
                 source.empty() ? "a page" : source.c_str(), int(block.startLine), text.c_str());
    if (!document.IsAlive()) return;
    document.AddError(document.GetDocumentID(), warning ? '2' : '1', short(block.startColumn),
                      short(block.startLine), 0, 0, 0, text.c_str(), long(text.size()));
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

// The gate before the document's own groups: may the document whose script runs reach this one.
bool CheckDomain(Document& document) {
    if (Preferences::sJScriptSameDomain == 0) return true;
    const int32_t active = ZephControl::getActiveDocumentID(-1);
    if (active == -1 || active == document.GetDocumentID()) return true;
    Document* caller = Document::FindDocumentWithID(active);
    return caller != nullptr && Document::CheckSameOrigin(caller, &document);
}

bool ProcessDocumentGroup(Document& document, MessageT message, void* data) {
    switch (message) {
    case kZephMsgParseError:
    case kZephMsgRuntimeError:
        ReportError(document, int32_t(message), *static_cast<ZephErrorMessage*>(data));
        return true;
    case kZephMsgSlowScript: {
        auto* block = static_cast<ZephSlowScriptMessage*>(data);
        const ScriptDialogs::SlowScriptAnswer answer = GetScriptDialogs().AskSlowScript(document);
        block->stop = answer == ScriptDialogs::SlowScriptAnswer::Continue ? 0 : 1;
        if (answer == ScriptDialogs::SlowScriptAnswer::StopAll) StateOf(document).stoppedByUser = true;
        return true;
    }
    case kZephMsgAlert: {
        const auto* block = static_cast<ZephAlertMessage*>(data);
        std::u16string text;
        if (block->text != nullptr && block->length > 0) text.assign(block->text, size_t(block->length));
        GetScriptDialogs().Alert(document, HostOf(document), text);
        return true;
    }
    case kZephMsgConfirm: {
        auto* block = static_cast<ZephConfirmMessage*>(data);
        std::u16string text;
        if (block->text != nullptr && block->length > 0) text.assign(block->text, size_t(block->length));
        block->answer = GetScriptDialogs().Confirm(document, HostOf(document), text) ? 1 : 0;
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
        std::optional<std::u16string> result = GetScriptDialogs().Prompt(document, HostOf(document), message, answer);
        block->confirmed = result ? 1 : 0;
        if (result) block->answer = CopyForZeph(*result, block->answerLength);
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
    default:
        return false;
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
        ZephControl::init(&sGlobalListener);
        ZephSecurity::activePolicies = Preferences::sJScriptSameDomain != 0 ? 1 : 0;
        SetDocumentScripting(&sBridge);
    } else {
        SetDocumentScripting(nullptr);
        ZephControl::shutdown();
        ZephWorld::setBrowserWorld(nullptr);
        sScriptBusy = 0;
    }
}

bool ScriptBridge::IsInstalled() { return sInstalled; }

std::string ScriptBridge::UnicodeToZeph(const UniChar* text, long length) {
    std::string out;
    if (text == nullptr) return out;
    if (length < 0) length = UnicodeText::UniCharStringLength(text);
    out.reserve(size_t(length));
    // A point before match( that does not follow "this" is rewritten as .toString().match(, so
    // that match is called on a string whatever the object is.
    auto rewritesMatch = [&](long i) {
        if (text[i] != '.' || i < 4 || i + 6 >= length + 0) return false;
        static const char kMatch[] = "match(";
        for (int k = 0; k < 6; ++k) {
            if (text[i + 1 + k] != UniChar(kMatch[k])) return false;
        }
        return !(text[i - 4] == 't' && text[i - 3] == 'h' && text[i - 2] == 'i' && text[i - 1] == 's');
    };
    UniChar quote = 0;
    for (long i = 0; i < length; ++i) {
        const UniChar c = text[i];
        if (c > 255) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", unsigned(c));
            out += escape;
        } else if (c == 0xA0) {
            out.push_back(quote != 0 ? char(0xA0) : ' ');
        } else if (c == '.' && i + 6 < length + 1 && rewritesMatch(i)) {
            out += ".toString().";
        } else {
            if ((c == '"' || c == '\'') && !(i > 0 && text[i - 1] == '\\')) {
                if (quote == 0)
                    quote = c;
                else if (quote == c)
                    quote = 0;
            }
            out.push_back(char(c));
        }
    }
    return out;
}

Zeph* ScriptBridge::OpenScriptWindow(Document& document, Zeph* parent, Zeph* top, Zeph* opener, long flags,
                                     long timeLimit) {
    ZephSecurity::activePolicies = Preferences::sJScriptSameDomain != 0 ? 1 : 0;
    Zeph* engine = ZephControl::openWindow(int32_t(document.GetDocumentID()), parent, top, top, opener,
                                           uint32_t(flags), uint32_t(timeLimit));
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
        return true;
    case kZephMsgEngineDeleted:
        return true;
    default:
        break;
    }
    if (!CheckDomain(document)) return false;
    if (ScriptDOM::ProcessMessage(document, message, data)) return true;
    return ProcessDocumentGroup(document, message, data);
}

void ScriptBridge::AddJavaScript(Document& document, const UniChar* text, long length, long, long line, uint8_t kind,
                                 const char* source, const UniChar* forValue, const UniChar* event) {
    Zeph* engine = document.GetEngine();
    if (engine == nullptr || text == nullptr || length == 0) return;
    ScriptState& state = StateOf(document);
    if (state.stoppedByUser) return;
    // A script for one element's event waits for the event itself.
    if (forValue != nullptr && event != nullptr) return;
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
    const std::string script = UnicodeToZeph(text, length);
    if (script.empty()) return;
    StScriptRun run(document);
    if (kind == 1)
        engine->callStyle(script.c_str(), int32_t(line), 0, source);
    else
        engine->Call(script.c_str(), int32_t(line), 0, source);
}

void ScriptBridge::ParseFinished(Document&) {}

void ScriptBridge::ResolveJavaScriptURL(Document& document, const char* url, std::u16string& result) {
    result.clear();
    Zeph* engine = document.GetEngine();
    if (engine == nullptr || url == nullptr || document.GetScriptPrefs().mRunScripts == 0) return;
    if (StateOf(document).stoppedByUser) return;
    const char* text = url;
    static const char kScheme[] = "javascript:";
    size_t matched = 0;
    while (matched < 11 && text[matched] != 0 &&
           std::tolower(static_cast<unsigned char>(text[matched])) == kScheme[matched])
        ++matched;
    if (matched == 11) text += 11;
    std::string copy = text;
    CURL::DecodeReservedCharacters(copy.data());
    copy.resize(std::strlen(copy.c_str()));
    const std::u16string decoded = FromUTF8(copy);
    const std::string script = UnicodeToZeph(reinterpret_cast<const UniChar*>(decoded.c_str()), long(decoded.size()));
    {
        StScriptRun run(document);
        const char16_t* units = nullptr;
        const int32_t length = engine->resolveJavaScriptURL(script.c_str(), &units, -1, 0, 1);
        if (units != nullptr && length > 0) result.assign(units, size_t(length));
    }
    if (StateOf(document).closePending) ScriptCloseDocument(document);
}

void ScriptBridge::PageRemoved(Document& document) {
    // A new page runs scripts again; a run of the old one still in progress keeps its count.
    const int16_t nesting = document.GetScriptState() != nullptr ? StateOf(document).nesting : 0;
    auto fresh = std::make_unique<ScriptState>();
    fresh->nesting = nesting;
    document.SetScriptState(std::move(fresh));
}

bool ScriptBridge::SpendTime(Document& document) {
    if (document.GetScriptState() == nullptr) return false;
    ScriptState& state = StateOf(document);
    if (!state.closePending || state.nesting != 0) return false;
    ScriptCloseDocument(document);
    return true;
}
