/*
 * Exports configurations to ZIP archives and imports them again, checking the bytes, the question
 * put to the user and the resulting store. An archive holds a marker entry followed by the
 * configuration's stream, the same bytes that Save produces. A scripted interface answers the
 * import question and records what it was shown, so a test can tell a refusal by the program from
 * one by the user. Python's ZIP module serves as an independent reader and writer. Finalize
 * empties the store between the two halves of a round trip and leaves earlier Configuration
 * pointers unusable.
 */
#include "platform/files/FSSpec.h"
#include "foundation/ZipArchive.h"
#include "tests/prefs/FilterTestSupport.h"
#include "tests/prefs/SiteAnswers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <filesystem>

namespace {

// Keeps every import it is asked about and returns a preset answer, which is to cancel unless a
// test changes it. An empty path plays the user who dismisses the file dialog, since
// ChooseExportFile then returns false.
class ImportUI : public FilterManagerUI {
public:
    SInt16 ConfirmImport(const ImportInfo& info) override {
        shown.push_back(info);
        return answer;
    }
    bool ChooseExportFile(FSSpec& file) override {
        file = FSSpec(path);
        return !path.empty();
    }
    std::vector<ImportInfo> shown;
    SInt16 answer = kCancel;
    std::string path;
};

// Debian's Python (a shim on PATH can take seconds to start).
std::string Python() { return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

// Runs Python's own ZIP reader over an archive: the entry names in order, then the entry's data.
std::string PythonZip(const std::string& archive, const char* script) {
    const std::string command = Python() + " -c '" + std::string(script) + "' " + archive;
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        // Output is appended by byte count, not as a C string, because the second script writes a
        // binary stream that may contain zeros.
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

}  // namespace

TEST_F(FilterTest, AnExportedConfigurationIsAZipThatOtherReadersOpenAndThatRoundTrips) {
    ImportUI ui;
    GFM::SetUI(&ui);
    Configuration* config = Config("Shared");
    GFM::SetConfigComment(config, 2, "Français");
    URLRef* ref = GFM::AddURLRef(config, GFM::kScript, "http*://*.example/*", true);
    // These three values are deliberately not zero, to show that the export clears the
    // configuration's hits and default kind in the file but not in memory.
    ref->mHits = 9;
    config->mHits = 42;
    config->mDefaultKind = 1;
    const std::string path = mProfile.GetPath() + "/shared.zip";

    // No file chosen: nothing is written.
    EXPECT_EQ(GFM::Export(1), userCanceledErr);
    EXPECT_FALSE(std::filesystem::exists(path));
    ui.path = path;
    ASSERT_EQ(GFM::Export(1), noErr);
    EXPECT_EQ(config->mHits, 42u);  // kept in memory
    EXPECT_EQ(config->mDefaultKind, 1);
    EXPECT_TRUE(GFM::IsFilterFile(FSSpec(path)));
    EXPECT_EQ(PythonZip(path, "import sys,zipfile; print(\",\".join(zipfile.ZipFile(sys.argv[1]).namelist()))"),
              "TolmFilter,FilterManagerConfiguration\n");

    // The entry is the stream of the configuration with hit count 0 and default kind 0.
    const std::optional<std::string> entry = ZipArchive::Read(path, "FilterManagerConfiguration");
    ASSERT_TRUE(entry);
    // Brings the configuration in memory to the form the export writes, so that Save yields the
    // expected bytes. The reference keeps its 9 hits, and both streams must agree about them too.
    config->mHits = 0;
    config->mDefaultKind = 0;
    std::string expected;
    ASSERT_TRUE(GFM::Save(expected, config));
    EXPECT_EQ(*entry, expected);
    EXPECT_EQ(PythonZip(path,
                        "import sys,zipfile; "
                        "sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(\"FilterManagerConfiguration\"))"),
              expected);

    // Imported into an empty store and exported again: the same entry, byte for byte.
    GFM::Finalize();
    ui.answer = FilterManagerUI::kImportEnabled;
    ASSERT_EQ(GFM::Import(FSSpec(path)), noErr);
    ASSERT_EQ(GFM::CountConfigs(), 1u);
    const std::string again = mProfile.GetPath() + "/again.zip";
    ASSERT_EQ(GFM::Export(1, FSSpec(again)), noErr);
    EXPECT_EQ(ZipArchive::Read(again, "FilterManagerConfiguration"), entry);
}

TEST_F(FilterTest, ImportsNeedTheUsersWordAndComeInAfterTheUsersOwn) {
    ImportUI ui;
    GFM::SetUI(&ui);
    Configuration* mine = Config("Mine", 1);
    Configuration* shared = GFM::AddConfig("Shared", "Bo", nullptr, 0x0100, 0, 0, 1);
    GFM::AddURLRef(shared, GFM::kDisplay, "http://shared.example", true);
    const std::string oldArchive = mProfile.GetPath() + "/old.zip";
    ASSERT_EQ(GFM::Export(GFM::GetConfigIndex(shared), FSSpec(oldArchive)), noErr);
    // The same configuration is exported twice with only the version raised, from 0x0100 to
    // 0x0200, and is then removed so that it exists in the archives alone.
    GFM::SetConfigVersion(shared, 0x0200);
    const std::string newArchive = mProfile.GetPath() + "/new.zip";
    ASSERT_EQ(GFM::Export(GFM::GetConfigIndex(shared), FSSpec(newArchive)), noErr);
    GFM::Remove(shared);
    ASSERT_EQ(Names(), "Mine");
    (void)mine;

    // Cancelled, or no interface to ask: nothing changes.
    EXPECT_EQ(GFM::Import(FSSpec(oldArchive)), userCanceledErr);
    EXPECT_EQ(Names(), "Mine");
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].name, "Shared");
    EXPECT_FALSE(ui.shown[0].replaces);
    // With no interface there is nobody to agree, so the import counts as cancelled.
    GFM::SetUI(nullptr);
    EXPECT_EQ(GFM::Import(FSSpec(oldArchive)), userCanceledErr);
    GFM::SetUI(&ui);

    // Priority 0 in the archive still lands after the user's configurations, disabled.
    ui.answer = FilterManagerUI::kImportDisabled;
    ASSERT_EQ(GFM::Import(FSSpec(oldArchive)), noErr);
    EXPECT_EQ(Names(), "Mine,Shared");
    EXPECT_FALSE(GFM::GetConfigEnabled(GFM::GetConfig(2)));
    // The lookup is made only for its side effect: the imported reference fits this page, and its
    // count stays 0 because its configuration is disabled.
    PrefsDisplay out;
    GFM::GetPreferences("http://shared.example/", out);
    EXPECT_EQ(GFM::GetURLRef(GFM::GetConfig(2), GFM::kDisplay, 1)->mHits, 0u);
    EXPECT_FALSE(GFM::sModified);  // saved at once
    EXPECT_FALSE(ReadFile(StorePath("site-settings")).empty());

    // A newer version, accepted: it replaces the older one, enabled.
    ui.answer = FilterManagerUI::kImportEnabled;
    ASSERT_EQ(GFM::Import(FSSpec(newArchive)), noErr);
    EXPECT_TRUE(ui.shown.back().newer);
    EXPECT_EQ(Names(), "Mine,Shared");
    EXPECT_EQ(GFM::GetConfigVersion(GFM::GetConfig(2)), 0x0200);
    EXPECT_TRUE(GFM::GetConfigEnabled(GFM::GetConfig(2)));
    // The same or an older version: a second configuration of that name.
    ASSERT_EQ(GFM::Import(FSSpec(oldArchive)), noErr);
    EXPECT_FALSE(ui.shown.back().newer);
    // This flag says that the name is already taken, not that the old one will go: here the
    // version is older, and the import is added beside the existing configuration.
    EXPECT_TRUE(ui.shown.back().replaces);
    EXPECT_EQ(Names(), "Mine,Shared,Shared");
}

TEST_F(FilterTest, AnEntryCutShortIsRefusedBeforeTheUserIsAskedAndAddsNothing) {
    ImportUI ui;
    ui.answer = FilterManagerUI::kImportEnabled;
    GFM::SetUI(&ui);
    Config("Mine");
    std::string whole;
    // The second configuration exists just long enough to be turned into a stream; removing it
    // leaves "Mine" as the state every case must preserve.
    ASSERT_TRUE(GFM::Save(whole, Config("Second")));
    GFM::Remove(GFM::GetConfig(2));
    // One whole configuration, then one that never ends; then one cut inside a record.
    const std::string cases[] = {whole + whole.substr(0, whole.size() / 2), whole.substr(0, whole.size() - 3)};
    for (const std::string& entry : cases) {
        const std::string path = mProfile.GetPath() + "/cut.zip";
        ASSERT_EQ(ZipArchive::Create(path, {{"TolmFilter", "", 0}, {"FilterManagerConfiguration", entry, 0}}), noErr);
        // Recognition succeeds although the stream is cut, so it is Import that has to find the
        // damage.
        EXPECT_TRUE(GFM::IsFilterFile(FSSpec(path)));
        EXPECT_EQ(GFM::Import(FSSpec(path)), paramErr);
        EXPECT_EQ(Names(), "Mine");
        // The scripted answer would have accepted, so an empty list shows that the refusal came
        // before the question.
        EXPECT_TRUE(ui.shown.empty());
    }
}

TEST_F(FilterTest, ArchivesWithoutTheEntryOrNotZipAtAllAreRefused) {
    ImportUI ui;
    ui.answer = FilterManagerUI::kImportEnabled;
    GFM::SetUI(&ui);
    const std::string notZip = mProfile.GetPath() + "/not.zip";
    WriteFile(notZip, "PK\x03\x04 but nothing else");
    EXPECT_FALSE(GFM::IsFilterFile(FSSpec(notZip)));
    EXPECT_EQ(GFM::Import(FSSpec(notZip)), fnfErr);
    // Made by another writer, with the entry first: imported when opened, not recognised.
    const std::string other = mProfile.GetPath() + "/other.zip";
    Configuration* config = Config("Elsewhere");
    std::string bytes;
    ASSERT_TRUE(GFM::Save(bytes, config));
    // The stream is already in bytes, so the store can be emptied and the import below meets no
    // configuration of the same name.
    GFM::Finalize();
    const std::string stream = mProfile.GetPath() + "/stream.bin";
    WriteFile(stream, bytes);
    ASSERT_EQ(std::system(
                  (Python() +
                   " -c 'import sys,zipfile; z=zipfile.ZipFile(sys.argv[1],\"w\"); "
                   "z.write(sys.argv[2],\"FilterManagerConfiguration\"); z.writestr(\"TolmFilter\",\"\"); z.close()' " +
                   other + " " + stream)
                      .c_str()),
              0);
    // The marker is present but comes second, and recognition wants it first; Import looks the
    // entry up by name and does not mind.
    EXPECT_FALSE(GFM::IsFilterFile(FSSpec(other)));
    EXPECT_EQ(GFM::Import(FSSpec(other)), noErr);
    EXPECT_EQ(Names(), "Elsewhere");
    EXPECT_TRUE(ui.shown.size() == 1 && !ui.shown[0].replaces);
}

TEST_F(FilterTest, AConfigurationExportedAndImportedIntoAFreshProfileGivesTheSameAnswers) {
    Configuration* config = Config("Travel");
    ASSERT_TRUE(AddTravelPatterns(config));
    const std::vector<std::string> before = TravelAnswers();

    // Placed outside the profile folder because it has to be readable from the second profile. The
    // process ID keeps runs at the same time from sharing a file.
    const std::filesystem::path archive =
        std::filesystem::temp_directory_path() / ("tolm-travel-" + std::to_string(getpid()) + ".zip");
    ImportUI ui;
    ui.answer = FilterManagerUI::kImportEnabled;
    GFM::SetUI(&ui);
    ASSERT_EQ(GFM::Export(GFM::GetConfigIndex(config), FSSpec(archive.string())), noErr);
    GFM::Finalize();
    {
        // The store is opened on the new profile and finalized before the block ends, while that
        // profile still exists.
        TemporaryProfile fresh;
        GFM::Open();
        EXPECT_EQ(GFM::CountConfigs(), 0);
        ASSERT_EQ(GFM::Import(FSSpec(archive.string())), noErr);
        EXPECT_EQ(TravelAnswers(), before);
        GFM::Finalize();
    }
    std::filesystem::remove(archive);
    // The table is not trivially the global answers.
    EXPECT_NE(before[0], before[5]);
    EXPECT_NE(before[1], before[5]);
    EXPECT_NE(before[2], before[5]);
}

TEST_F(FilterTest, HostileArchivesAreRefusedAndChangeNothing) {
    ImportUI ui;
    ui.answer = FilterManagerUI::kImportEnabled;
    GFM::SetUI(&ui);
    Config("Mine");
    std::string bytes;
    ASSERT_TRUE(GFM::Save(bytes, GFM::sFirst));
    const std::string stream = mProfile.GetPath() + "/stream.bin";
    WriteFile(stream, bytes);
    // A file beside the profile folder, where an entry named with "../" would land if it were
    // unpacked into that folder.
    const std::filesystem::path outside =
        std::filesystem::path(mProfile.GetPath()).parent_path() / ("tolm-escape-" + std::to_string(getpid()));
    // Each script writes an archive that is a proper ZIP file, so the refusal has to come from the
    // names or the contents. The huge entry is 64 << 20, or 67,108,864, zero bytes, which deflate
    // to a small file.
    struct Case {
        const char* what;
        std::string script;  // Python writing the archive sys.argv[1] from the stream sys.argv[2]
    };
    const Case cases[] = {
        {"names climbing out of the folder",
         "z.write(sys.argv[2],\"../FilterManagerConfiguration\"); z.writestr(\"TolmFilter\",\"\"); "
         "z.writestr(\"../" +
             outside.filename().string() + "\",\"x\")"},
        {"a huge entry",
         "z.writestr(\"TolmFilter\",\"\"); z.writestr(\"FilterManagerConfiguration\",b\"\\0\"*(64<<20))"},
        {"a damaged entry",
         "z.writestr(\"TolmFilter\",\"\"); z.writestr(\"FilterManagerConfiguration\",b\"\\xff\"*4000)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = mProfile.GetPath() + "/hostile.zip";
        std::filesystem::remove(path);
        ASSERT_EQ(std::system((Python() +
                               " -c 'import sys,zipfile; z=zipfile.ZipFile(sys.argv[1],\"w\",zipfile.ZIP_DEFLATED); " +
                               c.script + "; z.close()' " + path + " " + stream)
                                  .c_str()),
                  0);
        // Only failure is required and no particular code, since the cases fail for different
        // reasons.
        EXPECT_NE(GFM::Import(FSSpec(path)), noErr);
        EXPECT_EQ(Names(), "Mine");
        EXPECT_TRUE(ui.shown.empty());
        EXPECT_FALSE(std::filesystem::exists(outside));
    }
}
