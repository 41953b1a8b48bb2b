#include <gtest/gtest.h>

#include "platform/services/Keychain.h"

#include <filesystem>
#include <fstream>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each test gets its own keychain file in a fresh folder.
class KeychainFile : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tolm-keychain-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
        Keychain::SetFilePath(mFolder + "/keychain");
        setenv("TOLM_KEYCHAIN", "file", 1);  // never the desktop keyring of whoever runs the tests
        Keychain::ResetBackend();
    }
    void TearDown() override {
        Keychain::SetFilePath("");
        std::filesystem::remove_all(mFolder);
    }
    std::string mFolder;
};

}  // namespace

TEST_F(KeychainFile, StoresFindsReplacesAndDeletesItems) {
    std::string data;
    EXPECT_EQ(Keychain::FindGenericPassword("Tolm Form Data", "Tolm", data), errKCItemNotFound);

    ASSERT_EQ(Keychain::AddGenericPassword("Tolm Form Data", "Tolm", std::string("a\0b", 3)), noErr);
    ASSERT_EQ(Keychain::AddGenericPassword("Other", "Tolm", "x"), noErr);
    ASSERT_EQ(Keychain::FindGenericPassword("Tolm Form Data", "Tolm", data), noErr);
    EXPECT_EQ(data, std::string("a\0b", 3));  // data are bytes, zeros included

    ASSERT_EQ(Keychain::AddGenericPassword("Tolm Form Data", "Tolm", "second"), noErr);
    ASSERT_EQ(Keychain::FindGenericPassword("Tolm Form Data", "Tolm", data), noErr);
    EXPECT_EQ(data, "second");
    EXPECT_EQ(Keychain::FindGenericPassword("Tolm Form Data", "Someone", data), errKCItemNotFound);

    EXPECT_EQ(Keychain::DeleteGenericPassword("Tolm Form Data", "Tolm"), noErr);
    EXPECT_EQ(Keychain::FindGenericPassword("Tolm Form Data", "Tolm", data), errKCItemNotFound);
    EXPECT_EQ(Keychain::DeleteGenericPassword("Tolm Form Data", "Tolm"), errKCItemNotFound);
    ASSERT_EQ(Keychain::FindGenericPassword("Other", "Tolm", data), noErr);
    EXPECT_EQ(data, "x");
}

TEST_F(KeychainFile, WithoutASecretServiceUsesAPrivateFile) {
    // CI and test sessions have no Secret Service: the file is the store.
    EXPECT_EQ(Keychain::GetBackend(), Keychain::Backend::File);
    ASSERT_EQ(Keychain::AddGenericPassword("Tolm Kiosk", "Tolm", "hash"), noErr);
    struct stat info {};
    ASSERT_EQ(stat(Keychain::GetFilePath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // No temporary file is left beside it.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(mFolder)) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST_F(KeychainFile, DefaultFileLivesInTheStoreFolder) {
    Keychain::SetFilePath("");
    const char* old = std::getenv("TOLM_PROFILE");
    const std::string saved = old ? old : "";
    setenv("TOLM_PROFILE", mFolder.c_str(), 1);
    EXPECT_EQ(Keychain::GetFilePath(), mFolder + "/config/tolm/keychain");
    if (old)
        setenv("TOLM_PROFILE", saved.c_str(), 1);
    else
        unsetenv("TOLM_PROFILE");
}

TEST_F(KeychainFile, ADamagedFileIsNeitherReadNorOverwritten) {
    const std::string path = Keychain::GetFilePath();
    {
        std::ofstream out(path, std::ios::binary);
        out << "not a keychain";
    }
    std::string data;
    EXPECT_NE(Keychain::FindGenericPassword("a", "b", data), noErr);
    EXPECT_NE(Keychain::AddGenericPassword("a", "b", "c"), noErr);
    std::ifstream in(path, std::ios::binary);
    std::string kept((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(kept, "not a keychain");  // the user's file is kept for repair, not replaced
}

TEST_F(KeychainFile, ItemsBeforeATruncatedRecordStayReadable) {
    ASSERT_EQ(Keychain::AddGenericPassword("one", "acc", "1"), noErr);
    ASSERT_EQ(Keychain::AddGenericPassword("two", "acc", "2"), noErr);
    const std::string path = Keychain::GetFilePath();
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 1);
    std::string data;
    ASSERT_EQ(Keychain::FindGenericPassword("one", "acc", data), noErr);
    EXPECT_EQ(data, "1");
    EXPECT_EQ(Keychain::FindGenericPassword("two", "acc", data), errKCItemNotFound);
}

TEST_F(KeychainFile, AChangeToADamagedFileKeepsTheDamagedOneAside) {
    ASSERT_EQ(Keychain::AddGenericPassword("one", "acc", "1"), noErr);
    ASSERT_EQ(Keychain::AddGenericPassword("two", "acc", "2"), noErr);
    const std::string path = Keychain::GetFilePath();
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 1);
    auto contents = [](const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    const std::string damaged = contents(path);

    ASSERT_EQ(Keychain::AddGenericPassword("three", "acc", "3"), noErr);
    EXPECT_EQ(contents(path + ".damaged"), damaged);  // "two" can still be recovered from it
    struct stat info {};
    ASSERT_EQ(stat((path + ".damaged").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::string data;
    EXPECT_EQ(Keychain::FindGenericPassword("three", "acc", data), noErr);
    EXPECT_EQ(Keychain::FindGenericPassword("one", "acc", data), noErr);

    // A second damage later never replaces the first kept file.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 1);
    ASSERT_EQ(Keychain::DeleteGenericPassword("one", "acc"), noErr);
    EXPECT_EQ(contents(path + ".damaged"), damaged);
    EXPECT_TRUE(std::filesystem::exists(path + ".damaged.1"));
}

TEST_F(KeychainFile, AReadErrorIsAnErrorNotAnEmptyKeychain) {
    // A folder in the file's place opens but cannot be read.
    std::filesystem::create_directory(Keychain::GetFilePath());
    std::string data;
    const OSStatus err = Keychain::FindGenericPassword("a", "b", data);
    EXPECT_NE(err, noErr);
    EXPECT_NE(err, errKCItemNotFound);
    EXPECT_NE(Keychain::AddGenericPassword("a", "b", "c"), noErr);
    EXPECT_TRUE(std::filesystem::is_directory(Keychain::GetFilePath()));
}

TEST_F(KeychainFile, AFailedWriteKeepsTheOldFile) {
    ASSERT_EQ(Keychain::AddGenericPassword("one", "acc", "1"), noErr);
    // A file-size limit below the new file's size makes the write fail as a full disk would,
    // also for root.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 40;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const OSStatus err = Keychain::AddGenericPassword("two", "acc", std::string(100, 'x'));
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_NE(err, noErr);
    std::string data;
    ASSERT_EQ(Keychain::FindGenericPassword("one", "acc", data), noErr);
    EXPECT_EQ(data, "1");
    EXPECT_EQ(Keychain::FindGenericPassword("two", "acc", data), errKCItemNotFound);
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(mFolder)) ++entries;
    EXPECT_EQ(entries, 1);  // the temporary file is removed
}
