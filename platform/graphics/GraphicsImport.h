#pragma once

// The platform's image import: pictures the program's own codecs do not take, identified
// by their bytes, measured, and drawn scaled into a port and clipped. It reads PNG (through
// Cairo) and Windows bitmaps (BMP, uncompressed, 1 to 32 bits a pixel); anything else has
// no importer, and the caller turns to its other readers.

#include <cstddef>
#include <cstdint>

#include "platform/files/FSSpec.h"
#include "platform/graphics/GrafPort.h"
#include "platform/graphics/Region.h"
#include "platform/toolbox/Types.h"

struct GraphicsImporter;  // the decoded picture and where it is to be drawn
using GraphicsImportComponent = GraphicsImporter*;

// No importer knows the file's data.
constexpr OSErr cantFindHandler = -2003;

// An importer for the file's data, or cantFindHandler (fnfErr when the file cannot be
// read, memFullErr without memory); *outImporter is null on failure.
[[nodiscard]] OSErr GetGraphicsImporterForFile(const FSSpec* inFile, GraphicsImportComponent* outImporter);
// The same for bytes in memory (the file's whole data): cantFindHandler or memFullErr.
[[nodiscard]] OSErr GetGraphicsImporterForData(const uint8_t* inBytes, size_t inCount,
                                               GraphicsImportComponent* outImporter);
// The picture's natural bounds: 0, 0, width, height.
OSErr GraphicsImportGetBoundsRect(GraphicsImportComponent inImporter, Rect* outBounds);
// The port to draw in (the device is not used here).
OSErr GraphicsImportSetGWorld(GraphicsImportComponent inImporter, CGrafPtr inPort, void* inDevice);
// The rectangle the whole picture is scaled into; the natural bounds until set.
OSErr GraphicsImportSetDestRect(GraphicsImportComponent inImporter, const Rect* inRect);
// The region drawing is clipped to, besides the port's own clip; null: none.
OSErr GraphicsImportSetClip(GraphicsImportComponent inImporter, RgnHandle inClip);
OSErr GraphicsImportDraw(GraphicsImportComponent inImporter);
OSErr CloseComponent(GraphicsImportComponent inImporter);
