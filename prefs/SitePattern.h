#pragma once

// URL patterns of the site settings. A pattern that names a scheme ("scheme://host...") is
// matched part by part against the parsed URL: the scheme, the host (never the user name in
// front of it), the port when the pattern gives one, and the path on a "/" boundary, so that
// "http://ok.example" covers "http://ok.example/page" but not "http://ok.example.evil.net/" or
// "http://ok.example@evil.net/". Each part uses the wildcards of strwildmatch ("*", "?", "[..]").
// A pattern without "://" is matched as a whole against the URL text without its user name.

#include <bitset>
#include <string>
#include <string_view>
#include <vector>

// The parts of a URL that patterns look at.
struct SiteURL {
    std::string scheme;
    std::string host;
    std::string port;           // as written; empty when the URL gives none
    std::string path;           // path, query and fragment; empty for "scheme://host"
    std::string text;           // the URL without user name and password
    bool hierarchical = false;  // "scheme://authority..."
};

SiteURL ParseSiteURL(std::string_view url);

class SitePattern {
public:
    SitePattern() = default;
    explicit SitePattern(std::string_view pattern);

    bool Matches(const SiteURL& url) const;
    bool Matches(std::string_view url) const { return Matches(ParseSiteURL(url)); }

private:
    void CompileHost();
    bool HostMatches(const std::string& host) const;

    bool mSplit = false;  // the pattern names a scheme
    std::string mWhole;   // pattern without "://": matched against the whole text
    std::string mScheme;
    std::string mHost;
    // How the host is tested: most hosts are literal, or one "*" followed by a run of fixed
    // length ("*.example.com", "*[Ee]xample.com"), which needs no backtracking.
    enum class HostForm { kLiteral, kFixed, kStarThenFixed, kGeneral };
    HostForm mHostForm = HostForm::kGeneral;
    std::vector<std::bitset<256>> mHostRun;  // the characters each position takes
    std::string mPort;                       // empty: any port
    std::string mTail;                       // after a host that ends in a class holding ':' or '/'
    std::string mPath;                       // empty: any path
    bool mPathOpen = false;                  // the path ends in '*': one wildcard test is enough
};
