/*
 * Answers the requests a plug-in's host sends to the browser. Serve reads the kind and the
 * instance number from a request frame, passes the rest to that instance or to the page's script
 * engine, and returns an answer frame. Window and element objects handed to plug-ins are counted
 * entries in one table, which GetObject fills and which release requests and ForgetObjects empty.
 * Script requests on a window are first turned into text, with names checked and strings quoted,
 * and then run by EvaluateInPage. Fields must be read in the order they were written, since each
 * read moves the reader on.
 */
#include "media/plugins/PluginCallback.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "document/controller/Document.h"
#include "document/controller/DocumentMessages.h"
#include "document/controller/DocumentScripting.h"
#include "foundation/OnlineTools.h"
#include "foundation/settings/Preferences.h"
#include "media/plugins/PluginDownload.h"
#include "media/plugins/PluginHandler.h"
#include "media/plugins/PluginInterface.h"
#include "media/plugins/PluginObject.h"
#include "net/load/LoadServices.h"
#include "platform/text/UTF.h"
#include "platform/toolbox/DebugOutput.h"

using namespace PluginProtocol;

namespace {

struct BrowserObject {
    // Not owned: ForgetObjects must run before the instance is deleted, or the entry would point
    // at freed memory.
    PluginObject* instance;
    bool element;  // the plug-in's element, else the page's window
    uint32_t references;
};
// FindObject returns pointers into this map; adding or erasing other entries leaves them valid.
std::map<uint32_t, BrowserObject> sObjects;
// Starts at 1 because GetObject returns 0 for "no object".
uint32_t sNextObject = 1;

// Writes a message to the script console after a beep.
void Refuse(const char* inWhat) {
    SysBeep(1);
    GetLoadServices().ConsolePrint(inWhat);
}

// A result that was found travels as a string even when script produced a number: 42 is sent as
// "42". Empty text is sent as a default Value, so an empty string and no result look the same to
// the plug-in.
Writer Result(bool inFound, const std::string& inText) {
    Writer answer(kAnswer);
    answer.U8(inFound ? 1 : 0);
    Value value;
    if (inFound && !inText.empty()) {
        value.kind = kString;
        value.text = inText;
    }
    value.Write(answer);
    return answer;
}

// A double as script writes it: the shortest text that reads back as the same number.
std::string NumberText(double inValue) {
    // to_chars would write "nan" and "inf", which script reads as unknown names, so these are
    // spelled out first.
    if (std::isnan(inValue)) return "NaN";
    if (std::isinf(inValue)) return inValue < 0 ? "-Infinity" : "Infinity";
    // The longest shortest form of a double has 24 characters, as in -1.7976931348623157e+308, so
    // 32 bytes are enough.
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, inValue);
    return error == std::errc() ? std::string(buffer, end) : "NaN";
}

// An argument as script text: strings as quoted literals, so that a value stays a value.
std::string ArgumentText(const Value& inValue) {
    switch (inValue.kind) {
        case kBool: return inValue.flag ? "true" : "false";
        case kInt32: return std::to_string(inValue.number);
        case kDouble: return NumberText(inValue.real);
        case kString: return PluginCallback::QuoteText(inValue.text);
        case kNull: return "null";
        default: return "undefined";
    }
}

// A plain script name: letters, digits, "_" and "$", not starting with a digit.
bool IsScriptName(std::string_view inName) {
    // A dot fails the test, so "document.write" is refused and just a single name passes. The
    // casts matter because isdigit and isalnum are undefined for negative char values.
    if (inName.empty() || inName.size() > 255 || std::isdigit(static_cast<unsigned char>(inName[0]))) return false;
    return std::all_of(inName.begin(), inName.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
    });
}

// A number that belongs to another instance is treated like an unknown one, so one plug-in cannot
// use or release another's objects.
BrowserObject* FindObject(PluginObject* inInstance, uint32_t inNumber) {
    auto found = sObjects.find(inNumber);
    return found != sObjects.end() && found->second.instance == inInstance ? &found->second : nullptr;
}

}  // namespace

bool PluginCallback::ScriptsAllowed(Document* inDocument) {
    const UInt8 run = inDocument ? inDocument->GetScriptPrefs().mRunScripts : UInt8(2);
    // A page setting of 2 or more defers to the global one, which must be exactly 1. Below that
    // the page decides: 1 runs scripts and 0 does not, whatever the global setting says. A null
    // document counts as 2.
    return run >= 2 ? Preferences::sScript.mRunScripts == 1 : run == 1;
}

uint32_t PluginCallback::GetObject(PluginObject* inInstance, bool inElement) {
    if (!inInstance || !inInstance->GetDocument() || (inElement && !inInstance->GetElement())) return 0;
    // An object handed out before keeps its number and gains a reference, so a plug-in that asked
    // twice must release twice before the entry goes.
    for (auto& [number, object] : sObjects) {
        if (object.instance == inInstance && object.element == inElement) {
            ++object.references;
            return number;
        }
    }
    const uint32_t number = sNextObject++;
    sObjects[number] = {inInstance, inElement, 1};
    return number;
}

// Reference counts are ignored here, since the owner itself is going. The counter is not set back,
// so a number the plug-in still holds does not come to name the next object made.
void PluginCallback::ForgetObjects(PluginObject* inInstance) {
    std::erase_if(sObjects, [inInstance](const auto& entry) { return entry.second.instance == inInstance; });
}

std::string PluginCallback::QuoteText(std::string_view inText) {
    std::string text = "\"";
    for (size_t i = 0; i < inText.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(inText[i]);
        switch (c) {
            case '"': text += "\\\""; break;
            case '\\': text += "\\\\"; break;
            case '\n': text += "\\n"; break;
            case '\r': text += "\\r"; break;
            case '<': text += "\\x3C"; break;  // never "</script" or "<!--" in a page's text
            default:
                // A zero byte must be escaped too: EvaluateInPage passes the text on as a C
                // string, which would end there. The escape has exactly two hex digits, so a tab
                // followed by "1" becomes \x091 and still reads as two characters.
                if (c < 0x20 || c == 0x7F) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\x%02X", c);
                    text += escape;
                } else if (c == 0xE2 && i + 2 < inText.size() && static_cast<unsigned char>(inText[i + 1]) == 0x80 &&
                           (static_cast<unsigned char>(inText[i + 2]) & 0xFE) == 0xA8) {
                    // U+2028 and U+2029 end a line inside a literal in older script.
                    text += static_cast<unsigned char>(inText[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
                    // With the loop's own step this passes all three UTF-8 bytes of the separator.
                    i += 2;
                } else {
                    // Other bytes go through unchanged, so UTF-8 text stays UTF-8.
                    text += char(c);
                }
        }
    }
    return text + "\"";
}

std::string PluginCallback::InvokeText(const std::string& inName, const std::string& inArgs) {
    // Only a name is called: text that is no plain name would run as script of its own.
    if (!IsScriptName(inName)) return {};
    // The arguments are not checked here; the caller must have written them as script values. The
    // name "go" with 1 and "a" gives go(1,"a").
    return inName + "(" + inArgs + ")";
}

// As a literal inside eval, the script can hold several statements and still give back a value.
// For example, x<1 becomes eval("x\x3C1").
std::string PluginCallback::EvalText(const std::string& inScript) { return "eval(" + QuoteText(inScript) + ")"; }

bool PluginCallback::EvaluateInPage(PluginObject* inInstance, const std::string& inScript, std::string& outResult) {
    // Cleared first, so the early returns below leave no old result behind.
    outResult.clear();
    Document* document = inInstance ? inInstance->GetDocument() : nullptr;
    if (!document || !document->GetScriptEngine() || !ScriptsAllowed(document)) return false;
    // The engine takes no second run while one is going (a page's script calling the plug-in
    // that calls back): the answer is then nothing, and the running script goes on.
    if (document->GetScriptNesting() > 0) return true;
    std::u16string value;
    GetDocumentScripting().ResolveJavaScriptURL(*document, inScript.c_str(), value);
    outResult = UTF16ToUTF8(value);
    return true;
}

std::string PluginCallback::Serve(PluginHandler* inModule, const std::string& inRequest) {
    Reader request(inRequest);
    // The kind comes first, and an exception carries its text right after it, with no instance
    // number, so it is handled before that number is read.
    const uint8_t kind = request.Kind();
    if (kind == kException) {
        GetLoadServices().ConsolePrint(("Plugin Exception: " + std::string(request.Text())).c_str());
        return Writer(kAnswer).Frame();
    }
    PluginObject* instance = inModule->FindInstance(request.U32());
    // The additional zero fills the value field that a kGetValue answer has after its error code.
    if (!instance) return Writer(kAnswer).I32(NPERR_INVALID_PARAM).U32(0).Frame();
    switch (kind) {
        case kGetURL: {
            // The fields are read into locals, one declarator after another, because C++ does not
            // fix the order in which a call's arguments are evaluated.
            const std::string url(request.Text()), target(request.Text());
            const bool notifies = request.U8() != 0;
            const uint64_t notify = request.U64();
            return Writer(kAnswer)
                .I32(instance->TolmGetURLNotify(url.c_str(), target.c_str(), notifies, notify))
                .Frame();
        }
        case kPostURL: {
            const std::string url(request.Text()), target(request.Text()), body(request.Text());
            // The byte is not used but must be consumed, or the two fields after it would be read
            // one byte too early.
            request.U8();  // a file the host already read
            const bool notifies = request.U8() != 0;
            const uint64_t notify = request.U64();
            return Writer(kAnswer)
                .I32(instance->TolmPostURLNotify(url.c_str(), target.c_str(), body, notifies, notify))
                .Frame();
        }
        case kStatus: instance->TolmStatus(std::string(request.Text()).c_str()); return Writer(kAnswer).Frame();
        case kUserAgent: {
            Str255 agent{};
            Document* document = instance->GetDocument();
            GetUserAgentName(agent, -1, document ? const_cast<PrefsNetwork*>(&document->GetNetworkPrefs()) : nullptr);
            // A Str255 holds its length in byte 0 and its text from byte 1 on.
            return Writer(kAnswer).Text(std::string_view(reinterpret_cast<const char*>(agent + 1), agent[0])).Frame();
        }
        case kGetValue: {
            uint32_t value = 0;
            // A statement of its own, so that value is filled in before the answer is written.
            const int16_t error = instance->TolmGetValue(request.I32(), value);
            return Writer(kAnswer).I32(error).U32(value).Frame();
        }
        case kInvalidate: {
            const int32_t top = request.I32(), left = request.I32(), bottom = request.I32(), right = request.I32();
            instance->TolmInvalidateRect(top, left, bottom, right);
            return Writer(kAnswer).Frame();
        }
        case kEndStream: {
            const uint32_t stream = request.U32();
            return Writer(kAnswer).I32(instance->TolmDestroyStream(stream, int16_t(request.I32()))).Frame();
        }
        case kRequestRead: {
            const uint32_t stream = request.U32();
            // The count comes from the host, so it is capped: 5000 announced ranges are read as
            // 1024. The loop also stops once the reader reports that the request is no longer
            // good.
            const uint32_t count = std::min<uint32_t>(request.U32(), 1024);
            std::vector<std::pair<int32_t, uint32_t>> ranges;
            for (uint32_t i = 0; i < count && request.Good(); ++i) {
                const int32_t offset = request.I32();
                ranges.emplace_back(offset, request.U32());
            }
            return Writer(kAnswer).I32(instance->TolmRequestRead(stream, ranges)).Frame();
        }
        case kObjectRelease: {
            const uint32_t number = request.U32();
            // Two references drop to one and the entry stays; at zero it is erased. A number this
            // instance does not own is ignored, with the same empty answer.
            if (BrowserObject* object = FindObject(instance, number); object && --object->references == 0)
                sObjects.erase(number);
            return Writer(kAnswer).Frame();
        }
        case kObjectInvoke:
        case kObjectEvaluate:
        case kObjectGet: {
            BrowserObject* object = FindObject(instance, request.U32());
            if (!object) return Result(false, {}).Frame();
            // Element objects can be handed out and released, but script requests on them are
            // refused with a beep and a console line.
            if (object->element) {
                Refuse(kind == kObjectInvoke     ? "Plugin::Invoke(node,...)"
                       : kind == kObjectEvaluate ? "Plugin::Evaluate(node,...)"
                                                 : "Plugin::GetProperty(node,...)");
                return Result(false, {}).Frame();
            }
            std::string script;
            if (kind == kObjectInvoke) {
                const std::string name(request.Text());
                // Arguments past the 64th are neither read nor passed on.
                const uint32_t count = std::min<uint32_t>(request.U32(), 64);
                std::string args;
                for (uint32_t i = 0; i < count && request.Good(); ++i) {
                    if (i > 0) args += ",";
                    args += ArgumentText(Value::Read(request));
                }
                script = InvokeText(name, args);
            } else if (kind == kObjectEvaluate) {
                script = EvalText(std::string(request.Text()));
            } else {
                // A property of the window by its name (digits for an index), never other text.
                const std::string name(request.Text());
                // IsScriptName rejects a leading digit, so indexes need this test of their own,
                // with nine digits at most. "0" gives window["0"], while "location.href" passes
                // neither test and leaves the script empty.
                const bool index = !name.empty() && name.size() < 10 &&
                                   std::all_of(name.begin(), name.end(),
                                               [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
                if (IsScriptName(name) || index) script = "window[" + QuoteText(name) + "]";
            }
            // A name that cannot be one is not found.
            if (script.empty()) return Result(false, {}).Frame();
            std::string result;
            // The run can execute the page's own code, so what follows uses just local values and
            // not the instance or the object entry. When a script was already running, ran is true
            // and the result empty, which the plug-in sees as a found object without a value.
            const bool ran = EvaluateInPage(instance, script, result);
            return Result(ran, result).Frame();
        }
        // Reached after the instance was found, so an unknown kind for an unknown instance gets
        // NPERR_INVALID_PARAM instead.
        default: return Writer(kAnswer).I32(NPERR_GENERIC_ERROR).Frame();
    }
}
