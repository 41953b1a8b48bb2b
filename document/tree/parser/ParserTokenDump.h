#pragma once

// ParserTokenDump: a TreeConstruction that builds nothing and writes every construct the
// tokenizer hands over as one line of text, with the line and column the parser had reached.
// The developer tool tolm-dump prints it; parser tests compare it.
//
//   3:14 start a href="x"@22 name@30 /
//   3:20 text "one\rtwo"
//
// Texts are quoted with \r, \n, \t, \\, \" and \uXXXX for other characters outside printable ASCII.

#include "document/tree/parser/TreeConstruction.h"

#include <string>

class ParserTokenDump : public TreeConstruction {
public:
    // Appends to out, which must outlive this object.
    ParserTokenDump(DocumentParser& parser, std::string& out);

    short AddTagNode(const UniChar* name, long length, const AttributeValues* attributes, short count,
                     unsigned char selfClosing) override;
    void AddEndTagNode(const UniChar* name, long length) override;
    void AddTextNode(UniChar* text, long length, unsigned char owned) override;
    void AddCommentNode(const UniChar* text, long length) override;
    void AddCDATANode(const UniChar* text, long length, long column, long line) override;
    void AddProcessingInfo(const UniChar* text, long length) override;
    void DocumentTypeRead(const UniChar* text, long length) override;

    // The quoted form used in the dump.
    static std::string Quote(const UniChar* text, long length);

private:
    void Begin(const char* kind);

    DocumentParser& mParser;
    std::string& mOut;
};
