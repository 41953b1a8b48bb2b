#include "tests/zeph/ZephTestSupport.h"

#include "platform/framework/LThread.h"
#include "zeph/ZeEvaluator.h"
#include "zeph/ZephContext.h"
#include "zeph/ZephFunction.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephTypeNumber.h"
#include "zeph/ZephTypeObject.h"
#include "zeph/ZephWorld.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// An object that logs its deletion, so tests see exactly what the sweep freed.
class TrackedObject final : public ZephTypeObject {
public:
    TrackedObject(Zeph* engine, std::string name, std::set<std::string>& freed)
        : ZephTypeObject(engine, nullptr), mName(std::move(name)), mFreed(freed) {}
    ~TrackedObject() override { mFreed.insert(mName); }

private:
    std::string mName;
    std::set<std::string>& mFreed;
};

}  // namespace

// A host function that runs a callback: a browser call made during a run.
class HostFunction final : public ZephFunction {
public:
    HostFunction(Zeph* engine, std::function<void()> body)
        : ZephFunction(engine, "callback", nullptr, 0), mBody(std::move(body)) {}
    ZephValue Call(ZephList*, ZephTypeObject*, ZephTypeObject*) override {
        mBody();
        return ZephGlobals::globalUndefined;
    }

private:
    std::function<void()> mBody;
};

// A cooperative thread running a function: a parser thread running a page's script.
class ScriptThread final : public LThread {
public:
    explicit ScriptThread(std::function<void()> body) : LThread(kParserStackSize), mBody(std::move(body)) {}

protected:
    void* Run() override {
        mBody();
        return nullptr;
    }

private:
    std::function<void()> mBody;
};

class ZephCollector : public ZephTest {
protected:
    TrackedObject* Make(Zeph* engine, const char* name) { return new TrackedObject(engine, name, freed); }
    bool Freed(const char* name) const { return freed.count(name) != 0; }
    // Incremental calls until one finishes the cycle with a sweep: one per root engine not
    // yet processed, then the one that sweeps.
    static void FinishCycle() {
        int calls = 1;
        for (Zeph* engine = ZephControl::ctrlList; engine; engine = engine->nextEngine)
            calls += engine->gcRoot && !engine->gcProcessed;
        while (calls-- > 0) ZephControl::GC(false);
    }
    static bool EngineAlive(Zeph* engine) {
        for (Zeph* e = ZephControl::ctrlList; e; e = e->nextEngine) {
            if (e == engine) return true;
        }
        return false;
    }
    std::set<std::string> freed;
};

TEST_F(ZephCollector, KeepsWhatIsReachableOrPinnedAndFreesTheRest) {
    FakeZephDocument document(1);
    Zeph* engine = document.GetEngine();
    TrackedObject* viaGlobal = Make(engine, "global");
    TrackedObject* viaProperty = Make(engine, "property");
    TrackedObject* viaPrototype = Make(engine, "prototype");
    TrackedObject* viaScope = Make(engine, "scope");
    TrackedObject* viaWrapper = Make(engine, "wrapper");
    TrackedObject* pinned = Make(engine, "pinned");
    Make(engine, "garbage");
    TrackedObject* cycleA = Make(engine, "cycleA");
    TrackedObject* cycleB = Make(engine, "cycleB");
    {
        StActiveEngine active(engine);
        engine->globalObject->Put("g", viaGlobal);
        viaGlobal->Put("p", viaProperty);
        viaProperty->setPrototype(viaPrototype);
        viaPrototype->pushReverseScope(viaScope);
        cycleA->Put("b", cycleB);
        cycleB->Put("a", cycleA);
    }
    document.wrappers.push_back(viaWrapper);
    ZephControl::gcLock(pinned);
    ZephControl::gcLock(pinned);

    ZephControl::GC(true);
    EXPECT_EQ(freed, (std::set<std::string>{"garbage", "cycleA", "cycleB"}));

    // Two pins need two unpins.
    ZephControl::gcUnlock(pinned);
    ZephControl::GC(true);
    EXPECT_FALSE(Freed("pinned"));
    ZephControl::gcUnlock(pinned);
    document.wrappers.clear();
    {
        StActiveEngine active(engine);
        engine->globalObject->Delete("g");
    }
    ZephControl::GC(true);
    for (const char* name : {"pinned", "wrapper", "global", "property", "prototype", "scope"})
        EXPECT_TRUE(Freed(name)) << name;
}

TEST_F(ZephCollector, IncrementalCyclesSpareValuesMadeDuringTheCycle) {
    FakeZephDocument first(1);
    FakeZephDocument second(2);
    ZephControl::GC(true);
    Zeph* engine = first.GetEngine();
    TrackedObject* old = Make(engine, "old");
    {
        StActiveEngine active(engine);
        engine->globalObject->Put("old", old);
        ZephControl::GC(true);  // a survivor: the sweep clears its mark
        engine->globalObject->Delete("old");
    }
    ZephControl::GC(false);  // the cycle starts: one root engine marked
    EXPECT_TRUE(freed.empty());
    Make(engine, "young");
    FinishCycle();
    EXPECT_TRUE(Freed("old"));
    EXPECT_FALSE(Freed("young"));  // born marked, so it lived through this sweep
    FinishCycle();
    EXPECT_TRUE(Freed("young"));
}

TEST_F(ZephCollector, StoringIntoAMarkedObjectDuringACycleKeepsTheValue) {
    // A value moves from a window whose roots are not marked yet into an object of a window
    // whose roots already are: only the write itself can keep it alive.
    FakeZephDocument first(1);
    FakeZephDocument second(2);  // newest: its roots are marked first
    Zeph* from = first.GetEngine();
    Zeph* to = second.GetEngine();
    TrackedObject* holder = Make(to, "holder");
    TrackedObject* moved = Make(from, "moved");
    TrackedObject* inner = Make(from, "inner");
    {
        StActiveEngine active(from);
        to->globalObject->Put("holder", holder);
        from->globalObject->Put("moved", moved);
        moved->Put("inner", inner);
    }
    ZephControl::GC(true);  // every survivor unmarked now
    ZephControl::GC(false);
    EXPECT_TRUE(holder->isMarked());
    EXPECT_FALSE(moved->isMarked());
    {
        StActiveEngine active(from);
        holder->Put("moved", moved);  // marks moved and what it reaches
        from->globalObject->Delete("moved");
    }
    EXPECT_TRUE(inner->isMarked());
    FinishCycle();
    EXPECT_TRUE(freed.empty());
}

TEST_F(ZephCollector, GarbageOfOrdinaryRunsIsFreedByTheCollectionsBetweenRuns) {
    ZeEvaluator::Install();
    FakeZephDocument document(1);
    Zeph* engine = document.GetEngine();
    {
        StActiveEngine active(engine);
        ZephWorld::createGlobalProperties(*engine);
    }
    engine->Call("var kept = {count: 0};", 0, 0, nullptr);
    // Objects, strings, numbers, calls with their activations: all dropped by the end.
    // Stress mode collects before every statement, so it gets a smaller run.
    const std::string script = std::string("kept.count++;") + "for (var i = 0; i < " +
                               (ZephControl::gcStress ? "300" : "3000") +
                               "; i++) { var o = {a: i, b: 'x' + i}; o.self = o; }"
                               "function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); } fib(" +
                               (ZephControl::gcStress ? "8" : "12") + "); o = null;";
    // What a run leaves for the collections between runs, not swept inside it.
    const std::size_t savedGrowth = ZephControl::runGrowth;
    ZephControl::runGrowth = std::size_t(64) << 20;
    ZephControl::GC(true);
    const std::size_t baseline = ZephControl::getValueCount();

    // The run's own collection starts a cycle; the sweep that ends it frees what the run made
    // and dropped, since nothing was marked while no cycle was under way.
    engine->Call(script.c_str(), 0, 0, nullptr);
    ASSERT_TRUE(document.reports.empty());
    if (!ZephControl::gcStress) {  // which collects it inside the run already
        EXPECT_GT(ZephControl::getValueCount(), baseline + 10000);
    }
    FinishCycle();
    EXPECT_LE(ZephControl::getValueCount(), baseline + 50);

    // Twenty runs, collected only by the entry point's calls: garbage lives at most through
    // the cycle it was made in, so the peak stays where the first runs put it.
    std::size_t peakOfFirstRuns = 0;
    std::size_t peak = 0;
    for (int run = 1; run <= 20; ++run) {
        engine->Call(script.c_str(), 0, 0, nullptr);
        ASSERT_TRUE(document.reports.empty());
        peak = std::max(peak, ZephMemory::getUsed());
        if (run == 6) peakOfFirstRuns = peak;
    }
    EXPECT_LE(peak, peakOfFirstRuns + peakOfFirstRuns / 16);  // one run's garbage is a third of it
    EXPECT_EQ(engine->globalObject->Get("kept")->getType(), zeObject);
    ZephControl::GC(true);
    EXPECT_LE(ZephControl::getValueCount(), baseline + 50);
    ZephControl::runGrowth = savedGrowth;
}

TEST_F(ZephCollector, ShortRunsAreSweptOnlyOnceTheirGarbageAddsUp) {
    if (ZephControl::gcStress) GTEST_SKIP() << "stress mode sweeps at every statement";
    ZeEvaluator::Install();
    FakeZephDocument document(1);
    Zeph* engine = document.GetEngine();
    {
        StActiveEngine active(engine);
        ZephWorld::createGlobalProperties(*engine);
    }
    engine->Call("var n = 0, kept = [];", 0, 0, nullptr);
    ZephControl::GC(true);
    const std::size_t baseline = ZephMemory::getUsed();
    const std::size_t sweepsBefore = ZephControl::getCollectionCount();

    // A handler's worth of garbage a run (a reply's onload), and one value it keeps.
    constexpr int kRuns = 2000;
    std::size_t peak = 0;
    for (int run = 0; run < kRuns; ++run) {
        engine->Call("var o = {a: n, b: 'reply ' + n}; o.c = [o.a, o.b]; if (++n % 100 == 0) kept.push(o);", 0, 0,
                     nullptr);
        peak = std::max(peak, ZephMemory::getUsed());
    }
    ASSERT_TRUE(document.reports.empty());
    const std::size_t sweeps = ZephControl::getCollectionCount() - sweepsBefore;
    EXPECT_GE(sweeps, 2u);           // the garbage is freed as it adds up...
    EXPECT_LE(sweeps, kRuns / 20u);  // ...not after every other run
    // A cycle starts once a quarter of the heap (at least betweenRunsGrowth) is new; values
    // born during it live through its sweep, so the peak stays within twice that.
    const std::size_t step = std::max(baseline / 4, ZephControl::betweenRunsGrowth);
    EXPECT_LE(peak, baseline + 2 * step + (std::size_t(32) << 10));
    ZephControl::GC(true);
    engine->Call("var keptText = kept.length + ' ' + kept[19].b + ' ' + kept[19].c[1];", 0, 0, nullptr);
    EXPECT_EQ(engine->globalObject->Get("n")->toNumValue(), kRuns);
    EXPECT_EQ(Text(engine->globalObject->Get("keptText")), "20 reply 1999 reply 1999");
}

TEST_F(ZephCollector, KeepsTheHalvesOfATextBuiltByConcatenationUntilItIsRead) {
    ZeEvaluator::Install();
    FakeZephDocument document(1);
    Zeph* engine = document.GetEngine();
    engine->Call("var s = ''; for (var i = 0; i < 2000; i++) s += 'piece' + (i % 10) + ';';", 0, 0, nullptr);
    ZephControl::GC(true);
    ZephControl::GC(true);
    std::string expected;
    for (int i = 0; i < 2000; ++i) expected += "piece" + std::to_string(i % 10) + ";";
    EXPECT_EQ(Text(engine->globalObject->Get("s")), expected);
    ZephControl::GC(true);
    EXPECT_EQ(Text(engine->globalObject->Get("s")), expected);  // read once, now whole
    EXPECT_TRUE(document.reports.empty());
}

TEST_F(ZephCollector, DoesNothingWhileAScriptRuns) {
    ZeEvaluator::Install();
    FakeZephDocument document(1);
    Make(document.GetEngine(), "garbage");
    std::size_t freedDuringRun = 99;
    document.GetEngine()->globalObject->Put("callback", new HostFunction(document.GetEngine(), [&] {
                                                const std::size_t before =
                                                    freed.size();  // a safe point before the call may collect
                                                ZephControl::GC(true);
                                                freedDuringRun = freed.size() - before;
                                            }));
    document.GetEngine()->Call("callback()", 0, 0, nullptr);
    EXPECT_EQ(freedDuringRun, 0u);
    ZephControl::GC(true);
    EXPECT_TRUE(Freed("garbage"));
}

TEST_F(ZephCollector, LongRunsCollectTheirGarbageAndKeepWhatTheyStillUse) {
    ZeEvaluator::Install();
    FakeZephDocument document(1);
    Zeph* engine = document.GetEngine();
    {
        StActiveEngine active(engine);
        ZephWorld::createGlobalProperties(*engine);
    }
    ZephControl::GC(true);
    const std::size_t baseline = ZephMemory::getUsed();
    std::size_t peak = 0;
    engine->globalObject->Put("sample",
                              new HostFunction(engine, [&] { peak = std::max(peak, ZephMemory::getUsed()); }));
    // Two hundred thousand objects, strings and numbers, each dropped at once: far more than
    // the bound below if nothing were freed before the run ends.
    const std::string loops = ZephControl::gcStress ? "2000" : "200000";
    engine->Call(("var last; for (var i = 0; i < " + loops +
                  "; i++) {"
                  "  last = {n: i, s: 'v' + i, f: i / 3};"
                  "  if (i % 1000 == 0) sample();"
                  "}")
                     .c_str(),
                 0, 0, nullptr);
    ASSERT_TRUE(document.reports.empty());
    EXPECT_GT(peak, baseline);
    EXPECT_LT(peak - baseline, std::size_t(48) << 20);

    // Values held only by the running code: a partly built argument list, the left side of
    // an expression while its right side runs statements, a for-in's object, a completion.
    // Stress mode collects before every statement, so it gets smaller sizes.
    const int kept = ZephControl::gcStress ? 300 : 30000;
    const int churn = ZephControl::gcStress ? 50 : 5000;
    const std::string n = std::to_string(churn);
    const std::string script =
        "function churn(n) { var t = 0; for (var j = 0; j < n; j++) t += ({v: j}).v; return t; }"
        "var kept = [];"
        "for (var i = 0; i < " +
        std::to_string(kept) +
        "; i++) kept[i] = {n: i, s: 'k' + i};"
        "var sum = 0, texts = 0;"
        "for (var i = 0; i < kept.length; i++) { sum += kept[i].n; texts += kept[i].s.length; }"
        "var pair = ('left' + churn(" +
        n + ")) + ('right' + churn(" + n +
        "));"
        "var seen = 0; for (var k in {a: churn(" +
        n + "), b: 2, c: churn(" + n + ")}) { churn(" + n +
        "); seen++; }"
        "var args = (function (a, b, c) { return a + b + c; })('x' + churn(1), churn(" +
        n + "), 'z');";
    engine->Call(script.c_str(), 0, 0, nullptr);
    ASSERT_TRUE(document.reports.empty());
    double texts = 0;
    for (int i = 0; i < kept; ++i) texts += double(std::to_string(i).size() + 1);
    const std::string churned = std::to_string(int64_t(churn) * (churn - 1) / 2);
    EXPECT_EQ(engine->globalObject->Get("sum")->toNumValue(), double(kept - 1) * kept / 2);
    EXPECT_EQ(engine->globalObject->Get("texts")->toNumValue(), texts);
    EXPECT_EQ(Text(engine->globalObject->Get("pair")), "left" + churned + "right" + churned);
    EXPECT_EQ(engine->globalObject->Get("seen")->toNumValue(), 3);
    EXPECT_EQ(Text(engine->globalObject->Get("args")), "x0" + churned + "z");
}

TEST_F(ZephCollector, XMLEnginesLiveWhileAWindowReachesThem) {
    FakeZephDocument window(1);
    auto* xml = new FakeZephDocument(7, FakeZephDocument::Kind::XML);
    Zeph* xmlEngine = xml->GetEngine();
    EXPECT_FALSE(xmlEngine->gcRoot);
    {
        StActiveEngine active(window.GetEngine());
        window.GetEngine()->globalObject->Put("xmlDoc", xmlEngine->document);
    }
    ZephControl::GC(true);
    EXPECT_FALSE(xml->engineDeleted);
    {
        StActiveEngine active(window.GetEngine());
        window.GetEngine()->globalObject->Delete("xmlDoc");
    }
    ZephControl::GC(true);
    EXPECT_TRUE(xml->engineDeleted);
    EXPECT_EQ(xml->messages.back(), 80602);
    delete xml;
}

TEST_F(ZephCollector, ClosedWindowsLiveWhileAnOpenerReferenceRemains) {
    auto* opener = new FakeZephDocument(1);
    auto* opened = new FakeZephDocument(2, FakeZephDocument::Kind::Window, opener->GetEngine());
    Zeph* openerEngine = opener->GetEngine();
    Zeph* openedEngine = opened->GetEngine();

    delete opener;  // closeWindow: no longer a root, but the opened window's opener field reaches it
    ZephControl::GC(true);
    EXPECT_TRUE(EngineAlive(openerEngine));
    EXPECT_FALSE(openerEngine->gcRoot);
    delete opened;
    ZephControl::GC(true);
    EXPECT_FALSE(EngineAlive(openerEngine));
    EXPECT_FALSE(EngineAlive(openedEngine));
}

TEST_F(ZephCollector, CloseWindowCollectsOnlyWhenAFullCollectionWasRequested) {
    auto* document = new FakeZephDocument(1);
    Zeph* engine = document->GetEngine();
    delete document;
    EXPECT_TRUE(EngineAlive(engine));
    auto* other = new FakeZephDocument(2);
    ZephControl::gcRequested = true;
    delete other;
    EXPECT_FALSE(EngineAlive(engine));
    EXPECT_FALSE(ZephControl::gcRequested);
}

TEST_F(ZephCollector, MarksAMillionLinkedObjectsWithoutDeepRecursion) {
    if (ZephControl::gcStress) GTEST_SKIP() << "runs no script: nothing for stress mode to add";
    FakeZephDocument document(1);
    Zeph* engine = document.GetEngine();
    // Linked through prototypes, the cheapest link: recursive marking would need a million
    // nested calls, far past any thread's stack.
    constexpr int kLength = 1000000;
    const std::size_t valuesBefore = ZephControl::getValueCount();
    ZephTypeObject* head = nullptr;
    for (int i = 0; i < kLength; ++i) {
        auto* next = new ZephTypeObject(engine, nullptr);
        ASSERT_NE(next, nullptr);
        next->setPrototype(head);
        head = next;
    }
    {
        StActiveEngine active(engine);
        engine->globalObject->Put("chain", head);
    }
    ZephControl::GC(true);
    EXPECT_EQ(ZephControl::getValueCount(), valuesBefore + kLength);
    {
        StActiveEngine active(engine);
        engine->globalObject->Delete("chain");
    }
    ZephControl::GC(true);
    EXPECT_EQ(ZephControl::getValueCount(), valuesBefore);
}

TEST_F(ZephCollector, ResolvedReferencesAreDeletedAtOnce) {
    FakeZephDocument document(1);
    Zeph* engine = document.GetEngine();
    StActiveEngine active(engine);
    engine->globalObject->Put("v", ZephGlobals::getInt(engine, 3));
    const std::size_t before = ZephControl::getValueCount();
    ZephValue value = new ZephTypeReference(engine, engine->globalObject, "v");
    ZephControl::resolveRef(value);
    EXPECT_EQ(value->toNumValue(), 3);
    EXPECT_EQ(ZephControl::getValueCount(), before);
    value = new ZephTypeReference(engine, nullptr, "missing");
    ZephControl::resolveRef(value);
    EXPECT_EQ(value, nullptr);
    ZephErrors::resetError();
}

TEST_F(ZephCollector, AdoptedBuffersAreFreedOnceWithTheirString) {
    FakeZephDocument document(1);
    ZephControl::GC(true);
    const std::size_t before = ZephMemory::getUsed();
    char16_t* units = ZephMemory::allocUnicode(100);
    std::memset(units, 0, 100 * sizeof(char16_t));
    ZephValue string = ZephGlobals::getString(document.GetEngine(), units, 100);
    EXPECT_GT(ZephMemory::getUsed(), before);
    ZephControl::GC(true);
    EXPECT_EQ(ZephMemory::getUsed(), before);
    (void)string;

    EXPECT_EQ(ZephMemory::allocUnicode(0), nullptr);
    EXPECT_EQ(ZephMemory::allocChar(-1), nullptr);
    EXPECT_EQ(ZephMemory::allocElements(0), nullptr);
    ZephMemory::freeUnicode(nullptr);
    EXPECT_TRUE(global.reports.empty());
    EXPECT_TRUE(document.reports.empty());
}

TEST_F(ZephCollector, TheStackScanFindsLiveValuesOnlyFromAnyWordInsideThem) {
    FakeZephDocument document(1);
    Zeph* engine = document.GetEngine();
    // Small values, plain objects and a value too large for the pools: each found from its
    // start and from inside, and no longer once deleted.
    std::vector<ZephType*> values;
    for (int i = 0; i < 3000; ++i) values.push_back(new ZephTypeString(engine, "s"));
    values.push_back(new ZephTypeObject(engine, nullptr));
    struct Large : ZephTypeObject {
        using ZephTypeObject::ZephTypeObject;
        char payload[ZephMemory::kLargestPooled] = {};
    };
    values.push_back(new Large(engine, nullptr));
    for (ZephType* value : values) {
        const auto start = reinterpret_cast<uintptr_t>(value);
        EXPECT_EQ(ZephMemory::findValue(start), value);
        EXPECT_EQ(ZephMemory::findValue(start + sizeof(void*) + 1), value);
    }
    const auto firstNumber = reinterpret_cast<uintptr_t>(values[0]);
    const auto large = reinterpret_cast<uintptr_t>(values.back());
    for (ZephType* value : values) delete value;
    // A word may still fall just after the start of some other value (pools off, under the
    // sanitizer, every value is found by that rule), but never the deleted one.
    EXPECT_NE(ZephMemory::findValue(firstNumber), reinterpret_cast<void*>(firstNumber));
    EXPECT_NE(ZephMemory::findValue(large), reinterpret_cast<void*>(large));
    // Records are not values, and neither is memory outside the script heap.
    auto* record = new ZephProperty("name", nullptr, 0);
    EXPECT_NE(ZephMemory::findValue(reinterpret_cast<uintptr_t>(record)), static_cast<void*>(record));
    delete record;
    int local = 0;
    EXPECT_EQ(ZephMemory::findValue(reinterpret_cast<uintptr_t>(&local)), nullptr);
    EXPECT_EQ(ZephMemory::findValue(0), nullptr);
}

TEST_F(ZephCollector, ARunThatAllocatesWithoutBoundStopsWithOutOfMemory) {
    ZeEvaluator::Install();
    if (ZephControl::gcStress) GTEST_SKIP() << "a collection at each of its statements makes the run quadratic";
    FakeZephDocument document(1);
    Zeph* engine = document.GetEngine();
    {
        StActiveEngine active(engine);
        ZephWorld::createGlobalProperties(*engine);
    }
    ZephControl::GC(true);
    const std::size_t savedLimit = ZephMemory::getLimit();
    ZephMemory::setLimit(ZephMemory::getUsed() + 8 * 1024 * 1024);
    // A script filling an array: every value kept, so nothing could be collected anyway.
    engine->Call("var kept = []; for (var i = 0; ; i++) kept[i] = {n: i}; after = 1", 0, 0, nullptr);
    EXPECT_GT(engine->globalObject->Get("i")->toNumValue(), 1000);
    EXPECT_EQ(engine->globalObject->findProperty("after"), nullptr);
    ASSERT_FALSE(document.reports.empty());
    EXPECT_EQ(FakeZephUTF8(document.reports[0].text), ResourceText(10010, 1));

    // Past the hard limit allocations answer null instead of taking the process down.
    {
        StActiveEngine active(engine);
        int nulls = 0;
        for (int i = 0; i < 200000 && nulls == 0; ++i) {
            auto* object = new ZephTypeObject(engine, nullptr);
            if (!object)
                ++nulls;
            else
                engine->globalObject->Put(("x" + std::to_string(i)).c_str(), object);
        }
        EXPECT_EQ(nulls, 1);
    }
    StActiveEngine active(engine);
    engine->globalObject->deleteAllProperties();
    ZephErrors::resetError();
    ZephMemory::setLimit(savedLimit);
}

TEST_F(ZephCollector, ARunSuspendedOnAnotherThreadKeepsTheValuesOnlyItsStackHolds) {
    ZeEvaluator::Install();
    // A collection at every statement of every run, whatever mode the suite runs in.
    const bool wasStress = ZephControl::gcStress;
    ZephControl::setGCStress(true);
    FakeZephDocument first(1), second(2), third(3);
    struct Runner {
        Zeph* engine = nullptr;
        LThread* thread = nullptr;
        bool paused = false;
        bool done = false;
    } runners[2];
    runners[0].engine = first.GetEngine();
    runners[1].engine = second.GetEngine();
    // The left operand of the outer + is a new text that only the suspended evaluator's
    // frame holds while the right operand waits in pause() and then makes garbage.
    const char* script =
        "function churn(n) { var t = 0; for (var j = 0; j < n; j++) t += ({v: j}).v; return t; }"
        "var kept = ('left' + churn(10)) + (pause(), churn(30), 'right' + churn(10));";
    for (Runner& runner : runners) {
        {
            StActiveEngine active(runner.engine);
            ZephWorld::createGlobalProperties(*runner.engine);
        }
        runner.engine->globalObject->Put("pause", new HostFunction(runner.engine, [&runner] {
                                             runner.paused = true;
                                             runner.thread->Suspend();
                                         }));
        runner.thread = new ScriptThread([&runner, script] {
            runner.engine->Call(script, 0, 0, nullptr);
            runner.done = true;
        });
    }
    auto yieldUntil = [](const bool& flag) {
        while (!flag) LThread::Yield();
    };
    // The first run stops inside its expression; the second runs statements (collecting)
    // and stops too; a third run on this thread collects while both are suspended.
    runners[0].thread->Resume();
    yieldUntil(runners[0].paused);
    runners[1].thread->Resume();
    yieldUntil(runners[1].paused);
    third.GetEngine()->Call("var t = 0; for (var i = 0; i < 50; i++) t += ({v: 'g' + i}).v.length;", 0, 0, nullptr);
    EXPECT_TRUE(third.reports.empty());
    // The runs end in the reverse order they began, as nested runs do.
    runners[1].thread->Resume();
    yieldUntil(runners[1].done);
    runners[0].thread->Resume();
    yieldUntil(runners[0].done);
    ZephControl::setGCStress(wasStress);

    for (FakeZephDocument* document : {&first, &second}) {
        EXPECT_TRUE(document->reports.empty());
        EXPECT_EQ(Text(document->GetEngine()->globalObject->Get("kept")), "left45right45");
    }
    EXPECT_EQ(Zeph::anyActive, 0);
    EXPECT_EQ(Zeph::activeOnThisThread, 0);
    // With every run over, collections free the garbage again.
    Make(first.GetEngine(), "garbage");
    ZephControl::GC(true);
    EXPECT_TRUE(Freed("garbage"));
}
