#pragma once

// ParserDocument: what the markup parser asks of the document it builds a tree for. The page
// document (the document controller's Document) implements it; it also listens to the
// Parser's numbered messages 70001-70009 (ParserMessages.h). A parse without a document
// (a developer tool) takes the global settings and reports nothing.

#include "document/tree/Forward.h"
#include "platform/toolbox/Types.h"

struct PrefsCompatibility;
struct PrefsDisplay;
struct PrefsScript;

// The document-type kinds a declaration sets.
enum : unsigned char {
    kDoctypeKindHTML2 = 2,  // HTML 2.0 or no version
    kDoctypeKindHTML32 = 3,
    kDoctypeKindHTML4 = 4,
    kDoctypeKindXHTML = 5,
};

class ParserDocument {
public:
    virtual ~ParserDocument();

    virtual long GetDocumentID() const = 0;
    // The document the nodes belong to; null makes nodes without a document.
    virtual TreeDocument* GetTreeDocument() = 0;
    // Adds a validity report (kind 17 error, 18 warning, 19 left out by settings) to the page's
    // error list; text is 8-bit context of the given length.
    virtual void AddError(long documentID, unsigned char kind, short column, short line, short code, short tag,
                          short attribute, const char* text, long length) = 0;
    // Makes the parser's html element the document's root node; the document owns it from then on.
    virtual void SetDocumentNode(Node* root) = 0;
    // The document's URL text (a plain-text page takes its title from it); null when none.
    virtual const char* GetURL() = 0;

    // Per-site copies of the settings records for the document's URL.
    virtual const PrefsCompatibility& GetCompatibilityPrefs() = 0;
    virtual const PrefsDisplay& GetDisplayPrefs() = 0;
    virtual const PrefsScript& GetScriptPrefs() = 0;

    // Flags the document-type declaration sets, and the two it reads.
    virtual void SetDoctypeKind(unsigned char kind) = 0;
    virtual void SetXHTMLDocument(bool on) = 0;
    virtual bool IsXHTMLDocument() const = 0;
    virtual void SetStrict(bool on) = 0;
    virtual bool IsServedAsXHTML() const = 0;            // set from an XHTML MIME type
    virtual bool FragmentsTakeDeclarations() const = 0;  // fragment parses may set the document type

    // The count of open tables and form controls that the document weighs when it schedules
    // layout while the parse runs: tree construction adds when it inserts a table, select,
    // button or textarea and takes the same amount off when it closes one. A parse without a
    // page (a developer tool) keeps no count, which is what the base does.
    virtual void AddOpenTablesAndControls(long delta);
};
