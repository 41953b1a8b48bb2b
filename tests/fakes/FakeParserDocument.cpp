#include "tests/fakes/FakeParserDocument.h"

#include "document/tree/Node.h"
#include "document/tree/parser/DocumentParser.h"
#include "document/tree/parser/ElementList.h"
#include "document/tree/parser/Parser.h"
#include "document/tree/parser/ParserTokenDump.h"
#include "foundation/UnicodeText.h"
#include "platform/framework/LBroadcaster.h"
#include "platform/framework/LThread.h"

FakeParserDocument::FakeParserDocument() = default;

FakeParserDocument::~FakeParserDocument() { delete mRoot; }

void FakeParserDocument::AddError(long, unsigned char kind, short column, short line, short code, short tag,
                                  short attribute, const char* text, long) {
    mReportRecords.push_back({line, column, kind, code, tag, attribute, text ? text : ""});
    mReports.push_back(std::to_string(line) + ":" + std::to_string(column) + " " + std::to_string(kind) + " " +
                       std::to_string(code) + " " + (text ? text : ""));
}

void FakeParserDocument::SetDocumentNode(Node* root) {
    delete mRoot;
    mRoot = root;
    mTreeDocument.mRoot = root;
}

void FakeParserDocument::ListenToMessage(MessageT message, void*) {
    if (message != msg_BroadcasterDied) mMessages.push_back(message);
}

FakePageLoad::FakePageLoad(ElementType type, std::string charset)
    : mText(std::make_unique<UnicodeText>(false)),
      mVocabulary(std::make_unique<ElementList>(1)),
      mCharset(std::move(charset)) {
    mVocabulary->SetTagType(type, 1);
    mParser =
        std::make_unique<Parser>(&mDocument, &mDocument, mText.get(), mVocabulary.get(), nullptr, 0, 0, nullptr, 0);
    mParser->SetTreeConstructionMaker(
        [this](DocumentParser& thread) { return std::make_unique<ParserTokenDump>(thread, mTokens); });
    if (!mCharset.empty()) DecideCharset(false);
}

FakePageLoad::~FakePageLoad() {
    mParser.reset();  // stops and deletes the thread before the text goes
}

void FakePageLoad::DecideCharset(bool final) {
    if (mConverting) return;
    if (mCharset.empty()) {
        const char* sniffed = Parser::GetCharset(mText.get());
        if (!sniffed) {
            if (!final) return;
            sniffed = "";
        }
        mCharset = *sniffed ? sniffed : "windows-1252";
    }
    mText->SetInputEncoding(mCharset.c_str());
    mText->StartConverting();
    mConverting = true;
}

void FakePageLoad::AddBytes(const std::string& bytes) {
    mText->AddData(bytes.data(), long(bytes.size()));
    DecideCharset(false);
    if (!mConverting) return;
    mParser->NewData();
    GiveParserATurn();
}

void FakePageLoad::Finish() {
    mText->DataFinished();
    DecideCharset(true);
    mParser->NewData();
    mParser->DataFinished(0);
    GiveParserATurn();
}

void FakePageLoad::GiveParserATurn() {
    // A resumed thread runs at the next switch and gives the baton back when it waits or ends.
    // A long parse also lets the main thread have a turn every few milliseconds: as many turns
    // as it takes (a count of them ran out on a slow machine with half a page parsed).
    for (;;) {
        DocumentParser* thread = mParser->GetThread();
        if (!thread || thread->IsSuspended()) return;
        LThread::Yield();
    }
}
