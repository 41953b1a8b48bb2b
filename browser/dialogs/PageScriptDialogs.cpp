/*
 * Answers the script bridge's questions with modal dialogs. The bridge speaks UTF-16 and the
 * dialogs take UTF-8 C strings, so messages are converted on the way in and a typed answer on the
 * way back. One object without state of its own serves every document; installing hands its
 * address to the bridge.
 */
#include "browser/dialogs/PageScriptDialogs.h"

#include "browser/dialogs/Dialog.h"
#include "foundation/StringTools.h"
#include "platform/text/UTF.h"
#include "scripting/bridge/ScriptDialogs.h"

#include <string>

namespace {

class PageScriptDialogs final : public ScriptDialogs {
public:
    void Alert(Document&, const std::string& host, const std::u16string& message) override {
        Dialog::ScriptAlert(false, host.c_str(), UTF16ToUTF8(message).c_str(), nullptr);
    }

    bool Confirm(Document&, const std::string& host, const std::u16string& message) override {
        return Dialog::ScriptAlert(true, host.c_str(), UTF16ToUTF8(message).c_str(), nullptr) == msg_OK;
    }

    std::optional<std::u16string> Prompt(Document&, const std::string& host, const std::u16string& message,
                                         const std::u16string& answer) override {
        Str255 typed{};
        PStrCopy(typed, UTF16ToUTF8(answer).c_str());
        if (Dialog::ScriptPrompt(host.c_str(), UTF16ToUTF8(message).c_str(), typed, nullptr) != msg_OK)
            return std::nullopt;
        // A Str255 keeps its length in byte 0 and its text from byte 1: "abc" is stored as 3, 'a',
        // 'b', 'c'. An empty answer confirmed with OK is therefore an empty string, not nullopt.
        return UTF8ToUTF16(std::string(reinterpret_cast<const char*>(typed + 1), typed[0]));
    }

    SlowScriptAnswer AskSlowScript(Document&) override {
        switch (Dialog::ScriptAbort(nullptr)) {
            case msg_OK: return SlowScriptAnswer::Continue;
            case 3: return SlowScriptAnswer::StopAll;
            default: return SlowScriptAnswer::Stop;
        }
    }
};

PageScriptDialogs sDialogs;

}  // namespace

void InstallPageScriptDialogs(bool on) { SetScriptDialogs(on ? &sDialogs : nullptr); }
