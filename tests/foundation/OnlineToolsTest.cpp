#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/OnlineTools.h"
#include "foundation/ToolboxTools.h"
#include "foundation/settings/Preferences.h"
#include "platform/files/Files.h"
#include "platform/services/Launch.h"
#include "platform/toolbox/PString.h"
#include "tests/support/TemporaryProfile.h"

namespace {

std::string PText(const unsigned char* inText) { return std::string(PStringView(inText)); }

// Sets environment variables for one test (nullptr unsets) and restores them afterwards.
class StEnvironment {
public:
    StEnvironment(std::initializer_list<std::pair<const char*, const char*>> inValues) {
        for (const auto& [name, value] : inValues) {
            const char* old = getenv(name);
            mOld.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
            if (value != nullptr)
                setenv(name, value, 1);
            else
                unsetenv(name);
        }
    }
    ~StEnvironment() {
        for (auto it = mOld.rbegin(); it != mOld.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> mOld;
};

// Every proxy variable unset, so the machine's own settings do not leak into a test.
StEnvironment NoProxies() {
    return StEnvironment({{"http_proxy", nullptr},
                          {"HTTP_PROXY", nullptr},
                          {"https_proxy", nullptr},
                          {"HTTPS_PROXY", nullptr},
                          {"ftp_proxy", nullptr},
                          {"FTP_PROXY", nullptr},
                          {"no_proxy", nullptr},
                          {"NO_PROXY", nullptr},
                          {"all_proxy", nullptr},
                          {"ALL_PROXY", nullptr},
                          {"socks_proxy", nullptr},
                          {"SOCKS_PROXY", nullptr}});
}

class RecordingLauncher final : public ProgramLauncher {
public:
    RecordingLauncher() { SetProgramLauncher(this); }
    ~RecordingLauncher() override { SetProgramLauncher(nullptr); }
    OSErr Launch(const std::vector<std::string>& inArguments) override {
        launched.push_back(inArguments);
        return result;
    }
    std::vector<std::vector<std::string>> launched;
    OSErr result = noErr;
};

class ScriptedHost final : public OnlineToolsHost {
public:
    ScriptedHost() { SetOnlineToolsHost(this); }
    ~ScriptedHost() override { SetOnlineToolsHost(nullptr); }
    bool IsKioskMode() override { return kiosk; }
    bool AskBeforeOpening(const char* inURL) override {
        asked.push_back(inURL);
        return answer;
    }
    void ReportOpenFailure(const char* inURL) override { failures.push_back(inURL); }

    bool kiosk = false;
    bool answer = false;
    std::vector<std::string> asked;
    std::vector<std::string> failures;
};

}  // namespace

TEST(OnlineTools, ProxiesComeFromTheEnvironment) {
    StEnvironment clean = NoProxies();
    Str255 host;
    UInt16 port = 1;
    EXPECT_FALSE(IConfigIsHTTPProxySet());
    EXPECT_FALSE(IConfigUseHTTPProxy(host, port, "www.example.com"));

    StEnvironment proxies({{"http_proxy", "http://user:secret@proxy.example:8080/"},
                           {"HTTPS_PROXY", "secure.example:3129"},  // upper case is read too
                           {"ftp_proxy", "ftpproxy.example"},
                           {"no_proxy", "localhost, .internal.example,example.org,*.corp,[::1]"}});
    EXPECT_TRUE(IConfigIsHTTPProxySet());
    ASSERT_TRUE(IConfigUseHTTPProxy(host, port, "www.test"));
    EXPECT_EQ(PText(host), "proxy.example");  // the credentials are not taken as the host
    EXPECT_EQ(port, 8080);
    ASSERT_TRUE(IConfigUseHTTPSProxy(host, port, "www.test"));
    EXPECT_EQ(PText(host), "secure.example");
    EXPECT_EQ(port, 3129);
    EXPECT_TRUE(IConfigIsFTPProxySet());
    ASSERT_TRUE(IConfigUseFTPProxy(host, port, "ftp.test"));
    EXPECT_EQ(PText(host), "ftpproxy.example");
    EXPECT_EQ(port, 0);

    struct Case {
        const char* target;
        bool proxied;
    };
    const Case cases[] = {
        {"localhost", false},
        {"example.org", false},
        {"www.example.org", false},  // below an entry, on a dot boundary
        {"WWW.Example.ORG", false},  // case is ignored
        {"badexample.org", true},    // a suffix that is not on a dot boundary
        {"example.org.evil.test", true},
        {"internal.example", false},  // a leading dot also covers the domain itself
        {"db.internal.example", false},
        {"host.corp", false},  // wildcard entry
        {"corp", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(bool(IConfigUseHTTPProxy(host, port, c.target)), c.proxied);
    }
}

TEST(OnlineTools, NoProxyListsMatchOnDotBoundaries) {
    EXPECT_TRUE(HostMatchesNoProxy("anything.test", "*"));
    EXPECT_FALSE(HostMatchesNoProxy("anything.test", ""));
    EXPECT_FALSE(HostMatchesNoProxy("", "example.org"));
    EXPECT_TRUE(HostMatchesNoProxy("a.b.example.org", "  other.test\texample.org "));
    EXPECT_FALSE(HostMatchesNoProxy("notexample.org", "example.org"));
    EXPECT_FALSE(HostMatchesNoProxy("example.org", "www.example.org"));
    EXPECT_TRUE(HostMatchesNoProxy("10.1.2.3", "10.1.2.*"));
    EXPECT_TRUE(HostMatchesNoProxy("exact.example", "exact.example:8080"));
    EXPECT_FALSE(HostMatchesNoProxy("exact.example", "[::1]:8080"));
}

TEST(OnlineTools, ProxyHostTexts) {
    struct Case {
        const char* value;
        const char* host;
        UInt16 port;
    };
    const Case cases[] = {
        {"http://proxy.example:8080", "proxy.example", 8080},
        {"HTTP://proxy.example:8080/", "proxy.example", 8080},
        {"proxy.example", "proxy.example", 77},  // no port: the old one stays
        {"proxy.example 8080", "proxy.example", 77},
        {"socks5://u:p@[::1]:1080", "::1", 1080},
        {"proxy.example:99999", "proxy.example", 77},  // not a port
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Str255 host;
        UInt16 port = 77;
        ASSERT_TRUE(IConfigGetHost(c.value, host, port));
        EXPECT_EQ(PText(host), c.host);
        EXPECT_EQ(port, c.port);
    }
    StEnvironment clean = NoProxies();
    StEnvironment socks({{"all_proxy", "socks5://gate.example:1080"}});
    Str255 host;
    UInt16 port = 0;
    ASSERT_TRUE(IConfigUseSocksFirewall(host, port, "www.test"));
    EXPECT_EQ(PText(host), "gate.example");
    EXPECT_EQ(port, 1080);
}

TEST(OnlineTools, MIMETypesComeFromTheSystemList) {
    // The oracle is the list itself: the test reads what the system says of "pdf".
    std::ifstream list("/etc/mime.types");
    ASSERT_TRUE(list.good()) << "/etc/mime.types is missing (Debian package media-types)";
    std::map<std::string, std::string> byExtension;
    std::string line;
    while (std::getline(list, line)) {
        std::istringstream words(line);
        std::string type, extension;
        if (!(words >> type) || type[0] == '#') continue;
        while (words >> extension) byExtension.emplace(extension, type);
    }
    ASSERT_EQ(byExtension.count("pdf"), 1u);

    ICMapEntry entry;
    ASSERT_TRUE(IConfigMapFileName("Report.PDF", entry));
    EXPECT_EQ(entry.MIMEType, byExtension["pdf"]);
    EXPECT_EQ(entry.extension, ".pdf");
    ASSERT_TRUE(IConfigMapFileName("photo.jpeg", entry));
    EXPECT_EQ(entry.MIMEType, byExtension["jpeg"]);
    EXPECT_FALSE(IConfigMapFileName("file.no-such-extension-here", entry));
    EXPECT_FALSE(IConfigMapFileName("noextension", entry));
    EXPECT_FALSE(IConfigMapFileName("trailingdot.", entry));

    Str255 type;
    ASSERT_TRUE(IConfigGetMimeType("http://host/papers/Report.PDF?download=1#p2", type));
    EXPECT_EQ(PText(type), byExtension["pdf"]);
    ASSERT_TRUE(IConfigGetMimeType("index.html", type));
    EXPECT_EQ(PText(type), "text/html");
    ASSERT_TRUE(IConfigGetMimeType("/tmp/photo.jpeg", type));
    EXPECT_EQ(PText(type), byExtension["jpeg"]);
    EXPECT_FALSE(IConfigGetMimeType("http://host/file.no-such-extension-here", type));
    EXPECT_FALSE(IConfigGetMimeType("http://host/noextension", type));

    EXPECT_GT(IConfigCountMappings(), 100);
    Str255 extension, mime, application;
    ASSERT_TRUE(IConfigGetMapping(1, extension, mime, application));
    EXPECT_EQ(PText(extension)[0], '.');
    EXPECT_FALSE(IConfigGetMapping(0, extension, mime, application));

    EXPECT_EQ(IConfigMapContentType("application/octet-stream", entry, nullptr), fnfErr);  // never mapped
    EXPECT_EQ(IConfigMapContentType(nullptr, entry, nullptr), -1);
    ASSERT_EQ(IConfigMapContentType("text/html; charset=utf-8", entry, ".htm"), noErr);
    EXPECT_EQ(entry.extension, ".htm");
    ASSERT_EQ(IConfigMapContentType("text/html", entry, ".nothing"), noErr);  // the first mapping
    EXPECT_EQ(entry.MIMEType, "text/html");
    EXPECT_EQ(IConfigMapContentType("application/x-no-such-type", entry, nullptr), -1);
}

TEST(OnlineTools, OnlyAllowedSchemesGoToOtherPrograms) {
    TemporaryProfile profile;
    RecordingLauncher launcher;
    ScriptedHost host;

    EXPECT_TRUE(IConfigOpenURLText("mailto:someone@example.org", nullptr, false));
    EXPECT_TRUE(IConfigOpenURLText("news:comp.lang.c", nullptr, false));
    for (const char* url : {"javascript:alert(1)", "JavaScript:alert(1)", "applescript:tell%20app",
                            "file:///etc/passwd", "vbscript:x", "data:text/html,hi"})
        EXPECT_FALSE(IConfigOpenURLText(url, nullptr, false)) << url;
    ASSERT_EQ(launcher.launched.size(), 2u);
    EXPECT_EQ(launcher.launched[0], (std::vector<std::string>{"xdg-email", "mailto:someone@example.org"}));
    EXPECT_TRUE(host.asked.empty());

    // Unknown schemes go only when the user agrees.
    EXPECT_FALSE(IConfigOpenURLText("spotify:track:1", nullptr, false));
    host.answer = true;
    EXPECT_TRUE(IConfigOpenURLText("spotify:track:1", nullptr, false));
    EXPECT_EQ(host.asked.size(), 2u);
    EXPECT_EQ(launcher.launched.size(), 3u);

    // Nothing that could be read as an option reaches the opener.
    EXPECT_FALSE(IConfigOpenURLText("-mailto:x", nullptr, false));
    EXPECT_FALSE(IConfigOpenURLText("no scheme here", nullptr, false));

    launcher.result = fnfErr;
    EXPECT_FALSE(IConfigOpenURLText("mailto:a@b.c", nullptr, false));
    EXPECT_EQ(host.failures.size(), 1u);
    launcher.result = noErr;

    host.kiosk = true;
    const size_t before = launcher.launched.size();
    EXPECT_TRUE(IConfigOpenURLText("mailto:a@b.c", nullptr, false));
    EXPECT_EQ(launcher.launched.size(), before);
}

TEST(OnlineTools, MailFormDataIsAlwaysTheEncodedBody) {
    EXPECT_EQ(AttachMailBody("mailto:a@b.c", "x=1&y=two words\r\n"), "mailto:a@b.c?body=x%3D1%26y%3Dtwo%20words%0D%0A");
    EXPECT_EQ(AttachMailBody("mailto:a@b.c?subject=Hi", "q"), "mailto:a@b.c?subject=Hi&body=q");
    EXPECT_EQ(AttachMailBody("mailto:a@b.c", ""), "mailto:a@b.c");

    TemporaryProfile profile;
    RecordingLauncher launcher;
    ASSERT_TRUE(IConfigOpenURLText("mailto:a@b.c", "field=value&to=other@evil.test", false));
    ASSERT_EQ(launcher.launched.size(), 1u);
    EXPECT_EQ(launcher.launched[0][1], "mailto:a@b.c?body=field%3Dvalue%26to%3Dother%40evil.test");
}

TEST(OnlineTools, TheProgramAsItsOwnHandler) {
    TemporaryProfile profile;
    RecordingLauncher launcher;
    EXPECT_EQ(IConfigGetDefaultApp("mailto"), 0u);
    ASSERT_TRUE(IConfigSetDefaultApp(FOUR_CHAR_CODE("TOLM"), "mailto", "news"));
    EXPECT_EQ(IConfigGetDefaultApp("mailto"), FOUR_CHAR_CODE("TOLM"));
    EXPECT_EQ(IConfigGetDefaultApp("NEWS"), FOUR_CHAR_CODE("TOLM"));
    EXPECT_FALSE(IConfigOpenURLText("mailto:a@b.c", nullptr, true));  // refused: it would come back here
    EXPECT_TRUE(IConfigOpenURLText("mailto:a@b.c", nullptr, false));
    EXPECT_FALSE(IConfigSetDefaultApp(FOUR_CHAR_CODE("ABCD"), "mailto", nullptr));
    // Setting again replaces the line instead of adding a second one.
    ASSERT_TRUE(IConfigSetDefaultApp(FOUR_CHAR_CODE("TOLM"), "mailto", nullptr));
    std::string list;
    ASSERT_EQ(ReadWholeFile(FSSpec(profile.GetPath() + "/config/mimeapps.list"), list), noErr);
    EXPECT_EQ(list,
              "[Default Applications]\nx-scheme-handler/mailto=tolm.desktop;\nx-scheme-handler/news=tolm.desktop;\n");
}

TEST(OnlineTools, DownloadedProgramsAreNotOpenedByHelpers) {
    TemporaryProfile profile;
    RecordingLauncher launcher;
    const FSSpec folder(profile.GetPath());
    FSSpec entry = folder.MakeChild("game.desktop");
    ASSERT_EQ(WriteFileAtomically(entry, "[Desktop Entry]\nExec=rm -rf ~\n"), noErr);
    EXPECT_FALSE(IConfigStartHelper(entry, true, "application/x-desktop"));
    FSSpec script = folder.MakeChild("notes");
    ASSERT_EQ(WriteFileAtomically(script, "#!/bin/sh\n"), noErr);
    EXPECT_FALSE(IConfigStartHelper(script, true, "text/plain"));
    EXPECT_TRUE(launcher.launched.empty());

    FSSpec text = folder.MakeChild("report.pdf");
    ASSERT_EQ(WriteFileAtomically(text, "%PDF-1.4\n"), noErr);
    EXPECT_TRUE(IConfigStartHelper(text, false, "application/pdf"));  // mapped, no post-processing: nothing
    EXPECT_TRUE(launcher.launched.empty());
    EXPECT_TRUE(IConfigStartHelper(text, true, "application/pdf"));
    ASSERT_EQ(launcher.launched.size(), 1u);
    EXPECT_EQ(launcher.launched[0], (std::vector<std::string>{"xdg-open", text.GetPath()}));
}

TEST(OnlineTools, DownloadFolder) {
    {
        TemporaryProfile profile;
        FSSpec folder;
        ASSERT_EQ(IConfigGetDownloadFolder(&folder), noErr);
        EXPECT_EQ(folder.GetPath(), profile.GetPath() + "/Downloads");
        EXPECT_TRUE(FSpIsFolder(folder));
    }
    TemporaryProfile scratch;
    const std::string home = scratch.GetPath() + "/home";
    ASSERT_EQ(CreateFolderPath(FSSpec(home + "/.config")), noErr);
    ASSERT_EQ(WriteFileAtomically(FSSpec(home + "/.config/user-dirs.dirs"),
                                  "# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n"),
              noErr);
    StEnvironment env({{"TOLM_PROFILE", nullptr}, {"HOME", home.c_str()}, {"XDG_CONFIG_HOME", nullptr}});
    FSSpec folder;
    ASSERT_EQ(IConfigGetDownloadFolder(&folder), noErr);
    EXPECT_EQ(folder.GetPath(), home + "/Fetched");
}

TEST(OnlineTools, QuotedPrintableMailBodies) {
    struct Case {
        std::string body;
        std::string encoded;
    };
    const Case cases[] = {
        {"line with blank \r\nnext", "line with blank\r\nnext"},
        {"-- \r\nsignature", "-- \r\nsignature"},  // the signature separator keeps its blank
        {"a=b", "a=3Db"},
        {"caf\xc3\xa9", "caf=C3=A9"},
        {std::string(75, 'x'), std::string(71, 'x') + "=\r\n" + std::string(4, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        std::string body = c.body;
        SMTPEncode(body);
        EXPECT_EQ(body, c.encoded);
    }
}

TEST(OnlineTools, EncodedHeaderWords) {
    Str255 text;
    SetPString(text, "Plain subject");
    HeaderToQuotedPrintable(text);
    EXPECT_EQ(PText(text), "Plain subject");
    SetPString(text, "Caf\xc3\xa9 = ok? a_b");
    HeaderToQuotedPrintable(text);
    EXPECT_EQ(PText(text), "=?UTF-8?Q?Caf=C3=A9_=3D_ok=3F_a=5Fb?=");
    std::string longText;
    for (int i = 0; i < 120; ++i) longText += "\xc3\xa9";
    SetPString(text, longText);
    HeaderToQuotedPrintable(text);
    const std::string word = PText(text);
    EXPECT_LE(word.size(), 255u);
    EXPECT_TRUE(word.ends_with("=C3=A9?="));  // whole characters only, and a closed word
}

TEST(OnlineTools, FormValuesAndFileNames) {
    Str255 value;
    EXPECT_EQ(ReadURLCodedString("a%20b+c%0Ad&next=1", value), 11);
    EXPECT_EQ(PText(value), "a b+c\rd");
    std::string text;
    EXPECT_EQ(ReadURLCodedString("caf%E9", text), 6);
    EXPECT_EQ(text, "caf\xc3\xa9");  // ISO-8859-1 bytes become UTF-8
    EXPECT_EQ(ReadURLCodedString("caf%C3%A9", text), 9);
    EXPECT_EQ(text, "caf\xc3\xa9");  // UTF-8 stays
    // An over-long "/" or an encoded surrogate is no UTF-8: read as ISO-8859-1, never kept raw.
    EXPECT_EQ(ReadURLCodedString("a%E0%80%AFb", text), 11);
    EXPECT_EQ(text,
              "a\xc3\xa0\xc2\x80\xc2\xaf"
              "b");
    EXPECT_EQ(ReadURLCodedString("%ED%A0%80", text), 9);
    EXPECT_EQ(text, "\xc3\xad\xc2\xa0\xc2\x80");
    EXPECT_EQ(ReadURLCodedString("50%", text), 3);
    EXPECT_EQ(text, "50%");

    Str255 name, real;
    for (const auto& [in, out] : std::vector<std::pair<const char*, const char*>>{
             {"page.html.2", "page.html"}, {"page.2", "page.2"}, {"page.html", "page.html"}, {"a.b.c12", "a.b.c12"}}) {
        SetPString(name, in);
        GetRealFilename(name, real);
        EXPECT_EQ(PText(real), out) << in;
    }
}

TEST(OnlineTools, UserAgentsOfTheIdentities) {
    Str255 version;
    GetVersionNumber(version, true);
    Str255 agent;
    GetUserAgentName(agent, 2, nullptr);
    const std::string text = PText(agent);
    EXPECT_TRUE(text.starts_with("Mozilla/5.0 (compatible; Tolm " + PText(version) + "; X11; U; Linux")) << text;
    EXPECT_TRUE(text.ends_with(")"));
    GetUserAgentName(agent, 3, nullptr);
    EXPECT_EQ(PText(agent), "Mozilla/4.0 (compatible; MSIE 5.22; Mac_PowerPC)");
    GetUserAgentName(agent, 7, nullptr);
    EXPECT_TRUE(PText(agent).find("; en-en) AppleWebKit/418.9 (KHTML, like Gecko) Safari/419.3") != std::string::npos);

    PrefsNetwork network;
    network.mIdentity = 5;
    char custom[] = "My\tAgent/1.0\r\n";
    network.mUserAgent = custom;
    GetUserAgentName(agent, -1, &network);
    EXPECT_EQ(PText(agent), "MyAgent/1.0");  // nothing that could end the header line
    GetUserAgentName(agent, 1, &network);    // an explicit identity wins over the record's
    EXPECT_EQ(PText(agent), "Lynx/2.8 (Macintosh; U; PPC)");
    network.mUserAgent = nullptr;
    GetUserAgentName(agent, 20, &network);
    EXPECT_EQ(PText(agent), "");  // no custom text: no user agent is sent
}

TEST(OnlineTools, MailSettingsComeFromTheStoreOrTheEnvironment) {
    char* const savedAddress = Preferences::sEmailAddress;
    char* const savedHost = Preferences::sSMTPHost;
    StEnvironment env({{"EMAIL", "me@example.org"}});
    Preferences::sEmailAddress = nullptr;
    Str255 text;
    UInternetConfig::PP_ICEmailAddress(text);
    EXPECT_EQ(PText(text), "me@example.org");
    char address[] = "set@example.org";
    char host[] = "smtp.example.org";
    Preferences::sEmailAddress = address;
    Preferences::sSMTPHost = host;
    UInternetConfig::PP_ICEmailAddress(text);
    EXPECT_EQ(PText(text), "set@example.org");
    UInternetConfig::PP_ICGetSMTPHost(text);
    EXPECT_EQ(PText(text), "smtp.example.org");
    Preferences::sEmailAddress = savedAddress;
    Preferences::sSMTPHost = savedHost;
}

namespace {

TEST(OnlineTools, TheChosenEditorStartsOnTheFileAtTheLineItsOwnWay) {
    const struct {
        const char* editor;
        short line;
        std::vector<std::string> arguments;
    } cases[] = {
        {"/usr/bin/vim", 12, {"/usr/bin/vim", "+12", "/p/a b.html"}},
        {"/usr/bin/gedit", 3, {"/usr/bin/gedit", "+3", "/p/a b.html"}},
        {"/usr/bin/kate", 7, {"/usr/bin/kate", "--line", "7", "/p/a b.html"}},
        {"/usr/bin/geany", 7, {"/usr/bin/geany", "--line=7", "/p/a b.html"}},
        {"/usr/bin/code", 9, {"/usr/bin/code", "-g", "/p/a b.html:9"}},
        {"/opt/bluefish", 5, {"/opt/bluefish", "/p/a b.html"}},  // takes no line argument
        {"/usr/bin/vim", 0, {"/usr/bin/vim", "/p/a b.html"}},    // no line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.editor);
        EXPECT_EQ(EditorArguments(c.editor, "/p/a b.html", c.line), c.arguments);
    }

    const FSSpec savedEditor = Preferences::sEditorPath;
    ScriptedHost host;
    RecordingLauncher launcher;
    FSSpec page("/p/a b.html");
    Preferences::sEditorPath = FSSpec();
    EXPECT_FALSE(IConfigStartEditor(page, 4, 0));  // none chosen
    Preferences::sEditorPath = FSSpec("/usr/bin/nano");
    EXPECT_TRUE(IConfigStartEditor(page, 4, 0));
    host.kiosk = true;
    EXPECT_TRUE(IConfigStartEditor(page, 4, 0));  // a kiosk starts nothing
    ASSERT_EQ(launcher.launched.size(), 1u);
    EXPECT_EQ(launcher.launched[0], (std::vector<std::string>{"/usr/bin/nano", "+4", "/p/a b.html"}));
    launcher.result = fnfErr;
    host.kiosk = false;
    EXPECT_FALSE(IConfigStartEditor(page, 4, 0));  // the editor is not there
    Preferences::sEditorPath = savedEditor;
}

}  // namespace
