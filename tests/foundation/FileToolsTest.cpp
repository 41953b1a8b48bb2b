/*
 * Drives the file helpers against real files and in-memory streams: cleaning and numbering names,
 * copying and moving, text records kept with partial downloads, the check before opening a file
 * unasked, and the chooser dialogs. Tests that touch the disk each work in their own
 * TemporaryProfile. The dialog test goes through global hooks, the installed chooser and the
 * handler for further files, which it has to set before the call and take out again so that later
 * tests start without them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/FileTools.h"
#include "platform/files/Files.h"
#include "platform/framework/LHandleStream.h"
#include "platform/services/FileChooser.h"
#include "platform/services/FileSystemServices.h"
#include "platform/toolbox/PString.h"
#include "tests/support/TemporaryProfile.h"

namespace {

std::string P(const unsigned char* inText) { return std::string(PStringView(inText)); }

// Uses EXPECT because ASSERT cannot be used in a function that returns a value; the spec therefore
// comes back even when the write failed.
FSSpec WriteFile(const FSSpec& inFolder, const std::string& inName, const std::string& inBytes) {
    const FSSpec file = inFolder.MakeChild(inName);
    EXPECT_EQ(WriteFileAtomically(file, inBytes), noErr);
    return file;
}

std::string ReadFile(const FSSpec& inFile) {
    std::string bytes;
    EXPECT_EQ(ReadWholeFile(inFile, bytes), noErr);
    return bytes;
}

// Checks sequence lengths and continuation bytes, which is what a cut inside a character disturbs.
// "é" is C3 A9: if only C3 is left at the end, n is 2, i + n passes the size and the text is
// refused.
bool IsWellFormedUTF8(const std::string& inText) {
    for (size_t i = 0; i < inText.size();) {
        const unsigned char c = static_cast<unsigned char>(inText[i]);
        const size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        // Zero means a byte that cannot start a character, such as a stray continuation byte. The
        // length check keeps the loop below inside the text.
        if (n == 0 || i + n > inText.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(inText[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// Answers the dialogs as a user would, and records what they were asked.
class ScriptedChooser final : public FileChooser {
public:
    // An empty list of files plays the user who cancels; an empty folder does the same in the two
    // methods below.
    bool ChooseFilesToOpen(const OpenFileRequest& inRequest, std::vector<FSSpec>& outFiles) override {
        openRequest = inRequest;
        outFiles = files;
        return !files.empty();
    }
    bool ChooseFileToSave(const SaveFileRequest& inRequest, SaveFileAnswer& outAnswer) override {
        saveRequest = inRequest;
        outAnswer = saveAnswer;
        return !saveAnswer.folder.IsEmpty();
    }
    bool ChooseFolder(const std::string&, FSSpec& outFolder) override {
        outFolder = folder;
        return !folder.IsEmpty();
    }

    // The test sets the answers (files, saveAnswer, folder) before it calls a helper; the two
    // requests then hold what the last call passed in.
    std::vector<FSSpec> files;
    SaveFileAnswer saveAnswer;
    FSSpec folder;
    OpenFileRequest openRequest;
    SaveFileRequest saveRequest;
};

// Installs a chooser for the length of a scope. The destructor installs null and not the earlier
// chooser, so these do not nest. Declare it after the chooser it points to: it is then destroyed
// first, and no dangling pointer stays installed.
class StFileChooser {
public:
    explicit StFileChooser(FileChooser* inChooser) { SetFileChooser(inChooser); }
    ~StFileChooser() { SetFileChooser(nullptr); }
};

// RecordFurtherFile has no context argument, so its calls are collected in this global, which a
// test must clear before use.
std::vector<std::string> sFurtherFiles;
void RecordFurtherFile(FSSpec& inFile, bool inImport) {
    sFurtherFiles.push_back(inFile.GetName() + (inImport ? " import" : " open"));
}

}  // namespace

TEST(FileTools, HostileNamesAreSanitised) {
    struct Case {
        // A std::string and not a char pointer, because one of the names contains a NUL.
        std::string name;
        const char* safe;  // nullptr: refused
    };
    // The expected names fit two rules: separators, control characters and bytes that are not
    // UTF-8 each become "_", and leading dots and dashes go. So "../../etc/passwd" turns into
    // ".._.._etc_passwd" and then loses its first two dots. A name of which nothing is left, like
    // "-.-", is refused.
    const Case cases[] = {
        {"../../etc/passwd", "_.._etc_passwd"},  // no separator survives, so no way up
        {"a/b", "a_b"},
        {".", nullptr},
        {"..", nullptr},
        {"...", nullptr},
        {"", nullptr},
        {"-.-", nullptr},
        {"-rf", "rf"},  // never read as an option
        {"--help.txt", "help.txt"},
        {".bashrc", "bashrc"},            // never hidden
        {std::string("a\0b", 3), "a_b"},  // NUL
        {"line\nbreak\r", "line_break_"},
        {"tab\there\x7f", "tab_here_"},
        {"bad\xff\xfe"
         "utf8",
         "bad__utf8"},       // bytes that are not UTF-8
        {"\xc0\xaf", "__"},  // an overlong "/" is not a "/" either
        {"Ünïcödé name.txt", "Ünïcödé name.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Preset, so that the empty string expected for a refused name must have been written by
        // the call.
        std::string safe = "untouched";
        const bool ok = SanitizeFileName(c.name, safe);
        if (c.safe == nullptr) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(safe, "");
        } else {
            EXPECT_TRUE(ok);
            EXPECT_EQ(safe, c.safe);
        }
    }
}

TEST(FileTools, LongNamesKeepTheirExtensionAndWholeCharacters) {
    std::string accented;
    for (int i = 0; i < 300; ++i) accented += "é";  // two bytes each: a cut at 255 would fall inside one
    std::string safe;
    ASSERT_TRUE(SanitizeFileName(accented + ".html", safe));
    EXPECT_LE(safe.size(), 255u);
    EXPECT_TRUE(safe.ends_with(".html"));
    EXPECT_TRUE(IsWellFormedUTF8(safe));
    // Less the 5 bytes of ".html", only whole two-byte letters may remain: at most 250 bytes, or
    // 125 letters.
    EXPECT_EQ((safe.size() - 5) % 2, 0u);
    ASSERT_TRUE(SanitizeFileName(std::string(300, 'a'), safe));
    EXPECT_EQ(safe, std::string(255, 'a'));
}

TEST(FileTools, FilesNamedFromOutsideStayInTheirFolder) {
    TemporaryProfile profile;
    const FSSpec folder(profile.GetPath() + "/downloads");
    ASSERT_EQ(CreateFolderPath(folder), noErr);
    FSSpec file;
    ASSERT_EQ(MakeFileSpecInFolder(folder, "../../escape.txt", file), noErr);
    EXPECT_EQ(file.GetParent(), folder);
    // A name with nothing usable in it is reported as an error; no substitute is made up.
    EXPECT_EQ(MakeFileSpecInFolder(folder, "..", file), bdNamErr);
    // An alias planted in the folder could lead anywhere: not written through.
    ASSERT_EQ(MakeAliasFile(FSSpec(profile.GetPath()), folder.MakeChild("planted")), noErr);
    EXPECT_EQ(MakeFileSpecInFolder(folder, "planted", file), permErr);
}

TEST(FileTools, FileNamesFromURLs) {
    struct Case {
        const char* url;
        bool decode;
        const char* name;
    };
    // The name is split off before it is decoded and cleaned after: "x%2Fy.txt" gives "x_y.txt",
    // where decoding first would have left "y.txt". A backslash separates folders too, and a URL
    // that ends in a separator has no name.
    const Case cases[] = {
        {"http://host/dir/a%20b.txt?x=1#top", true, "a b.txt"},
        {"http://host/dir/a%20b.txt?x=1#top", false, "a%20b.txt"},
        {"http://host/dir/file.html", false, "file.html"},
        {"http://host/x%2Fy.txt", true, "x_y.txt"},  // a decoded "/" names no folder
        {"http://host/%2e%2e", true, ""},            // a decoded ".." is no name
        {"http://host/dir/", true, ""},
        {"C:\\dir\\report.pdf", false, "report.pdf"},
        {"http://host/%00evil.txt", true, "_evil.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Str255 url, name;
        SetPString(url, c.url);
        GetFileName(url, name, c.decode);
        EXPECT_EQ(P(name), c.name);
    }
}

TEST(FileTools, ExtensionsAndLegalNames) {
    struct ExtensionCase {
        const char* name;
        const char* extension;
    };
    // Only the part after the last dot counts, and a dot in a folder's name does not:
    // "folder.name/file" has no extension.
    for (const ExtensionCase& c : {ExtensionCase{"archive.tar.gz", "gz"}, ExtensionCase{"folder.name/file", ""},
                                   ExtensionCase{"plain", ""}, ExtensionCase{"dir:file.txt", "txt"}}) {
        SCOPED_TRACE(c.name);
        Str255 name, extension;
        SetPString(name, c.name);
        GetExtension(name, extension);
        EXPECT_EQ(P(extension), c.extension);
    }

    Str255 name;
    SetPString(name, std::string(35, 'n') + ".html");  // 40 characters
    // The stem pays for the cut: 31 less the 5 characters of ".html" leaves 26 letters.
    ValidatefileName(name, 31);
    EXPECT_EQ(P(name), std::string(26, 'n') + ".html");
    // Both kinds of path separator become "-" here, whereas SanitizeFileName turns "/" into "_".
    SetPString(name, "a:b/c.txt");
    ValidatefileName(name, 31);
    EXPECT_EQ(P(name), "a-b-c.txt");
    SetPString(name, std::string(30, 'n') + ".averylongextension");
    // The extension is itself cut to ".averylong", 10 characters, which leaves 31 - 10 = 21 for
    // the stem.
    ValidatefileName(name, 31);
    EXPECT_EQ(P(name), std::string(21, 'n') + ".averylong");  // the extension keeps 10 with its dot
    SetPString(name, "x." + std::string(40, 'n'));            // the dot is too near the front
    ValidatefileName(name, 31);
    // With no extension recognised, the name is simply cut at 31: "x." and 29 letters.
    EXPECT_EQ(P(name), "x." + std::string(29, 'n'));
}

TEST(FileTools, UniqueNamesCountUpAndMayReusePartialDownloads) {
    TemporaryProfile profile;
    const FSSpec folder(profile.GetPath());
    FSSpec file = folder.MakeChild("page.html");
    ASSERT_TRUE(GetUniqueFileName(file, false));
    EXPECT_EQ(file.GetName(), "page.html");  // free names stay

    WriteFile(folder, "page.html", "one");
    ASSERT_TRUE(GetUniqueFileName(file, false));
    EXPECT_EQ(file.GetName(), "page.1.html");
    WriteFile(folder, "page.1.html", "two");
    // The call renames the spec in place, so it now says "page.1.html". Counting has to start from
    // the plain name again, which must pass over both taken names.
    file = folder.MakeChild("page.html");
    ASSERT_TRUE(GetUniqueFileName(file, false));
    EXPECT_EQ(file.GetName(), "page.2.html");

    // The extension is recognised only within the last five characters.
    WriteFile(folder, "notes.markdown", "x");
    file = folder.MakeChild("notes.markdown");
    // ".html" is exactly five characters with its dot, while ".markdown" is nine, so here the
    // number goes after the whole name.
    ASSERT_TRUE(GetUniqueFileName(file, false));
    EXPECT_EQ(file.GetName(), "notes.markdown.1");

    // A partial download of the same name may be overwritten when asked.
    const FSSpec partial = folder.MakeChild("page.html");
    // Not every file system can store a file type, so the case runs only where the type reads back
    // as it was set.
    if (SetFileType(partial, FOUR_CHAR_CODE("bzy3")) == noErr && GetFileType(partial) == FOUR_CHAR_CODE("bzy3")) {
        file = partial;
        // Both "page.html" and "page.1.html" exist; without the flag the answer would be
        // "page.2.html".
        ASSERT_TRUE(GetUniqueFileName(file, true));
        EXPECT_EQ(file.GetName(), "page.html");
    }
}

TEST(FileTools, CopyLeavesExactlyTheSourceAndMoveNeverReplaces) {
    TemporaryProfile profile;
    const FSSpec folder(profile.GetPath());
    std::string big(700 * 1024, 'x');  // more than one 512 KB block
    // One odd byte, so that a copy of the right length with its data displaced does not pass.
    big[12345] = 'y';
    const FSSpec source = WriteFile(folder, "source.bin", big);
    // Larger than the source by 200 KB, so a copy that only overwrote the front would leave a tail
    // of z.
    const FSSpec larger = WriteFile(folder, "larger.bin", std::string(900 * 1024, 'z'));
    ASSERT_EQ(CopyFile(source, larger), noErr);
    EXPECT_EQ(ReadFile(larger), big);

    const FSSpec fresh = folder.MakeChild("fresh.bin");
    ASSERT_EQ(CopyFile(source, fresh), noErr);
    EXPECT_EQ(ReadFile(fresh), big);
    EXPECT_EQ(CopyFile(folder.MakeChild("missing"), fresh), fnfErr);
    EXPECT_EQ(ReadFile(fresh), big);  // a failed copy leaves the destination alone

    const FSSpec sub = folder.MakeChild("sub");
    ASSERT_EQ(CreateFolderPath(sub), noErr);
    const FSSpec moved = sub.MakeChild("moved.bin");
    ASSERT_EQ(MoveFile(fresh, moved), noErr);
    EXPECT_FALSE(FSpExists(fresh));
    EXPECT_EQ(ReadFile(moved), big);
    // The destination exists by now. A refused move must also leave its source in place, hence the
    // read that follows.
    EXPECT_EQ(MoveFile(source, moved), dupFNErr);
    EXPECT_EQ(ReadFile(source), big);
    EXPECT_EQ(MoveFile(folder.MakeChild("missing"), sub.MakeChild("x")), fnfErr);
}

TEST(FileTools, StreamCopiesKeepTheSourceMarker) {
    LHandleStream source;
    const std::string text(10000, 'q');  // more than two blocks of 4096
    source.WriteData(text.data(), SInt64(text.size()));
    // Away from the start on purpose: the copy must still take all 10000 bytes, not the 9923 after
    // the marker, and then put the marker back.
    source.SetMarker(77, streamFrom_Start);
    LHandleStream destination;
    destination.WriteData("old content that is longer", 26);
    // Set to true, so that the false expected below must come from the call.
    Boolean truncated = true;
    ASSERT_TRUE(CopyStreams(&source, &destination, &truncated));
    EXPECT_FALSE(truncated);
    EXPECT_EQ(source.GetMarker(), 77);
    EXPECT_EQ(destination.GetLength(), SInt64(text.size()));

    LHandleStream appended;
    appended.WriteData("head:", 5);
    appended.SetMarker(2, streamFrom_Start);
    ASSERT_TRUE(AppendStream(&source, &appended, 5000, &truncated));
    // The 5 bytes of "head:" plus 5000 of the source's 10000. The data goes to the end although
    // the marker stood at 2, and the marker stays there.
    EXPECT_EQ(appended.GetLength(), 5005);
    EXPECT_EQ(appended.GetMarker(), 2);
    EXPECT_FALSE(CopyStreams(nullptr, &destination, nullptr));

    LHandleStream empty;
    ASSERT_TRUE(CopyStreams(&empty, &destination, &truncated));
    EXPECT_EQ(destination.GetLength(), 0);  // replaced by nothing, not left as it was
}

TEST(FileTools, CopiesReplaceALargerFileWholeAndOnlyOnceTheyAreComplete) {
    TemporaryProfile profile;
    const FSSpec folder(profile.GetPath());
    // A stream shorter than the file it is written over, and an empty one: nothing of the old
    // file's tail may remain.
    for (const std::string& text : {std::string("short"), std::string(5000, 's'), std::string()}) {
        SCOPED_TRACE(text.size());
        // Written anew in each round, so that every text replaces a file of 900 KB and not the
        // short result of the round before.
        const FSSpec larger = WriteFile(folder, "larger.bin", std::string(900 * 1024, 'z'));
        LHandleStream source;
        source.WriteData(text.data(), SInt64(text.size()));
        source.SetMarker(3, streamFrom_Start);
        ASSERT_EQ(CopyFile(&source, larger), noErr);
        EXPECT_EQ(ReadFile(larger), text);
        // The marker cannot stand beyond the end of an empty stream, so there it was 0 before the
        // copy as well.
        EXPECT_EQ(source.GetMarker(), text.empty() ? 0 : 3);
    }
    // A file copied onto itself stays whole (emptying the destination first emptied the source).
    const FSSpec self = WriteFile(folder, "self.bin", "keep me");
    ASSERT_EQ(CopyFile(self, self), noErr);
    EXPECT_EQ(ReadFile(self), "keep me");
    // A copy that cannot be written leaves the destination as it was.
    const FSSpec blocked = folder.MakeChild("blocked");
    ASSERT_EQ(CreateFolderPath(blocked), noErr);
    LHandleStream source;
    source.WriteData("x", 1);
    // The destination is a folder, which a file cannot replace, so the copy has to fail.
    EXPECT_NE(CopyFile(&source, blocked), noErr);
    EXPECT_TRUE(FSpIsFolder(blocked));
    int entries = 0;
    // The iterator also lists names that begin with a dot, so a hidden temporary file would be
    // counted.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(profile.GetPath())) ++entries;
    EXPECT_EQ(entries, 3);  // larger.bin, self.bin, blocked: no temporary file left
}

TEST(FileTools, TextRecordsOfPartialDownloadsPersist) {
    TemporaryProfile profile;
    const FSSpec file(profile.GetPath() + "/partial.zip");
    // Opening for writing creates the missing file, while opening for reading does not, as the
    // last line of this test shows. A reference of 0 means failure.
    SInt16 ref = OpenResource(&file, fsRdWrPerm);
    ASSERT_NE(ref, 0);
    EXPECT_TRUE(FSpExists(file));
    Str255 name;
    SetPString(name, "type");
    WriteResource(ref, 128, name, "  application/zip");
    WriteResource(ref, 129, name, "   ");
    WriteResource(ref, 130, name, "");  // nothing to write
    // The text comes back without its leading blanks, in memory that the caller must release with
    // free.
    char* text = ReadResource(ref, 128);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "application/zip");
    free(text);
    CloseResource(ref);

    // Closed and opened again, so the records must now come from storage.
    ref = OpenResource(&file, fsRdPerm);
    ASSERT_NE(ref, 0);
    text = ReadResource(ref, 129);
    ASSERT_NE(text, nullptr);
    // Record 129 was written as blanks only; it reads back as "text/html" and not as a missing
    // record. Record 130, written empty, does not exist at all.
    EXPECT_STREQ(text, "text/html");
    free(text);
    EXPECT_EQ(ReadResource(ref, 130), nullptr);
    CloseResource(ref);

    ref = OpenResource(&file, fsRdWrPerm);
    RemoveResource(ref, 128);
    CloseResource(ref);
    ref = OpenResource(&file, fsRdPerm);
    EXPECT_EQ(ReadResource(ref, 128), nullptr);
    CloseResource(ref);
    // 0 is what a failed OpenResource returns; reading through it gives null.
    EXPECT_EQ(ReadResource(0, 128), nullptr);
    const FSSpec missing(profile.GetPath() + "/missing");
    EXPECT_EQ(OpenResource(&missing, fsRdPerm), 0);
}

TEST(FileTools, DamagedRecordsOfAPartialDownloadAreKeptAsideBeforeTheyAreRewritten) {
    TemporaryProfile profile;
    const FSSpec file(profile.GetPath() + "/partial.zip");
    Str255 name;
    SetPString(name, "type");
    SInt16 ref = OpenResource(&file, fsRdWrPerm);
    WriteResource(ref, 128, name, "application/zip");
    WriteResource(ref, 129, name, "http://example.org/partial.zip");
    CloseResource(ref);

    // Cut the stored records inside the second one, wherever the file system keeps them.
    std::string stored;
    const FSSpec sidecar(profile.GetPath() + "/.partial.zip.records");
    // The records are in an extended attribute of the file, or else in a hidden file beside it.
    // The test finds out which, so that it damages the copy that will be read.
    const bool inAttribute = GetNamedAttribute(file, "user.tolm.records", stored) == noErr;
    if (!inAttribute) {
        ASSERT_EQ(ReadWholeFile(sidecar, stored), noErr);
    }
    // Record 129 was written last, so losing 5 bytes at the end breaks it and leaves record 128
    // whole.
    const std::string damaged = stored.substr(0, stored.size() - 5);
    if (inAttribute)
        ASSERT_EQ(SetNamedAttribute(file, "user.tolm.records", damaged), noErr);
    else
        ASSERT_EQ(WriteFileAtomically(sidecar, damaged), noErr);

    // The first round opens the damaged records, adds one and closes, which stores a whole set
    // again. The second round does the same with the repaired set and must find nothing to keep
    // aside.
    for (int round = 0; round < 2; ++round) {
        ref = OpenResource(&file, fsRdWrPerm);
        char* text = ReadResource(ref, 128);  // what came before the damage is read
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, "application/zip");
        free(text);
        WriteResource(ref, 130, name, "text/plain");
        CloseResource(ref);
        if (round == 0) {  // the rewrite is whole again: a second opening keeps nothing more
            std::string kept;
            ASSERT_EQ(ReadWholeFile(FSSpec(sidecar.GetPath() + ".damaged"), kept), noErr);
            // Byte for byte the damaged data. It is kept as a file even where the records
            // themselves are in an attribute.
            EXPECT_EQ(kept, damaged);
        }
    }
    // A second set put aside would show up under this name.
    EXPECT_FALSE(FSpExists(FSSpec(sidecar.GetPath() + ".damaged.1")));
}

TEST(FileTools, ProgramsScriptsAndDesktopEntriesAreNeverOpenedOnTheirOwn) {
    TemporaryProfile profile;
    const FSSpec folder(profile.GetPath());
    struct Case {
        const char* name;
        std::string bytes;
        bool unsafe;
    };
    // Either the name or the content is enough: "install.sh" has nothing telling inside, and
    // "README" and "program" have no telling name. The ELF literal is in two pieces because the E
    // would otherwise be read as one more hex digit of \x7f.
    const Case cases[] = {
        {"launcher.desktop", "[Desktop Entry]\nExec=anything\n", true},
        {"install.sh", "echo\n", true},
        {"README", "#!/bin/sh\necho\n", true},  // a script without an extension
        {"program",
         std::string("\x7f"
                     "ELF\x02\x01",
                     6),
         true},
        {"setup.EXE", "MZ", true},
        {"notes.txt", "plain text\n", false},
        {"paper.pdf", "%PDF-1.4\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FSSpec file = WriteFile(folder, c.name, c.bytes);
        EXPECT_EQ(IsUnsafeToOpenAutomatically(file), c.unsafe);
    }
    const FSSpec plain = folder.MakeChild("notes.txt");
    // The same file passed in the loop above, so the added bit alone must change the answer.
    std::filesystem::permissions(plain.GetPath(), std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    EXPECT_TRUE(IsUnsafeToOpenAutomatically(plain));  // anything with an execute bit
}

TEST(FileTools, ChoosersAnswerThroughTheInstalledInterface) {
    TemporaryProfile profile;
    const FSSpec folder(profile.GetPath());
    FSSpec chosen;
    EXPECT_FALSE(GetFile(&chosen, false));  // nothing installed: cancelled

    ScriptedChooser chooser;
    StFileChooser install(&chooser);
    chooser.files = {WriteFile(folder, "a.html", "a"), WriteFile(folder, "b.html", "b"),
                     WriteFile(folder, "c.html", "c")};
    sFurtherFiles.clear();
    SetFurtherFileHandler(RecordFurtherFile);
    // The first file comes back through the argument; each further one goes to the handler,
    // together with the import flag.
    ASSERT_TRUE(GetFile(&chosen, true));
    // The handler is global and would otherwise stay installed for later tests.
    SetFurtherFileHandler(nullptr);
    EXPECT_EQ(chosen.GetName(), "a.html");
    EXPECT_EQ(sFurtherFiles, (std::vector<std::string>{"b.html import", "c.html import"}));

    // Hidden names are offered visibly, in both forms.
    Str255 prompt, suggested;
    SetPString(prompt, "Save as");
    SetPString(suggested, ".profile");
    chooser.saveAnswer = {folder, "saved.html", 0};
    ASSERT_TRUE(PutFile(prompt, suggested, &chosen, false));
    EXPECT_EQ(chooser.saveRequest.suggestedName, "+profile");
    EXPECT_EQ(chosen, folder.MakeChild("saved.html"));
    EXPECT_FALSE(FSpExists(chosen));  // the older form leaves making the file to the caller
    const UniChar utf16[] = {'.', 'p', 'r', 'o', 'f', 'i', 'l', 'e', 0};
    // The UTF-16 form takes text ended by a zero and, unlike the form above, creates the chosen
    // file itself.
    ASSERT_TRUE(PutFile(prompt, utf16, &chosen, false));
    EXPECT_EQ(chooser.saveRequest.suggestedName, "+profile");
    EXPECT_EQ(chooser.saveRequest.prompt, "Save as");
    EXPECT_TRUE(FSpExists(chosen));
    // A typed name is still only a name in the chosen folder.
    chooser.saveAnswer = {folder, "../outside.html", 0};
    ASSERT_TRUE(PutFile(prompt, utf16, &chosen, false));
    EXPECT_EQ(chosen.GetParent(), folder);

    chooser.folder = folder;
    FSSpec directory;
    ASSERT_TRUE(GetDirectory(&directory, 0));
    EXPECT_EQ(directory, folder);
    // An answer without a folder makes the chooser report a cancelled dialog, which PutFile must
    // pass on.
    chooser.saveAnswer = {};
    EXPECT_FALSE(PutFile(prompt, utf16, &chosen, false));
}

TEST(FileTools, PathsOriginsAndEquality) {
    const FSSpec file("/home/me/a:b.txt");
    Str255 path;
    // Colons separate the folders in this form, so a colon inside a name is written as "/" to keep
    // the two apart.
    GetPath(&file, path, false);
    EXPECT_EQ(P(path), ":home:me:a/b.txt");
    char small[8];
    // The size includes the closing NUL: 8 bytes hold the seven characters ":home:m", and the path
    // is cut there.
    GetPath(&file, small, sizeof small, false);
    EXPECT_STREQ(small, ":home:m");
    EXPECT_TRUE(FSSpecIsEqual(&file, &file));
    const FSSpec upper("/home/me/A:B.txt");
    EXPECT_FALSE(FSSpecIsEqual(&file, &upper));  // different files here
    EXPECT_FALSE(FSSpecIsEqual(&file, nullptr));
}
