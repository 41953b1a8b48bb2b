#pragma once

// The system's Internet settings for proxies, from the environment as Linux programs share
// them: http_proxy, https_proxy, ftp_proxy, all_proxy (a socks:// or socks5:// address names
// a SOCKS firewall) and no_proxy, each also in upper case (the lower-case name wins). Read at
// every call, so a changed environment counts at once.

#include "platform/toolbox/Types.h"

#include <string>
#include <string_view>
#include <vector>

struct ProxyServer {
    bool on = false;
    std::string host;
    UInt16 port = 0;  // 0 when the setting gave none
};

struct InternetProxySettings {
    ProxyServer http;
    ProxyServer https;  // off: HTTPS goes through the HTTP proxy
    ProxyServer ftp;
    ProxyServer socks;
    std::vector<std::string> bypass;  // no_proxy entries, lower case, without ports
};

InternetProxySettings GetInternetProxySettings();

// Reads "scheme://user@host:port/" or "host:port" into a server; off when no host is given.
ProxyServer ParseProxyAddress(std::string_view text);

// Whether the host skips the proxies: no_proxy names it, a domain above it (on a dot
// boundary, with or without a leading "."), or "*".
bool BypassesProxy(const InternetProxySettings& settings, std::string_view host);
