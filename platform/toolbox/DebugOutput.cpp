#include "platform/toolbox/DebugOutput.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>

namespace {

std::atomic<BeepHandler> sBeepHandler{nullptr};
std::atomic<DebugMessageHandler> sMessageHandler{nullptr};
std::atomic<unsigned long> sBeepCount{0};

}  // namespace

void SysBeep(short) {
    sBeepCount.fetch_add(1);
    if (BeepHandler handler = sBeepHandler.load())
        handler();
    else if (isatty(STDERR_FILENO))
        std::fputc('\a', stderr);
}

void SetBeepHandler(BeepHandler inHandler) { sBeepHandler.store(inHandler); }

unsigned long GetBeepCount() { return sBeepCount.load(); }

void DebugMessage(const char* inText) {
    if (inText == nullptr || inText[0] == 0) return;
    if (DebugMessageHandler handler = sMessageHandler.load()) {
        handler(inText);
        return;
    }
    // Standard error is line-based: each message is one line of its own, whatever its caller
    // ended it with (nothing, or the console's carriage return).
    std::string line(inText);
    if (line.back() == '\r')
        line.back() = '\n';
    else if (line.back() != '\n')
        line.push_back('\n');
    std::fputs(line.c_str(), stderr);
}

void SetDebugMessageHandler(DebugMessageHandler inHandler) { sMessageHandler.store(inHandler); }
