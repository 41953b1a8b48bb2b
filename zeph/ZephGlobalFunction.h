#pragma once

// The global functions of the ECMAScript library (eval, parseInt, parseFloat, escape,
// unescape, isNaN, isFinite, the four URI coders), the browser's extras on the holder of the
// predefined names (atob, btoa, execScript, debug and dump, the engine-identification
// functions, CollectGarbage) and the fixed-answer methods other objects borrow.

#include "zeph/ZephFunction.h"
#include "zeph/ZephWorld.h"

#include <cstdint>

// 80003: console output of debug and dump, sent through ZephControl::BroadcastMessage.
constexpr int32_t kZephMsgConsoleOutput = 80003;
struct ZephConsoleOutputMessage {
    int32_t documentID;  // always -1
    const char* text;    // "[debug] " + the arguments + a line feed, owned by the engine
};

class ZephGlobalFunction final : public ZephFunction {
public:
    enum : int32_t {
        kEval = 0,
        kParseInt = 1,
        kParseFloat = 2,
        kEscape = 3,
        kUnescape = 4,
        kIsNaN = 5,
        kIsFinite = 6,
        kDecodeURI = 7,
        kDecodeURIComponent = 8,
        kEncodeURI = 9,
        kEncodeURIComponent = 10,
        kAtob = 11,
        kBtoa = 12,
        kExecScript = 13,
        kDebug = 14,
        kScriptEngine = 16,
        kScriptEngineBuildVersion = 17,
        kScriptEngineMajorVersion = 18,
        kScriptEngineMinorVersion = 19,
        kCollectGarbage = 20,
        kFalse = 21,
        kNothing = 22,
        kTrue = 23,
        kZero = 24,
    };

    ZephGlobalFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity);
    ZephValue Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject* scope) override;

    // Runs the first argument as eval code in the current context, with scope (when given)
    // in front of the scope chain.
    static ZephValue hostFnEval(Zeph* engine, ZephList* arguments, ZephTypeObject* scope, bool global = false);
    // eval called through call or apply: the code runs in the function's window's global scope,
    // so its declarations make globals (how libraries run a fetched script as the page's own).
    static ZephValue callEvalIndirectly(ZephTypeObject* function, ZephList* arguments);

    // The global functions and Math on the holder.
    static ZephWorldFamily family();
    // execScript, atob, btoa, the holder's toString, toSource and valueOf, the
    // engine-identification functions and CollectGarbage.
    static void createLibraryExtras(Zeph* engine, ZephTypeObject* holder);

private:
    int32_t mFunctionId;
};

// The functions of the crypto object, on the engine-wide crypto prototype: random(n) gives n
// units of random bytes from the system's random source; signText answers an error text.
class ZephCryptoFunction final : public ZephFunction {
public:
    enum : int32_t { kRandom = 0, kSignText = 1 };

    ZephCryptoFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity);
    ZephValue Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject* scope) override;
    static void addCryptoFunctions(ZephTypeObject* cryptoPrototype);

private:
    int32_t mFunctionId;
};
