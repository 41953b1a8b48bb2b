/*
 * Runs real programs through RunProgramAndWait, then swaps in a launcher that records its
 * arguments so that OpenWithDesktop can be checked without opening anything. The return value
 * tells whether the program could be started, and the status holds the program's own exit code.
 * The launcher is a global setting, so the second test puts it back when done.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/files/Files.h"
#include "platform/services/Launch.h"
#include "tests/support/TemporaryProfile.h"

TEST(Launch, ArgumentsReachTheProgramAsTheyAreWithoutAShell) {
    TemporaryProfile profile;
    // A shell would run the second command and expand the variable; an argument vector
    // gives "touch" one odd file name.
    const std::string name = profile.GetPath() + "/a; touch injected $HOME";
    int status = -1;
    ASSERT_EQ(RunProgramAndWait({"touch", name}, &status), noErr);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(FSpExists(FSSpec(name)));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(profile.GetPath()), {}), 1);

    ASSERT_EQ(RunProgramAndWait({"false"}, &status), noErr);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(RunProgramAndWait({"tolm-no-such-program-anywhere"}, &status), fnfErr);
    EXPECT_EQ(RunProgramAndWait({}, &status), paramErr);
}

TEST(Launch, TheDesktopOpenerGetsOneArgument) {
    struct Recorder final : ProgramLauncher {
        OSErr Launch(const std::vector<std::string>& inArguments) override {
            last = inArguments;
            return noErr;
        }
        std::vector<std::string> last;
    } recorder;
    SetProgramLauncher(&recorder);
    EXPECT_EQ(OpenWithDesktop("/tmp/file name.pdf"), noErr);
    EXPECT_EQ(recorder.last, (std::vector<std::string>{"xdg-open", "/tmp/file name.pdf"}));
    EXPECT_EQ(OpenWithDesktop("--help"), paramErr);  // would be read as an option
    EXPECT_EQ(OpenWithDesktop(""), paramErr);
    // The recorder is a local, so the launcher must stop pointing at it before the test returns.
    SetProgramLauncher(nullptr);
    EXPECT_NE(&GetProgramLauncher(), &recorder);
}
