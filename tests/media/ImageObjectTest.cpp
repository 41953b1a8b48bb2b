// Image objects end to end: pictures loaded by file: URL through the real scheduler, decoded
// on their thread, told to a listening user, shared and evicted by the cache, and drawn into
// an offscreen port. Fixtures are made by tools/make-image-fixtures.py.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <stdlib.h>

#include "foundation/settings/Preferences.h"
#include "foundation/settings/PrefsRecords.h"
#include "media/objects/BitmapBuf.h"
#include "media/objects/GlobalImageCache.h"
#include "media/objects/ImageDecoder.h"
#include "media/objects/ImageObject.h"
#include "net/load/Download.h"
#include "net/load/GlobalDownloadManager.h"
#include "net/load/RequestHelper.h"
#include "platform/framework/LListener.h"
#include "platform/framework/LPeriodical.h"
#include "platform/files/Files.h"
#include "platform/framework/LThread.h"
#include "platform/graphics/GrafPort.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/toolbox/Clock.h"
#include "tests/fakes/FakeLoadServices.h"
#include "tests/net/LoadTestSupport.h"
#include "tests/support/LoopbackTCP.h"
#include "tests/support/Deadline.h"

namespace {

std::string ImageURL(const std::string& inName) {
    const auto path = std::filesystem::current_path() / "tests" / "fixtures" / "images" / inName;
    return "file://localhost" + path.string();
}

// A user of images: writes down what each image tells it ("start -1", "size 4x4", "end 0",
// "redraw", "text").
class RecordingImageUser : public LListener {
public:
    void ListenToMessage(MessageT inMessage, void* ioParam) override {
        switch (inMessage) {
            case msg_ImageRedraw: ++redraws; break;
            case msg_ImageLoadStatus: {
                const auto* status = static_cast<const ImageLoadStatus*>(ioParam);
                messages.push_back(std::string(status->start ? "start " : "end ") + std::to_string(status->status) +
                                   (status->gone ? " gone" : ""));
                if (!status->start) ended = true;
                break;
            }
            case msg_ImageSize: {
                const auto* size = static_cast<const ImageSizeInfo*>(ioParam);
                messages.push_back("size " + std::to_string(size->width) + "x" + std::to_string(size->height));
                break;
            }
            default: break;
        }
    }
    std::vector<std::string> messages;
    int redraws = 0;
    bool ended = false;
};

class ImageObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        mSavedAnimation = Preferences::sHTMLGIFAnim;
        GlobalDownloadManager::Initialize();
        mHelper.StartIdling();
    }
    void TearDown() override {
        for (RecordingImageUser& user : mUsers) GlobalImageCache::Remove(&user);
        GlobalImageCache::Finalize();
        // Images still decoding go once their decoders have ended; no thread is left behind.
        EXPECT_TRUE(PumpUntil([] {
            GlobalImageCache::CheckUsage();
            return !GlobalDownloadManager::sStarter->IsBusy() && Download::sDownloads.Count() == 0 &&
                   LThread::CountThreads() == 0 && GlobalImageCache::GetUsed() == 0;
        }));
        GlobalDownloadManager::Finalize();
        GlobalImageCache::SetFilter(nullptr);
        GlobalImageCache::SetSize(2097152);
        Preferences::sHTMLGIFAnim = mSavedAnimation;
    }

    static void Turn() {
        EventRecord event;
        event.what = nullEvent;
        LPeriodical::DevoteTimeToRepeaters(event);
        LPeriodical::DevoteTimeToIdlers(event);
        LThread::Yield();
    }
    // Turns the loop until inDone, for at most a minute (a loopback server pauses between
    // the pieces it sends).
    static bool PumpUntil(const std::function<bool()>& inDone) {
        const auto end = TestDeadlineFromNow();
        while (std::chrono::steady_clock::now() < end) {
            if (inDone()) return true;
            Turn();
        }
        return inDone();
    }

    void* Load(const std::string& inName, RecordingImageUser& ioUser, void* inIdentity = nullptr) {
        return LoadURL(ImageURL(inName), ioUser, inIdentity);
    }
    void* LoadURL(const std::string& inURL, RecordingImageUser& ioUser, void* inIdentity = nullptr) {
        void* handle = GlobalImageCache::Add(inURL.c_str(), "file://localhost/page.html", nullptr, nullptr, 0, 0,
                                             mEmbed, inIdentity ? inIdentity : &ioUser, &ioUser, 0, false, nullptr);
        EXPECT_NE(handle, nullptr);
        EXPECT_TRUE(PumpUntil([&] { return ioUser.ended; })) << inURL;
        return handle;
    }

    // Users live until the images have let them go.
    RecordingImageUser& NewUser() { return mUsers.emplace_back(); }

    std::deque<RecordingImageUser> mUsers;
    PrefsEmbed mEmbed;
    FakeLoadServices mServices;
    RequestHelper mHelper;
    UInt8 mSavedAnimation = 3;
};

// Draws an image into a white port and answers the port.
std::unique_ptr<GrafPort> DrawScaled(void* inHandle, void* inUser, int32_t inWidth, int32_t inHeight) {
    auto port = std::make_unique<GrafPort>(inWidth, inHeight);
    StPortSaver saved;
    SetPort(port.get());
    Rect box{0, 0, inHeight, inWidth};
    GlobalImageCache::Draw(inHandle, inUser, box, nullptr, 12, false, nullptr);
    return port;
}

// A folder of its own for the files a test makes; removed with the object.
struct ScratchFiles {
    ScratchFiles() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tolm-images-XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~ScratchFiles() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

}  // namespace

TEST_F(ImageObjectTest, LoadsAPictureTellsItsUserAndDrawsItScaled) {
    RecordingImageUser& user = NewUser();
    void* handle = Load("quadrants.png", user);
    // The start comes before the request is placed; the size once decoded and again with the end.
    EXPECT_EQ(user.messages, (std::vector<std::string>{"start 0", "size 4x4", "size 4x4", "end 0"}));
    EXPECT_GT(user.redraws, 0);
    EXPECT_FALSE(GlobalImageCache::IsMissing(handle));
    EXPECT_FALSE(GlobalImageCache::IsAnimation(handle));
    EXPECT_TRUE(GlobalImageCache::IsExternal(handle));
    EXPECT_STREQ(GlobalImageCache::GetURL(handle), ImageURL("quadrants.png").c_str());
    int32_t width = 0, height = 0;
    GlobalImageCache::GetDimensions(handle, width, height, "alternative text");  // a picture does not grow for it
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 4);

    // Scaled twice: each quarter covers 4 x 4 pixels.
    auto port = DrawScaled(handle, &user, 8, 8);
    EXPECT_EQ(port->GetPixel(1, 1), kRed);
    EXPECT_EQ(port->GetPixel(6, 1), kGreen);
    EXPECT_EQ(port->GetPixel(1, 6), kBlue);
    EXPECT_EQ(port->GetPixel(6, 6), kWhite);
}

TEST_F(ImageObjectTest, TransparentPixelsLeaveWhatIsBelow) {
    RecordingImageUser& user = NewUser();
    void* handle = Load("alpha.png", user);
    // The second pixel is transparent black: the port's white stays.
    auto port = DrawScaled(handle, &user, 2, 1);
    EXPECT_EQ(port->GetPixel(0, 0), kRed);
    EXPECT_EQ(port->GetPixel(1, 0), kWhite);
}

TEST_F(ImageObjectTest, CacheSharesOneObjectPerURLAndLaterUsersNeedNoLoad) {
    RecordingImageUser &first = NewUser(), &second = NewUser(), &third = NewUser();
    const std::string url = ImageURL("quadrants.png");
    void* a =
        GlobalImageCache::Add(url.c_str(), nullptr, nullptr, nullptr, 0, 0, mEmbed, &first, &first, 0, false, nullptr);
    // Asked again while it loads: the same object; the second user hears the start at once.
    void* b = GlobalImageCache::Add(url.c_str(), nullptr, nullptr, nullptr, 0, 0, mEmbed, &second, &second, 0, false,
                                    nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(second.messages, std::vector<std::string>{"start -1"});  // the image is loading now
    ASSERT_TRUE(PumpUntil([&] { return first.ended && second.ended; }));
    EXPECT_EQ(second.messages.back(), "end 0");
    EXPECT_EQ(Download::sDownloads.Count(), 0);

    // A done image is shown to a new user without a request: all is said within Add.
    void* c =
        GlobalImageCache::Add(url.c_str(), nullptr, nullptr, nullptr, 0, 0, mEmbed, &third, &third, 0, false, nullptr);
    EXPECT_EQ(c, a);
    EXPECT_EQ(third.messages, (std::vector<std::string>{"start 0", "size 4x4", "end 0"}));
    EXPECT_FALSE(GlobalDownloadManager::sStarter->IsBusy());

    // Change to the same URL keeps the handle; to another URL the user moves.
    EXPECT_EQ(
        GlobalImageCache::Change(url.c_str(), nullptr, nullptr, nullptr, 0, 0, mEmbed, c, &third, &third, 0, false), c);
    void* other = GlobalImageCache::Change(ImageURL("alpha.png").c_str(), nullptr, nullptr, nullptr, 0, 0, mEmbed, c,
                                           &third, &third, 0, false);
    EXPECT_NE(other, c);
    EXPECT_EQ(GlobalImageCache::GetURL(other), ImageURL("alpha.png"));
    ASSERT_TRUE(PumpUntil([&] { return !GlobalDownloadManager::sStarter->IsBusy(); }));
}

TEST_F(ImageObjectTest, MissingAndCorruptFilesBecomeMissingImagesWithTheReplacement) {
    for (const char* name : {"no-such-file.png", "corrupt.png"}) {
        SCOPED_TRACE(name);
        RecordingImageUser& user = NewUser();
        void* handle = Load(name, user);
        EXPECT_EQ(user.messages.front(), "start 0");
        EXPECT_EQ(user.messages.back(), "end 1");
        EXPECT_TRUE(GlobalImageCache::IsMissing(handle));
        ASSERT_NE(GlobalImageCache::Find(handle), nullptr);
        // The replacement picture (a 22 x 24 page) is drawn in a box of its size.
        auto port = DrawScaled(handle, &user, 22, 24);
        int coloured = 0;
        for (uint32_t pixel : port->CopyPixels()) coloured += pixel != kWhite;
        EXPECT_GT(coloured, 20);
    }
}

TEST_F(ImageObjectTest, AnimatedGIFStepsItsFramesByTheirDelays) {
    VirtualClock clock(1000);
    StPlatformClock installed(clock);
    RecordingImageUser& user = NewUser();
    void* handle = Load("anim.gif", user);
    ASSERT_TRUE(GlobalImageCache::IsAnimation(handle));
    EXPECT_TRUE(GlobalImageCache::IsAnimationRunning(handle, &user));
    ImageObject* image = GlobalImageCache::Find(handle);
    auto shown = [&] { return DrawScaled(handle, &user, 4, 4)->GetPixel(0, 0); };
    EXPECT_EQ(shown(), kRed);

    // The first frame starts to count at the first look, and changes after its 6 ticks.
    Turn();
    const int redraws = user.redraws;
    clock.AdvanceTicks(3);
    Turn();
    EXPECT_EQ(shown(), kRed);
    clock.AdvanceTicks(4);
    Turn();
    EXPECT_EQ(shown(), kBlue);
    EXPECT_GT(user.redraws, redraws);
    // The loop extension asks for endless passes: after its 15 ticks the red frame is back.
    clock.AdvanceTicks(16);
    Turn();
    EXPECT_EQ(shown(), kRed);

    GlobalImageCache::StopAnimation(handle, &user);
    EXPECT_FALSE(GlobalImageCache::IsAnimationRunning(handle, &user));
    clock.AdvanceTicks(100);
    Turn();
    EXPECT_EQ(shown(), kRed);
    GlobalImageCache::StepAnimation(handle, &user);  // one frame on while stopped
    EXPECT_EQ(shown(), kBlue);
    (void)image;
}

TEST_F(ImageObjectTest, AnimationOfOnePassStopsOnItsLastFrame) {
    VirtualClock clock(1000);
    StPlatformClock installed(clock);
    RecordingImageUser& user = NewUser();
    void* handle = Load("once.gif", user);
    ASSERT_TRUE(GlobalImageCache::IsAnimation(handle));
    for (int i = 0; i < 10; ++i) {
        clock.AdvanceTicks(7);
        Turn();
    }
    EXPECT_FALSE(GlobalImageCache::IsAnimationRunning(handle, &user));
    EXPECT_EQ(DrawScaled(handle, &user, 4, 4)->GetPixel(0, 0), kBlue);
}

TEST_F(ImageObjectTest, AnimationsWaitForAnExplicitStartWhenTheSettingSaysSo) {
    Preferences::sHTMLGIFAnim = 1;
    RecordingImageUser& user = NewUser();
    void* handle = Load("anim.gif", user);
    EXPECT_FALSE(GlobalImageCache::IsAnimationRunning(handle, &user));
    GlobalImageCache::StartAnimation(handle, &user);
    EXPECT_TRUE(GlobalImageCache::IsAnimationRunning(handle, &user));
}

TEST_F(ImageObjectTest, SingleGIFFrameSmallerThanItsScreenGivesItsOwnSize) {
    RecordingImageUser& user = NewUser();
    void* handle = Load("corner.gif", user);
    int32_t width = 0, height = 0;
    GlobalImageCache::GetDimensions(handle, width, height, nullptr);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 2);
}

TEST_F(ImageObjectTest, BitmapsGoThroughThePlatformImportAndIconsThroughTheOwnReader) {
    RecordingImageUser& bmpUser = NewUser();
    void* bmp = Load("quadrants.bmp", bmpUser);
    EXPECT_EQ(bmpUser.messages.back(), "end 0");
    EXPECT_EQ(GlobalImageCache::Find(bmp)->GetKind(), ImageObject::kImporter);
    auto port = DrawScaled(bmp, &bmpUser, 8, 8);
    EXPECT_EQ(port->GetPixel(1, 1), kRed);
    EXPECT_EQ(port->GetPixel(6, 6), kWhite);

    // A site icon: its edges fade out (twice over in the corners).
    RecordingImageUser& icoUser = NewUser();
    void* ico = Load("favicon.ico", icoUser);
    EXPECT_EQ(icoUser.messages.back(), "end 0");
    BitmapBuf* frame = GlobalImageCache::Find(ico)->GetFrame(&icoUser);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Width(), 16);
    auto alpha = [&](int x, int y) { return frame->bitmap.pixels[size_t(y) * frame->bitmap.rowBytes + size_t(x) * 4]; };
    EXPECT_EQ(alpha(0, 0), 0);          // 150 by the row, 150 by the column
    EXPECT_EQ(alpha(8, 0), 255 - 120);  // the middle of the outermost row
    EXPECT_EQ(alpha(8, 1), 255 - 80);
    EXPECT_EQ(alpha(8, 8), 255);
}

// A CIE Lab TIFF (as ImageMagick writes it, D65 white) draws in its colours.
TEST_F(ImageObjectTest, LabPicturesDrawInTheirColours) {
    ScratchFiles files;
    ASSERT_FALSE(files.path.empty());
    const std::string lab = files.path + "/lab.tif";
    const std::string make = "convert '" + std::filesystem::current_path().string() +
                             "/tests/fixtures/images/quadrants.png' -colorspace Lab -depth 8 -compress none '" + lab +
                             "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    RecordingImageUser& user = NewUser();
    void* handle = LoadURL("file://localhost" + lab, user);
    EXPECT_EQ(user.messages.back(), "end 0");
    auto port = DrawScaled(handle, &user, 8, 8);
    // Eight bits of Lab are coarse (ImageMagick gives white a and b of -2): within 12 a channel.
    auto near = [](uint32_t drawn, uint32_t want) {
        for (int shift : {0, 8, 16, 24})
            if (std::abs(int((drawn >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > 12) return false;
        return true;
    };
    EXPECT_PRED2(near, port->GetPixel(1, 1), kRed);
    EXPECT_PRED2(near, port->GetPixel(6, 1), kGreen);
    EXPECT_PRED2(near, port->GetPixel(1, 6), kBlue);
    EXPECT_PRED2(near, port->GetPixel(6, 6), kWhite);
}

TEST_F(ImageObjectTest, TiledDrawingRepeatsFromItsOriginWithinTheClip) {
    RecordingImageUser& user = NewUser();
    void* handle = Load("quadrants.png", user);
    auto port = std::make_unique<GrafPort>(20, 20);
    StPortSaver saved;
    SetPort(port.get());
    Rect clip{0, 0, 12, 20};  // the bottom rows are outside the update
    // Area (2, 2, 18, 18); tiles laid from (4, 4) in both directions.
    GlobalImageCache::Draw(handle, &user, clip, 2, 2, 16, 16, true, true, 2, 2, false);
    EXPECT_EQ(port->GetPixel(1, 1), kWhite);  // outside the area
    EXPECT_EQ(port->GetPixel(4, 4), kRed);    // a tile's origin
    EXPECT_EQ(port->GetPixel(6, 4), kGreen);
    EXPECT_EQ(port->GetPixel(2, 4), kGreen);  // the tile to the left, its top right quarter
    EXPECT_EQ(port->GetPixel(4, 2), kBlue);   // the tile above, its bottom left quarter
    EXPECT_EQ(port->GetPixel(8, 8), kRed);
    EXPECT_EQ(port->GetPixel(8, 14), kWhite);  // clipped away: the port's own white
    EXPECT_EQ(port->GetPixel(9, 14), kWhite);
    EXPECT_EQ(port->GetPixel(8, 11), kBlue);

    // Not repeated: one tile.
    auto single = std::make_unique<GrafPort>(20, 20);
    SetPort(single.get());
    Rect all{0, 0, 20, 20};
    GlobalImageCache::Draw(handle, &user, all, 0, 0, 20, 20, false, false, 5, 5, false);
    EXPECT_EQ(single->GetPixel(5, 5), kRed);
    EXPECT_EQ(single->GetPixel(9, 9), kWhite);
    EXPECT_EQ(single->GetPixel(10, 10), kWhite);
    EXPECT_EQ(single->GetPixel(4, 4), kWhite);
    int red = 0;
    for (uint32_t pixel : single->CopyPixels()) red += pixel == kRed;
    EXPECT_EQ(red, 4);
}

TEST_F(ImageObjectTest, FilteredUsersGetTheEndAtOnceAndTheFilterPicture) {
    GlobalImageCache::SetFilter([](SInt16, const char*, const char* objectURL, const char*, int32_t, int32_t,
                                   PrefsEmbed&) { return std::string(objectURL).find("alpha") == std::string::npos; });
    RecordingImageUser& user = NewUser();
    void* handle = GlobalImageCache::Add(ImageURL("alpha.png").c_str(), nullptr, nullptr, nullptr, 0, 0, mEmbed, &user,
                                         &user, 0, false, nullptr);
    EXPECT_EQ(user.messages, (std::vector<std::string>{"start 0", "end 1"}));
    EXPECT_TRUE(GlobalImageCache::IsFiltered(handle, &user));
    EXPECT_FALSE(GlobalDownloadManager::sStarter->IsBusy());
    // The same image without the filter (a user who chose to see it) loads.
    RecordingImageUser& forced = NewUser();
    GlobalImageCache::Add(ImageURL("alpha.png").c_str(), nullptr, nullptr, nullptr, 0, 0, mEmbed, &forced, &forced, 0,
                          true, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return forced.ended; }));
    EXPECT_EQ(forced.messages.back(), "end 0");
    EXPECT_FALSE(GlobalImageCache::IsFiltered(handle, &forced));
}

TEST_F(ImageObjectTest, CacheReleasesUnusedImagesFromTheLeastRecentlyUsedEnd) {
    // A limit of nothing: images in use are kept all the same.
    GlobalImageCache::SetSize(0);
    RecordingImageUser &a = NewUser(), &b = NewUser();
    void* first = Load("quadrants.png", a);
    void* second = Load("alpha.png", b);
    GlobalImageCache::Remove(first, &a, &a, false);
    GlobalImageCache::Remove(second, &b, &b, false);
    const long both = GlobalImageCache::GetUsed();
    const long firstSize = GlobalImageCache::Find(first)->GetSize();
    EXPECT_GT(firstSize, 404);  // pixels and the copy of the data besides the record
    // Raised to hold only the second (a raise frees nothing): the first, used longer ago, goes
    // when the limit is next applied.
    GlobalImageCache::SetSize(both - 1);
    EXPECT_NE(GlobalImageCache::Find(first), nullptr);
    GlobalImageCache::CheckUsage();
    EXPECT_EQ(GlobalImageCache::Find(first), nullptr);
    EXPECT_NE(GlobalImageCache::Find(second), nullptr);
    EXPECT_TRUE(GlobalImageCache::IsMissing(first));
    int32_t width = 1, height = 1;
    GlobalImageCache::GetDimensions(first, width, height, nullptr);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    // An image in use stays whatever the limit.
    RecordingImageUser& c = NewUser();
    void* kept = Load("quadrants.png", c);
    GlobalImageCache::Free(-1);
    EXPECT_NE(GlobalImageCache::Find(kept), nullptr);
    EXPECT_EQ(GlobalImageCache::Find(second), nullptr);
}

TEST_F(ImageObjectTest, LoadsOverHTTPInPiecesAndAnErrorStatusGivesAFailedImage) {
    RealHTTPServices http;
    std::string gif;
    ASSERT_EQ(ReadWholeFile(FSSpec((std::filesystem::current_path() / "tests/fixtures/images/anim.gif").string()), gif),
              noErr);
    // The picture arrives in two blocks, the first cut inside the first frame.
    ScriptedServer server({"HTTP/1.1 200 OK\r\nContent-Type: image/gif\r\nContent-Length: " +
                               std::to_string(gif.size()) + "\r\n\r\n" + gif.substr(0, 40),
                           gif.substr(40)},
                          true);
    RecordingImageUser& user = NewUser();
    void* handle = LoadURL("http://127.0.0.1:" + std::to_string(server.Port()) + "/anim.gif", user);
    EXPECT_EQ(user.messages.back(), "end 0");
    EXPECT_TRUE(GlobalImageCache::IsAnimation(handle));
    EXPECT_EQ(DrawScaled(handle, &user, 4, 4)->GetPixel(0, 0), kRed);

    ScriptedServer missing({"HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: 9\r\n\r\nnot found"},
                           true);
    RecordingImageUser& other = NewUser();
    void* gone = LoadURL("http://127.0.0.1:" + std::to_string(missing.Port()) + "/gone.gif", other);
    EXPECT_EQ(other.messages.back(), "end 1");
    EXPECT_TRUE(GlobalImageCache::IsMissing(gone));
}

// Pictures 32,768 pixels on a side are larger than a drawing surface can be: they keep their
// full size, and their frame is drawn scaled down instead of ending the program.
TEST_F(ImageObjectTest, PicturesLongerThanASurfaceKeepTheirSizeAndDraw) {
    const struct {
        const char* name;
        int32_t width, height;
    } cases[] = {
        {"tall-1x32768.png", 1, 32768},
        {"wide-32768x1.png", 32768, 1},
        {"gif-frame-1x32768.gif", 1, 32768},  // 35 bytes: one frame of 1 x 32,768 on a 1 x 1 screen
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingImageUser& user = NewUser();
        void* handle = Load(c.name, user);
        EXPECT_EQ(user.messages.back(), "end 0");
        int32_t width = 0, height = 0;
        GlobalImageCache::GetDimensions(handle, width, height, nullptr);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        // Every pixel of these is black; drawn into a small box, and into its full box in a port
        // that shows only a corner of it.
        EXPECT_EQ(DrawScaled(handle, &user, 4, 4)->GetPixel(1, 1), 0xFF000000u);
        auto port = std::make_unique<GrafPort>(8, 8);
        StPortSaver saved;
        SetPort(port.get());
        Rect box{0, 0, c.height, c.width};
        GlobalImageCache::Draw(handle, &user, box, nullptr, 12, false, nullptr);
        EXPECT_EQ(port->GetPixel(0, 0), 0xFF000000u);
        EXPECT_EQ(port->GetPixel(c.width > 1 ? 7 : 1, c.height > 1 ? 7 : 1), kWhite);
    }
}

// An 8,000-pixel-square photograph (made here: it compresses to little), four times the frame
// budget, is kept within the budget by the image's own accounting, tells its full size and
// draws. It is small enough to decode in about a second on a busy machine.
TEST_F(ImageObjectTest, HugePicturesAreKeptWithinTheFrameBudget) {
    ScratchFiles folder;
    const std::string path = folder.path + "/huge.png";
    const std::string script = folder.path + "/make.py";
    std::ofstream(script)
        << "import struct, sys, zlib\n"
           "w = h = 8000\n"
           "def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))\n"
           "z = zlib.compressobj(1)\n"
           "row = bytes([0]) + bytes([0x80]) * w\n"
           "data = b''.join(z.compress(row) for _ in range(h)) + z.flush()\n"
           "header = struct.pack('>IIBBBBB', w, h, 8, 0, 0, 0, 0)\n"
           "open(sys.argv[1], 'wb').write(b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', header) +\n"
           "                              chunk(b'IDAT', data) + chunk(b'IEND', b''))\n";
    const std::string make = "python3 " + script + " " + path;
    ASSERT_EQ(std::system(make.c_str()), 0);
    const auto fileSize = long(std::filesystem::file_size(path));

    RecordingImageUser& user = NewUser();
    void* handle = LoadURL("file://localhost" + path, user);
    EXPECT_EQ(user.messages.back(), "end 0");
    int32_t width = 0, height = 0;
    GlobalImageCache::GetDimensions(handle, width, height, nullptr);
    EXPECT_EQ(width, 8000);
    EXPECT_EQ(height, 8000);
    // The kept frame at four bytes a pixel, the copy of the file and the record: 66 MB where
    // the whole picture would take 256 MB.
    EXPECT_LE(GlobalImageCache::Find(handle)->GetSize(), long(ImageDecoder::kFramePixels) * 4 + fileSize + 404);
    BitmapBuf* frame = GlobalImageCache::Find(handle)->GetFrame(&user);
    ASSERT_NE(frame, nullptr);
    EXPECT_LE(uint64_t(frame->Width()) * uint64_t(frame->Height()), ImageDecoder::kFramePixels);
    EXPECT_EQ(DrawScaled(handle, &user, 50, 50)->GetPixel(25, 25), 0xFF808080u);
}

// GIFs of about a hundred bytes that declare a logical screen of some 16,000 by 16,000 (and
// 9,000 by 26,000) pixels around a frame of 9 by 5: the screen is never made whole (it took
// 1.5 GB and over a minute), and what is kept stays within the frame budget.
TEST_F(ImageObjectTest, AHugeGIFScreenAroundATinyFrameIsNotComposedWhole) {
    for (const char* name : {"gif-huge-screen-1.gif", "gif-huge-screen-2.gif"}) {
        SCOPED_TRACE(name);
        RecordingImageUser& user = NewUser();
        void* handle = Load(name, user);
        ASSERT_FALSE(user.messages.empty());
        EXPECT_EQ(user.messages.back().rfind("end ", 0), 0u);
        ImageObject* image = GlobalImageCache::Find(handle);
        ASSERT_NE(image, nullptr);
        EXPECT_LE(image->GetSize(), 16L * 1024 * 1024);
        if (BitmapBuf* frame = image->GetFrame(&user)) {
            EXPECT_LE(uint64_t(frame->Width()) * uint64_t(frame->Height()), ImageDecoder::kFramePixels);
        }
    }
}

// An icon whose palette is shorter than its pixels' indexes: those pixels take no colour from
// memory past the palette.
TEST_F(ImageObjectTest, IconPixelsPastTheirPaletteAreBlack) {
    ScratchFiles folder;
    const std::string path = folder.path + "/short-palette.ico";
    auto le = [](std::string& out, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(char(value >> (8 * i)));
    };
    std::string ico;
    le(ico, 0, 2), le(ico, 1, 2), le(ico, 1, 2);  // an icon file of one entry
    // 2 x 2, a colour count of 2, 4 bits a pixel, its data at 22.
    ico += std::string{2, 2, 2, 0};
    le(ico, 1, 2), le(ico, 4, 2), le(ico, 40 + 8 + 8 + 8, 4), le(ico, 22, 4);
    le(ico, 40, 4), le(ico, 2, 4), le(ico, 4, 4), le(ico, 1, 2), le(ico, 4, 2), le(ico, 0, 4);
    ico += std::string(20, '\0');
    ico += std::string{'\xFF', 0, 0, 0};  // palette entry 0: blue (blue, green, red, reserved)
    ico += std::string{0, 0, '\xFF', 0};  // entry 1: red
    ico += std::string{'\x1F', 0, 0, 0};  // the bottom row: index 1, then index 15
    ico += std::string{'\x10', 0, 0, 0};  // the top row: index 1, then index 0
    ico += std::string(8, '\0');          // the mask: all opaque
    std::ofstream(path, std::ios::binary) << ico;

    RecordingImageUser& user = NewUser();
    void* handle = LoadURL("file://localhost" + path, user);
    EXPECT_EQ(user.messages.back(), "end 0");
    BitmapBuf* frame = GlobalImageCache::Find(handle)->GetFrame(&user);
    ASSERT_NE(frame, nullptr);
    auto argb = [&](int x, int y) {
        const uint8_t* p = frame->bitmap.pixels + size_t(y) * frame->bitmap.rowBytes + size_t(x) * 4;
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    };
    EXPECT_EQ(argb(0, 0), kRed);
    EXPECT_EQ(argb(1, 0), kBlue);
    EXPECT_EQ(argb(0, 1), kRed);
    EXPECT_EQ(argb(1, 1), 0xFF000000u);
}

// A local picture loaded for a local page is not handed to a remote page asking for the same
// URL: the remote page's request goes to the loader, which refuses it.
TEST_F(ImageObjectTest, LocalPicturesAreNotHandedToRemotePages) {
    const std::string url = ImageURL("quadrants.png");
    RecordingImageUser& local = NewUser();
    void* shown = Load("quadrants.png", local);
    EXPECT_EQ(local.messages.back(), "end 0");

    RecordingImageUser& remote = NewUser();
    void* refused = GlobalImageCache::Add(url.c_str(), "http://remote.test/page.html", nullptr, nullptr, 0, 0, mEmbed,
                                          &remote, &remote, 0, false, nullptr);
    EXPECT_NE(refused, shown);
    ASSERT_TRUE(PumpUntil([&] { return remote.ended; }));
    EXPECT_EQ(remote.messages.back(), "end 1");
    EXPECT_TRUE(GlobalImageCache::IsMissing(refused));

    // Another local page still shares the loaded picture, without a request.
    RecordingImageUser& again = NewUser();
    EXPECT_EQ(GlobalImageCache::Add(url.c_str(), "file://localhost/other.html", nullptr, nullptr, 0, 0, mEmbed, &again,
                                    &again, 0, false, nullptr),
              shown);
    EXPECT_EQ(again.messages, (std::vector<std::string>{"start 0", "size 4x4", "end 0"}));
}

TEST(ImageObject, KnowsTheBuiltInImageNames) {
    const struct {
        const char* url;
        bool builtIn;
    } cases[] = {
        {"internal-icon-folder", true},
        {"INTERNAL-Icon-Folder", true},
        {"internal-gopher-menu", true},
        {"internal-logo-tolm", true},
        {"internal-icon-nosuchicon", false},  // drawn as the group's last row, but not named
        {"internal-fileicon-0000000000000000/tmp/a", false},
        {"internal-foldericon-x", false},
        {"internal-nosuchgroup-x", false},
        {"http://a.test/internal-icon-folder", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        std::u16string text(c.url, c.url + std::strlen(c.url));
        EXPECT_EQ(ImageObject::IsInternalImageURL(reinterpret_cast<const UniChar*>(text.c_str())), c.builtIn);
    }
    Str255 url;
    GlobalImageCache::CreateURLForParentFolderIcon(url);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(url + 1), url[0]), "internal-icon-parentfolder");
    GlobalImageCache::CreateURLForFileIcon(FSSpec("/tmp/a"), false, url);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(url + 1), url[0]), "internal-fileicon-0000000000000000/tmp/a");
}

TEST(ImageObject, ReplacementFitsItsBox) {
    // 20 x 20: only the sunken frame (the picture's place shrinks below 22 x 24); 22 x 24:
    // the picture alone; 100 x 30 with a short text: frame, text and picture.
    struct Case {
        int32_t width, height;
        bool frame, picture;
    } cases[] = {{20, 20, true, false}, {22, 24, false, true}, {100, 30, true, true}, {1, 30, false, false}};
    const std::u16string alt = u"Hi";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        GrafPort port(c.width + 2, c.height + 2);
        StPortSaver saved;
        SetPort(&port);
        Rect box{1, 1, c.height + 1, c.width + 1};
        ImageObject::DrawMissingObjectReplacement(box, 130, 22, 24, reinterpret_cast<const UniChar*>(alt.c_str()), 12,
                                                  nullptr);
        EXPECT_EQ(port.GetPixel(1, 1) != kWhite, c.frame);
        // The picture's red square lies inside its place; nothing else draws red.
        int red = 0;
        for (uint32_t pixel : port.CopyPixels())
            red += (pixel & 0x00FF0000) >= 0x00C00000 && (pixel & 0x0000FF00) < 0x00004000;
        EXPECT_EQ(red > 0, c.picture);
    }
}

TEST(ImageDecoder, FadesTheBordersOfSiteIcons) {
    std::vector<UInt8> pixels(16 * 16 * 4, 255);
    ImageDecoder::SetTransparentBorder(pixels.data(), 16, 16);
    auto alpha = [&](int x, int y) { return int(pixels[size_t(y * 16 + x) * 4]); };
    EXPECT_EQ(alpha(8, 0), 255 - 120);
    EXPECT_EQ(alpha(1, 0), 5);  // 150 by the row, then 100 by column 1's
    EXPECT_EQ(alpha(8, 1), 255 - 80);
    EXPECT_EQ(alpha(8, 2), 255 - 40);
    EXPECT_EQ(alpha(0, 8), 255 - 120);
    EXPECT_EQ(alpha(8, 8), 255);
    EXPECT_EQ(int(pixels[1]), 255);  // colours are left alone

    EXPECT_TRUE(ImageDecoder::IsFavicon("http://a.test/favicon.ico"));
    EXPECT_TRUE(ImageDecoder::IsFavicon("http://a.test/FAVICON.PNG"));
    EXPECT_FALSE(ImageDecoder::IsFavicon("http://a.test/favicon.icon"));
    EXPECT_FALSE(ImageDecoder::IsFavicon("http://a.test/favicon.ico?x"));
}
