// The platform's image import: a Windows bitmap and a PNG are measured and drawn scaled and
// clipped into an offscreen world; other data have no importer.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/graphics/GWorld.h"
#include "platform/graphics/GraphicsImport.h"

namespace {

class ScratchFile {
public:
    explicit ScratchFile(const std::vector<uint8_t>& inBytes) {
        std::string pattern = (std::filesystem::temp_directory_path() / "tolm-import-XXXXXX").string();
        int fd = mkstemp(pattern.data());
        close(fd);
        mPath = pattern;
        std::ofstream(mPath, std::ios::binary)
            .write(reinterpret_cast<const char*>(inBytes.data()), std::streamsize(inBytes.size()));
    }
    ~ScratchFile() { std::filesystem::remove(mPath); }
    FSSpec Spec() const { return FSSpec(mPath); }

private:
    std::string mPath;
};

void Put(std::vector<uint8_t>& ioBytes, uint32_t inValue, int inSize) {
    for (int i = 0; i < inSize; ++i) ioBytes.push_back(uint8_t(inValue >> (8 * i)));
}

// A 2 x 2 24-bit bitmap, stored bottom row first: red, green above blue, white.
std::vector<uint8_t> TwoByTwoBmp() {
    std::vector<uint8_t> b = {'B', 'M'};
    Put(b, 54 + 16, 4);
    Put(b, 0, 4);
    Put(b, 54, 4);
    Put(b, 40, 4);
    Put(b, 2, 4);
    Put(b, 2, 4);
    Put(b, 1, 2);
    Put(b, 24, 2);
    Put(b, 0, 4);
    Put(b, 16, 4);
    for (int i = 0; i < 16; ++i) b.push_back(0);
    // bottom row: blue, white (B, G, R order), padded to 8 bytes
    const uint8_t rows[16] = {255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0};
    b.insert(b.end(), rows, rows + 16);
    return b;
}

constexpr uint32_t kRedPixel = 0xFFFF0000, kGreenPixel = 0xFF00FF00, kBluePixel = 0xFF0000FF, kWhitePixel = 0xFFFFFFFF;

}  // namespace

TEST(GraphicsImport, DrawsABitmapScaledAndClipped) {
    ScratchFile file(TwoByTwoBmp());
    FSSpec spec = file.Spec();
    GraphicsImportComponent importer = nullptr;
    ASSERT_EQ(GetGraphicsImporterForFile(&spec, &importer), noErr);
    Rect bounds;
    ASSERT_EQ(GraphicsImportGetBoundsRect(importer, &bounds), noErr);
    EXPECT_EQ(bounds.right, 2);
    EXPECT_EQ(bounds.bottom, 2);

    GWorldPtr world = nullptr;
    Rect area{0, 0, 40, 40};
    ASSERT_EQ(NewGWorld(&world, 32, &area), noErr);
    Rect dest{0, 0, 20, 20};  // each source pixel becomes 10 x 10
    GraphicsImportSetGWorld(importer, world, nullptr);
    GraphicsImportSetDestRect(importer, &dest);
    Region leftPart(Rect{0, 0, 40, 15});
    GraphicsImportSetClip(importer, &leftPart);
    ASSERT_EQ(GraphicsImportDraw(importer), noErr);
    EXPECT_EQ(world->GetPixel(2, 2), kRedPixel);
    EXPECT_EQ(world->GetPixel(12, 2), kGreenPixel);
    EXPECT_EQ(world->GetPixel(2, 17), kBluePixel);
    EXPECT_EQ(world->GetPixel(17, 2), kWhitePixel);   // clipped: the world's own white
    EXPECT_EQ(world->GetPixel(30, 30), kWhitePixel);  // outside the destination
    CloseComponent(importer);
    DisposeGWorld(world);
}

TEST(GraphicsImport, HasNoImporterForOtherData) {
    ScratchFile text(std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'});
    FSSpec spec = text.Spec();
    GraphicsImportComponent importer = reinterpret_cast<GraphicsImportComponent>(1);
    EXPECT_EQ(GetGraphicsImporterForFile(&spec, &importer), cantFindHandler);
    EXPECT_EQ(importer, nullptr);
    std::vector<uint8_t> bmp = TwoByTwoBmp();
    bmp.resize(60);  // the pixels cut off
    ScratchFile cut(bmp);
    spec = cut.Spec();
    EXPECT_EQ(GetGraphicsImporterForFile(&spec, &importer), cantFindHandler);
    FSSpec missing("/nonexistent/picture.bmp");
    EXPECT_EQ(GetGraphicsImporterForFile(&missing, &importer), fnfErr);
}

// Headers from outside are read wide: a height of -2^31 (a top-down bitmap of no possible
// size) and pictures past the import's pixel cap are declined, not decoded or overflowed.
TEST(GraphicsImport, DeclinesImpossibleAndOversizedPictures) {
    GraphicsImportComponent importer = nullptr;
    FSSpec intMin(std::string(std::getenv("TOLM_SOURCE_DIR")) + "/tests/fixtures/images/bmp-height-intmin.bmp");
    EXPECT_EQ(GetGraphicsImporterForFile(&intMin, &importer), cantFindHandler);
    EXPECT_EQ(importer, nullptr);

    std::vector<uint8_t> huge = TwoByTwoBmp();
    huge[18] = 0x20, huge[19] = 0x4E;  // 20,000 wide
    huge[22] = 0x20, huge[23] = 0x4E;  // 20,000 high
    ScratchFile file(huge);
    FSSpec spec = file.Spec();
    EXPECT_EQ(GetGraphicsImporterForFile(&spec, &importer), cantFindHandler);

    // A PNG header of 20,000 x 20,000 is refused before anything is decoded.
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G',  0x0D, 0x0A, 0x1A, 0x0A, 0,    0, 0, 13, 'I', 'H', 'D',
                                'R',  0,   0,   0x4E, 0x20, 0,    0,    0x4E, 0x20, 8, 0, 0,  0,   0};
    ScratchFile big(png);
    spec = big.Spec();
    EXPECT_EQ(GetGraphicsImporterForFile(&spec, &importer), cantFindHandler);
}
