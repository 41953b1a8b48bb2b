/*
 * Draws buttons, frames, groups, separators and scroll bars with Cairo on the current port, and
 * answers theme questions about fonts, colours and track geometry. Each drawing call opens its own
 * short-lived context and, when there is no port, draws nothing itself yet still reports noErr.
 * The track functions share one split of the bar and one thumb calculation, so drawing, hit
 * testing and dragging agree on where things are. The brush and text colour setters end in the
 * port's own colours, which callers can save and restore through a heap-allocated state handle.
 */
#include "platform/graphics/Theme.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/CairoPort.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/toolbox/PString.h"

namespace {

// Components run from 0 to 1, the scale Cairo takes; ToRGBColor converts them for the port's
// 16-bit colours.
struct Rgb {
    double r, g, b;
};

// The palette: light greys, a blue accent for values that are on and for focus.
constexpr Rgb kFace{0.94, 0.94, 0.94};
// Serves pressed faces and also a bevel button that is on, so those two look the same.
constexpr Rgb kFacePressed{0.80, 0.80, 0.82};
constexpr Rgb kFrame{0.45, 0.45, 0.47};
// Not only for inactive items: scroll bar boxes and secondary groups use it in the active state
// too, so a change here reaches them as well.
constexpr Rgb kFrameInactive{0.70, 0.70, 0.70};
constexpr Rgb kAccent{0.16, 0.42, 0.80};
// Shared by the focus ring, which paints it at 0.85 opacity, and the focus highlight brush, which
// hands it out opaque.
constexpr Rgb kFocus{0.35, 0.60, 0.95};
constexpr Rgb kTrack{0.88, 0.88, 0.88};
constexpr Rgb kThumb{0.62, 0.62, 0.64};
constexpr Rgb kWhite{1, 1, 1};
constexpr Rgb kDialog{0.93, 0.93, 0.93};

// Raised by PlayThemeSound and read by CountThemeSoundsPlayed; no code here resets it.
UInt32 gSoundsPlayed = 0;

// Rounds to the nearest 16-bit step, so 0.94 becomes 61603 (0.94 * 65535 = 61602.9). Components
// must stay within 0 to 1, because the narrowing to UInt16 would wrap anything larger.
RGBColor ToRGBColor(const Rgb& c) {
    return RGBColor{UInt16(std::lround(c.r * 65535)), UInt16(std::lround(c.g * 65535)),
                    UInt16(std::lround(c.b * 65535))};
}

// A Cairo context on the current port, or null without one.
class ThemeCairo {
public:
    // Without a port mCr stays null, so users must test the object before passing get() to Cairo.
    ThemeCairo() {
        if (GrafPort* port = GetPort()) mCr = BeginPortCairo(*port);
    }
    // Releases the context on every way out of a drawing function, including early returns.
    ~ThemeCairo() {
        if (mCr) cairo_destroy(mCr);
    }
    cairo_t* get() const { return mCr; }
    explicit operator bool() const { return mCr != nullptr; }

private:
    cairo_t* mCr = nullptr;
};

void SetColour(cairo_t* cr, const Rgb& c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

// Leaves a closed path for the caller to fill or stroke. Only the four corner arcs are given,
// clockwise from the top right; cairo_arc itself adds the straight side from the end of one arc to
// the start of the next.
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Limits the radius to half the shorter side so that neighbouring corners can't overlap: a box
    // 6 high asked for radius 4 gets 3.
    r = std::min({r, w / 2, h / 2});
    // Starts without a current point; otherwise the first arc would be joined by a line to
    // whatever was drawn before it.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Fills and strokes a rounded box inside the rectangle (strokes on half pixels stay crisp).
void Box(cairo_t* cr, const Rect& b, double radius, const Rgb& fill, const Rgb& stroke, double lineWidth = 1) {
    const double inset = lineWidth / 2;
    RoundedRect(cr, b.left + inset, b.top + inset, b.right - b.left - lineWidth, b.bottom - b.top - lineWidth, radius);
    SetColour(cr, fill);
    // Keeps the path for the stroke below. The stroke comes second because it must cover the fill
    // under the inner half of the line.
    cairo_fill_preserve(cr);
    SetColour(cr, stroke);
    cairo_set_line_width(cr, lineWidth);
    cairo_stroke(cr);
}

// The base is `size` long and the height is half of that, centred on (cx, cy): size 7 gives a base
// of 7 and a height of 3.5. A direction other than 0, 1 or 2 points right.
void Triangle(cairo_t* cr, double cx, double cy, double size, int direction /* 0 up 1 down 2 left 3 right */,
              const Rgb& colour) {
    const double s = size / 2;
    switch (direction) {
        case 0:
            cairo_move_to(cr, cx - s, cy + s / 2);
            cairo_line_to(cr, cx + s, cy + s / 2);
            cairo_line_to(cr, cx, cy - s / 2);
            break;
        case 1:
            cairo_move_to(cr, cx - s, cy - s / 2);
            cairo_line_to(cr, cx + s, cy - s / 2);
            cairo_line_to(cr, cx, cy + s / 2);
            break;
        case 2:
            cairo_move_to(cr, cx + s / 2, cy - s);
            cairo_line_to(cr, cx + s / 2, cy + s);
            cairo_line_to(cr, cx - s / 2, cy);
            break;
        default:
            cairo_move_to(cr, cx - s / 2, cy - s);
            cairo_line_to(cr, cx - s / 2, cy + s);
            cairo_line_to(cr, cx + s / 2, cy);
            break;
    }
    cairo_close_path(cr);
    SetColour(cr, colour);
    cairo_fill(cr);
}

// The two arrow boxes and the track between them.
void SplitScrollBar(const Rect& b, bool horizontal, Rect& first, Rect& second, Rect& track) {
    first = second = track = b;
    if (horizontal) {
        // A bar too short for two full boxes gives each of them half, rounded down, which leaves a
        // track of at most one pixel: a length of 21 could split into 10, 1 and 10.
        const SInt32 len = std::min(kThemeScrollBarWidth, (b.right - b.left) / 2);
        first.right = b.left + len;
        second.left = b.right - len;
        track.left = first.right;
        track.right = second.left;
    } else {
        const SInt32 len = std::min(kThemeScrollBarWidth, (b.bottom - b.top) / 2);
        first.bottom = b.top + len;
        second.top = b.bottom - len;
        track.top = first.bottom;
        track.bottom = second.top;
    }
}

// GetThemeDrawingState fills this by position, so the field order matters: swapping fore and back
// would compile and silently exchange the two colours.
struct SavedState {
    PenState pen;
    RGBColor fore, back;
};

}  // namespace

// What a ThemeDrawingState handle points to. It is allocated by GetThemeDrawingState and freed by
// SetThemeDrawingState when asked to dispose.
struct OpaqueThemeDrawingState {
    SavedState saved;
};

UInt32 GetThemeVersion() { return 0x0200; }

// Layers are painted in a fixed order: the caller's erase, the button, the focus ring, then the
// label on top. Both callbacks run even without a port, since only the button's own drawing
// depends on the context.
OSStatus DrawThemeButton(const Rect* bounds, ThemeButtonKind kind, const ThemeButtonDrawInfo* newInfo,
                         const ThemeButtonDrawInfo*, ThemeEraseProcPtr eraseProc, ThemeButtonDrawProcPtr labelProc,
                         UInt32 userData) {
    // Rejects unknown kinds before anything is painted or a callback runs, so a paramErr leaves
    // the port as it was.
    if (kind != kThemePushButton && kind != kThemeCheckBox && kind != kThemeRadioButton && kind != kThemeBevelButton &&
        kind != kThemePopupButton && kind != kThemeDisclosureButton) {
        return paramErr;
    }
    // A null newInfo means a value-initialised one, so the code below needs no further null
    // checks.
    const ThemeButtonDrawInfo info = newInfo ? *newInfo : ThemeButtonDrawInfo{};
    // Must come before the button is drawn, or it would wipe out the new picture.
    if (eraseProc) eraseProc(bounds, userData, 32, true);
    ThemeCairo cr;
    if (cr) {
        const bool active = info.state != kThemeStateInactive;
        const bool pressed = info.state == kThemeStatePressed;
        const Rgb frame = active ? kFrame : kFrameInactive;
        const Rect& b = *bounds;
        const double h = b.bottom - b.top;
        switch (kind) {
            case kThemePushButton:
            case kThemeBevelButton:
            case kThemePopupButton: {
                // Only bevel buttons show their value as a pressed-looking face; push and pop-up
                // buttons look pressed only while the state says so.
                const bool on = kind == kThemeBevelButton && info.value == kThemeButtonOn;
                Box(cr.get(), b, kind == kThemeBevelButton ? 2 : 4, pressed || on ? kFacePressed : kFace, frame,
                    info.adornment & kThemeAdornmentDefault ? 2 : 1);
                if (kind == kThemePopupButton) {
                    // The pop-up's arrows, at the right end.
                    const double cx = b.right - 10, cy = b.top + h / 2;
                    Triangle(cr.get(), cx, cy - 3, 7, 0, active ? Rgb{0.2, 0.2, 0.2} : kFrameInactive);
                    Triangle(cr.get(), cx, cy + 3, 7, 1, active ? Rgb{0.2, 0.2, 0.2} : kFrameInactive);
                }
                break;
            }
            case kThemeCheckBox:
            case kThemeRadioButton: {
                // The mark sits at the left, as tall as the text line, at most 14 pixels.
                const double size = std::min(14.0, h);
                // Centres the mark vertically; the half pixel puts its one-pixel outline on whole
                // pixels. For a height of 20 the size is 14, the path runs from 3.5 to 16.5 below
                // the top, and the stroke covers 3 to 17.
                const double x = b.left + 0.5, y = b.top + (h - size) / 2 + 0.5;
                // Mixed counts as set, so it gets the accent fill and then its own dash.
                const bool set = info.value != kThemeButtonOff;
                const Rgb fill = set && active ? kAccent : (pressed ? kFacePressed : kWhite);
                if (kind == kThemeCheckBox) {
                    RoundedRect(cr.get(), x, y, size - 1, size - 1, 2);
                } else {
                    cairo_arc(cr.get(), x + (size - 1) / 2, y + (size - 1) / 2, (size - 1) / 2, 0, 2 * M_PI);
                }
                SetColour(cr.get(), fill);
                cairo_fill_preserve(cr.get());
                SetColour(cr.get(), set && active ? kAccent : frame);
                cairo_set_line_width(cr.get(), 1);
                cairo_stroke(cr.get());
                if (set) {
                    // An inactive box keeps a white fill even when set, so its mark has to be grey
                    // to be visible.
                    SetColour(cr.get(), active ? kWhite : kFrame);
                    cairo_set_line_width(cr.get(), 2);
                    // Tested before the kind, so a mixed radio button shows the same dash as a
                    // mixed check box.
                    if (info.value == kThemeButtonMixed) {
                        cairo_move_to(cr.get(), x + 3, y + size / 2 - 0.5);
                        cairo_line_to(cr.get(), x + size - 4, y + size / 2 - 0.5);
                        cairo_stroke(cr.get());
                    } else if (kind == kThemeCheckBox) {
                        cairo_move_to(cr.get(), x + 3, y + size * 0.5);
                        cairo_line_to(cr.get(), x + size * 0.42, y + size - 4);
                        cairo_line_to(cr.get(), x + size - 3.5, y + 3);
                        cairo_stroke(cr.get());
                    } else {
                        cairo_arc(cr.get(), x + (size - 1) / 2, y + (size - 1) / 2, size / 5, 0, 2 * M_PI);
                        cairo_fill(cr.get());
                    }
                }
                break;
            }
            case kThemeDisclosureButton: {
                // Takes 60 percent of the shorter side but at least 6: bounds of 20 by 16 give
                // 9.6, while 8 by 8 would give 4.8 and is raised to 6.
                const double size = std::max(6.0, std::min<double>(b.right - b.left, h) * 0.6);
                const Rgb colour = !active ? kFrameInactive : (pressed ? Rgb{0.1, 0.1, 0.1} : Rgb{0.35, 0.35, 0.37});
                // Points right when the value is off and down for any other value.
                Triangle(cr.get(), (b.left + b.right) / 2.0, b.top + h / 2, size, info.value == kThemeButtonOff ? 3 : 1,
                         colour);
                break;
            }
            default: break;
        }
    }
    if (info.adornment & kThemeAdornmentFocus) DrawThemeFocusRect(bounds, true);
    // The callback gets the address of a local copy, so it must not keep that pointer after
    // returning.
    if (labelProc) labelProc(bounds, kind, &info, userData, 32, true);
    return noErr;
}

OSStatus DrawThemeEditTextFrame(const Rect* bounds, ThemeDrawState state) {
    ThemeCairo cr;
    if (!cr) return noErr;
    // The frame lies just outside the text rectangle.
    Rect outer = *bounds;
    // Grows by one pixel each way so the text area itself isn't painted over: a text left of 10
    // puts the line at 9.5, covering pixel column 9.
    InsetRect(&outer, -1, -1);
    SetColour(cr.get(), state == kThemeStateInactive ? kFrameInactive : kFrame);
    cairo_set_line_width(cr.get(), 1);
    cairo_rectangle(cr.get(), outer.left + 0.5, outer.top + 0.5, outer.right - outer.left - 1,
                    outer.bottom - outer.top - 1);
    cairo_stroke(cr.get());
    return noErr;
}

// The ring lies outside the bounds, so callers need room around the item. For a left edge at 10
// the path is at 8 and the 2-pixel stroke covers 7 to 9, leaving one pixel between ring and item.
OSStatus DrawThemeFocusRect(const Rect* bounds, bool hasFocus) {
    ThemeCairo cr;
    if (!cr) return noErr;
    Rect ring = *bounds;
    InsetRect(&ring, -3, -3);
    cairo_set_line_width(cr.get(), 2);
    RoundedRect(cr.get(), ring.left + 1, ring.top + 1, ring.right - ring.left - 2, ring.bottom - ring.top - 2, 3);
    if (hasFocus) {
        cairo_set_source_rgba(cr.get(), kFocus.r, kFocus.g, kFocus.b, 0.85);
    } else {
        // Removing focus strokes the same ring in the port's background colour, so that colour
        // should match what surrounds the item. The port can't be null here, because the context
        // exists only when there is one.
        GrafPort* port = GetPort();
        const RGBColor& back = port->rgbBkColor;
        cairo_set_source_rgb(cr.get(), ToCairoComponent(back.red), ToCairoComponent(back.green),
                             ToCairoComponent(back.blue));
    }
    cairo_stroke(cr.get());
    return noErr;
}

static OSStatus DrawGroup(const Rect* bounds, ThemeDrawState state, bool primary) {
    ThemeCairo cr;
    if (!cr) return noErr;
    const Rect& b = *bounds;
    RoundedRect(cr.get(), b.left + 0.5, b.top + 0.5, b.right - b.left - 1, b.bottom - b.top - 1, primary ? 4 : 2);
    if (primary) {
        // A faint black wash over whatever is already there, so drawing the group again without
        // erasing darkens it further.
        cairo_set_source_rgba(cr.get(), 0, 0, 0, 0.04);
        cairo_fill_preserve(cr.get());
    }
    // Secondary groups use the lighter frame in every state; only primary groups change with
    // activity.
    SetColour(cr.get(), state == kThemeStateInactive ? kFrameInactive : (primary ? kFrame : kFrameInactive));
    cairo_set_line_width(cr.get(), 1);
    cairo_stroke(cr.get());
    return noErr;
}

OSStatus DrawThemePrimaryGroup(const Rect* bounds, ThemeDrawState state) { return DrawGroup(bounds, state, true); }

OSStatus DrawThemeSecondaryGroup(const Rect* bounds, ThemeDrawState state) { return DrawGroup(bounds, state, false); }

// Both lines are measured from the top or left edge and cover the first two pixels, whatever the
// thickness of the bounds. Square bounds give a horizontal line.
OSStatus DrawThemeSeparator(const Rect* bounds, ThemeDrawState state) {
    ThemeCairo cr;
    if (!cr) return noErr;
    const Rect& b = *bounds;
    // An etched line along the longer side: dark, then light beside it.
    const bool horizontal = b.right - b.left >= b.bottom - b.top;
    cairo_set_line_width(cr.get(), 1);
    // Strokes at once with the colour set at that moment, so each SetColour must come before its
    // call.
    auto line = [&](double offset) {
        if (horizontal) {
            cairo_move_to(cr.get(), b.left, b.top + offset);
            cairo_line_to(cr.get(), b.right, b.top + offset);
        } else {
            cairo_move_to(cr.get(), b.left + offset, b.top);
            cairo_line_to(cr.get(), b.left + offset, b.bottom);
        }
        cairo_stroke(cr.get());
    };
    SetColour(cr.get(), state == kThemeStateInactive ? kFrameInactive : kFrame);
    line(0.5);
    SetColour(cr.get(), kWhite);
    line(1.5);
    return noErr;
}

OSStatus DrawThemeScrollBarArrows(const Rect* bounds, ThemeTrackEnableState enableState,
                                  ThemeTrackPressState pressState, bool isHorizontal, Rect* trackBounds) {
    Rect first, second, track;
    SplitScrollBar(*bounds, isHorizontal, first, second, track);
    // Written before the port check, because DrawThemeTrack relies on the track even when nothing
    // can be drawn. Null is accepted when the caller doesn't need it.
    if (trackBounds) *trackBounds = track;
    ThemeCairo cr;
    if (!cr) return noErr;
    const bool active = enableState == kThemeTrackActive;
    const Rgb arrow = active ? Rgb{0.25, 0.25, 0.25} : kFrameInactive;
    // A pressed box is shown only while the track is active; otherwise the press bits have no
    // effect on the arrows.
    auto drawArrow = [&](const Rect& r, bool pressed, int direction) {
        Box(cr.get(), r, 0, pressed && active ? kFacePressed : kFace, kFrameInactive);
        Triangle(cr.get(), (r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0, 7, direction, arrow);
    };
    drawArrow(first, pressState & kThemeLeftOutsideArrowPressed, isHorizontal ? 2 : 0);
    drawArrow(second, pressState & kThemeRightOutsideArrowPressed, isHorizontal ? 3 : 1);
    return noErr;
}

// Gives the thumb over the track's full thickness, or an empty rectangle when there is nothing to
// scroll or the track is under 8 pixels long; callers test for that. For a 100-pixel track, min 0,
// max 300 and view 100, the thumb is 100 * 100 / 400 = 25 long, and a value of 150 puts it 75 *
// 150 / 300 = 37 pixels in.
Rect GetThemeTrackThumbBounds(const ThemeTrackDrawInfo* info) {
    Rect first, second, track;
    SplitScrollBar(info->bounds, info->horizontal, first, second, track);
    // Widened first, since max minus min may not fit in 32 bits.
    const int64_t range = int64_t(info->max) - info->min;
    const SInt32 length = info->horizontal ? track.right - track.left : track.bottom - track.top;
    if (range <= 0 || length < 8) return Rect{};
    const int64_t view = std::max<int64_t>(info->viewSize, 0);
    // The thumb shows the visible part against the whole; never shorter than 16 pixels.
    SInt32 thumb = SInt32(std::clamp<int64_t>(view > 0 ? int64_t(length) * view / (range + view) : 16, 16, length));
    // Values outside min to max are pulled in, so the thumb can't leave the track.
    const int64_t value = std::clamp<int64_t>(info->value, info->min, info->max) - info->min;
    // Spreads the range over the space the thumb leaves free, so the maximum value puts its far
    // end exactly at the end of the track.
    const SInt32 offset = SInt32((int64_t(length) - thumb) * value / range);
    Rect r = track;
    if (info->horizontal) {
        r.left = track.left + offset;
        r.right = r.left + thumb;
    } else {
        r.top = track.top + offset;
        r.bottom = r.top + thumb;
    }
    return r;
}

OSStatus DrawThemeTrack(const ThemeTrackDrawInfo* info) {
    Rect track;
    // Paints the arrow boxes through a context of its own and supplies the track rectangle used
    // below.
    DrawThemeScrollBarArrows(&info->bounds, info->enableState, info->pressState, info->horizontal, &track);
    ThemeCairo cr;
    if (!cr) return noErr;
    Box(cr.get(), track, 0, kTrack, kFrameInactive);
    if (info->enableState == kThemeTrackActive) {
        Rect thumb = GetThemeTrackThumbBounds(info);
        if (!EmptyRect(&thumb)) {
            // Slims only the drawn thumb, by 1 pixel along the bar and 3 across it.
            // HitTestThemeTrack uses the full rectangle, so clicks just beside the visible thumb
            // still grab it.
            InsetRect(&thumb, info->horizontal ? 1 : 3, info->horizontal ? 3 : 1);
            RoundedRect(cr.get(), thumb.left, thumb.top, thumb.right - thumb.left, thumb.bottom - thumb.top, 4);
            SetColour(cr.get(), info->pressState & kThemeThumbPressed ? kFrame : kThumb);
            cairo_fill(cr.get());
        }
    }
    return noErr;
}

// Arrow boxes are tested first, then the thumb, and what remains of the track pages up or down.
// Without a thumb the arrows still respond, but the track gives no part.
ControlPartCode HitTestThemeTrack(const ThemeTrackDrawInfo* info, Point where) {
    if (!PtInRect(where, &info->bounds) || info->enableState != kThemeTrackActive) return kControlNoPart;
    Rect first, second, track;
    SplitScrollBar(info->bounds, info->horizontal, first, second, track);
    if (PtInRect(where, &first)) return kControlUpButtonPart;
    if (PtInRect(where, &second)) return kControlDownButtonPart;
    const Rect thumb = GetThemeTrackThumbBounds(info);
    if (EmptyRect(&thumb)) return kControlNoPart;
    if (PtInRect(where, &thumb)) return kControlIndicatorPart;
    // The thumb was ruled out above, so comparing with its near edge is enough to tell the two
    // sides apart.
    const bool before = info->horizontal ? where.h < thumb.left : where.v < thumb.top;
    return before ? kControlPageUpPart : kControlPageDownPart;
}

// The delta is added to info->value, so it must count pixels from where the thumb stood at that
// value, not from the last mouse move. It reverses the scaling of GetThemeTrackThumbBounds.
SInt32 GetThemeTrackValueAfterDrag(const ThemeTrackDrawInfo* info, SInt32 delta) {
    Rect first, second, track;
    SplitScrollBar(info->bounds, info->horizontal, first, second, track);
    const Rect thumb = GetThemeTrackThumbBounds(info);
    const SInt32 length = info->horizontal ? track.right - track.left : track.bottom - track.top;
    const SInt32 thumbLength = info->horizontal ? thumb.right - thumb.left : thumb.bottom - thumb.top;
    const int64_t room = int64_t(length) - thumbLength;
    // Returns the value unchanged when there is no thumb or no space to move it; this also keeps
    // the division below from dividing by zero.
    if (EmptyRect(&thumb) || room <= 0) return info->value;
    const int64_t range = int64_t(info->max) - info->min;
    // Adding half the room, with the sign of delta, rounds to the nearest value in both
    // directions. With 75 pixels of room and a range of 10, moving 4 gives (40 + 37) / 75 = 1,
    // while moving 3 gives 67 / 75 = 0.
    const int64_t value = int64_t(info->value) + (int64_t(delta) * range + (delta >= 0 ? room / 2 : -room / 2)) / room;
    return SInt32(std::clamp<int64_t>(value, info->min, info->max));
}

// Every ID maps to one family and differs only in size and style. Null outputs are skipped, and an
// unknown ID returns before any output is written.
OSStatus GetThemeFont(ThemeFontID fontID, ScriptCode, StringPtr outName, SInt16* outSize, UInt8* outStyle) {
    const char* family = "DejaVu Sans";
    SInt16 size = 13;
    UInt8 style = 0;
    switch (fontID) {
        case kThemeSystemFont: break;
        case kThemeSmallSystemFont: size = 11; break;
        case kThemeSmallEmphasizedSystemFont:
            size = 11;
            style = 1;
            break;
        case kThemeViewsFont: size = 12; break;
        case kThemeApplicationFont: size = 12; break;
        case kThemeLabelFont: size = 10; break;
        default: return paramErr;
    }
    if (outName) SetPString(outName, family);
    if (outSize) *outSize = size;
    if (outStyle) *outStyle = style;
    return noErr;
}

// The colour comes from the brush alone; depth and the colour-device flag are ignored. An unknown
// brush leaves outColor untouched.
OSStatus GetThemeBrushAsColor(ThemeBrush brush, SInt16, bool, RGBColor* outColor) {
    Rgb c;
    switch (brush) {
        // Both dialog brushes give the same grey, so ApplyThemeBackground sets one colour for
        // active and inactive alike.
        case kThemeBrushDialogBackgroundActive:
        case kThemeBrushDialogBackgroundInactive: c = kDialog; break;
        case kThemeBrushDocumentWindowBackground:
        case kThemeBrushWhite:
        case kThemeBrushPlacardBackground: c = kWhite; break;
        case kThemeBrushFocusHighlight: c = kFocus; break;
        case kThemeBrushButtonFrameActive: c = kFrame; break;
        case kThemeBrushButtonFrameInactive: c = kFrameInactive; break;
        case kThemeBrushPrimaryHighlightColor: c = Rgb{0.71, 0.84, 1.0}; break;
        case kThemeBrushListViewSortColumnBackground: c = Rgb{0.90, 0.91, 0.93}; break;
        case kThemeBrushListViewBackground: c = Rgb{0.96, 0.96, 0.96}; break;
        case kThemeBrushBlack: c = Rgb{0, 0, 0}; break;
        default: return paramErr;
    }
    *outColor = ToRGBColor(c);
    return noErr;
}

// An unknown brush returns its error before the port's background colour is changed.
OSStatus SetThemeBackground(ThemeBrush brush, SInt16 depth, bool isColorDev) {
    RGBColor c;
    if (const OSStatus err = GetThemeBrushAsColor(brush, depth, isColorDev, &c); err != noErr) return err;
    RGBBackColor(&c);
    return noErr;
}

OSStatus SetThemePen(ThemeBrush brush, SInt16 depth, bool isColorDev) {
    RGBColor c;
    if (const OSStatus err = GetThemeBrushAsColor(brush, depth, isColorDev, &c); err != noErr) return err;
    RGBForeColor(&c);
    return noErr;
}

// Sets the port's foreground colour, the same one SetThemePen sets, so whichever is called last
// wins.
OSStatus SetThemeTextColor(ThemeTextColor color, SInt16, bool) {
    Rgb c;
    switch (color) {
        case kThemeTextColorDialogActive:
        case kThemeTextColorPushButtonActive:
        case kThemeTextColorBlack: c = Rgb{0, 0, 0}; break;
        case kThemeTextColorDialogInactive:
        case kThemeTextColorPushButtonInactive: c = Rgb{0.55, 0.55, 0.55}; break;
        case kThemeTextColorWhite: c = kWhite; break;
        default: return paramErr;
    }
    const RGBColor rgb = ToRGBColor(c);
    RGBForeColor(&rgb);
    return noErr;
}

// Only chooses the background colour and paints nothing; the rectangle is ignored. Other kinds
// fail and leave the port's colour alone.
OSStatus ApplyThemeBackground(ThemeBackgroundKind kind, const Rect*, ThemeDrawState state, SInt16 depth,
                              bool isColorDev) {
    if (kind != kThemeBackgroundPlacard && kind != kThemeBackgroundWindowHeader) return paramErr;
    return SetThemeBackground(
        state == kThemeStateInactive ? kThemeBrushDialogBackgroundInactive : kThemeBrushDialogBackgroundActive, depth,
        isColorDev);
}

// The caller owns the new state and must hand it to SetThemeDrawingState with disposeNow true
// once, or it leaks. On paramErr outState isn't written.
OSStatus GetThemeDrawingState(ThemeDrawingState* outState) {
    GrafPort* port = GetPort();
    if (!port) return paramErr;
    *outState = new OpaqueThemeDrawingState{SavedState{port->pen, port->rgbFgColor, port->rgbBkColor}};
    return noErr;
}

// Restores into the port that is current now, which need not be the one the state came from, so
// callers that switch ports must switch back first. With disposeNow false the same state can be
// restored again.
OSStatus SetThemeDrawingState(ThemeDrawingState state, bool disposeNow) {
    if (!state) return paramErr;
    if (GrafPort* port = GetPort()) {
        port->pen = state->saved.pen;
        port->rgbFgColor = state->saved.fore;
        port->rgbBkColor = state->saved.back;
    }
    // Frees the state even if there was no port to restore; the handle is invalid from here on.
    if (disposeNow) delete state;
    return noErr;
}

// Makes no sound: every kind just adds one to the counter and succeeds.
OSStatus PlayThemeSound(ThemeSoundKind) {
    ++gSoundsPlayed;
    return noErr;
}

UInt32 CountThemeSoundsPlayed() { return gSoundsPlayed; }
