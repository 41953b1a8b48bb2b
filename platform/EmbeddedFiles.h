#pragma once

#include <cstddef>

// The files of resources/, compiled into the program by tolm-embed. Paths are relative
// to resources/ ("strings/131.txt"); every array ends with an extra zero byte that
// `size` does not count.
struct EmbeddedFile {
    const char* path;
    const unsigned char* data;
    size_t size;
};

extern const EmbeddedFile kEmbeddedFiles[];
extern const size_t kEmbeddedFileCount;
