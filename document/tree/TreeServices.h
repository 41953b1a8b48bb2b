#pragma once

// TreeServices: what the document tree needs of subsystems that are not part of it and that
// no document holds: layout boxes, script wrappers, colour values, built-in image names,
// style-sheet copies and URLs. The application installs the implementation that forwards to
// the real subsystems (SetTreeServices); tests install fakes.
//
// The base class answers URLs with the URL value (CURL), colours with the value vocabulary,
// styles with the answers the style engine installed (TreeStyle.h), script wrappers with the
// engine's DOM, and built-in image names by their prefix. For
// subsystems a program leaves out (a test of the tree alone) it answers where the tree can go
// on without them (no layout box); a service that needs a value it cannot give throws
// TreeServiceMissing, so a missing subsystem shows as a clear error, never a wrong value.

#include "document/tree/Forward.h"
#include "document/tree/NodeLayoutBox.h"
#include "platform/toolbox/Types.h"

#include <stdexcept>
#include <string>

class TreeServiceMissing : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class TreeServices {
public:
    virtual ~TreeServices();

    // Layout: a new box of the kind for the node, owned by the node; null when none. The base
    // asks the maker layout installed (SetLayoutBoxMaker).
    virtual NodeLayoutBox* CreateLayoutBox(Node* node, LayoutBoxKind kind);

    // Layout: a text node is complete; its inline container's text layout makes a floating
    // first letter from it when it wants one and has none yet, then finishes. The base asks
    // the layout installed (TreeLayout).
    virtual void FinishTextLayout(TextLayoutObject* layout, NodeText* text);
    // Text: the height of a lowercase x in the node's font per pixel of its font size (the
    // ex unit); the base asks the layout installed (TreeLayout).
    virtual float XHeightRatio(Node* node);

    // Script engine: the wrapper cached in *cache, made for the node reference and DOMType
    // when the cache is empty; null without an engine.
    virtual ZephTypeObject* CreateDOMElement(ZephTypeObject** cache, Zeph* engine, int32_t nodeReference,
                                             int32_t domType);
    // Script engine: the same for a frame element, whose object also links the engine of the
    // document shown in the frame (null when the frame shows none yet).
    virtual ZephTypeObject* CreateDOMContainerElement(ZephTypeObject** cache, Zeph* engine, int32_t nodeReference,
                                                      int32_t domType, Zeph* childEngine);

    // Style: colour names (case-insensitive, at most 31 characters; strict: only names of
    // strict CSS) and hexadecimal colours ("#" optional, at most 7 characters, 1 to 3 digits
    // doubled, 4 or more read as one number whose low 24 bits are RRGGBB, at least 3 in all).
    virtual bool ResolveColorName(const UniChar* text, long length, RGBColor& rgb, bool strict);
    virtual bool ResolveColorHex(const UniChar* text, long length, RGBColor& rgb);
    // Style: computes the node's style (full: the style sheets too, else only its
    // presentational attributes) at the source position of its start tag, leaving the computed
    // display on the element and the display, position and float on its layout box.
    virtual void ApplyStyleSheets(Node* node, long line, long column, bool full);
    // Style: adds the computed style of `from` to that of `to` (a nesting correction takes
    // over the style of the element it continues).
    virtual void CopyComputedStyle(Node* from, Node* to);
    // Style: applies the inherited properties of `from`'s computed style to `to`'s.
    virtual void InheritStyle(Node* from, Node* to);
    // Style sheets: a copy for another document, and deletion of a sheet a node owned.
    virtual StyleSheet* CopyStyleSheet(StyleSheet* sheet, TreeDocument* document);
    virtual void DeleteStyleSheet(StyleSheet* sheet);

    // URLs: whether a text is a complete URL; the URL text of a text resolved against a base
    // (parsed alone when base is null) in a charset; the URL text of an 8-bit URL (the script
    // engine's form of a javascript: URL); a URL without its fragment.
    virtual bool IsCompleteURL(const UniChar* text, long length);
    virtual std::string ResolveURL(const char* base, const UniChar* text, long length, const char* charset);
    virtual std::string ParseURL(const char* text);
    virtual std::string URLWithoutFragment(const char* url);

    // Images: whether a text names a built-in image ("internal-" names).
    virtual bool IsInternalImageURL(const UniChar* text);
};

TreeServices& GetTreeServices();
// Installs services (not owned); null puts the unbuilt ones back.
void SetTreeServices(TreeServices* services);
