#pragma once

// What the style engine asks of the document whose sheets it parses, and of the page's error
// list. The page document implements StyleDocument; the page view's error list implements
// StyleErrorList. Both may be absent: a parser without a document is lax and resolves url()
// against its own address only; without an error list nothing is reported.

#include <cstdint>

class CSS2Parser;
class ElementList;

class StyleErrorList {
public:
    virtual ~StyleErrorList();

    // Registers a sheet's id with a copy of its URL unless present.
    virtual void AddDocument(long id, const char* url) = 0;
    // kind: low four bits 1 error, 3 hint; 32 marks a style-sheet message. The text is the
    // quoted source (UTF-8), possibly null.
    virtual void AddError(long id, unsigned char kind, long column, long line, short number, const char* text,
                          long length) = 0;
    // Drops the record of one id with its messages.
    virtual void Remove(long id) = 0;
};

class StyleDocument {
public:
    virtual ~StyleDocument();

    virtual ElementList* GetElementList() = 0;
    // The base URL (the base element's, else the page's own); null without one.
    virtual const char* GetBaseURL() = 0;
    // Standards mode (a strict doctype above level 3), and the per-site strict style-sheet
    // switch: either turns lax parsing off.
    virtual bool IsStandardsMode() = 0;
    virtual bool UsesStrictStyleSheets() = 0;
    // The page's language, for :lang() when no element names one; null without one.
    virtual const char* GetLanguage() = 0;
    // Loads the sheets named by @import rules; owner is the importing parser.
    virtual void AddStyleSheet(long count, const char** urls, const int16_t* media, const char* base, CSS2Parser* owner,
                               bool disabled) = 0;
    // The doctype level (0 none recognised, above 3 standards mode): sheets made for the
    // document match ids and classes exactly unless it is 0.
    virtual long GetDoctypeLevel() { return IsStandardsMode() ? 4 : 0; }
    // The page view's error list for sheets that report problems; null without a page view.
    virtual StyleErrorList* GetErrorList() { return nullptr; }
    // The id under which a style attribute files its problems.
    virtual long GetDocumentID() { return 1; }
};
