// The file dialogs on the headless display, driven as a user would: typing paths and names,
// Return, Escape, double clicks on rows and the format buttons, against a real folder tree.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <unistd.h>
#include <string>
#include <vector>

#include "browser/dialogs/FileDialog.h"
#include "platform/display/Display.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/framework/LPeriodical.h"
#include "platform/toolbox/DebugOutput.h"
#include "platform/views/LCaption.h"
#include "platform/views/LWindow.h"
#include "tests/support/HeadlessUI.h"

namespace {

namespace fs = std::filesystem;

// What the user does, posted once the dialog is in front; what the dialog showed then.
class FileDialogUser : public LPeriodical {
public:
    FileDialogUser(HeadlessDisplay* inDisplay, std::function<void(uint32_t)> inActions)
        : mDisplay(inDisplay), mActions(std::move(inActions)) {
        StartRepeating();
    }
    bool sawDialog = false;
    std::string title;
    std::string folderShown;

    void SpendTime(const EventRecord&) override {
        LWindow* front = LWindow::GetFrontWindow();
        if (sawDialog || !front || front->GetPaneID() != FileDialog::kWindowID) return;
        sawDialog = true;
        title = front->GetDescriptor();
        if (auto* folder = dynamic_cast<LCaption*>(front->FindPaneByID(FileDialog::kFolderID)))
            folderShown = folder->GetDescriptor();
        mActions(front->GetDisplayWindow());
    }

private:
    HeadlessDisplay* mDisplay;
    std::function<void(uint32_t)> mActions;
};

// The list's rows are 18 pixels high from y 94, the rows' text from x 14.
Point RowPoint(int inRow) { return Point{94 + 18 * (inRow - 1) + 9, 60}; }

class FileDialogTest : public HeadlessUITest {
protected:
    void SetUp() override {
        HeadlessUITest::SetUp();
        mRoot = fs::temp_directory_path() / ("tolm-filedialog-" + std::to_string(::getpid()));
        fs::remove_all(mRoot);
        fs::create_directories(mRoot / "docs" / "deep");
        fs::create_directories(mRoot / "Beta");
        for (const char* name : {"a.txt", "Zeta.html", ".hidden", "docs/b.txt"}) std::ofstream(mRoot / name) << name;
        mDialog.SetStartFolder(FSSpec(mRoot.string()));
    }
    void TearDown() override {
        fs::remove_all(mRoot);
        HeadlessUITest::TearDown();
    }
    std::string Path(const char* inRelative) const { return FSSpec((mRoot / inRelative).string()).GetPath(); }

    void Type(uint32_t inWindow, const std::string& inText) { mDisplay->PostText(inWindow, inText); }
    void Key(uint32_t inWindow, int32_t inKey) { mDisplay->PostKey(inWindow, inKey); }

    fs::path mRoot;
    FileDialog mDialog;
};

TEST_F(FileDialogTest, OpenTakesATypedPathOrANameInAFolderReachedByItsPath) {
    {
        FileDialogUser user(mDisplay, [&](uint32_t w) {
            Type(w, Path("a.txt"));
            Key(w, kKeyReturn);
        });
        std::vector<FSSpec> files;
        ASSERT_TRUE(mDialog.ChooseFilesToOpen(OpenFileRequest{}, files));
        EXPECT_EQ(user.title, "Open");
        EXPECT_EQ(user.folderShown, Path(""));
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].GetPath(), Path("a.txt"));
    }
    // A folder's path shows the folder; a name then is taken in it, and the next dialog starts there.
    {
        FileDialogUser user(mDisplay, [&](uint32_t w) {
            Type(w, Path("docs"));
            Key(w, kKeyReturn);
            Type(w, "b.txt");
            Key(w, kKeyReturn);
        });
        std::vector<FSSpec> files;
        ASSERT_TRUE(mDialog.ChooseFilesToOpen(OpenFileRequest{}, files));
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].GetPath(), Path("docs/b.txt"));
        EXPECT_EQ(mDialog.GetStartFolder().GetPath(), Path("docs"));
    }
}

TEST_F(FileDialogTest, ANameThatLeadsNowhereBeepsAndEscapeCancels) {
    FileDialogUser user(mDisplay, [&](uint32_t w) {
        Type(w, "missing.txt");
        Key(w, kKeyReturn);
        Key(w, kKeyEscape);
    });
    const unsigned long beeps = GetBeepCount();
    std::vector<FSSpec> files;
    EXPECT_FALSE(mDialog.ChooseFilesToOpen(OpenFileRequest{}, files));
    EXPECT_TRUE(user.sawDialog);
    EXPECT_TRUE(files.empty());
    EXPECT_EQ(GetBeepCount(), beeps + 1);
    EXPECT_TRUE(LWindow::GetWindowList().empty()) << "the dialog closes";
}

// Rows: folders first (Beta, docs), then files ignoring case (a.txt, Zeta.html); ".hidden" is
// not listed. A double click opens a folder or takes a file.
TEST_F(FileDialogTest, DoubleClicksOpenFoldersAndTakeFiles) {
    FileDialogUser user(mDisplay, [&](uint32_t w) {
        mDisplay->PostClick(w, RowPoint(2), 0, 2);  // docs/
        mDisplay->PostClick(w, RowPoint(2), 0, 2);  // docs/b.txt (after deep/)
    });
    std::vector<FSSpec> files;
    ASSERT_TRUE(mDialog.ChooseFilesToOpen(OpenFileRequest{}, files));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].GetPath(), Path("docs/b.txt"));

    FileDialogUser again(mDisplay, [&](uint32_t w) {
        Type(w, Path(""));
        Key(w, kKeyReturn);
        mDisplay->PostClick(w, RowPoint(4), 0, 2);
    });
    ASSERT_TRUE(mDialog.ChooseFilesToOpen(OpenFileRequest{}, files));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].GetPath(), Path("Zeta.html"));
}

TEST_F(FileDialogTest, SaveAnswersAFolderAndANameWithTheChosenFormat) {
    struct Case {
        const char* what;
        std::string typed;  // replaces the suggested name when not empty
        bool chooseThirdFormat;
        std::string folder;
        std::string name;
        UInt8 format;
    };
    const Case cases[] = {
        {"the suggested name", "", false, Path(""), "page.html", 1},
        {"a full path", Path("docs/deep/new.html"), true, Path("docs/deep"), "new.html", 2},
        {"a name", "other.txt", false, Path(""), "other.txt", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mDialog.SetStartFolder(FSSpec(mRoot.string()));
        FileDialogUser user(mDisplay, [&](uint32_t w) {
            if (c.chooseThirdFormat) mDisplay->PostClick(w, Point{321, 330});
            if (!c.typed.empty()) Type(w, c.typed);
            Key(w, kKeyReturn);
        });
        SaveFileRequest request;
        request.prompt = "Save the page as:";
        request.suggestedName = "page.html";
        request.offerFormats = true;
        request.format = 1;
        SaveFileAnswer answer;
        ASSERT_TRUE(mDialog.ChooseFileToSave(request, answer));
        EXPECT_EQ(answer.folder.GetPath(), c.folder);
        EXPECT_EQ(answer.name, c.name);
        EXPECT_EQ(answer.format, c.format);
    }
}

TEST_F(FileDialogTest, SaveIntoAFolderThatIsNotThereIsRefused) {
    FileDialogUser user(mDisplay, [&](uint32_t w) {
        Type(w, Path("nowhere/new.html"));
        Key(w, kKeyReturn);
        Key(w, kKeyEscape);
    });
    SaveFileRequest request;
    request.suggestedName = "page.html";
    SaveFileAnswer answer;
    EXPECT_FALSE(mDialog.ChooseFileToSave(request, answer));
    EXPECT_TRUE(user.sawDialog);
    EXPECT_FALSE(fs::exists(mRoot / "nowhere"));
}

TEST_F(FileDialogTest, ChooseFolderTakesTheFolderShownOrATypedOne) {
    FileDialogUser user(mDisplay, [&](uint32_t w) { Key(w, kKeyReturn); });
    FSSpec folder;
    ASSERT_TRUE(mDialog.ChooseFolder("Where?", folder));
    EXPECT_EQ(folder.GetPath(), Path(""));

    FileDialogUser typed(mDisplay, [&](uint32_t w) {
        Type(w, Path("Beta"));
        Key(w, kKeyReturn);
    });
    ASSERT_TRUE(mDialog.ChooseFolder("Where?", folder));
    EXPECT_EQ(folder.GetPath(), Path("Beta"));
}

}  // namespace
