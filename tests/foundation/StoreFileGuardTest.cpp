// The keep-aside rule every store follows, on real files: what did not load cleanly is kept
// under a second name before the first save, and failed saves are reported.

#include "foundation/StoreFileGuard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/files/Files.h"
#include "tests/support/StoreReports.h"
#include "tests/support/TemporaryProfile.h"

namespace {

std::string Contents(const std::string& inPath) {
    std::ifstream in(inPath, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void Put(const std::string& inPath, const std::string& inBytes) {
    std::ofstream(inPath, std::ios::binary | std::ios::trunc) << inBytes;
}

}  // namespace

TEST(StoreFileGuard, AFileThatDidNotLoadCleanlyIsKeptOnceBeforeTheFirstSave) {
    TemporaryProfile profile;
    StoreReportRecorder recorder;
    const std::string path = profile.GetPath() + "/store";
    const FSSpec file(path);
    StoreFileGuard guard(kStoreNameCookies);
    std::string bytes;

    // Read in part: the first save links the file as it was to a second name; later saves
    // only replace the store's own file.
    Put(path, "damaged content");
    ASSERT_EQ(guard.Read(file, bytes), noErr);
    guard.NoteDamaged(file);
    ASSERT_EQ(guard.Write(file, "saved", FOUR_CHAR_CODE("MCPR")), noErr);
    EXPECT_EQ(Contents(path + ".damaged"), "damaged content");
    EXPECT_EQ(Contents(path), "saved");
    ASSERT_EQ(guard.Write(file, "saved again", FOUR_CHAR_CODE("MCPR")), noErr);
    EXPECT_FALSE(std::filesystem::exists(path + ".damaged.1"));
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_EQ(recorder.reports[0].kind, StoreReport::Kind::kKeptDamaged);
    EXPECT_EQ(recorder.reports[0].keptPath, path + ".damaged");
    EXPECT_NE(recorder.texts[0].find("cookies"), std::string::npos) << recorder.texts[0];
    EXPECT_NE(recorder.texts[0].find(path + ".damaged"), std::string::npos) << recorder.texts[0];

    // Damaged again in a later run: the earlier kept file is never replaced.
    Put(path, "damaged again");
    ASSERT_EQ(guard.Read(file, bytes), noErr);
    guard.NoteDamaged(file);
    ASSERT_EQ(guard.Write(file, "saved", FOUR_CHAR_CODE("MCPR")), noErr);
    EXPECT_EQ(Contents(path + ".damaged"), "damaged content");
    EXPECT_EQ(Contents(path + ".damaged.1"), "damaged again");

    // Not readable at all (a folder in its place): it moves to a second name of its own, and
    // the store starts a new file.
    std::filesystem::remove(path);
    std::filesystem::create_directories(path + "/inside");
    EXPECT_NE(guard.Read(file, bytes), noErr);
    EXPECT_TRUE(guard.IsFileKeptBack());
    ASSERT_EQ(guard.Write(file, "fresh", FOUR_CHAR_CODE("MCPR")), noErr);
    EXPECT_TRUE(std::filesystem::is_directory(path + ".unreadable/inside"));
    EXPECT_EQ(Contents(path), "fresh");
    EXPECT_EQ(recorder.Count(StoreReport::Kind::kKeptUnreadable), 1u);

    // A clean or a missing file is simply replaced.
    const size_t reports = recorder.reports.size();
    ASSERT_EQ(guard.Read(file, bytes), noErr);
    ASSERT_EQ(guard.Write(file, "next", FOUR_CHAR_CODE("MCPR")), noErr);
    std::filesystem::remove(path);
    EXPECT_EQ(guard.Read(file, bytes), fnfErr);
    EXPECT_FALSE(guard.IsFileKeptBack());
    ASSERT_EQ(guard.Write(file, "new", FOUR_CHAR_CODE("MCPR")), noErr);
    EXPECT_EQ(recorder.reports.size(), reports);
}

TEST(StoreFileGuard, AFailedSaveKeepsTheOldFileIsReportedOnceAndCanBeTriedAgain) {
    TemporaryProfile profile;
    StoreReportRecorder recorder;
    StoreFileGuard guard(kStoreNameWindowPositions);

    // The folder is gone: the save fails, is told once however often the store saves.
    const std::string folder = profile.GetPath() + "/gone";
    const FSSpec file(folder + "/store");
    EXPECT_EQ(guard.Write(file, "one", FOUR_CHAR_CODE("MCPR")), dirNFErr);
    EXPECT_EQ(guard.Write(file, "two", FOUR_CHAR_CODE("MCPR")), dirNFErr);
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_EQ(recorder.reports[0].kind, StoreReport::Kind::kSaveFailed);
    EXPECT_EQ(recorder.reports[0].error, dirNFErr);
    EXPECT_EQ(recorder.reports[0].path, file.GetPath());
    EXPECT_NE(recorder.texts[0].find("window positions"), std::string::npos) << recorder.texts[0];

    // Told to try again after the user made the folder: the same bytes are saved.
    StoreFileGuard another(kStoreNameSiteSettings);
    recorder.retries = 1;
    recorder.beforeRetry = [&] { std::filesystem::create_directories(folder); };
    EXPECT_EQ(another.Write(file, "three", FOUR_CHAR_CODE("MCPR")), noErr);
    EXPECT_EQ(Contents(file.GetPath()), "three");
    EXPECT_EQ(recorder.reports.size(), 2u);

    // A file that must be kept aside but cannot be (every second name is taken) is not
    // replaced: the save waits, and says so.
    const std::string path = file.GetPath();
    Put(path + ".damaged", "kept");
    for (int n = 1; n < 100; ++n) Put(path + ".damaged." + std::to_string(n), "kept");
    std::string bytes;
    ASSERT_EQ(another.Read(file, bytes), noErr);
    another.NoteDamaged(file);
    EXPECT_EQ(another.Write(file, "four", FOUR_CHAR_CODE("MCPR")), dupFNErr);
    EXPECT_EQ(Contents(path), "three");
    EXPECT_EQ(recorder.Count(StoreReport::Kind::kSaveFailed), 3u);
    EXPECT_TRUE(another.IsFileKeptBack());
}

TEST(StoreFileGuard, ReportsReadAsPlainSentences) {
    StoreReport report;
    report.store = kStoreNameCacheIndex;
    report.path = "/home/ann/.cache/tolm/index";
    report.error = dskFulErr;
    EXPECT_EQ(
        DescribeStoreReport(report),
        "The disk cache index could not be saved in \xE2\x80\x9C/home/ann/.cache/tolm/index\xE2\x80\x9D: the disk is "
        "full. The file there is left as it was.");
    report.error = -12345;
    EXPECT_NE(DescribeStoreReport(report).find("error -12345"), std::string::npos);
}
