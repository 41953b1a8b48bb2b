#pragma once

// TreeConstruction: the half of a parse that turns tokens into nodes. The tokenizer of
// DocumentParser reads the text and calls these, one construct at a time, on the parse
// thread; the implementation repairs the markup, inserts nodes under the parser's root and
// reports problems through the parser (DocumentParser::SetHTMLError, AddToErrorReport) at
// the parser's current line and column.
//
// Every text pointer points into the parser's input or its scratch buffers and is valid only
// during the call, except a text handed over owned. Reading may resume after a call returns at
// an index the call moved (a script run from AddTagNode or AddEndTagNode may splice written
// text in), so implementations do not cache the parser's position.

#include "document/tree/Forward.h"
#include "platform/toolbox/Types.h"

#include <functional>
#include <memory>

class DocumentParser;
struct AttributeValues;

class TreeConstruction {
public:
    virtual ~TreeConstruction();

    // A start tag with its attributes in source order; selfClosing when it ended with "/>".
    // Returns the tag id of the element made (0 when dropped; the id of noembed, noframes or
    // noscript when their content is to be skipped). The id decides raw-text reading: listing,
    // plaintext, xmp, script, style and textarea.
    virtual short AddTagNode(const UniChar* name, long length, const AttributeValues* attributes, short count,
                             unsigned char selfClosing) = 0;
    virtual void AddEndTagNode(const UniChar* name, long length) = 0;
    // owned: text is a string made by UnicodeText that the callee takes over (and frees).
    virtual void AddTextNode(UniChar* text, long length, unsigned char owned) = 0;
    // The comment's text, its closing "-->" already dropped.
    virtual void AddCommentNode(const UniChar* text, long length) = 0;
    // A CDATA section, the content of a script or style element, or a declaration other than
    // the document type; column and line of where it started.
    virtual void AddCDATANode(const UniChar* text, long length, long column, long line) = 0;
    // The text between "<?" and ">", the "?" before ">" included.
    virtual void AddProcessingInfo(const UniChar* text, long length) = 0;

    // The document type declaration was read (the parser has applied it already).
    virtual void DocumentTypeRead(const UniChar* text, long length);

    // The end of the text, before the tree is marked complete: the place for notices about
    // the whole document (the XHTML well-formedness notice).
    virtual void EndOfText();
    // After the tree is marked complete: finish every open element from the body down.
    virtual void FinishOpenElements();

    // Asked before a report of an object end tag (code 33, tag 70) is made: true when the
    // end tag closed the fallback content of an ignored object and nothing is to be reported.
    virtual bool TakeIgnoredObjectEnd();
};

// Makes the tree construction of one parse.
using TreeConstructionMaker = std::function<std::unique_ptr<TreeConstruction>(DocumentParser&)>;
