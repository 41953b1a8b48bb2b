/*
 * Supplies the style sheets and settings a cascade asks for when no page document exists. The
 * built-in sheets are parsed once per process and shared, while page and user sheets belong to the
 * set, which hands out plain pointers to them. Text arrives as UTF-8 and is widened before
 * parsing. The getters then answer from the set's current display settings, doctype level and font
 * size, so a change to those takes effect at the next query.
 */
#include "document/style/StyleSheetSet.h"

#include "document/style/CSS2Parser.h"
#include "document/style/StyleSheet.h"
#include "document/tree/parser/ElementList.h"
#include "foundation/UnicodeText.h"
#include "foundation/settings/Preferences.h"
#include "platform/toolbox/Resources.h"

#include <algorithm>

namespace {

// The document the built-in sheets are parsed for: they outlive every page, so they keep a
// vocabulary of their own (only the static tag and attribute rows matter to them).
class BuiltInDocument final : public StyleDocument {
public:
    ElementList* GetElementList() override { return &mElementList; }
    const char* GetBaseURL() override { return nullptr; }
    bool IsStandardsMode() override { return false; }
    bool UsesStrictStyleSheets() override { return false; }
    const char* GetLanguage() override { return nullptr; }
    void AddStyleSheet(long, const char**, const int16_t*, const char*, CSS2Parser*, bool) override {}

private:
    ElementList mElementList{true};
};

// The result always ends in a zero, so callers pass size() - 1 as the length. If the conversion
// yields null, only that zero remains and the sheet is parsed from empty text.
std::vector<UniChar> Wide(const std::string& utf8) {
    std::vector<UniChar> out;
    if (UniChar* text = UnicodeText::NewUniCharStringFromUTF8(utf8.c_str(), long(utf8.size()))) {
        out.assign(text, text + UnicodeText::UniCharStringLength(text));
        UnicodeText::FreeUniCharString(text);
    }
    out.push_back(0);
    return out;
}

}  // namespace

// The document is a static because the sheets are built with its address and live as long as it
// does. An unknown number returns null before the array is indexed.
StyleSheet* GetBuiltInStyleSheet(short resourceID) {
    static BuiltInDocument document;
    static std::unique_ptr<StyleSheet> sheets[3];
    const int slot = resourceID == kDefaultStyleSheetID     ? 0
                     : resourceID == kAccessKeyStyleSheetID ? 1
                     : resourceID == kQuirksStyleSheetID    ? 2
                                                            : -1;
    if (slot < 0) return nullptr;
    if (!sheets[slot]) {
        std::string_view text;
        if (!GetTextResource(resourceID, text)) return nullptr;
        const short media = slot == 0 ? kCSSMediaAll : kCSSMediaScreen;
        sheets[slot] = std::make_unique<StyleSheet>(text.data(), long(text.size()), &document, media, false);
    }
    return sheets[slot].get();
}

StyleSheetSet::StyleSheetSet()
    : mDisplay(Preferences::sDisplay),
      mCompatibility(Preferences::sCompatibility),
      mElementList(std::make_unique<ElementList>(true)) {}

StyleSheetSet::~StyleSheetSet() {
    if (GetDefaultCascadeDocument() == this) SetDefaultCascadeDocument(nullptr);
}

StyleSheet* StyleSheetSet::AddPageStyleSheet(const std::string& text, const std::string& url, short media) {
    auto sheet = std::make_unique<StyleSheet>(this, media);
    const std::vector<UniChar> wide = Wide(text);
    // The sheet is filled before it joins the list, so page sheet queries made during parsing
    // don't count it yet.
    sheet->SetData(wide.data(), long(wide.size()) - 1, url.empty() ? GetURL() : url.c_str(), false, 1, 0);
    mPageSheets.push_back(std::move(sheet));
    return mPageSheets.back().get();
}

StyleSheet* StyleSheetSet::SetUserStyleSheet(const std::string& text) {
    const std::vector<UniChar> wide = Wide(text);
    // The assignment destroys the earlier user sheet, so pointers to it must not be kept across
    // this call.
    mUserSheet = std::make_unique<StyleSheet>(wide.data(), long(wide.size()) - 1, this, kCSSMediaAll, nullptr, false, 1,
                                              0, false);
    return mUserSheet.get();
}

StyleSheet* StyleSheetSet::GetDefaultStyleSheet() { return GetBuiltInStyleSheet(kDefaultStyleSheetID); }

StyleSheet* StyleSheetSet::GetAccessKeyStyleSheet() {
    return mDisplay.mAccessKeys ? GetBuiltInStyleSheet(kAccessKeyStyleSheetID) : nullptr;
}

StyleSheet* StyleSheetSet::GetQuirksStyleSheet() {
    // Level 3 still gets the quirks sheet; level 4 gets null.
    return mDoctypeLevel > 3 ? nullptr : GetBuiltInStyleSheet(kQuirksStyleSheetID);
}

StyleSheet* StyleSheetSet::GetPageStyleSheet(long index) {
    // Indexes start at 1: with two sheets, 1 and 2 are valid, while 0 and 3 give null.
    return index >= 1 && index <= long(mPageSheets.size()) ? mPageSheets[size_t(index - 1)].get() : nullptr;
}

StyleSheet* StyleSheetSet::GetUserStyleSheet(long n) { return n == 1 ? mUserSheet.get() : nullptr; }

float StyleSheetSet::GetFontSize() {
    // The minimum applies to a size set here as well as to the setting: a size of 9 with a minimum
    // of 12 gives 12.
    const float size = mFontSize > 0 ? mFontSize : float(Preferences::sFontSize);
    return std::max(size, float(Preferences::sFontMinSize));
}
