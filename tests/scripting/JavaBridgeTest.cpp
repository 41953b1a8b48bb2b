// Page scripts reaching Java through the distribution's JDK: packages and classes, fields,
// methods and the choice among overloads, constructors, values crossing both ways, arrays,
// Java exceptions, Java code calling back into scripts, and the settings and allow-list that
// keep Java from pages. The Java VM is the real one, started once in this process; the test of
// a missing JDK runs in a process of its own (tests/CMakeLists.txt).

#include "document/controller/Document.h"
#include "document/controller/HeadlessPage.h"
#include "foundation/settings/Preferences.h"
#include "media/objects/JavaObjectData.h"
#include "platform/services/JavaVM.h"
#include "scripting/java/ZephJavaVM.h"
#include "tests/scripting/ScriptSupport.h"
#include "zeph/Zeph.h"
#include "zeph/ZephTypeObject.h"
#include "zeph/ZephTypeString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The value of an expression as String() gives it, or "name: message" of what it threw.
std::string JavaEval(Zeph* engine, const std::string& expression) {
    engine->Call(("var __result; try { __result = String(eval(" + std::string("'") +
                  [&] {
                      std::string escaped;
                      for (char c : expression) {
                          if (c == '\\' || c == '\'') escaped += '\\';
                          escaped += c;
                      }
                      return escaped;
                  }() +
                  "')); } catch (e) { __result = e.name + ': ' + e.message; }")
                     .c_str(),
                 0, 0, nullptr);
    ZephValue value = engine->globalObject->Get("__result");
    if (!value || value->getType() != zeString) return "(no result)";
    ZephTypeString* text = value.asString();
    return std::string(text->getUnicode(), text->getUnicode() + text->getLength());
}

class JavaSettings {
public:
    explicit JavaSettings(UInt8 access)
        : mAccess(Preferences::sScript.mJavaAccess), mShow(Preferences::sEmbed.mShowJava) {
        Preferences::sScript.mJavaAccess = access;
        Preferences::sEmbed.mShowJava = 1;
    }
    ~JavaSettings() {
        Preferences::sScript.mJavaAccess = mAccess;
        Preferences::sEmbed.mShowJava = mShow;
    }

private:
    UInt8 mAccess, mShow;
};

struct JavaCase {
    const char* expression;
    const char* expected;  // the whole text, or with a leading '~' a part of it
};

// A page's engine, loaded for the cases; null (with a failure) when it did not load.
Zeph* PageEngine(HeadlessPage& page) {
    std::string failure;
    const std::string html = "<p>java</p>";
    const bool loaded = page.LoadBytes("http://example.test/page.html", "text/html", "utf-8",
                                       std::vector<char>(html.begin(), html.end()), 30, failure);
    EXPECT_TRUE(loaded) << failure;
    Zeph* engine = loaded ? page.GetDocument().GetEngine() : nullptr;
    EXPECT_NE(engine, nullptr);
    return engine;
}

void ExpectCases(Zeph* engine, std::initializer_list<JavaCase> cases) {
    if (!engine) return;
    for (const JavaCase& c : cases) {
        const std::string got = JavaEval(engine, c.expression);
        if (c.expected[0] == '~')
            EXPECT_NE(got.find(c.expected + 1), std::string::npos) << c.expression << " gave " << got;
        else
            EXPECT_EQ(got, c.expected) << c.expression;
    }
}

}  // namespace

class JavaBridge : public ScriptPageTest {
public:
    void SetUp() override {
        ScriptPageTest::SetUp();
        // The tests' own Java classes, on the class path of the VM this process starts.
        static const bool added = [] {
            JavaObjectData::AddClassPath(std::string(std::getenv("TOLM_BINARY_DIR")) + "/tests/java-probe");
            ZephJavaVM::allowClass("TolmProbe");
            return true;
        }();
        (void)added;
    }
};

TEST_F(JavaBridge, ScriptsReachClassesFieldsMethodsAndConstructors) {
    JavaSettings java(1);
    HeadlessPage page(400, 300);
    ExpectCases(
        PageEngine(page),
        {
            {"java.lang.Math.max(1, 2)", "2"},
            {"typeof java.lang.Math.max(1, 2)", "number"},
            {"String(java.lang.Math)", "[JavaClass java/lang/Math]"},
            {"String(Packages.java.awt.Point)", "[JavaClass java/awt/Point]"},
            {"String(java.lang.Strin)", "[JavaPackage java.lang.Strin]"},
            {"String(Packages)", "[object JavaPackage]"},
            {"var listed = false; for (var k in window) listed = listed || k == 'java'; Packages.java === java && "
             "listed",
             "true"},
            {"Packages.java = 5; Packages.java === java", "true"},
            {"typeof java.lang.Math.max + ' ' + String(java.lang.Math.max)", "function [JavaMethod max (4)]"},
            {"java.lang.Math.max === java.lang.Math.max", "true"},
            {"'valueOf' in java.lang.String", "true"},
            {"'length' in java.lang.String", "false"},
            // fields, static and of objects, read and written
            {"java.lang.Integer.MAX_VALUE", "2147483647"},
            {"java.lang.Long.MAX_VALUE", "9223372036854776000"},
            {"new java.awt.Point(1, 2).y", "2"},
            {"var p = new java.awt.Point(); p.x = 4.9; p.y = '7'; p.x + p.y", "11"},
            {"var q = new java.awt.Point(); q.x = 'z'; q.x", "0"},
            // ArrayList built from script values
            {"var l = new java.util.ArrayList(); l.add('a'); l.add(2); l.add(true); l.add(null); l.size() + ' ' + l",
             "4 [a, 2.0, true, null]"},
            {"var m = new java.util.HashMap(); m.put('k', 5); m.get('k') * 2 + ' ' + (m.get('k') + 1)", "10 5.01"},
            {"new java.util.ArrayList() instanceof java.util.ArrayList", "true"},
            {"getClass(new java.awt.Point()) === java.awt.Point", "true"},
            {"getClass(5)", "~TypeError"},
            {"String(new java.awt.Point(3, 4))", "java.awt.Point[x=3,y=4]"},
            // explicit members
            {"java.lang.Math['abs(int)'](-3.7)", "3"},
            {"java.lang.Math['abs(long)'] === java.lang.Math['abs(long)']", "false"},
            {"java.lang.Math['abs(short)']", "~TypeError"},
            {"new (java.awt.Point['(int,int)'])(5, 6).x", "5"},
            {"new java.awt.Point(1, 2)['(int,int)']", "~TypeError"},
        });
}

TEST_F(JavaBridge, OverloadsAreChosenByHowWellTheArgumentsFit) {
    JavaSettings java(1);
    HeadlessPage page(400, 300);
    ExpectCases(
        PageEngine(page),
        {
            // abs(int), abs(long), abs(float), abs(double): a number fits double best
            {"java.lang.Math.abs(-1.5)", "1.5"},
            // a string fits every number type equally well
            {"java.lang.Math.abs('1')", "~TypeError"},
            {"java.lang.Math.abs('1')", "~\"abs(string)\": Cannot choose the Java method or constructor"},
            // valueOf(boolean) 11 beats valueOf(Object) 9
            {"String(java.lang.String.valueOf(true))", "true"},
            // valueOf(Object) 10 beats valueOf(char) 9 and the numbers' 8
            {"String(java.lang.String.valueOf('xyz'))", "xyz"},
            // valueOf(double) 11 beats valueOf(float) 9, valueOf(long) 8...
            {"String(java.lang.String.valueOf(2.5))", "2.5"},
            // no overload takes three arguments
            {"java.lang.Math.max(1, 2, 3)", "~\"max(number,number,number)\": No matching Java constructor or method"},
            // new Point(int,int) among Point(Point) and Point(), by the count and the scores
            {"var r = new java.awt.Point(new java.awt.Point(8, 9)); r.x + ',' + r.y", "8,9"},
            {"new java.awt.Point('a', 'b', 'c')", "~TypeError"},
            // StringBuilder.append(String) 11 against append(Object) 10 and append(char) 9; its
            // bridge twins are no candidates
            {"String(new java.lang.StringBuilder().append('x').append(1).append(false))", "x1.0false"},
        });
}

TEST_F(JavaBridge, ValuesCrossBothWaysWithArraysAndExceptions) {
    JavaSettings java(1);
    HeadlessPage page(400, 300);
    ExpectCases(
        PageEngine(page),
        {
            // a Java String stays a Java object, with the String prototype behind its own members
            {"var s = new java.lang.StringBuilder('ab').reverse().toString(); typeof s + ' ' + s", "object ba"},
            {"String(new java.lang.String('abc').toUpperCase())", "ABC"},
            {"new java.lang.String('x') + 'y'", "xy"},
            {"new java.lang.String('abc').length()", "3"},
            // arrays from Java: elements, length, writes converted to the element type
            {"var a = new java.lang.String('a,b,c').split(','); a.length + ' ' + a[1] + ' ' + a['01']", "3 b b"},
            {"a.length = 9; a.length", "3"},
            {"a[5]", "~RuntimeError"},
            {"a['1e0']", "undefined"},
            {"'0' in a", "false"},
            {"var b = new java.lang.String('abc').getBytes(); b[0] = 300; b[0]", "44"},
            {"var c = new java.lang.String('xy').toCharArray(); c[0] = 'A'; c[1] = 'AB'; c[0] + ',' + c[1]", "65,0"},
            {"var n = java.util.Arrays.copyOf(new java.lang.String('xy').toCharArray(), 3); n[2]", "0"},
            {"a[0] = null; a[0]", "null"},
            {"a[1] = 5; String(a[1])", "5"},
            // longs truncate toward zero
            {"java.lang.Long.valueOf(-3.9) + ''", "-3"},
            {"java.lang.Long.valueOf(-1e30) + ' ' + java.lang.Long.valueOf(NaN)",
             "-9223372036854775808 -9223372036854775808"},
            // a Java exception becomes a script error with its text
            {"java.lang.Integer.parseInt('x')", "~RuntimeError"},
            {"java.lang.Integer.parseInt('x')", "~NumberFormatException"},
            {"try { java.lang.Integer.parseInt('x') } catch (e) { } java.lang.Integer.parseInt('12') + 1", "13"},
            // null to a number parameter cannot be converted
            {"java.lang.Math.abs(null)", "~TypeError"},
            // two wrappers of one Java object are equal, of two equal objects not
            {"var pt = new java.awt.Point(1, 2); var al = new java.util.ArrayList(); al.add(pt); "
             "(al.get(0) == pt) + ' ' + (al.get(0) === pt)",
             "true true"},
            {"new java.awt.Point(1, 2) == new java.awt.Point(1, 2)", "false"},
            // script objects reach Java as JSObjects, and Java calls back into them
            {"var o = {toString: function() { return 'mine' }}; var ol = new java.util.ArrayList(); ol.add(o); "
             "String(ol)",
             "[mine]"},
            {"var hm = new java.util.HashMap(); var key = {}; hm.put(key, 1); hm.put(key, 2); hm.size()", "1"},
        });
}

TEST_F(JavaBridge, JavaCodeReachesScriptObjectsAndFieldsTakeEveryKind) {
    JavaSettings java(1);
    HeadlessPage page(400, 300);
    ExpectCases(
        PageEngine(page),
        {
            {"var TolmProbe = Packages.TolmProbe; String(TolmProbe)", "[JavaClass TolmProbe]"},
            // script objects as JSObjects: members, slots, calls, eval, removal, identity
            {"TolmProbe.member({a: 5}, 'a') * 2", "10"},
            {"var w = {}; TolmProbe.same(w) === w", "true"},
            {"var arr = [1, 2]; TolmProbe.setSlot(arr, 3, 'x'); typeof arr[3] + ' ' + arr[3] + ' ' + arr.length",
             "object x 4"},
            {"var g = {}; g['-1'] = 'neg'; String(TolmProbe.slot(g, -1))", "neg"},
            {"TolmProbe.eval(window, '') === null", "true"},
            {"TolmProbe.kind(TolmProbe.eval(window, '1+1')) + ' ' + TolmProbe.eval(window, '1+1')",
             "java.lang.Double 2.0"},
            {"try { TolmProbe.eval(window, 'throw 5'); 'no' } catch (e) { 'caught ' + e }", "caught 5"},
            {"var cf = {num: 3}; TolmProbe.call(cf, 'num', null)", "~TypeError"},
            {"var al2 = new java.util.ArrayList(); al2.add(21); var cg = {twice: function(x) { return x * 2 }}; "
             "String(TolmProbe.call(cg, 'twice', al2.toArray()))",
             "42.0"},
            {"var rm = {a: 1}; TolmProbe.remove(rm, 'a'); 'a' in rm", "false"},
            {"var sm = {}; TolmProbe.setMember(sm, 'p', new java.awt.Point(1, 2)); String(sm.p)",
             "java.awt.Point[x=1,y=2]"},
            // overloads of the tests' own
            {"String(TolmProbe.m(1.5)) + ' ' + TolmProbe.m('1')", "int String"},
            {"TolmProbe.n(null)", "~Cannot choose"},
            {"TolmProbe.b('x')", "~Cannot convert"},
            {"String(TolmProbe['m(int)'](3)) + ' ' + TolmProbe['m( java.lang.String )']('3')", "int String"},
            {"TolmProbe['m(long)']", "~No matching"},
            {"TolmProbe['m(,int)']", "~No matching"},
            {"TolmProbe['m([I)']", "~No matching"},
            // fields of every kind
            {"TolmProbe.byteField = 300; TolmProbe.byteField", "44"},
            {"TolmProbe.charField = 'A'; TolmProbe.charField", "65"},
            {"TolmProbe.charField = '66'; TolmProbe.charField", "66"},
            {"TolmProbe.longField", "9007199254740992"},
            {"TolmProbe.objectField = new java.lang.String('a').split(','); TolmProbe.kind(TolmProbe.objectField)",
             "tolm.bridge.ScriptObject"},
            {"TolmProbe.arrayField = [5]; TolmProbe.arrayField[0]", "1"},
            {"var tp = new TolmProbe(); tp.count = 7.5; tp.count", "7"},
        });
}

TEST_F(JavaBridge, InlineScriptsOnTheParsersThreadReachJavaToo) {
    JavaSettings java(1);
    for (int round = 0; round < 3; ++round) {
        HeadlessPage page(400, 300);
        ASSERT_TRUE(LoadHTML(page, "<title>t</title><script>var list = new java.util.ArrayList(); list.add(" +
                                       std::to_string(round) +
                                       "); document.title = 'max ' + "
                                       "java.lang.Math.max(3, 4) + ' ' + list;</script><p>java</p>"));
        EXPECT_EQ(page.GetDocument().GetTitle(), u"max 4 [" + std::u16string(1, char16_t(u'0' + round)) + u".0]");
    }
}

TEST_F(JavaBridge, JavaCannotCarryAScriptObjectToAnotherSite) {
    JavaSettings java(1);
    HeadlessPage other(400, 300), own(400, 300);
    ASSERT_TRUE(LoadHTML(other, "<p>other</p>", "http://other.example/"));
    ASSERT_TRUE(LoadHTML(own, "<p>own</p>", "http://own.example/"));
    // The other site's script leaves an object of its own in a Java field.
    ExpectCases(other.GetDocument().GetEngine(),
                {
                    {"Packages.TolmProbe.objectField = {v: 'hidden'}; "
                     "String(Packages.TolmProbe.member(Packages.TolmProbe.objectField, 'v'))",
                     "hidden"},
                });
    ExpectCases(own.GetDocument().GetEngine(),
                {
                    {"String(Packages.TolmProbe.member(Packages.TolmProbe.objectField, 'v'))", "~Error"},
                    {"try { Packages.TolmProbe.member(Packages.TolmProbe.objectField, 'v') } catch (e) { } 'went on'",
                     "went on"},
                });
    const std::string leaked = JavaEval(own.GetDocument().GetEngine(),
                                        "String(Packages.TolmProbe.member(Packages.TolmProbe.objectField, 'v'))");
    EXPECT_EQ(leaked.find("hidden"), std::string::npos) << leaked;
}

TEST_F(JavaBridge, JavaLetsGoOfTheObjectsOfAClosedWindow) {
    JavaSettings java(1);
    {
        HeadlessPage gone(400, 300);
        ExpectCases(PageEngine(gone), {
                                          {"Packages.TolmProbe.objectField = {v: 'kept'}; "
                                           "String(Packages.TolmProbe.member(Packages.TolmProbe.objectField, 'v'))",
                                           "kept"},
                                      });
    }
    HeadlessPage own(400, 300);
    ExpectCases(PageEngine(own), {
                                     {"String(Packages.TolmProbe.member(Packages.TolmProbe.objectField, 'v'))", "null"},
                                 });
}

TEST_F(JavaBridge, PagesReachOnlyAllowedClassesAndOnlyWithJavaOn) {
    {
        JavaSettings java(1);
        HeadlessPage page(400, 300);
        ExpectCases(PageEngine(page),
                    {
                        {"String(java.lang.Runtime)", "[JavaPackage java.lang.Runtime]"},
                        {"String(java.lang.System.exit)", "[JavaPackage java.lang.System.exit]"},
                        {"new java.io.File('/tmp')", "~TypeError"},
                        // a class object reached through an allowed object offers nothing
                        {"var k = new java.awt.Point().getClass(); typeof k.forName", "undefined"},
                        {"String(Packages.netscape.javascript.JSObject)", "[JavaPackage netscape.javascript.JSObject]"},
                    });
    }
    // The default of a new profile: no Java at all.
    JavaSettings off(0);
    HeadlessPage page(400, 300);
    ExpectCases(PageEngine(page), {
                                      {"typeof java + ' ' + typeof Packages", "object object"},
                                      {"java.lang.Math.max(1, 2)", "RuntimeError: Java is not available"},
                                      {"'lang' in java", "~RuntimeError"},
                                  });
}

// Run alone, with JAVA_HOME naming an empty folder (tests/CMakeLists.txt): no VM can start here.
TEST_F(JavaBridge, MissingJDKGivesTheRuntimeErrorAndNoCrash) {
    if (!std::getenv("TOLM_JAVA_MISSING_TEST")) GTEST_SKIP() << "runs as a test of its own";
    const std::filesystem::path empty = std::filesystem::path(std::getenv("JAVA_HOME"));
    SetJavaDefaultFolder(empty.string());
    ASSERT_TRUE(FindJavaLibrary().empty());
    JavaSettings java(1);
    HeadlessPage page(400, 300);
    ExpectCases(PageEngine(page), {
                                      {"java.lang.Math.max(1, 2)", "RuntimeError: Java is not available"},
                                      {"new java.util.ArrayList()", "RuntimeError: Java is not available"},
                                  });
    EXPECT_EQ(RunningJavaVM(), nullptr);
    EXPECT_FALSE(JavaObjectData::GetStartError().empty());
}
