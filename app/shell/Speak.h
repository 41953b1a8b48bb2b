#pragma once

// Reading aloud: the current page or a piece of text (the selection) is spoken through the
// desktop's synthesizer while the browser goes on, a pause after each block of the page. At
// most one reading runs; starting another, Stop, switching tabs and quitting end it.

#include <memory>
#include <string>

#include "platform/framework/LPeriodical.h"

class Document;
class SpeechOutput;

class Speak : public LPeriodical {
public:
    ~Speak() override;
    // Whether the desktop has a synthesizer.
    static bool SpeechAvailable();
    // Reads the text (UTF-8) aloud; false when nothing could be started.
    static bool Start(const std::string& inText);
    // Reads the page aloud: null reads the front browser window's page.
    static bool Start(Document* inDocument);
    static void Stop();
    static bool IsReading() { return sReader != nullptr; }

    void SpendTime(const EventRecord& inMacEvent) override;

private:
    explicit Speak(std::unique_ptr<SpeechOutput> inOutput);
    static bool Begin(const std::string& inSSML);

    static std::unique_ptr<Speak> sReader;
    std::unique_ptr<SpeechOutput> mOutput;
};
