#pragma once

// CascadeSettings: what the tree and each element's computed style ask of the document whose
// cascade styles them: the page's mode, its vocabulary, the display and compatibility settings,
// whether it prints, its base font size and its text zoom. The style engine's cascade document
// (CascadeDocument: the page document, and the StyleSheetSet tools and tests style trees
// without a page with) is the one kind that answers, so that the style engine finds its own
// document from these answers without a search (GetCascadeDocument in CascadeDocument.h).
//
// A node finds its settings through its tree document, else through the process default (trees
// without a document): GetCascadeSettings in TreeDocument.h.

#include "document/tree/TreeDocument.h"

class ElementList;
struct PrefsCompatibility;
struct PrefsDisplay;

class CascadeSettings {
public:
    // The vocabulary the page reads its attribute keywords with.
    virtual ElementList* GetElementList() = 0;
    // Standards mode: a strict doctype above level 3.
    virtual bool IsStandardsMode() = 0;
    // The doctype level: 0 none recognised, above 3 standards mode.
    virtual long GetDoctypeLevel() = 0;
    virtual const PrefsDisplay& GetDisplayPrefs() = 0;
    virtual const PrefsCompatibility& GetCompatibilityPrefs() = 0;
    virtual bool IsPrinting() = 0;
    // The page's base font size in pixels and the text zoom.
    virtual float GetFontSize() = 0;
    virtual float GetFontScalingFactor() = 0;

protected:
    ~CascadeSettings() = default;

private:
    CascadeSettings() = default;
    friend class CascadeDocument;
};
