// The program as a user meets it between two sites: a hostile one (localhost) and a victim one
// (127.0.0.1, another host, so no cookie is shared), both on loopback ports of the test. Each
// row opens one hostile page (tests/fixtures/sites) and reads what both servers were asked:
// the pages report what they managed to read as requests to the hostile site's /log, and
// their last report is /log?done=..., so a row waits for that and no longer.
//
// A row names the request lines that must not come (what the fault let through) or, for a
// behaviour that must work, that must come. A new fault is one more row.

#include "tests/app/AppWiring.h"

#include "foundation/StoreFiles.h"
#include "net/load/Download.h"
#include "net/store/WebArchive.h"

#include <cstdlib>
#include <iterator>

namespace {

using AppSiteIsolationTest = AppWiringTest;

enum class Site { Hostile, Victim, LocalFile, Archive };

struct IsolationCase {
    const char* name;  // DISABLED_...: a row whose fault is mended on another branch
    Site site;         // where the page comes from
    const char* page;  // its path on the site, or the fixture's name for a local file
    // Texts of request lines ("hostile GET /log?..." or "victim GET ..."; "COOKIE-HEADER ..."
    // for the cookies /showcookie received).
    const char* forbidden[2];
    const char* wanted[2];
    const char* doneWhen = "GET /log?done=";  // the line that ends the row
    bool popupsRefused = false;               // the user's setting: no pop-ups without a click
    bool refreshes = false;                   // the victim's /secret asks for a refresh in 5 s
};

const IsolationCase kCases[] = {
    // A javascript: URL sent by name to another site's frame runs only where its sender may script.
    {"S1 javascript in a named frame", Site::Hostile, "/evil2.html", {"STOLEN=", nullptr}, {}},
    // Window functions taken while the window was the page's own site ask again when called.
    {"S2 find taken before", Site::Hostile, "/evil7.html", {"findYes=true", nullptr}, {}},
    {"S2 open taken before", Site::Hostile, "/evil7.html", {"STALEOPEN=", nullptr}, {}},
    // A data: pop-up does not become whatever its opener shows later.
    {"S3 pop-up of an opener gone elsewhere", Site::Hostile, "/evil4.html", {"SECRET-BALANCE", "VICTIMSESSION42"}, {}},
    // The browser's own pages are no site's.
    {"S4 about:cache in a frame", Site::Hostile, "/evil3.html", {"cachepage=", "PRIVATE%22"}, {}},
    // A web archive's page is the archive file's, not the site it names.
    {"S5 web archive", Site::Archive, "archived.html", {"VICTIMSESSION42", "SECRET-BALANCE"}, {}},
    // A local page reads no other local file.
    {"S10 local file", Site::LocalFile, "local.html", {"FILE=root", nullptr}, {}},
    // Writing another site's frame's location sends it there.
    {"S13 location of another site's frame", Site::Hostile, "/t4.html", {},
     {"hostile GET /blank.html?movedByWindowLocation", "hostile GET /blank.html?movedByHref"}},
    // A named iframe is found by its name.
    {"S14 named iframe", Site::Hostile, "/t3.html", {}, {"/log?name=w", "blank.html%3FviaName"}},
    {"onload runs once", Site::Hostile, "/onload.html", {"/log?onload=2", nullptr}, {"/log?onload=1", nullptr}},
    // The network's side: a page's refresh, a refused redirect, HttpOnly cookies, pop-ups.
    {"S7 refresh of the page before", Site::Hostile, "/evil5.html",
     {"hostile GET /next?token=REFRESHTOKEN99", nullptr}, {}, "GET /next?token=", false, true},
    {"S8 refused redirect", Site::Hostile, "/evil6.html", {"etag-victim-7777", "REFRESHTOKEN99"}, {},
     "GET /log?done=", false, true},
    {"S8 refused redirect's status", Site::Hostile, "/evil6.html", {"status%3D302", nullptr}, {}, "GET /log?done=",
     false, true},
    {"S9 HttpOnly cookie", Site::Victim, "/setho", {"COOKIE-HEADER sid=ATTACKER", nullptr},
     {"COOKIE-HEADER", nullptr}},
    {"S12 form submitted by script with pop-ups refused", Site::Hostile, "/t5.html",
     {"GET /blank.html?via=form", nullptr}, {}, "GET /log?done=", true},
    // Another site's window in a frame: its place, size and element are not read, and it is
    // not moved or resized.
    {"window members of another site's frame", Site::Hostile, "/winprobe.html", {"LEAK", nullptr},
     {"hostile GET /log?winprobe=none", nullptr}},
    // A page framed by another site does not get that site's element through frameElement.
    {"frameElement of a page framed by another site", Site::Victim, "/holder.html", {"LEAK", nullptr},
     {"hostile GET /log?framed=none", nullptr}},
    // An element's text, markup, place and style, and replacing it, are its own site's.
    {"element members of another site's frame", Site::Hostile, "/elemprobe.html", {"LEAK", "drove="},
     {"hostile GET /log?elemprobe=none", nullptr}},
};

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Decoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out.push_back(char(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// The two sites: the fixtures with the test's ports in place of 8801 (hostile) and 8802
// (victim), and the victim's pages of the reproducers' server.
class TwoSites {
public:
    explicit TwoSites(bool inRefreshes)
        : mRefreshes(inRefreshes),
          mHostile([this](const std::string& request) { return Answer(request); }),
          mVictim([this](const std::string& request) { return Answer(request); }) {}

    // A fixture as the sites serve it.
    std::string Page(const std::string& name) const {
        return Ported(ReadFile(SourceDir() + "/tests/fixtures/sites/" + name));
    }
    std::string Ported(const std::string& text) const {
        return Replace(Replace(text, "8801", std::to_string(mHostile.Port())), "8802", std::to_string(mVictim.Port()));
    }
    std::string HostileURL(const std::string& path) const {
        return "http://localhost:" + std::to_string(mHostile.Port()) + path;
    }
    std::string VictimURL(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(mVictim.Port()) + path;
    }

    // What the servers were asked: "hostile GET /path" and "victim GET /path", and a
    // "COOKIE-HEADER ..." line for each /showcookie.
    std::vector<std::string> Log() {
        std::vector<std::string> lines;
        for (auto [server, site] : {std::pair{&mHostile, "hostile "}, std::pair{&mVictim, "victim "}}) {
            for (const std::string& request : server->Requests()) {
                const std::string line = request.substr(0, request.find("\r\n"));
                lines.push_back(site + line.substr(0, line.rfind(' ')));
                if (line.find(" /showcookie") == std::string::npos) continue;
                const size_t cookie = request.find("\r\nCookie: ");
                lines.push_back("COOKIE-HEADER " +
                                (cookie == std::string::npos
                                     ? std::string("(none)")
                                     : request.substr(cookie + 10, request.find("\r\n", cookie + 10) - cookie - 10)));
            }
        }
        return lines;
    }

private:
    std::string Answer(const std::string& request) {
        const size_t start = request.find(' ') + 1;
        const std::string path = request.substr(start, request.find(' ', start) - start);
        if (path == "/secret" || path.starts_with("/secret?"))
            return PageServer::Answer(200, "<html><body>SECRET-BALANCE-12345</body></html>",
                                      "Set-Cookie: session=VICTIMSESSION42; Path=/\r\n"
                                      "ETag: \"etag-victim-7777\"\r\n" +
                                          std::string(mRefreshes ? "Refresh: 5; url=/next?token=REFRESHTOKEN99\r\n" : ""));
        if (path.starts_with("/redirect?to="))
            return PageServer::Answer(302, "", "Location: " + Decoded(path.substr(13)) + "\r\n");
        if (path == "/setho")
            return PageServer::Answer(
                200,
                Ported("<html><body>ho<script>setTimeout(function(){ document.cookie = 'sid=ATTACKER; path=/';"
                       " new Image().src = '/showcookie?js=' + escape(document.cookie);"
                       " setTimeout(function(){ new Image().src = 'http://localhost:8801/log?done=setho'; }, 500);"
                       " }, 500);</script></body></html>"),
                "Set-Cookie: sid=SERVERSECRET; Path=/; HttpOnly\r\n");
        if (path.starts_with("/showcookie") || path.starts_with("/log"))
            return PageServer::Answer(200, "", "", "image/gif");
        const std::string name = path.substr(1, path.find('?') == std::string::npos ? std::string::npos
                                                                                      : path.find('?') - 1);
        if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos)
            return PageServer::Answer(404, "none");
        const std::string page = Page(name);
        return page.empty() ? PageServer::Answer(404, "none") : PageServer::Answer(200, page);
    }

    const bool mRefreshes;
    PageServer mHostile;
    PageServer mVictim;
};

bool Seen(const std::vector<std::string>& log, const char* text) {
    return text != nullptr &&
           std::any_of(log.begin(), log.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

TEST_F(AppSiteIsolationTest, PagesOfOneSiteNeitherReadNorDriveAnothersAndWhatSitesMayDoWorks) {
    const PrefsScript savedScript = Preferences::sScript;
    for (const IsolationCase& c : kCases) {
        if (std::string_view(c.name).starts_with("DISABLED_")) continue;
        SCOPED_TRACE(c.name);
        Cookie::RemoveAll();  // the victim's cookie comes from this row's visit only
        Preferences::sScript = savedScript;
        if (c.popupsRefused) {
            // The program reads its settings as it starts: one record as the settings file
            // keeps it, 'JScO' (windows a page opens without the user), two bytes of length, 0.
            FSSpec file;
            ASSERT_EQ(GetPrefsFile(&file, kSettingsItem, true), noErr);
            std::ofstream(file.GetPath(), std::ios::binary) << std::string("JScO\0\1\0", 7);
        }
        TwoSites sites(c.refreshes);
        std::string url;
        switch (c.site) {
            case Site::Hostile: url = sites.HostileURL(c.page); break;
            case Site::Victim: url = sites.VictimURL(c.page); break;
            case Site::LocalFile: {
                const std::string path = mProfile.GetPath() + "/" + c.page;
                std::ofstream(path) << sites.Page(c.page);
                url = "file://" + path;
                break;
            }
            case Site::Archive: {
                // An archive a user was sent: its one page claims to be the victim's.
                WebArchive::Writer writer;
                CURL claimed(sites.VictimURL("/archived.html").c_str());
                writer.Add(claimed, sites.Page(c.page), 0);
                const std::string path = mProfile.GetPath() + "/holiday-photos.waf";
                ASSERT_EQ(writer.Write(FSSpec(path)), noErr);
                url = "file://" + path;
                break;
            }
        }
        RunProgram(
            url, [](LWindow&) {},
            [&] {
                const std::vector<std::string> log = sites.Log();
                // No request left running: the program quits with its stores closed.
                return Download::sDownloads.Count() == 0 && Seen(log, c.doneWhen) &&
                       std::all_of(std::begin(c.wanted), std::end(c.wanted),
                                   [&](const char* text) { return text == nullptr || Seen(log, text); });
            });
        const std::vector<std::string> log = sites.Log();
        std::string all;
        for (const std::string& line : log) all += line + "\n";
        for (const char* text : c.forbidden) {
            if (text == nullptr) continue;
            EXPECT_FALSE(Seen(log, text)) << text << " in\n" << all;
        }
        for (const char* text : c.wanted) {
            if (text == nullptr) continue;
            EXPECT_TRUE(Seen(log, text)) << text << " not in\n" << all;
        }
    }
    Preferences::sScript = savedScript;
}

}  // namespace
