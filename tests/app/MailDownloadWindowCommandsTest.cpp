// Menu commands of the running program against a web server on loopback: File > New Message
// and Send Page by Mail (the program's mail window, or the desktop's mail program), File >
// Download Address and the command that downloads an address it is given, and Window >
// Minimize and Minimize All Windows.

#include "browser/dialogs/Dialog.h"
#include "browser/mail/CEmailWindow.h"
#include "net/load/GlobalDownloadManager.h"
#include "platform/display/HeadlessDisplay.h"
#include "net/dlm/DLItem.h"
#include "platform/services/FileSystemServices.h"
#include "platform/services/Launch.h"
#include "tests/app/AppWiring.h"

namespace {

// The desktop's opener, recorded instead of started.
class RecordingLauncher final : public ProgramLauncher {
public:
    // The launcher is replaced for as long as this object lives, so a test declares one as a local
    // before it runs the program. The destructor sets null again, or the program would keep a
    // pointer to a dead local.
    RecordingLauncher() { SetProgramLauncher(this); }
    ~RecordingLauncher() override { SetProgramLauncher(nullptr); }
    // Reports success without starting a program, so the caller carries on as if one had opened.
    // Calls are kept in order, and the test tells them apart by that order.
    OSErr Launch(const std::vector<std::string>& inArguments) override {
        launched.push_back(inArguments);
        return noErr;
    }
    std::vector<std::vector<std::string>> launched;
};

// Returns the first mail window in the window list, or null when there is none. With two open, a
// caller cannot choose which one it gets.
CEmailWindow* FindMailWindow() {
    for (LWindow* window : LWindow::GetWindowList())
        if (auto* mail = dynamic_cast<CEmailWindow*>(window)) return mail;
    return nullptr;
}

// Asks the command's own row in the table whether it is enabled. A command without a row or
// without a status rule fails the test but does not stop it: the caller goes on with a default
// status.
AppCommandStatus StatusOf(CommandT inCommand) {
    const AppCommandRow* row = FindAppCommand(inCommand);
    if (row == nullptr || row->status == nullptr) {
        ADD_FAILURE() << "no status rule for " << inCommand;
        return {};
    }
    return row->status(inCommand);
}

class MailDownloadWindowCommandsTest : public AppWiringTest {
protected:
    void SetUp() override {
        AppWiringTest::SetUp();
        // A path that starts with /file.txt gets plain text to download. Any other path gets the
        // same titled page, so tests may add queries or other names to the address and still wait
        // for "Birds & bees".
        mServer = std::make_unique<PageServer>([](const std::string& request) {
            if (request.starts_with("GET /file.txt")) return PageServer::Answer(200, "some text", "", "text/plain");
            return PageServer::Answer(200, "<html><head><title>Birds & bees</title></head><body>x</body></html>");
        });
        mBase = "http://127.0.0.1:" + std::to_string(mServer->Port());
        Keep(Preferences::sProtocolMAILTO);
    }
    void TearDown() override {
        // The download rows belong to the program, not to this fixture. They must go here, because
        // the download test counts rows from the first and starts the second by its number.
        GlobalDownloadManager::RemoveAll();
        AppWiringTest::TearDown();
    }

    std::unique_ptr<PageServer> mServer;
    std::string mBase;
};

TEST_F(MailDownloadWindowCommandsTest, NewMessageAndSendPageOpenTheMailWindowFilledFromThePage) {
    Preferences::sProtocolMAILTO = 1;  // the program sends mail itself
    const std::string page = mBase + "/page?a=1&b=2";
    // The "unset" values make an empty field provable: had no mail window opened, the checks for
    // "" below would fail instead of passing by accident.
    std::string newTo = "unset", newBody = "unset", sentSubject, sentBody;
    bool sendEnabled = false;
    bool done = false;
    RunProgram(
        page, [](LWindow&) {},
        [&] {
            // This step is called again until it returns true. Before the page has loaded it
            // returns false and waits; after the work is done it returns true without sending the
            // commands twice.
            if (!Loaded(FrontPage(), "Birds & bees") || done) return done;
            done = true;
            EXPECT_TRUE(StatusOf(cmd_AppNewMessage).enabled);
            LCommander::GetTopCommander()->ProcessCommand(cmd_AppNewMessage, nullptr);
            if (CEmailWindow* mail = FindMailWindow()) {
                newTo = WindowTools::GetText(mail, CEmailWindow::kToField);
                newBody = WindowTools::GetText(mail, CEmailWindow::kBodyField);
                // Closed before Send Page runs, since the next lookup takes the first mail window
                // it meets and must not find this empty message.
                mail->DoClose();
            }
            sendEnabled = StatusOf(cmd_AppSendPage).enabled;
            LCommander::GetTopCommander()->ProcessCommand(cmd_AppSendPage, nullptr);
            if (CEmailWindow* mail = FindMailWindow()) {
                sentSubject = WindowTools::GetText(mail, CEmailWindow::kSubjectField);
                sentBody = WindowTools::GetText(mail, CEmailWindow::kBodyField);
            }
            return true;
        });
    EXPECT_EQ(newTo, "");
    EXPECT_EQ(newBody, "");
    EXPECT_TRUE(sendEnabled);
    EXPECT_EQ(sentSubject, "Birds & bees");
    // Just the start of the body is compared, so text after the address does not matter.
    EXPECT_TRUE(sentBody.starts_with(page)) << sentBody;  // the address as it is, in the body
}

TEST_F(MailDownloadWindowCommandsTest, WithoutMailOfItsOwnThePageGoesToTheDesktopsMailProgram) {
    Preferences::sProtocolMAILTO = 0;
    RecordingLauncher launcher;
    const std::string page = mBase + "/page?a=1&b=\"2\"";
    RunProgram(
        page, [](LWindow&) {},
        [&] {
            // The recorded launches serve as the done flag: nothing launched and no page yet gives
            // false, and once a launch is recorded the step gives true and sends nothing more.
            if (!Loaded(FrontPage(), "Birds & bees") || !launcher.launched.empty()) return !launcher.launched.empty();
            // Send Page goes first and New Message second; the checks below rely on this as
            // launched[0] and launched[1].
            LCommander::GetTopCommander()->ProcessCommand(cmd_AppSendPage, nullptr);
            LCommander::GetTopCommander()->ProcessCommand(cmd_AppNewMessage, nullptr);
            return true;
        });
    EXPECT_EQ(FindMailWindow(), nullptr);
    // Stops the test here if the count is wrong, as the lines below index both entries. In the
    // page's query ? becomes %3F, = becomes %3D, & becomes %26 and each quote %22, while the colon
    // and slashes of the address stay as they are.
    ASSERT_EQ(launcher.launched.size(), 2u);
    // The page's own delimiters and quotes are escaped, so the body is one value.
    EXPECT_EQ(launcher.launched[0].back(), "mailto:?body=" + mBase + "/page%3Fa%3D1%26b%3D%222%22");
    EXPECT_EQ(launcher.launched[1].back(), "mailto:");
}

TEST_F(MailDownloadWindowCommandsTest, DownloadAddressAddsARowForTheFrontPageOrTheAddressGiven) {
    const std::string page = mBase + "/page";
    const std::string file = mBase + "/file.txt";
    std::vector<std::string> rows;
    int downloadDialogs = 0;
    std::string savedPath, origin;
    // Starting values that no finished run leaves behind: -2 means the download was never looked
    // at, -1 that row 2 was missing. A failed check then shows how far the run came.
    OSErr originErr = -1;
    int lastStatus = -2;
    RunProgram(
        page,
        [&](LWindow& dialog) {
            // Return answers whatever dialog comes up, but just the download properties dialog is
            // counted. That count also tells the step below that the commands have been sent.
            if (dialog.GetPaneID() == kDLPropertiesDialog) ++downloadDialogs;
            mDisplay->PostKey(dialog.GetDisplayWindow(), kKeyReturn);
        },
        [&] {
            if (!Loaded(FrontPage(), "Birds & bees")) return false;
            // The first pass after loading sends the commands and returns false; later passes come
            // in here and poll row 2 until its status is done.
            if (downloadDialogs > 0) {
                // Then the address given is saved, with where it came from.
                DLItem* item = GlobalDownloadManager::GetItem(2);
                lastStatus = item != nullptr ? item->statusCode : -1;
                if (item == nullptr || item->statusCode != kDLStatusDone) return false;
                // The path and the origin attribute are read once, when the finished file is first
                // seen.
                if (savedPath.empty()) {
                    const FSSpec saved = GlobalDownloadManager::GetFileSpec(item);
                    savedPath = saved.GetPath();
                    originErr = GetNamedAttribute(saved, "user.xdg.origin.url", origin);
                }
                return true;
            }
            EXPECT_TRUE(StatusOf(cmd_AppDownloadAddress).enabled);
            EXPECT_EQ(FindAppCommand(cmd_AppDownloadURLText)->status, nullptr);  // only code sends it
            LCommander::GetTopCommander()->ProcessCommand(cmd_AppDownloadAddress, nullptr);
            // The command takes its address as an untyped pointer to text, hence the cast. The
            // string is a local of the test and outlives the run.
            LCommander::GetTopCommander()->ProcessCommand(cmd_AppDownloadURLText, const_cast<char*>(file.c_str()));
            LCommander::GetTopCommander()->ProcessCommand(cmd_AppDownloadURLText, nullptr);  // nothing to take
            // Rows are numbered from 1, and their addresses are noted before any download starts.
            for (SInt16 row = 1; row <= GlobalDownloadManager::Count(); ++row)
                rows.emplace_back(GlobalDownloadManager::GetURL(GlobalDownloadManager::GetItem(row)));
            // The rows wait for the user: the second is started as the download list's Start does.
            GlobalDownloadManager::Start(SInt16(2), false);
            return false;
        });
    EXPECT_EQ(downloadDialogs, 2);
    // Three commands but two rows, in the order sent: the one without an address added nothing.
    EXPECT_EQ(rows, (std::vector<std::string>{page, file}));
    EXPECT_EQ(lastStatus, kDLStatusDone);
    std::ifstream saved(savedPath);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), "some text") << savedPath;
    // Comes after the checks of the rows and the saved text, so those still count where attributes
    // cannot be read.
    if (originErr != noErr) GTEST_SKIP() << "the file system keeps no attributes";
    EXPECT_EQ(origin, file);
}

TEST_F(MailDownloadWindowCommandsTest, MinimizeTakesTheFrontWindowOrEveryWindowToTheTaskBar) {
    bool checked = false;
    RunProgram(
        mBase + "/page", [](LWindow&) {},
        [&] {
            if (!Loaded(FrontPage(), "Birds & bees") || checked) return checked;
            BrowserWindow* first = BrowserWindow::GetTopBrowser();
            // The first window is noted before this one opens, because the top browser may be
            // another afterwards.
            BrowserWindow* second = BrowserWindow::Open(CURL((mBase + "/second").c_str()), true);
            if (second == nullptr || first == second) {
                ADD_FAILURE() << "no second window";
                return true;
            }
            // Minimize acts on the window in front, so the second is put there explicitly.
            second->Select();
            // Asks the display rather than the program, so the checks see what really became of
            // each window.
            const auto minimized = [&](LWindow* w) { return mDisplay->IsWindowMinimized(w->GetDisplayWindow()); };
            EXPECT_TRUE(StatusOf(cmd_AppMinimizeWindow).enabled);
            LCommander::GetTopCommander()->ProcessCommand(cmd_AppMinimizeWindow, nullptr);
            EXPECT_TRUE(minimized(second));
            EXPECT_FALSE(minimized(first));
            EXPECT_EQ(LWindow::GetFrontWindow(), first);  // the next window came to the front
            EXPECT_TRUE(StatusOf(cmd_AppMinimizeAllWindows).enabled);
            LCommander::GetTopCommander()->ProcessCommand(cmd_AppMinimizeAllWindows, nullptr);
            EXPECT_TRUE(minimized(first));
            EXPECT_TRUE(minimized(second));
            EXPECT_FALSE(StatusOf(cmd_AppMinimizeWindow).enabled);  // nothing left to minimise
            EXPECT_FALSE(StatusOf(cmd_AppMinimizeAllWindows).enabled);
            second->Select();  // choosing a window brings it back
            EXPECT_FALSE(minimized(second));
            EXPECT_TRUE(StatusOf(cmd_AppMinimizeWindow).enabled);
            checked = true;
            return true;
        });
    // Set at the very end of the step, so a page that never loaded or a missing second window
    // fails here too.
    EXPECT_TRUE(checked);
}

}  // namespace
