#pragma once

// Proxy selection: for any URL, whether the request goes directly, through an HTTP proxy, an
// FTP proxy or a SOCKS firewall, and which host and port that proxy has. A proxy auto-config
// script answers when the settings name one and it has been loaded; otherwise the system's
// Internet settings decide (IConfigUseHTTPProxy and the others of foundation/OnlineTools.h).
//
// The script runs in an evaluator the script bridge provides through a seam
// (Proxy::sCreateEvaluator): a script engine of its own. Without one (a program built
// without scripts) a loaded script cannot be used, and the Internet settings decide.
//
// A SOCKS firewall is spoken to with SOCKS5 (SOCKS5Connect): the request's connection is
// opened through it, and a firewall that refuses fails the request with a network error.

#include "platform/framework/LListener.h"
#include "platform/toolbox/Types.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class CURL;
class LTCPEndpoint;

enum EProxyKind : SInt16 {
    kProxyDirect = 0,
    kProxyHTTP = 1,  // an HTTP request to the proxy, or a CONNECT tunnel for https
    kProxySOCKS = 2,
    kProxyFTP = 3,  // an FTP gateway
};

// The auto-config script's evaluator.
class ProxyAutoConfigEvaluator {
public:
    virtual ~ProxyAutoConfigEvaluator();
    // FindProxyForURL(url, host); nullopt when the script gave no answer.
    virtual std::optional<std::string> FindProxyForURL(const std::string& url, const std::string& host) = 0;
};

class Proxy : public LListener {
public:
    Proxy();
    ~Proxy() override;

    static Proxy* self;
    // True while the auto-config script downloads: every URL goes direct meanwhile.
    static bool sDownloadingScript;
    // Makes the evaluator for a script's text; null when it cannot be evaluated.
    static std::function<std::unique_ptr<ProxyAutoConfigEvaluator>(const std::string& script)> sCreateEvaluator;

    // Whether the auto-config script must be loaded before remote requests start.
    static bool NeedAutoConfigScript();

    // The program's selector (made on first use when none exists).
    static Proxy& Get();
    // The scheduler starts the script's download with this selector as its listener: every
    // URL goes direct until it ends.
    void StartScriptDownload();
    // The loaded script failed at a call (an error, or its time limit): the alert, and the
    // Internet settings decide from now on.
    static void ScriptFailed();
    // The script's evaluator goes (the script engine stops): the script is loaded again when
    // an engine is back.
    void ForgetScript();

    // kProxyDirect to kProxyFTP; with a proxy, its host and port (0 when none was given).
    SInt16 FindProxy(CURL& url, std::string& host, UInt16& port, bool forAuthentication);
    bool ShouldUseProxy(CURL& url);
    bool ShouldUseFTPProxy(CURL& url);

    // Host and port after a PROXY or SOCKS keyword.
    static void GetProxyData(std::string_view text, std::string& host, UInt16& port);
    // "a.b.c.d", most significant byte first; "" for the address 0.
    static std::string GetIPString(UInt32 address);

    // The script's questions: dnsResolve, myIpAddress, isInNet.
    static std::string DNSResolve(const char* host);
    static std::string MyIPAddress();
    static bool IsInNet(const char* host, const char* pattern, const char* mask);

    // The script download's messages.
    void ListenToMessage(MessageT message, void* data) override;

    bool HasEvaluator() const { return mEvaluator != nullptr; }

private:
    void ScriptEnded();

    std::unique_ptr<std::string> mScript;
    bool mDownloadFailed = false;
    bool mDone = false;
    std::unique_ptr<ProxyAutoConfigEvaluator> mEvaluator;
};

// On a connected endpoint to a SOCKS5 firewall: asks it, without authentication, to connect
// to host:port. Throws the network error of a refusal or a malformed reply.
void SOCKS5Connect(LTCPEndpoint& endpoint, const std::string& host, UInt16 port, UInt32 timeoutSeconds);
