// The document's style sheets: the built-in and user sheets shared by every document, and
// the page's own sheets in the order the cascade reads them. A sheet imported by another is
// inserted just before its importer, so the importer's rules win at equal specificity; loaded
// sheets are applied in the order they were asked for (a batch, see DocumentDownload.cpp).
// Titled sheets start disabled and are enabled by activating their title: the preferred
// title when the body starts, or the user's menu choice.

#include "document/controller/Document.h"

#include "document/controller/DocumentServices.h"
#include "document/style/CSS2Parser.h"
#include "document/style/StyleSheet.h"
#include "document/style/StyleSheetSet.h"
#include "document/tree/Node.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/parser/ElementList.h"
#include "foundation/FSSpecList.h"
#include "foundation/UnicodeText.h"
#include "foundation/cstringtools.h"
#include "foundation/settings/Preferences.h"
#include "platform/files/FSSpec.h"
#include "platform/framework/LStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace {

// The user's sheets outlive every page, so they are parsed for a document of their own
// rather than for whichever page asked first.
class UserSheetDocument final : public StyleDocument {
public:
    // These answers are fixed, so one parse of a user sheet serves standards and quirks pages
    // alike, and nothing in it depends on the page being shown.
    ElementList* GetElementList() override { return &mElementList; }
    const char* GetBaseURL() override { return nullptr; }
    bool IsStandardsMode() override { return false; }
    bool UsesStrictStyleSheets() override { return false; }
    const char* GetLanguage() override { return nullptr; }
    // Imports are reported through this call, which Document answers by loading them. The empty
    // body here means that an import in a user sheet brings in no further sheet.
    void AddStyleSheet(long, const char**, const int16_t*, const char*, CSS2Parser*, bool) override {}

private:
    ElementList mElementList{true};
};

// The order follows Preferences::sCSSPaths, and the vector owns the sheets; GetUserStyleSheet
// hands out plain pointers into it.
std::vector<std::unique_ptr<StyleSheet>> sUserStyleSheets;
// The preferences' hash at the last build. A different hash makes UserStyleSheetCount parse the
// files again.
SInt16 sUserStyleSheetHash = -1;
// Kept apart from the hash so that ForgetUserStyleSheets can force a rebuild while the preferences
// stay the same.
bool sUserStyleSheetsBuilt = false;

// Two missing titles match, but a missing title does not match an empty one.
bool SameTitle(const UniChar* a, const UniChar* b) {
    if (a == nullptr || b == nullptr) return a == b;
    return UnicodeText::UniCharStringCompare(a, b) == 0;
}

// Unlike titles, two missing URLs do not match, so sheets without a URL are not taken for copies
// of one another.
bool SameURL(const char* a, const char* b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }

// A sheet without a parser gives null, which SameURL matches with nothing.
const char* ParserURL(const StyleSheet& sheet) {
    return sheet.GetParser() != nullptr ? sheet.GetParser()->GetURL() : nullptr;
}

}  // namespace

// Built-in and user sheets ----------------------------------------------------------------------------

StyleSheet* Document::GetDefaultStyleSheet() { return GetBuiltInStyleSheet(kDefaultStyleSheetID); }

StyleSheet* Document::GetAccessKeyStyleSheet() {
    return mDisplay.mAccessKeys != 0 ? GetBuiltInStyleSheet(kAccessKeyStyleSheetID) : nullptr;
}

// A doctype level above 3 turns the quirks sheet off; levels up to and including 3 get it.
StyleSheet* Document::GetQuirksStyleSheet() {
    return mDoctypeLevel > 3 ? nullptr : GetBuiltInStyleSheet(kQuirksStyleSheetID);
}

// Counting is also what builds the list: it is parsed on the first call, after
// ForgetUserStyleSheets, and when the preferences' hash has changed. A rebuild destroys the old
// sheets, so a pointer from GetUserStyleSheet must not be kept across a later call that may
// rebuild.
long Document::UserStyleSheetCount() {
    if (sUserStyleSheetsBuilt && Preferences::sCSSHashValue == sUserStyleSheetHash)
        return long(sUserStyleSheets.size());
    static UserSheetDocument document;
    sUserStyleSheets.clear();
    sUserStyleSheetHash = Preferences::sCSSHashValue;
    sUserStyleSheetsBuilt = true;
    // FSSpecList counts from 1, hence the bounds of this loop.
    for (UInt16 i = 1; i <= Preferences::sCSSPaths.Count(); ++i) {
        if (const FSSpec* file = Preferences::sCSSPaths.Get(i)) {
            // An unreadable file still gives its (empty) sheet, so the numbers stay in step.
            sUserStyleSheets.push_back(std::make_unique<StyleSheet>(*file, &document, kCSSMediaAll, false));
        }
    }
    return long(sUserStyleSheets.size());
}

// The old sheets stay alive until the next count, so pointers to them hold until then.
void Document::ForgetUserStyleSheets() { sUserStyleSheetsBuilt = false; }

// Numbers start at 1. The count is taken first because it may rebuild the list that the number is
// then checked against.
StyleSheet* Document::GetUserStyleSheet(long n) {
    const long count = UserStyleSheetCount();
    return n >= 1 && n <= count ? sUserStyleSheets[size_t(n - 1)].get() : nullptr;
}

// The index starts at 1 here, while the methods below that take a parentIndex count from 0.
StyleSheet* Document::GetPageStyleSheet(long index) {
    return index >= 1 && index <= long(mPageSheets.size()) ? mPageSheets[size_t(index - 1)].get() : nullptr;
}

// Page sheets ----------------------------------------------------------------------------------------

long Document::AddPageStyleSheet(std::unique_ptr<StyleSheet> sheet, CSS2Parser* ownerParser) {
    if (sheet == nullptr) return 0;
    // The end serves both as the place for a sheet without an importer and as the result of a
    // failed search, so a sheet whose importer is not in the list is appended.
    auto importer = mPageSheets.end();
    if (ownerParser != nullptr) {
        importer = std::find_if(mPageSheets.begin(), mPageSheets.end(),
                                [ownerParser](const auto& s) { return s->GetParser() == ownerParser; });
    }
    // Inserting right before the importer keeps several imports in their own order. With sheets A,
    // B, where B imports C and then D, the list becomes A, C, B and then A, C, D, B.
    mPageSheets.insert(importer, std::move(sheet));
    // The result says that the sheet was taken; it is not the sheet's position.
    return 1;
}

void Document::AddStyleSheet(const UniChar* text, long length, short media, const char* url, CSS2Parser* ownerParser,
                             long startColumn, long startLine, Node* ownerNode, bool disabled, const UniChar* title) {
    // A repeat is dropped only if it has both a URL and a title, and media, owner node, URL and
    // title all agree. Sheets lacking either one are added again.
    if (url != nullptr && *url != 0 && title != nullptr && *title != 0) {
        for (const auto& sheet : mPageSheets) {
            if (sheet->GetMedia() == media && sheet->GetOwnerNode() == ownerNode && SameURL(ParserURL(*sheet), url) &&
                SameTitle(sheet->GetTitle(), title))
                return;
        }
    }
    auto sheet = std::make_unique<StyleSheet>(this, media);
    sheet->SetOwnerParser(ownerParser);
    sheet->SetOwnerNode(ownerNode);
    // With the shared title, ActivateAlternateStyleSheet matches the import together with its
    // importer.
    if ((title == nullptr || *title == 0) && ownerParser != nullptr) {
        // Imported sheets carry their importer's title.
        for (const auto& other : mPageSheets) {
            if (other->GetParser() == ownerParser && other->GetTitle() != nullptr) {
                title = other->GetTitle();
                break;
            }
        }
    }
    sheet->SetDisabled(disabled);
    sheet->SetTitle(title);
    // The list takes ownership below, and nested imports may move its elements while this sheet is
    // parsed. The sheet itself stays at its address on the heap, so this pointer remains good
    // where an iterator or index would not.
    StyleSheet* added = sheet.get();
    if (AddPageStyleSheet(std::move(sheet), ownerParser) == 0) return;
    // Parsing may come back here with the sheet's imports, which insert before it.
    added->SetData(text, length, url, false, startLine, startColumn);
}

// Decodes the whole stream to UTF-16 and passes it to the text overload, then records the title if
// there is one.
void Document::AddStyleSheet(LStream* data, short media, const char* url, const char* charset, CSS2Parser* ownerParser,
                             long startColumn, long startLine, Node* ownerNode, bool disabled, const UniChar* title) {
    if (data == nullptr) return;
    UnicodeText decoder(false);
    decoder.AddData(data);
    decoder.DataFinished();
    // A UTF encoding recognised in the data wins over the given charset; the page's own charset is
    // the last resort. The choice must be made before StartConverting.
    if (decoder.GuessUTFEncoding() == nullptr) decoder.SetInputEncoding(charset != nullptr ? charset : GetCharset());
    decoder.StartConverting();
    // A titled sheet is added disabled even when the caller did not ask for that, and waits for
    // its title to be activated.
    const bool titled = title != nullptr && *title != 0;
    AddStyleSheet(decoder.mText, decoder.mText != nullptr ? decoder.mTextLength : 0, media, url, ownerParser,
                  startColumn, startLine, ownerNode, disabled || titled, title);
    if (titled) {
        // A title is listed once however many sheets share it, so the position of a title in
        // mAlternateTitles can serve as its number.
        const std::u16string name = ToU16String(title);
        if (std::find(mAlternateTitles.begin(), mAlternateTitles.end(), name) == mAlternateTitles.end())
            mAlternateTitles.push_back(name);
        // Without force the first title offered stays preferred: after "Day" and then "Night", the
        // preferred title is still "Day".
        if (!disabled) SetDefaultStyleSheet(title, false);
    }
}

void Document::AddStyleSheet(const char* url, short media, Node* ownerNode, bool disabled, const UniChar* title) {
    if (url == nullptr || *url == 0) return;
    const CURL absolute(mURL.GetURL(), url);
    CURL resolved(absolute);
    const char* text = resolved.GetURL();
    if (text == nullptr || *text == 0) return;
    // Once the head is complete, a node that already has a sheet gets no second one, and a URL
    // that is already in the list is not loaded again. Before that, requests go straight to
    // loading.
    if (mFlags & kHeadComplete) {
        if (ownerNode != nullptr && std::any_of(mPageSheets.begin(), mPageSheets.end(),
                                                [ownerNode](const auto& s) { return s->GetOwnerNode() == ownerNode; }))
            return;
        auto same = std::find_if(mPageSheets.begin(), mPageSheets.end(),
                                 [text](const auto& s) { return SameURL(ParserURL(*s), text); });
        // The others keep their order: asking for A again in the list A, B, C gives B, C, A, so
        // A's rules now come last.
        if (same != mPageSheets.end()) {
            // Already loaded: the sheet moves to the end instead of loading again.
            std::rotate(same, same + 1, mPageSheets.end());
            return;
        }
    }
    // The media mask travels in the parameter for the file's kind, where values other than the
    // object and script kinds mean a style sheet.
    LoadExternalFile(text, nullptr, UInt16(media), ownerNode, nullptr, disabled ? 1 : 0, title, true, nullptr);
}

// Loads the imports of a sheet; urls and media are parallel arrays of count entries, and owner is
// the importing sheet's parser.
void Document::AddStyleSheet(long count, const char** urls, const int16_t* media, const char* base, CSS2Parser* owner,
                             bool disabled) {
    if (urls == nullptr || media == nullptr) return;
    // Imports resolve against the importing sheet's base, and against the page's URL only when
    // there is no base.
    const char* from = base != nullptr && *base != 0 ? base : mURL.GetURL();
    for (long i = 0; i < count; ++i) {
        if (urls[i] == nullptr) continue;
        CURL resolved(from, urls[i]);
        const char* text = resolved.GetURL();
        if (text == nullptr || *text == 0 || ImportsItself(owner, text)) continue;
        // A sheet imported again (by the same sheet or another) adds nothing its first import
        // did not: its rules are in the cascade already.
        if (mImportedSheetURLs.size() >= kMaxImportedSheets || !mImportedSheetURLs.insert(text).second) continue;
        // The importer is given as a parser instead of a node. AddStyleSheet uses an owner parser
        // to place the sheet before its importer and to lend it the importer's title.
        LoadExternalFile(text, nullptr, UInt16(media[i]), nullptr, owner, disabled ? 1 : 0, nullptr, true, nullptr);
    }
}

bool Document::ImportsItself(CSS2Parser* owner, const char* url) const {
    // A sheet that imports itself, directly or through others, would load for ever.
    for (CSS2Parser* parser = owner; parser != nullptr;) {
        // If a.css imports b.css and that imports a.css, the walk starts at b.css, finds no match,
        // steps up to a.css and answers true.
        if (SameURL(parser->GetURL(), url)) return true;
        // The way up leads through the list, which works because AddStyleSheet inserts a sheet
        // before parsing it. The walk ends at a sheet without an owner parser or at a parser that
        // no listed sheet has.
        auto sheet = std::find_if(mPageSheets.begin(), mPageSheets.end(),
                                  [parser](const auto& s) { return s->GetParser() == parser; });
        parser = sheet != mPageSheets.end() ? (*sheet)->GetOwnerParser() : nullptr;
    }
    return false;
}

// Link headers and meta elements -----------------------------------------------------------------------

void Document::SetLinkHeader(const char* value, Node* ownerNode) {
    if (value == nullptr || *value == 0) return;
    // Without a node to own the sheets, the value is queued until ProcessPendingLink hands it back
    // with the root.
    if (ownerNode == nullptr) {
        mPendingLinks.emplace_back(value);
        return;
    }
    std::string_view rest(value);
    while (!rest.empty()) {
        // The value "<a.css>; rel=stylesheet, <b.css>; rel=next" splits into two segments, of
        // which the first adds a sheet and the second is passed over.
        const size_t comma = rest.find(',');
        const std::string segment(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);

        const char* rel = stristr(segment.c_str(), "rel=");
        if (rel == nullptr) rel = stristr(segment.c_str(), "rev=");
        // The search starts at the relation, so the word "stylesheet" in a URL before it does not
        // count.
        if (rel == nullptr || stristr(rel, "stylesheet") == nullptr) continue;
        size_t at = 0;
        while (at < segment.size() && (segment[at] == ' ' || segment[at] == '\t')) ++at;
        if (at >= segment.size() || segment[at] != '<') continue;
        const size_t close = segment.find('>', at + 1);
        const std::string url = segment.substr(at + 1, close == std::string::npos ? std::string::npos : close - at - 1);
        if (url.empty()) continue;
        // The URL is made absolute against the loading URL here, because AddStyleSheet would
        // resolve a relative one against mURL.
        CURL resolved(mLoadingURL.GetURL(), url.c_str());
        AddStyleSheet(resolved.GetURL(), kCSSMediaAll, ownerNode, false, nullptr);
    }
}

void Document::ProcessPendingLink() {
    // Without a root the queue is left as it is, since SetLinkHeader would only queue the values
    // again.
    if ((mFlags & kBeingRemoved) || mRoot == nullptr || mPendingLinks.empty()) return;
    // The queue is emptied before the values are handled, so that nothing done by SetLinkHeader
    // can change the vector being walked.
    std::vector<std::string> pending = std::move(mPendingLinks);
    mPendingLinks.clear();
    for (const std::string& value : pending) SetLinkHeader(value.c_str(), mRoot);
}

// The user's choice beats even a forced change. Otherwise force replaces an earlier title, and a
// null title then clears it.
void Document::SetDefaultStyleSheet(const UniChar* title, bool force) {
    if (mFlags & kUserChoseStyleSheet) return;
    if (!force && mPreferredTitle) return;
    if (title == nullptr) {
        mPreferredTitle.reset();
    } else {
        mPreferredTitle = ToU16String(title);
    }
}

// The text belongs to the document and is good only until the preferred title changes.
const UniChar* Document::GetPreferredStyleSheet() const {
    return mPreferredTitle ? AsUniChar(*mPreferredTitle) : nullptr;
}

void Document::SetDefaultStyleSheetType(const UniChar* type) {
    if (type == nullptr) {
        mDefaultStyleSheetType.reset();
    } else {
        mDefaultStyleSheetType = ToU16String(type);
    }
}

const UniChar* Document::GetDefaultStyleSheetType() const {
    return mDefaultStyleSheetType ? AsUniChar(*mDefaultStyleSheetType) : nullptr;
}

// Alternate sheets and scripts ----------------------------------------------------------------------

void Document::ActivateAlternateStyleSheet(const UniChar* title) {
    for (size_t i = 0; i < mPageSheets.size(); ++i) {
        StyleSheet& sheet = *mPageSheets[i];
        // Untitled sheets apply whatever title is active, so their state is left alone here.
        if (sheet.GetTitle() == nullptr) continue;
        const bool disabled = title == nullptr || UnicodeText::UniCharStringICompare(sheet.GetTitle(), title) != 0;
        sheet.SetDisabled(disabled);
        // Imports sit lower in the list and were visited earlier in this loop, so the importer's
        // state, set now, is the one they end up with.
        DisableChildStyleSheets(disabled, long(i));
    }
    // Zero means that no listed title is active; otherwise this is the title's position counted
    // from 1.
    mActiveTitle = 0;
    if (title != nullptr) {
        auto it = std::find(mAlternateTitles.begin(), mAlternateTitles.end(), ToU16String(title));
        if (it != mAlternateTitles.end()) mActiveTitle = long(it - mAlternateTitles.begin()) + 1;
    }
}

// Takes the numbers that AlternativeStyleSheetTitle uses. Zero or another number out of range
// disables the titled sheets.
void Document::ActivateAlternateStyleSheet(long index) {
    if (index >= 1 && index <= long(mAlternateTitles.size())) {
        const std::u16string title = mAlternateTitles[size_t(index - 1)];
        ActivateAlternateStyleSheet(AsUniChar(title));
    } else {
        ActivateAlternateStyleSheet(static_cast<const UniChar*>(nullptr));
    }
}

const UniChar* Document::AlternativeStyleSheetTitle(long n) const {
    return n >= 1 && n <= long(mAlternateTitles.size()) ? AsUniChar(mAlternateTitles[size_t(n - 1)]) : nullptr;
}

bool Document::IsImportedBy(long child, long parent) const {
    const CSS2Parser* parser = mPageSheets[size_t(parent)]->GetParser();
    // The null check matters: sheets that nobody imported have a null owner parser and would
    // otherwise pass for imports of a sheet without a parser.
    return parser != nullptr && mPageSheets[size_t(child)]->GetOwnerParser() == parser;
}

void Document::FollowImports(long parentIndex, const std::function<void(StyleSheet&)>& change) {
    // Imports always sit below their importer (they are inserted before it).
    for (long i = parentIndex - 1; i >= 0; --i) {
        // In the list C, B, A, where A imports B and B imports C, starting at A changes B, and the
        // nested call from B changes C. Nested calls start at a lower index, so the recursion
        // ends. The change must not add or remove sheets, as the loop works with positions.
        if (!IsImportedBy(i, parentIndex)) continue;
        change(*mPageSheets[size_t(i)]);
        FollowImports(i, change);
    }
}

// The parent itself is not touched; callers set its state before calling.
void Document::DisableChildStyleSheets(bool disabled, long parentIndex) {
    if (parentIndex < 0 || parentIndex >= long(mPageSheets.size())) return;
    FollowImports(parentIndex, [disabled](StyleSheet& sheet) { sheet.SetDisabled(disabled); });
}

void Document::SetStyleSheetMedias(short media, long parentIndex) {
    if (parentIndex < 0 || parentIndex >= long(mPageSheets.size())) return;
    FollowImports(parentIndex, [media](StyleSheet& sheet) { sheet.SetMedia(media); });
}

// Changes the first sheet owned by the node, together with its imports. False means that the node
// owns no sheet; after the user has chosen a style, the answer is true although nothing changes.
bool Document::DisableStyleSheet(bool disabled, Node* ownerNode) {
    if (mFlags & kUserChoseStyleSheet) return true;
    for (size_t i = 0; i < mPageSheets.size(); ++i) {
        if (mPageSheets[i]->GetOwnerNode() != ownerNode) continue;
        mPageSheets[i]->SetDisabled(disabled);
        DisableChildStyleSheets(disabled, long(i));
        return true;
    }
    return false;
}

// The user's choice of style does not block this, since it changes the media and not whether the
// sheet is enabled.
void Document::SetStyleSheetMedia(short media, Node* ownerNode) {
    for (size_t i = 0; i < mPageSheets.size(); ++i) {
        if (mPageSheets[i]->GetOwnerNode() != ownerNode) continue;
        mPageSheets[i]->SetMedia(media);
        SetStyleSheetMedias(media, long(i));
        return;
    }
}

void Document::SetScriptStyleRules(const std::u16string& text) {
    if (mScriptStyleRules != nullptr) {
        // The list owns the sheet and mScriptStyleRules only points to it, so the pointer is
        // cleared together with the removal.
        std::erase_if(mPageSheets, [&](const auto& sheet) { return sheet.get() == mScriptStyleRules; });
        mScriptStyleRules = nullptr;
    }
    // Empty text just takes the earlier rules away. New rules go to the end of the list, after the
    // sheets already there.
    if (!text.empty()) {
        auto sheet = std::make_unique<StyleSheet>(this, kMediaAll);
        StyleSheet* added = sheet.get();
        mPageSheets.push_back(std::move(sheet));
        added->SetData(reinterpret_cast<const UniChar*>(text.data()), long(text.size()), GetBaseURL(), false, 0, 0);
        mScriptStyleRules = added;
    }
    StyleSheetChanged();
}

// The import record is cleared with the sheets, or later imports of the same URLs would be skipped
// as repeats. A title the user chose survives.
void Document::ClearStyleSheets() {
    mScriptStyleRules = nullptr;
    mPageSheets.clear();
    mImportedSheetURLs.clear();
    mAlternateTitles.clear();
    mActiveTitle = 0;
    mPendingLinks.clear();
    mDefaultStyleSheetType.reset();
    if (!(mFlags & kUserChoseStyleSheet)) mPreferredTitle.reset();
}

// Font sizes --------------------------------------------------------------------------------------

float Document::GetFontScalingFactor() {
    if (mView == nullptr) return 1.0f;
    float factor = mView->GetFontScalingFactor();
    // Small print divides the view's factor by 1.1, so a factor of 1.0 becomes about 0.91.
    if ((mFlags & kPrinting) && Preferences::sPrintSmallFonts != 0) factor /= 1.1f;
    return factor;
}

// The minimum is applied again on reading, so a preference raised since the size was stored takes
// effect.
float Document::GetFontSize() { return float(std::max<short>(mBaseFontSize, Preferences::sFontMinSize)); }

void Document::SetDefaultFontSize() {
    const short old = mDefaultFontSize;
    short size = Preferences::sFontSize;
    // The scaled size is cut, not rounded: 13 at a factor of 1.25 is 16.25 and gives 16. The
    // minimum is applied after scaling, so zooming out cannot go below it.
    if (mView != nullptr) size = short(std::trunc(float(mView->GetFontSize()) * GetFontScalingFactor()));
    size = std::max<short>(size, Preferences::sFontMinSize);
    mDefaultFontSize = size;
    mBaseFontSize = size;
    if (size != old && mRoot != nullptr) mRoot->NodesMayHaveChanged();
    // Children are visited even if this size did not change, because they compute theirs from
    // their own views.
    for (Document* child : mChildren) child->SetDefaultFontSize();
}
