// Pages of two sites kept apart in the running program: the browser itself (headless) on a
// page of a hostile site ("localhost") beside a victim site ("127.0.0.1"), both served on
// loopback by tests/app/oracles/two_sites.py, which logs every request. Each row names the page
// the program opens, the log entry that says the page's attempt has run, and the log entry
// that must not appear (what the attempt took or did).

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "foundation/StoreFiles.h"
#include "platform/files/FSSpec.h"
#include "tests/net/StoreTestSupport.h"
#include "tests/support/TemporaryProfile.h"
#include "tests/support/Xvfb.h"

namespace two_sites_test {

struct Row {
    const char* finding;
    const char* page;       // "hostile:/path" or "victim:/path"
    const char* ran;        // in the log once the page's attempt has run
    const char* forbidden;  // must not be in the log; "{hostile}" is the hostile site's port
    bool popupsRefused;     // the settings refuse windows a page opens without the user
};

const Row kRows[] = {
    // A Refresh header is read against the page that sent it: the victim's token goes to the
    // victim, not to the page shown before.
    {"S7", "hostile:/refresh.html", "GET /next?token=", "{hostile} GET /next?token=REFRESHTOKEN99", false},
    // A redirect to another origin ends the script's request as a network error: nothing of
    // the reply (the redirect's status, the target's ETag) reaches the page.
    {"S8", "hostile:/xhr.html", "GET /log?xhr=", "etag-victim-7777", false},
    {"S8", "hostile:/xhr.html", "GET /log?xhr=", "status%3D302", false},
    // document.cookie cannot replace the server's HttpOnly cookie.
    {"S9", "victim:/setho", "COOKIE-HEADER", "COOKIE-HEADER sid=ATTACKER", false},
    // With pop-ups refused, a form a timer submits to _blank opens nothing (window.open on the
    // same page was refused already).
    {"S12", "hostile:/popups.html", "GET /log?done", "GET /blank.html?via=form", true},
};

std::string ReadAll(const std::string& inPath) {
    std::ifstream in(inPath);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the program on the URL with the profile until the log holds the text (or a minute
// passed); answers the log.
std::string RunUntil(const std::string& inURL, const std::string& inProfile, const std::string& inLog,
                     const std::string& inRan) {
    const char* dir = std::getenv("TOLM_BINARY_DIR");
    const std::string tolm = std::string(dir ? dir : "build") + "/app/tolm";
    // A runtime folder of its own: a browser already running would otherwise take the URL.
    const std::string runtime = inProfile + "/run";
    std::filesystem::create_directories(runtime);
    chmod(runtime.c_str(), 0700);
    pid_t program = 0;
    if (RunProgram({tolm, "--quit-after", "6000", inURL},
                   {"TOLM_DISPLAY=headless", "TOLM_PROFILE=" + inProfile, "XDG_RUNTIME_DIR=" + runtime,
                    "ASAN_OPTIONS=detect_leaks=0"},
                   &program) != 0)
        return "";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string log;
    while (std::chrono::steady_clock::now() < end) {
        log = ReadAll(inLog);
        if (log.find(inRan) != std::string::npos) break;
        if (waitpid(program, nullptr, WNOHANG) == program) {
            program = 0;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (program > 0) {
        kill(program, SIGTERM);
        waitpid(program, nullptr, 0);
    }
    // What came in while the program ended.
    return ReadAll(inLog);
}

TEST(TwoSites, APageOfOneSiteTakesNothingOfTheOther) {
    const std::string script = SourceDir() + "/tests/app/oracles/two_sites.py";
    for (const Row& row : kRows) {
        SCOPED_TRACE(std::string(row.finding) + " " + row.page + " must not log " + row.forbidden);
        TemporaryProfile profile;
        const std::string log = profile.GetPath() + "/requests.log";
        LoopbackServer victim({"/usr/bin/python3", script, log});
        ASSERT_NE(victim.Port(), 0) << "the victim site did not start";
        const std::string victimBase = "http://127.0.0.1:" + std::to_string(victim.Port());
        LoopbackServer hostile({"/usr/bin/python3", script, log, victimBase});
        ASSERT_NE(hostile.Port(), 0) << "the hostile site did not start";
        const std::string hostileBase = "http://localhost:" + std::to_string(hostile.Port());
        if (row.popupsRefused) {
            // One settings record, as the settings file keeps it: 'JScO' (windows a page opens
            // without the user), two bytes of length, the value 0.
            FSSpec file;
            ASSERT_EQ(GetPrefsFile(&file, kSettingsItem, true), noErr);
            std::ofstream(file.GetPath(), std::ios::binary) << std::string("JScO\0\1\0", 7);
        }
        const std::string page = row.page;
        const bool onVictim = page.starts_with("victim:");
        const std::string url = (onVictim ? victimBase : hostileBase) + page.substr(page.find(':') + 1);
        const std::string seen = RunUntil(url, profile.GetPath(), log, row.ran);
        ASSERT_NE(seen.find(row.ran), std::string::npos) << "the page's attempt never ran:\n" << seen;
        std::string forbidden = row.forbidden;
        if (const size_t at = forbidden.find("{hostile}"); at != std::string::npos)
            forbidden.replace(at, 9, std::to_string(hostile.Port()));
        EXPECT_EQ(seen.find(forbidden), std::string::npos) << seen;
    }
}

}  // namespace two_sites_test
