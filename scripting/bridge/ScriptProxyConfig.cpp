/*
 * Runs a proxy auto-config script in an engine of its own and gives its answers to the proxy
 * selector. Install puts MakeEvaluator into the selector's creation hook; MakeEvaluator builds an
 * evaluator, loads the script and returns null if that fails. While the script runs, its engine
 * sends questions and errors back to the same object as messages. Lookups are answered through
 * Proxy, and a failure either refuses the load or, once loading is over, goes to
 * Proxy::ScriptFailed.
 */
#include "scripting/bridge/ScriptProxyConfig.h"

#include "net/store/Proxy.h"
#include "platform/framework/LListener.h"
#include "zeph/Zeph.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephMessages.h"
#include "zeph/ZephProxyAutoConfig.h"

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// Units from 128 up become '?', so the text is plain ASCII; a null message or a length of 0 gives
// an empty string.
std::string ErrorText(const ZephErrorMessage& block) {
    std::string text;
    for (int32_t i = 0; block.message != nullptr && i < block.messageLength; ++i) {
        const char16_t unit = block.message[i];
        text.push_back(unit < 128 ? char(unit) : '?');
    }
    return text;
}

class ScriptEvaluator final : public ProxyAutoConfigEvaluator, public LListener {
public:
    ScriptEvaluator() : mConfig(ScriptProxyConfig::sTimeLimitSeconds) {
        // Listening starts before any script is loaded, because Load learns of some failures only
        // through the messages.
        if (mConfig.getEngine() != nullptr) mConfig.getEngine()->AddListener(this);
    }
    ~ScriptEvaluator() override {
        // The members still exist while this body runs, so the engine drops its pointer to this
        // object before mConfig is destroyed.
        if (mConfig.getEngine() != nullptr) mConfig.getEngine()->RemoveListener(this);
    }

    bool Load(const std::string& script) {
        mFailed = false;
        // The order matters: initProxyScript can set mFailed through a message while it runs, so
        // the flag is read after it.
        const bool usable = mConfig.initProxyScript(script.c_str()) && !mFailed;
        mLoaded = true;
        return usable;
    }

    std::optional<std::string> FindProxyForURL(const std::string& url, const std::string& host) override {
        char* answer = mConfig.findProxyForURL(url.c_str(), host.c_str());
        if (answer == nullptr) return std::nullopt;
        // The answer is copied before it is freed; the returned string does not depend on the
        // engine's memory.
        std::string text = answer;
        ZephProxyAutoConfig::freeProxyResult(answer);
        return text;
    }

    void ListenToMessage(MessageT message, void* data) override {
        if (data == nullptr) return;
        switch (message) {
            case kZephMsgProxyResolve: {
                auto* block = static_cast<ZephProxyLookupMessage*>(data);
                block->answer = ZephMemory::copyCharUnlessEmpty(Proxy::DNSResolve(block->host));
                break;
            }
            case kZephMsgProxyMyAddress:
                static_cast<ZephProxyLookupMessage*>(data)->answer =
                    ZephMemory::copyCharUnlessEmpty(Proxy::MyIPAddress());
                break;
            case kZephMsgProxyIsInNet: {
                auto* block = static_cast<ZephProxyIsInNetMessage*>(data);
                block->answer = Proxy::IsInNet(block->host, block->pattern, block->mask) ? 1 : 0;
                break;
            }
            case kZephMsgParseError:
            case kZephMsgRuntimeError: {
                const auto* block = static_cast<const ZephErrorMessage*>(data);
                std::fprintf(stderr, "tolm: proxy auto-config script %s, line %d: %s\n",
                             block->kind != 0 ? "warning" : "error", int(block->startLine), ErrorText(*block).c_str());
                break;
            }
            case kZephMsgProxyError:
                // While loading, the selector hears of the failure from the refusal.
                mFailed = true;
                std::fprintf(stderr,
                             "tolm: the proxy auto-config script cannot be used; the Internet settings decide\n");
                if (mLoaded) Proxy::ScriptFailed();
                break;
            default:
                // The slow-script question keeps its preset: a script past its limit stops.
                break;
        }
    }

private:
    ZephProxyAutoConfig mConfig;
    bool mFailed = false;
    bool mLoaded = false;
};

}  // namespace

std::unique_ptr<ProxyAutoConfigEvaluator> ScriptProxyConfig::MakeEvaluator(const std::string& script) {
    auto evaluator = std::make_unique<ScriptEvaluator>();
    if (!evaluator->Load(script)) return nullptr;
    return evaluator;
}

void ScriptProxyConfig::Install(bool on) {
    if (on) {
        Proxy::sCreateEvaluator = MakeEvaluator;
    } else {
        // The hook is cleared first, so no new evaluator can come from it once the present script
        // is forgotten. The selector itself may not exist yet.
        Proxy::sCreateEvaluator = nullptr;
        if (Proxy::self != nullptr) Proxy::self->ForgetScript();
    }
}
