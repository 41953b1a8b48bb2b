/*
 * Shows what an ErrorReporter has collected as a two-level outline: documents on top, their
 * messages beneath. A message row's parent pointer is really its document's id cast to a pointer,
 * so it must never be dereferenced. Text for display, titles, searching, opening and printing all
 * comes from one lookup, which asks the reporter each time and stores no copy of the list. The
 * window hands its reporter to the list data and detaches it again on destruction, so the data
 * works with or without one.
 */
#include "userdata/listwindows/ErrorWindow.h"

#include <algorithm>

#include "browser/window/WindowTools.h"
#include "foundation/OnlineTools.h"
#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "platform/text/UTF.h"
#include "platform/views/URegistrar.h"
#include "userdata/listwindows/CListOutlineTable.h"
#include "userdata/listwindows/ListSearch.h"

namespace {

// Icons of the message rows by severity (the toolbar's error and warning signs).
constexpr SInt16 kErrorRowIcon = 146, kWarningRowIcon = 200;

// Errors take their icon from ListIcon; warnings load suite 200 and other severities suite 146.
// Null comes back if the suite cannot be loaded, which leaves the row without an icon.
IconSuiteRef SeverityIcon(unsigned char inKind) {
    const unsigned char severity = inKind & ErrorReporter::kSeverityMask;
    if (severity == ErrorReporter::kError) return ListIcon(kIconError);
    IconSuiteRef suite;
    if (GetIconSuite(&suite, severity == ErrorReporter::kWarning ? kWarningRowIcon : kErrorRowIcon) != noErr)
        return nullptr;
    return suite;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// CErrorListData

CErrorListData::CErrorListData() {
    // One column, wide enough for the longest row text.
    SetColumnWidth(1, 1500);
}

// The search position counts the old reporter's documents and rows, so it starts over with the new
// one. Null is allowed and makes the list empty.
void CErrorListData::SetErrorReporter(ErrorReporter* inReporter) {
    mReporter = inReporter;
    mSearchDocument = 1;
    mSearchRow = 0;
}

SInt32 CErrorListData::CountRowsInParent(void* inParent) {
    if (!mReporter) return 0;
    return inParent ? mReporter->Count(DocumentOf(inParent)) : mReporter->CountDocuments();
}

// The id returned for a document row comes back as inParent for its messages. Message rows have
// nothing beneath them and give null.
void* CErrorListData::GetDataPtr(void* inParent, SInt32 inIndex) {
    if (inParent || !mReporter) return nullptr;
    return reinterpret_cast<void*>(intptr_t(mReporter->GetDocumentID(inIndex)));
}

bool CErrorListData::CanExpand(void* inParent, SInt32 inIndex) {
    return !inParent && mReporter && mReporter->GetDocumentID(inIndex) != 0;
}

// Only collapsed ids are remembered, so a document that turns up later starts out expanded.
bool CErrorListData::IsExpanded(void* inParent, SInt32 inIndex) {
    return CanExpand(inParent, inIndex) && mCollapsed.count(mReporter->GetDocumentID(inIndex)) == 0;
}

void CErrorListData::Expand(void* inParent, SInt32 inIndex) {
    if (CanExpand(inParent, inIndex)) mCollapsed.erase(mReporter->GetDocumentID(inIndex));
    // Find Again then resumes at message 1 of the document it had reached, since mSearchDocument
    // is kept.
    mSearchRow = 0;
}

void CErrorListData::Collapse(void* inParent, SInt32 inIndex) {
    if (CanExpand(inParent, inIndex)) mCollapsed.insert(mReporter->GetDocumentID(inIndex));
    mSearchRow = 0;
}

std::string CErrorListData::RowText(void* inParent, SInt32 inIndex, unsigned char* outKind) const {
    // Cleared first so that each early return leaves a defined kind. Document rows and failed
    // lookups thus report 0, which GetIcon takes as no icon.
    if (outKind) *outKind = 0;
    if (!mReporter) return {};
    if (!inParent) {
        const char* url = mReporter->GetDocumentURL(mReporter->GetDocumentID(inIndex));
        return url ? CURL::WithoutCredentials(url) : std::string();
    }
    std::string text;
    unsigned char kind = 0;
    if (!mReporter->GetError(DocumentOf(inParent), inIndex, text, kind)) return {};
    if (outKind) *outKind = kind;
    return text;
}

void CErrorListData::GetData(void* inParent, SInt32 inIndex, SInt16 inPosition, UInt32, std::u16string& outText,
                             bool& outEditable) {
    outEditable = false;
    outText = inPosition == 1 ? UTF8ToUTF16(RowText(inParent, inIndex)) : std::u16string();
}

void CErrorListData::GetDataTextTraits(void* inParent, SInt32 inIndex, SInt16, UInt32, TextStyle& ioStyle) {
    unsigned char kind = 0;
    if (!inParent) return;
    (void)RowText(inParent, inIndex, &kind);
    switch (kind & ErrorReporter::kSeverityMask) {
        // These match the printed report's styles: 0xAAAA red is #a00 in ReportPage, and the
        // warning colour below is #850.
        case ErrorReporter::kError: ioStyle.color = RGBColor{0xAAAA, 0, 0}; break;
        case ErrorReporter::kWarning: ioStyle.color = RGBColor{0x8888, 0x5555, 0}; break;
        default: break;
    }
}

IconSuiteRef CErrorListData::GetIcon(void* inParent, SInt32 inIndex, SInt16 inPosition, UInt32) {
    if (inPosition != 1) return nullptr;
    if (!inParent) return ListIcon(kIconFile);
    unsigned char kind = 0;
    (void)RowText(inParent, inIndex, &kind);
    return kind != 0 ? SeverityIcon(kind) : nullptr;
}

const char* CErrorListData::GetTitle(void* inParent, SInt32 inIndex) {
    // The returned pointer refers to mText and holds only until the next GetTitle call.
    mText = RowText(inParent, inIndex);
    return mText.empty() ? nullptr : mText.c_str();
}

bool CErrorListData::PositionIn(const std::string& inText, short& outLine, short& outColumn) {
    // The heading reads "(line L, column C)" or "(L/C)": the number after the first "(" up to
    // "/" or ",", then the digits before ")".
    const size_t open = inText.find('(');
    if (open == std::string::npos) return false;
    const size_t separator = inText.find_first_of("/,", open);
    const size_t close = inText.find(')', open);
    // A separator beyond the bracket belongs to other text: "(x) a/b" is refused here, while
    // "(12/5)" passes.
    if (separator == std::string::npos || close == std::string::npos || separator > close) return false;
    const auto number = [&](size_t from, size_t to, short& out) {
        long value = 0;
        bool any = false;
        for (size_t i = from; i < to; ++i) {
            if (inText[i] < '0' || inText[i] > '9') continue;
            value = std::min<long>(value * 10 + (inText[i] - '0'), 32767);
            any = true;
        }
        out = short(value);
        return any;
    };
    return number(open + 1, separator, outLine) && number(separator + 1, close, outColumn);
}

void CErrorListData::Open(void* inParent, SInt32 inIndex, const EventRecord&) {
    // Document rows have no position of their own, so opening one does nothing.
    if (!inParent || !mReporter) return;
    short line = 0, column = 0;
    if (!PositionIn(RowText(inParent, inIndex), line, column)) return;
    (void)mReporter->ShowSource(DocumentOf(inParent), line, column);
}

// Printing goes through this hook; while it is null, FindCommandStatus keeps the print command
// disabled.
bool (*CErrorListData::sPrintPage)(const std::string&, const std::string&, std::string&) = nullptr;

std::vector<FSSpec> CErrorListData::LocalFilesOf(const std::vector<ListRowRef>& inRows) const {
    std::vector<FSSpec> files;
    if (!mReporter) return files;
    // Several selected messages of one document, or the document with its messages, must yield its
    // file once only, so ids already handled are skipped.
    std::set<long> seen;
    for (const ListRowRef& row : inRows) {
        const long id = row.parent ? DocumentOf(row.parent) : mReporter->GetDocumentID(row.index);
        if (!seen.insert(id).second) continue;
        const char* url = mReporter->GetDocumentURL(id);
        FSSpec file;
        CURL address(url ? url : "");
        if (address.GetSchemeType() != kURLFile || !address.GetFSSpec(file, 0) || file.GetPath().empty()) continue;
        files.push_back(file);
    }
    return files;
}

std::string CErrorListData::ReportPage() const {
    const auto escaped = [](const std::string& inText) {
        std::string out;
        for (const char c : inText) {
            switch (c) {
                case '&': out += "&amp;"; break;
                case '<': out += "&lt;"; break;
                case '>': out += "&gt;"; break;
                case '"': out += "&quot;"; break;
                default: out.push_back(c);
            }
        }
        return out;
    };
    std::string page =
        "<html><head><meta http-equiv='Content-Type' content='text/html; charset=utf-8'><title>";
    const std::string title = mReporter && mReporter->CountDocuments() > 0 ? RowText(nullptr, 1) : std::string();
    page += escaped(title) + "</title><style>h3 { font-size: 100%; margin: 1em 0 0.3em }"
                             " p { margin: 0 0 0.2em 1em } .e { color: #a00 } .w { color: #850 }</style></head><body>";
    if (!mReporter) return page + "</body></html>";
    for (SInt32 d = 1; d <= mReporter->CountDocuments(); ++d) {
        page += "<h3>" + escaped(RowText(nullptr, d)) + "</h3>";
        const long id = mReporter->GetDocumentID(d);
        // Built the same way as in GetDataPtr, so RowText takes the rows below as messages of this
        // document.
        void* parent = reinterpret_cast<void*>(intptr_t(id));
        for (SInt32 row = 1; row <= mReporter->Count(id); ++row) {
            unsigned char kind = 0;
            const std::string text = RowText(parent, row, &kind);
            const unsigned char severity = kind & ErrorReporter::kSeverityMask;
            page += severity == ErrorReporter::kError     ? "<p class=e>"
                    : severity == ErrorReporter::kWarning ? "<p class=w>"
                                                          : "<p>";
            page += escaped(text) + "</p>";
        }
    }
    return page + "</body></html>";
}

bool CErrorListData::FindCommandStatus(void*, bool inSelection, CommandT inCommand, bool& outEnabled, bool&, UInt16&,
                                       Str255) {
    switch (inCommand) {
        case cmd_ListOpen:
        case cmd_ErrorShowSource: outEnabled = inSelection; return true;
        case cmd_ErrorCheckLinks:
        case cmd_ErrorCheckSyntax:
            // Only a flag for the selection is passed in, so the rows themselves come from the
            // table. The checks need at least one document with a local file; a selection of web
            // pages alone leaves them disabled.
            outEnabled = inSelection && mTable != nullptr && !LocalFilesOf(mTable->GetSelectedRows()).empty();
            return true;
        case cmd_ListPrint: outEnabled = sPrintPage != nullptr && mReporter && mReporter->CountDocuments() > 0; return true;
        default: return false;
    }
}

bool CErrorListData::ObeyCommand(void*, const std::vector<ListRowRef>* inRows, CommandT inCommand, void*) {
    switch (inCommand) {
        case cmd_ErrorShowSource:
            if (inRows)
                for (const ListRowRef& row : *inRows) Open(row.parent, row.index, EventRecord{});
            return true;
        case cmd_ErrorCheckLinks:
        case cmd_ErrorCheckSyntax:
            if (inRows)
                for (FSSpec& file : LocalFilesOf(*inRows))
                    (void)(inCommand == cmd_ErrorCheckSyntax ? SendCheckSyntax(file) : SendCheckLinks(file));
            return true;
        case cmd_ListPrint: {
            if (sPrintPage == nullptr || !mReporter) return true;
            std::string error;
            // A failure with an empty error text is passed over in silence; the status line
            // changes only when there is something to say.
            if (!sPrintPage(RowText(nullptr, 1), ReportPage(), error) && !error.empty()) {
                const std::string status = "The report was not printed: " + error;
                BroadcastMessage(msg_ListStatusText, const_cast<char*>(status.c_str()));
            }
            return true;
        }
        default: return false;
    }
}

CommandT CErrorListData::RemoveFromContextualMenu(bool inContainer, bool inSelection, bool inFirst) {
    // The caller fetches the commands to remove one at a time: inFirst builds the list, each call
    // takes one off the front, and 0 ends it. For a document row with no editor set, the answers
    // are show source, check links, check syntax, then 0.
    if (inFirst) {
        mRemovals.clear();
        // A document row has no source of its own to show; a message row neither expands nor
        // collapses (the table takes collapse away itself).
        mRemovals.push_back(inContainer ? cmd_ErrorShowSource : CommandT(cmd_ListOpen));
        const bool checks =
            inSelection && Preferences::sErrCheckerBBEdit != 0 && !Preferences::sEditorPath.GetPath().empty();
        if (!checks) {
            mRemovals.push_back(cmd_ErrorCheckLinks);
            mRemovals.push_back(cmd_ErrorCheckSyntax);
        }
    }
    if (mRemovals.empty()) return 0;
    const CommandT next = mRemovals.front();
    mRemovals.erase(mRemovals.begin());
    return next;
}

bool CErrorListData::Search(void*, bool inAgain) {
    if (!mReporter) return false;
    if (!inAgain) {
        mSearchDocument = 1;
        mSearchRow = 0;
    }
    // Rows after the last match, document by document; a document row itself is row 0.
    for (; mSearchDocument <= mReporter->CountDocuments(); ++mSearchDocument, mSearchRow = -1) {
        const long id = mReporter->GetDocumentID(mSearchDocument);
        // Resumes just after the last match: a match in row 3 continues at 4. Moving to the next
        // document sets mSearchRow to -1, so its own row 0 is looked at first.
        for (SInt32 row = mSearchRow + 1; row <= mReporter->Count(id); ++row) {
            void* parent = row == 0 ? nullptr : reinterpret_cast<void*>(intptr_t(id));
            const SInt32 index = row == 0 ? mSearchDocument : row;
            if (!ListRowMatches({RowText(parent, index)})) continue;
            mSearchRow = row;
            if (row > 0) mCollapsed.erase(id);  // the match is shown
            ListRowRef found{parent, index};
            // A message may sit in a document that was collapsed until now, so the list is
            // reloaded before the row is selected; otherwise the row might not be there to select.
            if (row > 0) BroadcastMessage(msg_ListReload, nullptr);
            BroadcastMessage(msg_ListSelectRow, &found);
            return true;
        }
    }
    mSearchDocument = 1;
    mSearchRow = 0;
    return false;
}

// ---------------------------------------------------------------------------------------
// CErrorWindow

LPane* CErrorWindow::Create(const ViewData& inData, LView*, LCommander* inCommander) {
    return CreateFromView<CErrorWindow>(inData, inCommander, kErrorWindowKind, kErrorWindowID);
}

CErrorWindow::~CErrorWindow() {
    // The reporter learns that its window is going, then the list data lets go of the reporter.
    // The data is still held by the base class at this point, so it must not be left with a
    // pointer it no longer should use.
    if (mReporter) mReporter->WindowClosed(this);
    if (auto* data = dynamic_cast<CErrorListData*>(GetListData())) data->SetErrorReporter(nullptr);
}

void CErrorWindow::FinishCreateSelf() {
    SetListData(std::make_unique<CErrorListData>());
    CListWindow::FinishCreateSelf();
}

void CErrorWindow::SetErrorReporter(ErrorReporter* inReporter) {
    mReporter = inReporter;
    // The data must have the new reporter before Update, which makes the table read its rows
    // again.
    if (auto* data = dynamic_cast<CErrorListData*>(GetListData())) data->SetErrorReporter(inReporter);
    Update();
    if (CListOutlineTable* table = GetTable()) table->ScrollImageTo(0, 0, ERedraw::Yes);
}

void CErrorWindow::Update() {
    if (CListOutlineTable* table = GetTable()) table->UpdateAllListData();
}

void CErrorWindow::BringToFront() { Select(); }

namespace {

// The reporter argument is unused: opening the window does not attach it, which is
// SetErrorReporter's job. Null is returned if no CErrorWindow could be opened.
ErrorReporterWindow* OpenErrorWindow(ErrorReporter&) {
    return dynamic_cast<CErrorWindow*>(WindowTools::Open(kErrorWindowID, nullptr));
}

}  // namespace

void RegisterErrorWindowClasses() {
    URegistrar::RegisterClass("ErrW", &CErrorWindow::Create);
    // Lets ErrorReporter open this window through a function pointer, without depending on the
    // window class.
    ErrorReporter::sWindowFactory = &OpenErrorWindow;
}
