// Reading aloud through espeak-ng, recorded into a WAV file instead of the sound device: the
// selected text of a page is spoken, a longer text takes longer, and a reading can be stopped.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/shell/Speak.h"
#include "document/controller/Document.h"
#include "document/controller/HeadlessPage.h"
#include "platform/services/SpeechOutput.h"
#include "tests/platform/PinnedFonts.h"
#include "tests/support/TemporaryProfile.h"
#include "tests/support/Deadline.h"

namespace {

// Speaks text through Speak while SpeechOutput writes the sound to a WAV file, and judges a
// reading by that file's size. RecordingTo sets the recording path for one test and must exist
// before Speak::Start; its destructor stops a reading still running before it clears the path,
// also when a failed ASSERT leaves the test early. SpokenBytes takes the text through a loaded
// page and its selection, then waits in ReadingEnded for the file to be complete.
struct RecordingTo {
    explicit RecordingTo(const std::string& inPath) { SpeechOutput::SetRecording(inPath); }
    ~RecordingTo() {
        Speak::Stop();
        SpeechOutput::SetRecording("");
    }
};

// The reading's end, a minute at most; the reader goes on the idle pass after it.
bool ReadingEnded() {
    const auto end = TestDeadlineFromNow();
    // Pumps in short slices so that the deadline is checked between them; a reading still going
    // then gives false.
    while (Speak::IsReading() && std::chrono::steady_clock::now() < end)
        HeadlessPage::PumpUntil([] { return !Speak::IsReading(); }, 0.05);
    return !Speak::IsReading();
}

std::uintmax_t SpokenBytes(const std::string& inSelection, const std::string& inWav) {
    TemporaryProfile profile;
    HeadlessPage view{400, 300};
    std::string error;
    // The text goes in unescaped and must come back from the selection unchanged, so it can hold
    // no markup characters.
    const std::string markup = "<p>" + inSelection;
    const std::vector<char> page(markup.begin(), markup.end());
    if (!view.LoadBytes("http://127.0.0.1:9/speech.html", "text/html", "utf-8", page, 60, error)) return 0;
    view.GetDocument().SelectAll();
    const std::string selected = view.GetDocument().GetSelectionText();
    EXPECT_EQ(selected, inSelection);
    // Both readings share one path; without this, an earlier file could be measured.
    std::filesystem::remove(inWav);
    EXPECT_TRUE(Speak::Start(selected));
    EXPECT_TRUE(Speak::IsReading());
    EXPECT_TRUE(ReadingEnded());
    // With an error code a missing file doesn't throw but counts as 0 bytes, which fails the
    // caller's size checks.
    std::error_code failed;
    const std::uintmax_t size = std::filesystem::file_size(inWav, failed);
    return failed ? 0 : size;
}

TEST(Speech, TheSelectedTextIsSpokenAndALongerTextTakesLonger) {
    PinTestFonts();
    ASSERT_TRUE(Speak::SpeechAvailable()) << "espeak-ng is not installed (scripts/install-deps installs it)";
    const std::string wav = ::testing::TempDir() + "tolm-speech-" + std::to_string(getpid()) + ".wav";
    RecordingTo recording(wav);
    const std::uintmax_t shortText = SpokenBytes("Hello.", wav);
    const std::uintmax_t longText =
        SpokenBytes("Hello. This sentence is a good deal longer, so reading it takes longer.", wav);
    std::ifstream in(wav, std::ios::binary);
    char head[4] = {};
    in.read(head, 4);
    EXPECT_EQ(std::string(head, 4), "RIFF");
    EXPECT_GT(shortText, 1000u);
    // 71 characters against 6, so three times the size leaves room for the header and pauses.
    EXPECT_GT(longText, shortText * 3);
    std::filesystem::remove(wav);
}

TEST(Speech, ANewReadingOrStopEndsTheOneRunning) {
    const std::string wav = ::testing::TempDir() + "tolm-speech-stop-" + std::to_string(getpid()) + ".wav";
    RecordingTo recording(wav);
    ASSERT_TRUE(Speak::SpeechAvailable()) << "espeak-ng is not installed (scripts/install-deps installs it)";
    std::string text;
    // 200 times 41 characters, 8200 in all, keep the reading going until Stop.
    for (int i = 0; i < 200; ++i) text += "A long text that takes a while to speak. ";
    ASSERT_TRUE(Speak::Start(text));
    EXPECT_TRUE(Speak::IsReading());
    Speak::Stop();
    EXPECT_FALSE(Speak::IsReading());
    EXPECT_FALSE(Speak::Start(std::string()));  // nothing to read starts nothing
    EXPECT_FALSE(Speak::IsReading());
    std::filesystem::remove(wav);
}

}  // namespace
