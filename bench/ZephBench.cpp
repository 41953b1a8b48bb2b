// Script objects in bulk: a million objects with ten properties each are made, read back
// through their property tables and collected, as a page building a big data structure does.

#include "zeph/Zeph.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephTypeNumber.h"
#include "zeph/ZephTypeObject.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kPropertiesPerObject = 10;

void ZephObjectsCreateReadCollect(benchmark::State& state) {
    const int64_t count = state.range(0);
    ZephControl::init(nullptr);
    Zeph* engine = ZephControl::openWindow(1, nullptr, nullptr, nullptr, nullptr, 0, 65536);
    Zeph* previous = ZephControl::setActiveDocument(engine);
    std::vector<std::string> names;
    for (int k = 0; k < kPropertiesPerObject; ++k) names.push_back("property" + std::to_string(k));

    double sum = 0;
    for (auto _ : state) {
        // An array-like holder keyed by index, as a script's array of records would be.
        auto* holder = new ZephTypeObject(engine, nullptr);
        engine->globalObject->Put("holder", holder);
        for (int64_t i = 0; i < count; ++i) {
            auto* object = new ZephTypeObject(engine, nullptr);
            for (int k = 0; k < kPropertiesPerObject; ++k)
                object->Put(names[std::size_t(k)].c_str(), ZephGlobals::getNumber(engine, double(i + k)));
            holder->addProperty(new ZephProperty(uint32_t(i), object, 0));
        }
        for (int64_t i = 0; i < count; ++i) {
            auto* object = holder->findIndexProperty(uint32_t(i))->getValue().asObject();
            for (int k = 0; k < kPropertiesPerObject; ++k)
                sum += object->Get(names[std::size_t(k)].c_str())->toNumValue();
        }
        engine->globalObject->Delete("holder");
        ZephControl::setActiveDocument(previous);
        ZephControl::GC(true);
        ZephControl::setActiveDocument(engine);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["values"] = double(ZephControl::getValueCount());

    ZephControl::setActiveDocument(previous);
    ZephControl::closeWindow(engine);
    ZephControl::shutdown();
}

}  // namespace

BENCHMARK(ZephObjectsCreateReadCollect)->Arg(1000000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
