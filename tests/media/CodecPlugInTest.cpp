// Codec plug-ins: loaded only as "*.so" files of the user's own from the private codecs
// folder, kept a short grace time after their last user closed them, and all closed when the
// layer is reset.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "media/codecs/CodecClient.h"
#include "media/codecs/CodecRegistry.h"
#include "tests/media/CodecTestSupport.h"
#include "tests/support/TemporaryProfile.h"

TEST(CodecPlugIn, LoadsOnlyFromThePrivateFolderAndReusesALibraryWithinItsGraceTime) {
    const char* built = getenv("TOLM_TEST_CODEC_PLUGIN");
    ASSERT_NE(built, nullptr);
    TemporaryProfile profile;
    CI_init();
    std::filesystem::path folder = CodecPlugInFolder();
    std::filesystem::create_directories(folder);
    // Offered while the folder can be written by others: not loaded.
    chmod(folder.c_str(), 0777);
    std::filesystem::copy_file(built, folder / "test-codec.so");
    chmod((folder / "test-codec.so").c_str(), 0600);
    std::filesystem::copy_file(built, folder / "test-codec.dat");  // not a "*.so" name
    CI_rescan();
    MemoryCodecStream stream(Bytes{1, 2, 3});
    EXPECT_EQ(CI_decompress_open(0, kCodecClassImage, CodecCode("tst "), stream.Get(), nullptr), nullptr);

    chmod(folder.c_str(), 0700);
    EXPECT_EQ(CI_rescan(), 1);
    EXPECT_EQ(CI_rescan(), 0);  // offered again: already registered
    uint32_t opened = SLBI_open_count();
    CodecHandle h = CI_decompress_open(0, kCodecClassImage, CodecCode("tst "), stream.Get(), nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(CI_decompress_close(h), CI_OK);
    h = CI_decompress_open(0, kCodecClassImage, CodecCode("tst "), stream.Get(), nullptr);
    ASSERT_NE(h, nullptr);
    CI_decompress_close(h);
    // The library closed by the last user was taken again within its grace time.
    EXPECT_LE(SLBI_open_count(), opened + 1);

    // The built-in codecs still match as before.
    MemoryCodecStream png(Bytes{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A});
    uint32_t codecClass = kCodecClassImage, codecType = 0;
    EXPECT_EQ(CI_match_decoder(0, nullptr, 0, png.Get(), &codecClass, &codecType), 0);
    EXPECT_EQ(codecType, CodecCode("png "));

    // The reset at quit empties the list and the registry and closes the library, though it
    // still waits in its grace time; the next start of the layer finds everything again and
    // opens the library afresh.
    h = CI_decompress_open(0, kCodecClassImage, CodecCode("tst "), stream.Get(), nullptr);
    ASSERT_NE(h, nullptr);
    CI_decompress_close(h);
    EXPECT_EQ(CI_reset(), CI_OK);
    uint32_t registry = 0, classes = 0;
    SCI_lock_interfaces(&registry, &classes);
    EXPECT_EQ(classes, 0u);
    EXPECT_EQ(SCI_search_static_component(init_static_codecs), CI_ERR_UNKNOWN_COMPONENT);
    opened = SLBI_open_count();
    EXPECT_GT(CI_init(), 0);
    h = CI_decompress_open(0, kCodecClassImage, CodecCode("tst "), stream.Get(), nullptr);
    ASSERT_NE(h, nullptr);
    CI_decompress_close(h);
    EXPECT_EQ(SLBI_open_count(), opened + 1);
    codecClass = kCodecClassImage;
    codecType = 0;
    MemoryCodecStream pngAgain(Bytes{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A});
    EXPECT_EQ(CI_match_decoder(0, nullptr, 0, pngAgain.Get(), &codecClass, &codecType), 0);
    CI_reset();
}
