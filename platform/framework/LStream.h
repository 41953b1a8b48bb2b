#pragma once

// A stream of bytes with a marker: the base of the file, handle, pointer and temporary-file
// streams. Numbers are read and written big-endian, as every stored file keeps them.
//
// Two levels of calls: GetBytes/PutBytes move what they can, shorten the count and return
// an error code; ReadData/WriteData (and the operators) move everything or throw an
// LException with that code (readErr for memory streams, eofErr for files at their end).

#include "platform/toolbox/Types.h"

enum EStreamFrom {
    streamFrom_Start = 1,
    streamFrom_End = 2,
    streamFrom_Marker = 3,
};

class LStream {
public:
    LStream();
    LStream(const LStream&) = delete;
    LStream& operator=(const LStream&) = delete;
    virtual ~LStream();

    // The marker stays within 0..length.
    virtual void SetMarker(SInt64 inOffset, EStreamFrom inFromWhere);
    virtual SInt64 GetMarker() const;
    // A shorter length pulls the marker back with it.
    virtual void SetLength(SInt64 inLength);
    virtual SInt64 GetLength() const;
    bool AtEnd() const { return GetMarker() >= GetLength(); }

    virtual ExceptionCode PutBytes(const void* inBuffer, SInt64& ioByteCount);
    virtual ExceptionCode GetBytes(void* outBuffer, SInt64& ioByteCount);

    // Reads without moving the marker; answers how many bytes were read.
    SInt64 PeekData(void* outBuffer, SInt64 inByteCount);

    SInt64 WriteData(const void* inBuffer, SInt64 inByteCount);
    void ReadData(void* outBuffer, SInt64 inByteCount);
    SInt64 WriteBlock(const void* inBuffer, SInt64 inByteCount) { return WriteData(inBuffer, inByteCount); }
    void ReadBlock(void* outBuffer, SInt64 inByteCount) { ReadData(outBuffer, inByteCount); }

    // A length byte, then the characters. Answers the bytes written or read.
    SInt64 WritePString(ConstStringPtr inString);
    SInt64 ReadPString(StringPtr outString);
    // A 32-bit length, then the characters without a terminator. ReadCString stores at most
    // inBufferSize - 1 characters and a 0, skipping the rest of a longer text.
    SInt64 WriteCString(const char* inString);
    SInt64 ReadCString(char* outString, SInt64 inBufferSize);

    LStream& operator<<(SInt8 inNum);
    LStream& operator<<(UInt8 inNum);
    LStream& operator<<(char inChar);
    LStream& operator<<(bool inBool);  // one byte, 0 or 1
    LStream& operator<<(SInt16 inNum);
    LStream& operator<<(UInt16 inNum);
    LStream& operator<<(SInt32 inNum);
    LStream& operator<<(UInt32 inNum);
    LStream& operator<<(SInt64 inNum);
    LStream& operator<<(UInt64 inNum);
    LStream& operator<<(float inNum);              // IEEE single, big-endian
    LStream& operator<<(double inNum);             // IEEE double, big-endian
    LStream& operator<<(ConstStringPtr inString);  // as WritePString
    LStream& operator<<(const RGBColor& inColor);

    LStream& operator>>(SInt8& outNum);
    LStream& operator>>(UInt8& outNum);
    LStream& operator>>(char& outChar);
    LStream& operator>>(bool& outBool);
    LStream& operator>>(SInt16& outNum);
    LStream& operator>>(UInt16& outNum);
    LStream& operator>>(SInt32& outNum);
    LStream& operator>>(UInt32& outNum);
    LStream& operator>>(SInt64& outNum);
    LStream& operator>>(UInt64& outNum);
    LStream& operator>>(float& outNum);
    LStream& operator>>(double& outNum);
    LStream& operator>>(StringPtr outString);  // as ReadPString: the buffer holds 256 bytes
    LStream& operator>>(RGBColor& outColor);

protected:
    SInt64 mMarker = 0;
    SInt64 mLength = 0;
};
