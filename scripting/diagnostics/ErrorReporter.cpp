/*
 * Collects messages in one record per document and turns them into row texts only when a window
 * asks for them. AddDocument must come before AddError, which finds the record by id, applies the
 * caps and copies what the row will need. Count, GetError and GetPosition share one row numbering,
 * in which a summary row comes first once a message was dropped. Adding or removing a document
 * notifies the open window, while AddError leaves that to a caller of Update.
 */
#include "scripting/diagnostics/ErrorReporter.h"

#include <algorithm>

#include "document/tree/parser/ElementList.h"
#include "foundation/settings/Preferences.h"
#include "platform/toolbox/PString.h"
#include "platform/toolbox/Resources.h"

ErrorReporterHost::~ErrorReporterHost() = default;

bool ErrorReporterHost::ShowSource(long, short, short) { return false; }
ErrorReporterWindow::~ErrorReporterWindow() = default;

ErrorReporter::WindowFactory ErrorReporter::sWindowFactory = nullptr;

struct ErrorReporter::Entry {
    std::string text;     // the message's own text (a script's message, a quoted source)
    std::string tagName;  // the names its markers "@" and "~" stand for, taken when it came
    std::string attributeName;
    short column = 0;
    short line = 0;
    short number = 0;
    unsigned char kind = 0;
};

struct ErrorReporter::DocumentRecord {
    long id = 0;
    std::string url;
    std::vector<Entry> entries;
    int32_t errors = 0;
    int32_t warnings = 0;
    int32_t hints = 0;
    int32_t ownHints = 0;  // hints of the style-sheet and script groups
    int32_t dropped = 0;
};

namespace {

// String list 129's headings of the rows; two markers stand for the line and the column (the
// summary's for the count of messages and of those kept). The script error's heading is item
// 43: item 42 is the status a javascript: link shows on a page without scripts.
constexpr SInt16 kMarkupErrorHeading = 7, kWarningHeading = 8, kSummaryText = 9, kHintHeading = 10,
                 kScriptErrorHeading = 43, kScriptErrorPlain = 44, kScriptWarningPlain = 45, kStyleErrorHeading = 64;
// The message texts by number: markup errors, warnings and hints, style-sheet errors and hints.
constexpr SInt16 kMarkupErrors = 250, kMarkupWarnings = 251, kMarkupHints = 252, kStyleErrors = 253, kStyleHints = 254;
constexpr char kMarker = char(0xA1);
constexpr size_t kRowTextLimit = 255;

// A missing string comes back empty, and GetError relies on that to choose its fallback text.
std::string ReporterString(SInt16 list, SInt16 index) {
    std::string text;
    if (!GetIndexedString(list, index, text)) text.clear();
    return text;
}

// The text with its markers replaced by the numbers in order (further markers stay empty).
std::string WithNumbers(const std::string& text, long first, long second) {
    std::string out;
    int used = 0;
    for (char c : text) {
        if (c != kMarker) {
            out.push_back(c);
            continue;
        }
        // With 12 and 5, a text of the form a, marker, b, marker, c, marker becomes "a12b5c": the
        // third marker is removed and nothing takes its place.
        if (used < 2) out += std::to_string(used == 0 ? first : second);
        ++used;
    }
    return out;
}

// A severity that is neither error nor warning falls under the hint cap, just as AddError counts
// it as a hint.
int32_t Cap(unsigned char severity) {
    switch (severity) {
        case ErrorReporter::kError: return Preferences::sMaxErrors;
        case ErrorReporter::kWarning: return Preferences::sMaxWarnings;
        default: return Preferences::sMaxHints;
    }
}

std::string NameOrEmpty(const char* name) { return name != nullptr ? std::string(name) : std::string(); }

}  // namespace

ErrorReporter::ErrorReporter(ErrorReporterHost* host) : mHost(host) {}

ErrorReporter::~ErrorReporter() {
    // The member is cleared before the deletion, so a WindowClosed or Update call made while the
    // window is being destroyed finds no window to act on.
    ErrorReporterWindow* window = mWindow;
    mWindow = nullptr;
    delete window;
    mDocuments.clear();
}

ErrorReporter::DocumentRecord* ErrorReporter::Find(long documentID) const {
    for (const auto& document : mDocuments)
        if (document->id == documentID) return document.get();
    return nullptr;
}

void ErrorReporter::AddDocument(long documentID, const char* url) {
    // A second registration keeps the first URL and the messages gathered so far.
    if (Find(documentID) != nullptr) return;
    auto record = std::make_unique<DocumentRecord>();
    record->id = documentID;
    if (url != nullptr) record->url = url;
    mDocuments.push_back(std::move(record));
    Update();
}

void ErrorReporter::AddError(long documentID, unsigned char kind, short column, short line, short messageNumber,
                             short tag, short attribute, const char* text, long textLength) {
    DocumentRecord* document = Find(documentID);
    if (document == nullptr) return;
    const unsigned char severity = kind & kSeverityMask;
    // A reference to the one counter this severity uses: it is tested against the caps here and
    // raised below only when the entry is kept.
    int32_t& count = severity == kError     ? document->errors
                     : severity == kWarning ? document->warnings
                                            : document->hints;
    // The lower of the two caps decides. With a setting of 100, the 101st error is only counted in
    // dropped, which all severities share; a setting of 0 keeps none.
    if (count >= kHardCap || count >= Cap(severity)) {
        ++document->dropped;
        return;
    }
    Entry entry;
    if (text != nullptr && textLength > 0) entry.text.assign(text, size_t(textLength));
    entry.column = column;
    entry.line = line;
    entry.number = messageNumber;
    entry.kind = kind;
    const unsigned char group = kind & kGroupMask;
    // Script messages are shown without replacing markers, so names would serve no purpose there.
    // For the other groups the names are looked up now, because the row may be asked for after the
    // document is gone.
    if (group != kGroupScript && (tag > 0 || attribute > 0)) {
        ElementList* vocabulary = mHost != nullptr ? mHost->GetElementList(documentID) : nullptr;
        if (vocabulary != nullptr && tag > 0) entry.tagName = NameOrEmpty(vocabulary->GetTagName(tag));
        if (vocabulary != nullptr && attribute > 0)
            entry.attributeName = NameOrEmpty(vocabulary->GetAttributeName(attribute, 1));
    }
    document->entries.push_back(std::move(entry));
    ++count;
    // Counted in hints as well, so ownHints is a part of that number and HasHints can subtract it.
    if (severity != kError && severity != kWarning && (group == kGroupStyle || group == kGroupScript))
        ++document->ownHints;
}

int32_t ErrorReporter::Count(long documentID) const {
    const DocumentRecord* document = Find(documentID);
    if (document == nullptr) return 0;
    // Three errors, one warning and four dropped messages give five rows: four messages and one
    // summary.
    return document->errors + document->warnings + document->hints + (document->dropped > 0 ? 1 : 0);
}

long ErrorReporter::GetDocumentID(int32_t index) const {
    if (index < 1 || index > CountDocuments()) return 0;
    return mDocuments[size_t(index - 1)]->id;
}

const char* ErrorReporter::GetDocumentURL(long documentID) const {
    const DocumentRecord* document = Find(documentID);
    // The pointer leads into the record's own string, so it holds until the document is removed.
    // Adding other documents does not move it, since each record is allocated separately.
    return document != nullptr ? document->url.c_str() : nullptr;
}

const ErrorReporter::Entry* ErrorReporter::EntryAt(const DocumentRecord& document, int32_t row) const {
    // With dropped messages, row 1 gives index 0 and so null, and row 2 gives the first entry.
    // Without them row 1 is the first entry.
    const int32_t index = document.dropped > 0 ? row - 1 : row;
    if (index < 1 || size_t(index) > document.entries.size()) return nullptr;
    return &document.entries[size_t(index - 1)];
}

bool ErrorReporter::GetError(long documentID, int32_t row, std::string& outText, unsigned char& outKind) const {
    outText.clear();
    outKind = 0;
    const DocumentRecord* document = Find(documentID);
    if (document == nullptr) return false;
    if (document->dropped > 0 && row == 1) {
        const int32_t kept = int32_t(document->entries.size());
        // The total comes first, then the kept part: 30 kept and 5 dropped are given as 35 and 30.
        outText = WithNumbers(ReporterString(kInterfaceStrings, kSummaryText), long(kept) + document->dropped, kept);
        outKind = kHint;
        outText.resize(FitUTF8(outText, kRowTextLimit));
        return true;
    }
    const Entry* entry = EntryAt(*document, row);
    if (entry == nullptr) return false;
    outKind = entry->kind;
    const unsigned char severity = entry->kind & kSeverityMask;
    const unsigned char group = entry->kind & kGroupMask;
    // One known coordinate is enough to choose a heading with a position; only script messages
    // have plain headings to use otherwise.
    const bool positioned = entry->line > 0 || entry->column > 0;
    SInt16 heading = kHintHeading;
    SInt16 list = 0;
    if (group == kGroupScript) {
        if (severity == kError)
            heading = positioned ? kScriptErrorHeading : kScriptErrorPlain;
        else if (severity == kWarning)
            heading = positioned ? kWarningHeading : kScriptWarningPlain;
    } else if (group == kGroupStyle) {
        heading = severity == kError ? kStyleErrorHeading : severity == kWarning ? kWarningHeading : kHintHeading;
        // Style-sheet warnings take their text from the markup warnings' list, while style errors
        // and hints have lists of their own.
        list = severity == kError ? kStyleErrors : severity == kWarning ? kMarkupWarnings : kStyleHints;
    } else {
        heading = severity == kError ? kMarkupErrorHeading : severity == kWarning ? kWarningHeading : kHintHeading;
        list = severity == kError ? kMarkupErrors : severity == kWarning ? kMarkupWarnings : kMarkupHints;
    }
    // The line fills the heading's first marker and the column its second.
    outText = WithNumbers(ReporterString(kInterfaceStrings, heading), entry->line, entry->column);
    if (group == kGroupScript) {
        // Appended as it is, so an "@" or "~" in a script's message stays visible.
        outText += entry->text;
    } else {
        const std::string message = ReporterString(list, entry->number);
        // Number 999 without a known text, quoting "foo", adds "(999) foo". The loop below then
        // has nothing to go through.
        if (message.empty()) {
            // A number the texts do not know still says what it is and what it quoted.
            outText += "(" + std::to_string(entry->number) + ")";
            if (!entry->text.empty()) outText += " " + entry->text;
        }
        // Each inserted name or quoted text goes straight to the output and is not scanned again,
        // so an "@" inside a quoted source is kept. A name that was not resolved leaves nothing in
        // its place.
        for (char c : message) {
            if (c == '@')
                outText += entry->tagName;
            else if (c == '~')
                outText += entry->attributeName;
            else if (c == kMarker)
                outText += entry->text;
            else
                outText.push_back(c);
        }
    }
    // The limit covers heading and message together, so a long heading leaves less room for the
    // message.
    outText.resize(FitUTF8(outText, kRowTextLimit));
    return true;
}

bool ErrorReporter::GetPosition(long documentID, int32_t row, short& outLine, short& outColumn) const {
    outLine = outColumn = 0;
    const DocumentRecord* document = Find(documentID);
    // The summary row yields no entry, so it answers false with both positions 0.
    const Entry* entry = document != nullptr ? EntryAt(*document, row) : nullptr;
    if (entry == nullptr) return false;
    outLine = entry->line;
    outColumn = entry->column;
    return true;
}

bool ErrorReporter::HasErrors() const {
    return std::any_of(mDocuments.begin(), mDocuments.end(), [](const auto& d) { return d->errors > 0; });
}

bool ErrorReporter::HasWarnings() const {
    return std::any_of(mDocuments.begin(), mDocuments.end(), [](const auto& d) { return d->warnings > 0; });
}

bool ErrorReporter::HasHints(bool all) const {
    // Five hints of which five are style or script hints count with all set, but leave 0 without
    // it.
    return std::any_of(mDocuments.begin(), mDocuments.end(),
                       [all](const auto& d) { return all ? d->hints > 0 : d->hints - d->ownHints > 0; });
}

void ErrorReporter::Remove(long documentID) {
    if (documentID == 0) {
        mDocuments.clear();
    } else {
        auto found = std::find_if(mDocuments.begin(), mDocuments.end(),
                                  [documentID](const auto& d) { return d->id == documentID; });
        // An unknown id changes nothing, so the window is not told.
        if (found == mDocuments.end()) return;
        mDocuments.erase(found);
    }
    Update();
}

void ErrorReporter::Remove() {
    mDocuments.clear();
    Update();
    // Binding again makes the window start from the top of the now empty list, beyond the plain
    // update.
    if (mWindow != nullptr) mWindow->SetErrorReporter(this);
}

void ErrorReporter::Open() {
    if (mWindow != nullptr) {
        mWindow->BringToFront();
        return;
    }
    if (sWindowFactory == nullptr) return;
    // The window becomes known only when the factory returns, so an Update during its making does
    // not reach it. A null result leaves the reporter closed, and a later Open tries again.
    mWindow = sWindowFactory(*this);
    if (mWindow != nullptr) mWindow->SetErrorReporter(this);
}

void ErrorReporter::Update() {
    if (mWindow != nullptr) mWindow->Update();
}

bool ErrorReporter::ShowSource(long documentID, short line, short column) {
    return mHost != nullptr && mHost->ShowSource(documentID, line, column);
}

void ErrorReporter::WindowClosed(ErrorReporterWindow* window) {
    // Only forgets the window and does not delete it. A call for a window other than the current
    // one is ignored, so it cannot detach the open one.
    if (window == mWindow) mWindow = nullptr;
}
