// The page's side of its images: the image cache tells the document, the listener of every
// image element, that an image is to be drawn again (60001), that its load started or ended
// (60002), that its size is known (60003) and what its status text is (60004).
//
// The user a message names is an opaque pointer of the cache's. It is used as a node only when
// the page lists it as one of its image elements: a message for an element already gone, or
// for a user that is not a node of this page, touches no node. A load the page counted is
// given back however it ends, so a page whose image element goes mid-load still completes.
//
// The site icon is an image of the cache too, its user the document's own icon key. It counts
// in no load of the page: a page is done without its icon, and a missing icon shows the
// window's default one.

#include "document/controller/Document.h"
#include "document/controller/DocumentServices.h"
#include "foundation/cstringtools.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "document/tree/Node.h"
#include "document/tree/NodeObject.h"
#include "document/tree/NodeRef.h"
#include "document/tree/PictureStore.h"

#include <algorithm>
#include <set>
#include <vector>

namespace {

// The node a picture's user names, when it is one of the page's image elements or elements
// with background pictures.
Node* ListedElement(const std::map<DocumentNodeList, std::vector<Node*>>& lists, void* user) {
    if (!user) return nullptr;
    for (DocumentNodeList list : {DocumentNodeList::kImages, DocumentNodeList::kImageHolders}) {
        auto found = lists.find(list);
        if (found == lists.end()) continue;
        const std::vector<Node*>& nodes = found->second;
        auto it = std::find(nodes.begin(), nodes.end(), static_cast<Node*>(user));
        if (it != nodes.end()) return *it;
    }
    return nullptr;
}

}  // namespace

bool Document::ProcessImageMessage(MessageT message, void* data) {
    switch (message) {
        case msg_ImageRedraw:
            // The icon's views draw its animation themselves.
            if (data == &mFavIconUser) return true;
            if (Node* element = ListedElement(mNodeLists, data)) RefreshNode(element, false);
            return true;
        case msg_ImageLoadStatus: {
            const auto* status = static_cast<const ImageLoadStatus*>(data);
            if (!status) return true;
            if (status->user == &mFavIconUser) {
                if (status->start) return true;
                const bool was = mFavIconLoaded;
                mFavIconLoaded = status->status == 0 && status->gone == 0;
                if ((mFavIconLoaded || was) && mView != nullptr) mView->SiteIconChanged();
                return true;
            }
            Node* element = ListedElement(mNodeLists, status->user);
            if (status->start) {
                if (element) StartImageLoading(element, status->handle);
            } else if (element) {
                FinishImageLoading(element, status->handle, status->status, status->gone != 0);
            } else {
                ForgetImageLoad(static_cast<Node*>(status->user));
            }
            return true;
        }
        case msg_ImageSize: {
            const auto* size = static_cast<const ImageSizeInfo*>(data);
            if (size && size->user == &mFavIconUser) return true;
            if (Node* element = size ? ListedElement(mNodeLists, size->user) : nullptr)
                element->ChangeSize(size->width, size->height, size->handle);
            return true;
        }
        case msg_ImageStatusText: BroadcastMessage(msg_DocumentStatusText, data); return true;
        default: return false;
    }
}

void Document::StartImageLoading(Node* element, void* data) {
    if (element->StartLoading(data) == 0) return;
    if (std::find(mImageLoads.begin(), mImageLoads.end(), element) != mImageLoads.end()) return;
    if (IncreaseDownloadCount()) mImageLoads.push_back(element);
}

void Document::FinishImageLoading(Node* element, void* data, short status, bool cancelled) {
    element->FinishLoading(data, cancelled ? 2 : status);
    // The image's onload or onerror (a stopped load is neither), before the page's own load
    // that may follow from it. A background picture's load is no load of its element: a
    // body's onload is the page's.
    const bool background = data == element->GetBackgroundImage(0) || data == element->GetBackgroundImage(5) ||
                            data == element->GetBackgroundImage(6);
    if (!cancelled && element->IsElement() && (status == 0 || status == 1) && !background)
        CallEventHandler(element, status == 0 ? kAttrOnload : kAttrOnerror, nullptr, false);
    ForgetImageLoad(element);
    // The last load gone (the count a pending layout holds is not one): a timed layout runs now.
    if (mLoadCount <= (mLayoutHoldsCount ? 1 : 0) && mLayoutDue > 1) mLayoutDue = 1;
}

bool Document::AreBackgroundsLoading() const {
    const auto found = mNodeLists.find(DocumentNodeList::kImageHolders);
    if (found == mNodeLists.end()) return false;
    PictureStore& pictures = GetPictureStore();
    for (Node* node : found->second)
        for (short which : {0, 5, 6})
            if (pictures.IsLoading(node->GetBackgroundImage(which))) return true;
    return false;
}

// The page's pictures ------------------------------------------------------------------------------

namespace {

// The elements whose pictures the page's commands reach, each once: image elements and
// elements with background pictures from their lists, with the plug-ins and applets (objects
// of other content) found in the tree; with inObjects false, the first two only.
std::vector<Node*> PictureElements(Document& inDocument, bool inObjects) {
    std::vector<Node*> nodes;
    std::set<Node*> seen;
    for (DocumentNodeList list : {DocumentNodeList::kImages, DocumentNodeList::kImageHolders})
        if (const std::vector<Node*>* listed = inDocument.GetNodeList(list))
            for (Node* node : *listed)
                if (seen.insert(node).second) nodes.push_back(node);
    if (!inObjects) return nodes;
    Node* root = inDocument.GetRootNode();
    for (Node* node = root; node != nullptr;) {
        if (dynamic_cast<NodeObject*>(node) != nullptr && seen.insert(node).second) nodes.push_back(node);
        if (Node* child = node->GetFirstChild()) {
            node = child;
            continue;
        }
        while (node != nullptr && node != root && node->GetNextSibling() == nullptr) node = node->GetParent();
        node = node != nullptr && node != root ? node->GetNextSibling() : nullptr;
    }
    return nodes;
}

}  // namespace

long Document::GetAnimationStatus() {
    long status = 0;
    for (Node* node : PictureElements(*this, false)) status |= node->GetAnimationStatus();
    for (Document* child : mChildren)
        if (child != nullptr) status |= child->GetAnimationStatus();
    return status;
}

void Document::StartAnimations() {
    for (Node* node : PictureElements(*this, false)) node->StartAnimation();
    for (Document* child : mChildren)
        if (child != nullptr) child->StartAnimations();
}

void Document::StopAnimations() {
    for (Node* node : PictureElements(*this, false)) node->StopAnimation();
    for (Document* child : mChildren)
        if (child != nullptr) child->StopAnimations();
}

bool Document::ImagesMissing() {
    for (Node* node : PictureElements(*this, true))
        if (node->IsMissing()) return true;
    return std::any_of(mChildren.begin(), mChildren.end(),
                       [](Document* child) { return child != nullptr && child->ImagesMissing(); });
}

void Document::LoadMissingImages() {
    // Asking again may tell the page of loads whose handlers change it: the elements are
    // named first, and one that went meanwhile is skipped.
    std::vector<NodeRef> refs;
    for (Node* node : PictureElements(*this, true)) refs.push_back(NodeRef::For(node));
    for (NodeRef ref : refs)
        if (Node* node = ref.Resolve()) node->LoadMissing();
    const std::vector<Document*> children = mChildren;
    for (Document* child : children)
        if (child != nullptr && std::find(mChildren.begin(), mChildren.end(), child) != mChildren.end())
            child->LoadMissingImages();
}

void Document::ForgetImageLoad(Node* element) {
    auto it = std::find(mImageLoads.begin(), mImageLoads.end(), element);
    if (it == mImageLoads.end()) return;
    mImageLoads.erase(it);
    DecreaseDownloadCount();
}

// The site icon -------------------------------------------------------------------------------------

void Document::SetFavIcon(const char* url) {
    // Only the top page of a tab has an icon: the pages of other views (previews, printing,
    // the tools) ask for none.
    if (!IsTopLevel() || mView == nullptr || !mView->ShowsSiteIcon()) return;
    std::string address;
    if (url == nullptr || *url == 0) {
        // The site's icon, asked for when the body starts: not over one that has come or that
        // a link element named (whose load may still run).
        if (mFavIcon != nullptr && (mFavIconLoaded || mFavIconNamed)) return;
        // A site is a host: local files and generated pages have no site icon.
        if (!mURL.IsRemote()) return;
        CURL resolved(mURL.GetURL(), "/favicon.ico");
        if (resolved.GetURL() != nullptr) address = resolved.GetURL();
    } else {
        CURL resolved(GetBaseURL(), url);
        if (resolved.GetURL() != nullptr) address = resolved.GetURL();
        mFavIconNamed = true;
    }
    if (address.empty() || strnicmp(address.c_str(), "ftp://", 6) == 0 || strnicmp(address.c_str(), "about:", 6) == 0)
        return;
    if (mFavIcon != nullptr && address == mFavIconURL) return;
    const bool named = mFavIconNamed;
    ReleaseFavIcon();
    mFavIconNamed = named;
    mFavIconURL = address;
    // The icon shows whatever the page's settings say of its images.
    PrefsEmbed embed = mEmbed;
    embed.mShowImages = 1;
    mFavIcon = GetPictureStore().Add(address.c_str(), mURL.GetURL(), GetWebArchive(), 16, 16, embed, &mFavIconUser,
                                     GetImageListener(), true);
}

void Document::ReleaseFavIcon() {
    if (mFavIcon != nullptr) {
        GetPictureStore().Remove(mFavIcon, &mFavIconUser, GetImageListener());
        // Its download ends with the page, unless another page waits for the same icon.
        GetPictureStore().StopWhenUnused(mFavIcon);
    }
    const bool shown = mFavIconLoaded && mFavIcon != nullptr;
    mFavIcon = nullptr;
    mFavIconLoaded = false;
    mFavIconNamed = false;
    mFavIconURL.clear();
    // Not while the document itself goes: its view may be going too.
    if (shown && (mFlags & kAlive) && mView != nullptr) mView->SiteIconChanged();
}
