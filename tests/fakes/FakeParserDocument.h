#pragma once

// The page document as the markup parser sees it (ParserDocument), built from the document
// controller's contract: it records the parser's reports and messages, keeps the flags the
// document-type declaration sets and owns the root node. FakePageLoad plays the document's
// loading part: bytes arrive, the charset is sniffed, the text decoded and the parser fed,
// with the parse thread given its turn after each arrival as the event loop would.

#include "document/tree/parser/HTMLVocabulary.h"
#include "document/tree/parser/ParserDocument.h"
#include "foundation/settings/PrefsRecords.h"
#include "platform/framework/LListener.h"
#include "tests/fakes/FakeElementDocument.h"

#include <memory>
#include <string>
#include <vector>

class DocumentParser;
class ElementList;
class Parser;
class UnicodeText;

class FakeParserDocument : public ParserDocument, public LListener {
public:
    FakeParserDocument();
    ~FakeParserDocument() override;

    long GetDocumentID() const override { return 7; }
    TreeDocument* GetTreeDocument() override { return &mTreeDocument; }
    void AddError(long documentID, unsigned char kind, short column, short line, short code, short tag, short attribute,
                  const char* text, long length) override;
    void SetDocumentNode(Node* root) override;
    const char* GetURL() override { return mURL.c_str(); }
    const PrefsCompatibility& GetCompatibilityPrefs() override { return mCompatibility; }
    const PrefsDisplay& GetDisplayPrefs() override { return mDisplay; }
    const PrefsScript& GetScriptPrefs() override { return mScript; }
    void SetDoctypeKind(unsigned char kind) override { mDoctypeKind = kind; }
    void SetXHTMLDocument(bool on) override { mXHTMLDocument = on; }
    bool IsXHTMLDocument() const override { return mXHTMLDocument; }
    void SetStrict(bool on) override { mStrict = on; }
    bool IsServedAsXHTML() const override { return mServedAsXHTML; }
    bool FragmentsTakeDeclarations() const override { return mFragmentsTakeDeclarations; }
    void ListenToMessage(MessageT message, void* data) override;
    void AddOpenTablesAndControls(long delta) override { mOpenTablesAndControls += delta; }

    // One report with every field the parser gave.
    struct Report {
        short line, column;
        unsigned char kind;
        short code, tag, attribute;
        std::string text;
    };

    // Reports as "line:column kind code text", in order.
    std::vector<std::string> mReports;
    std::vector<Report> mReportRecords;  // the same reports, whole
    long mOpenTablesAndControls = 0;
    std::vector<MessageT> mMessages;
    Node* mRoot = nullptr;  // owned

    FakeElementDocument mTreeDocument;  // the tree and element sides of the page document
    std::string mURL = "http://example.test/dir/page.html";
    PrefsCompatibility mCompatibility;
    PrefsDisplay mDisplay;
    PrefsScript mScript;
    unsigned char mDoctypeKind = 0;
    bool mXHTMLDocument = false;
    bool mStrict = false;
    bool mServedAsXHTML = false;
    bool mFragmentsTakeDeclarations = false;
};

// One page load fed to a real Parser with its parse thread.
class FakePageLoad {
public:
    // charset: empty to sniff it as a page load does.
    explicit FakePageLoad(ElementType type = kElementTypeHTML, std::string charset = {});
    ~FakePageLoad();

    // Hands bytes over as a download delivers them; the parse thread gets its turn.
    void AddBytes(const std::string& bytes);
    // The end of the data: the parse runs to its end.
    void Finish();
    // Lets the parse thread run until it waits or has finished.
    void GiveParserATurn();

    FakeParserDocument mDocument;
    std::unique_ptr<UnicodeText> mText;
    std::unique_ptr<ElementList> mVocabulary;
    std::unique_ptr<Parser> mParser;
    std::string mTokens;   // the token dump (ParserTokenDump)
    std::string mCharset;  // the charset used, once decided

private:
    void DecideCharset(bool final);
    bool mConverting = false;
};
