/*
 * Stores appended bytes in a stream that starts as an LHandleStream and is swapped for an
 * LTempFileStream when an append would pass the memory limit. The type of mStream is the only
 * record of which state holds, and the readers branch on it.
 */
#include "platform/net/LDynamicBuffer.h"

#include "platform/framework/LHandleStream.h"
#include "platform/framework/LTempFileStream.h"

namespace {

// The bytes of the in-memory stream where they lie.
std::string_view MemoryBytes(const LHandleStream& inStream) {
    const Handle data = inStream.GetDataHandle();
    // A handle without storage gives an empty view instead of a null dereference.
    if (data == nullptr || *data == nullptr) return std::string_view();
    return std::string_view(*data, size_t(inStream.GetLength()));
}

}  // namespace

LDynamicBuffer::LDynamicBuffer(SInt64 inMemoryLimit)
    : mStream(std::make_unique<LHandleStream>()), mMemoryLimit(inMemoryLimit) {}

LDynamicBuffer::~LDynamicBuffer() = default;

bool LDynamicBuffer::IsInMemory() const { return dynamic_cast<LHandleStream*>(mStream.get()) != nullptr; }

SInt64 LDynamicBuffer::GetBufferLength() const { return mStream->GetLength(); }

void LDynamicBuffer::Append(const void* inData, SInt64 inCount) {
    if (inCount <= 0) return;
    // The new bytes count too: with a limit of 16384 and 16000 held, 384 more stay in memory and
    // 385 move everything to the file.
    if (IsInMemory() && mStream->GetLength() + inCount > mMemoryLimit) {
        auto file = std::make_unique<LTempFileStream>();
        const std::string bytes = GetBytes();
        file->WriteData(bytes.data(), SInt64(bytes.size()));
        // The reader's position is carried over before the assignment destroys the old stream; a
        // pointer from GetBufferStream does not survive this.
        file->SetMarker(mStream->GetMarker(), streamFrom_Start);
        mStream = std::move(file);
    }
    const SInt64 marker = mStream->GetMarker();
    mStream->SetMarker(0, streamFrom_End);
    mStream->WriteData(inData, inCount);
    mStream->SetMarker(marker, streamFrom_Start);
}

std::string_view LDynamicBuffer::ViewBytes(std::string& ioSpill) const {
    if (const auto* memory = dynamic_cast<const LHandleStream*>(mStream.get())) return MemoryBytes(*memory);
    ioSpill = GetBytes();
    return ioSpill;
}

std::string LDynamicBuffer::GetBytes() const {
    if (const auto* memory = dynamic_cast<const LHandleStream*>(mStream.get()))
        return std::string(MemoryBytes(*memory));
    std::string bytes(size_t(mStream->GetLength()), '\0');
    // Reading moves the marker of the shared stream even in this const method, so it is put back
    // afterwards.
    const SInt64 marker = mStream->GetMarker();
    mStream->SetMarker(0, streamFrom_Start);
    if (!bytes.empty()) mStream->ReadData(bytes.data(), SInt64(bytes.size()));
    mStream->SetMarker(marker, streamFrom_Start);
    return bytes;
}

void LDynamicBuffer::ResetBuffer() { mStream = std::make_unique<LHandleStream>(); }
