/*
 * Serves as the fallback for script dialogs: GetScriptDialogs hands out the installed object, or a
 * static base-class one whose answers need no user.
 */
#include "scripting/bridge/ScriptDialogs.h"

#include "foundation/UnicodeText.h"

#include <cstdio>
#include <cstdlib>

namespace {

ScriptDialogs sDefaultDialogs;
ScriptDialogs* sDialogs = nullptr;

}  // namespace

ScriptDialogs::~ScriptDialogs() = default;

void ScriptDialogs::Alert(Document&, const std::string& host, const std::u16string& message) {
    // The converted buffer is freed below; a null one prints as empty text, and free accepts null.
    char* text = UnicodeText::UnicodeToUTF8(reinterpret_cast<const UniChar*>(message.c_str()), long(message.size()));
    std::fprintf(stderr, "tolm: alert from %s: %s\n", host.empty() ? "a page" : host.c_str(), text ? text : "");
    std::free(text);
}

bool ScriptDialogs::Confirm(Document&, const std::string&, const std::u16string&) { return false; }

std::optional<std::u16string> ScriptDialogs::Prompt(Document&, const std::string&, const std::u16string&,
                                                    const std::u16string&) {
    return std::nullopt;
}

ScriptDialogs::SlowScriptAnswer ScriptDialogs::AskSlowScript(Document&) { return SlowScriptAnswer::Stop; }

ScriptDialogs& GetScriptDialogs() { return sDialogs != nullptr ? *sDialogs : sDefaultDialogs; }

// Only the pointer is kept, so installed dialogs must stay alive until they are replaced here.
void SetScriptDialogs(ScriptDialogs* dialogs) { sDialogs = dialogs; }
