#include "platform/net/PublicSuffix.h"

#include <arpa/inet.h>
#include <libpsl.h>

namespace {

// The newest list the system has (the publicsuffix package), else the one built into libpsl.
const psl_ctx_t* Context() {
    static const psl_ctx_t* sContext = [] {
        const psl_ctx_t* ctx = psl_latest(nullptr);
        return ctx ? ctx : psl_builtin();
    }();
    return sContext;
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
    return psl_is_public_suffix2(Context(), h.c_str(), PSL_TYPE_ANY | PSL_TYPE_NO_STAR_RULE) != 0;
}

std::string GetRegistrableDomain(std::string_view host) {
    const std::string h = Lower(host);
    if (h.empty() || IsIPAddress(h)) return {};
    const char* domain = psl_registrable_domain(Context(), h.c_str());
    return domain ? std::string(domain) : std::string();
}
