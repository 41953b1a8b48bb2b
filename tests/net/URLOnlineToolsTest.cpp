#include "net/url/CURL.h"
#include "net/url/URLOnlineTools.h"
#include "platform/files/FSSpec.h"
#include "platform/files/Files.h"
#include "platform/services/FileSystemServices.h"
#include "platform/services/Launch.h"
#include "platform/toolbox/PString.h"
#include "tests/support/TemporaryProfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string P(const unsigned char* text) { return std::string(PStringView(text)); }

class RecordingLauncher final : public ProgramLauncher {
public:
    RecordingLauncher() { SetProgramLauncher(this); }
    ~RecordingLauncher() override { SetProgramLauncher(nullptr); }
    OSErr Launch(const std::vector<std::string>& arguments) override {
        launched.push_back(arguments);
        return noErr;
    }
    std::vector<std::vector<std::string>> launched;
};

}  // namespace

TEST(URLOnlineTools, ProgressTextsNameTheURLsFile) {
    Str255 progress;
    CreateStringFileBytesPerSecond("http://host/dir/file.zip", 2048, 20480, 40960, progress);
    EXPECT_EQ(P(progress),
              "Receiving \xe2\x80\x9c"
              "file.zip\xe2\x80\x9d: 20/40 KB (2 KB/s)");
    CreateStringFileBytesPerSecond("http://host/dir/file.zip?x=1#top", 500, 5000, 8000, progress);
    EXPECT_EQ(P(progress),
              "Receiving \xe2\x80\x9c"
              "file.zip\xe2\x80\x9d: 5000/8000 bytes (500 bytes/s)");
    CreateStringFileBytesPerSecond(nullptr, -1, 0, 0, progress);
    EXPECT_EQ(P(progress), "Receiving data: (stalled)");
    CreateStringFileBytesPerSecond("http://host/", 0, 10, 0, progress);
    EXPECT_EQ(P(progress), "Receiving \xe2\x80\x9c/\xe2\x80\x9d: 10 bytes");
}

// A URL value goes out as its text; only a mailto: URL's POST data becomes the mail's body.
TEST(URLOnlineTools, OpeningAURLValue) {
    TemporaryProfile profile;
    RecordingLauncher launcher;
    CURL mail("mailto:a@b.c");
    mail.SetPost("x=1", 3);
    ASSERT_TRUE(IConfigOpenURL(mail, false));
    CURL news("news:comp.lang.c");
    news.SetPost("ignored", 7);
    ASSERT_TRUE(IConfigOpenURL(news, false));
    CURL script("javascript:alert(1)");
    EXPECT_FALSE(IConfigOpenURL(script, false));
    ASSERT_EQ(launcher.launched.size(), 2u);
    EXPECT_EQ(launcher.launched[0], (std::vector<std::string>{"xdg-email", "mailto:a@b.c?body=x%3D1"}));
    EXPECT_EQ(launcher.launched[1], (std::vector<std::string>{"xdg-open", "news:comp.lang.c"}));
}

// A saved file's origin keeps no user name or password, wherever the authority ends: a "#"
// before the "@" is part of the password, as the parser reads it.
TEST(URLOnlineTools, AFilesOriginIsKeptWithoutCredentials) {
    TemporaryProfile profile;
    const FSSpec file(profile.GetPath() + "/d.txt");
    ASSERT_EQ(WriteFileAtomically(file, "x"), noErr);
    const struct {
        const char* url;
        const char* origin;
    } cases[] = {
        {"https://user:secret@example.org/d.txt", "https://example.org/d.txt"},
        {"https://user:se#cret@example.org/d.txt", "https://example.org/d.txt"},
        {"ftp://host/a@b", "ftp://host/a@b"},
        {"http://host/d.txt#x@y", "http://host/d.txt#x@y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        SetURLasComment(file, c.url);
        std::string origin;
        if (GetNamedAttribute(file, "user.xdg.origin.url", origin) != noErr)
            GTEST_SKIP() << "the file system keeps no attributes";
        EXPECT_EQ(origin, c.origin);
    }
}
