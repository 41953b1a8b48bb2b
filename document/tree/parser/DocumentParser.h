#pragma once

// DocumentParser: the parse of one document, as a cooperative thread. It reads the decoded
// UTF-16 text of a UnicodeText through a window while the text is still arriving, suspending
// itself when it needs a character that has not come yet; the main thread resumes it after
// appending more. Made for a fragment (inner markup, a script-made document, the XML of a
// script request) it parses synchronously on the caller's thread and never suspends.
//
// This class holds the feeding (DocumentParser.cpp), the tokenizer that splits the text into
// constructs (DocumentParserTokenizer.cpp) and the document-type declaration
// (DocumentParserDoctype.cpp). The constructs go to a TreeConstruction that builds the nodes.
// Inline scripts run on this thread, so it has the large parser stack.
//
// The character-reference resolver is static: the download manager and the bookmark store
// resolve references without a parser.

#include "document/tree/Forward.h"
#include "document/tree/parser/AttributeValues.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "document/tree/parser/TreeConstruction.h"
#include "foundation/settings/PrefsRecords.h"
#include "platform/framework/LThread.h"
#include "platform/toolbox/Types.h"

#include <chrono>
#include <memory>
#include <vector>

class Parser;
class ParserDocument;
class UnicodeText;

// One named character reference.
struct HTMLEntity {
    const char* name;  // ASCII
    uint16_t codePoint;
};

class DocumentParser : public LThread {
public:
    // The named references, sorted by name in byte order (HTMLEntities.def).
    static const HTMLEntity* const Entity;
    static const long EntityCount;

    // Report codes of ResolveEntity.
    enum : short {
        kEntityReportNone = 0,
        kEntityReportUnknown = 2,  // unknown name, or a numeric reference in 128-159
        kEntityReportNoSemicolon = 3,
    };
    enum : unsigned char { kEntityModeText = 0, kEntityModeAttribute = 1 };

    // Resolves the reference that starts at text (the characters after "&"; available of them
    // may be read). Returns how many were consumed, the ";" included; 0 means the "&" is not
    // a reference and stays as written. codePoint receives the character to insert: a value
    // above U+FFFF goes in as a surrogate pair, and 0 means insert nothing (the soft hyphen,
    // which would otherwise end zero-terminated text). report is set only when there is
    // something to report.
    static long ResolveEntity(const char* text, long available, unsigned long& codePoint, unsigned char mode,
                              short& report);
    static long ResolveEntity(const UniChar* text, long available, unsigned long& codePoint, unsigned char mode,
                              short& report);

    // Report kinds.
    enum : unsigned char { kReportError = 17, kReportWarning = 18, kReportLeftOut = 19 };

    // The document comes from the owner (null without one, or without an owner).
    DocumentParser(Parser* owner, UnicodeText* text, ElementList* vocabulary, unsigned char dataFinished,
                   unsigned char cutShort, unsigned char fragmentMode, unsigned char downloadPresent);
    ~DocumentParser() override;

    // ---- Feeding (main thread) ----
    virtual void DataFinished(unsigned char cutShort);
    virtual void NewData();
    // Holds the parse (an external script is loading); every Suspend is matched by a Resume.
    void Suspend() override;
    void Resume(unsigned char unused);
    // Ends the parse: the run finishes without the end steps. Returns when it has.
    void Stop();
    void DeleteThread(void* result = nullptr) override;
    // Script-written text: queued, then spliced in at the end of the last tag.
    void AddData(const UniChar* text, long length);
    void ParseAddedData();

    // In fragment mode: the root node, handed to the caller (who owns it from then on).
    Node* GetDocumentFragment();
    // The root node (the html element or the fragment); still owned as described above.
    Node* GetRootNode() const { return mRoot; }

    void SetTreeConstruction(std::unique_ptr<TreeConstruction> tree);
    TreeConstruction* GetTreeConstruction() const { return mTree.get(); }

    // ---- Reports (the tokenizer and tree construction) ----
    void AddToErrorReport(unsigned char kind, short column, short line, short code, short tag, short attribute,
                          const char* text, long length);
    // A report at the current line and column.
    void AddToErrorReportHere(unsigned char kind, short code, short tag, short attribute, const char* text,
                              long length);
    void SetHTMLError(short code, short tag, short attribute, const char* text);
    void SetHTMLError(short code, const UniChar* text, long length);

    // Sends a message through the owner unless in fragment mode (tree construction's
    // 70004-70006 and 70009).
    void BroadcastToOwner(MessageT message);
    // Sends 70004 once (the first element after visible content, or the end of the text).
    void AnnounceContentStarted();
    void AnnounceFrameset() { mFramesetAnnounced = true; }

    // ---- Variants ----
    virtual bool LtAndAmpMustBeEncoded() const;
    virtual int32_t GetEndTagStatus(short tag, unsigned char force) const;

    // ---- State read by tree construction and tests ----
    long GetLine() const { return mLine; }
    long GetColumn() const { return mColumn; }
    ElementList* GetVocabulary() const { return mVocabulary; }
    ParserDocument* GetDocument() const;
    Parser* GetOwner() const { return mOwner; }
    UnicodeText* GetTextSource() const { return mTextSource; }
    const PrefsCompatibility& GetCompatibility() const { return mCompatibility; }
    const PrefsDisplay& GetDisplay() const { return mDisplay; }
    bool IsFinished() const { return mFinished; }
    bool IsRunning() const { return mRunning; }
    bool IsStopRequested() const { return mStopRequested; }
    bool IsFragment() const { return mFragmentMode; }
    bool IsDownloadPresent() const { return mDownloadPresent; }
    bool AreScriptsEnabled() const { return mScriptsEnabled; }
    bool IsDataDocument() const { return mDataDocument; }
    void SetDataDocument(bool on) { mDataDocument = on; }
    short GetSuspensionCount() const { return mSuspensionCount; }
    bool IsWaitingForData() const { return mWaiting; }

    // Document-type rule flags (DocumentParserDoctype.cpp).
    bool mDoctypeSeen = false;
    bool mStrict = false;
    bool mXHTMLRules = false;
    bool mXMLSyntax = false;
    bool mStandardsMode = false;
    bool mDoctypeReported = false;
    // Set by the variants for tree construction.
    bool mXMLDocument = false;
    bool mXHTMLWithXMLVocabulary = false;
    // Copied from the owner: object elements of the fragment are treated as in a document.
    bool mFragmentKeepsObjects = false;

    void SetDoctype(const UniChar* text, long length);

protected:
    void* Run() override;
    // The main loop over the text, from start (0, or the end of the last tag for spliced text).
    virtual void ParseData();
    void ParseData(long start);

    // Reading: the only way the tokenizer reads text.
    bool ReadChar(long index, UniChar& c);
    void WaitForData(long index);
    void RefreshWindow();
    const UniChar* Window() const { return mWindow; }

    // Hand-over to tree construction (the comment loses its "-->").
    short AddTagNode(const UniChar* name, long length, unsigned char selfClosing);
    void AddEndTagNode(const UniChar* name, long length);
    void AddTextNode(UniChar* text, long length, unsigned char owned);
    void AddCommentNode(const UniChar* text, long length);
    void AddCDATANode(const UniChar* text, long length, long column, long line);
    void AddProcessingInfo(const UniChar* text, long length);

private:
    friend class Parser;

    // ---- Tokenizer (DocumentParserTokenizer.cpp) ----
    void AdjustCurrentPosition(UniChar c, long& position);
    // Counts the next count characters of the window (a known delimiter) and moves past them.
    void Advance(long& position, int count);
    void SkipWhiteSpace(long& position);
    void ParseText(long& position);
    void LtAndAmpParseText(long& position);
    void ParseTag(long& position);
    void ParseETag(long& position);
    void ParseComment(long& position);
    void ParseCDATA(long& position);
    void ParseProcessingInformation(long& position);
    void ParseServerInformation(long& position);
    void ParseMSStuff(long& position);
    void ParseScriptStyle(long& position, short tag);
    void ParseTextArea(long& position);
    void ParsePlainText(long& position, short tag);
    void TagDataAddAttributeName(const UniChar* name, long length);
    void TagDataAddAttributeValue(const UniChar* value, long length, long column);
    void DeleteTagData();
    void SpliceWrittenText();
    void EndOfParse();

    // Reference at position (the "&"): appends the character to out and returns the characters
    // consumed after the "&", or 0 when the "&" stays as written.
    long ReadReference(long position, std::vector<UniChar>& out, unsigned char mode);
    bool MatchesAt(long position, const char* ascii, bool ignoreCase);

    struct SavedPosition {
        long position, line, column, lastCounted;
    };
    SavedPosition SavePosition(long position) const { return {position, mLine, mColumn, mLastCounted}; }
    void RestorePosition(const SavedPosition& saved, long& position);

    UnicodeText* mTextSource;            // not owned
    UniChar* mPendingWritten = nullptr;  // script-written text not yet spliced in; owned
    long mPendingWrittenLength = 0;
    const UniChar* mWindow = nullptr;  // the text source's buffer, refreshed after every switch
    long mWindowLength = 0;            // the text's length, or less: see mWindowEnd
    // A page's parse reads the window to here at most, so that the read past it can give the
    // other threads a turn now and then (mLastYield) while the text that has come is parsed.
    long mWindowEnd = 0;
    std::chrono::steady_clock::time_point mLastYield;
    Parser* mOwner;             // cleared when the thread is deleted
    ParserDocument* mDocument;  // the owner's document; not owned
    ElementList* mVocabulary;   // not owned
    PrefsCompatibility mCompatibility;
    PrefsDisplay mDisplay;
    long mTagNameStart = 0;
    long mTagNameLength = 0;
    std::vector<AttributeValues> mAttributes;  // grows geometrically; names and values owned
    long mLine = 1;
    long mColumn = 0;
    long mLastCounted = 0;
    long mEndOfLastTag = 0;
    long mEndLimit = -1;
    short mSuspensionCount = 0;
    bool mDataFinished;
    bool mCutShort;
    bool mRunning = false;
    bool mFinished = false;
    bool mStopRequested = false;
    bool mFragmentMode;
    bool mDownloadPresent;
    bool mScriptsEnabled = true;
    bool mDataDocument = false;
    bool mWaiting = false;
    bool mContentAnnounced = false;
    bool mFramesetAnnounced = false;
    bool mRootHandedOver = false;
    Node* mRoot = nullptr;  // see GetRootNode
    std::unique_ptr<TreeConstruction> mTree;
};
