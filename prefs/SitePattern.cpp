/*
 * Splits URLs and site patterns into parts and matches the one against the other. The SitePattern
 * constructor divides the pattern once and CompileHost picks the cheapest host test that fits, so
 * the work is not repeated when one pattern meets several URLs. Matches takes the parts
 * ParseSiteURL gives and refuses at the first that fails: host, scheme, then either the tail or
 * the port and path. A pattern without "://" skips all this and is a single wildcard test.
 */
#include "prefs/SitePattern.h"

#include "foundation/StringTools.h"

#include <cctype>

namespace {

// The cast is needed because isalnum is undefined for negative values, which a plain char may
// hold.
bool IsSchemeChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'; }

bool HasWildcard(std::string_view text) { return text.find_first_of("*?[") != std::string_view::npos; }

std::string_view DefaultPort(std::string_view scheme) {
    if (scheme == "http") return "80";
    if (scheme == "https") return "443";
    if (scheme == "ftp") return "21";
    return {};
}

}  // namespace

SiteURL ParseSiteURL(std::string_view url) {
    SiteURL out;
    size_t colon = url.find(':');
    bool schemeOk = colon != std::string_view::npos && colon > 0;
    // A slash before the colon rules out a scheme, so "/dir:1" is all path, while
    // "localhost:8080/x" parses as scheme "localhost" with path "8080/x".
    for (size_t i = 0; schemeOk && i < colon; ++i) schemeOk = IsSchemeChar(url[i]);
    if (!schemeOk) {
        out.path = std::string(url);
        out.text = out.path;
        return out;
    }
    out.scheme = std::string(url.substr(0, colon));
    std::string_view rest = url.substr(colon + 1);
    if (rest.substr(0, 2) != "//") {
        out.path = std::string(rest);
        out.text = std::string(url);
        return out;
    }
    out.hierarchical = true;
    rest.remove_prefix(2);
    const size_t end = std::min(rest.find_first_of("/?#"), rest.size());
    std::string_view authority = rest.substr(0, end);
    // The user name and password are never part of the host.
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    // A "]" after the last colon means that the colon belongs to a bracketed address: "[::1]" has
    // no port, "[::1]:80" has port 80.
    size_t portColon = authority.rfind(':');
    if (portColon != std::string_view::npos && authority.find(']', portColon) == std::string_view::npos) {
        out.port = std::string(authority.substr(portColon + 1));
        authority = authority.substr(0, portColon);
    }
    out.host = std::string(authority);
    out.path = std::string(rest.substr(end));
    out.text = out.scheme + "://" + out.host + (out.port.empty() ? "" : ":" + out.port) + out.path;
    return out;
}

SitePattern::SitePattern(std::string_view pattern) {
    const size_t sep = pattern.find("://");
    if (sep == std::string_view::npos) {
        mWhole = std::string(pattern);
        return;
    }
    mSplit = true;
    mScheme = std::string(pattern.substr(0, sep));
    const std::string_view rest = pattern.substr(sep + 3);
    // Characters go to the host until a colon switches to the port; the first slash outside a
    // class starts the path, which is taken whole, wildcards included.
    size_t i = 0;
    std::string* part = &mHost;
    for (; i < rest.size(); ++i) {
        const char c = rest[i];
        if (c == '[') {
            const size_t close = rest.find(']', i + 1);
            // A class is copied in one piece so that its characters are not read as separators.
            // Without a closing bracket it runs to the end of the pattern.
            const std::string_view cls = rest.substr(i, close == std::string_view::npos ? close : close - i + 1);
            if (part == &mHost && cls.find_first_of(":/") != std::string_view::npos) {
                // "host[:/]*": the host ends here; what follows is matched against the rest.
                mTail = std::string(rest.substr(i));
                break;
            }
            part->append(cls);
            i += cls.size() - 1;
            continue;
        }
        if (c == '/') {
            mPath = std::string(rest.substr(i));
            break;
        }
        if (c == ':' && part == &mHost) {
            part = &mPort;
            continue;
        }
        part->push_back(c);
    }
    CompileHost();
    mPathOpen = !mPath.empty() && mPath.back() == '*';
}

void SitePattern::CompileHost() {
    // An empty host ends here too, so front() below always has a character to read.
    if (!HasWildcard(mHost)) {
        mHostForm = HostForm::kLiteral;
        return;
    }
    std::string_view run = mHost;
    mHostForm = HostForm::kFixed;
    if (run.front() == '*') {
        mHostForm = HostForm::kStarThenFixed;
        run.remove_prefix(1);
    }
    for (size_t i = 0; i < run.size(); ++i) {
        std::bitset<256> set;
        const char c = run[i];
        // A star past the front can stretch in the middle of the host, which fixed positions
        // cannot express, so strwildmatch takes over.
        if (c == '*') {
            mHostForm = HostForm::kGeneral;
            mHostRun.clear();
            return;
        }
        if (c == '?') {
            set.set();
        } else if (c == '[') {
            const size_t close = run.find(']', i + 1);
            if (close == std::string_view::npos || close == i + 1) {  // strwildmatch's own readings
                mHostForm = HostForm::kGeneral;
                mHostRun.clear();
                return;
            }
            // Each character stands for itself: "[Ee]" makes one position that takes either
            // letter.
            for (size_t k = i + 1; k < close; ++k) set.set(static_cast<unsigned char>(run[k]));
            i = close;
        } else {
            set.set(static_cast<unsigned char>(c));
        }
        mHostRun.push_back(set);
    }
}

bool SitePattern::HostMatches(const std::string& host) const {
    switch (mHostForm) {
        case HostForm::kLiteral: return host == mHost;
        case HostForm::kGeneral: return strwildmatch(host.c_str(), mHost.c_str());
        case HostForm::kFixed:
            if (host.size() != mHostRun.size()) return false;
            break;
        case HostForm::kStarThenFixed:
            if (host.size() < mHostRun.size()) return false;
            break;
    }
    const size_t start = host.size() - mHostRun.size();
    for (size_t i = mHostRun.size(); i-- > 0;)
        if (!mHostRun[i].test(static_cast<unsigned char>(host[start + i]))) return false;
    return true;
}

bool SitePattern::Matches(const SiteURL& url) const {
    if (!mSplit) return strwildmatch(url.text.c_str(), mWhole.c_str());
    // A URL such as "about:blank" has no host to compare, so only a pattern whose host is "*" or
    // empty may go on.
    if (!url.hierarchical && !url.scheme.empty() && mHost != "*" && !mHost.empty()) return false;
    if (!HostMatches(url.host)) return false;
    if (!strwildmatch(url.scheme.c_str(), mScheme.c_str())) return false;
    if (!mTail.empty()) {
        std::string tail = (url.port.empty() ? "" : ":" + url.port) + url.path;
        if (tail.empty()) tail = "/";
        return strwildmatch(tail.c_str(), mTail.c_str());
    }
    if (!mPort.empty()) {
        const std::string port = url.port.empty() ? std::string(DefaultPort(url.scheme)) : url.port;
        if (!strwildmatch(port.c_str(), mPort.c_str())) return false;
    }
    if (mPath.empty()) return true;
    const std::string path = url.path.empty() ? "/" : url.path;
    if (strwildmatch(path.c_str(), mPath.c_str())) return true;
    if (mPathOpen) return false;
    // A path pattern covers what lies below it: "/dir" holds "/dir/page" and "/dir?q", never
    // "/directory".
    for (size_t b = 1; b < path.size(); ++b) {
        const char c = path[b];
        if (c != '/' && c != '?' && c != '#') continue;
        // Tries the part before each boundary. A pattern "/dir/" fails on "/dir" but matches once
        // the slash is included, which is why the next test exists.
        if (strwildmatch(path.substr(0, b).c_str(), mPath.c_str())) return true;
        if (c == '/' && strwildmatch(path.substr(0, b + 1).c_str(), mPath.c_str())) return true;
    }
    return false;
}
