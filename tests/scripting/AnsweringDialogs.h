#pragma once

// The user at a page's script dialogs, for the tests: answers each dialog from a list and notes
// what it was shown, on which thread, and whether the page counted as running a script.

#include "document/controller/Document.h"
#include "platform/framework/LThread.h"
#include "platform/text/UTF.h"
#include "scripting/bridge/ScriptBridge.h"
#include "scripting/bridge/ScriptDialogs.h"
#include "zeph/Zeph.h"
#include "zeph/ZephTypeObject.h"
#include "zeph/ZephTypeString.h"
#include "tests/scripting/ScriptSupport.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

// The user: answers each dialog from a list and notes what it was shown.
class AnsweringDialogs final : public ScriptDialogs {
public:
    struct Shown {
        std::string kind, host, message;
        bool mainThread;
        bool scriptBusy;  // the page counted as running a script meanwhile
    };
    std::vector<Shown> shown;
    std::deque<bool> confirms;
    std::deque<std::optional<std::u16string>> prompts;
    std::deque<SlowScriptAnswer> slow;

    void Alert(Document& document, const std::string& host, const std::u16string& message) override {
        Note(document, "alert", host, message);
    }
    bool Confirm(Document& document, const std::string& host, const std::u16string& message) override {
        Note(document, "confirm", host, message);
        return Next(confirms, false);
    }
    std::optional<std::u16string> Prompt(Document& document, const std::string& host, const std::u16string& message,
                                         const std::u16string& answer) override {
        Note(document, "prompt", host, message + u" [" + answer + u"]");
        return Next(prompts, std::optional<std::u16string>());
    }
    SlowScriptAnswer AskSlowScript(Document& document) override {
        Note(document, "slow", "", u"");
        return Next(slow, SlowScriptAnswer::Stop);
    }

private:
    void Note(Document& document, const char* kind, const std::string& host, const std::u16string& message) {
        shown.push_back({kind, host, UTF16ToUTF8(message), LThread::InMainThread(),
                         document.GetScriptNesting() > 0 && Document::sShowScriptAlert});
    }
    template <class T>
    static T Next(std::deque<T>& answers, T otherwise) {
        if (answers.empty()) return otherwise;
        T answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// A global of the page's window as text ("(none)" when it has none).
inline std::string PageGlobal(Document& document, const char* name) {
    if (document.GetEngine()->globalObject->findProperty(name) == nullptr) return "(none)";
    ZephValue value = document.GetEngine()->globalObject->Get(name);
    if (!value) return "(none)";
    ZephTypeString* text = value->ToString();
    return text != nullptr ? std::string(text->getUnicode(), text->getUnicode() + text->getLength()) : "(none)";
}

// Pages with scripts whose dialogs the test's user answers.
class ScriptDialogPageTest : public ScriptPageTest {
protected:
    void SetUp() override {
        ScriptPageTest::SetUp();
        SetScriptDialogs(&mUser);
    }
    void TearDown() override {
        SetScriptDialogs(nullptr);
        ScriptPageTest::TearDown();
    }
    AnsweringDialogs mUser;
};
