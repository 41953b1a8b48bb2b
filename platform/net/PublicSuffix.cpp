#include "platform/net/PublicSuffix.h"

#include "platform/services/SharedLibrary.h"

#include <arpa/inet.h>
#include <libpsl.h>

namespace {

// libpsl (with the IDNA and Unicode string libraries it brings) is loaded when a host is first
// asked about, not with the program: a start shows no page that sets cookies. Never closed:
// the list it read stays in it.
struct PSLLibrary {
    decltype(&::psl_latest) latest;
    decltype(&::psl_builtin) builtin;
    decltype(&::psl_is_public_suffix2) isPublicSuffix;
    decltype(&::psl_registrable_domain) registrableDomain;
    const psl_ctx_t* context;
};

const PSLLibrary* LoadPSL() {
    void* library = OpenSharedLibrary(TOLM_PSL_LIBRARY);
    if (library == nullptr) return nullptr;
    static PSLLibrary sLibrary = {
        reinterpret_cast<decltype(&::psl_latest)>(FindSharedLibraryEntry(library, "psl_latest")),
        reinterpret_cast<decltype(&::psl_builtin)>(FindSharedLibraryEntry(library, "psl_builtin")),
        reinterpret_cast<decltype(&::psl_is_public_suffix2)>(FindSharedLibraryEntry(library, "psl_is_public_suffix2")),
        reinterpret_cast<decltype(&::psl_registrable_domain)>(
            FindSharedLibraryEntry(library, "psl_registrable_domain")),
        nullptr,
    };
    if (!sLibrary.latest || !sLibrary.builtin || !sLibrary.isPublicSuffix || !sLibrary.registrableDomain)
        return nullptr;
    // The newest list the system has (the publicsuffix package), else the one built into libpsl.
    sLibrary.context = sLibrary.latest(nullptr);
    if (sLibrary.context == nullptr) sLibrary.context = sLibrary.builtin();
    return sLibrary.context != nullptr ? &sLibrary : nullptr;
}

const PSLLibrary* PSL() {
    static const PSLLibrary* sLoaded = LoadPSL();
    return sLoaded;
}

std::string Lower(std::string_view host) {
    std::string s(host);
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return s;
}

bool IsIPAddress(const std::string& host) {
    unsigned char buf[16];
    std::string bare = host;
    if (bare.size() >= 2 && bare.front() == '[' && bare.back() == ']') {
        bare = bare.substr(1, bare.size() - 2);
    }
    return inet_pton(AF_INET, bare.c_str(), buf) == 1 || inet_pton(AF_INET6, bare.c_str(), buf) == 1;
}

}  // namespace

bool IsPublicSuffix(std::string_view host) {
    const std::string h = Lower(host);
    if (h.empty() || IsIPAddress(h)) return false;
    // Without the list every name counts as a suffix: no cookie then spans several sites.
    const PSLLibrary* psl = PSL();
    if (psl == nullptr) return true;
    return psl->isPublicSuffix(psl->context, h.c_str(), PSL_TYPE_ANY | PSL_TYPE_NO_STAR_RULE) != 0;
}

std::string GetRegistrableDomain(std::string_view host) {
    const std::string h = Lower(host);
    if (h.empty() || IsIPAddress(h)) return {};
    const PSLLibrary* psl = PSL();
    if (psl == nullptr) return {};
    const char* domain = psl->registrableDomain(psl->context, h.c_str());
    return domain ? std::string(domain) : std::string();
}
