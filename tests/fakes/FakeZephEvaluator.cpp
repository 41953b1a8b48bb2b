/*
 * Installs a small command interpreter as the engine's parser, so that engine entry points run
 * without real script parsing. Evaluate serves both passes: with execute false it only handles
 * declarations and syntax errors, otherwise it runs the commands in order. A run ends with a
 * completion object, or with null when an error was raised. The static hooks are shared by all
 * runs until Uninstall clears them.
 */
#include "tests/fakes/FakeZephEvaluator.h"

#include "zeph/Zeph.h"
#include "zeph/ZephContext.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephParser.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephType.h"
#include "zeph/ZephTypeNumber.h"
#include "zeph/ZephTypeString.h"

#include <sstream>
#include <string>
#include <vector>

std::function<void(Zeph&)> FakeZephEvaluator::callback;
std::function<void()> FakeZephEvaluator::onStatement;

namespace {

// Items holding only spaces are dropped, so a trailing ';' is harmless. Other items keep their
// leading space, which the word-by-word reading in Evaluate skips.
std::vector<std::string> SplitCommands(const char* text)
{
    std::vector<std::string> commands;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ';')) {
        if (item.find_first_not_of(' ') != std::string::npos)
            commands.push_back(item);
    }
    return commands;
}

ZephTypeCompletion* Evaluate(Zeph& engine, const char* text, int32_t, bool execute)
{
    // Clears what an earlier run left, so its error does not carry over into this one.
    engine.errorFlag = engine.fatalFlag = 0;
    engine.exception = nullptr;
    ZephType* value = nullptr;
    for (const std::string& command : SplitCommands(text)) {
        std::istringstream words(command);
        std::string verb, name;
        words >> verb;
        if (!execute) {
            if (verb == "syntax") {
                ZephErrors::messageParseError(15, "x");
                return nullptr;
            }
            if (verb == "var" && words >> name)
                engine.createVariableDeclaration(name.c_str(), prVar);
            // In the checking pass the remaining verbs have no effect, and a pass without a syntax
            // error ends in a normal completion with no value.
            continue;
        }
        if (verb == "set") {
            double number = 0;
            words >> name >> number;
            ZephTypeReference* reference = ZephContexts::context->resolveIdentifier(name.c_str());
            reference->PutValue(ZephGlobals::getNumber(&engine, number));
        } else if (verb == "value") {
            double number = 0;
            words >> number;
            value = ZephGlobals::getNumber(&engine, number);
        } else if (verb == "text") {
            words >> name;
            value = new ZephTypeString(&engine, name.c_str());
        } else if (verb == "undefined") {
            value = ZephGlobals::globalUndefined;
        } else if (verb == "throw") {
            double number = 0;
            words >> number;
            // The thrown number travels in the completion and later commands are not run. No
            // runtime error is raised, unlike "error" below.
            return new ZephTypeCompletion(&engine, cpThrow, ZephGlobals::getNumber(&engine, number));
        } else if (verb == "error") {
            int code = 0;
            words >> code;
            // There is no return here; the check after the chain ends the run.
            ZephErrors::throwRuntimeError(code);
        } else if (verb == "return") {
            return new ZephTypeCompletion(&engine, cpReturn, nullptr);
        } else if (verb == "break") {
            return new ZephTypeCompletion(&engine, cpBreak, nullptr);
        } else if (verb == "callback") {
            if (FakeZephEvaluator::callback)
                FakeZephEvaluator::callback(engine);
        } else if (verb == "loop") {
            for (;;) {
                if (FakeZephEvaluator::onStatement)
                    FakeZephEvaluator::onStatement();
                // This leaves only the inner loop. Whether the run goes on to the next command
                // depends on the error check below.
                if (engine.checkTimeout())
                    break;
            }
        }
        // Tested after each executed command, so errors raised by an assignment or the callback
        // also stop the run.
        if (ZephErrors::isError())
            return nullptr;
    }
    // The last value-setting command wins: "value 1; value 2" yields 2. Without one, the value is
    // null.
    return new ZephTypeCompletion(&engine, cpNormal, value);
}

}  // namespace

void FakeZephEvaluator::Install()
{
    SetZephParser(Evaluate);
}

void FakeZephEvaluator::Uninstall()
{
    // The hooks go too, so that nothing they captured is called after the test that set them.
    SetZephParser(nullptr);
    callback = nullptr;
    onStatement = nullptr;
}
