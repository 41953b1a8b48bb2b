/*
 * Checks that the site-settings store survives its byte format and its file. The tests fill the
 * store through GlobalFilterManager, save it to a string or to disk, empty it with Finalize and
 * read it back, so what they then find comes from the bytes alone. FillStore supplies the rich
 * store, Saved turns the current one into bytes, and Record builds single records by hand for
 * input that a save would not produce. The store is static state shared through GFM, so the order
 * of save, Finalize and Load or Open matters in each test.
 */
#include "platform/files/FSSpec.h"
#include "tests/prefs/FilterTestSupport.h"
#include "tests/support/StoreReports.h"

#include <cstring>
#include <filesystem>

namespace {

// A store with every record kind, rules of each list, texts of every length the format holds
// and a reference without a record.
void FillStore() {
    Configuration* a = GFM::AddConfig("Everything", "Ann", "http://ann.example/", 0x0102, 1, 1, 1);
    GFM::SetConfigComment(a, 0, "English");
    GFM::SetConfigComment(a, 3, std::string(255, 'z').c_str());
    GFM::SetConfigProtected(a, 0xF1);
    for (UInt16 panel = 1; panel <= 6; ++panel) {
        // Odd panels are switched on and even ones off, so both states pass through the format;
        // the hit counts run from 1000 to 6000 and tell the panels apart.
        GFM::SetPrefsPanelEnabled(a, panel, panel % 2);
        URLRef* ref = GFM::AddURLRef(a, panel, "http*://*.example/", true);
        ref->mHits = 1000 * panel;
        GFM::AddURLRef(a, panel, std::string(255, 'p').c_str(), false);
    }
    // References count from 1 in the order they were added, so index 1 is the wildcard reference
    // from the loop and index 2 the one with 255 letters.
    URLRef* embed = GFM::GetURLRef(a, GFM::kEmbed, 1);
    PrefsEmbed e;
    GFM::GetPrefs(embed, e);
    e.mSiteSwitch = 0;
    e.mShowJava = 0;
    // Two linked size rules, the first with a negative width, so that the order of the list and
    // the sign both have to survive.
    e.mSizeRules = new PrefsEmbedSizeRule{1, 1, -2, 600, 7, new PrefsEmbedSizeRule{0, 0, 468, 60, 0, nullptr}};
    e.mURLRules = new PrefsEmbedURLRule{1, 1, strdup("*ads*"), 3, nullptr};
    e.mNameRules = new PrefsEmbedURLRule{0, 0, strdup("logo?"), 0, nullptr};
    GFM::SetPrefs(embed, e);
    PrefsScript s;
    s.mVersion = kOwnVersion;
    s.mSwitches = 0x3F;
    GFM::SetPrefs(GFM::GetURLRef(a, GFM::kScript, 1), s);
    PrefsNetwork n;
    n.mReferrer = 2;
    n.mIdentity = 7;
    n.mUserAgent = strdup("Agent/2");
    GFM::SetPrefs(GFM::GetURLRef(a, GFM::kNetwork, 1), n);
    Configuration* b = GFM::AddConfig("Plain", nullptr, nullptr, 256, 3, 0, 0);
    GFM::AddURLRef(b, GFM::kCookie, "http://c.example", true)->mHasRecord = false;  // matches, answers global
    b->mDefaultKind = 1;
    // All 32 bits set, the largest count an unsigned 32-bit field can hold.
    b->mHits = 0xFFFFFFFF;
}

std::string Saved() {
    std::string bytes;
    EXPECT_TRUE(GFM::SaveAll(bytes));
    return bytes;
}

// One record as the format lays it out: a tag of exactly four characters, the length in two bytes
// with the high one first, then the value. A value of 259 bytes gets the length bytes 0x01 0x03.
// The value may contain zero bytes because its size comes from the view, not from a terminator.
std::string Record(const char* tag, std::string_view value) {
    std::string out(tag, 4);
    out += char(value.size() >> 8);
    out += char(value.size());
    out += value;
    return out;
}

}  // namespace

TEST_F(FilterTest, TheStoreRoundTripsByteForByte) {
    FillStore();
    const std::string first = Saved();
    GFM::Finalize();
    ASSERT_EQ(GFM::Load(first, 255), 2u);
    // Comparing whole saves also covers fields that are not checked one by one below, such as hit
    // counts and the 255-letter texts.
    EXPECT_EQ(Saved(), first);
    Configuration* a = GFM::GetConfig(1);
    EXPECT_STREQ(GFM::GetConfigComment(a, 0), "English");
    EXPECT_EQ(GFM::GetConfigComment(a, 1), nullptr);  // empty comments read back missing
    EXPECT_EQ(GFM::GetConfigProtected(a), 0xF1);
    EXPECT_EQ(GFM::GetConfigVersion(a), 0x0102);
    PrefsEmbed e;
    GFM::GetPrefs(GFM::GetURLRef(a, GFM::kEmbed, 1), e);
    ASSERT_NE(e.mSizeRules, nullptr);
    EXPECT_EQ(e.mSizeRules->mWidth, -2);
    EXPECT_STREQ(e.mNameRules->mPattern, "logo?");
    PrefsScript s;
    GFM::GetPrefs(GFM::GetURLRef(a, GFM::kScript, 1), s);
    EXPECT_EQ(s.mVersion, kOwnVersion);
    PrefsNetwork n;
    GFM::GetPrefs(GFM::GetURLRef(a, GFM::kNetwork, 1), n);
    EXPECT_EQ(n.mIdentity, 7);  // the text after it leaves the other fields alone
    EXPECT_STREQ(n.mUserAgent, "Agent/2");
    URLRef* bare = GFM::GetURLRef(GFM::GetConfig(2), GFM::kCookie, 1);
    EXPECT_FALSE(bare->mHasRecord);
}

TEST_F(FilterTest, ReadingKeepsOneDefaultSkipsUnknownTagsAndReadsOlderScriptTags) {
    Configuration* one = Config("one");
    // Both configurations are marked by hand so that the saved bytes hold two of the same default
    // kind; on loading, the first keeps it and the second falls back to 0.
    one->mDefaultKind = 1;
    Configuration* two = Config("two");
    two->mDefaultKind = 1;
    GFM::AddURLRef(two, GFM::kScript, "http://s.example", true);
    std::string bytes = Saved();
    // An unknown record inside the script reference, and the older permission tag after it.
    const std::string scLv = Record("ScLv", std::string(1, char(0xBF)));
    const size_t at = bytes.find(scLv);
    ASSERT_NE(at, std::string::npos);
    // The replacement is longer than the record it replaces, which moves the later records along;
    // they still read because each one carries its own length.
    bytes.replace(at, scLv.size(), Record("ScZZ", "junk value") + Record("ScLV", std::string(1, '\x05')));
    GFM::Finalize();
    GFM::Load(bytes, 255);
    EXPECT_EQ(GFM::GetConfig(1)->mDefaultKind, 1);
    EXPECT_EQ(GFM::GetConfig(2)->mDefaultKind, 0);
    PrefsScript s;
    GFM::GetPrefs(GFM::GetURLRef(GFM::GetConfig(2), GFM::kScript, 1), s);
    // The older tag's value 0x05 comes back with bit 0x80 set as well, giving 0x85.
    EXPECT_EQ(s.mSwitches, 0x85);
    EXPECT_EQ(s.mReadReferrer, 1);  // the tags after the unknown one still read
}

TEST_F(FilterTest, DamagedFilesLoadWhatTheyCan) {
    FillStore();
    const std::string whole = Saved();
    // Searching from the end finds the last CONF record whose value is a single zero byte, which
    // is where the second configuration begins.
    const size_t secondStart = whole.rfind(Record("CONF", std::string(1, '\0')));
    ASSERT_NE(secondStart, std::string::npos);
    // Every cut: the first configuration survives once it is complete, the second never
    // appears half.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        GFM::Finalize();
        const size_t loaded = GFM::Load(std::string_view(whole).substr(0, cut), 255);
        // A cut exactly at secondStart leaves the first configuration complete, so one is loaded.
        // The longest cut still lacks the final byte of the second, so the count never reaches
        // two.
        EXPECT_EQ(loaded, cut >= secondStart ? 1u : 0u) << cut;
    }
    // Flipped bytes anywhere: whatever loads, nothing reads outside the data (sanitizer build).
    std::string damaged = whole;
    // A fixed seed makes every run damage the same bytes, so a failing round can be repeated; the
    // multiplication wraps at 32 bits.
    UInt32 seed = 12345;
    for (int round = 0; round < 400; ++round) {
        damaged = whole;
        for (int flips = 0; flips < 4; ++flips) {
            seed = seed * 1103515245 + 12345;
            // The mask is 1 plus a remainder of 0 to 254, so it is never zero and each flip really
            // changes its byte.
            damaged[(seed >> 8) % damaged.size()] ^= char(1 + (seed >> 20) % 255);
        }
        GFM::Finalize();
        // The second argument runs through 0 to 3 here, where the other loads pass 255.
        GFM::Load(damaged, UInt8(seed & 3));
        std::string again;
        // The result is deliberately not checked: saving and looking up only have to get through
        // whatever the damaged bytes left in the store.
        GFM::SaveAll(again);
        PrefsEmbed e;
        GFM::GetPreferences("http://www.example/", e);
        GFM::FreePreferences(e);
    }
}

TEST_F(FilterTest, TextsLongerThanTheFormatHoldsAreRefused) {
    // One character more than the 255 that FillStore stores successfully. Each refused setter must
    // also leave the earlier text in place.
    const std::string longText(256, 'x');
    EXPECT_EQ(GFM::AddConfig(longText.c_str(), nullptr, nullptr, 256, 1, 0, 1), nullptr);
    Configuration* config = Config("fits");
    EXPECT_FALSE(GFM::SetConfigName(config, longText.c_str()));
    EXPECT_STREQ(GFM::GetConfigName(config), "fits");
    EXPECT_FALSE(GFM::SetConfigComment(config, 2, longText.c_str()));
    EXPECT_EQ(GFM::AddURLRef(config, GFM::kDisplay, longText.c_str(), true), nullptr);
    URLRef* ref = GFM::AddURLRef(config, GFM::kDisplay, "http://x.example", true);
    EXPECT_FALSE(GFM::SetURLRefURL(ref, longText.c_str()));
    EXPECT_STREQ(GFM::GetURLRefURL(ref), "http://x.example");
    // A text put in place by hand is never cut on the way out: the save refuses.
    ref->mPattern = longText;
    std::string bytes;
    EXPECT_FALSE(GFM::SaveAll(bytes));
    EXPECT_TRUE(bytes.empty());
}

namespace {

// Stands in for the user at import and export: it notes each import it is shown and gives the
// preset answer, which is to cancel unless a test changes it.
class RecordingUI : public FilterManagerUI {
public:
    SInt16 ConfirmImport(const ImportInfo& info) override {
        shown.push_back(info);
        return answer;
    }
    bool ChooseExportFile(FSSpec& file) override {
        // An empty path plays the user who chooses no file.
        if (exportPath.empty()) return false;
        file = FSSpec(exportPath);
        return true;
    }
    std::vector<ImportInfo> shown;
    SInt16 answer = kCancel;
    std::string exportPath;
};

}  // namespace

TEST_F(FilterTest, TheStoreFileIsSavedWholeAndAFailedSaveStaysModifiedAndIsReportedOnce) {
    StoreReportRecorder recorder;
    FillStore();
    const std::string expected = Saved();
    // Close writes the same bytes that SaveAll returns and clears the modified flag; opening the
    // file again must not set it.
    ASSERT_EQ(GFM::Close(), noErr);
    EXPECT_FALSE(GFM::sModified);
    EXPECT_EQ(ReadFile(StorePath("site-settings")), expected);

    GFM::Finalize();
    GFM::Open();
    EXPECT_EQ(GFM::CountConfigs(), 2u);
    EXPECT_FALSE(GFM::sModified);
    EXPECT_EQ(Saved(), expected);

    // Something in the way of the file: the save fails, the old file stays, the store stays
    // modified, and the user hears of it once.
    const std::string path = StorePath("site-settings");
    std::filesystem::remove(path);
    // Puts a directory where the file belongs, with an entry inside it, since a file cannot be
    // renamed over a directory that is not empty.
    std::filesystem::create_directories(path + "/blocked");
    GFM::SetConfigName(GFM::GetConfig(1), "Renamed");
    EXPECT_NE(GFM::Close(), noErr);
    // The second attempt fails as well, yet the recorder below must still hold a single report.
    EXPECT_NE(GFM::Close(), noErr);
    EXPECT_TRUE(GFM::sModified);
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_EQ(recorder.reports[0].kind, StoreReport::Kind::kSaveFailed);
    EXPECT_EQ(recorder.reports[0].store, kStoreNameSiteSettings);
    EXPECT_EQ(recorder.reports[0].path, path);
    std::filesystem::remove_all(path);
    // With the obstacle gone, the change still pending is written without being made again, and
    // the reopened store shows the new name.
    EXPECT_EQ(GFM::Close(), noErr);
    EXPECT_FALSE(GFM::sModified);
    GFM::Finalize();
    GFM::Open();
    EXPECT_EQ(Names(), "Renamed,Plain");
}

TEST_F(FilterTest, AnOlderSiteSettingsFileBecomesTheDisabledConversionConfiguration) {
    // The value is a 256-byte text field, a length byte followed by room for 255 characters, and
    // then three single-byte choices, 259 bytes in all.
    std::string pathValue(259, '\0');
    pathValue[0] = 3;
    std::memcpy(pathValue.data() + 1, "ads", 3);
    pathValue[256] = 0;  // image
    pathValue[257] = 1;  // block by host
    pathValue[258] = 2;  // anywhere
    // The strings are built with explicit lengths because they contain zero bytes. The size record
    // holds 0x01D4 and 0x003C, which are 468 and 60, and a last zero byte; 0x17 is the length of
    // the 23-character address after it.
    const std::string older = Record("FilP", pathValue) + Record("FilS", std::string("\x01\xd4\x00\x3c\x00", 5)) +
                              Record("JSFV", std::string("\0\0\0\x01", 4)) +
                              Record("JSFU", std::string("\x17http://scripts.example/", 24));
    std::filesystem::create_directories(StorePath(""));
    WriteFile(StorePath("filters-old"), older);
    GFM::Open();
    ASSERT_EQ(GFM::CountConfigs(), 1u);
    Configuration* config = GFM::GetConfig(1);
    EXPECT_EQ(config->mDefaultKind, 2);
    EXPECT_FALSE(GFM::GetConfigEnabled(config));
    PrefsEmbed e;
    GFM::GetPrefs(GFM::GetURLRef(config, GFM::kEmbed, 1), e);
    ASSERT_NE(e.mURLRules, nullptr);
    // The bare text "ads" becomes a pattern that matches it within the host part, and the script
    // address below gains a trailing star.
    EXPECT_STREQ(e.mURLRules->mPattern, "http*://*ads*/*");
    ASSERT_NE(e.mSizeRules, nullptr);
    EXPECT_EQ(e.mSizeRules->mWidth, 468);
    EXPECT_STREQ(GFM::GetURLRefURL(GFM::GetURLRef(config, GFM::kScript, 1)), "http://scripts.example/*");
    // The converted store counts as modified, so that Close writes it to the new file.
    EXPECT_TRUE(GFM::sModified);
    ASSERT_EQ(GFM::Close(), noErr);
    // Converted once: the next start reads the store file and leaves the older one alone.
    GFM::Finalize();
    GFM::Open();
    EXPECT_EQ(GFM::CountConfigs(), 1u);
    EXPECT_EQ(ReadFile(StorePath("filters-old")), older);
}
