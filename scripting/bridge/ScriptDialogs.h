#pragma once

// The modal dialogs scripts open (alert, confirm, prompt) and the question whether to stop a
// script that has run past its time limit. The browser's dialog library installs the real
// ones at program start; without them (tools, tests that load pages) an alert is written to
// standard error, confirm and prompt answer Cancel, and a slow script is stopped.

#include <optional>
#include <string>

class Document;

class ScriptDialogs {
public:
    enum class SlowScriptAnswer { Continue, Stop, StopAll };

    virtual ~ScriptDialogs();
    // host: the page's host name, shown as the dialog's origin.
    virtual void Alert(Document& document, const std::string& host, const std::u16string& message);
    virtual bool Confirm(Document& document, const std::string& host, const std::u16string& message);
    // The answer, or nothing when the user cancelled.
    virtual std::optional<std::u16string> Prompt(Document& document, const std::string& host,
                                                 const std::u16string& message, const std::u16string& answer);
    virtual SlowScriptAnswer AskSlowScript(Document& document);
};

// The dialogs in use; never null.
ScriptDialogs& GetScriptDialogs();
// Installs dialogs (null puts back the defaults); the caller keeps ownership.
void SetScriptDialogs(ScriptDialogs* dialogs);
