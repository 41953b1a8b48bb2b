/*
 * Drawing calls are kept as closures, together with the pen, colours and clip in force at the
 * time, and run again later against a port. While a port's picSave is set, recording calls hand
 * their work to Append instead of painting. Draw replays straight into the current port when the
 * sizes match, and otherwise goes through an offscreen that Cairo scales. Replay needs a current
 * port and puts its origin, pen, colours and clip back afterwards.
 */
#include "platform/graphics/Picture.h"

#include "platform/graphics/CairoPort.h"
#include "platform/graphics/QuickDraw.h"

void Picture::Append(const GrafPort& port, std::function<void()> op) {
    mOps.push_back(Op{port.pen, port.rgbFgColor, port.rgbBkColor, port.clipRgn, std::move(op)});
}

void Picture::Replay(int32_t dh, int32_t dv) const {
    GrafPort& port = *GetPort();
    const PenState pen = port.pen;
    const RGBColor fore = port.rgbFgColor, back = port.rgbBkColor;
    const Region clip = port.clipRgn;
    const Rect pr = port.PortRect();
    // Draw in the picture's coordinates: move the origin so that they land on the target.
    port.SetOrigin(pr.left - dh, pr.top - dv);
    // The target's clip is in its old coordinates: with dh = 100 a clip from 100 to 200 becomes 0
    // to 100.
    Region shiftedClip = clip;
    shiftedClip.Offset(-dh, -dv);
    for (const Op& op : mOps) {
        port.pen = op.pen;
        port.rgbFgColor = op.fore;
        port.rgbBkColor = op.back;
        port.clipRgn = Intersect(op.clip, shiftedClip);
        op.draw();
    }
    port.SetOrigin(pr.left, pr.top);
    port.pen = pen;
    port.rgbFgColor = fore;
    port.rgbBkColor = back;
    port.clipRgn = clip;
}

void Picture::Draw(const Rect& dst) const {
    GrafPort* target = GetPort();
    // Replaying into the port that records this same picture would append to mOps while Replay
    // walks it.
    if (!target || target->picSave == this) {
        return;
    }
    const int32_t fw = mFrame.right - mFrame.left, fh = mFrame.bottom - mFrame.top;
    const int32_t dw = dst.right - dst.left, dh = dst.bottom - dst.top;
    if (fw <= 0 || fh <= 0 || dw <= 0 || dh <= 0) {
        return;
    }
    if (fw == dw && fh == dh) {
        Replay(dst.left - mFrame.left, dst.top - mFrame.top);
        return;
    }
    // Scaled: replay at natural size into a transparent offscreen, then scale that over the
    // target. Pixels the picture never touched stay transparent.
    GrafPort off(fw, fh);
    off.SetOrigin(mFrame.left, mFrame.top);
    cairo_t* clear = cairo_create(off.Surface().surface);
    cairo_set_operator(clear, CAIRO_OPERATOR_CLEAR);
    cairo_paint(clear);
    cairo_destroy(clear);
    {
        // The saver's scope ends before off is destroyed, so the current port is not left pointing
        // at it.
        StPortSaver saver;
        SetPort(&off);
        Replay(0, 0);
    }
    cairo_t* cr = BeginPortCairo(*target);
    cairo_translate(cr, dst.left, dst.top);
    cairo_scale(cr, double(dw) / fw, double(dh) / fh);
    // Set after the scale, so the offscreen's pixels count in frame units: a 100-wide frame drawn
    // 200 wide is stretched by 2.
    cairo_set_source_surface(cr, off.Surface().surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_rectangle(cr, 0, 0, fw, fh);
    cairo_fill(cr);
    cairo_destroy(cr);
}

PicHandle OpenPicture(const Rect* frame) {
    GrafPort* port = GetPort();
    if (!port || port->picSave) {
        return nullptr;
    }
    auto* pic = new Picture(*frame);
    port->picSave = pic;
    return pic;
}

void ClosePicture() {
    if (GrafPort* port = GetPort()) {
        port->picSave = nullptr;
    }
}

void DrawPicture(PicHandle pic, const Rect* dst) {
    if (pic) pic->Draw(*dst);
}

void KillPicture(PicHandle pic) {
    // Drawing in this port would otherwise go on appending to the deleted picture.
    if (GrafPort* port = GetPort(); port && port->picSave == pic) {
        port->picSave = nullptr;
    }
    delete pic;
}

bool RecordInPicture(std::function<void()> op) {
    GrafPort* port = GetPort();
    if (!port || !port->picSave) {
        return false;
    }
    port->picSave->Append(*port, std::move(op));
    return true;
}
