// Script timers in the engine: records made and forgotten with their messages to the
// browser, runs refused while the engine runs, ids counted program-wide, and a timer whose
// own run clears it.

#include "tests/zeph/ZephTestSupport.h"

#include "zeph/ZeEvaluator.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephFunction.h"
#include "zeph/ZephList.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephTypeObject.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The copy includes the terminating NUL, hence the + 1 in both calls. It comes from ZephMemory
// because the tests here pass it straight to defineTimeout and do not free it themselves. The text
// must not be null, since strlen reads it.
char* Code(const char* text) {
    char* copy = ZephMemory::allocChar(int32_t(std::strlen(text) + 1));
    std::memcpy(copy, text, std::strlen(text) + 1);
    return copy;
}

// Lets script run a C++ lambda in the middle of an engine call. The lambdas in these tests capture
// locals by reference, so a hook may be called only while the test that made it is still in scope.
class TimerHook final : public ZephFunction {
public:
    TimerHook(Zeph* engine, std::function<void()> body)
        : ZephFunction(engine, "hook", nullptr, 0), mBody(std::move(body)) {}
    ZephValue Call(ZephList*, ZephTypeObject*, ZephTypeObject*) override {
        mBody();
        return ZephGlobals::globalUndefined;
    }

private:
    std::function<void()> mBody;
};

size_t Count(const std::vector<int32_t>& messages, int32_t id) {
    return size_t(std::count(messages.begin(), messages.end(), id));
}

}  // namespace

class ZephTimeouts : public ZephTest {
protected:
    // The base set-up goes first, so ZephControl::init has run before the evaluator is installed.
    // The tests of this fixture need the evaluator because they run script text.
    void SetUp() override {
        ZephTest::SetUp();
        ZeEvaluator::Install();
    }
    // A missing or non-numeric global gives -1, a result no test here expects, so a variable that
    // was not set cannot pass for a real count.
    static double Number(Zeph* engine, const char* name) {
        ZephValue value = engine->globalObject->Get(name);
        return value && value.isNumber() ? value.getNumber() : -1;
    }
};

TEST_F(ZephTimeouts, ARecordLivesFromItsRegistrationUntilItIsCleared) {
    FakeZephDocument document(1);
    Zeph* engine = document.GetEngine();
    engine->Call("var n = 0;", 0, 0, nullptr);
    // The last argument separates an interval (true) from a one-shot timer (false), which is why
    // their records fare differently after a run below.
    const uint32_t every = engine->defineTimeout(Code("n++"), 50, -1, 0, nullptr, true);
    const uint32_t once = engine->defineTimeout(Code("n += 10"), 0, -1, 0, nullptr, false);
    EXPECT_EQ(once, every + 1) << "ids come from one counter";
    EXPECT_EQ(Count(document.messages, 80023), 2u);
    EXPECT_EQ(engine->countTimeouts(), 2);

    engine->callTimeout(every);
    engine->callTimeout(every);
    engine->callTimeout(once);
    // Two runs of the interval add 1 each and the one-shot run adds 10, so n is 12.
    EXPECT_EQ(Number(engine, "n"), 12);
    EXPECT_EQ(engine->countTimeouts(), 1) << "a one-shot timer is forgotten after its run";
    EXPECT_EQ(Count(document.messages, 80024), 1u);

    engine->clearTimeout(every, false);
    EXPECT_EQ(engine->countTimeouts(), 0);
    // The first 80024 came when the one-shot timer was forgotten after its run, the second comes
    // from this explicit clear.
    EXPECT_EQ(Count(document.messages, 80024), 2u);
    // The browser calling a timer the engine no longer knows is told again to forget it.
    engine->callTimeout(every);
    EXPECT_EQ(Number(engine, "n"), 12);
    EXPECT_EQ(Count(document.messages, 80024), 3u);
    // Clearing an id that never was still tells the browser.
    engine->clearTimeout(every + 1000, false);
    EXPECT_EQ(Count(document.messages, 80024), 4u);

    // Another engine's timers take their ids from the same counter.
    FakeZephDocument other(2);
    // Although every record of the first engine is gone by now, the counter goes on from the last
    // id given out: cleared ids are not used again here.
    EXPECT_EQ(other.GetEngine()->defineTimeout(Code("1"), 10, -1, 0, nullptr, false), once + 1);
}

TEST_F(ZephTimeouts, ARunWhileTheEngineRunsIsRefusedAndTheTimerStays) {
    FakeZephDocument document(3);
    Zeph* engine = document.GetEngine();
    engine->Call("var ran = 0;", 0, 0, nullptr);
    const uint32_t id = engine->defineTimeout(Code("ran = 1"), 0, -1, 0, nullptr, false);
    // The hook turns the script's fire() into a callTimeout made from inside engine->Call, which
    // is the nested run that has to be refused.
    engine->globalObject->Put("fire", new TimerHook(engine, [&] { engine->callTimeout(id); }));
    engine->Call("fire();", 0, 0, nullptr);
    EXPECT_EQ(Number(engine, "ran"), 0);
    EXPECT_EQ(engine->countTimeouts(), 1) << "the refused one-shot timer is still registered";
    // The same id called from outside any script now runs, so the refusal only put the timer off.
    engine->callTimeout(id);
    EXPECT_EQ(Number(engine, "ran"), 1);
}

TEST_F(ZephTimeouts, AFunctionTimerGetsItsArgumentsAndMayClearItselfInItsRun) {
    FakeZephDocument document(4);
    Zeph* engine = document.GetEngine();
    engine->Call("var total = 0, id; function add(a, b) { total += a + b; clearTimeout(id); }", 0, 0, nullptr);
    auto* function = engine->globalObject->Get("add").asObject();
    ASSERT_NE(function, nullptr);
    auto* arguments = new ZephList(engine);
    arguments->addValue(ZephGlobals::getInt(engine, 2));
    arguments->addValue(ZephGlobals::getInt(engine, 3));
    const uint32_t id = engine->defineTimeout(function, 10, arguments, true);
    // The id exists only after defineTimeout returns, so the script reads it from a global when it
    // runs. The hook below ignores the script's argument and clears the id it captured.
    engine->globalObject->Put("id", ZephGlobals::getInt(engine, int32_t(id)));
    // clearTimeout is the window's; here a host function stands in for it.
    engine->globalObject->Put("clearTimeout", new TimerHook(engine, [&] { engine->clearTimeout(id, false); }));
    // No script variable holds the argument list, so it survives this collection only through the
    // timer's record. The function is also reachable as the global add.
    ZephControl::GC(true);  // the record keeps its function and arguments
    engine->callTimeout(id);
    EXPECT_EQ(Number(engine, "total"), 5);
    EXPECT_EQ(engine->countTimeouts(), 0) << "cleared in its own run, the interval is gone after it";
    // A second run would have raised total from 5 to 10.
    engine->callTimeout(id);
    EXPECT_EQ(Number(engine, "total"), 5);
}

TEST_F(ZephTimeouts, ATextTimerReportsItsErrorsWithTheCallIDOfItsMaking) {
    FakeZephDocument document(5);
    Zeph* engine = document.GetEngine();
    const uint32_t id = engine->defineTimeout(Code("throw new Error('late')"), 0, -1, 0, "made-here.js", true);
    engine->callTimeout(id);
    engine->callTimeout(id);
    ASSERT_EQ(document.reports.size(), 2u) << "an interval that throws runs again and reports each time";
    EXPECT_EQ(document.reports[0].callID, "made-here.js");
    EXPECT_EQ(engine->countTimeouts(), 1);
}

TEST_F(ZephTimeouts, ATimerRunsAsNobodysActionAndGivesTheCallersFlagsBack) {
    FakeZephDocument document(6);
    Zeph* engine = document.GetEngine();
    // Starting at -1 makes the 0 expected below proof that the hook ran, not merely that nothing
    // was written.
    int32_t seen = -1;
    engine->globalObject->Put("look", new TimerHook(engine, [&] { seen = ZephControl::uaCallFlags; }));
    const uint32_t id = engine->defineTimeout(Code("look()"), 0, -1, 0, nullptr, false);
    // Even called while a user's action is marked, what the timer opens is nobody's.
    StZephUserAction user(1);
    engine->callTimeout(id);
    EXPECT_EQ(seen, 0);
    // The user object is still in scope here, so the 1 is the caller's mark put back after the
    // run, not a value left by its destructor.
    EXPECT_EQ(ZephControl::uaCallFlags, 1);
}

TEST_F(ZephTimeouts, AFunctionTimerSeesItsClosuresVariablesBeforeTheGlobalsOfTheSameName) {
    FakeZephDocument document(7);
    Zeph* engine = document.GetEngine();
    // Only name exists both in the closure and as a global, while status is global alone. Looking
    // in the globals first would give "global global", and not looking there at all would lose
    // status.
    engine->Call(
        "var name = 'global', status = 'global', seen;"
        "function make() { var name = 'closure'; return function () { seen = name + ' ' + status; }; }"
        "var later = make();",
        0, 0, nullptr);
    auto* function = engine->globalObject->Get("later").asObject();
    ASSERT_NE(function, nullptr);
    const uint32_t id = engine->defineTimeout(function, 0, nullptr, false);
    engine->callTimeout(id);
    EXPECT_EQ(Text(engine->globalObject->Get("seen")), "closure global");
}
