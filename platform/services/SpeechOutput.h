#pragma once

// Speech through the desktop's synthesizer, espeak-ng, run as a program of its own: the text
// is handed over in a temporary file and spoken while the browser goes on; Busy tells
// whether it still speaks and Stop ends it. The text is SSML, so a reader can put pauses
// (<break/>) between its pieces. Speech goes to the sound device, or into a WAV file that
// SetRecording names (a program that keeps what was read, and the tests).

#include <memory>
#include <string>
#include <sys/types.h>

#include "platform/toolbox/Types.h"

class SpeechOutput {
public:
    // A synthesizer to speak through; null when espeak-ng is not installed.
    static std::unique_ptr<SpeechOutput> Open();
    ~SpeechOutput();  // stops the speech
    SpeechOutput(const SpeechOutput&) = delete;
    SpeechOutput& operator=(const SpeechOutput&) = delete;

    // Starts speaking the SSML text (what was being spoken stops); false when the synthesizer
    // cannot be started.
    bool Speak(const std::string& inSSML);
    bool Busy();
    void Stop();

    // The WAV file speech goes into from now on (each Speak writes it anew); empty: the sound
    // device.
    static void SetRecording(const std::string& inPath);
    // The text with the characters that mean something in SSML written as references.
    static std::string EscapeText(const std::string& inText);

private:
    SpeechOutput() = default;
    void ForgetText();
    pid_t mSpeaker = -1;    // the running espeak-ng, -1 when none
    std::string mTextFile;  // the text it reads, removed once it is done
};
