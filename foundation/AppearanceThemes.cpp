/*
 * Forwards theme drawing to the platform's functions of the same names, behind one shared flag.
 * Init sets that flag from the platform's theme version and has to run first, because until then
 * the calls answer false and draw nothing. The && skips the platform call when the flag is off, so
 * out parameters are then left unwritten and may be read only after a true answer. Sounds take a
 * separate path with their own time limit and give no answer.
 */
#include "foundation/AppearanceThemes.h"

#include "platform/toolbox/Clock.h"

bool AppearanceThemes::sThemesSupported = false;
UInt32 AppearanceThemes::sLastTimeSound = 0;

namespace {

// Every device the program draws on is a 32-bit colour device.
constexpr SInt16 kDeviceDepth = 32;
// Depth and colour are passed to the platform calls that work with brushes, backgrounds and text
// colours.
constexpr bool kDeviceIsColor = true;

}  // namespace

// Version 0x10F itself leaves support off; 0x110 is the first that turns it on.
void AppearanceThemes::Init() { sThemesSupported = ::GetThemeVersion() > 0x10F; }

bool AppearanceThemes::DrawThemeEditTextFrame(const Rect& inRect, unsigned long inState) {
    // The leading :: picks the platform's function; without it the name would find this class's
    // own member.
    return sThemesSupported && ::DrawThemeEditTextFrame(&inRect, ThemeDrawState(inState)) == noErr;
}

bool AppearanceThemes::DrawThemeButton(const Rect& inRect, ThemeButtonKind inKind, const ThemeButtonDrawInfo* inNewInfo,
                                       const ThemeButtonDrawInfo* inPrevInfo, ThemeEraseProcPtr inEraseProc,
                                       ThemeButtonDrawProcPtr inLabelProc, UInt32 inUserData) {
    return sThemesSupported &&
           ::DrawThemeButton(&inRect, inKind, inNewInfo, inPrevInfo, inEraseProc, inLabelProc, inUserData) == noErr;
}

bool AppearanceThemes::DrawThemeScrollBarArrows(const Rect& inRect, unsigned char inEnableState,
                                                unsigned char inPressState, unsigned char inIsHoriz,
                                                Rect* outTrackBounds) {
    return sThemesSupported &&
           ::DrawThemeScrollBarArrows(&inRect, inEnableState, inPressState, inIsHoriz != 0, outTrackBounds) == noErr;
}

bool AppearanceThemes::DrawThemePrimaryGroup(const Rect& inRect, unsigned long inState) {
    return sThemesSupported && ::DrawThemePrimaryGroup(&inRect, ThemeDrawState(inState)) == noErr;
}

bool AppearanceThemes::DrawThemeSecondaryGroup(const Rect& inRect, unsigned long inState) {
    return sThemesSupported && ::DrawThemeSecondaryGroup(&inRect, ThemeDrawState(inState)) == noErr;
}

bool AppearanceThemes::GetThemeDrawingState(OpaqueThemeDrawingState** outState) {
    // A state obtained here is what SetThemeDrawingState takes back later. After a false answer
    // there is no state to restore, so the caller must not pass outState's content on.
    return sThemesSupported && ::GetThemeDrawingState(outState) == noErr;
}

bool AppearanceThemes::SetThemeDrawingState(OpaqueThemeDrawingState* inState, unsigned char inDisposeNow) {
    return sThemesSupported && ::SetThemeDrawingState(inState, inDisposeNow != 0) == noErr;
}

bool AppearanceThemes::GetThemeFont(unsigned short inFontID, short inScript, unsigned char* outName, short* outSize,
                                    unsigned char* outStyle) {
    return sThemesSupported && ::GetThemeFont(inFontID, inScript, outName, outSize, outStyle) == noErr;
}

bool AppearanceThemes::ApplyThemeBackground(unsigned long inKind, const Rect& inRect, unsigned long inState) {
    return sThemesSupported && ::ApplyThemeBackground(ThemeBackgroundKind(inKind), &inRect, ThemeDrawState(inState),
                                                      kDeviceDepth, kDeviceIsColor) == noErr;
}

bool AppearanceThemes::SetThemeBackground(short inBrush) {
    return sThemesSupported && ::SetThemeBackground(inBrush, kDeviceDepth, kDeviceIsColor) == noErr;
}

bool AppearanceThemes::SetThemePen(short inBrush) {
    return sThemesSupported && ::SetThemePen(inBrush, kDeviceDepth, kDeviceIsColor) == noErr;
}

bool AppearanceThemes::GetThemeBrushAsColor(short inBrush, RGBColor& outColor) {
    return sThemesSupported && ::GetThemeBrushAsColor(inBrush, kDeviceDepth, kDeviceIsColor, &outColor) == noErr;
}

bool AppearanceThemes::SetThemeTextColor(short inColor) {
    return sThemesSupported && ::SetThemeTextColor(inColor, kDeviceDepth, kDeviceIsColor) == noErr;
}

void AppearanceThemes::PlayThemeSound(unsigned long inKind) {
    if (!sThemesSupported) return;
    // With the last sound at tick 100, requests at ticks 101 to 104 are silent and one at 105
    // plays.
    const UInt32 now = TickCount();
    // Unsigned difference: right across the tick counter's wrap.
    if (now - sLastTimeSound > 4) {
        ::PlayThemeSound(ThemeSoundKind(inKind));
        // The time is stored only when a sound is passed to the platform, so silent requests do
        // not prolong the pause. The platform's result is not looked at, and a failed sound starts
        // the pause as well.
        sLastTimeSound = now;
    }
}
