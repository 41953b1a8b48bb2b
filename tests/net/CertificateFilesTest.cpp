// The user's certificate files: the folder they live in, import and delete, PEM and DER
// files, and the trust the settings file keeps for them and for the system's roots; checked
// end to end against a TLS server whose root is imported and removed. The root manager's
// rows, and its trust and removal, against the same server.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cstring>
#include <fstream>

#include "foundation/settings/Preferences.h"
#include "net/http/HTTPFetch.h"
#include "platform/files/FSSpec.h"
#include "platform/framework/LCommander.h"
#include "platform/framework/LListener.h"
#include "platform/net/LTLSSession.h"
#include "platform/net/NetErrors.h"
#include "platform/text/UTF.h"
#include "tests/net/LoadTestSupport.h"
#include "tests/net/StoreTestSupport.h"
#include "tests/net/TLSTestSupport.h"
#include "tests/platform/PinnedFonts.h"
#include "userdata/listwindows/CertsManagerWindow.h"

namespace {

// Sends downloads through FetchHTTP, so a test reaches a real socket and a real TLS handshake.
// Whatever else a load asks of its services is still answered by the fake base class.
class RealHTTPServices : public FakeLoadServices {
public:
    bool GetFromHTTP(Download& ioDownload) override { return FetchHTTP(ioDownload); }
};

// The spec of a root that can sign others. Each use here pairs it with a null issuer, and Visit
// then signs its server certificate with the result.
TestCertificate::Spec Authority(const char* inName) {
    TestCertificate::Spec spec;
    spec.commonName = inName;
    spec.authority = true;
    spec.validToDays = 365;
    return spec;
}

// The state under test is static in Preferences and LTLSSession and outlives a fixture, so SetUp
// and TearDown both clear it. A root left behind would change the indices and the trust the next
// test expects.
class CertificateFilesTest : public LoadTest {
protected:
    void SetUp() override {
        PinTestFonts();  // the settings file names its fonts
        LoadTest::SetUp();
        // Comes after the base SetUp so that these services are the ones in place when the test
        // body runs, whatever the base class installed.
        SetLoadServices(&mHTTP);
        LTLSSession::SetSystemRootsFile("");  // only the roots a test imports
        // Drops certificates an earlier test may have loaded, so that the first import of each
        // test gets index 0.
        Preferences::ForgetCertFiles();
    }
    void TearDown() override {
        Preferences::ForgetCertFiles();
        // The distrust of system roots is kept by fingerprint, apart from the user's files, so it
        // is lifted separately, one root at a time.
        for (const std::string& fingerprint : LTLSSession::GetDistrustedRoots())
            LTLSSession::SetRootCertDistrusted(fingerprint, false);
        Preferences::sUserRootCertTrust.clear();
        LTLSSession::SetSystemRootsFile("/etc/ssl/certs/ca-certificates.crt");
        LoadTest::TearDown();
        // mHTTP dies with this fixture, so the pointer handed over in SetUp has to be replaced
        // before that.
        SetLoadServices(&mServices);
    }
    // A file outside the folder, as the user would pick it.
    FSSpec Outside(const std::string& inName, const std::string& inBytes) const {
        // The temporary stream closes at the end of the next statement, so the bytes are on disk
        // before the FSSpec is returned. Binary mode keeps DER data and line ends as given. A name
        // used twice overwrites the earlier file.
        const std::string path = mProfile.Path() + "/" + inName;
        std::ofstream(path, std::ios::binary) << inBytes;
        return FSSpec(path);
    }
    // The names come in the order the directory iterator gives, which is unspecified; a caller
    // that depends on order must sort them.
    std::vector<std::string> FolderItems() const {
        std::vector<std::string> names;
        FSSpec folder;
        // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_EQ(Preferences::GetCertFolder(folder), noErr);
        for (const auto& item : std::filesystem::directory_iterator(folder.GetPath()))
            names.push_back(item.path().filename().string());
        return names;
    }
    // The answer of a TLS server for localhost whose chain ends at inRoot: "" when it was
    // trusted, else the error message.
    std::string Visit(const TestCertificate& inRoot) {
        // The leaf is made anew for each call and names localhost, the host in the URL below, so a
        // refusal points at the chain and not at the host name.
        TestCertificate::Spec spec;
        spec.commonName = "server";
        spec.altNames = {"DNS:localhost"};
        TestCertificate leaf(spec, &inRoot);
        TLSTestServer server(leaf, {}, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
        RecordingListener listener;
        // The listener and the server are locals that the download uses while it runs, so the
        // function must not return before the wait below has seen the listener released.
        EXPECT_TRUE(GlobalDownloadManager::Add(("https://localhost:" + std::to_string(server.Port()) + "/").c_str(),
                                               nullptr, &listener, nullptr, 0, false));
        EXPECT_TRUE(PumpUntil([&] { return listener.gone; }, 2000000));
        // The body is checked first: receiving it means the handshake was accepted. Otherwise the
        // full text of the 75019 message is returned, error code included, so that another
        // certificate error does not pass for an untrusted root.
        if (listener.body == "ok") return "";
        for (const std::string& message : listener.messages)
            if (message.starts_with("75019 ")) return message;
        // Neither a body nor that message: the trace makes the caller's failed comparison show
        // what happened instead.
        return listener.Trace();
    }

    // Built anew with each fixture, so every test has a certificate folder of its own under
    // Path().
    StoreProfile mProfile;
    RealHTTPServices mHTTP;
    // Self-made and in no root store, so it is refused until a test imports it.
    TestCertificate mRoot{Authority("Imported Root"), nullptr};
};

// The complete message for a chain with an untrusted root: the number Visit searches for, a blank,
// then the error code in decimal. The prefix here and the one in Visit must stay the same.
const std::string kUntrusted = "75019 " + std::to_string(kCertUntrustedErr);

}  // namespace

TEST_F(CertificateFilesTest, AnImportedRootIsTrustedUntilItsFileIsDeleted) {
    // The baseline: without this refusal the success after the import would say nothing about the
    // import.
    EXPECT_EQ(Visit(mRoot), kUntrusted);
    ASSERT_TRUE(Preferences::ImportCertFile(Outside("root.pem", mRoot.PEM())));
    const std::vector<std::string> items = FolderItems();
    ASSERT_EQ(items.size(), 1u);
    // The folder's copy gets a name of its own; the extension of the picked file, .pem, is not
    // kept.
    EXPECT_TRUE(items[0].ends_with(".cert")) << items[0];
    EXPECT_EQ(Preferences::CountCertFiles(), 1);
    // Trust starts with the import itself, with no reload in between.
    EXPECT_EQ(Visit(mRoot), "");

    // The next run finds it in the folder.
    Preferences::ForgetCertFiles();
    // Forgetting clears what is in memory and leaves the file in the folder, so the server is
    // refused although the certificate is still on disk.
    EXPECT_EQ(Visit(mRoot), kUntrusted);
    // Despite its name, this is the call that reads the certificate folder again; the next visit
    // depends on it.
    Preferences::SetOpenSSLCiphers();
    EXPECT_EQ(Visit(mRoot), "");

    // Indices count from 0. Deleting removes the file, the loaded root and its trust together,
    // which the next three checks confirm one by one.
    EXPECT_TRUE(Preferences::DeleteCertFile(0));
    EXPECT_TRUE(FolderItems().empty());
    EXPECT_EQ(LTLSSession::CountUserRootCerts(), 0);
    EXPECT_EQ(Visit(mRoot), kUntrusted);
    // The list is now empty, so index 0 is out of range and is answered with false.
    EXPECT_FALSE(Preferences::DeleteCertFile(0));
}

// LoadCertFile makes a root known without copying it, while ImportCertFile also puts a copy in the
// folder. That is why two successful loads still leave the folder empty at the end.
TEST_F(CertificateFilesTest, PEMAndDERFilesAreReadAndOthersRefused) {
    const std::string pem = mRoot.PEM();
    {
        SCOPED_TRACE("text before the marker: only the certificate is handed on");
        ASSERT_TRUE(Preferences::LoadCertFile(Outside("a.pem", "Subject: my root\r\n" + pem + "trailing text\n")));
        const std::string stored = LTLSSession::GetUserRootCert(0);
        EXPECT_TRUE(stored.starts_with("-----BEGIN CERTIFICATE-----\n")) << stored;
        EXPECT_TRUE(stored.ends_with("-----END CERTIFICATE-----\n")) << stored;
        // Compared by fingerprint, which depends on the certificate's bytes and not on how its
        // text is wrapped.
        EXPECT_EQ(LTLSSession::GetFingerprint(stored), LTLSSession::GetFingerprint(pem));
    }
    {
        SCOPED_TRACE("DER: handed on as PEM text of its Base64 form");
        const FSSpec der = Outside("b.der", mRoot.DER());
        EXPECT_TRUE(Preferences::IsCertFile(der));
        ASSERT_TRUE(Preferences::LoadCertFile(der));
        // This is the same certificate as in the block above, yet it gets index 1: a duplicate is
        // listed again, not merged.
        EXPECT_EQ(LTLSSession::GetFingerprint(LTLSSession::GetUserRootCert(1)), LTLSSession::GetFingerprint(pem));
    }
    EXPECT_EQ(Preferences::CountCertFiles(), 2);
    // A PEM text with its begin marker but cut off just before the end marker.
    const std::string noEnd = pem.substr(0, pem.find("-----END"));
    // Three ways to be no certificate: an unfinished PEM block, text without a marker, and an
    // empty file.
    for (const std::string& bytes : {noEnd, std::string("plain words"), std::string()}) {
        // Thirty characters identify the case without putting the whole certificate into the
        // trace.
        SCOPED_TRACE(bytes.substr(0, 30));
        const FSSpec file = Outside("bad.txt", bytes);
        EXPECT_FALSE(Preferences::LoadCertFile(file));
        EXPECT_FALSE(Preferences::ImportCertFile(file));
    }
    EXPECT_FALSE(Preferences::IsCertFile(Outside("bad.txt", "plain words")));
    // A path where no file exists is refused by the return value, just like bad content.
    EXPECT_FALSE(Preferences::LoadCertFile(FSSpec(mProfile.Path() + "/missing.pem")));
    // Nothing of the refused files was kept or listed.
    EXPECT_EQ(Preferences::CountCertFiles(), 2);
    EXPECT_EQ(LTLSSession::CountUserRootCerts(), 2);
    EXPECT_TRUE(FolderItems().empty());
}

// Files, roots and enabled flags are addressed by one index and must shift together. With the
// second root disabled, the flags go from on, off, on to off, on once the first entry is deleted.
TEST_F(CertificateFilesTest, DeletingTheFirstOfThreeMovesTheOthersDown) {
    TestCertificate second(Authority("Second"), nullptr);
    TestCertificate third(Authority("Third"), nullptr);
    // Each pass overwrites r.pem, so the three imports must each have kept their own copy of the
    // bytes.
    for (const TestCertificate* root : {&mRoot, &second, &third})
        ASSERT_TRUE(Preferences::ImportCertFile(Outside("r.pem", root->PEM())));
    // Imports in one second still get files of their own, named in the order of import.
    std::vector<std::string> items = FolderItems();
    // Sorted because the directory order is unspecified; the loop below then shows that
    // alphabetical order equals import order.
    std::sort(items.begin(), items.end());
    ASSERT_EQ(items.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(mProfile.Path() + "/data/Tolm/Certificates/" + items[size_t(i)],
                  Preferences::GetCertFile(i)->GetPath());
    // Disabling the middle root makes the flags uneven, so a flag that stayed at its old index
    // would show up.
    LTLSSession::SetRootUserCertEnabled(1, false);
    // Taken as a string before the delete, because index 1 names the third file afterwards.
    const std::string secondFile = Preferences::GetCertFile(1)->GetPath();
    ASSERT_TRUE(Preferences::DeleteCertFile(0));
    EXPECT_EQ(Preferences::GetCertFile(0)->GetPath(), secondFile);
    EXPECT_EQ(LTLSSession::GetFingerprint(LTLSSession::GetUserRootCert(0)), LTLSSession::GetFingerprint(second.PEM()));
    EXPECT_EQ(LTLSSession::GetFingerprint(LTLSSession::GetUserRootCert(1)), LTLSSession::GetFingerprint(third.PEM()));
    EXPECT_FALSE(LTLSSession::IsRootUserCertEnabled(0));
    EXPECT_TRUE(LTLSSession::IsRootUserCertEnabled(1));
    EXPECT_EQ(Visit(third), "");
    EXPECT_EQ(Visit(second), kUntrusted);
    EXPECT_EQ(Visit(mRoot), kUntrusted);
}

// Two kinds of trust go through one file: a flag for each of the user's roots, and a list of
// fingerprints for distrusted system roots.
TEST_F(CertificateFilesTest, TheSettingsFileKeepsTheTrust) {
    TestCertificate second(Authority("Second"), nullptr);
    TestCertificate system(Authority("System Root"), nullptr);
    const std::string bundle = mProfile.Path() + "/bundle.crt";
    std::ofstream(bundle) << system.PEM();
    LTLSSession::SetSystemRootsFile(bundle);
    ASSERT_TRUE(Preferences::ImportCertFile(Outside("1.pem", mRoot.PEM())));
    ASSERT_TRUE(Preferences::ImportCertFile(Outside("2.pem", second.PEM())));
    EXPECT_EQ(Visit(system), "");
    LTLSSession::SetRootUserCertEnabled(0, false);
    const std::string fingerprint = LTLSSession::GetFingerprint(system.PEM());
    LTLSSession::SetRootCertDistrusted(fingerprint, true);
    const std::string saved = Preferences::SaveToBytes();

    // The next run: the folder loads (every root trusted), then the file's trust applies.
    Preferences::ForgetCertFiles();
    // Forgetting the user's files is not relied on to clear this, so it is undone by hand. What is
    // distrusted after the load can then come from the saved bytes alone.
    LTLSSession::SetRootCertDistrusted(fingerprint, false);
    Preferences::SetOpenSSLCiphers();
    // Reading the folder enables each root, so the settings must be applied after it; in the
    // reverse order the saved flag would be lost.
    EXPECT_TRUE(LTLSSession::IsRootUserCertEnabled(0));
    Preferences::LoadFromBytes(saved, false);
    EXPECT_FALSE(LTLSSession::IsRootUserCertEnabled(0));
    EXPECT_TRUE(LTLSSession::IsRootUserCertEnabled(1));
    EXPECT_EQ(Visit(mRoot), kUntrusted);
    EXPECT_EQ(Visit(second), "");
    EXPECT_EQ(Visit(system), kUntrusted);

    // A fingerprint in lower case is the same root; one that is no fingerprint is dropped.
    std::string lower = fingerprint;
    // The cast matters because std::tolower is undefined for negative values other than EOF.
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    // Z is not a hexadecimal digit, so 64 of them cannot be a fingerprint. The lower-case form
    // must come back in the spelling GetFingerprint gives.
    for (const auto& [text, kept] : {std::pair{lower, true}, std::pair{std::string(64, 'Z'), false}}) {
        std::string edited = saved;
        // Relies on the settings file holding the fingerprint as plain text, once it has been
        // saved as distrusted.
        const size_t at = edited.find(fingerprint);
        ASSERT_NE(at, std::string::npos);
        edited.replace(at, fingerprint.size(), text);
        // The second pass starts with the first pass's entry still in the list and expects an
        // empty one, so loading has to replace the list and not add to it.
        Preferences::LoadFromBytes(edited, false);
        EXPECT_EQ(LTLSSession::GetDistrustedRoots(),
                  kept ? std::vector<std::string>{fingerprint} : std::vector<std::string>{});
        EXPECT_FALSE(LTLSSession::IsRootUserCertEnabled(0));  // the rest of the file still applies
    }
}

// The root manager's rows: the system's roots, then the user's, each with its trust.
class CertsManagerTest : public CertificateFilesTest {
protected:
    // The base SetUp comes first because it sets the system roots path itself and would undo the
    // bundle chosen here.
    void SetUp() override {
        CertificateFilesTest::SetUp();
        mBundle = mProfile.Path() + "/bundle.crt";
        // The order in the bundle decides the rows: mSystem is row 1 and mAddressed row 2, so an
        // imported root starts at row 3.
        std::ofstream(mBundle) << mSystem.PEM() << mAddressed.PEM();
        LTLSSession::SetSystemRootsFile(mBundle);
        // The search keyword is a static buffer that the search test overwrites; it is saved
        // whole, length byte included.
        std::memcpy(mSavedKeyword, Preferences::sSearchKeyword, sizeof mSavedKeyword);
    }
    void TearDown() override {
        std::memcpy(Preferences::sSearchKeyword, mSavedKeyword, sizeof mSavedKeyword);
        CertificateFilesTest::TearDown();
    }
    // Clicks a row's check box the way the list does: the row, counted from 1, is part of the
    // command number, and the new state travels through the pointer. A failed ASSERT here leaves
    // this helper but not the calling test.
    static void Trust(CCertsListData& ioData, SInt32 inRow, bool inTrusted) {
        SInt32 value = inTrusted ? 1 : 0;
        ASSERT_TRUE(ioData.ObeyCommand(nullptr, nullptr, cmd_CertsTrustFirst + inRow, &value));
    }
    // Returned as text because SInt8 is a character type and would be printed as a character when
    // a comparison fails. The message must be the same command that Trust sends, or a click would
    // reach another row.
    static std::string Marker(CCertsListData& inData, SInt32 inRow) {
        SInt32 message = 0;
        const SInt8 value = inData.GetCheckboxValue(nullptr, inRow, message);
        EXPECT_EQ(message, cmd_CertsTrustFirst + inRow);
        return std::to_string(value);
    }

    TestCertificate mSystem{Authority("System Root"), nullptr};
    // The lambda runs on the spot, so the names are added to the spec before the certificate is
    // made. The title expected later begins with "Tolm tests", which is not set here and so comes
    // from TestCertificate.
    TestCertificate mAddressed{[] {
                                   TestCertificate::Spec spec = Authority("https://roots.example/");
                                   spec.names = {{"O", "Example Trust"}, {"OU", "Web Roots"}};
                                   return spec;
                               }(),
                               nullptr};
    std::string mBundle;
    Str255 mSavedKeyword = {0};
};

TEST_F(CertsManagerTest, RowsListSystemThenUserRootsByTitleAndKind) {
    ASSERT_TRUE(Preferences::ImportCertFile(Outside("r.pem", mRoot.PEM())));
    CCertsListData data;
    // Two built-in rows mean that user root index i is shown in row i + 3.
    ASSERT_EQ(data.CountBuiltIn(), 2);
    ASSERT_EQ(data.CountRowsInParent(nullptr), 3);
    std::vector<std::string> titles, kinds;
    for (SInt32 row = 1; row <= 3; ++row) {
        std::u16string title, kind;
        // Starts as true so that the check below can tell that GetData really cleared it.
        bool editable = true;
        data.GetData(nullptr, row, 1, 0, title, editable);
        data.GetData(nullptr, row, 2, 0, kind, editable);
        EXPECT_FALSE(editable);
        titles.push_back(UTF16ToUTF8(title));
        kinds.push_back(UTF16ToUTF8(kind));
    }
    // A root named by an address is listed by its organisations and unit.
    EXPECT_EQ(titles,
              (std::vector<std::string>{"System Root", "Tolm tests, Example Trust, Web Roots", "Imported Root"}));
    // The four leading blanks are part of the text GetData returns.
    EXPECT_EQ(kinds, (std::vector<std::string>{"    Built-in root", "    Built-in root", "    Your root"}));
    const std::vector<std::string>* record = data.GetRecord(3);
    ASSERT_NE(record, nullptr);
    // Fatal on a mismatch, since the lines below index into the record.
    ASSERT_EQ(record->size(), 17u);
    EXPECT_EQ((*record)[0], "1");
    EXPECT_EQ((*record)[11], "3");  // the version
}

// Clearing a system root changes its trust and leaves the bundle alone, so the step can be
// reversed by ticking the box again.
TEST_F(CertsManagerTest, RemovingASystemRootDistrustsItAndAUserRootIsTrustedByItsBox) {
    ASSERT_TRUE(Preferences::ImportCertFile(Outside("r.pem", mRoot.PEM())));
    CCertsListData data;
    EXPECT_EQ(Visit(mSystem), "");
    // The selection is one row: no parent, since the list is flat here, and index 1, the first
    // system root.
    const std::vector<ListRowRef> first{{nullptr, 1}};
    ASSERT_TRUE(data.ObeyCommand(nullptr, &first, cmd_Clear, nullptr));
    // The row stays, unchecked, and the server it vouched for is refused.
    EXPECT_EQ(data.CountRowsInParent(nullptr), 3);
    EXPECT_EQ(Marker(data, 1), "0");
    EXPECT_TRUE(LTLSSession::IsRootCertDistrusted(LTLSSession::GetFingerprint(mSystem.PEM())));
    EXPECT_EQ(Visit(mSystem), kUntrusted);
    Trust(data, 1, true);
    EXPECT_EQ(Visit(mSystem), "");

    // The imported root: trusted, then distrusted by its check box, refused again.
    EXPECT_EQ(Visit(mRoot), "");
    // Row 3 follows two built-in rows, so this is user root 0, the index checked after the reload
    // below.
    Trust(data, 3, false);
    EXPECT_EQ(Marker(data, 3), "0");
    EXPECT_EQ(Visit(mRoot), kUntrusted);
    // The trust survives the next run through the settings file.
    const std::string saved = Preferences::SaveToBytes();
    // The same order as at a start: empty the memory, read the folder with its roots enabled, then
    // let the saved settings disable this one.
    Preferences::ForgetCertFiles();
    Preferences::SetOpenSSLCiphers();
    Preferences::LoadFromBytes(saved, false);
    EXPECT_FALSE(LTLSSession::IsRootUserCertEnabled(0));
    EXPECT_EQ(Visit(mRoot), kUntrusted);
}

TEST_F(CertsManagerTest, FindAgainGoesOnAfterTheRowFoundAndReachesTheLast) {
    ASSERT_TRUE(Preferences::ImportCertFile(Outside("r.pem", mRoot.PEM())));
    CCertsListData data;
    std::vector<SInt32> found;
    // Collects the row of each selection message, so the test sees which rows the search picked
    // and in what order.
    struct RowListener : LListener {
        std::vector<SInt32>* rows;
        void ListenToMessage(MessageT inMessage, void* ioParam) override {
            if (inMessage == msg_ListSelectRow) rows->push_back(static_cast<ListRowRef*>(ioParam)->index);
        }
    } listener;
    listener.rows = &found;
    data.AddListener(&listener);
    const std::string words = "Root";  // in every title ("Web Roots" too)
    // A Pascal string: the length goes in byte 0 and the text follows without a closing zero, here
    // 4 and then "Root".
    Preferences::sSearchKeyword[0] = UInt8(words.size());
    std::memcpy(Preferences::sSearchKeyword + 1, words.data(), words.size());
    // False starts a new search and true continues after the last hit. Three rows match, so the
    // fourth call fails and adds nothing to the list.
    EXPECT_TRUE(data.Search(nullptr, false));
    EXPECT_TRUE(data.Search(nullptr, true));
    EXPECT_TRUE(data.Search(nullptr, true));
    EXPECT_FALSE(data.Search(nullptr, true));
    EXPECT_EQ(found, (std::vector<SInt32>{1, 2, 3}));
    // The failed call has reset the position, so the same request now finds row 1 again.
    EXPECT_TRUE(data.Search(nullptr, true));  // round again from the top
    EXPECT_EQ(found.back(), 1);
}
