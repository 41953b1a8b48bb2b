// The script engine: tokenizer, parser, checking pass and evaluator over the input as a
// script, in an engine of its own for each input (as tolm-js runs a file), with the built-in
// objects. A run stops at the engine's run-time limit and at its memory limit, so endless
// loops and greedy scripts end as the browser ends them.

#include <algorithm>
#include <string>

#include "scripting/bridge/ScriptHelperGroup.h"
#include "zeph/ZeEvaluator.h"
#include "zeph/Zeph.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephMessages.h"
#include "zeph/ZephWorld.h"

namespace {

// A limit of 0 seconds stops a run at the first clock check (every few thousand statements)
// once a tick has passed: enough for what a short input can do, and quick to replay.
constexpr uint32_t kRunSeconds = 0;
constexpr size_t kHeapBytes = size_t(64) << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The engine's text ends at NUL; every other byte is a Latin-1 character.
    std::string text(reinterpret_cast<const char*>(data), size);
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());

    // Errors are expected and dropped.
    static ScriptHelperListener listener;
    ZephControl::init(&listener);
    ZeEvaluator::Install();
    ZephMemory::setLimit(kHeapBytes);
    Zeph* engine = ZephControl::openWindow(-1, nullptr, nullptr, nullptr, nullptr, 0, kRunSeconds);
    if (engine) {
        engine->AddListener(&listener);
        Zeph* previous = ZephControl::setActiveDocument(engine);
        ZephWorld::createGlobalProperties(*engine);
        ZephControl::setActiveDocument(previous);
        engine->Call(text.c_str(), 1, 0, nullptr);
    }
    ZephControl::shutdown();
    return 0;
}
