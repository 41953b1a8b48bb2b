#pragma once

// A handle stream whose storage is scratch memory, and which can load a whole file.

#include "platform/framework/LHandleStream.h"

class FSSpec;

class CHandleStream : public LHandleStream {
public:
    CHandleStream();
    // The whole content of the file, read in blocks of a scratch buffer of up to 32 KB;
    // the marker is at the start. A file that is missing or cannot be read gives what was
    // read before the failure, possibly nothing: callers look at the length.
    explicit CHandleStream(const FSSpec& inFile);
    ~CHandleStream() override;

    // Throws the platform error when memory cannot be had.
    void SetLength(SInt64 inLength) override;
};
