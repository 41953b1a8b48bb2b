// The test plug-in in the program: installed in the profile's plug-in folder, listed on the
// plug-ins page and to scripts, shown in a page with its stream from a loopback server, calling
// back into the page, and crashing on demand while the program goes on with a placeholder.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>

#include "bench/PluginFolder.h"
#include "browser/page/BrowserArea.h"
#include "browser/window/BrowserWindow.h"
#include "document/controller/Document.h"
#include "media/plugins/PluginCallback.h"
#include "media/plugins/PluginDownload.h"
#include "media/plugins/PluginHandler.h"
#include "media/plugins/PluginInterface.h"
#include "media/plugins/PluginObject.h"
#include "media/plugins/Plugins.h"
#include "net/url/CURL.h"
#include "platform/text/UTF.h"
#include "platform/views/DisplayEventSource.h"
#include "scripting/diagnostics/Console.h"
#include "tests/support/Deadline.h"
#include "tests/support/LoopbackTCP.h"
#include "tests/support/ProgramInProcess.h"
#include "tests/support/XvfbBrowser.h"

namespace {

class PluginsAppTest : public ProgramInProcessTest {
protected:
    void SetUp() override {
        ProgramInProcessTest::SetUp();
        const char* library = std::getenv("TOLM_TEST_PLUGIN");
        ASSERT_TRUE(library && std::getenv("TOLM_PLUGIN_HOST"))
            << "TOLM_TEST_PLUGIN and TOLM_PLUGIN_HOST name the test plug-in and the host";
        // The host's start and its answers are given the tests' time: a loaded machine
        // starts a program many times slower than the program's own limits allow for.
        mLimits = {PluginHandler::sAnswerLimitMs, PluginHandler::sDescribeLimitMs};
        PluginHandler::sAnswerLimitMs = PluginHandler::sDescribeLimitMs =
            int(std::chrono::milliseconds(TestDeadline()).count());
        InstallTestPlugin(mProfile.GetPath(), library);
        mLog = mProfile.GetPath() + "/calls.log";
        setenv("TOLM_TEST_PLUGIN_LOG", mLog.c_str(), 1);
        Plugins::Init();
    }
    void TearDown() override {
        while (!LWindow::GetWindowList().empty()) delete LWindow::GetWindowList().front();
        Plugins::RemoveAll();
        unsetenv("TOLM_TEST_PLUGIN_LOG");
        std::tie(PluginHandler::sAnswerLimitMs, PluginHandler::sDescribeLimitMs) = mLimits;
        ProgramInProcessTest::TearDown();
    }
    std::string Log() const {
        std::ifstream file(mLog);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    ::testing::AssertionResult Show(const std::string& inURL) {
        if (!mTab) {
            BrowserWindow* window = BrowserWindow::Open(CURL("about:blank"), true);
            if (!window) return ::testing::AssertionFailure() << "no window";
            window->Select();
            mTab = window->GetCurrentTab();
        }
        return ShowInTab(mTab, inURL);
    }
    std::string Ask(const std::string& inScript) {
        bool answered = false;
        return UTF16ToUTF8(mTab->RunScript(inScript, nullptr, answered));
    }
    bool Logged(const std::string& inLine) {
        return WaitFor([&] { return Log().find(inLine) != std::string::npos; });
    }
    // The page's first plug-in instance.
    PluginObject* Instance() const {
        return PluginHandler::sModules.empty() ? nullptr : PluginHandler::sModules.front()->FindInstance(1);
    }

    std::string mLog;
    BrowserArea* mTab = nullptr;
    std::pair<int, int> mLimits;
};

TEST_F(PluginsAppTest, ThePlugInsPageAndScriptsListIt) {
    ASSERT_TRUE(Show("about:plugins"));
    EXPECT_EQ(Ask("document.getElementsByTagName('h3')[0].innerHTML"), "Tolm Test Plug-in");
    EXPECT_NE(Ask("document.body.innerHTML").find("Draws its stream &amp; reports its calls"), std::string::npos);
    EXPECT_EQ(Ask("document.getElementsByTagName('td')[0].innerHTML + ' ' + "
                  "document.getElementsByTagName('td')[1].innerHTML"),
              "application/x-tolm-test tolmtest,ttst");
    EXPECT_EQ(Ask("navigator.plugins.length + ' ' + navigator.plugins[0].name + ' ' + navigator.plugins[0].filename"),
              "1 Tolm Test Plug-in libtest_plugin.so");
    EXPECT_EQ(Ask("navigator.mimeTypes['application/x-tolm-test'].suffixes + ' ' + navigator.plugins[0][0].type"),
              "tolmtest,ttst application/x-tolm-test");
    // A type names the plug-in that handles it; a built-in type has none.
    EXPECT_EQ(Ask("navigator.mimeTypes['application/x-tolm-test'].enabledPlugin.name + ' ' + "
                  "navigator.mimeTypes['application/x-tolm-test'].enabledPlugin.filename + ' ' + "
                  "(navigator.mimeTypes[0].enabledPlugin === null)"),
              "Tolm Test Plug-in libtest_plugin.so true");
}

TEST_F(PluginsAppTest, ShowsItsStreamAndCallsBackIntoThePage) {
    // Several of the blocks a write hands over, every byte in its place.
    std::string content = "#0000FF";
    for (size_t i = 0; i < 10000000; ++i) content += char(i * 7 % 251);
    uint32_t checksum = 2166136261u;
    for (unsigned char byte : content) checksum = (checksum ^ byte) * 16777619u;
    LoopbackPageServer server({
        {"/page.html",
         "<html><head><title>Host page</title></head><body>"
         "<embed src=content.bin type=application/x-tolm-test width=80 height=40 geturl=more.bin checksum>"
         "</body></html>"},
        {"/content.bin", content},
        {"/more.bin", "more"},
    });
    server.SetType("/content.bin", "application/x-tolm-test");
    ASSERT_TRUE(Show(server.URL("/page.html")));
    ASSERT_TRUE(Logged("destroystream reason=0 bytes=10000007 checksum=" + std::to_string(checksum))) << Log();
    // Its own request came back as a stream, then as the notification it asked for.
    ASSERT_TRUE(Logged("urlnotify " + server.URL("/more.bin") + " reason=0 notify=7")) << Log();
    EXPECT_NE(Log().find("newstream application/x-tolm-test " + server.URL("/content.bin")), std::string::npos);

    // The page's script calls the plug-in's scripting object through the element.
    EXPECT_EQ(Ask("document.embeds[0].add(1, 2.5, 'x') + ' ' + document.embeds[0].bytes()"), "3.5 10000011");
    EXPECT_EQ(Ask("typeof document.embeds[0].nothing + ' ' + typeof document.embeds[0].add"), "undefined function");
    // While the page's script runs, the engine takes no second evaluation: nothing comes back.
    EXPECT_EQ(Ask("var r = document.embeds[0].evaluate('document.title'); 'after ' + typeof r"), "after undefined");

    PluginObject* instance = Instance();
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(instance->IsStarted());
    // The plug-in asks the page's window object to evaluate script and hands the answer back.
    PluginProtocol::Value script, result;
    script.kind = PluginProtocol::kString;
    script.text = "document.title + \" \" + (1 + 2)";
    ASSERT_TRUE(instance->GetModule()->Invoke(instance, "evaluate", {script}, result));
    EXPECT_EQ(result.kind, PluginProtocol::kString);
    EXPECT_EQ(result.text, "Host page 3");
}

// A page the plug-in opens in its own window replaces the plug-in's page (and the plug-in).
TEST_F(PluginsAppTest, APageItOpensInATargetReplacesItsPage) {
    LoopbackPageServer server({
        {"/page.html",
         "<html><body><embed type=application/x-tolm-test width=8 height=8 geturl=next.html "
         "target=_self></body></html>"},
        {"/next.html", "<html><head><title>Next</title></head><body>next</body></html>"},
    });
    ASSERT_TRUE(Show(server.URL("/page.html")));
    ASSERT_TRUE(WaitFor([&] {
        Document* page = mTab->GetDocument();
        return page && page->GetURL() && std::string(page->GetURL()) == server.URL("/next.html") &&
               UTF16ToUTF8(page->GetTitle()) == "Next";
    })) << Log();
    ASSERT_TRUE(Logged("destroy bytes=0"));
    EXPECT_EQ(Log().find("urlnotify"), std::string::npos);
    // The new page finishes loading although the open came while the plug-in's page loaded.
    EXPECT_TRUE(WaitFor([&] { return mTab->GetDocument()->IsLoadComplete(); }));
}

// A plug-in's file opened by itself shows in its tab, the plug-in filling the page: by its type,
// else (a type servers send for anything, or plain text) by its name.
TEST_F(PluginsAppTest, ItsFileOpenedByItselfFillsThePage) {
    LoopbackPageServer server({
        {"/typed", "#00FF00 typed"},
        {"/named.ttst", "#00FF00 named"},
        {"/text.ttst", "#00FF00 text"},
    });
    server.SetType("/typed", "application/x-tolm-test");
    server.SetType("/named.ttst", "application/octet-stream");
    server.SetType("/text.ttst", "text/plain");
    for (const std::string path : {"/typed", "/named.ttst", "/text.ttst"}) {
        SCOPED_TRACE(path);
        std::filesystem::remove(mLog);
        ASSERT_TRUE(Show(server.URL(path)));
        ASSERT_TRUE(Logged("destroystream reason=0 bytes=")) << Log();
        // The stream has the response's type where it had one of its own.
        const std::string type = path == "/named.ttst" ? "application/octet-stream" : "application/x-tolm-test";
        EXPECT_NE(Log().find("newstream " + type + " " + server.URL(path)), std::string::npos) << Log();
        // The plug-in's area fills the page: as wide, and at least as high (layout takes the
        // percentage height of the element at its width for now).
        const long width = std::stol(Ask("document.body.clientWidth")),
                   height = std::stol(Ask("document.body.clientHeight"));
        const std::string placed = Log().substr(Log().rfind("setwindow ") + 10);
        const long placedWidth = std::stol(placed), placedHeight = std::stol(placed.substr(placed.find('x') + 1));
        EXPECT_GT(width, 300);
        EXPECT_EQ(placedWidth, width) << Log();
        EXPECT_GE(placedHeight, height) << Log();
        EXPECT_EQ(Ask("document.getElementsByTagName('object').length"), "1");
    }
}

TEST_F(PluginsAppTest, ACrashOnDemandLeavesTheProgramAndAPlaceholder) {
    LoopbackPageServer server({
        {"/page.html",
         "<html><body><p id=p>still here</p>"
         "<embed src=content.bin type=application/x-tolm-test width=80 height=40 crash=write>"
         "</body></html>"},
        {"/content.bin", "#00FF00 and then some"},
    });
    ASSERT_TRUE(Show(server.URL("/page.html")));
    ASSERT_TRUE(WaitFor([&] { return Instance() && Instance()->HasFailed(); })) << Log();
    EXPECT_EQ(Ask("document.getElementById('p').innerHTML"), "still here");
    // The page goes on: another page with the plug-in starts a new host.
    LoopbackPageServer second({
        {"/page.html",
         "<html><body><embed src=content.bin type=application/x-tolm-test width=8 height=8></body></html>"},
        {"/content.bin", "#FF0000"},
    });
    ASSERT_TRUE(Show(second.URL("/page.html")));
    ASSERT_TRUE(Logged("destroystream reason=0 bytes=7"));
    // A crash inside a script's call of the plug-in: the call answers nothing, the script goes on.
    EXPECT_EQ(Ask("var r = document.embeds[0].crash(); 'alive ' + typeof r"), "alive undefined");
    EXPECT_TRUE(Instance() && Instance()->HasFailed());
    EXPECT_EQ(Ask("typeof document.embeds[0].add"), "undefined");
}

// The plug-in's calls into its page's window: string arguments arrive as strings, whatever they
// hold, and a name or property that is not a plain name runs nothing.
TEST_F(PluginsAppTest, ItsScriptCallsPassValuesAsValues) {
    LoopbackPageServer server(std::map<std::string, std::string>{
        {"/page.html",
         "<html><head><title>start</title><script>var seen = '';"
         "function record(a, b) { seen = typeof a + ':' + a + '|' + typeof b + ':' + b; }"
         "</script></head><body><embed type=application/x-tolm-test width=8 height=8></body></html>"},
    });
    ASSERT_TRUE(Show(server.URL("/page.html")));
    ASSERT_TRUE(WaitFor([&] { return Instance() && Instance()->IsStarted(); })) << Log();
    PluginObject* instance = Instance();
    const uint32_t window = PluginCallback::GetObject(instance, false);
    ASSERT_NE(window, 0u);
    using namespace PluginProtocol;
    auto invoke = [&](const std::string& inName, const std::vector<Value>& inArgs) {
        Writer request(kObjectInvoke);
        request.U32(instance->GetID()).U32(window).Text(inName).U32(uint32_t(inArgs.size()));
        std::string frame = request.Frame();
        for (const Value& value : inArgs) {
            Writer written(kAnswer);
            value.Write(written);
            frame += written.Frame().substr(1);
        }
        const std::string answered = PluginCallback::Serve(instance->GetModule(), frame);
        Reader answer(answered);
        const bool found = answer.U8() != 0;
        const Value result = Value::Read(answer);
        return found ? std::string("found") : std::string("not found");
    };
    Value text, number;
    text.kind = kString;
    text.text = "a\"); document.title = ('pwned\\\n'+\"</script>\u2028";
    number.kind = kDouble;
    number.real = 2.5;
    EXPECT_EQ(invoke("record", {text, number}), "found");
    EXPECT_EQ(Ask("seen"), "string:" + text.text + "|number:2.5");
    // Text around the name would run: such a name is not called.
    for (const std::string name : {"record(1); document.title = 'pwned'; void", "record\n", "1record", ""})
        EXPECT_EQ(invoke(name, {}), "not found") << name;
    Writer get(kObjectGet);
    get.U32(instance->GetID()).U32(window).Text("document.title = 'pwned'");
    EXPECT_EQ(Reader(PluginCallback::Serve(instance->GetModule(), get.Frame())).U8(), 0);
    Writer property(kObjectGet);
    property.U32(instance->GetID()).U32(window).Text("seen");
    EXPECT_EQ(Reader(PluginCallback::Serve(instance->GetModule(), property.Frame())).U8(), 1);
    // An evaluation runs the script exactly as written, line breaks and escapes included.
    Writer evaluate(kObjectEvaluate);
    evaluate.U32(instance->GetID()).U32(window).Text("var joined = 'x\\ny';\nseen = joined.length + ':' + \"q\\\"\"");
    EXPECT_EQ(Reader(PluginCallback::Serve(instance->GetModule(), evaluate.Frame())).U8(), 1);
    EXPECT_EQ(Ask("seen"), "3:q\"");
    EXPECT_EQ(Ask("document.title"), "start");

    // The plug-in's exceptions and its refused calls are told in the script console.
    Writer exception(kException);
    exception.Text("boom");
    PluginCallback::Serve(instance->GetModule(), exception.Frame());
    const uint32_t element = PluginCallback::GetObject(instance, true);
    Writer onElement(kObjectGet);
    onElement.U32(instance->GetID()).U32(element).Text("id");
    EXPECT_EQ(Reader(PluginCallback::Serve(instance->GetModule(), onElement.Frame())).U8(), 0);
    const std::string console = Console::GetWaitingText();
    EXPECT_NE(console.find("Plugin Exception: boom\n"), std::string::npos) << console;
    EXPECT_NE(console.find("Plugin::GetProperty(node,...)\n"), std::string::npos) << console;
}

// A plug-in names streams by number; one instance cannot end another instance's stream.
TEST_F(PluginsAppTest, AnInstanceReachesOnlyItsOwnStreams) {
    LoopbackPageServer server(std::map<std::string, std::string>{
        {"/page.html",
         "<html><body><embed type=application/x-tolm-test width=8 height=8>"
         "<embed type=application/x-tolm-test width=8 height=8></body></html>"},
    });
    // A server that takes the connection and never answers: the stream stays open.
    UInt16 port = 0;
    const int silent = ListenOnLoopback(port);
    ASSERT_GE(silent, 0);
    ASSERT_TRUE(Show(server.URL("/page.html")));
    PluginHandler* module = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        module = PluginHandler::sModules.empty() ? nullptr : PluginHandler::sModules.front();
        return module && module->FindInstance(1) && module->FindInstance(2) && module->FindInstance(2)->IsStarted();
    })) << Log();
    PluginObject* first = module->FindInstance(1);
    PluginObject* second = module->FindInstance(2);
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/never";
    ASSERT_EQ(second->DownloadData(CURL(url.c_str()), true, 9), 0);
    ASSERT_TRUE(second->IsBusy());
    const uint32_t stream = PluginDownload::sDownloads.back()->GetID();
    EXPECT_EQ(first->TolmRequestRead(stream, {{0, 4}}), NPERR_STREAM_NOT_SEEKABLE);
    EXPECT_EQ(first->TolmDestroyStream(stream, NPRES_DONE), NPERR_NO_ERROR);
    EXPECT_TRUE(second->IsBusy());
    EXPECT_NE(PluginDownload::Find(stream, second), nullptr);
    EXPECT_EQ(PluginDownload::Find(stream, first), nullptr);
    // Its own instance ends it: the notification it asked for comes.
    EXPECT_EQ(second->TolmDestroyStream(stream, NPRES_DONE), NPERR_NO_ERROR);
    EXPECT_TRUE(Logged("urlnotify " + url + " reason=0 notify=9")) << Log();
    EXPECT_FALSE(second->IsBusy());
    // A stream the plug-in ended waits for an idle call to go; its page closing first takes it
    // along, so nothing reaches the instance once it is gone.
    ASSERT_EQ(second->DownloadData(CURL(url.c_str()), false, 0), 0);
    const uint32_t ended = PluginDownload::sDownloads.back()->GetID();
    EXPECT_EQ(second->TolmDestroyStream(ended, NPRES_DONE), NPERR_NO_ERROR);
    while (!LWindow::GetWindowList().empty()) delete LWindow::GetWindowList().front();
    mTab = nullptr;
    EXPECT_TRUE(PluginDownload::sDownloads.empty());
    close(silent);
}

// A page's plug-in keeps the program busy (the loop sleeps one tick in front, four behind,
// rather than four and thirty), and hears when the program goes to the background and comes
// back.
TEST_F(PluginsAppTest, APlugInKeepsTheProgramBusyAndHearsSuspendAndResume) {
    LoopbackPageServer server({
        {"/page.html", "<html><head><title>Host page</title></head><body>"
                       "<embed src=content.bin type=application/x-tolm-test width=80 height=40></body></html>"},
        {"/content.bin", "#00FF00"},
    });
    server.SetType("/content.bin", "application/x-tolm-test");
    ASSERT_TRUE(Show(server.URL("/page.html")));
    ASSERT_TRUE(Logged("destroystream reason=0")) << Log();
    auto sleepTicks = [&] {
        mAppObject->SetupIdleTime();
        return mAppObject->GetSleepTime();
    };
    auto activation = [&](bool inActive) {
        EventRecord event{};
        event.what = osEvt;
        event.message = (kSuspendResumeMessage << 24) | (inActive ? kResumeFlag : 0);
        mAppObject->DispatchEvent(event);
    };
    // In front (whatever an earlier test left); once the page is done, only the plug-in is left
    // to keep the program busy.
    activation(true);
    EXPECT_TRUE(WaitFor([&] { return sleepTicks() == 1; })) << sleepTicks();
    activation(false);
    EXPECT_TRUE(Logged("event 15 suspend")) << Log();
    EXPECT_EQ(sleepTicks(), 4u);
    activation(true);
    EXPECT_TRUE(Logged("event 15 resume")) << Log();
    EXPECT_EQ(sleepTicks(), 1u);
}

}  // namespace
