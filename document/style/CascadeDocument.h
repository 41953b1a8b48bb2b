#pragma once

// CascadeDocument: what an element's style application asks of the document beside the
// settings the tree reads too (CascadeSettings): the sheets in cascade order and the URL a
// style attribute's url() values resolve against. The page document implements it beside
// TreeDocument, and so does StyleSheetSet (the driver that tools and tests share).
//
// Making the first one installs the style engine's answers to the tree (TreeStyle), so that
// every tree styled in a program with a cascade document gets its presentational and inline
// style whether or not the tree has a document.

#include "document/style/StyleDocument.h"
#include "document/tree/CascadeSettings.h"
#include "document/tree/TreeDocument.h"

#include <cstdint>

class Node;
class StyleSheet;

class CascadeDocument : public StyleDocument, public CascadeSettings {
public:
    CascadeDocument();
    ~CascadeDocument() override;

    // Both bases ask these; one answer serves both.
    ElementList* GetElementList() override = 0;
    bool IsStandardsMode() override = 0;
    long GetDoctypeLevel() override = 0;

    // The built-in sheets (null where the document's mode or settings leave one out).
    virtual StyleSheet* GetDefaultStyleSheet() = 0;
    virtual StyleSheet* GetAccessKeyStyleSheet() = 0;
    virtual StyleSheet* GetQuirksStyleSheet() = 0;
    // The page's sheets in cascade order, 1-based; null outside 1..count.
    virtual long CountPageStyleSheets() = 0;
    virtual StyleSheet* GetPageStyleSheet(long index) = 0;
    // The user's sheet number n (1-based), null outside the list.
    virtual StyleSheet* GetUserStyleSheet(long n) = 0;

    // The document's URL, the base of a style attribute's url() values; null without one.
    virtual const char* GetURL() = 0;
};

// A node's cascade document: its tree document's, else the process default (tools and tests
// that build trees without a document); null when there is neither. Every CascadeSettings is a
// CascadeDocument, so the cast only moves the pointer.
inline CascadeDocument* GetCascadeDocument(Node* node) {
    return static_cast<CascadeDocument*>(GetCascadeSettings(node));
}
// The cascade document of nodes that have none (not owned; null for none).
inline void SetDefaultCascadeDocument(CascadeDocument* document) { SetDefaultCascadeSettings(document); }
inline CascadeDocument* GetDefaultCascadeDocument() {
    return static_cast<CascadeDocument*>(GetDefaultCascadeSettings());
}
