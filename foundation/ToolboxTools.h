#pragma once

// Small services of the system: the program's version and language, sounds, keys and the
// mouse (a click, a drag or a press-and-hold), and the switches of the newer frameworks.

#include <functional>

#include "platform/toolbox/Events.h"
#include "platform/toolbox/Types.h"

class LPane;

// ---- Version and language ----

// The program's version numbers (from its version text, "3.0.2").
void GetVersion(unsigned char& outMajor, unsigned char& outMinor, unsigned char& outBugFix);
// "major.minor", with inWithBugFix followed by ".bugfix" when that is not 0.
void GetVersionNumber(unsigned char* outText, unsigned char inWithBugFix);
// The two-letter code of the language of the program's texts, and a terminating 0 (3 bytes).
void GetApplLanguage(char* outCode);
// The code of a region number of the version resources: 3 "de", 14 "ja", anything unknown "en".
const char* LanguageCodeForRegion(SInt16 inRegion);

// ---- Sounds ----

// The program has no sound resources of its own: the named sound is the system beep.
void PlaySound(const unsigned char* inName);
void PlaySound(const char* inName);
void SetupSoundMenu(void* inMenu);

// ---- Keys and the mouse ----

// The character of a key event regardless of the command key (the event's low byte: the
// display backends deliver the unshifted character for command keys already).
UInt16 GetCharCode(const EventRecord& inEvent);
// The key code that script key events report for a character code, by the table of the
// DOM's key codes: letters as upper case, digits and a few controls as themselves, arrows,
// home, end, page keys and delete by their numbers; 0 for anything else.
UInt16 EventToKeyCode(const EventRecord& inEvent);
UInt16 EventToCharCode(const EventRecord& inEvent);

struct MouseSample {
    Point where;
    bool buttonDown = false;
};
// Classifies a press at inStart by samples of the mouse taken until inHoldTicks ticks have
// passed or the button is up: 1 a drag (moved more than 2 pixels either way), -1 a press held
// in place (the caller shows a context menu), 0 a click.
SInt16 ClassifyMousePress(Point inStart, UInt32 inHoldTicks, const std::function<MouseSample()>& inSample);
// A press at inWhere (global coordinates) by the display's pointer and the context-menu
// settings: the system's drag test, or the settings' hold delay (tenths of a second).
SInt16 GetMouseAction(const Point& inWhere);
// One sample of the display's pointer (global coordinates) after about a tick.
MouseSample SampleDisplayMouse();
// Focuses the pane for drawing (when given) and answers the pointer in its local coordinates
// (global ones without a pane) and whether the button is still down.
bool LocalMouseStillDown(LPane* inPane, Point& outWhere);
// Waits up to inTicks for the button to be released; true when it is still down.
bool MouseStillDown(UInt32 inTicks);
// The modifier keys of the event being handled (low 16 bits).
UInt16 GetKeyModifiers();

// ---- The newer frameworks' switches ----

class XFrameworks {
public:
    static bool JavaAvailable() { return true; }
    static bool DockMenuAvailable() { return true; }
    // Text anti-aliasing on or off: the text layer draws smoothed text or whole pixels from
    // then on. Answers the previous setting (initially off, though the text layer smooths
    // until the program first says).
    static unsigned char QDAntiAliasing(unsigned char inOn);
    static bool IsAntiAliasing();
    // Kiosk presentation: the display hides everything but the program's windows and refuses
    // switching away. The display backend installs the handler that does it.
    using PresentationHandler = void (*)(bool inKiosk);
    static void SetPresentationHandler(PresentationHandler inHandler);
    static void EnterKiosk();
    static void LeaveKiosk();
    static bool IsInKioskPresentation();
};
