#pragma once

// The system's TIFF library, loaded the first time a TIFF picture is read or written: it and the
// half dozen compression libraries it brings (WebP, LERC, JBIG, libdeflate) are then not mapped
// and relocated at every start of the program. The codec calls the library only through this
// table.

#include <tiffio.h>

namespace tiffcodec {

// clang-format off
#define TOLM_TIFF_ENTRIES(X) \
    X(ClientOpenExt) X(Close) X(OpenOptionsAlloc) X(OpenOptionsFree) \
    X(OpenOptionsSetMaxSingleMemAlloc) X(OpenOptionsSetErrorHandlerExtR) X(OpenOptionsSetWarningHandlerExtR) \
    X(GetField) X(GetFieldDefaulted) X(SetField) X(ReadDirectory) X(SetSubDirectory) \
    X(CurrentDirOffset) X(WriteDirectory) X(IsTiled) X(DefaultStripSize) \
    X(ComputeStrip) X(ComputeTile) X(ReadEncodedStrip) X(ReadEncodedTile) \
    X(WriteEncodedStrip) X(WriteEncodedTile) X(StripSize64) X(TileSize64) \
    X(TileRowSize64) X(ScanlineSize64)
// clang-format on

struct TIFFLibrary {
#define TOLM_TIFF_ENTRY(name) decltype(&::TIFF##name) name;
    TOLM_TIFF_ENTRIES(TOLM_TIFF_ENTRY)
#undef TOLM_TIFF_ENTRY
};

// The library's table, loading it the first time; null when it cannot be loaded (or lacks an
// entry), and then no TIFF picture is read or written.
const TIFFLibrary* LoadTIFFLibrary();

// The table of a library already loaded: for the calls made with a TIFF the library opened.
const TIFFLibrary& Tiff();

}  // namespace tiffcodec
