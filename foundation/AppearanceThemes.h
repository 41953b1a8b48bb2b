#pragma once

// Guards the platform's theme drawing (platform/graphics/Theme.h): form controls of pages,
// the program's own controls and scrolling areas draw through here. When theme support is
// off every call does nothing and answers false, and the caller draws its own fallback;
// otherwise a call answers whether the platform drew without error.

#include "platform/graphics/Theme.h"
#include "platform/toolbox/Types.h"

class AppearanceThemes {
public:
    // Support is on when the platform's theme version is above 0x10F.
    static void Init();

    static bool DrawThemeEditTextFrame(const Rect& inRect, unsigned long inState);
    static bool DrawThemeButton(const Rect& inRect, ThemeButtonKind inKind, const ThemeButtonDrawInfo* inNewInfo,
                                const ThemeButtonDrawInfo* inPrevInfo, ThemeEraseProcPtr inEraseProc,
                                ThemeButtonDrawProcPtr inLabelProc, UInt32 inUserData);
    static bool DrawThemeScrollBarArrows(const Rect& inRect, unsigned char inEnableState, unsigned char inPressState,
                                         unsigned char inIsHoriz, Rect* outTrackBounds);
    static bool DrawThemePrimaryGroup(const Rect& inRect, unsigned long inState);
    static bool DrawThemeSecondaryGroup(const Rect& inRect, unsigned long inState);
    static bool GetThemeDrawingState(OpaqueThemeDrawingState** outState);
    static bool SetThemeDrawingState(OpaqueThemeDrawingState* inState, unsigned char inDisposeNow);
    static bool GetThemeFont(unsigned short inFontID, short inScript, unsigned char* outName, short* outSize,
                             unsigned char* outStyle);
    static bool ApplyThemeBackground(unsigned long inKind, const Rect& inRect, unsigned long inState);
    static bool SetThemeBackground(short inBrush);
    static bool SetThemePen(short inBrush);
    static bool GetThemeBrushAsColor(short inBrush, RGBColor& outColor);
    static bool SetThemeTextColor(short inColor);
    // Plays a theme sound unless one was played within the last 4 ticks.
    static void PlayThemeSound(unsigned long inKind);

    static bool sThemesSupported;
    static UInt32 sLastTimeSound;
};
