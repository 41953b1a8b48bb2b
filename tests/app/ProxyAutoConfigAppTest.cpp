// The running program reads the auto-config address from its settings, loads that script
// before its first page and sends the page through the proxy the script names.

#include "foundation/settings/Preferences.h"
#include "tests/net/StoreTestSupport.h"
#include "tests/support/TemporaryProfile.h"
#include "tests/support/Xvfb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string BinaryDir() {
    const char* dir = std::getenv("TOLM_BINARY_DIR");
    return dir != nullptr ? dir : "build";
}

// Writes the settings file of the profile with the auto-config script's address, leaving the
// program's own settings as they were.
void SaveAutoConfigSettings(const std::string& scriptURL) {
    const UInt8 proxy = Preferences::sProxy;
    char* address = Preferences::sAutoProxy;
    Preferences::sProxy = 0;
    Preferences::sAutoProxy = strdup(scriptURL.c_str());
    EXPECT_EQ(Preferences::Save(), noErr);
    std::free(Preferences::sAutoProxy);
    Preferences::sAutoProxy = address;
    Preferences::sProxy = proxy;
}

}  // namespace

TEST(TolmProxyAutoConfig, TheSettingsScriptSendsThePageThroughItsProxy) {
    TemporaryProfile profile;
    LoopbackServer proxyServer({"/usr/bin/python3", SourceDir() + "/tests/net/oracles/run_tinyproxy.py", "--open"});
    ASSERT_NE(proxyServer.Port(), 0) << "tinyproxy must be installed";
    std::ofstream(profile.GetPath() + "/proxy.pac") << "function FindProxyForURL(url, host) {\n"
                                                       "  return shExpMatch(url, '*/echo?proxied*') ? 'PROXY 127.0.0.1:"
                                                    << proxyServer.Port() << "' : 'DIRECT';\n}\n";
    LoopbackServer web({"/usr/bin/python3", SourceDir() + "/tests/net/oracles/xhr_server.py", profile.GetPath()});
    ASSERT_NE(web.Port(), 0);
    const std::string base = "http://127.0.0.1:" + std::to_string(web.Port());
    SaveAutoConfigSettings(base + "/files/proxy.pac");

    EXPECT_EQ(RunProgram({BinaryDir() + "/app/tolm", "--quit-after", "900", base + "/echo?proxied"},
                         {"TOLM_DISPLAY=headless", "TOLM_PROFILE=" + profile.GetPath()}),
              0);
    std::ifstream log(profile.GetPath() + "/requests.log");
    std::stringstream requests;
    requests << log.rdbuf();
    const std::string text = requests.str();
    EXPECT_NE(text.find("/files/proxy.pac -\n"), std::string::npos) << text;
    EXPECT_NE(text.find("/echo?proxied 1.1 tolm-test-proxy"), std::string::npos) << text;
    // The script came first, before the page.
    EXPECT_LT(text.find("/files/proxy.pac"), text.find("/echo?proxied")) << text;
}
