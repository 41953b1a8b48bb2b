#pragma once

// Pictures: drawing recorded in a port between OpenPicture and ClosePicture, replayed by
// DrawPicture into any port, moved and scaled to a destination rectangle. Printing records
// each page this way before it is rendered.

#include <functional>
#include <memory>
#include <vector>

#include "platform/graphics/GrafPort.h"

class Picture {
public:
    explicit Picture(const Rect& frame) : mFrame(frame) {}

    const Rect& Frame() const { return mFrame; }
    size_t OpCount() const { return mOps.size(); }

    // Records one drawing operation with the port state it was drawn with. The operation
    // draws into the current port in the picture's own coordinates.
    void Append(const GrafPort& port, std::function<void()> op);

    // Replays every operation into the current port so that the frame maps onto dst.
    void Draw(const Rect& dst) const;

private:
    struct Op {
        PenState pen;
        RGBColor fore, back;
        Region clip;
        std::function<void()> draw;
    };
    void Replay(int32_t dh, int32_t dv) const;

    Rect mFrame;
    std::vector<Op> mOps;
};

using PicHandle = Picture*;

// Starts recording in the current port; drawing is recorded and not shown until
// ClosePicture. The caller owns the result and releases it with KillPicture.
PicHandle OpenPicture(const Rect* frame);
void ClosePicture();
void DrawPicture(PicHandle pic, const Rect* dst);
void KillPicture(PicHandle pic);

// For drawing code inside platform/ (text): when the current port records a picture, the
// operation is recorded and true returned, and the caller must not draw it now.
bool RecordInPicture(std::function<void()> op);
