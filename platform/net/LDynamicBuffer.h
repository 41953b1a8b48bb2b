#pragma once

// A growing byte buffer for received data: kept in memory up to a limit, moved to a private
// temporary file beyond it, so a large body never has to fit in memory at once.

#include <memory>
#include <string>
#include <string_view>

#include "platform/toolbox/Types.h"

class LStream;

class LDynamicBuffer {
public:
    static constexpr SInt64 kDefaultMemoryLimit = 16 * 1024;

    explicit LDynamicBuffer(SInt64 inMemoryLimit = kDefaultMemoryLimit);
    ~LDynamicBuffer();
    LDynamicBuffer(const LDynamicBuffer&) = delete;
    LDynamicBuffer& operator=(const LDynamicBuffer&) = delete;

    void SetMemoryLimit(SInt64 inLimit) { mMemoryLimit = inLimit; }
    SInt64 GetMemoryLimit() const { return mMemoryLimit; }

    // Appends at the end; the stream's marker stays where a reader left it.
    void Append(const void* inData, SInt64 inCount);
    SInt64 GetBufferLength() const;
    bool IsInMemory() const;
    // The bytes, as a stream (memory or temporary file); owned by the buffer.
    LStream* GetBufferStream() const { return mStream.get(); }
    // The whole content, from the start.
    std::string GetBytes() const;
    // The whole content without a copy while it is in memory (valid until the buffer next
    // changes); spilled to the temporary file, it is read into ioSpill, which the view shows.
    std::string_view ViewBytes(std::string& ioSpill) const;
    // Drops everything and goes back to memory.
    void ResetBuffer();

private:
    std::unique_ptr<LStream> mStream;
    SInt64 mMemoryLimit;
};
