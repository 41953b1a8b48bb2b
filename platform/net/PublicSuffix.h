#pragma once

// Public suffixes ("com", "co.uk", "github.io"): names under which anyone may register a
// domain, so they must never count as one site. Backed by the system's public suffix list.

#include <string>
#include <string_view>

// Whether the host (any case, no trailing dot) is itself a public suffix.
bool IsPublicSuffix(std::string_view host);
// The registrable domain of a host ("www.example.co.uk" gives "example.co.uk"); empty when the
// host is a public suffix, an IP address, or no host at all.
std::string GetRegistrableDomain(std::string_view host);
