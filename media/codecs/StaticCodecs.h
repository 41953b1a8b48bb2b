#pragma once

// The codecs compiled into the program, registered by init_static_codecs in this order.

#include <initializer_list>

#include "media/codecs/CodecTypes.h"

extern const CODEC_INTERFACE gif_interface;
extern const CODEC_INTERFACE jpeg_interface;
extern const CODEC_INTERFACE tiff_interface;
extern const CODEC_INTERFACE png_interface;
extern const CODEC_INTERFACE xbm_interface;
extern const CODEC_INTERFACE zip_interface;
extern const CODEC_INTERFACE packbits_interface;

// A file-kind record from its lists (texts in 8-bit Latin-1).
CODEC_FILE_KIND MakeFileKind(std::initializer_list<const char*> inFileTypes,
                             std::initializer_list<const char*> inExtensions, const char* inDescription);
// A codec description; inKinds null for codecs without file kinds.
CODEC_INFO MakeCodecInfo(uint32_t inClass, uint32_t inType, const char* inName, const CODEC_FILE_KIND* inKinds);
