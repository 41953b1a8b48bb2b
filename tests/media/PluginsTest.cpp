// The plug-in registry, and plug-in modules running the test plug-in in real plug-in hosts.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bench/PluginFolder.h"
#include "foundation/StringList.h"
#include "foundation/settings/Preferences.h"
#include "media/plugins/PluginHandler.h"
#include "media/plugins/PluginObject.h"
#include "media/plugins/Plugins.h"
#include "tests/support/Deadline.h"
#include "tests/support/TemporaryProfile.h"

namespace {

std::unique_ptr<PluginDescription> Described(const char* inName, const char* inTypes) {
    auto plugin = std::make_unique<PluginDescription>();
    plugin->name = inName;
    plugin->file = FSSpec(std::string("/nowhere/") + inName + ".so");
    Plugins::CheckResources(*plugin, inTypes);
    return plugin;
}

// The registry holds what a test put in it, and nothing after.
class PluginRegistry : public ::testing::Test {
protected:
    void TearDown() override {
        Plugins::RemoveAll();
        Preferences::sPlugins.RemoveAll();
    }
};

TEST_F(PluginRegistry, ReadsMIMEDescriptions) {
    struct Case {
        const char* text;
        std::vector<std::string> types, extensions, descriptions;
    };
    const Case cases[] = {
        {"video/x-a:a,aa:Video A;video/x-b::;", {"video/x-a", "video/x-b"}, {"a,aa", ""}, {"Video A", ""}},
        {"audio/x-c:c", {"audio/x-c"}, {"c"}, {""}},
        {";;:ext:only extensions", {""}, {"ext"}, {"only extensions"}},
        {"", {}, {}, {}},
    };
    for (const Case& c : cases) {
        PluginDescription plugin;
        Plugins::CheckResources(plugin, c.text);
        EXPECT_EQ(plugin.types, c.types) << c.text;
        EXPECT_EQ(plugin.extensions, c.extensions) << c.text;
        EXPECT_EQ(plugin.typeDescriptions, c.descriptions) << c.text;
        EXPECT_EQ(plugin.enabled, std::vector<uint8_t>(c.types.size(), 1)) << c.text;
    }
}

TEST_F(PluginRegistry, FindsByTypeElseByExtension) {
    Plugins::sPluginList.push_back(Described("Movies", "video/x-movie:mov,qt:Movie"));
    Plugins::sPluginList.push_back(Described("Sounds", "audio/x-sound:snd, au:Sound"));
    UInt16 type = 0;
    EXPECT_EQ(Plugins::FindPlugin(nullptr, "VIDEO/X-Movie ; codec=x", &type), Plugins::sPluginList[0].get());
    EXPECT_EQ(type, 1);
    // A type nobody handles disables the extension lookup.
    EXPECT_EQ(Plugins::FindPlugin("http://h/a.mov", "text/x-other", &type), nullptr);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(Plugins::FindPlugin("http://h/a.QT?x=1", nullptr, &type), Plugins::sPluginList[0].get());
    EXPECT_EQ(Plugins::FindPlugin("http://h/b.snd", "", &type), Plugins::sPluginList[1].get());
    // A blank after a comma keeps the next extension from matching; a dotted folder is no extension.
    EXPECT_EQ(Plugins::FindPlugin("http://h/b.au", nullptr, &type), nullptr);
    EXPECT_EQ(Plugins::FindPlugin("http://h/dir.mov/file", nullptr, &type), nullptr);
    Plugins::sPluginList[0]->enabled[0] = 0;
    EXPECT_EQ(Plugins::FindPlugin(nullptr, "video/x-movie", &type), nullptr);
}

TEST_F(PluginRegistry, StoredChoiceAndNewPluginsShareTypes) {
    Plugins::sPluginList.push_back(Described("Old", "video/x-a:a:;video/x-b:b:"));
    Plugins::sPluginList.push_back(Described("NewOne", "video/x-a:a:;audio/x-c:c:"));
    Plugins::sPluginList.push_back(Described("NewTwo", "VIDEO/X-A:a:"));
    Preferences::sPlugins.Add("Old01");
    Preferences::sPlugins.Add("Gone1");
    Plugins::ValidateWithPrefs();
    EXPECT_EQ(Plugins::sPluginList[0]->enabled, (std::vector<uint8_t>{0, 1}));
    // Of two new plug-ins for one type, the later keeps it.
    EXPECT_EQ(Plugins::sPluginList[1]->enabled, (std::vector<uint8_t>{0, 1}));
    EXPECT_EQ(Plugins::sPluginList[2]->enabled, (std::vector<uint8_t>{1}));

    // Enabling it in the first takes it from the other, whose only type it was.
    const std::vector<Plugins::Change> changes = Plugins::UseMIME(1, 1, true);
    ASSERT_EQ(changes.size(), 4u);
    EXPECT_TRUE(changes[0].enabled && changes[0].plugin == 1 && changes[0].type == 0);
    EXPECT_TRUE(!changes[1].enabled && changes[1].plugin == 2 && changes[1].type == 1);
    EXPECT_TRUE(!changes[2].enabled && changes[2].plugin == 3 && changes[2].type == 1);
    EXPECT_TRUE(!changes[3].enabled && changes[3].plugin == 3 && changes[3].type == 0);
    EXPECT_EQ(Plugins::CountPlugins(), 2);

    Plugins::InitPrefs();
    ASSERT_EQ(Preferences::sPlugins.Count(), 3);
    EXPECT_STREQ(Preferences::sPlugins.Get(1), "Old11");
    EXPECT_STREQ(Preferences::sPlugins.Get(2), "NewOne01");
    EXPECT_STREQ(Preferences::sPlugins.Get(3), "NewTwo0");
}

TEST_F(PluginRegistry, ScriptListsNumberBuiltInAndPluginTypes) {
    Plugins::sPluginList.push_back(Described("Movies", "video/x-movie:mov:Movie;video/x-off:off:"));
    Plugins::sPluginList[0]->enabled[1] = 0;
    EXPECT_EQ(Plugins::CountMIME(), 8);
    EXPECT_EQ(Plugins::GetMIMEID(0), 0);
    EXPECT_EQ(Plugins::GetMIMEID(7), 0x10001);
    EXPECT_EQ(Plugins::GetMIMEID(8), -1);
    EXPECT_EQ(Plugins::GetMIMEID("Video/X-Movie"), 0x10001);
    EXPECT_EQ(Plugins::GetMIMEID("text/css"), 6);
    EXPECT_EQ(Plugins::GetMIMEID("video/x-off"), -1);
    EXPECT_STREQ(Plugins::GetMIMEDescription(0x10001), "Movie");
    EXPECT_EQ(Plugins::GetMIMEDescription(0), nullptr);
    EXPECT_STREQ(Plugins::GetMIMEExtensions(0), "htm,html,shtml");
    EXPECT_EQ(Plugins::GetMIMEType(0x10002), nullptr);
    EXPECT_EQ(Plugins::GetPluginID("movies"), 1);
    EXPECT_EQ(Plugins::CountPluginMIMETypes(1), 1);
    EXPECT_EQ(Plugins::GetPluginMIMEType(1, 0), 0x10001);
    EXPECT_EQ(Plugins::GetPluginMIMEType(1, 1), -1);
    // A type's plug-in: built-in types (up to 6) have none.
    EXPECT_EQ(Plugins::GetPluginIDForMIME(0x10001), 1);
    EXPECT_EQ(Plugins::GetPluginIDForMIME(6), -1);
    EXPECT_EQ(Plugins::GetPluginIDForMIME(0), -1);
}

// The test plug-in installed in a fresh profile's plug-in folder, its calls logged to a file.
class TestPluginInProfile : public ::testing::Test {
protected:
    void SetUp() override {
        const char* library = std::getenv("TOLM_TEST_PLUGIN");
        ASSERT_TRUE(library && std::getenv("TOLM_PLUGIN_HOST"))
            << "TOLM_TEST_PLUGIN and TOLM_PLUGIN_HOST name the test plug-in and the host";
        mFolder = InstallTestPlugin(mProfile.GetPath(), library, "deeper");
        // A library that is no browser plug-in is passed over.
        if (const char* codec = std::getenv("TOLM_TEST_CODEC_PLUGIN"))
            std::filesystem::copy_file(codec, mFolder / "codec.so");
        mLog = mProfile.GetPath() + "/calls.log";
        setenv("TOLM_TEST_PLUGIN_LOG", mLog.c_str(), 1);
        // The host's start and its answers are given the tests' time: a loaded machine starts
        // a program many times slower than the program's own limits allow for.
        mDescribeLimit = PluginHandler::sDescribeLimitMs;
        mProgramLimit = PluginHandler::sAnswerLimitMs;
        mLimit = PluginHandler::sAnswerLimitMs = PluginHandler::sDescribeLimitMs =
            int(std::chrono::milliseconds(TestDeadline()).count());
    }
    void TearDown() override {
        PluginHandler::sAnswerLimitMs = mProgramLimit;
        PluginHandler::sDescribeLimitMs = mDescribeLimit;
        unsetenv("TOLM_TEST_PLUGIN_LOG");
        Plugins::RemoveAll();
        Preferences::sPlugins.RemoveAll();
    }
    std::string Log() const {
        std::ifstream file(mLog);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    TemporaryProfile mProfile;
    std::filesystem::path mFolder;
    std::string mLog;
    int mLimit = 0;  // the tests' answer limit
    int mProgramLimit = 0;
    int mDescribeLimit = 0;
};

TEST_F(TestPluginInProfile, ScanFindsItInTheProfileFolder) {
    Plugins::Init();
    ASSERT_EQ(Plugins::sPluginList.size(), 1u);
    const PluginDescription& plugin = *Plugins::sPluginList[0];
    EXPECT_EQ(plugin.name, "Tolm Test Plug-in");
    EXPECT_EQ(plugin.description, "Draws its stream & reports its calls");
    EXPECT_EQ(plugin.types, std::vector<std::string>{"application/x-tolm-test"});
    EXPECT_EQ(plugin.extensions, std::vector<std::string>{"tolmtest,ttst"});
    EXPECT_EQ(Plugins::GetPluginFileName(1), "libtest_plugin.so");
    // Describing ran none of the plug-in's instance code.
    EXPECT_EQ(Log(), "");
}

// Applets run only where a plug-in takes their type, once the registry has looked, or when the
// page's setting forces them.
TEST_F(TestPluginInProfile, AJavaPluginLetsAppletsRun) {
    EXPECT_FALSE(Preferences::IsJavaEnabled(0)) << "no registry yet";
    EXPECT_TRUE(Preferences::IsJavaEnabled(1));
    Plugins::Init();
    EXPECT_FALSE(Preferences::IsJavaEnabled(0)) << "the test plug-in takes no applets";
    Plugins::sPluginList.push_back(Described("Applets", "application/x-java-applet:class:Java applet"));
    EXPECT_TRUE(Preferences::IsJavaEnabled(0));
    Plugins::UseMIME(2, 1, false);
    EXPECT_FALSE(Preferences::IsJavaEnabled(0)) << "its type switched off";
    Plugins::UseMIME(2, 1, true);
    Plugins::RemoveAll();
    EXPECT_FALSE(Preferences::IsJavaEnabled(0));
}

TEST_F(TestPluginInProfile, InstancesShareOneModuleAndAnswerScriptCalls) {
    Plugins::Init();
    std::unique_ptr<PluginObject> first = Plugins::Create(nullptr, "application/x-tolm-test", nullptr);
    ASSERT_TRUE(first);
    first->AddParam("name", "one");
    ASSERT_TRUE(first->Start(nullptr));
    std::unique_ptr<PluginObject> second = Plugins::Create("http://h/x.ttst", nullptr, nullptr);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->GetModule(), first->GetModule());
    ASSERT_TRUE(second->Start(nullptr));

    PluginProtocol::Value a, b, result;
    a.kind = PluginProtocol::kInt32, a.number = 1;
    b.kind = PluginProtocol::kDouble, b.real = 2.5;
    ASSERT_TRUE(first->GetModule()->Invoke(first.get(), "add", {a, b}, result));
    EXPECT_EQ(result.kind, PluginProtocol::kDouble);
    EXPECT_DOUBLE_EQ(result.real, 3.5);
    EXPECT_FALSE(first->GetModule()->Invoke(first.get(), "nothing", {}, result));

    first.reset();
    second.reset();
    EXPECT_TRUE(PluginHandler::sModules.empty());
    EXPECT_EQ(Log(),
              "initialize\n"
              "new application/x-tolm-test mode=1 name=one\n"
              "new application/x-tolm-test mode=1\n"
              "invoke add args=2\n"
              "invoke nothing args=0\n"
              "destroy bytes=0\n"
              "destroy bytes=0\n"
              "shutdown\n");
}

TEST_F(TestPluginInProfile, CrashOrHangEndsOnlyTheHost) {
    Plugins::Init();
    for (const char* how : {"crash", "hang"}) {
        // A new host may take seconds to start on a busy machine: only the hang is timed short.
        PluginHandler::sAnswerLimitMs = mLimit;
        std::unique_ptr<PluginObject> instance = Plugins::Create(nullptr, "application/x-tolm-test", nullptr);
        ASSERT_TRUE(instance) << how;
        PluginHandler::sAnswerLimitMs = 500;
        instance->AddParam(how, "new");
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(instance->Start(nullptr)) << how;
        EXPECT_TRUE(instance->HasFailed()) << how;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << how;
        // Nothing more reaches the dead plug-in, and it answers as a missing function would.
        EXPECT_EQ(instance->HandleEvent(6, 0, 0, 0), 0) << how;
        instance.reset();
        EXPECT_TRUE(PluginHandler::sModules.empty()) << how;
    }
    // A new instance starts a new host.
    PluginHandler::sAnswerLimitMs = mLimit;
    std::unique_ptr<PluginObject> instance = Plugins::Create(nullptr, "application/x-tolm-test", nullptr);
    ASSERT_TRUE(instance);
    EXPECT_TRUE(instance->Start(nullptr));
}

}  // namespace
