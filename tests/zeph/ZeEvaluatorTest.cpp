// Whole scripts through the engine's entry point: source in, printed lines or the reported
// error out. Each row's expectation is the printed lines joined by "|", then, for a report,
// "E<number>@<line>" for a parse error (number in string list 10000, line from 1),
// "W<number>@<line>" for a warning and "X<text>" for an uncaught exception, after the printed
// lines. Text without a known position (eval code, Function bodies) reports line -1.

#include "tests/zeph/ZephTestSupport.h"

#include "zeph/ZeEvaluator.h"
#include "zeph/ZeParser.h"
#include "zeph/ZephFunction.h"
#include "zeph/ZephList.h"
#include "zeph/ZephMessages.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephTypeObject.h"
#include "zeph/ZephWorld.h"

#include <iterator>
#include <string>

namespace {

class PrintFunction final : public ZephFunction {
public:
    PrintFunction(Zeph* engine, std::string& out) : ZephFunction(engine, "print", nullptr, 1), mOut(out) {}
    ZephValue Call(ZephList* arguments, ZephTypeObject*, ZephTypeObject*) override {
        if (!mOut.empty()) mOut += '|';
        for (int32_t i = 0; arguments && i < arguments->getCount(); ++i) {
            ZephTypeString* text = arguments->getValue(i)->ToString();
            if (!text || ZephErrors::isError()) return nullptr;
            if (i) mOut += ' ';
            mOut += FakeZephUTF8(std::u16string(text->getUnicode(), size_t(text->getLength())));
        }
        return ZephGlobals::globalUndefined;
    }

private:
    std::string& mOut;
};

struct ScriptCase {
    const char* source;
    const char* expected;
};

}  // namespace

class ZeEvaluatorTest : public ZephTest {
protected:
    void SetUp() override {
        ZephTest::SetUp();
        ZeEvaluator::Install();
    }

    // The number of the list item whose text the report carries (with or without a name).
    static int32_t CodeOf(int16_t listID, const std::string& text) {
        for (int16_t i = 1; i < 64; ++i) {
            const std::string entry = ResourceText(listID, i);
            if (entry.empty()) continue;
            if (text == entry || (text.size() > entry.size() + 2 &&
                                  text.compare(text.size() - entry.size() - 2, std::string::npos, ": " + entry) == 0))
                return i;
        }
        return 0;
    }

    std::string Run(const char* source, bool warnings = false) {
        FakeZephDocument document(1);
        Zeph* engine = document.GetEngine();
        std::string out;
        {
            StActiveEngine active(engine);
            ZephWorld::createGlobalProperties(*engine);
            engine->getGlobalPredefObject()->Put("print", new PrintFunction(engine, out), prDontEnum, false);
        }
        global.reports.clear();
        engine->Call(source, 1, 0, nullptr);
        std::vector<FakeZephReport> all = document.reports;
        if (warnings) all.insert(all.end(), global.reports.begin(), global.reports.end());
        for (const FakeZephReport& report : all) {
            const std::string text = FakeZephUTF8(report.text);
            if (!out.empty()) out += '|';
            if (report.message == kZephMsgParseError)
                out += "E" + std::to_string(CodeOf(kZephParseErrorList, text)) + "@" + std::to_string(report.endLine);
            else if (report.kind == 1)
                out += "W" + std::to_string(CodeOf(kZephWarningList, text)) + "@" + std::to_string(report.endLine);
            else
                out += "X" + text;
        }
        return out;
    }

    void RunTable(const ScriptCase* cases, size_t count, bool warnings = false) {
        for (size_t i = 0; i < count; ++i) {
            SCOPED_TRACE(cases[i].source);
            EXPECT_EQ(Run(cases[i].source, warnings), cases[i].expected);
        }
    }
};

TEST_F(ZeEvaluatorTest, ReportsParseErrorsWithTheirNumbersAndLinesBeforeAnythingRuns) {
    static constexpr ScriptCase kCases[] = {
        {"print(1);\nvar = 2;", "E9@2"},
        {"print(1);\nfunction f() { return 1 +; }", "E15@2"},  // inside a body never called
        {"print(1); return; x y", "E13@1"},                    // after a return
        {"if x", "E10@1"},
        {"if (x", "E11@1"},
        {"function f() {\n  var s = 'open\n}", "E3@2"},
        {"x = 0x;", "E4@1"},
        {"x = '\\u12';", "E5@1"},
        {"x = 1e+;", "E7@1"},
        {"x = /abc\n/;", "E8@1"},
        {"x = 1 #", "E1@1"},
        {"a ? b c", "E14@1"},
        {"a[1;", "E16@1"},
        {"f(1,);", "E15@1"},
        {"x = {a: 1,};", "E9@1"},
        {"x = {a: 1 b: 2};", "E29@1"},
        {"function f(a b) {}", "E28@1"},
        {"function f(a; b) {}", "E11@1"},
        {"throw\n1;", "E31@2"},
        {"try { }", "E33@1"},
        {"try { } catch (e) { } catch (f) { }", "E35@1"},
        {"L: L: ;", "E34@1"},
        {"for each (var i = 0; i < 3; i++) ;", "E36@1"},
        {"do x(); y", "E23@1"},
        {"for (a b) ;", "E13@1"},
        {"switch (1) { case 1 }", "E14@1"},
        {"{ x = 1", "E15@1"},
    };
    RunTable(kCases, std::size(kCases));
}

TEST_F(ZeEvaluatorTest, RunsStatementsAndHoistsDeclarations) {
    static constexpr ScriptCase kCases[] = {
        {"f(); function f() { print('f'); }", "f"},
        {"var f = 1; function f() {} print(f);", "1"},
        {"function f() {} var f; print(typeof f);", "function"},
        {"if (false) { function g() {} } print(typeof g);", "function"},
        {"if (false) function g() {}\nprint(typeof g);", "undefined"},
        {"var x = 1; var x; print(x);", "1"},
        {"function f() { return 1; } function f() { return 2; } print(f());", "2"},
        {"const c = 1; c = 2; print(c);", "1"},
        {"for (var i = 0; i < 2; i++) { const k = i; } print(k);", "1"},
        {"var o = {p: 9}; with (o) { print(p); p = 10; } print(o.p);", "9|10"},
        {"print(u); var u = 3;", "undefined"},
        {"debugger; print('after');", "after"},
        {"a = 1\n++a\nprint(a);", "2"},
        {"function r() { return\n1; } print(r());", "undefined"},
        {"x = 1; -->comment\nprint(x);", "1"},
        {"a = 2 <!-- rest\nprint(a);", "2"},
        {"if (a = 1) print(a);", "1"},
    };
    RunTable(kCases, std::size(kCases));
}

TEST_F(ZeEvaluatorTest, IssuesWarningsOnlyInTheCheckingPass) {
    static constexpr ScriptCase kCases[] = {
        {"var class = 1; print(class);", "W9@1|W9@1|1"},  // once per use
        {"x = 019; print(x, 010);", "W6@1|19 8"},
        {"if (a = 1) print(a);\nwhile ((b = 0)) ;", "W8@1|1"},
        {"-->\nprint(1);", "W5@1|1"},
    };
    // Warnings go to the application at once, before the executing pass prints.
    for (const ScriptCase& c : kCases) {
        SCOPED_TRACE(c.source);
        const std::string out = Run(c.source, true);
        const size_t bar = out.find('|');
        const std::string printed = out.substr(0, bar);
        EXPECT_EQ(out.substr(bar + 1) + "|" + printed, c.expected);
    }
}

TEST_F(ZeEvaluatorTest, EvaluatesOperatorsAndConversions) {
    static constexpr ScriptCase kCases[] = {
        {"print('1' + 2, 1 + 2 + '3', '3' - 1, [] + {});", "12 33 2 [object Object]"},
        {"print(-7 % 2, 5 % 0, 1 / 0, 1 / -0);", "-1 NaN Infinity -Infinity"},
        {"print(1 << 33, -1 >>> 0, -1 >> 31, 5 & 3, 5 | 3, 5 ^ 3, ~5);", "2 4294967295 -1 1 7 6 -6"},
        {"print(NaN < 1, NaN >= 1, NaN == NaN, '10' < '9', 10 < '9');", "false false false true false"},
        {"print(null == undefined, null == 0, '' == 0, true == 1, '1' === 1, 0 === -0);",
         "true false true true false true"},
        {"print(2 <= 2, 3 >= 4, '2' > 1, 'b' > 'a');", "true false true true"},
        // The same comparisons as conditions, where two numbers are compared without a value.
        {"var s = '', n = NaN; if (n < 1) s += 'a'; if (!(n >= 1)) s += 'b'; if (n != n) s += 'c';"
         "if ('10' < '9') s += 'd'; if (0 == -0) s += 'e'; if (null == undefined) s += 'f'; if ({} == 1) s += 'X';"
         "while ('a' < 'b') { s += 'g'; break; } for (var i = 0; i !== 2; i++) s += i; print(s);",
         "bcdefg01"},
        {"print({valueOf: function () { return 4; }} * 2, {} == '[object Object]');", "8 true"},
        {"var a = 1; a += a++; print(a);", "2"},
        {"x = y = 3; print(x, y);", "3 3"},
        {"var s = 'a'; s += 1; s -= 0; print(s);", "NaN"},
        {"var n = 5; print(n++, n, ++n, n--, --n);", "5 6 7 7 5"},
        {"print(typeof undeclared, typeof null, typeof print, typeof '', typeof 1, typeof true);",
         "undefined object function string number boolean"},
        {"print(void 1, !0, -'3', +'4', !'');", "undefined true -3 4 true"},
        {"print(delete 5); var o = {a: 1}; print(delete o.a, 'a' in o);", "true|true false"},
        {"function f() { var v = 1; return delete v; } print(f());", "false"},
        {"print(false && f(), true || f(), 0 || 'x', 1 && 'y');", "false true x y"},
        {"print(true ? 1 : f(), false ? f() : 2);", "1 2"},
        {"function A() {} var a = new A(); print(a instanceof A, a instanceof Object, 1 instanceof A);",
         "true true false"},
        {"print([1,,2].length, [1,].length, [1,2,].length, [1,,].length, [,].length, [,,].length, ({a:1, a:2}).a);",
         "3 1 2 2 1 2 2"},
        {"var q = {1.50: 1, 'b c': 2}; for (var k in q) print(k);", "1.5|b c"},
        // Names kept in place (up to 15 bytes) and in a buffer of their own.
        {"var o = {abcdefghijklmn: 14, abcdefghijklmno: 15, abcdefghijklmnop: 16}; o[new Array(41).join('L')] = 40;"
         "delete o.abcdefghijklmno; for (var k in o) print(k.length, o[k], o.hasOwnProperty(k));",
         "14 14 true|16 16 true|40 40 true"},
        {"print(1, .5, 1., 0x1F, 010, 1e3, 'a\\x41\\u0042\\101\\v\\8');", "1 0.5 1 31 8 1000 aABA\v8"},
        {"print('ab\\\ncd', 'x\\'y');", "abcd x'y"},
    };
    RunTable(kCases, std::size(kCases));
}

// A text built by appending shares one growing buffer with the texts it was built from: each
// of them must keep its own value whatever is appended to it or to the others afterwards.
TEST_F(ZeEvaluatorTest, TextsBuiltByAppendingKeepEveryEarlierValue) {
    static constexpr ScriptCase kCases[] = {
        {"var s = '', parts = []; for (var i = 0; i < 3000; i++) { s += 'p' + i; parts[i] = 'p' + i; }"
         "print(s == parts.join(''), s.length);",
         "true 13890"},
        // Two appends to one text, and appends to a text that is no longer the longest.
        {"var s = ''; for (var i = 0; i < 30; i++) s += 'abc' + i % 10;"
         "var older = s; s += 'XYZ';"
         "var t1 = older + '1', t2 = older + '2', u1 = s + 'P', u2 = s + 'Q';"
         "print(older.length, s.length, t1.substring(118), t2.substring(118), u1.substring(121), u2.substring(121),"
         "      s.substring(120), older.substring(117));",
         "120 123 c91 c92 YZP YZQ XYZ bc9"},
        {"var s = ''; for (var i = 0; i < 20; i++) s += 'ab' + i % 10; var d = s + s; d += '!';"
         "print(d.length, d.substring(57, 63), s.length, d.charAt(120));",
         "121 ab9ab0 60 !"},
        {"var p = ''; for (var i = 0; i < 100; i++) p = i % 10 + p; print(p.length, p.substring(0, 3));", "100 987"},
        // Prefixes kept while the buffer is outgrown and replaced several times.
        {"var s = '', kept = []; for (var i = 0; i < 5000; i++) { s += 'q' + i % 7; if (i % 500 == 0) "
         "kept[kept.length] = s; }"
         "var ok = true; for (var k = 0; k < kept.length; k++) { var n = k * 500 + 1;"
         "  if (kept[k].length != 2 * n || kept[k].charAt(2 * n - 1) != String((n - 1) % 7)) ok = false; }"
         "print(ok, kept.length, s.length);",
         "true 10 10000"},
    };
    RunTable(kCases, std::size(kCases));
}

// The quick ways to a built-in (a string's length and methods without a wrapper, a Number
// object's own value for toFixed) give way as soon as a script replaces what they stand for,
// also at a call site that has already taken the quick way.
TEST_F(ZeEvaluatorTest, QuickPathsToBuiltInsGiveWayToWhatAScriptReplaces) {
    static constexpr ScriptCase kCases[] = {
        {"var before = (1).toFixed(1); Number.prototype.valueOf = function () { return 2.5; };"
         "print(before, (1).toFixed(1), new Number(3).toPrecision(2), (4).toExponential(1));",
         "1.0 2.5 2.5 2.5e+0"},
        {"var n = new Number(1), before = n.toFixed(0); n.valueOf = function () { return 7; };"
         "print(before, n.toFixed(0), (1).toFixed(0));",
         "1 7 1"},
        {"function at(s) { return s.charAt(1); } var before = at('abc');"
         "String.prototype.toString = function () { return 'xyz'; }; print(before, at('abc'));",
         "b y"},
        {"function at(s) { return s.charAt(0); } var before = at('abc');"
         "String.prototype.charAt = function () { return 'Z' + this.length; }; var replaced = at('abc');"
         "delete String.prototype.charAt; var gone; try { at('abc'); } catch (e) { gone = e instanceof TypeError; }"
         "print(before, replaced, gone);",
         "a Z3 true"},
        {"function size(s) { return s.length; } var before = size('abc'); String.prototype.length = 9;"
         "print(before, size('abc'), size(''), size({length: 4}), size([1, 2]), String.prototype.length);",
         "3 3 0 4 2 0"},  // String.prototype is a String of "": its length is its own, read-only
    };
    RunTable(kCases, std::size(kCases));
}

// A call reads its function's value only after its arguments: an argument that stores,
// deletes or declares the name again decides what is called.
TEST_F(ZeEvaluatorTest, ReadsTheCalleeAfterItsArguments) {
    static constexpr ScriptCase kCases[] = {
        {"var f = function () { return 'old'; }; print(f(f = function () { return 'new'; }));", "new"},
        {"x = function () { return 1; }; function k() { delete x; return 0; }"
         "try { x(k()); } catch (e) { print('caught', typeof x); }",
         "caught undefined"},
        {"y = function () { return 1; }; function m() { delete y; y = function () { return 2; }; return 0; }"
         "print(y(m()), y(m()));",
         "2 2"},
        {"var o = {v: 5}; with (o) { v = function () { return 'own'; }; print(v(delete o.v, v = 0, typeof o.v)); }",
         "XTypeError: \"v\": Value is not a function"},
        // The same call found its function in the global object before: a scope put in front
        // of it since (eval code's declaration, a with object given the name) answers first.
        {"function f() { return 'global'; } function c(s) { if (s) eval(s); return f(); }"
         "print(c(), c('var f = function () { return 1; }'), c());",
         "global 1 global"},
        {"var o = {}, out = []; function f() { return 'g'; }"
         "for (var i = 0; i < 3; i++) { with (o) out.push(f()); o.f = function () { return 'o'; }; } print(out);",
         "g,o,o"},
    };
    RunTable(kCases, std::size(kCases));
}

TEST_F(ZeEvaluatorTest, RaisesRuntimeErrorsAsCatchableExceptions) {
    static constexpr ScriptCase kCases[] = {
        {"undeclared;", "XReferenceError: \"undeclared\": Undefined identifier"},
        {"try { undeclared; } catch (e) { print(e.name); }", "ReferenceError"},
        {"try { f(a) = 1; } catch (e) { print(e.name); }", "ReferenceError"},
        {"try { new 5; } catch (e) { print(e.name); }", "TypeError"},
        {"try { new ({}); } catch (e) { print(e.name); }", "TypeError"},
        {"try { x = 5; x(); } catch (e) { print(e.name); }", "TypeError"},
        {"try { 1 instanceof 2; } catch (e) { print(e.name); }", "TypeError"},
        {"try { 'a' in 'b'; } catch (e) { print(e.name); }", "TypeError"},
        {"try { 5++; } catch (e) { print(e.name); }", "ReferenceError"},
        {"(a) = 1; print(a);", "1"},
        {"u = 1; print(u);", "1"},
        {"if (undeclared()) { print('then'); } else { print('else'); }\nprint('next');",
         "XReferenceError: \"undeclared\": Undefined identifier"},
        {"{ if (undeclared()) print('x'); print('skipped'); }\nprint('after');",
         "XReferenceError: \"undeclared\": Undefined identifier"},
    };
    RunTable(kCases, std::size(kCases));
}

TEST_F(ZeEvaluatorTest, RunsLoopsLabelsAndSwitch) {
    static constexpr ScriptCase kCases[] = {
        {"while (false) x(); print('w');", "w"},
        {"do print('once'); while (false)", "once"},
        {"do print('d'); while (false) print('y');", "d|y"},
        {"var i = 0; for (;;) { if (i++ > 3) break; } print(i);", "5"},
        {"var s = ''; for (var i = 0; i < 4; i++) { if (i == 1) continue; s += i; } print(s);", "023"},
        {"var s = ''; L: for (var i = 0; i < 3; i++) { for (;;) { s += i; continue L; } } print(s);", "012"},
        {"var n = 0; L: while (n < 5) { n++; break; } print(n);", "1"},
        {"L: { print('in'); break L; print('never'); } print('out');", "in|out"},
        {"L: { L2: ; } print('ok');", "ok"},
        {"function f() { for (;;) { break foo; } } try { f(); } catch (e) { print(e.name); }", "SyntaxError"},
        {"for (x in null) print('no'); for (x in undefined) print('no'); print('none');", "none"},
        {"function P() {} P.prototype.c = 3; var o = new P(); o.b = 1; o.a = 2; for (var k in o) print(k);", "b|a|c"},
        {"var o = {a: 1, b: 2, c: 3}; for (var k in o) { print(k); delete o.c; }", "a|b"},
        {"for each (var v in {a: 1, b: 2}) print(v);", "1|2"},
        {"var o = {a: 1}; try { for (5 in o) ; } catch (e) { print(e.name); }", "ReferenceError"},
        {"var o = {}; for (o.k in {x: 1}) ; print(o.k);", "x"},
        {"switch (2) { case 1: print(1); case 2: print(2); case 3: print(3); }", "2|3"},
        {"switch (9) { default: print('d'); case 1: print(1); case 2: print(2); }", "d|1|2"},
        {"switch ('1') { case 1: print('num'); break; default: print('default'); }", "default"},
        // String labels against strings built at run time, other kinds and a wrapper object.
        {"function f(x) { switch (x) { case '': return 'empty'; case 'abc': return 'abc'; case '\\u00e9': return 'e';"
         " case 1: return 'one'; case '1': return 'text'; default: return 'none'; } }"
         " var s = 'a'; s += 'b'; s += 'c'; print(f(''), f(s), f('\\xe9'), f(1), f('1'), f(new String('abc')), f(), "
         "f('ABC'));",
         "empty abc e one text none none none"},
        {"switch (1) { case 1: print('a'); break; case 2: print('b'); }", "a"},
        {"function f() { switch (1) { case 1: return 'r'; } } print(f());", "r"},
        {"switch (1) { f(); case 1: }", "E27@1"},  // found only when it runs
        {"print(eval('do ; while (false) 7'));", "7"},
        // A block's value is its last expression's; a var list keeps it.
        {"print(eval('1; var x = 2;'), eval('{ 3; var y = 4; }'), eval('for (var i = 0; i < 2; i++) { i; var z; }'),"
         " eval('5; { }'), eval('6; { var w; }'));",
         "1 3 1 5 6"},
    };
    RunTable(kCases, std::size(kCases));
}

TEST_F(ZeEvaluatorTest, HandlesExceptionsWithCatchGuardsAndFinally) {
    static constexpr ScriptCase kCases[] = {
        {"try { throw 1 } catch (e if e > 5) { print('a') } catch (e) { print('b', e) }", "b 1"},
        {"try { throw 7 } catch (e if e > 5) { print('a', e) } catch (e) { print('b') }", "a 7"},
        {"function f() { try { return 1 } finally { return 2 } } print(f());", "2"},
        {"try { try { throw 1 } finally { print('f') } } catch (e) { print('c', e) }", "f|c 1"},
        {"try { throw {m: 'x'} } catch (e) { print(e.m) } print(typeof e);", "x|undefined"},
        {"function f() { try { throw 1 } catch (e if undeclared) { } } try { f() } catch (e) { print(e.name) }",
         "SyntaxError"},
        {"throw 'up';", "Xup"},
        {"try { throw new Error('m') } catch (e) { print(e, e.message, e instanceof Error) }", "Error: m m true"},
        {"try { null.x } catch (e) { print(e instanceof TypeError) }", "true"},
    };
    RunTable(kCases, std::size(kCases));
}

TEST_F(ZeEvaluatorTest, CallsFunctionsWithClosuresArgumentsAndThis) {
    static constexpr ScriptCase kCases[] = {
        {"function f(a) { a = 2; return arguments[0]; } print(f(1));", "2"},
        {"function g(a) { arguments[0] = 3; return a; } print(g(1));", "3"},
        {"function g(a) { a = 3; return arguments.length + ' ' + arguments[0]; } print(g());", "0 undefined"},
        {"function h(a, a) { return a; } print(h(1, 2));", "2"},
        {"print((function fact(n) { return n < 2 ? 1 : n * fact(n - 1); })(5));", "120"},
        {"var f = function fact() { fact = 1; return typeof fact; }; print(f());", "function"},
        {"function f() { return f.arguments[0]; } print(f(7), f.arguments);", "7 null"},
        {"function c() { return c.caller; } function d() { return c(); } print(d() === d, c());", "true null"},
        // f.caller follows the innermost call, comes back as each call ends, and a store in a
        // call lasts only until it ends.
        {"function r(n) { return n ? r(n - 1) : r.caller === r; }"
         " function top() { return r(2) + ' ' + (r.caller === null); } print(top(), r.caller);",
         "true true null"},
        {"function s() { s.caller = 5; return s.caller; } function u() { return s(); } print(u(), s.caller);",
         "5 null"},
        {"function f() { return arguments.callee === f && arguments instanceof Array; } print(f());", "true"},
        // A function's own call bookkeeping stays out of for-in, also while a call runs and after.
        {"function f(a) { var k = []; for (var p in f) k.push(p); return k.join(); } f.m = 1;"
         "var k = []; for (var p in f) k.push(p); print(f(1), k.join(), f.propertyIsEnumerable('caller'));",
         "m m false"},
        // eval through call or apply declares in the global scope; a direct eval in the function's.
        {"function f() { eval.call(null, 'var made = 1'); eval.apply(this, ['var two = 2']); eval('var local = 3');"
         " return typeof local; } print(f(), typeof made, typeof two, typeof local, eval.call(null, '6 * 7'));",
         "number number number undefined 42"},
        // Constructors answer the function class, the Object constructor too.
        {"var t = Object.prototype.toString; print(t.call(Object), t.call(Array), t.call(function () {}));",
         "[object Function] [object Function] [object Function]"},
        // Arguments past the parameters, and more arguments than a call keeps on its stack.
        {"function f(a) { return g(); } function g() { return f.arguments.length + ':' + f.arguments[1]; }"
         "print(f(1, 'x'), f());",
         "2:x 0:undefined"},
        {"function s(a, b, c, d, e, f, g, h, i, j) { return a + i + j + s.arguments.length; }"
         "function t(a, b, c, d, e, f, g, h, i, j) { return a + ':' + h + ':' + typeof i; }"
         "print(s(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11), t(1, 2, 3, 4, 5, 6, 7, 8));",
         "31 1:8:undefined"},
        {"function mk() { var n = 0; return function () { return ++n; }; } var a = mk(), b = mk(); a(); print(a(), "
         "b());",
         "2 1"},
        {"var o = {v: 4, m: function () { return this.v; }}; print(o.m());", "4"},
        {"var v = 'g'; function f() { function inner() { return this.v; } return inner(); } print(f());", "g"},
        {"function F() { return 5; } print(typeof new F());", "object"},
        {"function G() { return {k: 1}; } print(new G().k);", "1"},
        {"function F() {} F.prototype = 5; print(new F() instanceof Object);", "true"},
        {"function F() { this.x = 1; } F.prototype.y = 2; var o = new F(); print(o.x, o.y, o.constructor === F);",
         "1 2 true"},
        {"function f(a, b) { return a + b; } print(f.length, f.call(null, 1, 2), f.apply(null, [3, 4]));", "2 3 7"},
        {"function f(a, b) { return a; }\nprint(f);", "function f(a,b)  { return a; }"},
        {"print(new Function('a, b', 'c', 'return a + b + c')(1, 2, 3));", "6"},
        {"print(new Function('a, b', 'return a')); print(Function().length);", "function anonymous(a,b) {return a}|0"},
        {"var x = 'global'; function f() { var x = 'local'; return new Function('return x')(); } print(f());",
         "global"},
        {"try { new Function('a b', 'return 1'); } catch (e) { print(e.name); }", "SyntaxError"},
        // Methods called on a string value: the built-in ones read the string, a script's gets
        // the wrapper as this, and an overridden toString still decides what the string is.
        {"var s = 'hello'; String.prototype.t = function () { return typeof this + this.length; };"
         "print(s.indexOf('l'), s.charAt(1), s.toUpperCase(), s.t(), 'ab'.concat(s, 1));",
         "2 e HELLO object5 abhello1"},
        {"String.prototype.toString = function () { return 'XY'; }; print('ab'.indexOf('Y'), 'ab'.charAt(0));", "1 X"},
        {"try { 'ab'.length(); } catch (e) { print(e.message); } try { 'ab'.no(); } catch (e) { print(e.message); }",
         "\"length\": Value is not a function|\"no\": Value is not a function"},
    };
    RunTable(kCases, std::size(kCases));
}

TEST_F(ZeEvaluatorTest, ScopesEvalCodeToTheCallingContext) {
    static constexpr ScriptCase kCases[] = {
        {"function f() { eval('var z = 1'); return z; } print(f(), typeof z);", "1 undefined"},
        {"eval('var zz = 5'); print(zz, delete zz);", "5 true"},
        {"print(eval('1 + 2'), eval(5), eval());", "3 5 undefined"},
        {"function f() { var loc = 'l'; return eval('loc'); } print(f());", "l"},
        {"var o = {n: 1}; with (o) { eval('n = 2'); } print(o.n);", "2"},
        // A caught syntax error is not reported; its text is the error's message.
        {"try { eval('1 +'); } catch (e) { print(e.name, e.message); }", "SyntaxError Unexpected token"},
        {"try { eval('return 1'); } catch (e) { print(e.name); }", "SyntaxError"},
        {"try { eval('throw 3'); } catch (e) { print(e); }", "3"},
    };
    RunTable(kCases, std::size(kCases));
}

// Functions without with, eval, arguments or nested functions keep their locals in slots; the
// cases reach those locals by every other way a script has: eval code run through an alias,
// f.arguments from another call, delete, typeof, for-in, catch names, undeclared stores.
TEST_F(ZeEvaluatorTest, LocalsInSlotsBehaveAsActivationProperties) {
    static constexpr ScriptCase kCases[] = {
        {"var ev = eval; function f(a) { var b = 2; ev('a = a + b; var c = 9'); return [a, b, c]; }"
         "print(f(1), typeof c);",
         "3,2,9 undefined"},
        {"var ev = eval; function f(a) { var b = a; ev('var a = 3'); return a + b; } print(f(1));", "4"},
        {"var ev = eval; function f(a) { return ev('arguments[0] + arguments.length'); } print(f(8, 1));", "10"},
        // Only the innermost call moves its locals; the calls under it keep their slots.
        {"var ev = eval; function r(n) { var m = n; return n ? r(n - 1) + ',' + m : ev('m + n'); } print(r(2));",
         "0,1,2"},
        {"var ev = eval; function f(a) { try { throw 1 } catch (e) { return ev('a + e') } } print(f(1));", "2"},
        {"function f(a) { var b; return [delete a, delete b, typeof a, typeof b]; } print(f(1));",
         "false,false,number,undefined"},
        {"function f(o) { var r = ''; for (var k in o) r += k; return r + k; } print(f({x: 1, y: 2}));", "xyy"},
        {"function f(a) { var a; return a; } function g(a, b) { return typeof b; } print(f(4), g(1), g(1, 2, 3));",
         "4 undefined number"},
        {"function f(a) { try { throw a + 1 } catch (e) { return e + a } } print(f(1));", "3"},
        {"function f(e) { try { throw 2 } catch (e) { var r = e } return r + e; } print(f(1));", "3"},
        {"var g = function me(n) { return n ? me(n - 1) + 1 : 0; }; print(g(3));", "3"},
        {"function f() { q = 5; } f(); print(q);", "5"},
        {"function f(a) { a(); } try { f(1) } catch (e) { print(e.message) }", "\"a\": Value is not a function"},
        {"function f(a) { var t = a; a = 'set'; return [t, f.arguments[0], arguments.length]; } print(f('x'));",
         "x,set,1"},
        {"function peek() { var r = outer.arguments[0]; outer.arguments[0] = 'w'; return r; }"
         "function outer(x) { var y = peek(); return y + x; } print(outer('r'));",
         "rw"},
        {"function f(x) { x++; ++x; x += 2; return x--; } print(f(1));", "5"},
        {"function f(u) { return typeof v + (u === undefined); var v = 1; } print(f());", "undefinedtrue"},
        {"function f(n) { var s = 0; for (var i = 0; i < n; i++) s += i; return s + ':' + i; } print(f(10));", "45:10"},
        {"function f() { return typeof this; } var o = {m: f}; print(o.m(), f());", "object object"},
    };
    RunTable(kCases, std::size(kCases));
}

// Inner functions read the locals of the functions around them by depth and slot; the cases
// put every kind of scope object a name may have to be found in between, and every way a
// script reaches a local by name, so that the slot path answers what the names answer.
TEST_F(ZeEvaluatorTest, InnerFunctionsReadEnclosingLocalsAsTheScopeChainWould) {
    static constexpr ScriptCase kCases[] = {
        {"function mk(s) { var n = s; return function () { return ++n; }; } var a = mk(1), b = mk(10); a();"
         "print(a(), b(), a());",
         "3 11 4"},
        {"function a() { var t = 0; function add(x) { t += x; } add(2); add(3); return t; } print(a());", "5"},
        {"function a() { var x = 1; var g = function () { return x; }; x = 2; return g(); } print(a());", "2"},
        {"function a() { var fs = []; for (var i = 0; i < 3; i++) fs.push(function () { return i; });"
         "return fs[0]() + fs[2](); } print(a());",
         "6"},
        {"function a(n) { var f = function () { return n; }; return n ? a(n - 1) + f() : 0; } print(a(3));", "6"},
        // Through a function that keeps no locals of its own in reach, and through one with an
        // arguments object (named records).
        {"function a() { var x = 'a'; function b() { function c() { return x; } return c(); } return b(); } "
         "print(a());",
         "a"},
        {"function o(x) { function m() { var c = arguments.length; return function () { return x + c; }; }"
         "return m(1, 2); } print(o(5)());",
         "7"},
        {"function a(p) { var q = p; function b() { var r = q; function c() { return p + q + r; } return c; }"
         "return b(); } print(a(2)());",
         "6"},
        {"function a() { var x = 1; function b(x) { return x; } return b(2) + x; } print(a());", "3"},
        {"function a() { var x = 1; return (function () { return [delete x, typeof x, x]; })(); } print(a());",
         "false,number,1"},
        {"function a() { function h() { return typeof this.print; } return h(); } print(a());", "function"},
        // Declared functions are locals too: hoisted over a parameter, the last one wins.
        {"function a(f) { var r = f(); function f() { return 'decl'; } return r; }"
         "function b() { function f() { return 1 } function f() { return 2 } return f(); } print(a(1), b());",
         "decl 2"},
        // Names bound between: a catch clause, a function expression's own name.
        {"function a() { var e = 1; try { throw 2 } catch (e) { var f = function () { return e; }; } return f() + e; }"
         "print(a());",
         "3"},
        {"function a() { var x = 1; function b() { try { throw 5 } catch (x) { return function () { return x; }; } }"
         "return b()() + x; } print(a());",
         "6"},
        {"function a() { var e = 'v'; try { throw 't' } catch (e) { function g() { return e; } } return g(); }"
         "print(a());",
         "v"},
        {"function a() { var g = 1; var f = function g() { return typeof g; }; return f() + g; } print(a());",
         "function1"},
        // With and eval in an inner function: the names around it are found by name.
        {"function a() { var x = 1, o = {x: 5}; function b() { with (o) { return x; } }"
         "function c() { with ({}) { return x; } } return b() + c(); } print(a());",
         "6"},
        {"function o() { var x = 1; function i() { return eval('x + 1'); } return i(); } print(o());", "2"},
        {"function a() { var x = 1; function b() { eval('var x = 2'); return function () { return x; }; }"
         "return b()() + x; } print(a());",
         "3"},
        // The arguments object and eval code of the call that holds the locals share them.
        {"function a(x) { var g = function () { return x; }; arguments[0] = 9; return g(); } print(a(1));", "9"},
        {"function peek() { outer.arguments[0] = 'w'; }"
         "function outer(x) { var g = function () { return x; }; peek(); return g() + x; } print(outer('r'));",
         "ww"},
        {"var ev = eval; function a(x) { var g = function () { return x; }; ev('x = 7'); return g() + x; } "
         "print(a(1));",
         "14"},
        // A scope object given with the function comes before the functions around it.
        {"function a() { var hidden = 'local', v = 'v';"
         "return new Closure(function () { return hidden + v; }, {hidden: 'scope'}); } print(a()());",
         "scopev"},
        {"var f = new Function('a', 'var b = 1; return function () { return a + b; }'); print(f(4)());", "5"},
    };
    RunTable(kCases, std::size(kCases));
}

// Arrays keep elements 0..n-1 in a vector while that gives what records would; each case
// leaves that form a different way (or stays in it) and must see the records' results, for-in
// order included (records list in insertion order).
TEST_F(ZeEvaluatorTest, ArrayElementsAnswerAsPropertyRecords) {
    static constexpr ScriptCase kCases[] = {
        {"var a = [1, 2, 3]; a[5] = 6; var r = []; for (var k in a) r.push(k); print(a.length, r, a);",
         "6 0,1,2,5 1,2,3,,,6"},
        {"var a = []; a[2] = 'c'; a[0] = 'a'; a[1] = 'b'; var r = []; for (var k in a) r.push(k); print(r, a);",
         "2,0,1 a,b,c"},
        {"var a = [1, 2, 3]; delete a[1]; a[1] = 'x'; var r = []; for (var k in a) r.push(k); print(r, a, 1 in a);",
         "0,2,1 1,x,3 true"},
        {"var a = [1, 2, 3]; a.foo = 'f'; a.push(4); var r = []; for (var k in a) r.push(k); print(r);", "0,1,2,foo,3"},
        {"var a = [1, , 3]; var r = []; for (var k in a) r.push(k); print(a.length, r, 1 in a, a[1]);",
         "3 0,2 false undefined"},
        {"var a = new Array(5); a[0] = 0; a[1] = 1; a[4] = 4; var r = []; for (var k in a) r.push(k); print(a.length, "
         "r);",
         "5 0,1,4"},
        {"var a = [1]; a[100] = 2; var r = []; for (var k in a) r.push(k); print(a.length, r);", "101 0,100"},
        {"var a = []; a[4294967294] = 1; a[0] = 0; var r = []; for (var k in a) r.push(k); print(a.length, r);",
         "4294967295 4294967294,0"},
        {"var a = [1, 2, 3, 4, 5]; a.length = 2; print(a, a.length, a[3], 3 in a); a[7] = 8; print(a.length, a);",
         "1,2 2 undefined false|8 1,2,,,,,,8"},
        {"var a = [1, 2, 3]; print(delete a[2], a.length, a, 2 in a); a.push(4); var r = []; for (var k in a) "
         "r.push(k);"
         "print(r);",
         "true 3 1,2, false|0,1,3"},
        {"var a = [1, 2, 3]; print(a.pop(), a.shift(), a, a.length); a.unshift(9, 8); print(a, a.length);",
         "3 1 2 1|9,8,2 3"},
        {"var a = [5, 1, 4, 2, 3]; print(a.splice(1, 2, 'x', 'y', 'z'), a, a.length);", "1,4 5,x,y,z,2,3 6"},
        {"var a = [3, undefined, 1, , 2]; a.sort(); var r = []; for (var k in a) r.push(k); print(a, a.length, r);",
         "1,2,3,, 5 0,1,2,3"},
        {"var a = [1, 2]; a['1'] = 'one'; a['01'] = 'zo'; print(a, a['01'], a.length);", "1,one zo 2"},
        {"Array.prototype[1] = 'proto'; var a = [0]; a[2] = 2; print(a[1], 1 in a, a.hasOwnProperty(1), a.length);",
         "proto true false 3"},
        {"var a = [1, 2, 3]; a.watch('1', function (n, o, v) { return v * 10; }); a[1] = 5; print(a);", "1,50,3"},
        {"var a = [1, 2, 3]; print(a.propertyIsEnumerable(0), a.propertyIsEnumerable('length')); a[3] = 4; print(a);",
         "true false|1,2,3,4"},
        {"var m = /(b)(c)?/.exec('abd'); m.push('e'); print(m, m.length, m.index);", "b,b,,e 4 1"},
        // Reads through a function's locals, where an element in the vector is taken in place: a
        // hole, an index that is not an element's and a local that is not an array look further.
        {"function f(a, o, s) { Array.prototype[1] = 'p'; var h = [0, , 2]; var i = 1, t = h[i], u = a[-1],"
         " w = a[1.5], x = o[0], y = s[1], z = a[i]; h[i] = h[0]; return [t, u, w, x, y, z, h].join('/'); }"
         " print(f([7, 8], {0: 'o'}, 'st'));",
         "p///o/t/8/0,0,2"},
    };
    RunTable(kCases, std::size(kCases));
}

TEST_F(ZeEvaluatorTest, RejectsAFunctionBodyThatDoesNotParseWhenItIsMade) {
    // The Function constructor raises the SyntaxError itself (a script may catch it), and a
    // body cannot close its block early to add code after it.
    EXPECT_EQ(Run("try { new Function('return 1 +'); print('made'); } catch (e) { print(e.name); }"), "SyntaxError");
    EXPECT_EQ(Run("try { Function('}, x = function () {'); print('made'); } catch (e) { print(e.name); }"),
              "SyntaxError");
    EXPECT_EQ(Run("print(Function('a', 'b', 'return a + b')(1, 2), Function('')())"), "3 undefined");
}

TEST_F(ZeEvaluatorTest, MakesANewFunctionObjectPerEvaluation) {
    EXPECT_EQ(Run("var a = []; for (var i = 0; i < 2; i++) a.push(function () {}); print(a[0] === a[1]);"), "false");
    EXPECT_EQ(Run("function f() { return 1; } var g = f; function f() { return 2; } print(g === f);"), "true");
}

TEST_F(ZeEvaluatorTest, MakesANewRegExpPerEvaluationOfALiteral) {
    EXPECT_EQ(Run("var a = []; for (var i = 0; i < 2; i++) a.push(/ab+/g); "
                  "print(a[0] === a[1], a[0].source, a[0].global, a[1].lastIndex);"),
              "false ab+ true 0");
    EXPECT_EQ(Run("x = 4; y = 2; print(x / y / 2);"), "1");
    // A bad pattern or flag is a SyntaxError when the literal is evaluated.
    EXPECT_EQ(Run("try { /a(/; } catch (e) { print(e.name); } try { /a/q; } catch (e) { print(e.name); }"),
              "SyntaxError|SyntaxError");
}

TEST_F(ZeEvaluatorTest, StopsDeepNestingWithAParseError) {
    std::string deep = "x = ";
    for (int i = 0; i < 5000; ++i) deep += '(';
    deep += '1';
    for (int i = 0; i < 5000; ++i) deep += ')';
    EXPECT_EQ(Run(deep.c_str()), "E37@1");

    std::string chain = "x = 1";
    for (int i = 0; i < 5000; ++i) chain += " + 1";
    EXPECT_EQ(Run(chain.c_str()), "E37@1");

    std::string blocks;
    for (int i = 0; i < 5000; ++i) blocks += '{';
    EXPECT_EQ(Run(blocks.c_str()), "E37@1");

    // Ordinary nesting is far inside the limit.
    EXPECT_EQ(Run("print(((((((((((1)))))))))) + [[[[[[2]]]]]][0]);"), "12");
}

// Every kind of nesting a text can hold, at a depth that overflowed the sanitizer build's
// stack (2,000) and one that overflowed the normal build's (100,000): each ends in a script
// error, never in a crash.
TEST_F(ZeEvaluatorTest, StopsDeepNestingOfEveryKindWithAnError) {
    struct Nest {
        const char* name;
        const char* before;  // once
        const char* open;    // depth times
        const char* middle;  // once
        const char* close;   // depth times
        const char* after;   // once
        const char* expected;
    };
    const Nest nests[] = {
        {"function declarations", "", "function f(){", "", "}", "", "E37@1"},
        {"function expressions", "x = ", "function(){ return ", "1", "}", ";", "E37@1"},
        {"parentheses", "x = ", "(", "1", ")", ";", "E37@1"},
        {"array literals", "x = ", "[", "1", "]", ";", "E37@1"},
        {"object literals", "x = ", "{a:", "1", "}", ";", "E37@1"},
        {"blocks", "", "{", "", "}", "", "E37@1"},
        {"else-if chains", "", "if (x) y(); else ", "z();", "", "", "E37@1"},
        {"unary operators", "x = ", "- ", "1", "", ";", "E37@1"},
        {"member chains", "x = a", ".b", "", "", ";", "E37@1"},
        {"assignments", "", "a = ", "1", "", ";", "E37@1"},
        // A pattern is compiled when the literal is evaluated: a catchable SyntaxError.
        {"regexp groups", "try { new RegExp('", "(", "a", ")", "'); } catch (e) { print(e.name); }", "SyntaxError"},
        {"regexp literal groups", "try { x = /", "(?:", "a", ")", "/; } catch (e) { print(e.name); }", "SyntaxError"},
    };
    for (const int depth : {2000, 100000}) {
        for (const Nest& nest : nests) {
            SCOPED_TRACE(std::string(nest.name) + " " + std::to_string(depth));
            std::string text = nest.before;
            for (int i = 0; i < depth; ++i) text += nest.open;
            text += nest.middle;
            for (int i = 0; i < depth; ++i) text += nest.close;
            text += nest.after;
            EXPECT_EQ(Run(text.c_str()), nest.expected);
        }
    }
}

// Structures built by a run recurse in the built-ins that walk them; the stack guard stops
// the walk with its fatal error before the stack ends.
TEST_F(ZeEvaluatorTest, StopsDeepRecursionAtRunTimeWithTheStackGuard) {
    if (ZephControl::gcStress)
        GTEST_SKIP() << "a collection at each statement, scanning a stack this deep, makes the runs quadratic";
    const ScriptCase cases[] = {
        {"var a = []; for (var i = 0; i < 200000; i++) a = [a]; print('built'); print(String(a));",
         "built|XStack overflow"},
        {"function f(n) { return n ? f(n - 1) + 1 : 0; } print(f(100)); f(10000000);", "100|XStack overflow"},
        {"var o = {}; o.toString = function () { return String(this); }; String(o);", "XStack overflow"},
        // Each call, down to the last one the guard lets through, reads and walks a text or
        // pattern as deep as the limits allow: the room the guard keeps must hold them.
        {"var d = ''; for (var i = 0; i < 499; i++) d = '(' + d + ')';"
         "function f() { new RegExp(d); f(); } f();",
         "XStack overflow"},
        {"var d = '1'; for (var i = 0; i < 100; i++) d = '(' + d + ' + 1)';"
         "function f() { eval(d); f(); } f();",
         "XStack overflow"},
        {"var d = '1'; for (var i = 0; i < 990; i++) d = d + ' + 1';"
         "var g = new Function('return ' + d); print(g());"
         "function f() { g(); f(); } f();",
         "991|XStack overflow"},
    };
    RunTable(cases, std::size(cases));
}

TEST_F(ZeEvaluatorTest, ReadsTokensOfMegabytes) {
    // Pages embed data as literals far longer than the token buffer's first size (256) and
    // than the quarter megabyte that once was its limit.
    const std::string data(3 << 20, 'd');
    EXPECT_EQ(Run(("var s = '" + data + "\\x41'; print(s.length, s.charAt(0), s.charAt(s.length - 1));").c_str()),
              std::to_string(data.size() + 1) + " d A");
    // A pattern compiles to a node per character: a third of a megabyte is past the old
    // limit and light enough for the sanitizer build.
    const std::string pattern(300 << 10, 'p');
    EXPECT_EQ(
        Run(("var r = /" + pattern + "x/g; print(r.source.length, r.global, r.test('" + pattern + "x'));").c_str()),
        std::to_string(pattern.size() + 1) + " true true");
    const std::string name(300 << 10, 'n');
    EXPECT_EQ(Run(("var " + name + " = 7; print(" + name + " * 2);").c_str()), "14");
}

// Eval of data (one array literal, or one parenthesized literal) is read straight into values;
// each text must give what the same literal gives inside a larger expression, which takes the
// parser's way, and anything else in the text sends it that way too.
TEST_F(ZeEvaluatorTest, EvalOfDataGivesWhatTheLiteralGives) {
    static constexpr const char* kDump =
        "function dump(v) {"
        "  if (v === null || typeof v != 'object') return typeof v + ':' + (1 / v == -Infinity ? '-0' : String(v));"
        "  var array = v instanceof Array, s = array ? '[' + v.length + ':' : '{';"
        "  for (var k in v) s += k + '=' + dump(v[k]) + ';';"
        "  return s + (array ? ']' : '}');"
        "}"
        "function same(t) { var a = dump(eval(t)), b = dump(eval('0,' + t)); return a == b ? a : a + ' <> ' + b; }";
    static constexpr ScriptCase kCases[] = {
        {"print(same('[]'), same('({})'), same('[[], {}]'));", "[0:] {} [2:0=[0:];1={};]"},
        {"print(same('[1, -2.5, - 0, 0x1F, 1e3, true, false, null]'));",
         "[8:0=number:1;1=number:-2.5;2=number:-0;3=number:31;4=number:1000;5=boolean:true;6=boolean:false;7=object:"
         "null;]"},
        {"print(same('[\"a\\\\u0041\\\\x42\\\\n\", \"\", \\'q\\']'));", "[3:0=string:aAB\n;1=string:;2=string:q;]"},
        {"print(same('({\"k\": 1, b: [2], 3: \"c\", \"k\": 4, \"a\\\\\\\\b\": 5, \"\": 6})'));",
         "{k=number:4;b=[1:0=number:2;];3=string:c;a\\b=number:5;=number:6;}"},
        {"print(same('(\"text\")'), same('(-7);'), same(' [1] ; '));", "string:text number:-7 [1:0=number:1;]"},
        // Not data: holes, a trailing comma, names, expressions, more statements, octal.
        {"print(same('[1,,2]'), same('[1,]'), same('[undefined, NaN]'));",
         "[3:0=number:1;2=number:2;] [1:0=number:1;] [2:0=undefined:undefined;1=number:NaN;]"},
        {"print(same('[1 + 1]'), same('[1]\\n[0]'), same('[1]; [2]'), same('[010]'), same('[[1].length]'));",
         "[1:0=number:2;] number:1 [1:0=number:2;] [1:0=number:8;] [1:0=number:1;]"},
        {"var o = {x: 1}; print(eval('[o.x, {x: o}]')[1].x === o);", "true"},
        {"try { eval('[1,'); } catch (e) { print(e.name); } try { eval('[1] 2'); } catch (e) { print(e.name); }",
         "SyntaxError|SyntaxError"},
    };
    for (const ScriptCase& c : kCases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(Run((std::string(kDump) + c.source).c_str()), c.expected);
    }
}

// A text whose tree is over a megabyte is let go once it has run: the same text run again is
// read afresh, and a function it made keeps the tree it needs.
TEST_F(ZeEvaluatorTest, LargeEvalTextsRunAgainAndKeepTheirFunctions) {
    EXPECT_EQ(Run("var parts = [];"
                  "for (var i = 0; i < 6000; i++) parts.push('{\"k\": \"v' + i + '\\u0041\", \"n\": ' + i + '}');"
                  "var text = '[' + parts.join(',') + ']';"
                  "var a = eval(text), b = eval(text);"
                  "var f = eval('(function () { var d = ' + text + '; return function (i) { return d[i].k; }; })()');"
                  "eval(text);"
                  "print(a.length, a[5999].k, a[17].n, a === b, a[3] === b[3], f(42), f(5999));"),
              "6000 v5999A 17 false false v42A v5999A");
}

TEST_F(ZeEvaluatorTest, StopsARunThatOutlivesItsTimeLimit) {
    // The second recurses without a loop: its calls alone reach the clock. The third: a
    // watch whose handler is a built-in (no statement runs) turns every lastIndex the search
    // writes into NaN, read as 0, so each match starts it over.
    for (const char* script :
         {"var i = 0; while (true) { i++; }", "function f(n) { if (n > 0) { f(n - 1); f(n - 1); } } f(80);",
          "var r = /a/g; r.watch('lastIndex', Number); 'aaa'.replace(r, 'b');"}) {
        SCOPED_TRACE(script);
        FakeZephDocument document(1, FakeZephDocument::Kind::Window, nullptr, 0);
        document.slowScriptStop = true;
        Zeph* engine = document.GetEngine();
        {
            StActiveEngine active(engine);
            ZephWorld::createGlobalProperties(*engine);
        }
        engine->Call(script, 1, 0, nullptr);
        EXPECT_EQ(document.slowScriptQuestions, 1);
        ASSERT_FALSE(document.reports.empty());
        EXPECT_EQ(FakeZephUTF8(document.reports.back().text), ResourceText(kZephRuntimeErrorList, 19));
    }
}
