// Whole scripts through the script engine: fib(25), a 10^6-iteration arithmetic loop, string
// building and property access in a loop (bench/zeph-scripts/*.js, the files that
// bench/run-zeph-compare also gives to other ES3 interpreters). Each iteration is one entry-point
// run of the file in a fresh-world engine, collector included. Run: build/bench/bench_ZephScriptBench

#include <benchmark/benchmark.h>

#include "platform/framework/LListener.h"
#include "zeph/ZeEvaluator.h"
#include "zeph/Zeph.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephFunction.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephTypeObject.h"
#include "zeph/ZephWorld.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

class QuietListener final : public LListener {
public:
    void ListenToMessage(MessageT, void*) override {}
};

// print that discards its arguments: the benchmark measures the script, not the terminal.
class DiscardFunction final : public ZephFunction {
public:
    explicit DiscardFunction(Zeph* engine) : ZephFunction(engine, "print", nullptr, 1) {}
    ZephValue Call(ZephList*, ZephTypeObject*, ZephTypeObject*) override { return ZephGlobals::globalUndefined; }
};

std::string Script(const char* name) {
    const auto path = std::filesystem::path(TOLM_BENCH_DIR) / "zeph-scripts" / name;
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void RunScript(benchmark::State& state, const char* name) {
    const std::string text = Script(name);
    if (text.empty()) {
        state.SkipWithError("script file missing");
        return;
    }
    QuietListener listener;
    ZephControl::init(&listener);
    ZeEvaluator::Install();
    Zeph* engine = ZephControl::openWindow(-1, nullptr, nullptr, nullptr, nullptr, 0, 3600);
    Zeph* previous = ZephControl::setActiveDocument(engine);
    ZephWorld::createGlobalProperties(*engine);
    engine->getGlobalPredefObject()->Put("print", new DiscardFunction(engine), prDontEnum, false);
    ZephControl::setActiveDocument(previous);
    for (auto _ : state) engine->Call(text.c_str(), 1, 0, nullptr);
    ZephControl::shutdown();
}

void BM_Fib25(benchmark::State& state) { RunScript(state, "fib.js"); }
void BM_ArithmeticLoop(benchmark::State& state) { RunScript(state, "loop.js"); }
void BM_StringBuilding(benchmark::State& state) { RunScript(state, "strings.js"); }
void BM_PropertyAccess(benchmark::State& state) { RunScript(state, "props.js"); }

}  // namespace

BENCHMARK(BM_Fib25)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ArithmeticLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StringBuilding)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PropertyAccess)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
