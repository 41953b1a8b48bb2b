#pragma once

// The proxy auto-config evaluator: a downloaded script run in an engine of its own (bound to
// no document, so it reaches no page), with the standard helper functions as its globals, and
// its FindProxyForURL called for each URL the network is about to fetch. The engine resolves
// no names itself: dnsResolve, isResolvable, myIpAddress and isInNet ask its listener by the
// messages below, and every failure of the script (it does not parse, throws, runs past its
// time limit, defines no FindProxyForURL, or fails at a call) is reported by 80203.

#include "zeph/ZephFunction.h"

#include <cstdint>

class Zeph;
class ZephTypeObject;

enum ZephProxyMessageID : int32_t {
    kZephMsgProxyResolve = 80200,    // ZephProxyLookupMessage: dnsResolve, isResolvable
    kZephMsgProxyMyAddress = 80201,  // ZephProxyLookupMessage (no host): myIpAddress
    kZephMsgProxyIsInNet = 80202,    // ZephProxyIsInNetMessage
    kZephMsgProxyError = 80203,      // ZephDocumentMessage: the script failed
};

// 80200, 80201: the address as dotted text from ZephMemory::allocChar (the engine frees it);
// null when the name does not resolve.
struct ZephProxyLookupMessage {
    int32_t documentID;
    const char* host;  // null for 80201
    char* answer;      // out, preset null
};

// 80202: 1 when (address of host AND mask) equals (pattern AND mask).
struct ZephProxyIsInNetMessage {
    int32_t documentID;
    const char* host;
    const char* pattern;
    const char* mask;
    uint8_t answer;  // out, preset 0
};

class ZephProxyAutoConfig {
public:
    // The engine's run-time limit in seconds: a script or a call that runs longer fails.
    explicit ZephProxyAutoConfig(uint32_t timeLimitSeconds);
    ~ZephProxyAutoConfig();
    ZephProxyAutoConfig(const ZephProxyAutoConfig&) = delete;
    ZephProxyAutoConfig& operator=(const ZephProxyAutoConfig&) = delete;

    // The engine, whose listeners answer the messages above.
    Zeph* getEngine() const { return mEngine; }

    // Runs the script once; true when it ran and defined a usable FindProxyForURL (else 80203
    // was sent).
    bool initProxyScript(const char* text);
    // The script's answer for the URL and its host, from ZephMemory::allocChar; null when there
    // is none (no function, a nested question, a failure, or undefined or null returned).
    char* findProxyForURL(const char* url, const char* host);
    static void freeProxyResult(char* result);
    void reportError();

    // Calls since the last forced collection: every 501st call collects.
    static constexpr int32_t kCallsPerCollection = 500;

private:
    void createProxyEnvironment();

    Zeph* mEngine = nullptr;
    ZephTypeObject* mFunction = nullptr;
    int32_t mCallCount = 0;
    bool mInitialisable = true;
};

// The host functions of the auto-config environment.
class ZephProxyFunction final : public ZephFunction {
public:
    enum : int32_t { kShExpMatch = 0, kMyIpAddress = 1, kIsResolvable = 2, kDNSResolve = 3, kIsInNet = 4 };

    ZephProxyFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity);
    ZephValue Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject* scope) override;

    // Shell-expression match: 0 match, 1 no match, 2 invalid pattern (also for a null string
    // or pattern). Case matters.
    static int32_t shexpMatch(const char* string, const char* pattern);

private:
    int32_t mFunctionId;
};
