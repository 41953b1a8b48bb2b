#pragma once

// The proxy selector's evaluator of auto-config scripts (net/store/Proxy.h): the script runs
// in an engine of its own (zeph/ZephProxyAutoConfig.h), whose name questions the selector
// answers here. A script that fails while loading is refused (the selector falls back to the
// Internet settings); one that fails at a later call, or runs past its time limit, makes the
// same fall-back and the request goes direct.

#include <cstdint>
#include <memory>
#include <string>

class ProxyAutoConfigEvaluator;

namespace ScriptProxyConfig {

// Run-time limit of a script's load and of each call, in seconds.
inline uint32_t sTimeLimitSeconds = 15;

// The evaluator of a script's text, or null when the script cannot be used.
std::unique_ptr<ProxyAutoConfigEvaluator> MakeEvaluator(const std::string& script);

// Makes the selector use script engines (on), or none (off).
void Install(bool on);

}  // namespace ScriptProxyConfig
