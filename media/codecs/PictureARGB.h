#pragma once

// A whole picture decoded to plain pixels for drawing: whatever decoder of the codec layer
// knows the data (PNG, JPEG, GIF, TIFF, XBM) reads it, and its rows are widened to 32-bit
// ARGB whatever form the decoder delivers them in.

#include <cstddef>
#include <cstdint>
#include <vector>

// Decodes the first picture in inBytes into non-premultiplied ARGB bytes (A, R, G, B a pixel,
// width x 4 bytes a row, top row first): colour tables and grey expanded, alpha kept, the
// transparent colour of a picture without alpha made transparent, 16-bit samples narrowed,
// CMYK shown by multiplying each ink with the black. False when no decoder knows the data
// or the picture is damaged or cut short; the outputs are left untouched then.
[[nodiscard]] bool DecodePictureARGB(const uint8_t* inBytes, size_t inCount, int32_t* outWidth, int32_t* outHeight,
                                     std::vector<uint8_t>* outARGB);

struct _gcbitmap;
struct COLOR_ENTRY;

// The same widening for a bitmap already decoded (its pixels, row bytes, format, colour space
// and table as the decoder filled them): width x height pixels of ARGB, the transparent colour
// (when given, for a bitmap without alpha) made transparent. False for a form it cannot widen
// or a bitmap without pixels.
[[nodiscard]] bool BitmapToARGB(const _gcbitmap& inBitmap, const COLOR_ENTRY* inTransparent,
                                std::vector<uint8_t>* outARGB);
