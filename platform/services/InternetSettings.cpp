/*
 * Turns the proxy variables of the environment into host and port pairs plus a list of hosts to
 * reach directly. GetInternetProxySettings reads each variable and has ParseProxyAddress take it
 * apart; BypassesProxy then tests a host against the list. Both the list and the host are put in
 * lower case, so the comparison ignores case.
 */
#include "platform/services/InternetSettings.h"

#include <charconv>
#include <cstdlib>

namespace {

std::string Environment(const char* lower, const char* upper) {
    // A variable that is set but empty counts as unset, so the upper-case name still gets its
    // turn.
    if (const char* value = std::getenv(lower); value && *value) return value;
    if (const char* value = std::getenv(upper); value && *value) return value;
    return {};
}

std::string LowerSettingText(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return out;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

ProxyServer ParseProxyAddress(std::string_view text) {
    ProxyServer server;
    text = Trim(text);
    if (const size_t scheme = text.find("://"); scheme != std::string_view::npos) text.remove_prefix(scheme + 3);
    text = text.substr(0, text.find('/'));
    // Cutting at the last '@' drops a password that itself contains one: "me:a@b@box:3128" leaves
    // "box:3128".
    if (const size_t at = text.rfind('@'); at != std::string_view::npos) text.remove_prefix(at + 1);
    std::string_view host = text;
    // An IPv6 address has colons of its own, so brackets mark it off: "[::1]:8080" gives the host
    // "::1" and leaves ":8080" for the port.
    if (!text.empty() && text.front() == '[') {
        const size_t close = text.find(']');
        if (close == std::string_view::npos) return server;
        host = text.substr(1, close - 1);
        text.remove_prefix(close + 1);
    } else if (const size_t colon = text.rfind(':'); colon != std::string_view::npos) {
        host = text.substr(0, colon);
        text.remove_prefix(colon);
    } else {
        text = {};
    }
    if (!text.empty() && text.front() == ':') {
        unsigned port = 0;
        const auto [end, ec] = std::from_chars(text.data() + 1, text.data() + text.size(), port);
        // A port that is missing, not a number or too large (70000) leaves 0, and the host still
        // counts.
        if (ec == std::errc() && port <= 0xFFFF) server.port = UInt16(port);
    }
    server.host = host;
    server.on = !server.host.empty();
    return server;
}

InternetProxySettings GetInternetProxySettings() {
    InternetProxySettings settings;
    settings.http = ParseProxyAddress(Environment("http_proxy", "HTTP_PROXY"));
    settings.https = ParseProxyAddress(Environment("https_proxy", "HTTPS_PROXY"));
    settings.ftp = ParseProxyAddress(Environment("ftp_proxy", "FTP_PROXY"));
    const std::string all = Environment("all_proxy", "ALL_PROXY");
    // all_proxy is used only when its scheme starts with "socks"; another address there does not
    // stand in for the three settings above.
    if (LowerSettingText(all).rfind("socks", 0) == 0) settings.socks = ParseProxyAddress(all);
    const std::string bypass = Environment("no_proxy", "NO_PROXY");
    std::string_view list = bypass;
    while (!list.empty()) {
        const size_t comma = list.find_first_of(", ");
        std::string_view entry = Trim(list.substr(0, comma));
        // The list moves on before the entry is looked at, or the continue below would loop
        // forever on an empty entry such as the one between the comma and the space in "a, b".
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        if (entry.empty()) continue;
        // "host:port" entries: the port is not told apart here.
        if (entry.front() != '[' && entry.find(':') == entry.rfind(':')) entry = entry.substr(0, entry.find(':'));
        settings.bypass.push_back(LowerSettingText(entry));
    }
    return settings;
}

bool BypassesProxy(const InternetProxySettings& settings, std::string_view hostText) {
    const std::string host = LowerSettingText(hostText);
    for (const std::string& entry : settings.bypass) {
        if (entry == "*") return true;
        const std::string_view domain = entry.front() == '.' ? std::string_view(entry).substr(1) : entry;
        // An entry of "." leaves no name, and would otherwise match a host that ends in a dot.
        if (domain.empty()) continue;
        if (host == domain) return true;
        // For "b.org", the host "a.b.org" has the dot at index 7 - 5 - 1 = 1 and matches; "ab.org"
        // has 'a' at index 0 and does not.
        if (host.size() > domain.size() && host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
            host[host.size() - domain.size() - 1] == '.')
            return true;
    }
    return false;
}
