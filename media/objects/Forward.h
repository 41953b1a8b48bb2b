#pragma once

// The image objects' types, for headers that only point at them.

class GlobalImageCache;
class ImageDecoder;
class ImageNode;
class ImageObject;
struct BitmapBuf;
struct ImageLoadStatus;
struct ImageSizeInfo;
