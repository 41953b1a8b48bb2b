/*
 * Runs the same write, read and marker checks over three LStream implementations, one in memory,
 * one on a named file and one on a temporary file, then covers cases particular to the file and
 * handle streams. A table supplies a factory and the expected short-read code for each kind, and
 * the first two tests loop over it with a fresh TemporaryProfile every time. Reading and writing
 * share one marker, so it is moved back before written data is read. Errors surface in two ways,
 * as a returned code or as a thrown LException, which CaughtCode turns into a comparable code.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "platform/files/Files.h"
#include "platform/files/ProfileFolders.h"
#include "platform/framework/LException.h"
#include "platform/framework/LFileStream.h"
#include "platform/framework/LHandleStream.h"
#include "platform/framework/LTempFileStream.h"
#include "platform/toolbox/Memory.h"
#include "tests/support/TemporaryProfile.h"

namespace {

struct StreamKind {
    const char* name;
    std::function<std::unique_ptr<LStream>(const TemporaryProfile&)> make;
    // Differs by kind: the handle stream reports readErr where both file-based streams report
    // eofErr.
    ExceptionCode shortReadError;
};

// The file has to be created before its data fork is opened, since opening a missing file throws
// fnfErr.
std::unique_ptr<LStream> MakeFileStream(const TemporaryProfile& inProfile) {
    auto stream = std::make_unique<LFileStream>(FSSpec(inProfile.GetPath() + "/data"));
    stream->CreateNewDataFile(kTolmCreator, FOUR_CHAR_CODE("TEXT"));
    stream->OpenDataFork(fsRdWrPerm);
    return stream;
}

const StreamKind kStreamKinds[] = {
    {"handle", [](const TemporaryProfile&) { return std::make_unique<LHandleStream>(); }, readErr},
    {"file", MakeFileStream, eofErr},
    {"temporary file", [](const TemporaryProfile&) { return std::make_unique<LTempFileStream>(); }, eofErr},
};

// Gives noErr when the step finishes without throwing. An exception of another type passes through
// and fails the test.
ExceptionCode CaughtCode(const std::function<void()>& inStep) {
    try {
        inStep();
    } catch (const LException& e) {
        return e.GetErrorCode();
    }
    return noErr;
}

}  // namespace

TEST(LStream, BigEndianValuesRoundTripInEveryKindOfStream) {
    for (const StreamKind& kind : kStreamKinds) {
        SCOPED_TRACE(kind.name);
        TemporaryProfile profile;
        std::unique_ptr<LStream> stream = kind.make(profile);
        // A Pascal string: the length byte 5, then five characters, which makes the 6 in the sum
        // below.
        Str255 text = "\x05hello";
        *stream << UInt8(0xAB) << SInt16(-2) << UInt32(0x01020304) << SInt64(-0x0102030405060708LL) << 1.5f << 2.25
                << true << text;
        stream->WriteCString("zero-terminated");
        // 1 + 2 + 4 + 8 + 4 + 8 + 1 + 6 + (4 + 15) bytes
        EXPECT_EQ(stream->GetLength(), 53);

        // The bytes on the medium are big-endian.
        stream->SetMarker(1, streamFrom_Start);
        // Offset 1 skips the UInt8, so these six bytes are the SInt16 -2 (FF FE) and the UInt32.
        // Little-endian output would begin FE FF.
        unsigned char raw[6];
        stream->ReadData(raw, 6);
        EXPECT_EQ(std::memcmp(raw, "\xFF\xFE\x01\x02\x03\x04", 6), 0);

        stream->SetMarker(0, streamFrom_Start);
        UInt8 byte = 0;
        SInt16 shortValue = 0;
        UInt32 longValue = 0;
        SInt64 wideValue = 0;
        float single = 0;
        double twice = 0;
        bool flag = false;
        Str255 readText;
        *stream >> byte >> shortValue >> longValue >> wideValue >> single >> twice >> flag >> readText;
        char cString[8];
        stream->ReadCString(cString, sizeof(cString));  // keeps 7 characters, skips the rest
        EXPECT_EQ(byte, 0xAB);
        EXPECT_EQ(shortValue, -2);
        EXPECT_EQ(longValue, 0x01020304u);
        EXPECT_EQ(wideValue, -0x0102030405060708LL);
        EXPECT_EQ(single, 1.5f);
        EXPECT_EQ(twice, 2.25);
        EXPECT_TRUE(flag);
        // Compares the length byte and five characters only; the rest of readText was never
        // filled.
        EXPECT_EQ(std::memcmp(readText, text, 6), 0);
        EXPECT_STREQ(cString, "zero-te");
        // Holds only if each read consumed exactly what its write produced, including the eight
        // characters ReadCString dropped.
        EXPECT_TRUE(stream->AtEnd());
    }
}

TEST(LStream, ShortReadsGiveThePlatformErrorAndWhatWasThere) {
    for (const StreamKind& kind : kStreamKinds) {
        SCOPED_TRACE(kind.name);
        TemporaryProfile profile;
        std::unique_ptr<LStream> stream = kind.make(profile);
        stream->WriteData("abcdef", 6);
        // Six bytes less four puts the marker at 2, leaving "cdef" to read.
        stream->SetMarker(-4, streamFrom_End);
        char buffer[10] = {};
        // Goes in as the number wanted and comes back as the number delivered, here 10 and then 4.
        SInt64 count = 10;
        EXPECT_EQ(stream->GetBytes(buffer, count), kind.shortReadError);
        EXPECT_EQ(count, 4);
        EXPECT_STREQ(buffer, "cdef");

        stream->SetMarker(2, streamFrom_Start);
        UInt64 wide = 0;
        // Eight bytes are wanted and four remain; the operator throws the code that GetBytes
        // returned.
        EXPECT_EQ(CaughtCode([&] { *stream >> wide; }), kind.shortReadError);

        // Markers stay inside the stream, and a shorter length pulls the marker back.
        stream->SetMarker(100, streamFrom_Start);
        EXPECT_EQ(stream->GetMarker(), 6);
        stream->SetMarker(-100, streamFrom_Marker);
        EXPECT_EQ(stream->GetMarker(), 0);
        stream->SetMarker(5, streamFrom_Start);
        stream->SetLength(3);
        EXPECT_EQ(stream->GetMarker(), 3);
        // Marker and length are both 3, so nothing lies ahead to peek at.
        EXPECT_EQ(stream->PeekData(buffer, 2), 0);
    }
}

TEST(LFileStream, MissingFileOrFolderThrowsItsCode) {
    TemporaryProfile profile;
    LFileStream missing(FSSpec(profile.GetPath() + "/nothing"));
    EXPECT_EQ(CaughtCode([&] { missing.OpenDataFork(fsRdPerm); }), fnfErr);
    LFileStream noFolder(FSSpec(profile.GetPath() + "/no/such/file"));
    EXPECT_EQ(CaughtCode([&] { noFolder.OpenDataFork(fsRdPerm); }), dirNFErr);
    SInt64 count = 4;
    char buffer[4];
    // The failed open left the stream closed, so the read is refused and the count drops from 4 to
    // 0.
    EXPECT_EQ(missing.GetBytes(buffer, count), fnOpnErr);
    EXPECT_EQ(count, 0);

    LFileStream existing(FSSpec(profile.GetPath() + "/file"));
    existing.CreateNewDataFile(kTolmCreator, FOUR_CHAR_CODE("MCPR"));
    EXPECT_EQ(CaughtCode([&] { existing.CreateNewDataFile(kTolmCreator, FOUR_CHAR_CODE("MCPR")); }), dupFNErr);
}

TEST(LHandleStream, GrowthMemoryCannotGiveIsCutAndReported) {
    LHandleStream stream;
    stream.WriteData("1234", 4);
    SInt64 count = 3000;
    std::string big(3000, 'x');
    {
        // The limit lasts for this block only. The 3000 further bytes exceed it, and none of them
        // is kept: the count becomes 0 and the first four bytes stay.
        StMemoryLimit limit(1000);
        EXPECT_EQ(stream.PutBytes(big.data(), count), memFullErr);
    }
    EXPECT_EQ(count, 0);
    EXPECT_EQ(stream.GetLength(), 4);

    // Detaching empties the stream and hands its memory to the caller, who must pass it on or
    // dispose of it.
    Handle h = stream.DetachDataHandle();
    EXPECT_EQ(stream.GetLength(), 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(std::memcmp(*h, "1234", 4), 0);
    LHandleStream adopted(h);  // owns it from here
    EXPECT_EQ(adopted.GetLength(), 4);
}
