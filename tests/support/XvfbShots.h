#pragma once

// Picture tests drawn by the real display on an X server of their own, in two halves.
// RealDisplayTest: the drawing half, skipped unless ShotsUnderX runs it (TOLM_SHOTS_DIR names
// the folder for its pictures), with the real display and an application whose loop hands
// events to windows. ShotsUnderX: runs the drawing half again in a second process on an Xvfb,
// then compares the pictures it wrote with their goldens.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/display/Display.h"
#include "platform/graphics/GrafPort.h"
#include "platform/views/DisplayEventSource.h"
#include "platform/views/LWindow.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/HeadlessUI.h"
#include "tests/support/Xvfb.h"

// Writes what the screen shows of a window into a PNG file: the whole window, or its top-left
// inWidth by inHeight pixels (0: the window's own width or height).
inline void WriteWindowShot(LWindow* inWindow, const std::string& inPath, SInt32 inWidth = 0, SInt32 inHeight = 0) {
    ASSERT_NE(inWindow, nullptr);
    GrafPort* port = inWindow->GetWindowPort();
    GrafPort shot(port->Width(), port->Height());
    ASSERT_TRUE(GetDisplay().ReadScreenPixels(inWindow->GetDisplayWindow(), shot));
    if (inWidth > 0 || inHeight > 0)
        shot.Resize(inWidth > 0 ? inWidth : shot.Width(), inHeight > 0 ? inHeight : shot.Height());
    ASSERT_EQ(shot.WritePNG(inPath), noErr);
}

class RealDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* dir = std::getenv("TOLM_SHOTS_DIR");
        if (!dir) GTEST_SKIP() << "run by its half under X";
        mShots = dir;
        PinTestFonts();
        ASSERT_STREQ(GetDisplay().Name(), "sdl2");
        mEvents = std::make_unique<DisplayEventSource>();
        mApp = std::make_unique<HeadlessUIApp>(*mEvents);
        mApp->SetSleepTime(1);
    }
    void TearDown() override {
        while (!LWindow::GetWindowList().empty()) delete LWindow::GetWindowList().front();
        mApp.reset();
        mEvents.reset();
    }

    // Where a picture of this name goes.
    std::string ShotPath(const std::string& name) const { return (mShots / (name + ".png")).string(); }
    // Lets the display settle, draws the window and writes what the screen shows of it (all of
    // it, or its top-left inWidth by inHeight pixels) into the picture of that name.
    void Shoot(LWindow* inWindow, const std::string& inName, SInt32 inWidth = 0, SInt32 inHeight = 0) {
        ASSERT_NE(inWindow, nullptr);
        for (int i = 0; i < 30; ++i) mApp->ProcessNextEvent();
        inWindow->Refresh();
        inWindow->UpdatePort();
        WriteWindowShot(inWindow, ShotPath(inName), inWidth, inHeight);
    }

    std::filesystem::path mShots;
    std::unique_ptr<DisplayEventSource> mEvents;
    std::unique_ptr<HeadlessUIApp> mApp;
};

class ShotsUnderX : public ::testing::Test {
protected:
    void TearDown() override {
        if (!mShots.empty()) std::filesystem::remove_all(mShots);
    }

    // Runs the drawing test (its full name) to its end; a failure of it fails this test.
    void Draw(const std::string& drawingTest) {
        Xvfb x;
        ASSERT_FALSE(x.Display().empty()) << "Xvfb did not start (scripts/install-deps installs it)";
        mShots = std::filesystem::temp_directory_path() / ("tolm-shots-" + std::to_string(getpid()));
        std::filesystem::create_directories(mShots);
        const int status = RunProgram({"/proc/self/exe", "--gtest_filter=" + drawingTest},
                                      // The X libraries keep some memory to the end on purpose.
                                      {"DISPLAY=" + x.Display(), "TOLM_DISPLAY=sdl2",
                                       "TOLM_SHOTS_DIR=" + mShots.string(), "ASAN_OPTIONS=detect_leaks=0"});
        EXPECT_EQ(status, 0) << drawingTest << " failed";
    }
    // The picture of this name matches its golden (a missing picture does not).
    void ExpectMatchesGolden(const std::string& name) {
        SCOPED_TRACE(name);
        auto image = GrafPort::ReadPNG((mShots / (name + ".png")).string());
        ASSERT_NE(image, nullptr) << "no picture was drawn";
        EXPECT_TRUE(MatchesGolden(*image, name));
    }

    std::filesystem::path mShots;
};
