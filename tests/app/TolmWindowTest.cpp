// The program opens a real window through SDL2 on an X server of its own (Xvfb), and what
// the window shows is the start window, not a blank area.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/graphics/GrafPort.h"
#include "tests/support/TemporaryProfile.h"
#include "tests/support/Xvfb.h"

namespace {

std::string Env(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v ? v : fallback;
}

}  // namespace

TEST(Tolm, OpensAWindowUnderXThatIsNotBlank) {
    TemporaryProfile profile;  // the program loads and saves its stores there
    Xvfb x;
    ASSERT_FALSE(x.Display().empty()) << "Xvfb did not start (scripts/install-deps installs it)";
    const std::string tolm = Env("TOLM_BINARY_DIR", "build") + "/app/tolm";
    const std::string shot = (std::filesystem::temp_directory_path() / ("tolm-shot-" + std::to_string(getpid()) + ".png")).string();
    const int status = RunProgram({tolm, "--screenshot", shot, "--quit-after", "30"},
                           // The X and font libraries keep some memory to the end on purpose;
                           // leak checks of this program run in the headless tests.
                           {"DISPLAY=" + x.Display(), "TOLM_DISPLAY=sdl2", "ASAN_OPTIONS=detect_leaks=0",
                                  "TOLM_PROFILE=" + profile.GetPath()});
    ASSERT_EQ(status, 0);
    auto image = GrafPort::ReadPNG(shot);
    std::filesystem::remove(shot);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width(), 640);
    EXPECT_EQ(image->Height(), 480);
    // The start window: its title band and text, in more than a couple of colours.
    std::set<uint32_t> colours;
    for (uint32_t p : image->CopyPixels()) colours.insert(p);
    EXPECT_GT(colours.size(), 10u);
    EXPECT_EQ(image->GetPixel(5, 5), 0xFF2E4A7Au);
}

TEST(Tolm, RefusesUnknownArguments) {
    const std::string tolm = Env("TOLM_BINARY_DIR", "build") + "/app/tolm";
    EXPECT_EQ(RunProgram({tolm, "--no-such-flag"}, {}), 2);
    EXPECT_EQ(RunProgram({tolm, "--quit-after", "soon"}, {}), 2);
}
