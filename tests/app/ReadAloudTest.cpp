// Reading a page aloud in the running program: what the page is read as (its texts, the
// alternative texts of pictures and objects, table summaries, frames and iframes in order,
// with the pauses between them; never form lists, text areas, applets, embeds or scripts),
// what reaches the synthesizer and when, and that another tab ends the reading. Speech goes
// into a WAV file, not the sound device.

#include <unistd.h>

#include "app/shell/Speak.h"
#include "platform/services/SpeechOutput.h"
#include "tests/app/AppWiring.h"

namespace {

class ReadAloudTest : public AppWiringTest {
protected:
    void SetUp() override {
        AppWiringTest::SetUp();
        mWav = mProfile.GetPath() + "/speech.wav";
        SpeechOutput::SetRecording(mWav);
    }
    void TearDown() override {
        Speak::sSpokenHook = nullptr;
        Speak::Stop();
        SpeechOutput::SetRecording("");
        AppWiringTest::TearDown();
    }
    std::string Write(const std::string& inName, const std::string& inMarkup) {
        const std::string path = mProfile.GetPath() + "/" + inName;
        std::ofstream(path) << inMarkup;
        return "file://" + path;
    }
    // The page and the pages of its frames and iframes are in.
    static bool AllLoaded(Document* inPage) {
        if (inPage == nullptr || !inPage->IsLoadComplete() || inPage->IsLayoutPending()) return false;
        for (Document* child : inPage->GetChildDocuments())
            if (!AllLoaded(child)) return false;
        return true;
    }

    std::string mWav;
};

const std::string P = Speak::kPause;

TEST_F(ReadAloudTest, APageIsReadAsItsTextsAndAlternativesWithAPauseBeforeEachBlock) {
    ASSERT_TRUE(Speak::SpeechAvailable()) << "espeak-ng is not installed (scripts/install-deps installs it)";
    const std::string url = Write("page.html",
                                  "<html><head><title>Page</title><style>p{}</style></head><body>"
                                  "One<br>two<p>Para <img src='x.png' alt='a bird'> end</p>"
                                  "<select><option>never option</option></select><textarea>never area</textarea>"
                                  "<table summary='the sums'><tr><td>cell a</td><td>cell b</td></tr></table>"
                                  "<object data='x.png' type='image/png' alt='an object'><p>never object</p></object>"
                                  "<applet code='x.class'><p>never applet</p></applet><embed src='x.swf'>"
                                  "<script>var never = 'script';</script><div style='display:none'>never hidden</div>"
                                  "<p>last</p></body></html>");
    std::vector<std::string> chunks;
    RunProgram(
        url, [](LWindow&) {},
        [&] {
            if (!Loaded(FrontPage(), "Page")) return false;
            chunks = Speak::CollectPage(*FrontPage());
            return true;
        });
    // (The pause before the summary is the text area's, which is a block of its own.)
    EXPECT_EQ(chunks, (std::vector<std::string>{P, "One", P, "two", P, "Para ", "a bird", " end", P, "the sums", P,
                                                "cell a", P, "cell b", P, "an object", P, "last"}));
}

TEST_F(ReadAloudTest, FramesAreReadInOrderWithAPauseAfterEachAndTheirIframesWithin) {
    Write("left.html", "<html><body><p>left osprey</p></body></html>");
    Write("right.html", "<html><body><p>right plover</p><iframe src='inner.html'></iframe> after</body></html>");
    Write("inner.html", "<html><body>inner wren</body></html>");
    const std::string url = Write("frames.html",
                                  "<html><head><title>Frames</title></head><frameset cols='50%,*'>"
                                  "<frame src='left.html'><frame src='right.html'></frameset></html>");
    std::vector<std::string> chunks;
    RunProgram(
        url, [](LWindow&) {},
        [&] {
            Document* page = FrontPage();
            if (!Loaded(page, "Frames") || page->CountFrames() < 2 || !AllLoaded(page)) return false;
            chunks = Speak::CollectPage(*page);
            return true;
        });
    EXPECT_EQ(chunks, (std::vector<std::string>{P, "left osprey", P, "right plover", P, "inner wren", " after", P}));
}

TEST_F(ReadAloudTest, TheSynthesizerGetsEachStretchAfterItsPauseAndAnotherTabEndsTheReading) {
    ASSERT_TRUE(Speak::SpeechAvailable()) << "espeak-ng is not installed (scripts/install-deps installs it)";
    std::string page = "<html><head><title>Long</title></head><body><p>First words.</p><p>Second words.</p>";
    for (int i = 0; i < 40; ++i) page += "<p>A paragraph that keeps the reader busy for a while.</p>";
    const std::string url = Write("long.html", page + "</body></html>");
    struct Heard {
        std::string text;
        UInt32 tick;
    };
    std::vector<Heard> heard;
    Speak::sSpokenHook = [&](const std::string& inText) { heard.push_back({inText, TickCount()}); };
    bool started = false, switched = false;
    bool stoppedBySwitch = false;
    RunProgram(
        url, [](LWindow&) {},
        [&] {
            if (!started) {
                if (!Loaded(FrontPage(), "Long")) return false;
                started = true;
                EXPECT_TRUE(LCommander::GetTopCommander()->ProcessCommand(cmd_AppReadAloud, nullptr));
                EXPECT_TRUE(Speak::IsReading());
                return false;
            }
            if (!switched) {
                if (heard.size() < 4) return false;  // two pauses and two stretches went out
                switched = true;
                EXPECT_TRUE(Speak::IsReading());
                LCommander::GetTopCommander()->ProcessCommand(cmd_AppNewTab, nullptr);
                stoppedBySwitch = !Speak::IsReading();
                return false;
            }
            return true;
        });
    EXPECT_TRUE(stoppedBySwitch) << "the new tab left the reading going";
    ASSERT_GE(heard.size(), 4u);
    EXPECT_EQ(heard[0].text, P);
    EXPECT_EQ(heard[1].text, "First words.");
    EXPECT_EQ(heard[2].text, P);
    EXPECT_EQ(heard[3].text, "Second words.");
    // Each stretch waits out its pause.
    EXPECT_GE(heard[1].tick - heard[0].tick, Speak::kPauseTicks);
    EXPECT_GE(heard[3].tick - heard[2].tick, Speak::kPauseTicks);
    // The first stretch was spoken into the recording.
    std::error_code failed;
    EXPECT_GT(std::filesystem::file_size(mWav, failed), 1000u);
}

}  // namespace
