#pragma once

// A stand-in for tree construction, for tests only: it appends every element, text, comment
// and CDATA section in source order under the parser's root, without any repair (an end tag
// closes the nearest open element of its name; an EMPTY element or "/>" takes no content),
// and logs every construct as ParserTokenDump does. A test can run "scripts" when an element
// ends (document.write through the parser).

#include "document/tree/parser/ParserTokenDump.h"
#include "document/tree/parser/TreeConstruction.h"

#include <functional>
#include <string>
#include <vector>

class FakeTreeBuilder : public TreeConstruction {
public:
    FakeTreeBuilder(DocumentParser& parser, std::string& log);

    short AddTagNode(const UniChar* name, long length, const AttributeValues* attributes, short count,
                     unsigned char selfClosing) override;
    void AddEndTagNode(const UniChar* name, long length) override;
    void AddTextNode(UniChar* text, long length, unsigned char owned) override;
    void AddCommentNode(const UniChar* text, long length) override;
    void AddCDATANode(const UniChar* text, long length, long column, long line) override;
    void AddProcessingInfo(const UniChar* text, long length) override;

    // Called with the tag id after an element's end tag was handled.
    std::function<void(short tag)> mOnElementEnd;

    // The subtree as markup-like text: <b>text</b>, comments as <!--x-->, CDATA as <![x]>.
    static std::string Describe(Node* node);

private:
    DocumentParser& mParser;
    ParserTokenDump mLog;
    std::vector<Node*> mOpen;  // the root first
};
