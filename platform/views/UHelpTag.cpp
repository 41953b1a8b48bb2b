#include "platform/views/UHelpTag.h"

namespace {

HelpTagContent sCurrent;
bool sShowing = false;
SInt32 sDelay = 1000;

}  // namespace

void UHelpTag::Show(const std::string& inText, const Rect& inHotRect, SInt16 inSide) {
    if (inText.empty()) return;
    sCurrent = HelpTagContent{inText, inHotRect, inSide};
    sShowing = true;
}

void UHelpTag::Hide() {
    sShowing = false;
    sCurrent = HelpTagContent{};
}

bool UHelpTag::IsShowing() { return sShowing; }
const HelpTagContent& UHelpTag::Current() { return sCurrent; }
SInt32 UHelpTag::GetDelay() { return sDelay; }
void UHelpTag::SetDelay(SInt32 inDelay) { sDelay = inDelay; }
