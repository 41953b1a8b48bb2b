// Regular expressions inside a running engine: a catastrophic pattern reaches the slow-script
// question and stops, and the static match properties stay right across collections.

#include "tests/zeph/ZephTestSupport.h"

#include "zeph/ZeEvaluator.h"
#include "zeph/ZephTypeObject.h"
#include "zeph/ZephWorld.h"

#include <string>

class ZephPatternRun : public ZephTest {
protected:
    void SetUp() override {
        ZephTest::SetUp();
        ZeEvaluator::Install();
    }
    static void MakeWorld(Zeph* engine) {
        StActiveEngine active(engine);
        ZephWorld::createGlobalProperties(*engine);
    }
};

TEST_F(ZephPatternRun, CatastrophicPatternReachesTheSlowScriptQuestion) {
    // A limit of one second of the real clock: the match backtracks through 2^40 ways.
    FakeZephDocument document(1, FakeZephDocument::Kind::Window, nullptr, 1);
    document.slowScriptStop = true;
    Zeph* engine = document.GetEngine();
    MakeWorld(engine);
    engine->Call("var r = /(a+)+b/.test('aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa'); after = 1", 0, 0, nullptr);
    EXPECT_EQ(document.slowScriptQuestions, 1);
    ASSERT_EQ(document.reports.size(), 1u);
    EXPECT_EQ(FakeZephUTF8(document.reports[0].text), ResourceText(10010, 19));
    EXPECT_EQ(engine->globalObject->findProperty("after"), nullptr);
}

TEST_F(ZephPatternRun, StaticMatchPropertiesSurviveCollections) {
    FakeZephDocument document(1);
    Zeph* engine = document.GetEngine();
    MakeWorld(engine);
    // The subject is made by the script and held by nothing but the last match.
    engine->Call(
        "('x' + 'yz' + 'w').match(/(y)(z)/); for (var i = 0; i < 2000; i++) [i, {}, 'k' + i];"
        "result = RegExp.$1 + RegExp.$2 + RegExp.lastMatch + RegExp.leftContext + RegExp.rightContext",
        0, 0, nullptr);
    EXPECT_TRUE(document.reports.empty());
    {
        StActiveEngine active(engine);
        EXPECT_EQ(Text(engine->globalObject->Get("result")), "yzyzxw");
    }
}
