// Local fetches end to end through the scheduler: files, folder listings, data:, about:,
// script URLs and the built-in error pages.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <filesystem>
#include <string_view>
#include <vector>

#include "document/controller/InternalHTML.h"
#include "foundation/DateTools.h"
#include "net/url/CURL.h"
#include "platform/files/ProfileFolders.h"
#include "platform/framework/LCommander.h"
#include "platform/framework/LStream.h"
#include "platform/toolbox/Resources.h"
#include "tests/net/LoadTestSupport.h"
#include "tests/net/NetTestSupport.h"
#include "tests/support/TimeZone.h"

namespace {

// Runs each address through the real scheduler while the services underneath come from LoadTest's
// fakes. TearDown waits for the requests to go before any member is destroyed, so mFolder still
// exists while a load reads from it.
class LocalFetchTest : public LoadTest {
protected:
    // Each call needs a fresh listener: gone is never reset, so a used one would end the wait at
    // once with the messages of the earlier load. The listener must also stay alive until the load
    // is over. A failed ASSERT leaves only this helper, and the calling test goes on with its own
    // checks.
    void Fetch(const std::string& inURL, RecordingListener& ioListener, const char* inReferer = nullptr,
               bool inInline = false) {
        ASSERT_TRUE(GlobalDownloadManager::Add(inURL.c_str(), inReferer, &ioListener, nullptr, 0, inInline));
        ASSERT_TRUE(PumpUntil([&] { return ioListener.gone; }));
    }
    static std::string FileURL(const std::string& inPath) { return "file://localhost" + inPath; }
    // Copies the resource, since the view does not own its characters. A resource that cannot be
    // found marks the test as failed, so an empty result never passes quietly for an empty page.
    static std::string Text(SInt16 inID) {
        std::string_view text;
        EXPECT_TRUE(GetTextResource(inID, text));
        return std::string(text);
    }
    // Compares whole entries, not prefixes: "75009 text/html" does not match "75009
    // text/html;charset=UTF-16".
    static bool Has(const RecordingListener& inListener, const std::string& inMessage) {
        return std::find(inListener.messages.begin(), inListener.messages.end(), inMessage) !=
               inListener.messages.end();
    }

    TempFolder mFolder;
};

// Sets the access and modification times to whole seconds. A folder must be stamped after its
// contents are made, because adding an entry gives it a new modification time.
void SetModified(const std::string& inPath, time_t inWhen) {
    const struct timeval times[2] = {{inWhen, 0}, {inWhen, 0}};
    ASSERT_EQ(utimes(inPath.c_str(), times), 0);
}

// The blanks after a listed name: name and size text fill 50 characters.
std::string Pad(std::string_view inName, std::string_view inSize) {
    // The name is counted in its plain form, not with its HTML entities: "a&b<i>.txt" has 10
    // characters and "5 Bytes,   " has 11, which leaves 29 blanks. Name and size must stay within
    // 50 together, since the difference is unsigned and would wrap to a huge count.
    return std::string(50 - inName.size() - inSize.size(), ' ');
}

}  // namespace

TEST_F(LocalFetchTest, FileIsDeliveredWithItsType) {
    const std::string path = mFolder.Make("page.html", "<p>local</p>");
    RecordingListener listener;
    Fetch(FileURL(path), listener);
    // The listener joins the data blocks, so the check does not depend on how the read was split.
    EXPECT_EQ(listener.body, "<p>local</p>");
    EXPECT_TRUE(Has(listener, "75009 text/html"));
    EXPECT_TRUE(Has(listener, "75003"));
    EXPECT_EQ(listener.messages.back(), "75001 200");
}

// The reader gets text resource 132 as the body, yet the status stays 404 both in its own message
// and in the last one, so an error page is not mistaken for a successful load.
TEST_F(LocalFetchTest, MissingFileGetsTheFileErrorPage) {
    RecordingListener listener;
    Fetch(FileURL(mFolder.Path() + "/nothing-here.html"), listener);
    EXPECT_EQ(listener.body, Text(132));
    EXPECT_TRUE(Has(listener, "75019 404"));
    EXPECT_EQ(listener.messages.back(), "75001 404");
}

// The status text of the read gives way to its outcome before the final status, however it ends.
TEST_F(LocalFetchTest, TheReadingStatusEndsWithTheRead) {
    const std::string reading = "Reading the local file\u2026";
    // The texts are compared as a complete list, so an extra status text between the two would
    // fail as well as a missing one.
    struct Case {
        std::string path;
        std::vector<std::string> texts;
    } cases[] = {
        {mFolder.Make("page.html", "<p>local</p>"), {reading, "Loaded \u201Cpage.html\u201D"}},
        {mFolder.Path() + "/nothing-here.html", {reading, "Failed to load \u201Cnothing-here.html\u201D"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        RecordingListener listener;
        Fetch(FileURL(c.path), listener);
        EXPECT_EQ(listener.statusTexts, c.texts);
        // Finds the first final-status entry. Its index is the number of messages recorded before
        // it, the same measure that statusTextsAt keeps for each text. If the status is at index
        // 9, the last text may have come after at most 9 messages.
        const auto status = std::find_if(listener.messages.begin(), listener.messages.end(),
                                         [](const std::string& m) { return m.starts_with("75001"); });
        // back() on an empty vector is undefined, so the test stops here when no text was heard.
        ASSERT_FALSE(listener.statusTextsAt.empty());
        EXPECT_LE(listener.statusTextsAt.back(), size_t(status - listener.messages.begin()));
    }
}

TEST_F(LocalFetchTest, RemotePagesCannotReachLocalFiles) {
    const std::string path = mFolder.Make("secret.txt", "do not read");
    RecordingListener page;
    Fetch(FileURL(path), page, "http://evil.test/page.html");
    // The refusal shows the same page as a missing file does.
    EXPECT_EQ(page.body, Text(132));
    RecordingListener image;  // an inline request only fails
    Fetch(FileURL(path), image, "https://evil.test/", true);
    EXPECT_EQ(image.body, "");
    EXPECT_TRUE(Has(image, "75006 0"));
    RecordingListener local;  // a local page may
    // No index.html is made in the folder: the address of the referring page is enough to allow
    // the read.
    Fetch(FileURL(path), local, FileURL(mFolder.Path() + "/index.html").c_str());
    EXPECT_EQ(local.body, "do not read");
}

// Compares the whole listing, so a wrong order, a missing escape or a stray row all show up. The
// names hold characters that are special in HTML text, in attribute values or in addresses, and
// the hidden file must not appear.
TEST_F(LocalFetchTest, FolderListingEscapesNamesAndLinks) {
    // Set before any date is formed, so that the listing and the expected text use the same zone.
    StTimeZone utc("UTC");
    mFolder.Make("folder/a&b<i>.txt", "12345");
    mFolder.Make("folder/\"q'.html", "");
    mFolder.Make("folder/.hidden", "x");
    mFolder.Make("folder/sub/inner", "x");
    const std::string folder = mFolder.Path() + "/folder";
    SetModified(folder + "/a&b<i>.txt", 1700000000);  // 2023-11-14 22:13:20 UTC
    SetModified(folder + "/\"q'.html", 1700000000);
    // Comes after sub/inner was made, which would otherwise have moved the folder's time to the
    // present.
    SetModified(folder + "/sub", 1700000000);
    // Lets the fake services answer with the real listing code, so its markup is checked after a
    // full trip through the scheduler.
    mServices.folderPage = [](CURL& url) { return InternalHTML::Folder(url); };
    RecordingListener listener;
    Fetch(FileURL(folder + "/"), listener);

    const std::string url = FileURL(folder + "/");
    std::string heading = "file://";
    size_t start = 7;
    for (size_t at = url.find('/', start); at != std::string::npos; at = url.find('/', at + 1)) {
        const std::string segment = url.substr(start, at - start);
        // A slash with none after it closes the listed folder itself, which is the only segment
        // without a link.
        heading += url.find('/', at + 1) == std::string::npos
                       ? segment + "/"
                       : "<A HREF=\"" + url.substr(0, at + 1) + "\">" + segment + "</A>/";
        start = at + 1;
    }
    // A Pascal string: byte 0 holds the length and the text starts at byte 1, without a closing
    // zero to rely on.
    Str255 date;
    DateTimeString(Unix2MacDate(1700000000), date, true);
    std::string when(reinterpret_cast<const char*>(date + 1), date[0]);
    // Drops everything from the last colon, since the listing shows no seconds: a time ending in
    // 22:13:20 would end in 22:13.
    when.erase(when.rfind(':'));
    // The parent link comes first, then the names in the order quote, a, s. Links carry percent
    // escapes and visible names carry entities, so the ampersand is %26 in one and &amp; in the
    // other. Lines end in a carriage return alone, and the folder shows a dash for its size.
    const std::string expected =
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\" "
        "\"http://www.w3.org/TR/REC-html40/loose.dtd\">\r"
        "<!--Tolm-->\r<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">\r"
        "<TITLE>" +
        url + "</TITLE>\r<BASE HREF=\"" + url + "\">\r<H3>" + heading +
        "</H3>\r<HR>\r<PRE>\r"
        "<A HREF=\"..\"><IMG BORDER=0 SRC=\"internal-icon-folder\" HSPACE=5 VSPACE=2 ALIGN=MIDDLE>..</A>\r"
        "<A HREF=\"%22q%27.html\"><IMG BORDER=0 SRC=\"internal-icon-html\" HSPACE=5 VSPACE=2 ALIGN=MIDDLE>"
        "&quot;q&#39;.html</A>" +
        Pad("\"q'.html", "0 Bytes,   ") + "0 Bytes,   " + when +
        "\r"
        "<A HREF=\"a%26b%3Ci%3E.txt\"><IMG BORDER=0 SRC=\"internal-icon-text\" HSPACE=5 VSPACE=2 ALIGN=MIDDLE>"
        "a&amp;b&lt;i&gt;.txt</A>" +
        Pad("a&b<i>.txt", "5 Bytes,   ") + "5 Bytes,   " + when +
        "\r"
        "<A HREF=\"sub\"><IMG BORDER=0 SRC=\"internal-icon-folder\" HSPACE=5 VSPACE=2 ALIGN=MIDDLE>sub</A>" +
        Pad("sub", "-          ") + "-          " + when +
        "\r"
        "</PRE>\r<HR>\r";
    EXPECT_EQ(listener.body, expected);
    EXPECT_TRUE(Has(listener, "75009 text/html"));
}

TEST_F(LocalFetchTest, DataURLsDecodeStrictly) {
    struct Case {
        const char* url;
        // The body of a failing case is not compared, because the load then delivers an error
        // page.
        const char* type;  // null: the load fails with the error page
        std::string body;
    };
    // Without a type the data counts as text/html. In the third case %62 is the letter b, so the
    // Base64 text becomes SGVsbG8= before it is decoded to Hello. With ;binary the escape %41
    // stays as three characters. An empty Base64 part is a valid, empty document, while an address
    // without a comma fails.
    const Case cases[] = {
        {"data:,A%20B", "text/html", "A B"},
        {"data:text/plain;base64,SGVsbG8=", "text/plain", "Hello"},
        {"data:text/plain;base64,SGVs%62G8=", "text/plain", "Hello"},  // escapes decoded first
        {"data:text/plain;base64,SGVsbG8", "text/plain", "Hello"},     // unpadded end
        {"data:text/plain;binary,%41", "text/plain", "%41"},
        {"data:text/plain;charset=utf-8,x", "text/plain;charset=utf-8", "x"},
        {"data:text/plain;base64,SGV!bG8=", nullptr, ""},
        {"data:text/plain;base64,SGVsbG8=QQ==", nullptr, ""},  // data after the padding
        {"data:text/plain;base64,S", nullptr, ""},
        {"data:text/plain;base64,SGVs%00bG8=", nullptr, ""},  // a zero byte is no Base64
        {"data:text/plain;base64,SGVs bG8=", "text/plain", "Hello"},  // white space between groups
        {"data:text/plain;base64,", "text/plain", ""},
        {"data:no-comma", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        RecordingListener listener;
        Fetch(c.url, listener);
        if (c.type != nullptr) {
            EXPECT_EQ(listener.body, c.body);
            EXPECT_TRUE(Has(listener, std::string("75009 ") + c.type));
            EXPECT_EQ(listener.messages.back(), "75001 200");
        } else {
            // Looks only for a heading, which the empty body of a silent failure would not have.
            EXPECT_NE(listener.body.find("<h2>"), std::string::npos);
            EXPECT_NE(listener.messages.back(), "75001 200");
        }
    }
}

TEST_F(LocalFetchTest, AboutPagesMatchByPrefix) {
    // Numbers are the text resources expected as the body. Anything that begins with blank gets
    // 131, even with more letters behind it, and an unknown or empty name falls back to 128. The
    // fallback still ends with status 200, unlike a missing file.
    const std::pair<const char*, SInt16> cases[] = {
        {"about:blank", 131},   {"about:Blank", 131},   {"about:blankety", 131}, {"about:", 128},
        {"about:nothing", 128}, {"about:authors", 130}, {"about:logo", 128},  // no picture page: the default one
        {"about:expired", 42},
    };
    for (const auto& [url, text] : cases) {
        SCOPED_TRACE(url);
        RecordingListener listener;
        Fetch(url, listener);
        EXPECT_EQ(listener.body, Text(text));
        EXPECT_EQ(listener.messages.back(), "75001 200");
    }
}

// The top of the command chain, as the application is: it keeps the commands it is given.
class HelpCommandRecorder : public LCommander {
public:
    // Registers itself when built, so it must stay alive while links that may send commands are
    // fetched.
    HelpCommandRecorder() { SetTopCommander(this); }
    bool ObeyCommand(CommandT inCommand, void*) override {
        commands.push_back(inCommand);
        // Reports the command as handled.
        return true;
    }
    std::vector<CommandT> commands;
};

// Covers both uses of help addresses: names that pick a page of the book, and open= links that
// send a command. The second kind depends on the referring page, so that a web page cannot drive
// the program.
TEST_F(LocalFetchTest, HelpAddressesOpenTheBookBesideTheProgramAndOnlyLocalPagesRunItsCommands) {
    mFolder.Make("builtin-pages/index.html", "<title>Start</title>");
    mFolder.Make("builtin-pages/menus.html", "<title>Menus</title>");
    // Lies one level above the book, exactly where "help:../menus" would lead if parent folders
    // were followed.
    mFolder.Make("menus.html", "<title>Not in the book</title>");
    const FSSpec program(mFolder.Path());
    SetApplicationFolder(&program);
    // Clears the application folder on every way out of the test, including a failed ASSERT. It is
    // declared after program and mFolder, so it runs before either is destroyed.
    struct Restore {
        ~Restore() { SetApplicationFolder(nullptr); }
    } restore;

    // The part after # does not take part in choosing the page, so menus#view still finds
    // menus.html.
    const struct {
        const char* url;
        const char* body;
    } pages[] = {
        {"help:introduction", "<title>Start</title>"},  // no page of that name: the start
        {"help:menus", "<title>Menus</title>"},
        {"help:MENUS", "<title>Start</title>"},     // names are the files', in lower case
        {"help:../menus", "<title>Start</title>"},  // never outside the book
        {"help:menus#view", "<title>Menus</title>"},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.url);
        RecordingListener listener;
        Fetch(page.url, listener);
        EXPECT_EQ(listener.body, page.body);
    }

    // Built before the first link is fetched, so that it is the top of the chain when a command
    // arrives.
    HelpCommandRecorder top;
    const std::string helpPage = FileURL(mFolder.Path() + "/builtin-pages/index.html");
    // An empty list means the command must not arrive. The same History link works from a local
    // page and fails from two web addresses, one of them on the loopback host: being on this
    // machine does not make an http page local.
    const struct {
        const char* url;
        const char* referer;
        std::vector<CommandT> commands;
    } links[] = {
        {"help:open=cmd://History", helpPage.c_str(), {3002}},
        {"help:open=cmd://bookmarks", nullptr, {4001}},  // typed in the location field
        {"help:open=cmd://History", "http://127.0.0.1:8080/page.html", {}},
        {"help:open=cmd://History", "https://evil.test/", {}},
        {"help:open=cmd://Quit", helpPage.c_str(), {}},  // only the listed commands
        {"help:open=History", helpPage.c_str(), {}},
    };
    for (const auto& link : links) {
        SCOPED_TRACE(std::string(link.url) + " from " + (link.referer ? link.referer : "nothing"));
        // One recorder serves all the links, so the commands of the previous case must go first.
        top.commands.clear();
        RecordingListener listener;
        Fetch(link.url, listener, link.referer);
        EXPECT_EQ(top.commands, link.commands);
        // Holds for accepted and refused links alike: neither delivers a page.
        EXPECT_EQ(listener.body, "");
    }

    // Without the book: the page that says so.
    std::filesystem::remove_all(mFolder.Path() + "/builtin-pages");
    // The application folder is still set here, so the missing book alone leads to this page.
    RecordingListener missing;
    Fetch("help:introduction", missing);
    EXPECT_EQ(missing.body, Text(135));
}

TEST_F(LocalFetchTest, ScriptURLsDeliverTheirResultAsUTF16) {
    // This listener has no document to offer when asked, so the load ends with 404 and the script
    // is not run at all.
    RecordingListener noDocument;
    Fetch("javascript:1", noDocument, nullptr, true);
    EXPECT_EQ(noDocument.body, "");
    EXPECT_EQ(noDocument.messages.back(), "75001 404");
    EXPECT_TRUE(mServices.scriptURLs.empty());

    // Only its address is used, as a document pointer that is not null.
    int document = 0;
    // Keyed by the script after its escapes are decoded: %3Cb%3E in the address arrives as the b
    // tag. The services receive it under the js: scheme although the address says javascript:.
    mServices.scriptResults["'<b>'+x"] = u"<b>hi</b>";
    RecordingListener result;
    result.document = &document;
    Fetch("javascript:'%3Cb%3E'+x", result, nullptr, true);
    EXPECT_EQ(mServices.scriptURLs, std::vector<std::string>{"js:'<b>'+x"});
    EXPECT_TRUE(Has(result, "75009 text/html;charset=UTF-16"));
    const std::u16string expected = u"<b>hi</b>";
    // Compares raw bytes in the machine's own byte order: 9 UTF-16 units make 18 bytes, with no
    // byte order mark in front.
    EXPECT_EQ(result.body, std::string(reinterpret_cast<const char*>(expected.data()), expected.size() * 2));

    RecordingListener nothing;
    nothing.document = &document;
    Fetch("zeph:void(0)", nothing, nullptr, true);
    // A script without a result delivers neither a type nor data and ends with 404. The full trace
    // pins the order of the messages; those that the listener leaves out of it, such as rates and
    // status texts, cannot disturb the comparison.
    EXPECT_EQ(nothing.Trace(), "75035, 75044, 75045, 75000, 75024, 75046, 75006 0, 75001 404");
}

TEST_F(LocalFetchTest, ErrorPagesEscapeWhatTheyQuote) {
    FetchStep page;
    page.kind = FetchStep::kErrorPage;
    page.status = 503;
    // Would close the preformatted block and start a script if the page quoted it unescaped.
    page.text = "</pre><script>alert(1)</script>";
    mServices.scripts["http://a.test/e"] = {page};
    RecordingListener listener;
    Fetch("http://a.test/e", listener);
    // Searches the whole page, while the next check makes sure the text was escaped rather than
    // dropped.
    EXPECT_EQ(listener.body.find("<script>"), std::string::npos);
    EXPECT_NE(listener.body.find("&lt;/pre&gt;&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(listener.body.find("503"), std::string::npos);

    FetchStep net;
    net.kind = FetchStep::kNetErrorPage;
    net.code = -3170;
    net.status = 1;  // host not found
    // Carries single quotes as well, which must come out as &#39; so that the text cannot end an
    // attribute.
    net.text = "<img src=x onerror='alert(1)'>";
    mServices.scripts["http://a.test/n"] = {net};
    RecordingListener netListener;
    Fetch("http://a.test/n", netListener);
    EXPECT_EQ(netListener.body.find("<img src=x"), std::string::npos);
    EXPECT_NE(netListener.body.find("&lt;img src=x onerror=&#39;alert(1)&#39;&gt;"), std::string::npos);
    EXPECT_NE(netListener.body.find("-3170"), std::string::npos);
}

TEST_F(LocalFetchTest, ContentTypesAreCorrectedByTheFileName) {
    struct Case {
        const char* url;
        const char* type;
        const char* expected;
    };
    // The extension overrides a text/plain that a server sends for zip or php, but txt keeps it.
    // An empty type without an extension becomes text/html, and the feed scheme turns text/xml
    // into a news feed type.
    const Case cases[] = {
        {"http://a.test/x.zip", "text/plain", "application/octet-stream"},
        {"http://a.test/x.php", "text/plain", "text/html"},
        {"http://a.test/x.txt", "text/plain", "text/plain"},
        {"http://a.test/x", "", "text/html"},
        {"feed://a.test/x", "text/xml", "application/rss+xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        FetchStep step;
        // For an ordinary step this field holds the type the server names, whereas the error steps
        // use it for their message.
        step.text = c.type;
        mServices.scripts[c.url] = {step};
        RecordingListener listener;
        Fetch(c.url, listener);
        EXPECT_TRUE(Has(listener, std::string("75009 ") + c.expected));
    }
}

// Checks have no listener, so their results are read from the list the fake services keep. Only
// the file that exists is reported with a date.
TEST_F(LocalFetchTest, BookmarkChecksOfFilesReportDateAndStatus) {
    const std::string present = FileURL(mFolder.Make("here.html", "x"));
    const std::string missing = FileURL(mFolder.Path() + "/gone.html");
    GlobalDownloadManager::StartCheck(present.c_str(), "", "", "");
    GlobalDownloadManager::StartCheck(missing.c_str(), "", "", "");
    // Two entries for each check, its start and its outcome. The comparison below also requires
    // the first check to end before the second starts.
    ASSERT_TRUE(PumpUntil([&] { return mServices.checks.size() == 4; }));
    EXPECT_EQ(mServices.checks, (std::vector<std::string>{"start " + present, present + " 200 dated",
                                                          "start " + missing, missing + " 404"}));
}

// A device or a pipe named as a file (an image of /dev/zero, say) is no file to read: the
// load ends with the file error page instead of reading for ever or waiting for a writer.
TEST_F(LocalFetchTest, DevicesAndPipesAreNotRead) {
    const std::string pipe = mFolder.Path() + "/pipe";
    // Must succeed for the test to mean anything: a path that does not exist would bring the same
    // error page and status.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& path : {std::string("/dev/zero"), pipe}) {
        SCOPED_TRACE(path);
        RecordingListener listener;
        Fetch(FileURL(path), listener);
        EXPECT_EQ(listener.body, Text(132));
        EXPECT_EQ(listener.messages.back(), "75001 404");
    }
}

// A file name a server suggests never names a parent folder, an option or a hidden file; the
// UTF-8 name goes before the plain one, and a long name is kept to the file system's limit.
TEST(ContentDisposition, SuggestedNamesAreMadeSafe) {
    struct Case {
        const char* disposition;
        std::string name;  // "" when no name is given
    };
    // With ".pdf" the first stem makes 244 characters and stays whole. The second would make 304,
    // so its stem is cut to 251, which with the extension gives 255, the most a Pascal string can
    // hold. The extension survives the cut.
    const std::string longStem(240, 'n'), longerStem(300, 'x');
    // Kept in variables because the table stores only pointers, which must stay valid through the
    // loop.
    const std::string longName = "attachment; filename=\"" + longStem + ".pdf\"";
    const std::string longerName = "attachment; filename*=UTF-8''" + longerStem + ".pdf";
    // A charset that is not supported falls back to the plain name, but a broken escape with no
    // plain name beside it gives none. Slashes become hyphens and leading dots and hyphens go, so
    // "../../etc/passwd" comes out as etc-passwd and ".." leaves nothing. A parameter that merely
    // ends in filename is not taken for it, and a semicolon inside quotes does not end the value.
    const Case cases[] = {
        {"attachment; filename*=UTF-8''%E2%82%AC%20rates.pdf", "\u20AC rates.pdf"},
        {"attachment; filename=\"fallback.pdf\"; filename*=UTF-8''r%C3%A9sum%C3%A9.pdf", "r\u00E9sum\u00E9.pdf"},
        {"attachment; filename*=utf-8'en'both.txt; filename=plain.txt", "both.txt"},
        {"attachment; filename*=iso-8859-1'en'%A3%20rates.txt", "\u00A3 rates.txt"},
        {"attachment; filename*=koi8-r''%C1%C2.txt; filename=plain.txt", "plain.txt"},
        {"attachment; filename*=UTF-8''broken%2.txt", ""},
        {"attachment; filename*=UTF-8''..%2F..%2Fetc%2Fpasswd", "etc-passwd"},
        {"attachment; filename*=UTF-8''a%00b.txt", "a_b.txt"},
        {"attachment; xfilename=evil.sh; filename=good.txt", "good.txt"},
        {"attachment; filename=\"a\\\"b;c.txt\"", "a\"b;c.txt"},
        {"attachment;filename = spaced.txt ", "spaced.txt"},
        {longName.c_str(), longStem + ".pdf"},
        {longerName.c_str(), std::string(251, 'x') + ".pdf"},
        {"attachment; filename=\"report.pdf\"", "report.pdf"},
        {"attachment; filename=\"..\"", ""},
        {"attachment; filename=\"../../etc/passwd\"", "etc-passwd"},
        {"attachment; filename=-rf", "rf"},
        {"attachment; filename=\".bashrc\"", "bashrc"},
        {"inline", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.disposition);
        // One length byte and up to 255 characters.
        unsigned char name[256];
        EXPECT_EQ(Download::CreateLegalFilename(c.disposition, name), !c.name.empty());
        // Also checked when no name is given: the length byte must then be 0, not left unset.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(name + 1), name[0]), c.name);
    }
}
