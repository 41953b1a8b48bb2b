#include "platform/toolbox/DebugOutput.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>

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

void SetBeepHandler(BeepHandler inHandler) {
    sBeepHandler.store(inHandler);
}

unsigned long GetBeepCount() {
    return sBeepCount.load();
}

void DebugMessage(const char* inText) {
    if (inText == nullptr || inText[0] == 0)
        return;
    if (DebugMessageHandler handler = sMessageHandler.load())
        handler(inText);
    else
        std::fputs(inText, stderr);
}

void SetDebugMessageHandler(DebugMessageHandler inHandler) {
    sMessageHandler.store(inHandler);
}
