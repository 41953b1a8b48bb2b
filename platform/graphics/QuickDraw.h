#pragma once

// The QuickDraw-style drawing calls. They draw into the current port (SetPort) in its local
// coordinates, clipped to its clip region, with whole-pixel (aliased) shapes: a 1-pixel pen
// line covers exactly the pixels below and to the right of its path, as the callers'
// border and outline arithmetic expects. Anti-aliased text and theme drawing go through
// Cairo inside platform/ and share the same port and clip.

#include <cstdint>
#include <span>

#include "platform/graphics/GrafPort.h"

// The current port. Null until someone sets one; every drawing call then does nothing.
void SetPort(GrafPtr port);
GrafPtr GetPort();
void GetPort(GrafPtr* port);

// Keeps the current port and restores it when leaving a scope.
class StPortSaver {
public:
    StPortSaver() : mSaved(GetPort()) {}
    ~StPortSaver() { SetPort(mSaved); }
    StPortSaver(const StPortSaver&) = delete;
    StPortSaver& operator=(const StPortSaver&) = delete;

private:
    GrafPtr mSaved;
};

// Standard patterns.
extern const Pattern kBlackPattern;
extern const Pattern kWhitePattern;
extern const Pattern kGrayPattern;
extern const Pattern kLightGrayPattern;
extern const Pattern kDarkGrayPattern;

// Coordinates and clipping.
void SetOrigin(int32_t h, int32_t v);
void ClipRect(const Rect* r);
void SetClip(RgnHandle rgn);
void GetClip(RgnHandle rgn);
void LocalToGlobal(Point* p);  // relative to the port's surface top-left

// Saves the current port's clip region and restores it when leaving a scope.
class StClipRgnState {
public:
    StClipRgnState();
    explicit StClipRgnState(RgnHandle newClip);
    ~StClipRgnState();
    StClipRgnState(const StClipRgnState&) = delete;
    StClipRgnState& operator=(const StClipRgnState&) = delete;

private:
    GrafPtr mPort;
    Region mSaved;
};

// Pen and colours.
void PenNormal();
void PenSize(int32_t width, int32_t height);
void PenMode(int16_t mode);
void PenPat(const Pattern* pat);
void GetPenState(PenState* state);
void SetPenState(const PenState* state);
void RGBForeColor(const RGBColor* color);
void RGBBackColor(const RGBColor* color);
void GetForeColor(RGBColor* color);
void GetBackColor(RGBColor* color);

// Lines.
void MoveTo(int32_t h, int32_t v);
void Move(int32_t dh, int32_t dv);
void LineTo(int32_t h, int32_t v);
void Line(int32_t dh, int32_t dv);
void GetPen(Point* p);

// Shapes. Frame draws the outline with the pen; Paint fills with the pen's pattern and
// mode; Erase fills with the background colour; Invert inverts the pixels; Fill fills
// with the given pattern in copy mode.
void FrameRect(const Rect* r);
void PaintRect(const Rect* r);
void EraseRect(const Rect* r);
void InvertRect(const Rect* r);
void FillRect(const Rect* r, const Pattern* pat);
void FrameOval(const Rect* r);
void PaintOval(const Rect* r);
void EraseOval(const Rect* r);
void InvertOval(const Rect* r);
void FrameRoundRect(const Rect* r, int32_t ovalWidth, int32_t ovalHeight);
void PaintRoundRect(const Rect* r, int32_t ovalWidth, int32_t ovalHeight);
void EraseRoundRect(const Rect* r, int32_t ovalWidth, int32_t ovalHeight);
void FrameRgn(RgnHandle rgn);
void PaintRgn(RgnHandle rgn);
void EraseRgn(RgnHandle rgn);
void InvertRgn(RgnHandle rgn);
void FillRgn(RgnHandle rgn, const Pattern* pat);
void FramePoly(std::span<const Point> points);
void PaintPoly(std::span<const Point> points);

// Region recording: between OpenRgn and CloseRgn the outlines framed in the current port
// (rectangles, ovals, round rectangles, polygons and regions) are gathered instead of drawn;
// overlapping outlines cancel (even-odd), as the toolbox gathers them.
void OpenRgn();
void CloseRgn(RgnHandle dst);

// Moves the pixels of r by (dh, dv) and erases what was uncovered; that area, in local
// coordinates, is returned in updateRgn when it is given.
void ScrollRect(const Rect* r, int32_t dh, int32_t dv, RgnHandle updateRgn);
