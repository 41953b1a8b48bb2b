#include <gtest/gtest.h>

#include "platform/services/Keychain.h"
#include "platform/toolbox/DebugOutput.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

// The keychain against a real Secret Service: gnome-keyring on a private session bus that
// tests/support/with-private-keyring.sh starts (ctest "platform-keyring"). Outside it these
// tests are skipped, so that no test ever reaches the user's own keyring. They run in order:
// the later ones lock the keyring and then stop its service.

namespace {

class SecretServiceKeychain : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("TOLM_KEYRING_TEST") == nullptr)
            GTEST_SKIP() << "needs the private keyring of ctest platform-keyring";
        char pattern[] = "/tmp/tolm-keyring-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
        Keychain::SetFilePath(mFolder + "/keychain");
        Keychain::ResetBackend();
    }
    void TearDown() override {
        Keychain::SetFilePath("");
        Keychain::ResetBackend();
        if (!mFolder.empty()) std::filesystem::remove_all(mFolder);
    }

    // Answers a command's standard output.
    static std::string Run(const std::string& command) {
        std::string out;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[256];
            while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
            pclose(pipe);
        }
        return out;
    }

    std::string mFolder;
};

}  // namespace

TEST_F(SecretServiceKeychain, StoresFindsReplacesAndDeletesItems) {
    ASSERT_EQ(Keychain::GetBackend(), Keychain::Backend::SecretService);
    const std::string bytes("form\0data\n", 10);  // any bytes, zeros included
    ASSERT_EQ(Keychain::AddGenericPassword("Tolm Form Data", "Tolm", bytes), noErr);
    ASSERT_EQ(
        Keychain::AddGenericPassword("Tolm Credential", "example.org:80\nMembers\nann", "s3cret",
                                     {{"host", "example.org"}, {"port", "80"}, {"realm", "Members"}, {"user", "ann"}}),
        noErr);
    std::string data;
    ASSERT_EQ(Keychain::FindGenericPassword("Tolm Form Data", "Tolm", data), noErr);
    EXPECT_EQ(data, bytes);
    ASSERT_EQ(Keychain::FindGenericPassword("Tolm Credential", "example.org:80\nMembers\nann", data), noErr);
    EXPECT_EQ(data, "s3cret");
    // The account must match whole: a prefix or another user finds nothing.
    EXPECT_EQ(Keychain::FindGenericPassword("Tolm Credential", "example.org:80\nMembers\nan", data), errKCItemNotFound);

    ASSERT_EQ(
        Keychain::AddGenericPassword("Tolm Credential", "example.org:80\nMembers\nann", "n3w",
                                     {{"host", "example.org"}, {"port", "80"}, {"realm", "Members"}, {"user", "ann"}}),
        noErr);
    ASSERT_EQ(Keychain::FindGenericPassword("Tolm Credential", "example.org:80\nMembers\nann", data), noErr);
    EXPECT_EQ(data, "n3w");

    ASSERT_EQ(Keychain::DeleteGenericPassword("Tolm Credential", "example.org:80\nMembers\nann"), noErr);
    EXPECT_EQ(Keychain::FindGenericPassword("Tolm Credential", "example.org:80\nMembers\nann", data),
              errKCItemNotFound);
    EXPECT_EQ(Keychain::DeleteGenericPassword("Tolm Credential", "example.org:80\nMembers\nann"), errKCItemNotFound);
    EXPECT_FALSE(std::filesystem::exists(Keychain::GetFilePath()));  // nothing went to the file
}

TEST_F(SecretServiceKeychain, ItemsOfTheFileMoveIntoTheKeyring) {
    setenv("TOLM_KEYCHAIN", "file", 1);
    ASSERT_EQ(Keychain::GetBackend(), Keychain::Backend::File);
    ASSERT_EQ(Keychain::AddGenericPassword("Tolm Kiosk", "Tolm", "hash"), noErr);
    ASSERT_EQ(Keychain::AddGenericPassword("Tolm Form Data", "Tolm", "moved"), noErr);
    ASSERT_TRUE(std::filesystem::exists(Keychain::GetFilePath()));
    unsetenv("TOLM_KEYCHAIN");
    Keychain::ResetBackend();

    ASSERT_EQ(Keychain::GetBackend(), Keychain::Backend::SecretService);
    EXPECT_FALSE(std::filesystem::exists(Keychain::GetFilePath()));  // left once the keyring had them
    std::string data;
    ASSERT_EQ(Keychain::FindGenericPassword("Tolm Kiosk", "Tolm", data), noErr);
    EXPECT_EQ(data, "hash");
    ASSERT_EQ(Keychain::FindGenericPassword("Tolm Form Data", "Tolm", data), noErr);
    EXPECT_EQ(data, "moved");
}

TEST_F(SecretServiceKeychain, ALockedKeyringFailsClearlyAndNothingGoesToTheFile) {
    ASSERT_EQ(Keychain::GetBackend(), Keychain::Backend::SecretService);
    ASSERT_EQ(Keychain::AddGenericPassword("Tolm Locked", "Tolm", "before"), noErr);
    const std::string reply =
        Run("dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets "
            "org.freedesktop.Secret.Service.Lock array:objpath:/org/freedesktop/secrets/collection/login 2>&1");
    ASSERT_NE(reply.find("collection/login"), std::string::npos) << reply;

    static std::vector<std::string> logged;
    logged.clear();
    SetDebugMessageHandler([](const char* text) { logged.emplace_back(text); });
    EXPECT_EQ(Keychain::AddGenericPassword("Tolm Locked", "Tolm", "after"), errKCInteractionNotAllowed);
    EXPECT_EQ(Keychain::AddGenericPassword("Tolm Locked", "Tolm", "again"), errKCInteractionNotAllowed);
    std::string data;
    // Not "no password saved": a caller would otherwise store an empty one over it.
    EXPECT_EQ(Keychain::FindGenericPassword("Tolm Locked", "Tolm", data), errKCInteractionNotAllowed);
    SetDebugMessageHandler(nullptr);
    EXPECT_FALSE(std::filesystem::exists(Keychain::GetFilePath()));
    // Each refusal is told once with the keyring's reason, not at every retry.
    ASSERT_EQ(logged.size(), 2u) << (logged.empty() ? "" : logged[0]);
    for (const std::string& line : logged) EXPECT_NE(line.find("The desktop keyring refused"), std::string::npos);
    EXPECT_NE(logged[1].find("locked keyring"), std::string::npos) << logged[1];
}

TEST_F(SecretServiceKeychain, AServiceThatGoesAwayFailsClearly) {
    ASSERT_EQ(Keychain::GetBackend(), Keychain::Backend::SecretService);
    // The daemon that owns the service on this private bus, and no other.
    const std::string reply =
        Run("dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
            "org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets 2>&1");
    const size_t at = reply.find("uint32 ");
    ASSERT_NE(at, std::string::npos) << reply;
    const pid_t daemon = pid_t(std::stol(reply.substr(at + 7)));
    ASSERT_GT(daemon, 1);
    ASSERT_EQ(kill(daemon, SIGTERM), 0);
    for (int i = 0; i < 100 && kill(daemon, 0) == 0; ++i) usleep(20000);

    // The bus may start the service again, but with the keyring locked: either way the call
    // fails and the secret is not written to the file instead.
    EXPECT_NE(Keychain::AddGenericPassword("Tolm Gone", "Tolm", "secret"), noErr);
    std::string data;
    const OSStatus found = Keychain::FindGenericPassword("Tolm Locked", "Tolm", data);
    EXPECT_NE(found, noErr);
    EXPECT_NE(found, errKCItemNotFound);
    EXPECT_FALSE(std::filesystem::exists(Keychain::GetFilePath()));
}
