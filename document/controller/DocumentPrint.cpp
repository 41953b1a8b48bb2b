// The copy of a page that prints: made from the page as it is on screen, laid out again in a
// view one printed page high, so that lines that would cross a page end start the next page.

#include "document/controller/Document.h"
#include "document/controller/PrintView.h"

#include "document/style/StyleSheet.h"
#include "document/tree/Node.h"
#include "document/tree/parser/ElementList.h"
#include "foundation/settings/Preferences.h"

std::unique_ptr<Document> Document::Clone(DocumentView* view) {
    if (mRoot == nullptr) return nullptr;
    auto copy = std::make_unique<Document>(view, nullptr, true, false);
    if (mElementList) copy->mElementList = mElementList->Clone();
    copy->SetNewURL(mURL);
    if (mBaseURL) copy->mBaseURL = std::make_unique<CURL>(*mBaseURL);
    copy->mBaseTarget = mBaseTarget;
    copy->mContentType = mContentType;
    copy->mCharset = mCharset;
    copy->mContentTypeRank = mContentTypeRank;
    copy->mCharsetRank = mCharsetRank;
    copy->mLastModified = mLastModified;
    constexpr UInt32 kModes = kXHTMLDocument | kStrict | kServedAsXHTML | kSecure;
    copy->mFlags = (copy->mFlags & ~kModes) | (mFlags & kModes);
    copy->mDoctypeKind = mDoctypeKind;
    copy->mDoctypeLevel = mDoctypeLevel;
    copy->mDisplay = mDisplay;
    copy->mEmbed = mEmbed;
    copy->mScript = mScript;
    copy->mNetwork = mNetwork;
    copy->mCookie = mCookie;
    copy->mCompatibility = mCompatibility;
    copy->mMarginH = mMarginH;
    copy->mMarginV = mMarginV;
    // The sheets that style the page now; without their titles none of them is an
    // alternative the copy could switch off.
    for (const auto& sheet : mPageSheets) {
        if (sheet->IsDisabled()) continue;
        auto made = std::make_unique<StyleSheet>(sheet.get(), copy.get());
        made->SetTitle(nullptr);
        copy->mPageSheets.push_back(std::move(made));
    }
    copy->mTitle = mTitle;
    copy->mRoot = mRoot->Clone(true, copy.get(), nullptr);
    if (copy->mRoot == nullptr) return nullptr;
    copy->mContentPending = true;
    copy->mFlags |= kCSSReflowPending | kLoadComplete;
    return copy;
}

void Document::BeginPrint() {
    SetScrollPosition(0, 0);
    Reflow(true, false);
    ScheduleLayout(true, nullptr);
    DoLayout(0, false);
    for (Document* child : std::vector<Document*>(mChildren)) child->BeginPrint();
}

void Document::EndPrint() {
    for (Document* child : std::vector<Document*>(mChildren)) child->EndPrint();
}

short PrintView::GetFontSize() { return mOriginal ? mOriginal->GetFontSize() : Preferences::sFontSize; }
