#pragma once

// TreeDocument: what the nodes of a tree ask of the document that owns them. The page
// document (the document controller's Document) implements it. A node without a document
// (a null pointer) gets the answers a document gives when nothing else can reach the node:
// removed nodes are deleted at once and nothing is redrawn or scheduled.

#include "document/tree/Forward.h"
#include "platform/toolbox/Types.h"

#include <string>
#include <vector>

class ElementDocument;

// The per-document node lists that elements put themselves on and take themselves off.
enum class DocumentNodeList : int32_t {
    kMaps,          // map elements, for client-side image maps
    kForms,         // form elements
    kFormElements,  // form controls in tab order
    kFrames,        // frame elements
    kScrollAreas,   // nodes with their own scroll area
    kImageHolders,  // nodes holding background images
    kBlinking,      // blinking nodes (with the blink timer)
    kFloats,        // floating boxes
    kImages,        // elements whose content is an image (their image data registers them)
};

class TreeDocument {
public:
    virtual ~TreeDocument();

    // Takes a node unlinked from the tree off the caller's hands: kept detached while scripts
    // may still reach it, else deleted. Null is ignored.
    virtual void AddRemovedNode(Node* node, bool keep, Node* parent, Node* next) = 0;
    // Forgets a node that is being destroyed (drops it from every list that names it).
    virtual void RemoveNode(Node* node) = 0;
    virtual void RefreshNode(Node* node, bool flag) = 0;
    virtual void Reflow(Node* node) = 0;

    // The pairs of nesting correction and the element it continues (null: none); a correction
    // registers when it is made and leaves when it is destroyed.
    virtual void AddNestingCorrection(Node* correction, Node* continued) = 0;
    virtual void RemoveNestingCorrection(Node* correction) = 0;

    // Marks the node so that its teardown takes it off every list again (see Node::~Node).
    void AddToNodeList(Node* node, DocumentNodeList list);
    // The nodes of a list in the order they were added; null when the document keeps none.
    virtual const std::vector<Node*>* GetNodeList(DocumentNodeList) { return nullptr; }
    virtual void RemoveFromNodeList(Node* node, DocumentNodeList list) = 0;

    // The vocabulary of this document (documentID 0) or of a frame document with that id.
    virtual ElementList* GetElementList(long documentID) = 0;
    virtual long GetDocumentID() const = 0;
    // The page document's side for the element classes (ElementDocument.h); null for a tree
    // without a page.
    virtual ElementDocument* GetElementDocument() { return nullptr; }

    // The base URL text (the base element's, else the document's own), the charset name and
    // the default link target; null when the document has none.
    virtual const char* GetBaseURL() = 0;
    // The address that stands for the page's origin, never its base (a base element may name
    // anything): what decides whether the page may reach local files, and the referrer of what
    // it asks for. A page that holds what its opener put there (about:blank, data:, javascript:,
    // a frame a script wrote) answers its opener's; null for a page without any address (a
    // developer tool's).
    virtual const char* GetPageURL() { return nullptr; }
    virtual const char* GetCharset() = 0;
    virtual const UniChar* GetBaseTarget() = 0;

    // Script side: the engine of the document (null without one), the lookup cache of ids and
    // names, and the &{...}; entities of attribute values.
    virtual Zeph* GetScriptEngine() = 0;
    virtual void RemoveDOMCache(const UniChar* idOrName) = 0;
    // Evaluates the script entity text; true with a new UTF-16 buffer (freed with
    // UnicodeText::FreeUniCharString) when the script yields a string.
    virtual bool ResolveJavaScriptEntity(const UniChar* text, long length, UniChar** result, long& resultLength) = 0;
    // The script engine's 8-bit form of a text (a javascript: URL's); a negative length reads
    // up to the terminating zero. The script half converts it; a document without one has no
    // engine to read it and narrows it to Latin-1, "?" for other characters.
    virtual std::string UnicodeToZeph(const UniChar* text, long length);
    // Makes the handler of an ON... attribute (eventID its attribute id) for the node's
    // scripts; false only for a node inside a fragment. A document without scripts ignores it.
    virtual bool DefineEventHandler(Node* node, int16_t eventID, const UniChar* text, long length);

    // A document a frame element shows: still loading (itself or a frame of it), and gone as
    // its frame goes (a page document leaves its frame first, and goes once a page being built
    // into it is done).
    virtual bool IsBusy() const { return false; }
    virtual void DeleteFromFrame() { delete this; }

    // What layout asks of the page (its float registry, layout scheduling, view and scroll
    // position); null for a document that is never laid out.
    virtual LayoutDocument* GetLayoutDocument();
    // What styling asks of the page (its mode and settings: CascadeSettings.h); null for a
    // document without.
    virtual CascadeSettings* GetCascadeSettings();

    // The nesting level of the quotes generated content opens and closes, in document order
    // over the whole document.
    int16_t& QuoteLevel() { return mQuoteLevel; }

protected:
    // Puts the node on the list (once); AddToNodeList has marked it already.
    virtual void AddNodeToList(Node* node, DocumentNodeList list) = 0;

private:
    int16_t mQuoteLevel = 0;
};

// A node's cascade settings: its tree document's, else the process default (tools and tests
// that build trees without a document); null when there is neither.
CascadeSettings* GetCascadeSettings(Node* node);
// The cascade settings of nodes that have none (not owned; null for none).
void SetDefaultCascadeSettings(CascadeSettings* settings);
CascadeSettings* GetDefaultCascadeSettings();
