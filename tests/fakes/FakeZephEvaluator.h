#pragma once

// A stand-in for the script evaluator, so the engine's entry points can be run before the
// real tokenizer and evaluator exist. It reads a tiny command language, one command per
// ';'-separated item:
//   syntax            checking pass: parse error 15 with the name "x"
//   var NAME          checking pass: declares NAME (hoisting)
//   set NAME NUMBER   assigns through the scope chain (implicit globals included)
//   value NUMBER      the run's value (a normal completion)
//   text WORD         the run's value, a string
//   undefined         the run's value, undefined
//   throw NUMBER      ends the run with a throw completion
//   error CODE        raises runtime error CODE
//   return | break    ends the run with that completion
//   callback          runs the installed callback (a browser call made during the run)
//   loop              runs statements until the engine's time check stops the run
// Install with FakeZephEvaluator::Install(); Uninstall() puts the no-evaluator state back.

#include <functional>

class Zeph;

class FakeZephEvaluator {
public:
    static void Install();
    static void Uninstall();
    // Called by the "callback" command, with the running engine.
    static std::function<void(Zeph&)> callback;
    // Called by "loop" before each statement's time check.
    static std::function<void()> onStatement;
};
