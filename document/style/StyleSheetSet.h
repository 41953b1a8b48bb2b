#pragma once

// StyleSheetSet: the sheets of one page and the settings that gate them, for the cascade of
// trees that have no page document: developer tools, tests and benchmarks. It holds the
// page's sheets and an optional user sheet, and answers the built-in sheets by the page's
// mode and settings exactly as a page document does. @import rules are not loaded here.
//
// The built-in sheets themselves (GetBuiltInStyleSheet) are shared by every document and
// made on first use from the text resources 456 (default), 457 (access keys) and 459
// (quirks mode).

#include "document/style/CascadeDocument.h"
#include "document/tree/computed/LayoutProperties.h"
#include "foundation/settings/PrefsRecords.h"

#include <memory>
#include <string>
#include <vector>

class ElementList;

enum : short { kDefaultStyleSheetID = 456, kAccessKeyStyleSheetID = 457, kQuirksStyleSheetID = 459 };

// The shared built-in sheet of that resource number; null when the resource is missing (the
// next call tries again).
StyleSheet* GetBuiltInStyleSheet(short resourceID);

class StyleSheetSet final : public CascadeDocument {
public:
    // Starts with the global display and compatibility settings, for screen, in quirks mode.
    StyleSheetSet();
    ~StyleSheetSet() override;

    // Parses UTF-8 text as the next page sheet (a style element's or a loaded sheet's).
    StyleSheet* AddPageStyleSheet(const std::string& text, const std::string& url = {}, short media = 0x1FF);
    // Parses UTF-8 text as the user's sheet number 1 (replacing an earlier one).
    StyleSheet* SetUserStyleSheet(const std::string& text);

    // The page's document-type level: 0 none recognised, 1 to 3 quirks mode, above 3
    // standards mode.
    void SetDoctypeLevel(long level) {
        mDoctypeLevel = level;
        LayoutProperties::InheritanceChanged();  // a table's colour inheritance depends on it
    }
    void SetPrinting(bool printing) { mPrinting = printing; }
    void SetURL(const std::string& url) { mURL = url; }
    void SetFontSize(float size) { mFontSize = size; }

    PrefsDisplay mDisplay;
    PrefsCompatibility mCompatibility;

    // CascadeDocument
    StyleSheet* GetDefaultStyleSheet() override;
    StyleSheet* GetAccessKeyStyleSheet() override;
    StyleSheet* GetQuirksStyleSheet() override;
    long CountPageStyleSheets() override { return long(mPageSheets.size()); }
    StyleSheet* GetPageStyleSheet(long index) override;
    StyleSheet* GetUserStyleSheet(long n) override;
    const PrefsDisplay& GetDisplayPrefs() override { return mDisplay; }
    const PrefsCompatibility& GetCompatibilityPrefs() override { return mCompatibility; }
    bool IsPrinting() override { return mPrinting; }
    const char* GetURL() override { return mURL.empty() ? nullptr : mURL.c_str(); }
    float GetFontSize() override;
    float GetFontScalingFactor() override { return 1.0f; }

    // StyleDocument
    ElementList* GetElementList() override { return mElementList.get(); }
    const char* GetBaseURL() override { return GetURL(); }
    bool IsStandardsMode() override { return mDoctypeLevel > 3; }
    bool UsesStrictStyleSheets() override { return false; }
    const char* GetLanguage() override { return nullptr; }
    void AddStyleSheet(long, const char**, const int16_t*, const char*, CSS2Parser*, bool) override {}
    long GetDoctypeLevel() override { return mDoctypeLevel; }

private:
    std::unique_ptr<ElementList> mElementList;
    std::vector<std::unique_ptr<StyleSheet>> mPageSheets;
    std::unique_ptr<StyleSheet> mUserSheet;
    std::string mURL;
    long mDoctypeLevel = 0;
    bool mPrinting = false;
    float mFontSize = 0;  // 0: the font size setting
};
