#pragma once

// CascadeDocument: what an element's style application and its computed style ask of the
// document: the sheets in cascade order, the display and compatibility settings that gate
// them, the page's mode and its font sizes. The page document implements it beside
// TreeDocument, and so does StyleSheetSet (the driver that tools and tests share).
//
// A node finds its cascade document through its tree document when that object is one too,
// else through the process default (tools and tests that build trees without a document):
// GetCascadeDocument in document/tree/TreeDocument.h.

#include "document/style/StyleDocument.h"
#include "document/tree/TreeDocument.h"

#include <cstdint>

class StyleSheet;
struct PrefsCompatibility;
struct PrefsDisplay;

class CascadeDocument : public StyleDocument {
public:
    ~CascadeDocument() override;

    // The built-in sheets (null where the document's mode or settings leave one out).
    virtual StyleSheet* GetDefaultStyleSheet() = 0;
    virtual StyleSheet* GetAccessKeyStyleSheet() = 0;
    virtual StyleSheet* GetQuirksStyleSheet() = 0;
    // The page's sheets in cascade order, 1-based; null outside 1..count.
    virtual long CountPageStyleSheets() = 0;
    virtual StyleSheet* GetPageStyleSheet(long index) = 0;
    // The user's sheet number n (1-based), null outside the list.
    virtual StyleSheet* GetUserStyleSheet(long n) = 0;

    virtual const PrefsDisplay& GetDisplayPrefs() = 0;
    virtual const PrefsCompatibility& GetCompatibilityPrefs() = 0;
    virtual bool IsPrinting() = 0;
    // The document's URL, the base of a style attribute's url() values; null without one.
    virtual const char* GetURL() = 0;
    // The page's base font size in pixels and the text zoom.
    virtual float GetFontSize() = 0;
    virtual float GetFontScalingFactor() = 0;
};
