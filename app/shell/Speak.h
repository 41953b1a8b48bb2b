#pragma once

// Reading aloud: the current page or a piece of text (the selection) is spoken through the
// desktop's synthesizer while the browser goes on. A page is first collected into chunks (its
// text nodes, the alternative texts of pictures and objects, table summaries, its frames and
// iframes in order), with a pause before each block, after each line break and after each
// frame; an idler then hands the chunks to the synthesizer one stretch between pauses at a
// time, so that the reading can be stopped at any moment. At most one reading runs; starting
// another, Stop, switching tabs and quitting end it.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/framework/LPeriodical.h"

class Document;
class SpeechOutput;

class Speak : public LPeriodical {
public:
    ~Speak() override;
    // A chunk that is this alone is a pause of kPauseTicks before the reading goes on.
    static constexpr const char* kPause = " ";
    static constexpr UInt32 kPauseTicks = 20;

    // Whether the desktop has a synthesizer.
    static bool SpeechAvailable();
    // Reads the text (UTF-8) aloud; false when nothing could be started.
    static bool Start(const std::string& inText);
    // Reads the page aloud: null reads the front browser window's page.
    static bool Start(Document* inDocument);
    static void Stop();
    static bool IsReading() { return sReader != nullptr; }

    // The chunks a page is read in (UTF-8; kPause for a pause), in reading order.
    static std::vector<std::string> CollectPage(Document& inDocument);

    // Told each stretch of text as it goes to the synthesizer, and kPause as each pause starts
    // (a view of what is being read; null: nobody).
    static std::function<void(const std::string&)> sSpokenHook;

    void SpendTime(const EventRecord& inMacEvent) override;

private:
    explicit Speak(std::unique_ptr<SpeechOutput> inOutput);
    static bool Begin(std::vector<std::string> inChunks);

    static std::unique_ptr<Speak> sReader;
    std::unique_ptr<SpeechOutput> mOutput;
    std::deque<std::string> mChunks;  // consumed from the front
    UInt32 mPauseEnd = 0;             // tick count; 0: no pause under way
};
