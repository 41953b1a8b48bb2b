/*
 * Speaks by running espeak-ng as a child process. Speak stops the running child, writes the SSML
 * to a temporary file and spawns the program on it. The process id and the file name then belong
 * together until Busy sees the child's exit or Stop ends it; either way the child is collected and
 * the file removed. The recording path is shared by all outputs and read at each Speak.
 */
#include "platform/services/SpeechOutput.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr char kSpeaker[] = "espeak-ng";

std::string& Recording() {
    static std::string path;
    return path;
}

// The synthesizer's program in PATH.
bool SpeakerInstalled() {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        const size_t end = folders.find(':', start);
        const std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // An empty entry, which a shell would read as the current folder, is passed over.
        if (!folder.empty() && access((folder + "/" + kSpeaker).c_str(), X_OK) == 0) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

}  // namespace

std::unique_ptr<SpeechOutput> SpeechOutput::Open() {
    if (!SpeakerInstalled()) return nullptr;
    return std::unique_ptr<SpeechOutput>(new SpeechOutput());
}

SpeechOutput::~SpeechOutput() { Stop(); }

void SpeechOutput::SetRecording(const std::string& inPath) { Recording() = inPath; }

// Speak escapes nothing itself, so plain text must pass through here before tags are put around
// it.
std::string SpeechOutput::EscapeText(const std::string& inText) {
    std::string text;
    text.reserve(inText.size());
    for (const char c : inText) {
        switch (c) {
            case '&': text += "&amp;"; break;
            case '<': text += "&lt;"; break;
            case '>': text += "&gt;"; break;
            case '"': text += "&quot;"; break;
            default: text += c; break;
        }
    }
    return text;
}

bool SpeechOutput::Speak(const std::string& inSSML) {
    Stop();
    // The text goes in a file of its own: a long page would fill a pipe and hold the browser
    // until the speaker had read that far.
    const char* temporary = std::getenv("TMPDIR");
    std::string name =
        std::string(temporary != nullptr && *temporary == '/' ? temporary : "/tmp") + "/tolm-speech-XXXXXX";
    // mkostemp writes the chosen name over the X's in place; O_CLOEXEC keeps the descriptor out of
    // the child.
    const int file = mkostemp(name.data(), O_CLOEXEC);
    if (file < 0) return false;
    const std::string text = "<speak>" + inSSML + "</speak>";
    bool written = true;
    for (size_t at = 0; at < text.size() && written;) {
        const ssize_t got = write(file, text.data() + at, text.size() - at);
        if (got < 0 && errno == EINTR) continue;
        written = got > 0;
        // A write may take only part of the text, so the next one goes on from there.
        if (written) at += size_t(got);
    }
    close(file);
    if (!written) {
        unlink(name.c_str());
        return false;
    }
    // -m: SSML; the text file is read by name, never put on the command line.
    std::vector<std::string> arguments{kSpeaker, "-m", "-f", name};
    if (!Recording().empty()) arguments.insert(arguments.end(), {"-w", Recording()});
    std::vector<char*> argv;
    // These pointers lead into the strings of arguments, which must not change or grow from here
    // until the spawn.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, kSpeaker, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        unlink(name.c_str());
        return false;
    }
    mSpeaker = child;
    mTextFile = name;
    return true;
}

bool SpeechOutput::Busy() {
    if (mSpeaker < 0) return false;
    int status = 0;
    // Zero means still running; the child's id or an error both count as ended.
    const pid_t ended = waitpid(mSpeaker, &status, WNOHANG);
    if (ended == 0) return true;
    mSpeaker = -1;
    ForgetText();
    return false;
}

void SpeechOutput::Stop() {
    if (mSpeaker < 0) return;
    kill(mSpeaker, SIGTERM);
    int status = 0;
    // Waits for the exit, so no zombie stays and the file is not removed under a running speaker.
    while (waitpid(mSpeaker, &status, 0) < 0 && errno == EINTR) {}
    mSpeaker = -1;
    ForgetText();
}

void SpeechOutput::ForgetText() {
    if (!mTextFile.empty()) unlink(mTextFile.c_str());
    mTextFile.clear();
}
