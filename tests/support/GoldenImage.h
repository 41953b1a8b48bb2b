#pragma once

// Compares a port's pixels with a committed PNG in tests/fixtures/graphics/. Anti-aliased
// edges may differ a little between library versions: a channel may be off by a few
// levels everywhere, and a few pixels (0.5 %) by more. Run the tests with
// TOLM_UPDATE_GOLDEN=1 to (re)write the PNGs, then look at every one before committing it.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/graphics/GrafPort.h"

namespace golden_image {

inline std::string GoldenPath(const std::string& name) {
    const char* top = std::getenv("TOLM_SOURCE_DIR");
    return std::string(top ? top : ".") + "/tests/fixtures/graphics/" + name + ".png";
}

inline int ChannelDiff(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    }
    return worst;
}

}  // namespace golden_image

inline ::testing::AssertionResult MatchesGolden(const GrafPort& port, const std::string& name) {
    const std::string path = golden_image::GoldenPath(name);
    const char* update = std::getenv("TOLM_UPDATE_GOLDEN");
    if (update && *update && *update != '0') {
        if (port.WritePNG(path) != noErr) {
            return ::testing::AssertionFailure() << "cannot write " << path;
        }
        return ::testing::AssertionSuccess() << "wrote " << path;
    }
    auto golden = GrafPort::ReadPNG(path);
    if (!golden) {
        return ::testing::AssertionFailure()
               << "no golden image " << path << " (run with TOLM_UPDATE_GOLDEN=1 to make it)";
    }
    if (golden->Width() != port.Width() || golden->Height() != port.Height()) {
        return ::testing::AssertionFailure() << name << ": size " << port.Width() << "x" << port.Height() << ", golden "
                                             << golden->Width() << "x" << golden->Height();
    }
    const auto got = port.CopyPixels();
    const auto want = golden->CopyPixels();
    constexpr int kSmallDiff = 4;          // levels of one channel anywhere
    constexpr double kLargeShare = 0.005;  // share of pixels that may differ by more
    size_t large = 0, firstBad = got.size();
    for (size_t i = 0; i < got.size(); ++i) {
        if (golden_image::ChannelDiff(got[i], want[i]) > kSmallDiff) {
            if (firstBad == got.size()) firstBad = i;
            ++large;
        }
    }
    if (double(large) > kLargeShare * double(got.size())) {
        const std::string actual = std::filesystem::temp_directory_path().string() + "/" + name + ".actual.png";
        (void)port.WritePNG(actual);
        return ::testing::AssertionFailure()
               << name << ": " << large << " pixels differ; first at (" << firstBad % size_t(port.Width()) << ", "
               << firstBad / size_t(port.Width()) << ") got " << std::hex << got[firstBad] << " want " << want[firstBad]
               << "; actual image in " << actual;
    }
    return ::testing::AssertionSuccess();
}
