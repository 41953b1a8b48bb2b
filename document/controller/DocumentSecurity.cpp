// Whose scripts may reach a document: the origin of a page (scheme, host, port), the security
// domain that document.domain may shorten, and the comparison of two documents.
//
// document.domain relaxes the comparison only between two documents that both set it, to the
// same value under the same scheme: a page that shortens its own domain does not thereby reach
// every other page of that domain, and a public suffix ("com", "co.uk") is never a domain.

#include "document/controller/Document.h"
#include "document/controller/DocumentServices.h"
#include "foundation/AsciiCase.h"
#include "foundation/settings/Preferences.h"
#include "platform/net/PublicSuffix.h"
#include "zeph/Zeph.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char p, char q) {
               return std::tolower(static_cast<unsigned char>(p)) == std::tolower(static_cast<unsigned char>(q));
           });
}

std::string_view Text(const char* text) { return text != nullptr ? text : ""; }

// Pages without an origin of their own (script results, data, about:blank) take it from the
// page that made them.
bool InheritsOrigin(CURL& url) {
    const EURLType type = url.GetSchemeType();
    return type == kURLJavaScript || type == kURLData || type == kURLOther;
}

// The document whose URL stands for this one's origin.
Document& OriginDocument(Document& document) {
    Document* current = &document;
    // A chain of such pages ends at one with an origin; a loop of openers ends after a few steps.
    for (int step = 0; step < 16 && InheritsOrigin(current->GetDocumentURL()); ++step) {
        Document* from = nullptr;
        if (DocumentView* view = current->GetBrowser(); view != nullptr && current->GetParentDocument() == nullptr) {
            if (Zeph* opener = view->GetOpener()) from = Document::FindDocumentWithID(opener->getDocumentID());
        }
        if (from == nullptr) from = current->GetParentDocument();
        if (from == nullptr || from == current) break;
        current = from;
    }
    return *current;
}

int EffectivePort(CURL& url) {
    if (url.GetPort() != 0) return url.GetPort();
    switch (url.GetSchemeType()) {
        case kURLHTTP: return 80;
        case kURLHTTPS: return 443;
        case kURLFTP: return 21;
        default: return 0;
    }
}

// An IPv4 address (digits and points) or an IPv6 one (in brackets, or with colons).
bool IsAddress(const std::string& host) {
    if (host.find(':') != std::string::npos || host.starts_with("[")) return true;
    return std::all_of(host.begin(), host.end(), [](char c) { return c == '.' || IsAsciiDigit(c); });
}

}  // namespace

const std::string& Document::GetSecurityDomain() {
    if (!mSecurityDomainKnown) {
        CURL& url = OriginDocument(*this).GetDocumentURL();
        mSecurityDomain = std::string(Text(url.GetHost()));
        if (url.GetPort() != 0) mSecurityDomain += ":" + std::to_string(url.GetPort());
        mSecurityDomainKnown = true;
    }
    return mSecurityDomain;
}

bool Document::SetSecurityDomain(const char* domain) {
    const std::string host(Text(mURL.GetHost()));
    const std::string_view text = Text(domain);
    if (host.empty() || domain == nullptr || text.empty() || text.find('/') != std::string_view::npos) return false;
    if (text.size() > host.size() || !EqualNoCase(text, std::string_view(host).substr(host.size() - text.size())))
        return false;
    const bool whole = text.size() == host.size();
    // An ending must start at a label; an address has no labels to shorten.
    if (!whole && (IsAddress(host) || (text.front() != '.' && host[host.size() - text.size() - 1] != '.')))
        return false;
    std::string value(text);
    if (value.front() == '.') value.erase(0, 1);
    if (!whole && (value.empty() || IsPublicSuffix(value))) return false;
    mSecurityDomain = std::move(value);
    mSecurityDomainKnown = true;
    mSecurityDomainSet = true;
    return true;
}

bool Document::CheckSameOrigin(Document* requester, Document* target) {
    if (Preferences::sJScriptSameDomain == 0) return true;
    if (requester == nullptr || target == nullptr) return false;
    if (requester == target) return true;
    CURL& a = OriginDocument(*requester).GetDocumentURL();
    CURL& b = OriginDocument(*target).GetDocumentURL();
    const std::string_view schemeA = Text(a.GetScheme()), schemeB = Text(b.GetScheme());
    if (schemeA.empty() || !EqualNoCase(schemeA, schemeB)) return false;
    if (requester->mSecurityDomainSet || target->mSecurityDomainSet) {
        return requester->mSecurityDomainSet && target->mSecurityDomainSet &&
               EqualNoCase(requester->GetSecurityDomain(), target->GetSecurityDomain());
    }
    return EqualNoCase(Text(a.GetHost()), Text(b.GetHost())) && EffectivePort(a) == EffectivePort(b);
}

bool Document::CheckSameOriginURL(Document* requester, CURL& url) {
    if (Preferences::sJScriptSameDomain == 0) return true;
    if (requester == nullptr) return false;
    CURL& origin = OriginDocument(*requester).GetDocumentURL();
    const std::string_view schemeA = Text(origin.GetScheme()), schemeB = Text(url.GetScheme());
    return !schemeA.empty() && EqualNoCase(schemeA, schemeB) &&
           EqualNoCase(Text(origin.GetHost()), Text(url.GetHost())) && EffectivePort(origin) == EffectivePort(url);
}
