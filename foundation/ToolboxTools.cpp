/*
 * Gathers small system services: it parses the version text, maps region numbers to language
 * codes, turns key events into character and key codes, and watches the mouse. A press is
 * classified by a loop that knows the pointer only through the sampler it is handed;
 * GetMouseAction gives it the display's sampler and chooses the hold time from the settings. The
 * smoothing and kiosk switches live in file-level state, so they apply to the whole program.
 */
#include "foundation/ToolboxTools.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "foundation/AsciiCase.h"
#include "foundation/settings/Preferences.h"
#include "platform/display/Display.h"
#include "platform/text/TextLayout.h"
#include "platform/toolbox/Clock.h"
#include "platform/views/DisplayEventSource.h"
#include "platform/views/LPane.h"
#include "platform/views/LWindow.h"
#include "platform/toolbox/DebugOutput.h"
#include "platform/toolbox/PString.h"
#include "platform/toolbox/Version.h"

namespace {

// The resources are written in English; a translated build changes this number.
constexpr SInt16 kApplicationRegion = 0;

std::atomic<bool> sAntiAliasing{false};
std::atomic<bool> sKioskPresentation{false};
// Null until a handler is installed, so both kiosk calls test it before calling.
XFrameworks::PresentationHandler sPresentationHandler = nullptr;

void AppendNumber(std::string& ioText, unsigned value) { ioText += std::to_string(value); }

}  // namespace

void GetVersion(unsigned char& outMajor, unsigned char& outMinor, unsigned char& outBugFix) {
    unsigned values[3] = {0, 0, 0};
    std::string_view text = GetTolmVersionText();
    // Reads up to three runs of digits separated by points and stops at anything else, leaving the
    // remaining numbers 0: "3.0.2" gives 3, 0 and 2, while "3.1b4" gives 3, 1 and 0 because "b" is
    // not a point.
    for (unsigned& value : values) {
        size_t used = 0;
        while (used < text.size() && IsAsciiDigit(text[used])) {
            value = value * 10 + unsigned(text[used] - '0');
            ++used;
        }
        text = text.substr(used);
        if (!text.starts_with('.')) break;
        text.remove_prefix(1);
    }
    outMajor = static_cast<unsigned char>(values[0]);
    outMinor = static_cast<unsigned char>(values[1]);
    outBugFix = static_cast<unsigned char>(values[2]);
}

void GetVersionNumber(unsigned char* outText, unsigned char inWithBugFix) {
    unsigned char major = 0, minor = 0, bugFix = 0;
    GetVersion(major, minor, bugFix);
    // Decimal numbers, not one character each: a minor version of 10 stays "10".
    std::string text;
    AppendNumber(text, major);
    text += '.';
    AppendNumber(text, minor);
    // A bug-fix number of 0 is left out even when asked for, so 3.0.0 reads "3.0".
    if (inWithBugFix && bugFix != 0) {
        text += '.';
        AppendNumber(text, bugFix);
    }
    SetPString(outText, text);
}

const char* LanguageCodeForRegion(SInt16 inRegion) {
    switch (inRegion) {
        case 1: return "fr";
        case 3: return "de";
        case 4: return "it";
        case 5: return "nl";
        case 7: return "sv";
        case 8: return "es";
        case 9: return "da";
        case 13: return "iw";
        case 14: return "ja";
        case 16: return "ar";
        case 49: return "ru";
        case 52: return "zh";
        case 53: return "tw";
        default: return "en";
    }
}

// The three bytes are two letters and the terminator, so every code in the table must stay exactly
// two letters long, and outCode needs room for three bytes.
void GetApplLanguage(char* outCode) { std::memcpy(outCode, LanguageCodeForRegion(kApplicationRegion), 3); }

void PlaySound(const unsigned char*) { SysBeep(1); }

void PlaySound(const char*) { SysBeep(1); }

void SetupSoundMenu(void*) {}

UInt16 GetCharCode(const EventRecord& inEvent) { return UInt16(inEvent.message & charCodeMask); }

UInt16 EventToCharCode(const EventRecord& inEvent) { return UInt16(inEvent.message & charCodeMask); }

UInt16 EventToKeyCode(const EventRecord& inEvent) {
    const UInt16 c = EventToCharCode(inEvent);
    // These characters already equal their key codes. The lower-case letters below are shifted to
    // the same codes, so "a" (97) and "A" (65) both report 65; the switch sees only what is left.
    if ((c >= 'A' && c <= 'Z') || IsAsciiDigit(c) || c == ' ' || c == '=' || c == ';' || c == 8 || c == 9 || c == 13 ||
        c == 27)
        return c;
    if (c >= 'a' && c <= 'z') return UInt16(c - 'a' + 'A');
    switch (c) {
        case 1: return 36;    // home
        case 3: return 13;    // enter
        case 4: return 35;    // end
        case 5: return 6;     // help
        case 11: return 33;   // page up
        case 12: return 34;   // page down
        case 28: return 37;   // left arrow
        case 29: return 39;   // right arrow
        case 30: return 38;   // up arrow
        case 31: return 40;   // down arrow
        case 127: return 46;  // forward delete
        default: return 0;
    }
}

SInt16 ClassifyMousePress(Point inStart, UInt32 inHoldTicks, const std::function<MouseSample()>& inSample) {
    auto moved = [&](const MouseSample& sample) {
        // Each axis is tested on its own and the limit is exclusive: from h = 10, a pointer at 12
        // has not moved, at 13 it has.
        return std::abs(sample.where.h - inStart.h) > 2 || std::abs(sample.where.v - inStart.v) > 2;
    };
    // The sampler waits about a tick per sample; counting samples too ends the watch even
    // when the clock stands still.
    const UInt64 end = TickCount64() + inHoldTicks;
    MouseSample sample{inStart, true};
    // At least one sample is taken, whatever the hold time. Movement is tested before the button,
    // so a sample that shows both a move and a release counts as a drag. With the clock standing
    // still and a hold of 6 ticks, the eighth sample ends the loop.
    for (UInt64 samples = 0;; ++samples) {
        sample = inSample();
        if (moved(sample)) return 1;
        if (!sample.buttonDown || TickCount64() >= end || samples > inHoldTicks) break;
    }
    // The button still down here means that the time or the sample limit ran out without movement.
    return sample.buttonDown ? -1 : 0;
}

MouseSample SampleDisplayMouse() {
    // About one tick between samples; the display answers the pointer's state directly, so
    // no event is taken from the event loop.
    std::this_thread::sleep_for(std::chrono::microseconds(16667));
    const Display& display = GetDisplay();
    return MouseSample{display.MouseLocation(), display.MouseButtonDown()};
}

SInt16 GetMouseAction(const Point& inWhere) {
    if (Preferences::sContextStandard) {
        // The system's rule: a drag once the pointer leaves the point while pressed, else a
        // click; held in place it is still a click (bounded at ten minutes of samples).
        const SInt16 action = ClassifyMousePress(inWhere, 60 * 60 * 10, SampleDisplayMouse);
        // A press still held at the limit (-1) is folded into a click, so under this setting the
        // caller is never told to show a context menu.
        return action == 1 ? 1 : 0;
    }
    // Tenths of a second become ticks at six each, so a delay of 5 gives 30 ticks. The floor of 6
    // also keeps a zero or negative setting from turning into no wait or, once unsigned, a huge
    // one.
    const UInt32 hold = UInt32(std::max<SInt32>(Preferences::sContextDelay * 6, 6));
    return ClassifyMousePress(inWhere, hold, SampleDisplayMouse);
}

bool LocalMouseStillDown(LPane* inPane, Point& outWhere) {
    const Display& display = GetDisplay();
    outWhere = display.MouseLocation();
    if (inPane != nullptr) {
        inPane->FocusDraw();
        // The order matters: global coordinates become the window's port coordinates first, and
        // only those can be turned into the pane's local ones.
        if (const LWindow* window = inPane->GetWindow(); window != nullptr) window->GlobalToPortPoint(outWhere);
        inPane->PortToLocalPoint(outWhere);
    }
    return display.MouseButtonDown();
}

bool MouseStillDown(UInt32 inTicks) {
    const UInt64 end = TickCount64() + inTicks;
    // Bounded by samples as well as by the clock, so it ends even if the tick count stands still.
    // With inTicks 0 the loop is skipped and the present button state is answered at once.
    for (UInt32 samples = 0; samples < inTicks && TickCount64() < end; ++samples) {
        if (!SampleDisplayMouse().buttonDown)
            return false;
    }
    return GetDisplay().MouseButtonDown();
}

// The display event source keeps the modifiers of the event being handled.
UInt16 GetKeyModifiers() { return UInt16(DisplayEventSource::GetKeyModifiers() & 0xFFFF); }

unsigned char XFrameworks::QDAntiAliasing(unsigned char inOn) {
    SetTextSmoothing(inOn != 0);
    // The exchange stores the new setting and fetches the old one in a single step, so no other
    // caller's change can slip in between.
    return sAntiAliasing.exchange(inOn != 0) ? 1 : 0;
}

bool XFrameworks::IsAntiAliasing() { return sAntiAliasing.load(); }

void XFrameworks::SetPresentationHandler(PresentationHandler inHandler) { sPresentationHandler = inHandler; }

void XFrameworks::EnterKiosk() {
    // Set before the handler runs and also when there is none: the flag records that kiosk mode
    // was asked for, not that the display achieved it.
    sKioskPresentation.store(true);
    if (sPresentationHandler != nullptr)
        sPresentationHandler(true);
    else
        DebugMessage("This display cannot hide the desktop for kiosk mode.");
}

void XFrameworks::LeaveKiosk() {
    sKioskPresentation.store(false);
    if (sPresentationHandler != nullptr) sPresentationHandler(false);
}

bool XFrameworks::IsInKioskPresentation() { return sKioskPresentation.load(); }
