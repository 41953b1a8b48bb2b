#pragma once

// PaintImage: a decoded picture that painting draws backgrounds with, held in an offscreen
// port. A background of an http or https URL is the element's own image of the image cache
// (Node::GetBackgroundImage), drawn from its decoded frame once it has come; a file: URL of
// the style is read directly and the picture kept for the run, and only for a page that is
// not from the network. The file's bytes go first to the picture decoder the program installs
// (the image codecs: PNG, JPEG, GIF, TIFF), then to the platform's image import (PNG, BMP). A
// picture that cannot be read is remembered as missing and paints nothing. A page whose embed
// settings show no background images gets none.

#include "document/tree/Forward.h"
#include "platform/toolbox/Types.h"

#include <cstdint>
#include <cstddef>
#include <memory>
#include <vector>

class GrafPort;

class PaintImage {
public:
    explicit PaintImage(std::unique_ptr<GrafPort> pixels);
    ~PaintImage();

    int32_t Width() const;
    int32_t Height() const;

    // Paints the picture into the box (top, left, bottom, right) of the current port, clipped
    // to the update rectangle, laid from (originX, originY) relative to the box's top-left and
    // repeated on the axes asked for; one pattern fill however many tiles.
    void Draw(const Rect& update, long top, long left, long bottom, long right, bool repeatX, bool repeatY,
              long originX, long originY);

    // The background picture number `index` of a node, by its style (the node's own when null);
    // null when there is none or it cannot be read.
    static PaintImage* ForBackground(Node* node, short index, LayoutProperties* style = nullptr);
    // The picture of a URL: decoded on first use; null when it cannot be read.
    static PaintImage* ForURL(const char* url);
    // Forgets every picture kept (tests; a long run between pages).
    static void Flush();

    // Decodes a whole picture file's bytes into non-premultiplied ARGB bytes (A, R, G, B a
    // pixel, width x 4 a row); false when it cannot, leaving the outputs untouched.
    using Decoder = bool (*)(const uint8_t* bytes, size_t count, int32_t* width, int32_t* height,
                             std::vector<uint8_t>* argb);
    // The decoder asked before the platform's import (null: the import alone). Pictures kept
    // stay as they were decoded.
    static void SetDecoder(Decoder decoder);

private:
    PaintImage() = default;
    GrafPort* Pixels() const { return mBorrowed ? mBorrowed : mPixels.get(); }

    std::unique_ptr<GrafPort> mPixels;
    GrafPort* mBorrowed = nullptr;  // a frame of the image cache, drawn at once; not owned
};
