// The codec layer's own parts: the client calls and matching, the registry, the stream
// views and the row transforms.

#include <gtest/gtest.h>

#include <cstring>

#include "media/codecs/CodecClient.h"
#include "media/codecs/CodecRegistry.h"
#include "media/codecs/CodecStream.h"
#include "media/codecs/PixelConvert.h"
#include "tests/media/CodecTestSupport.h"

namespace {

// The eight signature bytes of a PNG file, then the big-endian length 13 of its first chunk. This
// is enough to match and to open a decoder, but holds no picture.
const Bytes kPngSignature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13};

}  // namespace

TEST(CodecClient, InitialisesOnce) {
    CI_init();
    // An earlier test in the same process may have started the layer already, so only the answer
    // of this second call is certain.
    EXPECT_EQ(CI_init(), 0);
}

// Runs a table of matches. Scores of 0 and above are compared exactly, while for a negative one
// only the sign counts, so the -1 and -2 in the table tell a reader more than the test checks.
TEST(CodecClient, MatchesByContentNameAndFileType) {
    CI_init();
    struct MatchCase {
        const char* label;
        const char* name;  // Latin-1, or null
        uint32_t fileType;
        Bytes data;  // empty: no stream
        int32_t score;
        uint32_t type;  // expected type when the score is not negative
    };
    // The name "a.png_0123456789abcd" has 20 characters and its last 15 start at the underscore,
    // so ".png" is cut off. "long-name.x.png" has exactly 15 and keeps its extension.
    const MatchCase cases[] = {
        {"png content", nullptr, 0, kPngSignature, 0, CodecCode("png ")},
        {"unknown content", nullptr, 0, Bytes(64, 'x'), -1, 0},
        {"extension, any case", "photo.PnG", 0, {}, 0, CodecCode("png ")},
        {"file type with another extension", "photo.xyz", CodecCode("PNGf"), {}, 1, CodecCode("png ")},
        {"only the last 15 characters count", "a.png_0123456789abcd", 0, {}, -2, 0},
        {"15 characters are enough", "long-name.x.png", 0, {}, 0, CodecCode("png ")},
        {"no name, no type, no stream", nullptr, 0, {}, -2, 0},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The stream is made even for cases that pass null, so the position check at the end can
        // run for each of them.
        MemoryCodecStream stream(c.data);
        uint32_t codecClass = kCodecClassImage, codecType = 0;
        int32_t score = CI_match_decoder(0x20000, c.name, c.fileType, c.data.empty() ? nullptr : stream.Get(),
                                         &codecClass, &codecType);
        if (c.score < 0) {
            EXPECT_LT(score, 0);
            EXPECT_EQ(codecType, 0u);  // left as it was
            EXPECT_EQ(codecClass, kCodecClassImage);
        } else {
            EXPECT_EQ(score, c.score);
            EXPECT_EQ(codecType, c.type);
        }
        // Matching has to look at the content, yet the position must be back at the start, or a
        // decoder opened next would miss the signature.
        EXPECT_EQ(stream.GetPosition(), 0);
    }
}

// The name would match the PNG codec in the image class, so the refusal can only come from the
// class asked for.
TEST(CodecClient, MatchesNoImageCodecForTheDataClass) {
    CI_init();
    uint32_t codecClass = kCodecClassData, codecType = 0;
    EXPECT_EQ(CI_match_decoder(0x20000, "x.png", 0, nullptr, &codecClass, &codecType), CI_ERR_NO_MATCH);
}

TEST(CodecClient, OpenRefusesUnknownTypesAndReservedBits) {
    CI_init();
    MemoryCodecStream stream(kPngSignature);
    EXPECT_EQ(CI_decompress_open(0, kCodecClassImage, CodecCode("zzzz"), stream.Get(), nullptr), nullptr);
    // Apart from the flag bit this call equals the next one, which succeeds, so the bit alone
    // causes the refusal.
    EXPECT_EQ(CI_decompress_open(0x10000, kCodecClassImage, CodecCode("png "), stream.Get(), nullptr), nullptr);
    CodecHandle h = CI_decompress_open(0, kCodecClassImage, CodecCode("png "), stream.Get(), nullptr);
    ASSERT_NE(h, nullptr);
    uint32_t value = 0;
    // The two directions fail with different codes, so a caller can tell a refused read from a
    // refused write.
    EXPECT_EQ(CI_get_private_data(h, CodecCode("png "), 1, &value), CI_ERR_GET_PRIVATE);
    EXPECT_EQ(CI_set_private_data(h, CodecCode("png "), 1, 0), CI_ERR_SET_PRIVATE);
    EXPECT_EQ(CI_decompress_close(h), CI_OK);
}

namespace {

int32_t sOpens = 0;
const uint32_t kTestClass = CodecCode("test");
// The first two bytes differ from zero and from each other, so a copy into a zeroed buffer shows
// whether it took place.
const uint8_t kTestTable[16] = {1, 2, 3};

// The component is registered before its interface, and the status of the interface becomes the
// answer of the whole open call.
int32_t OpenTestComponent(uint32_t inId, const SCI_SERVICES* inServices) {
    sOpens += 1;
    inServices->register_component(inId);
    return inServices->register_interface(inId, kTestClass, CodecCode("one "), CodecCode("tabl"), kTestTable,
                                          sizeof kTestTable);
}
// Undoes the open call in reverse order: the interface goes first, then the component that owns
// it.
int32_t CloseTestComponent(uint32_t inId, const SCI_SERVICES* inServices) {
    inServices->unregister_interface(inId, kTestClass, CodecCode("one "), CodecCode("tabl"));
    return inServices->unregister_component(inId);
}

}  // namespace

TEST(CodecRegistry, RegistersOnceAndConnectsBySize) {
    SCI_init();
    int32_t first = SCI_add_static_component(OpenTestComponent, CloseTestComponent);
    if (first != CI_ERR_ALREADY_REGISTERED) {  // another test in this run may have added it
        EXPECT_EQ(first, CI_OK);
    }
    // The first registration may have been made here or earlier; either way, a second one of the
    // same pair of functions must be refused.
    EXPECT_EQ(SCI_add_static_component(OpenTestComponent, CloseTestComponent), CI_ERR_ALREADY_REGISTERED);

    uint8_t copy[16] = {};
    // The table was registered with 16 bytes, so a request for 8 fails and must leave the buffer
    // alone. copy[0] would be 1 if anything had been copied.
    EXPECT_EQ(SCI_connect_interface(0, kTestClass, CodecCode("one "), CodecCode("tabl"), copy, 8), CI_ERR_INTERFACE);
    EXPECT_EQ(copy[0], 0);
    EXPECT_EQ(SCI_connect_interface(0, kTestClass, CodecCode("one "), CodecCode("tabl"), copy, 16), CI_OK);
    EXPECT_EQ(copy[1], 2);
    // Still connected: unregistering keeps the table.
    SCI_unregister_interface(0, kTestClass, CodecCode("one "), CodecCode("tabl"));
    const void* table = nullptr;
    // Connecting by pointer hands out the registered table itself and not a copy, so the address
    // can be compared with kTestTable.
    EXPECT_EQ(SCI_connect_interface_by_ptr(0, kTestClass, CodecCode("one "), CodecCode("tabl"), &table, nullptr),
              CI_OK);
    EXPECT_EQ(table, kTestTable);
    // Two calls, one for each connect that succeeded: the one by copy and the one by pointer.
    SCI_disconnect_interface(0, kTestClass, CodecCode("one "), CodecCode("tabl"));
    SCI_disconnect_interface(0, kTestClass, CodecCode("one "), CodecCode("tabl"));

    uint32_t count = 0, type = 0;
    ASSERT_EQ(SCI_get_no_types(1, kTestClass, &count), CI_OK);
    // Indices run from 0 to count - 1, so count itself is the first one without a type. A class
    // that was never registered gives a different error.
    EXPECT_EQ(SCI_get_type_id(1, kTestClass, count, &type), CI_ERR_NO_MATCH);
    EXPECT_EQ(SCI_get_type_id(1, CodecCode("none"), 0, &type), CI_ERR_FAILED);
    EXPECT_EQ(SCI_search_component_for_itf_table(kTestClass, CodecCode("two "), CodecCode("tabl"), &count),
              CI_ERR_NO_MATCH);
}

TEST(CodecStream, ABufferedViewGivesBackWhatItDidNotUse) {
    Bytes data(10000);
    // The factor 7 is odd, so any 256 neighbouring bytes all differ and a small slip in the
    // position shows in the value read.
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7);
    MemoryCodecStream client(data);
    CODEC_STREAM view;
    ASSERT_EQ(CIS_open_as_file(nullptr, client.Get(), &view, kOpenBuffered), CI_OK);
    uint8_t bytes[100];
    EXPECT_EQ(CodecRead(&view, bytes, 100), 100);
    EXPECT_EQ(bytes[99], uint8_t(99 * 7));
    EXPECT_EQ(CodecTell(&view), 100);
    EXPECT_EQ(CodecSeek(&view, 5000, 0), 5000);  // beyond the buffer: the source moves
    EXPECT_EQ(CodecRead(&view, bytes, 1), 1);
    EXPECT_EQ(bytes[0], uint8_t(5000 * 7));
    // An absolute seek answers the new position, a relative one the distance moved. The read
    // before left the view at 5001, so moving by -4001 ends at 1000.
    EXPECT_EQ(CodecSeek(&view, -4001, 1), -4001);
    EXPECT_EQ(CodecTell(&view), 1000);
    EXPECT_EQ(CIS_close_as_file(nullptr, &view), CI_OK);
    // Buffering may have taken the client further than the view was read. Closing sets the client
    // to the view's own position, so the next reader goes on at the right byte.
    EXPECT_EQ(client.GetPosition(), 1000);

    // Hint 1 asks for no buffering: every read goes to the client.
    MemoryCodecStream direct(data);
    direct.Get()->hint = 1;
    ASSERT_EQ(CIS_open_as_file(nullptr, direct.Get(), &view, kOpenBuffered), CI_OK);
    EXPECT_EQ(CodecRead(&view, bytes, 10), 10);
    EXPECT_EQ(direct.GetPosition(), 10);
    EXPECT_EQ(CIS_close_as_file(nullptr, &view), CI_OK);

    EXPECT_EQ(CIS_close_as_file(nullptr, client.Get()), CI_OK);  // a client's own record
    CODEC_STREAM notAStream;
    notAStream.tag = 0;
    EXPECT_EQ(CIS_close_as_file(nullptr, &notAStream), CI_ERR_INTERFACE);
}

TEST(CodecStream, KeepsThePositionOfAStreamThatCannotSeek) {
    Bytes data(1000, 1);
    // Without seek and tell in the client's record the view has to count the bytes itself, which
    // is what kOpenKeepPosition asks for.
    MemoryCodecStream client(data, false);
    CODEC_STREAM view;
    ASSERT_EQ(CIS_open_as_file(nullptr, client.Get(), &view, kOpenKeepPosition), CI_OK);
    EXPECT_FALSE(CIS_has_seek(nullptr, &view));
    uint8_t bytes[30];
    EXPECT_EQ(CodecRead(&view, bytes, 30), 30);
    EXPECT_EQ(CodecTell(&view), 30);
    // The 500 bytes are taken from the client and dropped, so the client stands at 30 + 500 = 530.
    EXPECT_EQ(CodecSeek(&view, 500, 1), 500);  // skipped by reading
    EXPECT_EQ(client.GetPosition(), 530);
    EXPECT_EQ(CodecSeek(&view, 100, 0), 530);  // backward: nothing moves, the base is answered
    EXPECT_EQ(CIS_close_as_file(nullptr, &view), CI_OK);
}

TEST(CodecStream, CharacterReadersStepBackAcrossTheBufferStart) {
    MemoryCodecStream client(Bytes{'a', 'b', 'c', 'd'});
    CODEC_STREAM memory;
    ASSERT_EQ(CIS_open_as_buffer(nullptr, client.Get(), &memory, 2), CI_OK);  // at least 256 bytes
    CODEC_CHAR_STREAM chars;
    EXPECT_EQ(CIS_setup_char_stream(nullptr, &memory, &chars, 12), CI_ERR_UNSUPPORTED);
    ASSERT_EQ(CIS_setup_char_stream(nullptr, &memory, &chars, 8), CI_OK);
    EXPECT_EQ(chars.get(&chars), 'a');
    // unget answers 1 when it stepped back and 0 when there was nothing to step back over; in the
    // second case the next get still gives 'a'.
    EXPECT_EQ(chars.unget(&chars), 1);
    EXPECT_EQ(chars.unget(&chars), 0);  // before the stream's start
    EXPECT_EQ(chars.get(&chars), 'a');
    EXPECT_EQ(chars.get(&chars), 'b');
    EXPECT_EQ(CIS_close_as_buffer(nullptr, &memory), CI_OK);
    // Only 'a' and 'b' remain consumed after the steps back, so closing leaves the client at 2,
    // whatever the buffer had read ahead.
    EXPECT_EQ(client.GetPosition(), 2);
}

TEST(PixelConvert, TransformsRowsAsAsked) {
    // RGB24 to xRGB24 in place, in a buffer sized for the wider row.
    uint8_t row[8] = {1, 2, 3, 4, 5, 6};
    PX_CONVERT_INFO info;
    // Both variables carry the wish in and the granted result out, so they are set again before
    // each request below.
    uint32_t space = kCSpaceRGB, format = kPxxRGB24;
    ASSERT_EQ(CIS_setup_cspace_conversion(nullptr, kCSpaceRGB, kPxRGB24, nullptr, &space, &format, nullptr, &info),
              CI_OK);
    // The count is in input samples, not pixels: six samples are two pixels. The answer points
    // just past the output, here 8 bytes on. As the output is wider than the input, an in-place
    // conversion must not overwrite samples it has yet to read.
    EXPECT_EQ(PxConvertRow(info, row, row, 6), row + 8);
    EXPECT_EQ(Bytes(row, row + 8), (Bytes{0, 1, 2, 3, 0, 4, 5, 6}));
    PxReleaseConversion(nullptr, &info);

    // A derived request that drops the alpha.
    space = kCSpaceRGB | kCSpaceAlpha;
    format = 0x80000000u | 1u << 24;
    CIS_check_cspace_conversion(nullptr, kCSpaceRGB | kCSpaceAlpha, kPxRGBA32, nullptr, &space, &format);
    EXPECT_EQ(space, kCSpaceRGB);
    EXPECT_EQ(PxComponents(format), 3u);

    // Five 4-bit indices held in bytes pack into three bytes.
    uint8_t indices[5] = {1, 2, 3, 4, 5};
    space = kCSpaceRGB, format = PxOneComponent(4);
    ASSERT_EQ(
        CIS_setup_cspace_conversion(nullptr, kCSpaceRGB, 0x1020008 + 0x400, nullptr, &space, &format, nullptr, &info),
        CI_OK);
    uint8_t packed[3];
    EXPECT_EQ(PxConvertRow(info, packed, indices, 5), packed + 3);
    // The first index lands in the high half of a byte. Five indices take 20 bits, so the last
    // byte holds 5 in its high half and zero below.
    EXPECT_EQ(Bytes(packed, packed + 3), (Bytes{0x12, 0x34, 0x50}));

    // YCbCr: mid gray stays gray; a strong red clamps.
    uint8_t ycc[6] = {128, 128, 128, 255, 128, 255};
    uint8_t rgb[8];
    space = kCSpaceRGB, format = kPxxRGB24;
    ASSERT_EQ(CIS_setup_cspace_conversion(nullptr, kCSpaceYCbCr, kPxRGB24, nullptr, &space, &format, nullptr, &info),
              CI_OK);
    PxConvertRow(info, rgb, ycc, 6);
    EXPECT_EQ(Bytes(rgb, rgb + 4), (Bytes{0, 128, 128, 128}));
    // Byte 4 is the padding of the second pixel and byte 5 its red. With Y 255 and Cr 255 red
    // comes to about 255 + 1.402 * 127 = 433, which must clamp to 255 and not wrap around.
    EXPECT_EQ(rgb[5], 255);
    PxReleaseConversion(nullptr, &info);

    // CMYK has no conversion: rows stay as they are.
    space = kCSpaceRGB, format = kPxxRGB24;
    // The request is answered with a code of its own and not an error; space and format are
    // rewritten to those of the source, so the caller learns what the rows really hold.
    EXPECT_EQ(CIS_setup_cspace_conversion(nullptr, kCSpaceCMYK, kPxARGB32, nullptr, &space, &format, nullptr, &info),
              CI_DEFAULT_CONVERSION);
    EXPECT_EQ(space, kCSpaceCMYK);
    EXPECT_EQ(format, kPxARGB32);
}
