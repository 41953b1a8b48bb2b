#include "platform/net/PublicSuffix.h"

#include <gtest/gtest.h>

namespace {

TEST(PublicSuffix, KnowsSuffixesAndRegistrableDomains) {
    const struct {
        const char* host;
        bool suffix;
        const char* registrable;
    } cases[] = {
        {"com", true, ""},
        {"co.uk", true, ""},
        {"CO.UK", true, ""},
        {"example.co.uk", false, "example.co.uk"},
        {"www.example.co.uk", false, "example.co.uk"},
        {"a.b.example.com", false, "example.com"},
        // Private-section suffixes count too: anyone can have a name under them.
        {"blogspot.com", true, ""},
        {"me.blogspot.com", false, "me.blogspot.com"},
        // Addresses and nothing have no registrable domain.
        {"192.168.1.1", false, ""},
        {"[::1]", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(IsPublicSuffix(c.host), c.suffix);
        EXPECT_EQ(GetRegistrableDomain(c.host), c.registrable);
    }
}

}  // namespace
