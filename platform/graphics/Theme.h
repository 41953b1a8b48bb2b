#pragma once

// The look of controls: a simple theme of our own, drawn with Cairo into the current port
// (local coordinates, clipped to its clip region): push buttons, check boxes, radio
// buttons, pop-up buttons, edit-text frames, focus rings, group boxes, scroll bars (arrows,
// track and thumb, with hit tests that match what is drawn), and the theme's fonts, brushes
// and text colours. Calls answer noErr, or paramErr for an unknown kind. The theme is
// silent: sounds are accepted and counted, nothing is heard.

#include <cstdint>

#include "platform/toolbox/Types.h"

using ThemeDrawState = UInt32;
enum : ThemeDrawState {
    kThemeStateInactive = 0,
    kThemeStateActive = 1,
    kThemeStatePressed = 2,
};

using ThemeButtonKind = UInt16;
enum : ThemeButtonKind {
    kThemePushButton = 0,
    kThemeCheckBox = 1,
    kThemeRadioButton = 2,
    kThemeBevelButton = 3,
    kThemePopupButton = 5,
    kThemeDisclosureButton = 6,  // a triangle: pointing right when off, down when on
};

using ThemeButtonValue = UInt16;
enum : ThemeButtonValue { kThemeButtonOff = 0, kThemeButtonOn = 1, kThemeButtonMixed = 2 };

using ThemeButtonAdornment = UInt16;
enum : ThemeButtonAdornment {
    kThemeAdornmentNone = 0,
    kThemeAdornmentDefault = 1,  // the default button of a dialog: a heavier frame
    kThemeAdornmentFocus = 4,
};

struct ThemeButtonDrawInfo {
    ThemeDrawState state = kThemeStateActive;
    ThemeButtonValue value = kThemeButtonOff;
    ThemeButtonAdornment adornment = kThemeAdornmentNone;
};

// Callbacks of DrawThemeButton: erase the area behind the button, draw the label.
using ThemeEraseProcPtr = void (*)(const Rect* bounds, UInt32 userData, SInt16 depth, bool isColorDev);
using ThemeButtonDrawProcPtr = void (*)(const Rect* bounds, ThemeButtonKind kind, const ThemeButtonDrawInfo* info,
                                        UInt32 userData, SInt16 depth, bool isColorDev);

// Scroll bars.
using ThemeTrackEnableState = UInt8;
enum : ThemeTrackEnableState { kThemeTrackActive = 0, kThemeTrackDisabled = 1, kThemeTrackInactive = 3 };
using ThemeTrackPressState = UInt8;
enum : ThemeTrackPressState {
    kThemeLeftOutsideArrowPressed = 0x01,   // the up or left arrow
    kThemeRightOutsideArrowPressed = 0x08,  // the down or right arrow
    kThemeThumbPressed = 0x04,
};
using ControlPartCode = SInt16;
enum : ControlPartCode {
    kControlNoPart = 0,
    kControlUpButtonPart = 20,
    kControlDownButtonPart = 21,
    kControlPageUpPart = 22,
    kControlPageDownPart = 23,
    kControlIndicatorPart = 129,
};
constexpr SInt32 kThemeScrollBarWidth = 15;  // also the length of each arrow

struct ThemeTrackDrawInfo {
    Rect bounds{};  // the whole scroll bar, arrows included
    SInt32 min = 0;
    SInt32 max = 0;  // value range
    SInt32 value = 0;
    SInt32 viewSize = 0;  // the visible part, in value units: sets the thumb's length
    bool horizontal = false;
    ThemeTrackEnableState enableState = kThemeTrackActive;
    ThemeTrackPressState pressState = 0;
};

// Fonts, brushes and text colours.
using ThemeFontID = UInt16;
enum : ThemeFontID {
    kThemeSystemFont = 0,
    kThemeSmallSystemFont = 1,
    kThemeSmallEmphasizedSystemFont = 2,
    kThemeViewsFont = 3,
    kThemeApplicationFont = 5,
    kThemeLabelFont = 6,
};
using ThemeBrush = SInt16;
enum : ThemeBrush {
    kThemeBrushDialogBackgroundActive = 1,
    kThemeBrushDialogBackgroundInactive = 2,
    kThemeBrushPlacardBackground = 12,  // the white of a placard's face
    kThemeBrushDocumentWindowBackground = 15,
    kThemeBrushFocusHighlight = 19,
    kThemeBrushButtonFrameActive = 20,
    kThemeBrushButtonFrameInactive = 21,
    kThemeBrushListViewSortColumnBackground = 51,
    kThemeBrushListViewBackground = 52,
    kThemeBrushPrimaryHighlightColor = -3,
    kThemeBrushWhite = -2,
    kThemeBrushBlack = -1,
};
using ThemeTextColor = SInt16;
enum : ThemeTextColor {
    kThemeTextColorDialogActive = 1,
    kThemeTextColorDialogInactive = 2,
    kThemeTextColorPushButtonActive = 5,
    kThemeTextColorPushButtonInactive = 6,
    kThemeTextColorBlack = -1,
    kThemeTextColorWhite = -2,
};
using ThemeBackgroundKind = UInt32;
enum : ThemeBackgroundKind { kThemeBackgroundPlacard = 2, kThemeBackgroundWindowHeader = 3 };
using ThemeSoundKind = UInt32;

// The version of the theme interface (above 0x10F: everything here is available).
UInt32 GetThemeVersion();

OSStatus DrawThemeButton(const Rect* bounds, ThemeButtonKind kind, const ThemeButtonDrawInfo* newInfo,
                         const ThemeButtonDrawInfo* prevInfo, ThemeEraseProcPtr eraseProc,
                         ThemeButtonDrawProcPtr labelProc, UInt32 userData);
OSStatus DrawThemeEditTextFrame(const Rect* bounds, ThemeDrawState state);
// A focus ring just outside the rectangle; with hasFocus false the ring's area is erased.
OSStatus DrawThemeFocusRect(const Rect* bounds, bool hasFocus);
OSStatus DrawThemePrimaryGroup(const Rect* bounds, ThemeDrawState state);
OSStatus DrawThemeSecondaryGroup(const Rect* bounds, ThemeDrawState state);
// A one-pixel etched line along the longer side of bounds.
OSStatus DrawThemeSeparator(const Rect* bounds, ThemeDrawState state);
// The two arrows at the ends of a scroll bar; trackBounds (may be null) gets the rest.
OSStatus DrawThemeScrollBarArrows(const Rect* bounds, ThemeTrackEnableState enableState,
                                  ThemeTrackPressState pressState, bool isHorizontal, Rect* trackBounds);
// The whole scroll bar: arrows, track and thumb.
OSStatus DrawThemeTrack(const ThemeTrackDrawInfo* info);
// The thumb's rectangle (empty when the range is empty or the bar too short for one).
Rect GetThemeTrackThumbBounds(const ThemeTrackDrawInfo* info);
// Which part of a scroll bar is at a point: an arrow, the track before or after the thumb,
// the thumb, or none (outside, or a disabled bar).
ControlPartCode HitTestThemeTrack(const ThemeTrackDrawInfo* info, Point where);
// The value a thumb dragged by `delta` pixels along the bar would show.
SInt32 GetThemeTrackValueAfterDrag(const ThemeTrackDrawInfo* info, SInt32 delta);

// name: a length-prefixed string (family name); size in points; style: QuickDraw face bits.
OSStatus GetThemeFont(ThemeFontID fontID, ScriptCode script, StringPtr outName, SInt16* outSize, UInt8* outStyle);
OSStatus GetThemeBrushAsColor(ThemeBrush brush, SInt16 depth, bool isColorDev, RGBColor* outColor);
OSStatus SetThemeBackground(ThemeBrush brush, SInt16 depth, bool isColorDev);
OSStatus SetThemePen(ThemeBrush brush, SInt16 depth, bool isColorDev);
OSStatus SetThemeTextColor(ThemeTextColor color, SInt16 depth, bool isColorDev);
OSStatus ApplyThemeBackground(ThemeBackgroundKind kind, const Rect* bounds, ThemeDrawState state, SInt16 depth,
                              bool isColorDev);

// Saves the port's pen and colours, and puts them back (disposing of the saved state).
struct OpaqueThemeDrawingState;
using ThemeDrawingState = OpaqueThemeDrawingState*;
OSStatus GetThemeDrawingState(ThemeDrawingState* outState);
OSStatus SetThemeDrawingState(ThemeDrawingState state, bool disposeNow);

OSStatus PlayThemeSound(ThemeSoundKind kind);
// How many theme sounds were asked for since the program started.
UInt32 CountThemeSoundsPlayed();
