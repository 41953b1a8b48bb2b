// DocumentParser: construction, the thread's run, feeding, splicing of script-written text
// and the report functions.

#include "document/tree/parser/DocumentParser.h"

#include "document/tree/HTMLSpace.h"
#include "document/tree/NodeDocFragment.h"
#include "document/tree/NodeElement.h"
#include "document/tree/parser/ElementList.h"
#include "document/tree/parser/Parser.h"
#include "document/tree/parser/ParserChars.h"
#include "document/tree/parser/ParserDocument.h"
#include "document/tree/parser/ParserMessages.h"
#include "foundation/UnicodeText.h"
#include "foundation/settings/Preferences.h"

#include <algorithm>
#include <exception>

// Runs a parse as a cooperative thread, or straight through on the caller's thread in fragment
// mode. The tokenizer takes its text from ReadChar, whose window over the text source has to be
// refreshed after each switch, since the buffer may have moved or grown. When the window runs out
// the thread yields or suspends, and NewData, DataFinished or Resume sets it going again.
// Script-written text is queued by AddData, and ParseAddedData splices the complete part into the
// source and parses it in a nested run. Finished constructs go to the TreeConstruction if one has
// been set; without one they are dropped.
TreeConstruction::~TreeConstruction() = default;
void TreeConstruction::DocumentTypeRead(const UniChar*, long) {}
void TreeConstruction::EndOfText() {}
void TreeConstruction::FinishOpenElements() {}
// With this default answer SetHTMLError goes on to report code 33 for an object tag; a tree that
// returns true suppresses that report.
bool TreeConstruction::TakeIgnoredObjectEnd() { return false; }

ParserDocument::~ParserDocument() = default;
void ParserDocument::AddOpenTablesAndControls(long) {}

DocumentParser::DocumentParser(Parser* owner, UnicodeText* text, ElementList* vocabulary, unsigned char dataFinished,
                               unsigned char cutShort, unsigned char fragmentMode, unsigned char downloadPresent)
    : LThread(kParserStackSize),
      mTextSource(text),
      mOwner(owner),
      mDocument(owner ? owner->GetDocument() : nullptr),
      mVocabulary(vocabulary),
      mDataFinished(dataFinished != 0),
      mCutShort(cutShort != 0),
      mFragmentMode(fragmentMode != 0),
      mDownloadPresent(downloadPresent != 0) {
    // The settings are copied here, from the document or else from the global preferences, so a
    // later change of preferences does not reach a parse already made.
    if (mDocument) {
        mCompatibility = mDocument->GetCompatibilityPrefs();
        mDisplay = mDocument->GetDisplayPrefs();
        mScriptsEnabled = mDocument->GetScriptPrefs().mRunScripts != 0;
    } else {
        mCompatibility = Preferences::sCompatibility;
        mDisplay = Preferences::sDisplay;
        mScriptsEnabled = Preferences::sScript.mRunScripts != 0;
    }
    TreeDocument* treeDocument = mDocument ? mDocument->GetTreeDocument() : nullptr;
    if (mFragmentMode) {
        mRoot = new NodeDocFragment(treeDocument);
    } else {
        // The root belongs to this object until mRootHandedOver is set. With a document that
        // happens at once; without one the html element stays owned here and goes with the parser.
        mRoot = NodeElement::CreateNode(treeDocument, kTagHtml, nullptr, nullptr);
        if (mDocument) {
            mDocument->SetDocumentNode(mRoot);
            mRootHandedOver = true;
        }
    }
}

// Deletes only what is still owned: the root is spared once the document or a caller of
// GetDocumentFragment has it.
DocumentParser::~DocumentParser() {
    // The owner may already point at another parse, so its pointer is cleared only while it still
    // names this one.
    if (mOwner && mOwner->mThread == this) mOwner->mThread = nullptr;
    mTree.reset();  // before the root it may point at
    UnicodeText::FreeUniCharString(mPendingWritten);
    DeleteTagData();
    if (!mRootHandedOver) delete mRoot;
}

void DocumentParser::SetTreeConstruction(std::unique_ptr<TreeConstruction> tree) { mTree = std::move(tree); }

// Gives null once DeleteThread has cleared mOwner, although mDocument itself keeps its old value.
ParserDocument* DocumentParser::GetDocument() const { return mOwner ? mDocument : nullptr; }

// Works once: the first call passes ownership to the caller, and later calls return null, so the
// root cannot be deleted twice.
Node* DocumentParser::GetDocumentFragment() {
    if (!mFragmentMode || mRootHandedOver) return nullptr;
    mRootHandedOver = true;
    return mRoot;
}

// ---- The run ----

void* DocumentParser::Run() {
    mRunning = true;
    RefreshWindow();
    if (mOwner && !mFragmentMode) mOwner->BroadcastMessage(msg_ParseThreadRunning);
    ParseData();
    // The owner hears of the end while mFinished is still false and mRunning still true; code
    // called from here sees a parse in progress.
    if (mOwner) mOwner->Finished();
    mFinished = true;
    mRunning = false;
    // The owner deletes a finished page parse; until then it stays suspended.
    if (!mFragmentMode) {
        // Returning would end the thread, so a stray resume just goes round the loop and suspends
        // again.
        for (;;) LThread::Suspend();
    }
    return nullptr;
}

void DocumentParser::ParseData() { ParseData(0); }

void DocumentParser::NewData() {
    // A held parse is not woken by arriving text; the Resume that brings the count to 0 calls here
    // again and catches up.
    if (!mFinished && mSuspensionCount == 0) {
        if (mFragmentMode) {
            // A fragment is parsed whole inside this call, and mFinished then bars a second run.
            // As it cannot wait, its text should be complete by now. The mRunning test keeps a
            // call made during the parse from starting it again.
            if (!mRunning) Run();
        } else if (IsSuspended() && !IsCurrent()) {
            try {
                LThread::Resume();
            } catch (const std::exception&) {
                // Resuming fails only for a thread already gone; the parse is over then.
            }
        }
    }
    RefreshWindow();
}

void DocumentParser::DataFinished(unsigned char cutShort) {
    // Both flags are set before NewData, because the woken thread tests mDataFinished at once in
    // WaitForData and would otherwise go back to sleep.
    mDataFinished = true;
    mCutShort = cutShort != 0;
    NewData();
}

namespace {

// How much text a page's parse reads between looks at the clock, and how long it runs before
// it lets the main thread (input, the timed and first-screen layouts) and the downloads have a
// turn: a long page that arrives fast otherwise held them off until all that had come was
// parsed, half a second and more for each 256 KB of a big table.
constexpr long kWindowStretch = 1024;
constexpr std::chrono::milliseconds kYieldInterval{8};

}  // namespace

void DocumentParser::RefreshWindow() {
    if (mTextSource) {
        mWindow = mTextSource->mText;
        mWindowLength = mTextSource->mTextLength;
        // A page's window is capped at mWindowEnd, which starts at 0, so it is empty until the
        // first ReadChar raises the cap. Fragments see the whole text from the start.
        if (!mFragmentMode) mWindowLength = std::min(mWindowLength, mWindowEnd);
    } else {
        mWindow = nullptr;
        mWindowLength = 0;
    }
}

// Returns when the character at index has come or when none will come. The condition is tested
// again after each wake, since a resume may bring too little text or none.
void DocumentParser::WaitForData(long index) {
    // Only the parse thread itself can wait; spliced text parsed on the main thread never does.
    while (!mDataFinished && !mFragmentMode && !mStopRequested && IsCurrent() &&
           (!mTextSource || mTextSource->mTextLength <= index)) {
        mWaiting = true;
        try {
            LThread::Suspend();
        } catch (const std::exception&) {
            // A failed suspension just checks again.
        }
        mWaiting = false;
    }
}

// Gives the character at index, waiting for it if need be; false means the text ends before it.
// Any call may switch threads and replace the window, so a pointer taken from Window() must be
// fetched again afterwards.
bool DocumentParser::ReadChar(long index, UniChar& c) {
    if (index >= 0 && index < mWindowLength) {
        c = mWindow[index];
        return true;
    }
    // The cap moves on from the index asked for: with 5000 characters present, reading 0 opens the
    // window to 1024, and reading 1024 opens it to 2048. Each such step is a chance to yield.
    if (index >= 0) mWindowEnd = std::max(mWindowEnd, index + kWindowStretch);
    if (index >= 0 && mTextSource && index < mTextSource->mTextLength) {
        // The text is there: the window only ended. A nested parse of written text runs to its
        // end, and so does one held by an external script.
        if (!mFragmentMode && mEndLimit < 0 && mSuspensionCount == 0 && IsCurrent()) {
            const auto now = std::chrono::steady_clock::now();
            if (now - mLastYield >= kYieldInterval) {
                LThread::Yield();
                // The clock is read again after the yield, so the time the other threads took does
                // not count against the next interval.
                mLastYield = std::chrono::steady_clock::now();
            }
        }
        RefreshWindow();
        if (index < mWindowLength) {
            c = mWindow[index];
            return true;
        }
    }
    // During a nested parse of written text, running out of text counts as the end; waiting there
    // would hold up the outer parse.
    if (mDataFinished || mEndLimit >= 0 || index < 0) return false;
    WaitForData(index);
    RefreshWindow();
    if (index < mWindowLength) {
        c = mWindow[index];
        return true;
    }
    return false;
}

// Holds nest: only the first one stops the thread, and two calls need two Resumes. When the parse
// thread calls this itself, it comes back after being resumed, hence the window refresh at the
// end.
void DocumentParser::Suspend() {
    ++mSuspensionCount;
    if (mSuspensionCount == 1 && !mFragmentMode) {
        try {
            LThread::Suspend();
        } catch (const std::exception&) {
            if (mOwner) mOwner->BroadcastMessage(msg_ParseSuspendFailed);
        }
    }
    RefreshWindow();
}

void DocumentParser::Resume(unsigned char) {
    // The count stops at 0, so a Resume too many does not cancel a later Suspend.
    if (mSuspensionCount > 0) --mSuspensionCount;
    if (mSuspensionCount == 0) NewData();
}

void DocumentParser::Stop() {
    // Set before DataFinished wakes the thread, so that the parse finds the request as soon as it
    // runs.
    mStopRequested = true;
    if (mFinished) return;
    DataFinished(1);
    NewData();
    // Stopping from inside the parse (a script) just lets the loop see the request.
    if (IsCurrent()) return;
    while (!mFinished && !mFragmentMode && mRunning) {
        // Resumes the thread directly, past mSuspensionCount, because NewData does nothing while
        // an external script holds the parse and this loop would then never end.
        if (IsSuspended()) LThread::Resume();
        LThread::Yield(this);
    }
}

void DocumentParser::DeleteThread(void* result) {
    // Cleared first, so the destructor leaves the owner's mThread alone. After the LThread call
    // this object is gone, and only the static flag and the local copy may be touched.
    mOwner = nullptr;
    const bool saved = sPreventSwitchOnDelete;
    sPreventSwitchOnDelete = true;
    LThread::DeleteThread(result);  // deletes this
    sPreventSwitchOnDelete = saved;
}

// ---- Script-written text ----

void DocumentParser::AddData(const UniChar* text, long length) {
    if (!text || length <= 0) return;
    long count = length;  // in: units to add; out: the new total
    mPendingWritten = UnicodeText::AppendUniCharString(mPendingWritten, mPendingWrittenLength, text, count);
    mPendingWrittenLength = count;
}

namespace {

// Compares without case against a prefix given in lower case. Longer names match too: "SCRIPTX"
// starts with "script", while "scr" is too short and fails.
bool NameStartsWith(const UniChar* name, long length, const char* prefix) {
    long i = 0;
    for (; prefix[i]; ++i) {
        if (i >= length || UnicodeText::ToLower(name[i]) != UniChar(prefix[i])) return false;
    }
    return true;
}

}  // namespace

// Finds the longest front part of the queue that ends with a complete tag, splices it in and
// parses it; the rest stays queued for more text. For "<b>hi</b><i" the last complete tag ends at
// index 8, so 9 characters go in and "<i" remains.
void DocumentParser::ParseAddedData() {
    if (!mPendingWritten || mPendingWrittenLength == 0 || !mTextSource) return;
    const UniChar* t = mPendingWritten;
    const long n = mPendingWrittenLength;
    long complete = -1;
    int nesting = 0;
    long i = 0;
    for (;;) {
        while (i < n && t[i] != '<') ++i;
        if (i >= n) break;
        if (i + 1 < n && IsAsciiLetter(t[i + 1])) {
            long j = i + 1;
            while (j < n && IsAsciiLetter(t[j])) ++j;
            const UniChar* name = t + i + 1;
            const long nameLength = j - i - 1;
            // The scan ends before these elements, whose content is not ordinary markup; tags
            // completed earlier can still go in.
            if (NameStartsWith(name, nameLength, "script") || NameStartsWith(name, nameLength, "plaintext") ||
                NameStartsWith(name, nameLength, "listing"))
                break;
            // Counts elements that should not be split between two splices. After
            // "<select><option>" the count is 1, so nothing is spliced and the whole queue waits.
            if (NameStartsWith(name, nameLength, "style") || NameStartsWith(name, nameLength, "select") ||
                NameStartsWith(name, nameLength, "button") || NameStartsWith(name, nameLength, "textarea"))
                ++nesting;
            // Attributes: names, "=" and quoted or unquoted values, up to ">".
            bool ended = false;
            while (j < n && t[j] != '>') {
                if (t[j] == '=') {
                    ++j;
                    while (j < n && IsHTMLSpace(t[j])) ++j;
                    // A quoted value is skipped as a unit, so the ">" in title="a>b" does not pass
                    // for the end of the tag. An unclosed quote runs to the end of the queue and
                    // leaves the tag incomplete.
                    if (j < n && (t[j] == '"' || t[j] == '\'')) {
                        const UniChar quote = t[j++];
                        while (j < n && t[j] != quote) ++j;
                        if (j < n) ++j;
                    } else {
                        while (j < n && !IsHTMLSpace(t[j]) && t[j] != '>') ++j;
                    }
                } else {
                    ++j;
                }
            }
            if (j >= n) ended = true;
            if (ended) break;
            complete = j;
            i = j + 1;
        } else if (i + 1 < n && t[i + 1] == '/' && i + 2 < n && IsAsciiLetter(t[i + 2]) && n - i > 3) {
            long j = i + 2;
            while (j < n && t[j] != '>') ++j;
            if (j >= n) break;
            const UniChar* name = t + i + 2;
            const long nameLength = j - i - 2;
            if ((NameStartsWith(name, nameLength, "style") || NameStartsWith(name, nameLength, "select") ||
                 NameStartsWith(name, nameLength, "textarea") || NameStartsWith(name, nameLength, "button") ||
                 NameStartsWith(name, nameLength, "td")) &&
                nesting > 0)
                --nesting;
            complete = j;
            i = j + 1;
        } else if (i + 3 < n && t[i + 1] == '!' && t[i + 2] == '-' && t[i + 3] == '-') {
            // A comment stops the scan at its "<", so it stays queued with all that follows it.
            break;
        } else if (i + 1 < n && (t[i + 1] == '?' || t[i + 1] == '%' || t[i + 1] == '!')) {
            long j = i + 1;
            while (j < n && t[j] != '>') ++j;
            if (j >= n) break;
            // Does not move complete: a declaration goes in only with a tag after it. "<!x><b>" is
            // spliced whole, "<!x>" alone waits.
            i = j + 1;
        } else {
            ++i;
        }
    }
    if (complete < 0 || nesting != 0) return;

    const long count = complete + 1;
    // The text goes in right behind the last tag read, ahead of the source text still to be
    // parsed.
    const long at = mEndOfLastTag;
    if (!mTextSource->InsertTextAt(mPendingWritten, count, at)) return;
    // Marks the nested parse: while this is 0 or more, ReadChar neither yields nor waits. With at
    // 100 and count 9 it is 109.
    mEndLimit = at + count;
    RefreshWindow();
    if (count >= mPendingWrittenLength) {
        UnicodeText::FreeUniCharString(mPendingWritten);
        mPendingWritten = nullptr;
        mPendingWrittenLength = 0;
    } else {
        // The queue is shortened before the nested parse, so that a further ParseAddedData during
        // it cannot splice the same text twice.
        UnicodeText::DeleteUniCharString(mPendingWritten, 0, count);
        mPendingWrittenLength -= count;
    }
    ParseData(at);
    // Back to -1, so the outer parse may yield and wait for data again.
    mEndLimit = -1;
}

// ---- Reports ----

void DocumentParser::AddToErrorReport(unsigned char kind, short column, short line, short code, short tag,
                                      short attribute, const char* text, long length) {
    if (mFinished || mStopRequested || !mOwner || !mDocument) return;
    mDocument->AddError(mDocument->GetDocumentID(), kind, column, line, code, tag, attribute, text, length);
}

namespace {
// Keeps long lines and columns at the limit instead of letting them wrap: 40000 becomes 32767, not
// -25536.
short Clamp16(long value) { return short(std::clamp<long>(value, -32768, 32767)); }
}  // namespace

void DocumentParser::AddToErrorReportHere(unsigned char kind, short code, short tag, short attribute, const char* text,
                                          long length) {
    AddToErrorReport(kind, Clamp16(mColumn), Clamp16(mLine), code, tag, attribute, text, length);
}

void DocumentParser::SetHTMLError(short code, short tag, short attribute, const char* text) {
    // The tree is asked last, and only for this code and tag, so other reports do not use up its
    // answer.
    if (code == 33 && tag == kTagObject && mTree && mTree->TakeIgnoredObjectEnd()) return;
    if (code == 31 && (tag == kTagMap || tag == kTagBody)) return;
    AddToErrorReportHere(kReportError, code, tag, attribute, text, 0);
}

// Reports the first word of the text, cut to 64 characters to leave room for the closing zero.
// Each character keeps just its low byte, so U+0141 appears as "A". Text that is empty or starts
// with a space gives no report.
void DocumentParser::SetHTMLError(short code, const UniChar* text, long length) {
    char copy[65];
    long n = 0;
    for (long i = 0; text && i < length && n < 64; ++i) {
        if (IsHTMLSpace(text[i])) break;
        copy[n++] = char(text[i] & 0xFF);
    }
    copy[n] = 0;
    if (n == 0) return;
    AddToErrorReportHere(kReportError, code, 0, 0, copy, n);
}

void DocumentParser::BroadcastToOwner(MessageT message) {
    if (mOwner && !mFragmentMode) mOwner->BroadcastMessage(message);
}

void DocumentParser::AnnounceContentStarted() {
    if (mContentAnnounced) return;
    mContentAnnounced = true;
    BroadcastToOwner(msg_ParseContentStarted);
}

// ---- Variant answers ----

bool DocumentParser::LtAndAmpMustBeEncoded() const { return false; }
int32_t DocumentParser::GetEndTagStatus(short, unsigned char) const { return 1; }

// ---- Hand-over to tree construction ----

short DocumentParser::AddTagNode(const UniChar* name, long length, unsigned char selfClosing) {
    // The attribute count travels as a short, so it is capped at 32767; attributes beyond that are
    // not seen by the tree.
    if (!mTree) return 0;
    return mTree->AddTagNode(name, length, mAttributes.data(), short(std::min<size_t>(mAttributes.size(), 32767)),
                             selfClosing);
}

void DocumentParser::AddEndTagNode(const UniChar* name, long length) {
    if (mTree) mTree->AddEndTagNode(name, length);
}

void DocumentParser::AddTextNode(UniChar* text, long length, unsigned char owned) {
    if (mTree) {
        mTree->AddTextNode(text, length, owned);
    } else if (owned) {
        // An owned buffer passes to the tree with the call; with no tree to take it, it has to be
        // freed here or it would leak.
        UnicodeText::FreeUniCharString(text);
    }
}

void DocumentParser::AddCommentNode(const UniChar* text, long length) {
    // A comment cut off by the end of the text has no "-->" and keeps its full length; "a-->" goes
    // from 4 to 1, and a bare "-->" to 0.
    if (length >= 3 && text[length - 1] == '>' && text[length - 2] == '-' && text[length - 3] == '-') length -= 3;
    if (mTree) mTree->AddCommentNode(text, length);
}

void DocumentParser::AddCDATANode(const UniChar* text, long length, long column, long line) {
    if (mTree) mTree->AddCDATANode(text, length, column, line);
}

void DocumentParser::AddProcessingInfo(const UniChar* text, long length) {
    if (mTree) mTree->AddProcessingInfo(text, length);
}
