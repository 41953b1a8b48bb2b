// The anchor bar: where a move to a link's target (or a find) brought the page, a soft band
// across the view fades in and out, so that the eye finds the place among the lines around it.
// Ten steps four ticks apart (about two thirds of a second); each step repaints only the band.
// The picture is a strip whose columns are its shades: a step draws six columns of it, from
// its fade level on, repeated across the view.

#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>

#include "document/controller/Document.h"
#include "document/controller/DocumentServices.h"
#include "document/layout/LayoutObject.h"
#include "document/tree/Node.h"
#include "document/tree/NodeIterator.h"
#include "foundation/UnicodeText.h"
#include "foundation/settings/Preferences.h"
#include "document/tree/PictureStore.h"
#include "foundation/settings/PrefsRecords.h"
#include "net/url/CURL.h"
#include "platform/files/Files.h"
#include "platform/files/ProfileFolders.h"
#include "platform/text/UTF.h"
#include "platform/toolbox/Resources.h"

namespace {

constexpr SInt16 kAnchorBarSteps = 10;
constexpr SInt32 kAnchorBarTicks = 4;    // between two steps
constexpr SInt32 kAnchorBarHeight = 32;  // the band, in pixels
constexpr long kAnchorBarColumns = 6;    // columns of the strip a step draws
constexpr SInt16 kAnchorBarPicture = 1001;

// The picture store's user of the bar's picture: one for every page.
char sAnchorBarUser;

// The fade level of a step: in over the first steps (10 to 7), out over the rest.
long FadeLevel(SInt16 step) { return step >= 7 ? 30 * (kAnchorBarSteps - step) : 15 * step; }

// The bar's file: in the program's folder of the application support folder, else in the
// temporary folder. Empty when neither can be named.
bool FindAnchorBarFile(FSSpec& file) {
    FSSpec folder;
    if (FindProfileFolder(ProfileFolder::ApplicationSupport, true, &folder) == noErr) {
        const FSSpec own = folder.MakeChild("Tolm");
        if (const OSErr err = FSpDirCreate(&own, smSystemScript, nullptr); err == noErr || err == dupFNErr) {
            file = own.MakeChild("Tolm.abf");
            return true;
        }
    }
    if (FindProfileFolder(ProfileFolder::Temporary, true, &folder) == noErr) {
        file = folder.MakeChild("Tolm.abf");
        return true;
    }
    return false;
}

}  // namespace

void* Document::SetupAnchorBar() {
    static bool tried = false;
    static void* picture = nullptr;
    // A store that was emptied (its images released at the end of a session) no longer knows
    // the handle: the picture is made again.
    if (picture != nullptr && GetPictureStore().GetURL(picture) == nullptr) {
        picture = nullptr;
        tried = false;
    }
    if (tried) return picture;
    tried = true;
    FSSpec file;
    if (!FindAnchorBarFile(file)) return nullptr;
    // An empty file (or one whose length cannot be read) gets the program's own strip; a file
    // with something in it is used as it is.
    SInt64 size = 0;
    if (FSpGetFileSize(file, &size) != noErr || size == 0) {
        std::string_view bytes;
        if (!GetResourceBytes(kHexDataType, kAnchorBarPicture, bytes)) return nullptr;
        if (WriteFileAtomically(file, bytes, FOUR_CHAR_CODE("MCPR")) != noErr) return nullptr;
    }
    CURL url;
    CURL::MacPathToURL(file, url);
    if (url.GetURL() == nullptr) return nullptr;
    PrefsEmbed embed;
    picture = GetPictureStore().Add(url.GetURL(), nullptr, nullptr, 0, 0, embed, &sAnchorBarUser, nullptr, true);
    // No store yet (a page made before the program installed it): asked again next time.
    if (picture == nullptr) tried = false;
    return picture;
}

void Document::StartAnchorBar(Node* target, SInt32 position) {
    mAnchorStep = kAnchorBarSteps;
    mAnchorDue = -1;
    mAnchorNode = NodeRef::For(target);
    mAnchorPosition = target != nullptr ? 0 : position;
    SetupAnchorBar();  // the picture loads while the first step waits
    StartIdling();
}

namespace {

// The top of the bar in the view: the target's box (or the box that holds it, for an element
// without one of its own) at its top margin edge, as the move to it placed it.
bool AnchorBarTop(Node* target, SInt32 position, SInt32 scrollV, SInt32& top) {
    if (target == nullptr) {
        top = position - scrollV;
        return true;
    }
    Node* boxed = target;
    while (boxed != nullptr && LayoutObject::Of(boxed) == nullptr) boxed = boxed->GetParent();
    LayoutObject* box = boxed != nullptr ? LayoutObject::Of(boxed) : nullptr;
    if (box == nullptr) return false;
    top = box->GetTop() + box->GetMarginTop() + box->GetVerticalOffset(true);
    return true;
}

}  // namespace

void Document::ShowAnchor() {
    if (mAnchorStep > 0) --mAnchorStep;
    // A target node that died (or lost its box) ends the bar at once.
    Node* target = mAnchorNode.Resolve();
    SInt32 top = 0;
    const bool placed = (target != nullptr || mAnchorNode.IsNone()) &&
                        AnchorBarTop(target, mAnchorPosition, mScrollV, top);
    if (mAnchorStep > 0 && placed) {
        mAnchorDue += kAnchorBarTicks;
        int32_t width = 0, height = 0;
        GetViewSize(width, height);
        const Rect band{top, 0, top + kAnchorBarHeight, width};
        if (mView != nullptr) mView->InvalidateView(&band, true);
        return;
    }
    mAnchorStep = 0;
    mAnchorDue = 0;
    mAnchorNode = NodeRef();
    mAnchorPosition = 0;
    if (mView != nullptr) mView->InvalidateView(nullptr, false);
}

void Document::DrawAnchorBar() {
    if (mAnchorStep <= 0 || IsPrinting()) return;
    Node* target = mAnchorNode.Resolve();
    if (target == nullptr && !mAnchorNode.IsNone()) return;
    SInt32 top = 0;
    if (!AnchorBarTop(target, mAnchorPosition, mScrollV, top)) return;
    void* picture = SetupAnchorBar();
    if (picture == nullptr) return;
    int32_t width = 0, height = 0;
    GetViewSize(width, height);
    Rect band{top, 0, top + kAnchorBarHeight, width};
    GetPictureStore().DrawBar(picture, &sAnchorBarUser, band, FadeLevel(mAnchorStep), kAnchorBarColumns);
}

namespace {

// A document's pending move to the target of its URL's fragment.
constexpr SInt32 kFragmentTarget = 0x7FFFFFFF;

// "%" and two hexadecimal digits become that byte; every other byte stays as it is.
std::string PercentDecode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out.push_back(char(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

bool SameFragment(const UniChar* attribute, const std::u16string& text) {
    return attribute != nullptr && std::u16string_view(reinterpret_cast<const char16_t*>(attribute)) == text;
}

}  // namespace

void Document::GoToPendingScroll() {
    const SInt32 pending = mPendingScroll;
    if (pending < 0 || mView == nullptr) return;
    if (pending != kFragmentTarget) {
        if (pending > 0) mView->ScrollDocument(*this, 0, pending);
        return;
    }
    Node* root = GetRootNode();
    const std::string& fragment = GetDocumentURL().GetFragment();
    if (fragment.empty() || root == nullptr) return;
    // The bytes are in the page's charset, as a link on the page wrote them.
    const std::string bytes = PercentDecode(fragment);
    UniChar* decoded = UnicodeText::NewUniCharString(bytes.data(), long(bytes.size()), GetCharset());
    const std::u16string text =
        decoded != nullptr ? std::u16string(reinterpret_cast<const char16_t*>(decoded)) : UTF8ToUTF16(bytes);
    UnicodeText::FreeUniCharString(decoded);
    Node* start = GetBodyNode() != nullptr ? GetBodyNode() : root;
    Node* target = nullptr;
    NodeIterator walk(start, nullptr);
    for (Node* n = start; n != nullptr && target == nullptr; n = walk.GetNext()) {
        if (!n->IsElement()) continue;
        const UniChar* id = n->GetIDAttribute();
        if (id != nullptr ? SameFragment(id, text) : SameFragment(n->GetNameAttribute(), text)) target = n;
    }
    if (target == nullptr) return;
    // An element without a box of its own is shown where the box that holds it starts.
    Node* boxed = target;
    while (boxed != nullptr && LayoutObject::Of(boxed) == nullptr) boxed = boxed->GetParent();
    if (LayoutObject* box = boxed != nullptr ? LayoutObject::Of(boxed) : nullptr) {
        int32_t h = 0, v = 0;
        GetScrollPosition(h, v);
        const SInt32 top = box->GetTop() + box->GetMarginTop() + box->GetVerticalOffset(true) + v;
        const SInt32 left = box->GetLeft() + box->GetHorizontalOffset(true) + h;
        SInt32 width = 0, height = 0;
        mView->GetViewSize(width, height);
        mView->ScrollDocument(*this, left > width ? left : 0, top);
    }
    if (Preferences::sShowAnchors != 0) StartAnchorBar(target);
}
