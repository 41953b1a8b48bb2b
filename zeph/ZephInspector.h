#pragma once

// The inspector pages: the text of a "zeph:" address is evaluated as script in an engine of
// its own, bound to no document, and the string it gives is shown as a page. The engine has two
// page generators, inspector() (the default for an empty text: the live engines with their
// windows and frames, and the collector's counts) and settings() (navigator's values, the
// engine's versions and which script languages run), over two host functions:
// getDocuments() (three elements per engine: its document id, its global object, its kind)
// and getGCSummary() (values marked, unmarked, and their total).
//
// The engine is made on first use and kept for the rest of the run (it is a root of the
// collector); a second evaluation while one runs is refused with runtime warning 3.

#include "zeph/ZephFunction.h"

#include <cstdint>
#include <string>

class Zeph;

class ZephInspectorFunction final : public ZephFunction {
public:
    enum : int32_t { kGetDocuments = 0, kGetGCSummary = 1 };

    ZephInspectorFunction(Zeph* engine, const char* name, int32_t functionId);
    ZephValue Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject* scope) override;

private:
    int32_t mFunctionId;
};

class ZephInspector {
public:
    // The run-time limit of the inspector engine, in seconds.
    static constexpr uint32_t kTimeLimit = 65536;

    // Evaluates the text (empty: "inspector()"); the UTF-16 text of the answer when the run
    // ended normally with a boolean, number or string, else empty (answered false).
    static bool resolveZephURL(const char* text, std::u16string& result);
    // The engine, made on first use; null when it could not be made.
    static Zeph* getEngine();

private:
    static void createInspectorEnvironment(Zeph& engine);
    static Zeph* zeph;
};
