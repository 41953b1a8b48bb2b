/*
 * Turns typed values into bytes and back on top of two virtual calls, PutBytes and GetBytes, which
 * a subclass overrides to reach its storage. The operators go through WriteNumber, ReadNumber or
 * the Pascal string calls, and these go through WriteData and ReadData, where error codes become
 * exceptions. The base class itself holds only the marker and the length. Values carry no type tag
 * in the stream, so a reader must ask for the same types in the same order as they were written.
 */
#include "platform/framework/LStream.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/framework/LException.h"

LStream::LStream() = default;
LStream::~LStream() = default;

void LStream::SetMarker(SInt64 inOffset, EStreamFrom inFromWhere) {
    SInt64 marker = inOffset;
    switch (inFromWhere) {
        case streamFrom_Start: break;
        case streamFrom_End: marker = GetLength() + inOffset; break;
        case streamFrom_Marker: marker = GetMarker() + inOffset; break;
    }
    // Out-of-range targets are pulled in, not refused: with length 10, -3 from the end gives 7 and
    // -20 gives 0.
    mMarker = std::clamp<SInt64>(marker, 0, GetLength());
}

SInt64 LStream::GetMarker() const { return mMarker; }

// Only the bookkeeping is done here; a subclass with storage resizes that itself and then calls
// this. A negative length counts as 0.
void LStream::SetLength(SInt64 inLength) {
    mLength = std::max<SInt64>(inLength, 0);
    if (mMarker > mLength) mMarker = mLength;
}

SInt64 LStream::GetLength() const { return mLength; }

// The base has no storage, so it refuses the transfer and reports that no bytes moved.
ExceptionCode LStream::PutBytes(const void*, SInt64& ioByteCount) {
    ioByteCount = 0;
    return writErr;
}

ExceptionCode LStream::GetBytes(void*, SInt64& ioByteCount) {
    ioByteCount = 0;
    return readErr;
}

SInt64 LStream::PeekData(void* outBuffer, SInt64 inByteCount) {
    const SInt64 marker = GetMarker();
    SInt64 count = inByteCount;
    GetBytes(outBuffer, count);  // a short peek is answered by the count
    // Goes back to the saved absolute position, however many bytes GetBytes managed to read.
    SetMarker(marker, streamFrom_Start);
    return count;
}

SInt64 LStream::WriteData(const void* inBuffer, SInt64 inByteCount) {
    SInt64 count = inByteCount;
    ThrowIfOSErr(PutBytes(inBuffer, count));
    return count;
}

void LStream::ReadData(void* outBuffer, SInt64 inByteCount) {
    SInt64 count = inByteCount;
    // The marker is not put back on a throw, so a caller that wants to retry must save it
    // beforehand.
    ThrowIfOSErr(GetBytes(outBuffer, count));
    if (count != inByteCount) ThrowOSErr(readErr);  // a stream that came up short without saying why
}

// The first byte of the string is its length, hence the extra 1: a 3-character string writes 4
// bytes.
SInt64 LStream::WritePString(ConstStringPtr inString) { return WriteData(inString, SInt64(inString[0]) + 1); }

SInt64 LStream::ReadPString(StringPtr outString) {
    UInt8 length = 0;
    ReadData(&length, 1);
    ReadData(outString + 1, length);
    // Stored last, so a failed read leaves the old length byte, though characters after it may
    // already be overwritten. The length can be 255, which with its own byte fills 256.
    outString[0] = length;
    return SInt64(length) + 1;
}

SInt64 LStream::WriteCString(const char* inString) {
    const size_t length = inString != nullptr ? std::strlen(inString) : 0;
    // Checked before anything is written, so a text that is too long leaves the stream untouched.
    // A null string is written as length 0.
    if (length > 0x7FFFFFFF) ThrowOSErr(paramErr);  // the stored length is 32 bits
    *this << SInt32(length);
    WriteData(inString, SInt64(length));
    return SInt64(length) + 4;
}

SInt64 LStream::ReadCString(char* outString, SInt64 inBufferSize) {
    SInt32 length = 0;
    *this >> length;
    if (length < 0) ThrowOSErr(paramErr);
    // One place is kept for the terminator. With a stored length of 10 and a buffer of 5, 4
    // characters are kept, the 0 goes to index 4, 6 are skipped and the answer is 14. A buffer
    // size of 0 stores nothing and skips the whole text.
    const SInt64 kept = std::min<SInt64>(length, std::max<SInt64>(inBufferSize - 1, 0));
    ReadData(outString, kept);
    if (inBufferSize > 0) outString[kept] = 0;
    // Moves past the unread rest, so that the next read starts at the value after this text.
    if (length > kept) SetMarker(length - kept, streamFrom_Marker);
    return SInt64(length) + 4;
}

namespace {

template <typename T>
void WriteNumber(LStream& ioStream, T inValue) {
    unsigned char bytes[sizeof(T)];
    using U = std::make_unsigned_t<T>;
    const U value = U(inValue);
    // The highest byte goes first whatever the machine's own order: a 16-bit 0x1234 is shifted by
    // 8 for 0x12, then by 0 for 0x34.
    for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * (sizeof(T) - 1 - i)));
    ioStream.WriteData(bytes, sizeof(T));
}

template <typename T>
T ReadNumber(LStream& ioStream) {
    unsigned char bytes[sizeof(T)];
    ioStream.ReadData(bytes, sizeof(T));
    std::make_unsigned_t<T> value = 0;
    // Each step moves the earlier bytes up and adds the next: 0x12, then 0x1234. The cast is
    // needed because small types are widened to int by the shift.
    for (size_t i = 0; i < sizeof(T); ++i) value = decltype(value)((value << 8) | bytes[i]);
    return T(value);
}

}  // namespace

LStream& LStream::operator<<(SInt8 inNum) {
    WriteNumber(*this, inNum);
    return *this;
}
LStream& LStream::operator<<(UInt8 inNum) {
    WriteNumber(*this, inNum);
    return *this;
}
LStream& LStream::operator<<(char inChar) {
    WriteNumber(*this, UInt8(inChar));
    return *this;
}
LStream& LStream::operator<<(bool inBool) {
    WriteNumber(*this, UInt8(inBool ? 1 : 0));
    return *this;
}
LStream& LStream::operator<<(SInt16 inNum) {
    WriteNumber(*this, inNum);
    return *this;
}
LStream& LStream::operator<<(UInt16 inNum) {
    WriteNumber(*this, inNum);
    return *this;
}
LStream& LStream::operator<<(SInt32 inNum) {
    WriteNumber(*this, inNum);
    return *this;
}
LStream& LStream::operator<<(UInt32 inNum) {
    WriteNumber(*this, inNum);
    return *this;
}
LStream& LStream::operator<<(SInt64 inNum) {
    WriteNumber(*this, inNum);
    return *this;
}
LStream& LStream::operator<<(UInt64 inNum) {
    WriteNumber(*this, inNum);
    return *this;
}
LStream& LStream::operator<<(float inNum) {
    // The bit pattern is sent as an integer, so it gets the same byte order and no rounding takes
    // place.
    WriteNumber(*this, std::bit_cast<UInt32>(inNum));
    return *this;
}
LStream& LStream::operator<<(double inNum) {
    WriteNumber(*this, std::bit_cast<UInt64>(inNum));
    return *this;
}
LStream& LStream::operator<<(ConstStringPtr inString) {
    WritePString(inString);
    return *this;
}

LStream& LStream::operator<<(const RGBColor& inColor) { return *this << inColor.red << inColor.green << inColor.blue; }

LStream& LStream::operator>>(SInt8& outNum) {
    outNum = ReadNumber<SInt8>(*this);
    return *this;
}
LStream& LStream::operator>>(UInt8& outNum) {
    outNum = ReadNumber<UInt8>(*this);
    return *this;
}
LStream& LStream::operator>>(char& outChar) {
    outChar = char(ReadNumber<UInt8>(*this));
    return *this;
}
LStream& LStream::operator>>(bool& outBool) {
    // Any nonzero byte reads as true, not just the 1 that the writer stores.
    outBool = ReadNumber<UInt8>(*this) != 0;
    return *this;
}
LStream& LStream::operator>>(SInt16& outNum) {
    outNum = ReadNumber<SInt16>(*this);
    return *this;
}
LStream& LStream::operator>>(UInt16& outNum) {
    outNum = ReadNumber<UInt16>(*this);
    return *this;
}
LStream& LStream::operator>>(SInt32& outNum) {
    outNum = ReadNumber<SInt32>(*this);
    return *this;
}
LStream& LStream::operator>>(UInt32& outNum) {
    outNum = ReadNumber<UInt32>(*this);
    return *this;
}
LStream& LStream::operator>>(SInt64& outNum) {
    outNum = ReadNumber<SInt64>(*this);
    return *this;
}
LStream& LStream::operator>>(UInt64& outNum) {
    outNum = ReadNumber<UInt64>(*this);
    return *this;
}
LStream& LStream::operator>>(float& outNum) {
    outNum = std::bit_cast<float>(ReadNumber<UInt32>(*this));
    return *this;
}
LStream& LStream::operator>>(double& outNum) {
    outNum = std::bit_cast<double>(ReadNumber<UInt64>(*this));
    return *this;
}
LStream& LStream::operator>>(StringPtr outString) {
    ReadPString(outString);
    return *this;
}

// The order red, green, blue must match the writing operator.
LStream& LStream::operator>>(RGBColor& outColor) { return *this >> outColor.red >> outColor.green >> outColor.blue; }
