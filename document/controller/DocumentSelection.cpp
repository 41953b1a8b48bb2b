// The page's text selection. It lives in the text layouts of the page's inline containers;
// the document decides which of them take part (in document order from the body), joins their
// texts with the separators of the boxes between them, and puts the result on the clipboard.

#include <algorithm>

#include "document/controller/Document.h"
#include "document/controller/DocumentSelectionWalk.h"
#include "document/controller/DocumentServices.h"
#include "document/layout/LayoutObject.h"
#include "document/layout/TextLayoutObject.h"
#include "document/values/CSSIdentifiers.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/Node.h"
#include "document/tree/NodeDisplay.h"
#include "document/tree/NodeIterator.h"
#include "platform/graphics/Region.h"
#include "platform/views/LView.h"
#include "platform/views/LWindow.h"
#include "platform/services/Scrap.h"
#include "platform/text/UTF.h"
#include "platform/views/UEventLoop.h"

void WalkPage(Document& document, bool shownOnly, const std::function<void(Node*, TextLayoutObject*)>& visit) {
    Node* start = document.GetBodyNode();
    if (start == nullptr) start = document.GetRootNode();
    if (start == nullptr) return;
    NodeIterator walk(start, nullptr);
    for (Node* node = start; node != nullptr;) {
        bool enter = true;
        if (shownOnly && node->IsHidden()) {
            enter = false;
        } else if (node->IsInlineContainer()) {
            TextLayoutObject* layout = node->GetTextLayout(0);
            const Node* block = node->GetParent();
            const LayoutProperties* style = block != nullptr ? block->GetLayoutPropertiesIfAny() : nullptr;
            const bool shown = style == nullptr || style->GetVisibility() == kCSSValueVisible;
            if (layout != nullptr && (!shownOnly || shown)) visit(node, layout);
        } else {
            visit(node, nullptr);
        }
        node = walk.GetNext(enter ? 1 : 0, nullptr);
    }
}

namespace {

// A selection of white space alone is no selection.
bool HoldsVisibleCharacter(const std::u16string& text) {
    return std::any_of(text.begin(), text.end(), [](char16_t c) {
        return c != u'\t' && c != u'\n' && c != u'\f' && c != u'\r' && c != u' ' && c != u'\u00A0';
    });
}

void Repaint(Document& document, TextLayoutObject& layout) { document.RefreshNode(layout.GetContainer(), false); }

// Joins the texts of the page's layouts (selected parts, or all of each) in walk order, with a
// tab before every table cell but a row's first, a carriage return before every row but a
// table's first, and two before every block; line feeds in the text become carriage returns.
std::u16string JoinTexts(Document& document, bool selectedOnly) {
    std::u16string out;
    bool atLineStart = true;
    WalkPage(document, false, [&](Node* node, TextLayoutObject* layout) {
        if (layout == nullptr) {
            if (out.empty() || !node->IsElement() || node->IsInlineContainer()) return;
            const int16_t display = NodeDisplay::Of(node);
            const bool first = node->GetParent() != nullptr && node->GetParent()->GetFirstChild() == node;
            if (display == kDisplayTableCell) {
                if (!first) {
                    out += u'\t';
                    atLineStart = false;
                }
            } else if (display == kDisplayTableRow) {
                if (!first && !atLineStart) {
                    out += u'\r';
                    atLineStart = true;
                }
            } else if (NodeDisplay::IsBlock(node) && !NodeDisplay::IsInline(node) && !atLineStart) {
                out += u"\r\r";
                atLineStart = true;
            }
            return;
        }
        std::u16string text = selectedOnly ? layout->GetSelection() : layout->GetTextRange(0, layout->GetTextLength());
        if (text.empty()) return;
        std::replace(text.begin(), text.end(), u'\n', u'\r');
        out += text;
        atLineStart = !selectedOnly && text.back() == u'\r';
    });
    return out;
}

}  // namespace

void Document::DefineSelection(long h1, long v1, long h2, long v2) {
    if (IsKioskMode()) return;
    mHasSelection = false;
    mSelectionTextMade = false;
    mSelectionText.clear();
    mSelectionSystemText.clear();
    std::vector<TextLayoutObject*> between;  // unselected layouts after a selected one
    WalkPage(*this, true, [&](Node*, TextLayoutObject* layout) {
        if (layout == nullptr) return;
        const bool had = layout->HasSelection() != 0;
        bool has = layout->SetSelection(h1, v1, h2, v2, mLastClickCount);
        if (has && !mHasSelection) {
            if (HoldsVisibleCharacter(layout->GetSelection()))
                mHasSelection = true;
            else
                layout->ClearSelection(), has = false;
        }
        if (had != has || has) Repaint(*this, *layout);
        if (!mHasSelection) return;
        if (!has) {
            between.push_back(layout);
            return;
        }
        // Content between two selected blocks (a float, a cell beside the drag) is selected.
        for (TextLayoutObject* skipped : between) {
            skipped->SetSelection(-2, -2);
            Repaint(*this, *skipped);
        }
        between.clear();
    });
    if (!mHasSelection) {
        // Whatever white space was left selected goes.
        WalkPage(*this, false, [&](Node*, TextLayoutObject* layout) {
            if (layout != nullptr && layout->HasSelection()) {
                layout->ClearSelection();
                Repaint(*this, *layout);
            }
        });
    }
}

bool Document::OpenNonLinkURL(Point local, EventModifiers modifiers) {
    std::u16string found;
    WalkPage(*this, true, [&](Node*, TextLayoutObject* layout) {
        if (found.empty() && layout != nullptr) (void)layout->GetNonLinkURL(local.h, local.v, found);
    });
    if (found.empty()) return false;
    CURL url(UTF16ToUTF8(found).c_str());
    GetDocumentServices().AddToGlobalHistory(StripUserInfo(url).c_str());
    const bool newWindow = (modifiers & cmdKey) != 0;
    const bool background = newWindow && (modifiers & shiftKey) != 0;
    const bool chooseTab = newWindow && (modifiers & optionKey) != 0;
    const std::string referrer = GetPageURL() ? GetPageURL() : "";
    // Opened as an address typed by the user: the page's text is no link of the page.
    Open(url, referrer.empty() ? nullptr : referrer.c_str(), nullptr, GetWebArchive(), kOpenDocNoReferrer, newWindow,
         chooseTab, background);
    return true;
}

bool Document::HitSelection(Point local) {
    if (!mHasSelection) return false;
    bool hit = false;
    WalkPage(*this, true, [&](Node*, TextLayoutObject* layout) {
        if (!hit && layout != nullptr && layout->HasSelection()) hit = layout->HitSelection(local.h, local.v);
    });
    return hit;
}

bool Document::GetSelectionRegion(Region& outGlobal) {
    outGlobal.SetEmpty();
    LView* view = GetScrollView();
    LWindow* window = view != nullptr ? view->GetWindow() : nullptr;
    if (!mHasSelection || window == nullptr || mView == nullptr) return false;
    // View coordinates to global ones: a translation, as the drag's mouse point is turned back.
    Point toGlobal{0, 0};
    view->LocalToPortPoint(toGlobal);
    window->PortToGlobalPoint(toGlobal);
    SInt32 width = 0, height = 0;
    mView->GetViewSize(width, height);
    bool any = false;
    WalkPage(*this, true, [&](Node*, TextLayoutObject* layout) {
        if (layout != nullptr && layout->HasSelection() && layout->AddSelectedRegion(outGlobal, width, height, toGlobal))
            any = true;
    });
    return any;
}

void Document::DefineSelection(Point start, int clicks) {
    if (IsKioskMode()) return;
    // The press's click count holds for the whole drag (a double click drags by words) and for
    // a shift-click that extends the selection later.
    mLastClickCount = clicks;
    LView* view = GetScrollView();
    LWindow* window = view != nullptr ? view->GetWindow() : nullptr;
    const bool wholeWords = clicks >= 2;
    if (wholeWords) DefineSelection(start.h, start.v, start.h, start.v);
    if (window == nullptr) return;
    SInt32 viewWidth = 0, viewHeight = 0;
    if (mView != nullptr) mView->GetViewSize(viewWidth, viewHeight);
    Point last = start;
    // A source that never reports the release would hold the loop for ever.
    for (int quiet = 0; quiet < 36000; ++quiet) {
        EventRecord e;
        const bool got = UEventLoop::NextEvent(e, 1);
        Point where = e.where;
        window->GlobalToPortPoint(where);
        view->PortToLocalPoint(where);
        const bool released = (got && e.what == mouseUp) || (!got && (e.modifiers & btnState) == 0);
        if (got && !released) {
            quiet = 0;
            continue;
        }
        // Above or below the view the page scrolls by 16 pixels a pass; the press point
        // moves with the page.
        int32_t scrollH = 0, scrollV = 0;
        GetScrollPosition(scrollH, scrollV);
        if (!released && (where.v < 0 || where.v > viewHeight) && mView != nullptr) {
            mView->ScrollDocument(*this, scrollH, scrollV + (where.v < 0 ? -16 : 16));
            int32_t nowH = 0, nowV = 0;
            GetScrollPosition(nowH, nowV);
            start.v -= SInt16(nowV - scrollV);
            if (nowV != scrollV) last = Point{-32768, -32768};
        }
        if (!(where == last)) {
            last = where;
            DefineSelection(start.h, start.v, where.h, where.v);
        }
        if (released) return;
    }
}

void Document::SelectAll() {
    WalkPage(*this, false, [&](Node*, TextLayoutObject* layout) {
        if (layout == nullptr) return;
        layout->SetSelection(-2, -2);
        Repaint(*this, *layout);
    });
    mHasSelection = true;
    mSelectionTextMade = false;
}

void Document::RemoveSelection(bool recursive) {
    if (mHasSelection) {
        mHasSelection = false;
        WalkPage(*this, false, [&](Node*, TextLayoutObject* layout) {
            if (layout != nullptr && layout->HasSelection()) {
                layout->ClearSelection();
                Repaint(*this, *layout);
            }
        });
        mSelectionTextMade = false;
        mSelectionText.clear();
        mSelectionSystemText.clear();
    }
    if (recursive)
        for (Document* child : mChildren) child->RemoveSelection(true);
}

void Document::RemoveSelection(Document* kept) {
    if (this != kept) RemoveSelection(false);
    for (Document* child : mChildren) child->RemoveSelection(kept);
}

bool Document::HasSelection() const {
    if (mHasSelection) return true;
    // A selection in a frame or an iframe is the page's too: Copy takes it from there.
    for (Document* child : mChildren)
        if (child->HasSelection()) return true;
    return false;
}

const std::u16string& Document::GetSelection() {
    if (mHasSelection) {
        if (!mSelectionTextMade) {
            mSelectionText = JoinTexts(*this, true);
            while (!mSelectionText.empty() && mSelectionText.back() <= 31) mSelectionText.pop_back();
            mSelectionTextMade = true;
        }
        return mSelectionText;
    }
    for (Document* child : mChildren) {
        const std::u16string& text = child->GetSelection();
        if (!text.empty()) return text;
    }
    return mSelectionText;  // empty
}

const std::string& Document::GetSelectionText() {
    const std::u16string& text = GetSelection();
    if (mSelectionSystemText.empty() && !text.empty()) mSelectionSystemText = UTF16ToUTF8(text);
    if (text.empty()) mSelectionSystemText.clear();
    return mSelectionSystemText;
}

std::string Document::GetAllText() { return UTF16ToUTF8(JoinTexts(*this, false)); }

bool Document::ScrapCopy() {
    const std::string& text = GetSelectionText();
    const std::u16string& wide = GetSelection();
    if (wide.empty()) return false;
    ClearCurrentScrap();
    if (!text.empty()) PutScrapFlavor(kScrapFlavorTypeText, text.data(), Size(text.size()));
    PutScrapFlavor(kScrapFlavorTypeUnicode, wide.data(), Size(wide.size() * 2));
    return true;
}
