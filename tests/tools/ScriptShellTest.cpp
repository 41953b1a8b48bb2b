// Golden-output scripts through the built tolm-js: every tests/fixtures/js/NAME.js runs on its
// own (in the time zone NAME.tz names, when that file exists); its standard output must equal
// NAME.expected, and its standard error NAME.stderr when that file exists (the run must then
// fail with status 1 unless every line of it is a warning; otherwise succeed with 0).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(ScriptShell, RunsEveryGoldenScriptWithItsExpectedOutput) {
    const char* source = std::getenv("TOLM_SOURCE_DIR");
    const char* binary = std::getenv("TOLM_BINARY_DIR");
    ASSERT_TRUE(source && binary);
    const fs::path folder = fs::path(source) / "tests/fixtures/js";
    const fs::path shell = fs::path(binary) / "tools/tolm-js";
    ASSERT_TRUE(fs::exists(shell)) << shell;
    const fs::path scratch = fs::temp_directory_path() / ("tolm-js-test-" + std::to_string(::getpid()));
    fs::create_directories(scratch);

    int scripts = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".js") continue;
        ++scripts;
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        const fs::path out = scratch / (name + ".out");
        const fs::path err = scratch / (name + ".err");
        // Run from the fixture folder so reports name the script as NAME.js; NAME.tz, when
        // present, names the time zone the script runs in.
        std::string zone;
        if (fs::exists(folder / (name + ".tz"))) {
            zone = ReadFile(folder / (name + ".tz"));
            zone.erase(zone.find_last_not_of("\n") + 1);
            zone = "TZ='" + zone + "' ";
        }
        const std::string command = "cd '" + folder.string() + "' && " + zone + "'" + shell.string() + "' '" + name +
                                    ".js' >'" + out.string() + "' 2>'" + err.string() + "'";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        const fs::path expectedErr = folder / (name + ".stderr");
        const bool reports = fs::exists(expectedErr);
        const std::string expectedText = reports ? ReadFile(expectedErr) : std::string();
        bool shouldFail = false;
        std::istringstream lines(expectedText);
        for (std::string line; std::getline(lines, line);)
            if (line.find(": warning ") == std::string::npos) shouldFail = true;
        EXPECT_EQ(WEXITSTATUS(status), shouldFail ? 1 : 0);
        EXPECT_EQ(ReadFile(out), ReadFile(folder / (name + ".expected")));
        EXPECT_EQ(ReadFile(err), expectedText);
    }
    EXPECT_GE(scripts, 5);
    fs::remove_all(scratch);
}

// The shell loads the libraries its code calls and no other: the windowing, font, text and
// network libraries of the browser cost a short script most of its time and memory.
TEST(ScriptShell, LoadsNoLibraryOfTheBrowserItDoesNotCall) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer build links the C++ runtime as a shared library, and its link differs";
#endif
    const char* binary = std::getenv("TOLM_BINARY_DIR");
    ASSERT_TRUE(binary);
    const fs::path shell = fs::path(binary) / "tools/tolm-js";
    const fs::path listing = fs::temp_directory_path() / ("tolm-js-needed-" + std::to_string(::getpid()));
    const std::string command = "readelf -d '" + shell.string() + "' >'" + listing.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string needed = ReadFile(listing);
    fs::remove(listing);
    ASSERT_NE(needed.find("libc.so"), std::string::npos) << needed;
    for (const char* library : {"libcairo", "libSDL2", "libX11", "libharfbuzz", "libfreetype", "libfontconfig",
                                "libicu", "libssl", "libcrypto", "libpsl", "libz.", "libzip", "libpng", "libjpeg",
                                "libtiff", "libsecret", "libglib", "libgio", "libcups"}) {
        SCOPED_TRACE(library);
        EXPECT_EQ(needed.find(std::string("[") + library), std::string::npos) << needed;
    }
}
