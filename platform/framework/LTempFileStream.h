#pragma once

// A stream over a file that has no name: it lives in the user's private temporary folder
// while the stream is open and is gone when the stream is deleted, even after a crash.
// For data too big to hold in memory. Creation failures throw the platform error.

#include "platform/framework/LFileStream.h"

class LTempFileStream : public LFileStream {
public:
    LTempFileStream();
    ~LTempFileStream() override;
};
