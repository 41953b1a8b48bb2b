// The copy of a page that prints: made from the page as it is on screen and laid out again
// for the paper's width; its pages end where no line of text is cut.

#include "document/controller/Document.h"
#include "document/controller/PrintView.h"

#include <algorithm>

#include "document/layout/LayoutObject.h"
#include "document/layout/TextLayoutObject.h"
#include "document/style/StyleSheet.h"
#include "document/tree/Node.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/forms/NodeFormElement.h"
#include "document/tree/parser/ElementList.h"
#include "foundation/settings/Preferences.h"

std::unique_ptr<Document> Document::Clone(DocumentView* view, Document* parent) {
    if (mRoot == nullptr) return nullptr;
    auto copy = std::make_unique<Document>(view, parent, true, false);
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
    // The sheets' bytes as the page loaded them: the copy's links ask for theirs again.
    copy->mExternalFileBytes = mExternalFileBytes;
    copy->mTitle = mTitle;
    copy->mRoot = mRoot->Clone(true, copy.get(), nullptr);
    if (copy->mRoot == nullptr) return nullptr;
    // The controls as the user left them: the option chosen, the text typed. The copy's and
    // the source's controls stand in the same order; a copy that differs takes nothing.
    auto controls = [](Node* root) {
        std::vector<NodeFormElement*> found;
        NodeIterator walk(root, nullptr);
        for (Node* node = root; node != nullptr; node = walk.GetNext())
            if (auto* control = node->IsFormElement() ? dynamic_cast<NodeFormElement*>(node) : nullptr)
                found.push_back(control);
        return found;
    };
    const std::vector<NodeFormElement*> sources = controls(mRoot), copies = controls(copy->mRoot);
    if (sources.size() == copies.size()) {
        for (size_t i = 0; i < sources.size(); ++i)
            if (sources[i]->GetTag() == copies[i]->GetTag())
                copy->mCopiedControls.emplace_back(copies[i], sources[i]->GetHistoryValue());
    }
    copy->mContentPending = true;
    copy->mFlags |= kCSSReflowPending | kLoadComplete;
    return copy;
}

void Document::BeginPrint() {
    SetScrollPosition(0, 0);
    Reflow(true, false);
    ScheduleLayout(true, nullptr);
    DoLayout(0, false);
    if (!mCopiedControls.empty()) {
        // Styled now: each control is built from its content, as the parser builds one when
        // its element ends (the copy was never parsed), takes its source's state, and the
        // page is laid out again at the controls' sizes.
        for (auto& [node, state] : mCopiedControls) {
            auto* control = static_cast<NodeFormElement*>(node);
            if (!control->HasControlFlag(NodeFormElement::kControlAttributesRead)) control->FinishRenderLayoutProperties();
            control->SetHistoryValue(state);
        }
        mCopiedControls.clear();
        ScheduleLayout(true, nullptr);
        DoLayout(0, false);
    }
    for (Document* child : std::vector<Document*>(mChildren)) child->BeginPrint();
}

void Document::EndPrint() {
    for (Document* child : std::vector<Document*>(mChildren)) child->EndPrint();
}

namespace {

// What a page end must not cut, from its top to its bottom in document pixels.
struct PrintSpan {
    int32_t top;
    int32_t bottom;
};

// The lines of every inline container and the boxes of replaced elements (pictures, iframes,
// objects) that stand as blocks; a replaced element inside a line is part of the line.
std::vector<PrintSpan> UncutSpans(Node* root) {
    std::vector<PrintSpan> spans;
    NodeIterator walk(root, nullptr);
    for (Node* node = root; node != nullptr;) {
        LayoutObject* box = LayoutObject::Of(node);
        if (box != nullptr && !node->IsHidden()) {
            const int32_t offset = box->GetVerticalOffset(true);
            if (node->IsReplaced() && box->AsBlock() != nullptr) {
                const int32_t top = box->GetTop() + box->GetMarginTop() + offset;
                spans.push_back({top, box->GetBottom() - box->GetMarginBottom() + offset});
            }
            if (node->IsInlineContainer()) {
                if (TextLayoutObject* text = node->GetTextLayout(0)) {
                    for (int32_t i = 0; i < text->GetLineCount(); ++i) {
                        const int32_t top = text->GetYPos(i) + offset;
                        spans.push_back({top, top + text->GetLineHeight(i)});
                    }
                }
            }
        }
        node = walk.GetNext(node->IsHidden() ? 0 : 1, nullptr);
    }
    return spans;
}

}  // namespace

std::vector<int32_t> Document::GetPageStarts(int32_t pageHeight) {
    std::vector<int32_t> starts{0};
    if (mRoot == nullptr || pageHeight < 1) return starts;
    SInt32 width = 0, height = 0;
    GetDocumentSize(width, height);
    std::vector<PrintSpan> spans = UncutSpans(mRoot);
    // What is as tall as a page or taller is cut anyway; empty lines cut nothing.
    std::erase_if(spans, [&](const PrintSpan& s) { return s.bottom - s.top >= pageHeight || s.bottom <= s.top; });
    std::sort(spans.begin(), spans.end(), [](const PrintSpan& a, const PrintSpan& b) { return a.top < b.top; });
    while (int64_t(starts.back()) + pageHeight < height) {
        const int32_t start = starts.back();
        int32_t end = start + pageHeight;
        // The page ends above the first thing the end would cut; moving the end up may cut
        // something else (a picture beside lines), so it is looked at again until it cuts
        // nothing. It always stays below the page's start.
        for (bool moved = true; moved;) {
            moved = false;
            auto from = std::upper_bound(spans.begin(), spans.end(), start,
                                         [](int32_t y, const PrintSpan& s) { return y < s.top; });
            for (auto s = from; s != spans.end() && s->top < end; ++s) {
                if (s->bottom > end) {
                    end = s->top;
                    moved = true;
                    break;
                }
            }
        }
        starts.push_back(end);
    }
    return starts;
}

short PrintView::GetFontSize() { return mOriginal ? mOriginal->GetFontSize() : Preferences::sFontSize; }
