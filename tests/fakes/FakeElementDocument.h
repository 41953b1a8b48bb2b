#pragma once

// A page document as the element classes meet it (ElementDocument), built from the document
// controller's contract, on top of the tree document fake: it answers with its own colours,
// font sizes, margins and settings (set by the test) and logs every call an element makes as
// one line of text, in order, so a test reads what the document was told.

#include "document/tree/ElementDocument.h"
#include "foundation/settings/PrefsRecords.h"
#include "tests/fakes/FakeTreeDocument.h"

#include <set>
#include <string>
#include <vector>

class NodeScript;

class FakeElementDocument : public FakeTreeDocument, public ElementDocument {
public:
    explicit FakeElementDocument(ElementType type = kElementTypeHTML) : FakeTreeDocument(type) {}

    ElementDocument* GetElementDocument() override { return this; }

    const char* GetURL() override { return mURL.empty() ? nullptr : mURL.c_str(); }
    const PrefsScript& GetScriptPrefs() override { return mScript; }
    void GetSitePreferences(const char* url, PrefsScript& prefs) override;
    void AddJavaScript(const char* url, const char* charset, Node* element, bool defer) override;
    void AddJavaScript(const UniChar* text, long length, long column, long line, uint8_t kind, const char* src,
                       const UniChar* forValue, const UniChar* event, bool defer) override;
    const UniChar* GetDefaultStyleSheetType() override;
    void AddStyleSheet(const UniChar* text, long length, int16_t media, const char* base, long column,
                       long line, Node* element) override;
    void AddStyleSheet(const char* url, int16_t media, Node* element, bool alternate, const UniChar* title) override;
    void StyleSheetChanged() override { mCalls.push_back("StyleSheetChanged"); }
    bool DisableStyleSheet(bool disabled, Node*) override;
    void ReflowCSS(bool flag) override;
    // The body or frameset under the root, once there is one.
    Node* GetBodyNode() override;
    bool IsPrinting() override { return mPrinting; }
    void AddPFRFont(const char* url) override;
    void SetFavIcon(const char* url) override;
    void PrefetchAdd(const char* url, bool flag) override;
    void AddRSSFeed(const char* url, const UniChar* name) override;
    void AddStdLink(int16_t relation, const char* url, const UniChar* name, int8_t direction) override;
    void SetCookie(const char* cookie) override;
    void SetHTTPRefresh(const UniChar* content, const char* url) override;
    void SetContentType(const char* type, int8_t rank) override;
    bool SetCharset(const char* charset, int8_t rank) override;
    void SetDefaultStyleSheetType(const UniChar* type) override;
    void SetDefaultStyleSheet(const UniChar* title, bool flag) override;
    void SetLinkHeader(const UniChar* content, Node* element) override;
    bool IsKioskMode() override { return mKiosk; }
    void SetKioskRootPage() override { mCalls.push_back("SetKioskRootPage"); }
    void SetBaseURL(const char* url, const UniChar* target) override;
    void SetTitle(const UniChar* title, long length) override;
    RGBColor GetTextColor() override { return mTextColor; }
    void SetTextColor(const RGBColor& color) override { mTextColor = color; }
    RGBColor GetLinkColor() override { return mLinkColor; }
    void SetLinkColor(const RGBColor& color) override { mLinkColor = color; }
    RGBColor GetVisitedLinkColor() override { return mVisitedLinkColor; }
    void SetVisitedLinkColor(const RGBColor& color) override { mVisitedLinkColor = color; }
    RGBColor GetActiveLinkColor() override { return mActiveLinkColor; }
    void SetActiveLinkColor(const RGBColor& color) override { mActiveLinkColor = color; }
    long GetLinkVisitedState(const UniChar* url) override;
    int16_t GetBaseFontSize() override { return mBaseFontSize; }
    void SetBaseFontSize(int16_t size) override { mBaseFontSize = size; }
    int16_t GetDefaultFontSize() override { return mDefaultFontSize; }
    void SetDefaultFontFamily(const FontFamilyList* family) override;
    void GetMargins(int16_t& horizontal, int16_t& vertical) override;
    void OnLoadFrameset(Node*) override { mCalls.push_back("OnLoadFrameset"); }
    void SetCSSProperty(Node* node, const char* property, const char* value) override;

    // The calls, one line each: the call's name, then its arguments (text as UTF-8, null as
    // "null"), separated by " | ".
    std::vector<std::string> mCalls;

    std::string mURL = "http://example.test/dir/page.html";
    PrefsScript mScript;
    std::set<std::string> mScriptsOffFor;    // site URLs whose script settings are off
    std::set<std::string> mVisited;          // link texts the history knows
    std::vector<UniChar> mDefaultStyleType;  // empty: none
    NodeScript* mEndLoadAtOnce = nullptr;    // a script whose load ends without text when asked
    Node* mRoot = nullptr;                   // the html element, when the parser made one
    bool mPrinting = false;
    bool mKiosk = false;
    RGBColor mTextColor{0, 0, 0};
    RGBColor mLinkColor{0, 0, 0xEEEE};
    RGBColor mVisitedLinkColor{0x5555, 0x1A1A, 0x8B8B};
    RGBColor mActiveLinkColor{0xFFFF, 0, 0};
    int16_t mBaseFontSize = 12;
    int16_t mDefaultFontSize = 12;
    int16_t mMarginH = 10;
    int16_t mMarginV = 15;
};
