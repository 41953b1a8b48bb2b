#pragma once

// Parser: the front end of one parse. The document makes one per load and tells it when more
// decoded text has arrived and when the data has ended; the first time text is there it
// chooses the parse thread (HTMLParser, XHTMLParser, XMLParser or TextParser) and from then on
// passes the news to it. It tells the document about the parse through numbered messages
// (ParserMessages.h). Scripts make synchronous fragment parses through it too: then no
// message is sent and the whole text is parsed inside the first NewData.
//
// Before any text is decoded, GetCharset sniffs the raw bytes for a declared charset.

#include "document/tree/Forward.h"
#include "document/tree/parser/TreeConstruction.h"
#include "platform/framework/LBroadcaster.h"
#include "platform/toolbox/Types.h"

#include <stdexcept>

class DocumentParser;
class LListener;
class ParserDocument;
class UnicodeText;

// A parse was started where no tree construction has been provided.
class TreeConstructionMissing : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class Parser : public LBroadcaster {
public:
    // The listener hears the messages; the result slot gets the root node as soon as the
    // parse thread exists. fragmentKeepsObjects is for inner-markup fragments only.
    Parser(ParserDocument* document, LListener* listener, UnicodeText* text, ElementList* vocabulary,
           Download* download, unsigned char fragmentMode, unsigned char forceXML, Node** result,
           unsigned char fragmentKeepsObjects);
    ~Parser() override;

    void NewData();
    void DataFinished(unsigned char cutShort);
    // Called by the thread when its run ends.
    void Finished();

    // The tree construction for the parse thread this parser makes; without one, the first
    // NewData that would make the thread throws TreeConstructionMissing.
    void SetTreeConstructionMaker(TreeConstructionMaker maker) { mMakeTree = std::move(maker); }
    // What every new Parser starts with: the tree builder.
    static TreeConstructionMaker sDefaultTreeConstructionMaker;

    ParserDocument* GetDocument() const { return mDocument; }
    DocumentParser* GetThread() const { return mThread; }
    bool IsFragmentMode() const { return mFlags & kFlagFragmentMode; }
    bool IsFinished() const { return mFlags & kFlagFinished; }

    // The declared charset: null when it cannot tell yet (ask again with more bytes), "" when
    // nothing is declared, else the name. The answer lives in one static buffer that the next
    // call overwrites.
    static const char* GetCharset(UnicodeText* text);

    // The sniffer's steps over raw bytes. NUL bytes are skipped where a UTF-16 text without a
    // byte-order mark would have them.
    static bool IsXMLProlog(const UInt8* bytes, long length, long index);
    static bool IsMetaTag(const UInt8* bytes, long length, long index);
    static bool GetXMLCharset(const UInt8* bytes, long length, long index, char* result);
    static bool GetMetaCharset(const UInt8* bytes, long length, long index, char* result);
    static void GetMetaAttribute(const char* name, const char* value, char* result, bool& declared);
    static long SkipTag(const UInt8* bytes, long length, long index, bool& bodyTag, bool& tagSeen);
    static long SkipComment(const UInt8* bytes, long length, long index);
    static long SkipSpaceAndComments(const UInt8* bytes, long length, long index);

private:
    friend class DocumentParser;

    enum : unsigned char {
        kFlagFragmentKeepsObjects = 1,
        kFlagDataFinished = 2,
        kFlagCutShort = 4,
        kFlagFinished = 8,
        kFlagFragmentMode = 16,
        kFlagForceXML = 32,
    };

    void MakeThread();

    ParserDocument* mDocument;          // not owned
    Node** mResult;                     // where the root node goes, or null
    UnicodeText* mTextSource;           // not owned
    ElementList* mVocabulary;           // not owned
    DocumentParser* mThread = nullptr;  // owned; deleted through DeleteThread
    Download* mDownload;                // only whether it is null matters
    unsigned char mFlags = 0;
    TreeConstructionMaker mMakeTree;
};
