#pragma once

// ErrorReporter: the problems a page view's documents found while they were read (markup
// validity messages, style-sheet messages, script errors and warnings), one record per
// document that reported, and the error window that shows them. Every page view owns at most
// one, made on its first message while error collection is on.
//
// Everything is kept as copies: the URL of each document and the text of each message, with
// the names of the tags and attributes a message speaks of resolved when it arrives. A row
// can be shown after its document is gone without reaching into it.
//
// Kind byte of a message: the low four bits are the severity (1 error, 2 warning, 3 hint; 3
// also marks a document's summary row), the high four its source: 0x00 and 0x10 the markup
// parser, 0x20 the style-sheet parser, 0x30 scripts (an error is '1', a warning '2').

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ElementList;
class ErrorReporter;

// What the reporter asks of the page view that owns it.
class ErrorReporterHost {
public:
    virtual ~ErrorReporterHost();
    // The vocabulary of one of the view's documents (to name a message's tag and attribute);
    // null when the document is not the view's.
    virtual ElementList* GetElementList(long documentID) = 0;
    // Shows the source of the file the document id names (a page, frame or style sheet) at the
    // line and column; false when the view has no such file.
    virtual bool ShowSource(long documentID, short line, short column);
};

// The open error window, as the reporter sees it. The window belongs to the reporter: the
// reporter deletes it when it goes, and the window tells the reporter when the user closed it
// (ErrorReporter::WindowClosed).
class ErrorReporterWindow {
public:
    virtual ~ErrorReporterWindow();
    // Binds the window to a reporter and shows its documents from the top.
    virtual void SetErrorReporter(ErrorReporter* reporter) = 0;
    // The reporter's documents or messages changed.
    virtual void Update() = 0;
    // Brings the window to the front.
    virtual void BringToFront() = 0;
};

class ErrorReporter {
public:
    enum : unsigned char {
        kSeverityMask = 0x0F,
        kError = 1,
        kWarning = 2,
        kHint = 3,
        kGroupMask = 0xF0,
        kGroupStyle = 0x20,
        kGroupScript = 0x30,
    };
    // A message is kept while its severity's count stays below this and below the setting.
    static constexpr int32_t kHardCap = 30000;

    explicit ErrorReporter(ErrorReporterHost* host);
    virtual ~ErrorReporter();
    ErrorReporter(const ErrorReporter&) = delete;
    ErrorReporter& operator=(const ErrorReporter&) = delete;

    // Registers a document with a copy of its URL unless its id is known already.
    void AddDocument(long documentID, const char* url);
    // Adds a message to a registered document (others are ignored); beyond the caps of the
    // settings it is only counted as dropped.
    void AddError(long documentID, unsigned char kind, short column, short line, short messageNumber, short tag,
                  short attribute, const char* text, long textLength);

    // Rows under a document: its messages, plus the summary row when any was dropped.
    int32_t Count(long documentID) const;
    int32_t CountDocuments() const { return int32_t(mDocuments.size()); }
    // 1-based; 0 when out of range.
    long GetDocumentID(int32_t index) const;
    // Null for an unknown document.
    const char* GetDocumentURL(long documentID) const;
    // The text of row `row` (1-based) under a document and its kind; false when there is none.
    bool GetError(long documentID, int32_t row, std::string& outText, unsigned char& outKind) const;
    // The line and column of row `row` under a document (0 where the message has none); false
    // when the row is not a message.
    bool GetPosition(long documentID, int32_t row, short& outLine, short& outColumn) const;

    bool HasErrors() const;
    bool HasWarnings() const;
    // With `all`, any hint counts; without, only hints of the markup.
    bool HasHints(bool all) const;

    // Id 0 removes every document; another the one document with its messages.
    void Remove(long documentID);
    // Removes everything and binds the open window again.
    void Remove();

    // Opens the error window (or brings the open one to the front).
    void Open();
    // Tells the open window that the list changed.
    void Update();
    // Opens the source a message came from at its line and column.
    bool ShowSource(long documentID, short line, short column);
    ErrorReporterWindow* GetWindow() const { return mWindow; }
    // The window was closed by the user: it is gone.
    void WindowClosed(ErrorReporterWindow* window);

    // Makes the error window; installed by the program where the window class lives (the
    // reporter sits below the windows). Null: Open does nothing.
    using WindowFactory = ErrorReporterWindow* (*)(ErrorReporter& reporter);
    static WindowFactory sWindowFactory;

private:
    struct Entry;
    struct DocumentRecord;
    DocumentRecord* Find(long documentID) const;
    // The entry row `row` shows, or null for the summary row and rows out of range.
    const Entry* EntryAt(const DocumentRecord& document, int32_t row) const;

    std::vector<std::unique_ptr<DocumentRecord>> mDocuments;  // in the order they reported
    ErrorReporterWindow* mWindow = nullptr;                   // owned; null while closed
    ErrorReporterHost* mHost;                                 // not owned: the page view owns this
};
