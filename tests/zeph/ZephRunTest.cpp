/*
 * Tests a script engine by running short scripts, or calling its classes directly, against fake
 * documents. A fake document owns the engine's surroundings: it supplies the answers to the
 * engine's questions and collects the error reports, while warnings without a document land in the
 * fixture's global list. Host functions written as lambdas let a script call back into the test,
 * which is how a test counts calls, moves a virtual clock or re-enters the engine in the middle of
 * a run. Tests that use engine objects directly make the engine active first and clear each
 * expected error before the next step, because the error state is shared and would carry over.
 */
#include "tests/zeph/ZephTestSupport.h"

#include "platform/toolbox/Clock.h"
#include "zeph/ZeEvaluator.h"
#include "zeph/ZephContext.h"
#include "zeph/ZephFunction.h"
#include "zeph/ZephList.h"
#include "zeph/ZephNativeError.h"
#include "zeph/ZephParser.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephTypeNumber.h"
#include "zeph/ZephTypeObject.h"
#include "zeph/ZephWorld.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// Lets a test lambda stand in for a script function. Call hands over the argument list alone and
// drops the two object parameters, so a body can't tell what it was called on.
class HandlerFunction final : public ZephFunction {
public:
    HandlerFunction(Zeph* engine, std::function<ZephValue(ZephList*)> body)
        : ZephFunction(engine, "handler", nullptr, 3), mBody(std::move(body)) {}
    ZephValue Call(ZephList* arguments, ZephTypeObject*, ZephTypeObject*) override { return mBody(arguments); }

private:
    // The bodies mostly capture locals of the test by reference, so a handler must not be called
    // once those locals have gone out of scope.
    std::function<ZephValue(ZephList*)> mBody;
};

// A host object that answers HasProperty itself, as wrappers of document nodes do.
class CountingHost final : public ZephTypeObject {
public:
    explicit CountingHost(Zeph* engine) : ZephTypeObject(engine, nullptr) {}
    // Says yes to one name without holding such a property, so a lookup that finds "title" here
    // must have gone through this override.
    bool HasProperty(const char* name, bool) override {
        asked.push_back(name);
        return std::string(name) == "title";
    }
    // Names in the order they were asked, repeats included; it shows which lookups got as far as
    // this object.
    std::vector<std::string> asked;
};

std::string Utf8(const FakeZephReport& report) { return FakeZephUTF8(report.text); }

}  // namespace

class ZephRun : public ZephTest {
protected:
    // The base set-up comes first, then the evaluator is installed, since without one a run ends
    // in a warning instead of executing the script.
    void SetUp() override {
        ZephTest::SetUp();
        ZeEvaluator::Install();
    }
    static ZephValue Int(Zeph* engine, int32_t n) { return ZephGlobals::getInt(engine, n); }
    // The built-in world of an engine, as a window gets it.
    static void MakeWorld(Zeph* engine) {
        // Active just for the length of this function; the tests start their scripts afterwards
        // through the engine's entry points.
        StActiveEngine active(engine);
        ZephWorld::createGlobalProperties(*engine);
    }
    // A host function the scripts call by name.
    static void Define(Zeph* engine, const char* name, std::function<ZephValue(ZephList*)> body) {
        // Putting a second function under the same name replaces the first, which lets a test
        // change a callback between runs.
        engine->globalObject->Put(name, new HandlerFunction(engine, std::move(body)));
    }
};

TEST_F(ZephRun, ReferencesReadTheirBaseAndWriteAnUnresolvedNameAsAGlobal) {
    FakeZephDocument document(1);
    Zeph* engine = document.GetEngine();
    // ZephErrors keeps its state on the active engine. With none active, isError answers true
    // whatever happened, so the checks below would mean nothing.
    StActiveEngine active(engine);
    auto* holder = new ZephTypeObject(engine, nullptr);
    holder->Put("x", Int(engine, 3));
    auto* found = new ZephTypeReference(engine, holder, "x");
    EXPECT_EQ(found->GetValue()->toNumValue(), 3);
    // The write goes through to the base object, so reading the holder directly sees 4 and not a
    // copy kept in the reference.
    found->PutValue(Int(engine, 4));
    EXPECT_EQ(holder->Get("x")->toNumValue(), 4);

    // Reading an unresolved name is a ReferenceError naming it; writing creates a global.
    engine->prototypes[kProtoReferenceError] = new ZephTypeObject(engine, nullptr);
    // A null base is what marks a name as unresolved.
    auto* missing = new ZephTypeReference(engine, nullptr, "nothing");
    EXPECT_EQ(missing->GetValue(), nullptr);
    ASSERT_TRUE(ZephErrors::isException());
    auto* error = engine->exception.asObject();
    EXPECT_EQ(error->getPrototype(), engine->prototypes[kProtoReferenceError]);
    EXPECT_EQ(Text(error->Get("message")), "\"nothing\": " + ResourceText(10010, 6));
    // The read left its exception pending; it is cleared so that the write that follows starts
    // without an error.
    ZephErrors::resetError();
    missing->PutValue(Int(engine, 9));
    EXPECT_EQ(engine->globalObject->Get("nothing")->toNumValue(), 9);

    // With no name either, there is nothing to put in a ReferenceError, and the read still returns
    // null with an exception set.
    EXPECT_EQ((new ZephTypeReference(engine, nullptr, nullptr))->GetValue(), nullptr);
    EXPECT_TRUE(ZephErrors::isException());  // runtime error 15
    ZephErrors::resetError();
}

TEST_F(ZephRun, ResolvesIdentifiersAlongTheScopeChain) {
    FakeZephDocument document(1);
    Zeph* engine = document.GetEngine();
    StActiveEngine active(engine);
    auto* outer = new ZephTypeObject(engine, nullptr);
    auto* inner = new ZephTypeObject(engine, nullptr);
    // The host has no prototype and no properties of its own, so a hit on it can come from its
    // HasProperty alone.
    auto* host = new CountingHost(engine);
    auto* inherited = new ZephTypeObject(engine, nullptr);
    inner->setPrototype(inherited);
    outer->Put("x", Int(engine, 1));
    outer->Put("y", Int(engine, 2));
    inner->Put("x", Int(engine, 3));
    inherited->Put("z", Int(engine, 4));

    ZephContext context(engine, nullptr, nullptr, prDontDelete);
    EXPECT_EQ(context.getThisObject(), engine->globalObject);
    // Scopes are searched from the last one pushed, so the search order is inner, host, outer,
    // global object.
    context.pushScope(engine->globalObject);
    context.pushScope(outer);
    context.pushScope(host);
    context.pushScope(inner);

    const struct {
        const char* name;
        ZephTypeObject* base;
    } cases[] = {
        {"x", inner},                        // innermost wins
        {"y", outer},         {"z", inner},  // found through inner's prototype
        {"title", host},                     // the host object answered for itself
        {"nothing", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZephTypeReference* reference = context.resolveIdentifier(c.name);
        ASSERT_NE(reference, nullptr);
        EXPECT_EQ(reference->getBase(), c.base);
    }
    // "x" and "z" are missing because inner, or its prototype, settles them before the host is
    // reached. "y" lies in outer, beyond the host, so the host is asked and says no first;
    // "nothing" passes it as well.
    EXPECT_EQ(host->asked, (std::vector<std::string>{"y", "title", "nothing"}));

    // Reading an unresolved name is a ReferenceError naming it; writing creates a global.
    engine->prototypes[kProtoReferenceError] = new ZephTypeObject(engine, nullptr);
    ZephTypeReference* missing = context.resolveIdentifier("nothing");
    EXPECT_EQ(missing->GetValue(), nullptr);
    ASSERT_TRUE(ZephErrors::isException());
    auto* error = engine->exception.asObject();
    EXPECT_EQ(error->getPrototype(), engine->prototypes[kProtoReferenceError]);
    EXPECT_EQ(Text(error->Get("message")), "\"nothing\": " + ResourceText(10010, 6));
    ZephErrors::resetError();
    missing->PutValue(Int(engine, 9));
    EXPECT_EQ(engine->globalObject->Get("nothing")->toNumValue(), 9);

    // A null name gives no reference at all, unlike an unknown name, which gives a reference with
    // a null base.
    EXPECT_EQ(context.resolveIdentifier(nullptr), nullptr);
    EXPECT_TRUE(ZephErrors::isException());  // runtime error 14
    ZephErrors::resetError();
    // Popping removes inner, the last one pushed, and leaves the host innermost.
    context.popScope();
    EXPECT_EQ(context.getInnermostScope(), host);
}

TEST_F(ZephRun, DeclaredVariablesResistDeleteUnlikeImplicitGlobals) {
    FakeZephDocument document(1);
    Zeph* engine = document.GetEngine();
    // Three cases in one text: a declaration, an assignment to the declared name, and an
    // assignment that creates a global with no declaration.
    engine->Call("var declared; declared = 1; implicit = 2; 0", 0, 0, nullptr);
    ZephTypeObject* global = engine->globalObject;
    ASSERT_NE(global->findProperty("declared"), nullptr);
    EXPECT_EQ(global->findProperty("declared")->getAttributes(), prVar | prDontDelete);
    {
        StActiveEngine active(engine);
        // Delete answers with the shared constants, so comparing against globalFalse and
        // globalTrue is enough.
        EXPECT_EQ(global->Delete("declared"), ZephGlobals::globalFalse);
        EXPECT_EQ(global->Delete("implicit"), ZephGlobals::globalTrue);

        // Eval code declares with no DontDelete of its own.
        ZephContext evalContext(engine, nullptr, global, prDontDelete);
        ZephContexts::pushContext(new ZephContext(engine, nullptr, global, prDontDelete));
        // The context was built with prDontDelete; setting 0 replaces that, so the declaration
        // below ends up without it and can be deleted.
        ZephContexts::context->setVariableAttribute(0);
        engine->createVariableDeclaration("fromEval", prVar);
        // Matches the push above, so the test doesn't leave its own context as the current one.
        ZephContexts::popContext();
        EXPECT_EQ(global->Delete("fromEval"), ZephGlobals::globalTrue);
    }
    EXPECT_TRUE(document.reports.empty());
}

TEST_F(ZephRun, ConsoleInputDeclaresInItsOwnActivationObject) {
    FakeZephDocument document(1);
    Zeph* engine = document.GetEngine();
    engine->callDebug("var local; local = 5", nullptr);
    // The same kind of declaration lands in different places: callDebug leaves the global object
    // untouched, while Call, below, declares on it.
    EXPECT_EQ(engine->globalObject->findProperty("local"), nullptr);
    engine->Call("var kept", 0, 0, nullptr);
    EXPECT_NE(engine->globalObject->findProperty("kept"), nullptr);
}

TEST_F(ZephRun, UncaughtExceptionsGoToOnerrorThenToTheDocument) {
    FakeZephDocument document(4);
    Zeph* engine = document.GetEngine();
    std::vector<std::string> offered;
    // Captured by reference, so changing it later changes what the installed handler answers
    // without replacing the handler.
    bool answer = false;
    auto* onerror = new HandlerFunction(engine, [&](ZephList* arguments) -> ZephValue {
        // Each entry is value, address and line joined by bars. For "throw 5" that gives "5||-1":
        // the value, an empty address and no line.
        offered.push_back(Text(arguments->getValue(0)->ToString()) + "|" + Text(arguments->getValue(1)) + "|" +
                          Text(arguments->getValue(2)->ToString()));
        return answer ? ZephGlobals::globalTrue : ZephGlobals::globalFalse;
    });
    engine->globalObject->Put("onerror", onerror);

    engine->Call("throw 5", 0, 0, "caller");
    EXPECT_EQ(offered, (std::vector<std::string>{"5||-1"}));
    ASSERT_EQ(document.reports.size(), 1u);
    const FakeZephReport& report = document.reports[0];
    EXPECT_EQ(report.message, 80001);
    EXPECT_EQ(report.kind, 0);
    EXPECT_EQ(Utf8(report), "5");
    // A thrown plain value carries no position, so even the document's own number, 4, is absent
    // and -1 stands in its place.
    EXPECT_EQ(report.documentID, -1);
    EXPECT_EQ(report.startLine, -1);
    EXPECT_EQ(report.endColumn, -1);
    EXPECT_FALSE(report.hasCallID);

    // A handler that answers true takes the error: nothing is reported.
    answer = true;
    engine->Call("throw 6", 0, 0, nullptr);
    // The count is still 1 from the first run, so "throw 6" added no report.
    EXPECT_EQ(document.reports.size(), 1u);

    // A handler that throws counts as false.
    engine->globalObject->Put("onerror", new HandlerFunction(engine, [&](ZephList*) -> ZephValue {
                                  ZephErrors::throwException(ZephGlobals::getInt(engine, 1));
                                  return nullptr;
                              }));
    engine->Call("throw 7", 0, 0, nullptr);
    ASSERT_EQ(document.reports.size(), 2u);
    // The report is about the script's own 7, not the 1 thrown by the handler: a failure inside
    // the handler doesn't take the place of the error being handled.
    EXPECT_EQ(Utf8(document.reports[1]), "7");
    // Nothing of either exception stays behind on the engine once the run is over.
    EXPECT_FALSE(engine->errorFlag);
}

TEST_F(ZephRun, RuntimeErrorsReportTheirTextAndPositions) {
    FakeZephDocument document(4);
    document.url = "http://127.0.0.1/page.html";
    Zeph* engine = document.GetEngine();
    MakeWorld(engine);
    std::vector<std::string> offered;
    Define(engine, "onerror", [&](ZephList* arguments) -> ZephValue {
        offered.push_back(Text(arguments->getValue(1)) + "|" + Text(arguments->getValue(2)->ToString()));
        return ZephGlobals::globalFalse;
    });
    // The text's first line is line 10 of the page; the error is on its third line.
    engine->Call("var a = 1;\nvar b = 2;\n  b = null.x;\nafter = 1;", 10, 0, nullptr);

    // The starting line counts as the first line of the text, so the third line is 10 + 2 = 12.
    // The handler and the report below must agree on it.
    EXPECT_EQ(offered, (std::vector<std::string>{"http://127.0.0.1/page.html|12"}));
    EXPECT_EQ(engine->globalObject->findProperty("after"), nullptr);
    ASSERT_EQ(document.reports.size(), 1u);
    const FakeZephReport& report = document.reports[0];
    EXPECT_EQ(report.documentID, 4);
    EXPECT_EQ(report.startLine, 12);
    EXPECT_EQ(report.endLine, 12);
    EXPECT_GT(report.endColumn, report.startColumn);
    // The error's name is put before the resource text here, while the syntax error in the next
    // test is reported as the bare text.
    EXPECT_EQ(Utf8(report), "TypeError: " + ResourceText(10010, 3));
}

TEST_F(ZephRun, SyntaxErrorsStopTheRunBeforeAnythingRuns) {
    FakeZephDocument document(2);
    Zeph* engine = document.GetEngine();
    MakeWorld(engine);
    std::vector<ZephValue> offered;
    Define(engine, "onerror", [&](ZephList* arguments) -> ZephValue {
        // Keeps the error object itself, so its prototype can be checked after the run.
        offered.push_back(arguments->getValue(0));
        return ZephGlobals::globalFalse;
    });
    engine->Call("ran = 1; x y", 3, 0, nullptr);
    // The first statement is valid, yet it leaves no trace: the whole text has to parse before its
    // first statement runs.
    EXPECT_EQ(engine->globalObject->findProperty("ran"), nullptr);
    ASSERT_EQ(document.reports.size(), 1u);
    EXPECT_EQ(document.reports[0].message, 80000);
    EXPECT_EQ(document.reports[0].documentID, 2);
    EXPECT_EQ(document.reports[0].endLine, 3);  // the text starts on line 3
    EXPECT_EQ(Utf8(document.reports[0]), ResourceText(10000, 13));
    ASSERT_EQ(offered.size(), 1u);
    auto* error = offered[0].asObject();
    EXPECT_EQ(error->getPrototype(), engine->prototypes[kProtoSyntaxError]);
}

TEST_F(ZephRun, EntryPointsRefuseToReenterARunningEngine) {
    FakeZephDocument document(1);
    Zeph* engine = document.GetEngine();
    int nestedRuns = 0;
    // Runs while the outer Call is still in progress, and tries the four entry points in the order
    // of the names table below.
    Define(engine, "callback", [&](ZephList*) -> ZephValue {
        ++nestedRuns;
        engine->Call("nested = 1", 0, 0, nullptr);
        const char16_t* text = nullptr;
        // A refused call answers length 0, the same as a script that gives no text.
        EXPECT_EQ(engine->resolveJavaScriptURL("1", &text, 0, 0, 0), 0);
        engine->callStyle("nested = 1", 0, 0, nullptr);
        engine->callDebug("nested = 1", nullptr);
        return ZephGlobals::globalUndefined;
    });
    engine->Call("callback(); after = 1", 0, 0, nullptr);
    EXPECT_EQ(nestedRuns, 1);
    EXPECT_EQ(engine->globalObject->findProperty("nested"), nullptr);
    EXPECT_NE(engine->globalObject->findProperty("after"), nullptr);  // the outer run went on
    // The refusals are warnings in the global list, one for each entry point, and the script goes
    // on as if the calls had not been made.
    ASSERT_EQ(global.reports.size(), 4u);
    const char* const names[] = {"Call", "resolveJavaScriptURL", "callStyle", "callDebug"};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(global.reports[i].kind, 1);
        EXPECT_EQ(Utf8(global.reports[i]), std::string("\"") + names[i] + "\": " + ResourceText(10011, 3));
    }
    // The counters and the current document and context are shared by all runs, so the outer run
    // must restore them in spite of the refused calls inside it.
    EXPECT_EQ(engine->runDepth, 0);
    EXPECT_EQ(Zeph::anyActive, 0);
    EXPECT_EQ(ZephControl::activeDocument, nullptr);
    EXPECT_EQ(ZephContexts::context, nullptr);

    // Another engine may run inside this one's run.
    FakeZephDocument other(2);
    Define(engine, "callback", [&](ZephList*) -> ZephValue {
        other.GetEngine()->Call("inner = 1", 0, 0, nullptr);
        return ZephGlobals::globalUndefined;
    });
    engine->Call("callback()", 0, 0, nullptr);
    EXPECT_NE(other.GetEngine()->globalObject->findProperty("inner"), nullptr);
    engine->Call(nullptr, 0, 0, nullptr);  // nothing to run: nothing happens
    // Still the four from before: neither the run in the other engine nor the null script added a
    // warning.
    EXPECT_EQ(global.reports.size(), 4u);
}

TEST_F(ZephRun, TopLevelBreakOrReturnIsRuntimeErrorThirtyFour) {
    FakeZephDocument document(1);
    Zeph* engine = document.GetEngine();
    MakeWorld(engine);
    for (const char* script : {"before = 1; break; after = 1", "before = 2; return; after = 2"}) {
        SCOPED_TRACE(script);
        document.reports.clear();
        engine->Call(script, 0, 0, nullptr);
        EXPECT_NE(engine->globalObject->findProperty("before"), nullptr);
        // The stray break or return parses and fails only when reached, so the statement before it
        // has run and the one after it has not. A syntax error would have stopped both.
        EXPECT_EQ(engine->globalObject->findProperty("after"), nullptr);
        ASSERT_EQ(document.reports.size(), 1u);
        EXPECT_EQ(document.reports[0].kind, 0);
        EXPECT_EQ(Utf8(document.reports[0]), "SyntaxError: " + ResourceText(10010, 34));
    }
}

TEST_F(ZephRun, JavaScriptURLsAnswerTheirValueAsText) {
    FakeZephDocument document(1);
    Zeph* engine = document.GetEngine();
    const struct {
        const char* script;
        const char* text;  // null: no text
        std::size_t reports;
    } cases[] = {
        {"1 + 1", "2", 0},       {"'hel' + 'lo'", "hello", 0}, {"void 0", nullptr, 0}, {"var x = 1", nullptr, 0},
        {"throw 3", nullptr, 1}, {"break", nullptr, 1},        {"x y", nullptr, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        document.reports.clear();
        // Set to null for each case, so a null after the call shows that no text was given and
        // isn't a leftover of the case before.
        const char16_t* text = nullptr;
        const int32_t length = engine->resolveJavaScriptURL(c.script, &text, 0, 0, 2);
        if (c.text) {
            ASSERT_NE(text, nullptr);
            // The text is taken by its returned length, counted in char16_t units, and not by
            // looking for a terminator.
            EXPECT_EQ(FakeZephUTF8(std::u16string(text, std::size_t(length))), c.text);
        } else {
            EXPECT_EQ(length, 0);
            EXPECT_EQ(text, nullptr);
        }
        EXPECT_EQ(document.reports.size(), c.reports);
        // The flags are shared by all engines, so they must be back at 0 after failed scripts as
        // well as good ones.
        EXPECT_EQ(ZephControl::uaCallFlags, 0);
    }
}

TEST_F(ZephRun, WithoutAnEvaluatorEveryRunStopsWithAWarning) {
    // Takes out the evaluator that SetUp installed; the next test's SetUp puts it back.
    SetZephParser(nullptr);
    FakeZephDocument document(1);
    document.GetEngine()->Call("anything", 0, 0, nullptr);
    ASSERT_EQ(global.reports.size(), 1u);
    EXPECT_EQ(Utf8(global.reports[0]), "\"No script evaluator\": " + ResourceText(10011, 7));
    EXPECT_TRUE(document.reports.empty());
}

TEST_F(ZephRun, EachEngineKeepsItsOwnTimeLimit) {
    VirtualClock clock;
    // The engine reads this clock while the object lives, so time passes only where a test
    // advances it.
    StPlatformClock installed(clock);
    FakeZephDocument shortLimit(1, FakeZephDocument::Kind::Window, nullptr, 10);
    FakeZephDocument longLimit(2, FakeZephDocument::Kind::Window, nullptr, 20);
    longLimit.slowScriptStop = true;
    shortLimit.slowScriptStop = true;

    // Each statement takes a tenth of a second of the virtual clock.
    int statements = 0;
    for (FakeZephDocument* document : {&shortLimit, &longLimit}) {
        Define(document->GetEngine(), "tick", [&](ZephList*) -> ZephValue {
            ++statements;
            // With 60 ticks to a second, 6 ticks are a tenth of a second: 100 calls use up the
            // limit of 10 seconds and 200 calls the limit of 20.
            clock.AdvanceTicks(6);
            return ZephGlobals::globalUndefined;
        });
    }
    for (FakeZephDocument* document : {&shortLimit, &longLimit}) {
        statements = 0;
        document->GetEngine()->Call("for (;;) tick(); after = 1", 0, 0, nullptr);
        EXPECT_EQ(document->slowScriptQuestions, 1);
        ASSERT_EQ(document->reports.size(), 1u);
        EXPECT_EQ(FakeZephUTF8(document->reports[0].text), ResourceText(10010, 19));
        EXPECT_EQ(document->GetEngine()->globalObject->findProperty("after"), nullptr);
        // The clock is read every 5001 statements: the stop comes at the first read past the limit.
        const int limit = document == &shortLimit ? 100 : 200;
        // A stop at or before this many calls would mean the limit was cut short. By 5001 calls
        // the clock stands at about 500 seconds, beyond both limits, so a single read is enough to
        // stop either loop.
        EXPECT_GT(statements, limit);
        EXPECT_LE(statements, 5001);
    }
    EXPECT_EQ(shortLimit.GetEngine()->timeoutSeconds, 10u);
    EXPECT_EQ(longLimit.GetEngine()->timeoutSeconds, 20u);
}

// A long built-in reads the clock itself every few thousand of its steps: past the limit, it
// stops within the reverse of a long array, whose few statements alone would not read it.
TEST_F(ZephRun, LongBuiltInsStopAtTheTimeLimit) {
    VirtualClock clock;
    StPlatformClock installed(clock);
    FakeZephDocument document(1, FakeZephDocument::Kind::Window, nullptr, 10);
    document.slowScriptStop = true;
    Define(document.GetEngine(), "pastLimit", [&](ZephList*) -> ZephValue {
        // 660 ticks are 11 seconds, one more than the limit. The time is gone before the built-in
        // starts, so the first clock read inside it has to raise the question.
        clock.AdvanceTicks(60 * 11);
        return ZephGlobals::globalUndefined;
    });
    // Two walk an array of 400000 elements. The third has 26 letters x and no y to match, so it
    // tries a huge number of ways to split them before it could fail.
    for (const char* builtIn : {"a.reverse()", "a.join()", "/(x+x+)+y/.test(s)"}) {
        SCOPED_TRACE(builtIn);
        // The same document serves all three passes, so its counts start afresh in each.
        document.slowScriptQuestions = 0;
        document.reports.clear();
        const std::string script = std::string("var a = []; a.length = 400000; a[0] = 1; var s = '") +
                                   std::string(26, 'x') + "'; pastLimit(); " + builtIn + "; done = 1";
        document.GetEngine()->Call(script.c_str(), 0, 0, nullptr);
        EXPECT_EQ(document.slowScriptQuestions, 1);
        ASSERT_EQ(document.reports.size(), 1u);
        EXPECT_EQ(FakeZephUTF8(document.reports[0].text), ResourceText(10010, 19));
        EXPECT_EQ(document.GetEngine()->globalObject->findProperty("done"), nullptr);
    }
}

TEST_F(ZephRun, SlowScriptQuestionAskedAgainAfterContinuing) {
    VirtualClock clock;
    StPlatformClock installed(clock);
    FakeZephDocument document(1, FakeZephDocument::Kind::Window, nullptr, 1);
    document.slowScriptStop = false;
    Define(document.GetEngine(), "tick", [&](ZephList*) -> ZephValue {
        // One tick is a sixtieth of a second, so 5001 calls take some 83 seconds and each clock
        // read falls well past the limit of one second.
        clock.AdvanceTicks(1);
        if (document.slowScriptQuestions == 2)
            document.slowScriptStop = std::nullopt;  // unanswered: the preset stops the run
        return ZephGlobals::globalUndefined;
    });
    document.GetEngine()->Call("for (;;) tick();", 0, 0, nullptr);
    // The first two questions are answered with "go on". After the second the answer is withdrawn,
    // and the third, left unanswered, ends the loop.
    EXPECT_EQ(document.slowScriptQuestions, 3);
    ASSERT_EQ(document.reports.size(), 1u);
    EXPECT_EQ(FakeZephUTF8(document.reports[0].text), ResourceText(10010, 19));
}

TEST_F(ZephRun, StackGuardStopsDeepRecursionWithRoomToSpare) {
    FakeZephDocument document(1);
    StActiveEngine active(document.GetEngine());
    std::function<int(int)> recurse = [&](int depth) -> int {
        // Makes each level take at least a kilobyte of stack, so the guard is reached after a
        // moderate number of calls.
        char frame[1024];
        frame[depth % sizeof frame] = char(depth);
        // The guard raises the error itself as it answers true; nothing else in this test does so.
        if (ZephErrors::isStackTooLow()) return depth;
        // The array is read again after the inner call, which keeps the frame in use and the call
        // from becoming a plain loop. An intact frame adds 0, so the result is the depth at which
        // the guard answered.
        return recurse(depth + 1) + (frame[depth % sizeof frame] != char(depth));
    };
    const int depth = recurse(0);
    EXPECT_GT(depth, 100);
    EXPECT_TRUE(ZephErrors::isFatalError());
    ASSERT_EQ(document.reports.size(), 1u);
    EXPECT_EQ(FakeZephUTF8(document.reports[0].text), ResourceText(10010, 30));
    ZephErrors::resetError();
}

TEST_F(ZephRun, CrossDocumentAccessAsksOnlyBetweenDifferentDocuments) {
    FakeZephDocument first(1);
    FakeZephDocument second(2);
    Zeph* a = first.GetEngine();
    Zeph* b = second.GetEngine();
    StActiveEngine active(a);

    // The first three checks must pass without a question: the same engine, the shared constants,
    // and an inspector reaching into another document.
    ZephSecurity::checkAccess(a, a);
    ZephSecurity::checkAccess(nullptr, ZephGlobals::zeph);  // the shared constants are everyone's
    a->kind = zkInspector;
    ZephSecurity::checkAccess(a, b);
    a->kind = zkWindow;
    EXPECT_TRUE(first.messages.empty());
    EXPECT_FALSE(ZephErrors::isError());

    ZephSecurity::checkAccess(a, b);  // unanswered: refused
    // Exactly one message also confirms that the checks above asked nothing.
    EXPECT_EQ(first.messages, (std::vector<int32_t>{80446}));
    EXPECT_TRUE(ZephErrors::isException());
    ZephErrors::resetError();

    first.allowCrossDocument = true;
    ZephSecurity::checkAccess(a, b);
    EXPECT_FALSE(ZephErrors::isError());

    first.allowCrossDocument = false;
    // With no active policy the check lets the access through, although the document would now
    // refuse it.
    ZephSecurity::activePolicies = 0;
    ZephSecurity::checkAccess(a, b);
    // The value is static and would carry over into later tests, so it is set back before the
    // expectation is checked.
    ZephSecurity::activePolicies = 1;
    EXPECT_FALSE(ZephErrors::isError());

    // Records with the check bits ask on reads and writes.
    auto* record = new ZephEngineProperty(b, "secret", ZephGlobals::getInt(b, 1), prReadCheck);
    // The record belongs to the other engine and the document still refuses, so the read fails. It
    // carries no write bit, so the write check below passes without asking.
    EXPECT_TRUE(record->readCheckFailed());
    ZephErrors::resetError();
    EXPECT_FALSE(record->writeCheckFailed());
    // The record was never put on an object, so the test has to delete it itself.
    delete record;
}

TEST_F(ZephRun, WarningsWithoutAnActiveEngineCarryNoPositions) {
    ZephErrors::messageRuntimeWarning(9, "enum");
    // Clearing errors needs an engine too, so this call adds a warning of its own, the second in
    // the list.
    ZephErrors::resetError();  // no engine: warning 7 "No active document"
    ASSERT_EQ(global.reports.size(), 2u);
    EXPECT_EQ(global.reports[0].documentID, -1);
    EXPECT_EQ(global.reports[0].startLine, -1);
    EXPECT_EQ(Utf8(global.reports[0]), "\"enum\": " + ResourceText(10011, 9));
    EXPECT_EQ(Utf8(global.reports[1]), "\"No active document\": " + ResourceText(10011, 7));
    EXPECT_TRUE(ZephErrors::isError());  // with no engine, everything counts as failed
}

TEST_F(ZephRun, ErrorConstructorsMakeErrorInstances) {
    FakeZephDocument document(1);
    Zeph* engine = document.GetEngine();
    StActiveEngine active(engine);
    engine->prototypes[kProtoError] = new ZephTypeObject(engine, nullptr);
    auto* constructor = new ZephObjError(engine, "Error", engine->prototypes[kProtoError]);
    ZephList arguments(engine);
    arguments.addValue(new ZephTypeString(engine, "x"));
    // An error constructor gives the same kind of object whether it is called with new or as a
    // plain function.
    for (ZephValue made :
         {constructor->Construct(&arguments, nullptr), constructor->Call(&arguments, nullptr, nullptr)}) {
        ASSERT_NE(made, nullptr);
        auto* error = made.asObject();
        EXPECT_EQ(Text(error->Get("message")), "x");
        // The instance holds a message and no name.
        EXPECT_EQ(error->findProperty("name"), nullptr);
        EXPECT_STREQ(error->getClassName(), "Error");
        EXPECT_EQ(error->getPrototype(), engine->prototypes[kProtoError]);
    }
    EXPECT_EQ(constructor->Get("prototype"), engine->prototypes[kProtoError]);
    EXPECT_EQ(constructor->findProperty("prototype")->getAttributes(), prReadOnly | prDontEnum | prDontDelete);
    ZephList none(engine);
    auto* bare = constructor->Construct(&none, nullptr).asObject();
    // With no argument the property is missing altogether, not present with an empty text.
    EXPECT_EQ(bare->findProperty("message"), nullptr);
}

TEST_F(ZephRun, MayCloseItselfAsksTheHistoryLength) {
    FakeZephDocument opener(1);
    FakeZephDocument opened(2, FakeZephDocument::Kind::Window, opener.GetEngine());
    FakeZephDocument alone(3);
    EXPECT_TRUE(opened.GetEngine()->mayCloseItself());
    // The answer depends on the number of history entries: 0 and 1 allow closing, 2 refuses it for
    // a window without an opener.
    EXPECT_TRUE(alone.GetEngine()->mayCloseItself());  // unanswered: 0 entries
    alone.historyLength = 2;
    EXPECT_FALSE(alone.GetEngine()->mayCloseItself());
    alone.historyLength = 1;
    EXPECT_TRUE(alone.GetEngine()->mayCloseItself());
    EXPECT_FALSE(ZephGlobals::zeph->mayCloseItself());  // built without an opener field
}
