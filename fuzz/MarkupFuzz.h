#pragma once

// What the markup and style targets share: a page's bytes parsed into a tree as tolm-dump
// --tree parses them (the tokenizer, tree construction and the cascade of each element as it
// is made), against a document that keeps the tree and drops the reports.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "document/style/StyleSheetSet.h"
#include "document/tree/Node.h"
#include "document/tree/parser/ElementList.h"
#include "document/tree/parser/Parser.h"
#include "document/tree/parser/ParserDocument.h"
#include "document/tree/parser/ParserTreeDump.h"
#include "foundation/UnicodeText.h"
#include "foundation/settings/Preferences.h"
#include "platform/framework/LListener.h"
#include "platform/framework/LThread.h"

namespace fuzz {

class MarkupDocument final : public ParserDocument, public LListener {
public:
    ~MarkupDocument() override { delete mRoot; }
    long GetDocumentID() const override { return 1; }
    TreeDocument* GetTreeDocument() override { return nullptr; }
    void AddError(long, unsigned char, short, short, short, short, short, const char*, long) override {}
    void SetDocumentNode(Node* root) override { mRoot = root; }
    const char* GetURL() override { return "http://fuzz.test/page.html"; }
    const PrefsCompatibility& GetCompatibilityPrefs() override { return Preferences::sCompatibility; }
    const PrefsDisplay& GetDisplayPrefs() override { return Preferences::sDisplay; }
    const PrefsScript& GetScriptPrefs() override { return Preferences::sScript; }
    void SetDoctypeKind(unsigned char kind) override {
        mDoctypeKind = kind;
        UpdateDoctypeLevel();
    }
    void SetXHTMLDocument(bool on) override { mXHTML = on; }
    bool IsXHTMLDocument() const override { return mXHTML; }
    void SetStrict(bool on) override {
        mStrict = on;
        UpdateDoctypeLevel();
    }
    bool IsServedAsXHTML() const override { return mServedAsXHTML; }
    bool FragmentsTakeDeclarations() const override { return false; }
    void ListenToMessage(MessageT, void*) override {}

    void UpdateDoctypeLevel() { mSheets.SetDoctypeLevel(mStrict ? mDoctypeKind : std::min<long>(mDoctypeKind, 3)); }

    StyleSheetSet mSheets;
    Node* mRoot = nullptr;
    unsigned char mDoctypeKind = 0;
    bool mStrict = false;
    bool mXHTML = false;
    bool mServedAsXHTML = false;
};

// Parses the bytes as a page of that element type in that charset (sniffed when null) with
// the document's sheets, and walks the tree it makes. Tree construction ends a parse on an
// exception only for a fault of its own: that stops the run as a finding.
inline void ParseMarkup(MarkupDocument& document, const char* bytes, size_t size, ElementType type,
                        const char* charset) {
    UnicodeText text(false);
    text.AddData(bytes, long(size));
    text.DataFinished();
    if (!charset) {
        const char* sniffed = Parser::GetCharset(&text);
        charset = sniffed && *sniffed ? sniffed : UnicodeText::PrefsToEncoding(UnicodeText::sDefaultEncoding);
    }
    text.SetInputEncoding(charset);
    text.StartConverting();

    ElementList vocabulary(1);
    vocabulary.SetTagType(type, 1);
    document.mServedAsXHTML = type == kElementTypeXHTML;
    SetDefaultCascadeDocument(&document.mSheets);
    std::string failure;
    {
        Parser parser(&document, &document, &text, &vocabulary, nullptr, 0, 0, nullptr, 0);
        parser.SetTreeConstructionMaker([&failure](DocumentParser& thread) {
            return std::make_unique<TreeConstructionWatch>(Parser::sDefaultTreeConstructionMaker(thread), failure);
        });
        parser.NewData();
        parser.DataFinished(0);
        while (!parser.IsFinished() && failure.empty()) LThread::Yield();
    }
    if (!failure.empty()) {
        std::fprintf(stderr, "tree construction failed: %s\n", failure.c_str());
        std::abort();
    }
    (void)DumpTree(document.mRoot, &vocabulary);
    // The tree goes before the vocabulary its elements were made with.
    delete document.mRoot;
    document.mRoot = nullptr;
    SetDefaultCascadeDocument(nullptr);
}

}  // namespace fuzz
