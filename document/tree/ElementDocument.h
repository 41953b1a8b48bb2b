#pragma once

// ElementDocument: what the element classes tell and ask their page document when they are
// built: scripts and style sheets to load or run, page relations, the http-equiv headers of
// meta elements, the base URL and title, the colours, fonts and margins the body, font and
// link elements read or set, and the frameset and cell services. The page document (the
// document controller's Document) implements it beside TreeDocument; a node finds it through
// its tree document (ElementDocumentOf).
//
// A node without one (a tree built by a tool, or detached) gets the answers of a page that
// nobody shows: the settings' colours and font sizes, nothing is loaded, run or recorded.

#include "document/tree/Forward.h"
#include "platform/toolbox/Types.h"

#include <cstdint>
#include <functional>

class CURL;
class FSSpec;
class LListener;
struct EventRecord;
struct FontFamilyList;
struct PrefsEmbed;
struct PrefsScript;

class ElementDocument {
public:
    virtual ~ElementDocument();

    // The document's own URL (null without one), for decisions that depend on where the page
    // came from.
    virtual const char* GetURL() = 0;

    // ---- Scripts ----
    // The document's copy of the script settings: bit n of the language byte is a language
    // version the page may use (0 1.0 ... 5 1.5, 6 JScript, 7 1.6).
    virtual const PrefsScript& GetScriptPrefs() = 0;
    // The per-site script settings of a URL (the document's when no rule applies).
    virtual void GetSitePreferences(const char* url, PrefsScript& prefs) = 0;
    // Starts loading an external script for a script element; the parser is held until its text
    // arrives (NodeScript::SetScriptData) or the load ends without one (SetLoadEnded).
    virtual void AddJavaScript(const char* url, const char* charset, Node* element, bool defer) = 0;
    // Runs (or, with both forValue and event, keeps for that event) script text; kind 0 comes
    // from a script element, 1 from a style element of a script type. The caller keeps the
    // text. column and line are where the text starts in the source.
    virtual void AddJavaScript(const UniChar* text, long length, long column, long line, uint8_t kind, const char* src,
                               const UniChar* forValue, const UniChar* event, bool defer) = 0;

    // ---- Style sheets ----
    // The type a style element or attribute without one has (set by a content-style-type
    // header); null for none.
    virtual const UniChar* GetDefaultStyleSheetType() = 0;
    // An inline sheet (a style element's text) for the media mask, at the column and line where
    // its text starts; the element owns it (a script disables it through the element).
    virtual void AddStyleSheet(const UniChar* text, long length, int16_t media, const char* base, long column,
                               long line, Node* element) = 0;
    // A linked sheet, loaded by the document.
    virtual void AddStyleSheet(const char* url, int16_t media, Node* element, bool alternate, const UniChar* title) = 0;
    virtual void StyleSheetChanged() = 0;
    // False when no sheet of the element was found.
    virtual bool DisableStyleSheet(bool disabled, Node* element) = 0;
    // Applies the style sheets to the tree again.
    virtual void ReflowCSS(bool flag) = 0;
    // The body (or frameset) element once there is one; null before.
    virtual Node* GetBodyNode() = 0;
    virtual bool IsPrinting() = 0;

    // ---- Page relations of link elements ----
    virtual void AddPFRFont(const char* url) = 0;
    virtual void SetFavIcon(const char* url) = 0;
    virtual void PrefetchAdd(const char* url, bool flag) = 0;
    virtual void AddRSSFeed(const char* url, const UniChar* name) = 0;
    // direction: -1 from rel, 1 from rev, 0 from neither.
    virtual void AddStdLink(int16_t relation, const char* url, const UniChar* name, int8_t direction) = 0;

    // ---- http-equiv headers, base and title ----
    // Stores a cookie for the document's URL with the document's cookie settings.
    virtual void SetCookie(const char* cookie) = 0;
    virtual void SetHTTPRefresh(const UniChar* content, const char* url) = 0;
    // rank: a lower-ranked type or charset does not replace a higher one.
    virtual void SetContentType(const char* type, int8_t rank) = 0;
    // False when the name is refused (the charset in force stays).
    virtual bool SetCharset(const char* charset, int8_t rank) = 0;
    virtual void SetDefaultStyleSheetType(const UniChar* type) = 0;
    virtual void SetDefaultStyleSheet(const UniChar* title, bool flag) = 0;
    virtual void SetLinkHeader(const UniChar* content, Node* element) = 0;
    virtual bool IsKioskMode() = 0;
    virtual void SetKioskRootPage() = 0;
    // url null: no base URL from this element; target null: no default target.
    virtual void SetBaseURL(const char* url, const UniChar* target) = 0;
    // length -1: up to the terminator; null clears the title.
    virtual void SetTitle(const UniChar* title, long length) = 0;

    // ---- Colours, fonts and margins ----
    virtual RGBColor GetTextColor() = 0;
    virtual void SetTextColor(const RGBColor& color) = 0;
    virtual RGBColor GetLinkColor() = 0;
    virtual void SetLinkColor(const RGBColor& color) = 0;
    virtual RGBColor GetVisitedLinkColor() = 0;
    virtual void SetVisitedLinkColor(const RGBColor& color) = 0;
    virtual RGBColor GetActiveLinkColor() = 0;
    virtual void SetActiveLinkColor(const RGBColor& color) = 0;
    // Bit 0: the URL was visited.
    virtual long GetLinkVisitedState(const UniChar* url) = 0;
    // The base font size (basefont changes it) and the default one, in pixels.
    virtual int16_t GetBaseFontSize() = 0;
    virtual void SetBaseFontSize(int16_t size) = 0;
    virtual int16_t GetDefaultFontSize() = 0;
    // A font-family record (count, generic code, names), copied by the document.
    virtual void SetDefaultFontFamily(const FontFamilyList* family) = 0;
    // The default page margins in pixels.
    virtual void GetMargins(int16_t& horizontal, int16_t& vertical) = 0;

    // ---- Pictures of elements ----
    // The page's picture settings; null for a document that loads no pictures.
    virtual PrefsEmbed* GetPictureSettings() { return nullptr; }
    // Told when a picture of the page has come or changed; null for none.
    virtual LListener* GetImageListener() { return nullptr; }
    // The web archive the page was opened from; null for none.
    virtual FSSpec* GetWebArchive() { return nullptr; }

    // ---- Event handlers, forms and embedded objects ----
    // The page's handlers of an event of the node (eventID: the ON... attribute's id; event:
    // the platform event, null for none), the ancestors' and the document's after it. Answers
    // 4 when nothing ran, 3 when a handler called preventDefault, 2 when handlers gave no
    // verdict, else the verdict (0: the default action is cancelled).
    virtual long RunEventHandler(Node*, int16_t, const EventRecord*) { return 4; }
    // The same, with the event's default action given the answer once the handlers ran: at
    // once, or when an event that had to wait for a running script is delivered (so a submit
    // a script's click() caused is still refused by its listener's preventDefault).
    virtual void RunEventHandlerThen(Node* target, int16_t eventID, const EventRecord* event,
                                     std::function<void(long)> defaultAction) {
        defaultAction(RunEventHandler(target, eventID, event));
    }
    // Control and a key typed in a text field: the page's access key, worked once the field
    // is done with the key.
    virtual void HandleAccessKeyDelayed(UniChar) {}
    // A script element's file was handed to the scripts to run: its load event.
    virtual void ScriptFileRan(Node*) {}
    // Whether the node stands in the page's own tree (not detached, not in a fragment).
    virtual bool IsInPage(Node*) { return false; }
    // False once the page is gone (a handler may have closed it).
    virtual bool IsAlive() const { return true; }
    // Opens a form's submission (url: its action, data and target) as the page's links open;
    // the page, the form and its controls may be gone when it returns.
    virtual void SubmitForm(CURL&) {}
    // A control of the page took the focus: it becomes the active one, and the window gives it
    // the Return key.
    virtual void ControlTookFocus(Node*) {}
    // The parser is running: an element made now is counted by the parse itself.
    virtual bool IsParsing() const { return false; }
    // The user stopped the page's load.
    virtual bool IsStoppedByUser() const { return false; }
    // An object element's type as the page's probe found it; null before it answered.
    virtual const char* GetObjectContentType(Node*) const { return nullptr; }
    // An object's load the page's load waits for. False when the count did not rise (the
    // page's load is complete): the object must not take a count off later either.
    virtual bool IncreaseDownloadCount(bool) { return false; }
    virtual void DecreaseDownloadCount() {}

    // ---- Frames and tables ----
    virtual void OnLoadFrameset(Node* frameset) = 0;
    // Sets one CSS property on a node as a script would.
    virtual void SetCSSProperty(Node* node, const char* property, const char* value) = 0;
};

// The element document of a node's tree document; null when it has none.
ElementDocument* ElementDocumentOf(Node* node);
