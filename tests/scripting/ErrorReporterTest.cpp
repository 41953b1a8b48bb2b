// The page view's error report: documents and their messages kept as copies, the caps of the
// settings with the row that counts what was not kept, the texts of the rows for each source,
// and the window the report owns.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "document/tree/parser/ElementList.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "foundation/settings/Preferences.h"
#include "scripting/diagnostics/ErrorReporter.h"

namespace error_reporter_test {

// The page view's side: one document (id 7) with the HTML vocabulary.
class VocabularyHost : public ErrorReporterHost {
public:
    ElementList* GetElementList(long documentID) override { return documentID == 7 ? &mVocabulary : nullptr; }

private:
    ElementList mVocabulary{1};
};

// A window that logs what the report asks of it, and its deletion.
class LoggingWindow : public ErrorReporterWindow {
public:
    explicit LoggingWindow(std::vector<std::string>& log) : mLog(log) {}
    ~LoggingWindow() override { mLog.push_back("deleted"); }
    void SetErrorReporter(ErrorReporter* reporter) override { mLog.push_back(reporter ? "bound" : "unbound"); }
    void Update() override { mLog.push_back("update"); }
    void BringToFront() override { mLog.push_back("front"); }

private:
    std::vector<std::string>& mLog;
};

std::vector<std::string>* sWindowLog = nullptr;
ErrorReporterWindow* MakeLoggingWindow(ErrorReporter&) { return new LoggingWindow(*sWindowLog); }

class ErrorReporterTest : public ::testing::Test {
protected:
    void SetUp() override {
        mSaved = {Preferences::sMaxErrors, Preferences::sMaxWarnings, Preferences::sMaxHints};
        sWindowLog = &mLog;
    }
    void TearDown() override {
        Preferences::sMaxErrors = mSaved[0];
        Preferences::sMaxWarnings = mSaved[1];
        Preferences::sMaxHints = mSaved[2];
        ErrorReporter::sWindowFactory = nullptr;
        sWindowLog = nullptr;
    }

    static std::string Row(const ErrorReporter& reporter, long id, int32_t row, unsigned char* kind = nullptr) {
        std::string text;
        unsigned char k = 0;
        EXPECT_TRUE(reporter.GetError(id, row, text, k)) << "row " << row;
        if (kind) *kind = k;
        return text;
    }

    VocabularyHost mHost;
    std::vector<std::string> mLog;
    std::array<UInt16, 3> mSaved{};
};

TEST_F(ErrorReporterTest, KeepsCopiesOfTheURLAndTextAndIgnoresUnknownDocuments) {
    ErrorReporter reporter(&mHost);
    std::string url = "http://example.test/a.html";
    std::string message = "x is not defined";
    reporter.AddDocument(7, url.c_str());
    reporter.AddDocument(7, "http://example.test/other.html");  // known already: kept as it was
    reporter.AddError(7, '1', 5, 12, 0, 0, 0, message.data(), long(message.size()));
    reporter.AddError(8, '1', 1, 1, 0, 0, 0, "lost", 4);  // never registered
    url.assign(url.size(), '#');
    message.assign(message.size(), '#');

    EXPECT_EQ(reporter.CountDocuments(), 1);
    EXPECT_EQ(reporter.GetDocumentID(1), 7);
    EXPECT_EQ(reporter.GetDocumentID(2), 0);
    EXPECT_STREQ(reporter.GetDocumentURL(7), "http://example.test/a.html");
    EXPECT_EQ(reporter.GetDocumentURL(8), nullptr);
    EXPECT_EQ(reporter.Count(7), 1);
    EXPECT_EQ(reporter.Count(8), 0);
    unsigned char kind = 0;
    EXPECT_EQ(Row(reporter, 7, 1, &kind), "Script error (line 12, column 5): x is not defined");
    EXPECT_EQ(kind, '1');
    std::string text;
    EXPECT_FALSE(reporter.GetError(7, 2, text, kind));
}

TEST_F(ErrorReporterTest, BeyondACapMessagesAreCountedAndTheSummaryRowComesFirst) {
    Preferences::sMaxWarnings = 250;
    ErrorReporter reporter(&mHost);
    reporter.AddDocument(7, "http://example.test/");
    for (int i = 1; i <= 251; ++i) {
        const std::string text = "warning " + std::to_string(i);
        reporter.AddError(7, '2', 0, short(i), 0, 0, 0, text.c_str(), long(text.size()));
    }
    reporter.AddError(7, '1', 0, 300, 0, 0, 0, "an error still counts", 21);
    // 250 warnings, one error and the summary row.
    EXPECT_EQ(reporter.Count(7), 252);
    unsigned char kind = 0;
    EXPECT_EQ(Row(reporter, 7, 1, &kind), "252 messages, of which only the first 251 were kept");
    EXPECT_EQ(kind, ErrorReporter::kHint);
    EXPECT_EQ(Row(reporter, 7, 2), "Warning (line 1, column 0): warning 1");
    EXPECT_EQ(Row(reporter, 7, 251), "Warning (line 250, column 0): warning 250");
    EXPECT_EQ(Row(reporter, 7, 252), "Script error (line 300, column 0): an error still counts");

    // A cap of 0 keeps nothing of that severity.
    Preferences::sMaxErrors = 0;
    reporter.AddDocument(9, "http://example.test/b");
    reporter.AddError(9, '1', 0, 1, 0, 0, 0, "dropped", 7);
    EXPECT_EQ(reporter.Count(9), 1);
    EXPECT_EQ(Row(reporter, 9, 1), "1 messages, of which only the first 0 were kept");
}

TEST_F(ErrorReporterTest, RowTextsNameTheirSourceAndExpandTheMessageMarkers) {
    ErrorReporter reporter(&mHost);
    reporter.AddDocument(7, "http://example.test/");
    struct Case {
        unsigned char kind;
        short column, line, number, tag, attribute;
        const char* text;
        const char* row;
    };
    const Case cases[] = {
        {'1', 0, 0, 0, 0, 0, "boom", "Script error: boom"},
        {'2', 0, 0, 0, 0, 0, "odd", "Script warning: odd"},
        {'2', 3, 4, 0, 0, 0, "odd", "Warning (line 4, column 3): odd"},
        // Markup: "@" is the tag's name, "~" the attribute's, from the document's vocabulary.
        {0x11, 2, 9, 16, kTagTable, kAttrHref, nullptr,
         "Error (line 9, column 2): The attribute href is unknown or not allowed on <TABLE>."},
        {0x11, 1, 1, 25, 0, 0, "blink2", "Error (line 1, column 1): Unknown element <blink2>."},
        {0x12, 1, 2, 3, kTagTable, 0, nullptr,
         "Warning (line 2, column 1): <TABLE> is deprecated in the declared version."},
        {0x13, 1, 2, 7, 0, 0, nullptr, "Hint (line 2, column 1): A script element is ignored: scripts are off."},
        // Style sheets: the quoted text stands for the marker.
        {0x21, 4, 3, 7, 0, 0, "colr", "Style sheet error (line 3, column 4): Unknown property or function: colr"},
        // A number without a text still says what it is.
        {0x11, 1, 1, 99, 0, 0, "q", "Error (line 1, column 1): (99) q"},
    };
    for (const Case& c : cases)
        reporter.AddError(7, c.kind, c.column, c.line, c.number, c.tag, c.attribute, c.text,
                          c.text ? long(std::string(c.text).size()) : 0);
    int32_t row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        unsigned char kind = 0;
        EXPECT_EQ(Row(reporter, 7, ++row, &kind), c.row);
        EXPECT_EQ(kind, c.kind);
    }
    short line = 0, column = 0;
    EXPECT_TRUE(reporter.GetPosition(7, 3, line, column));
    EXPECT_EQ(line, 4);
    EXPECT_EQ(column, 3);
}

TEST_F(ErrorReporterTest, TheLevelsFollowTheMessagesOfEveryDocument) {
    ErrorReporter reporter(&mHost);
    reporter.AddDocument(7, "a");
    reporter.AddDocument(8, "b");
    EXPECT_FALSE(reporter.HasErrors());
    reporter.AddError(8, 0x23, 0, 0, 2, 0, 0, nullptr, 0);  // a style-sheet hint
    EXPECT_TRUE(reporter.HasHints(true));
    EXPECT_FALSE(reporter.HasHints(false));
    reporter.AddError(7, 0x13, 0, 0, 3, 0, 0, nullptr, 0);  // a markup hint
    EXPECT_TRUE(reporter.HasHints(false));
    EXPECT_FALSE(reporter.HasWarnings());
    reporter.AddError(8, '2', 0, 0, 0, 0, 0, "w", 1);
    EXPECT_TRUE(reporter.HasWarnings());
    EXPECT_FALSE(reporter.HasErrors());
    reporter.AddError(7, '1', 0, 0, 0, 0, 0, "e", 1);
    EXPECT_TRUE(reporter.HasErrors());
    reporter.Remove(7);
    EXPECT_FALSE(reporter.HasErrors());
    EXPECT_EQ(reporter.CountDocuments(), 1);
    EXPECT_EQ(reporter.GetDocumentID(1), 8);
}

TEST_F(ErrorReporterTest, TheReportOwnsItsWindowAndKeepsItUpToDate) {
    auto reporter = std::make_unique<ErrorReporter>(&mHost);
    reporter->Open();  // no window class installed: nothing opens
    EXPECT_EQ(reporter->GetWindow(), nullptr);

    ErrorReporter::sWindowFactory = &MakeLoggingWindow;
    reporter->Open();
    ASSERT_NE(reporter->GetWindow(), nullptr);
    reporter->Open();  // an open window comes to the front
    reporter->AddDocument(7, "a");
    reporter->Remove(0);  // everything goes
    EXPECT_EQ(reporter->CountDocuments(), 0);
    reporter->AddDocument(7, "a");
    reporter->Remove();  // everything goes and the window is bound again
    EXPECT_EQ((std::vector<std::string>{"bound", "front", "update", "update", "update", "update", "bound"}), mLog);

    // A window the user closed is forgotten; one still open goes with the report.
    ErrorReporterWindow* first = reporter->GetWindow();
    reporter->WindowClosed(first);
    delete first;
    EXPECT_EQ(reporter->GetWindow(), nullptr);
    reporter->Open();
    mLog.clear();
    reporter.reset();
    EXPECT_EQ(std::vector<std::string>{"deleted"}, mLog);
}

}  // namespace error_reporter_test
