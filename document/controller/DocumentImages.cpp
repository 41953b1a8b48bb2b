// The page's side of its images: the image cache tells the document, the listener of every
// image element, that an image is to be drawn again (60001), that its load started or ended
// (60002), that its size is known (60003) and what its status text is (60004).
//
// The user a message names is an opaque pointer of the cache's. It is used as a node only when
// the page lists it as one of its image elements: a message for an element already gone, or
// for a user that is not a node of this page, touches no node. A load the page counted is
// given back however it ends, so a page whose image element goes mid-load still completes.

#include "document/controller/Document.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "document/tree/Node.h"
#include "media/objects/GlobalImageCache.h"
#include "media/objects/ImageObject.h"

#include <algorithm>

namespace {

Node* ListedElement(const std::map<DocumentNodeList, std::vector<Node*>>& lists, void* user) {
    if (!user) return nullptr;
    auto found = lists.find(DocumentNodeList::kImages);
    if (found == lists.end()) return nullptr;
    const std::vector<Node*>& nodes = found->second;
    auto it = std::find(nodes.begin(), nodes.end(), static_cast<Node*>(user));
    return it != nodes.end() ? *it : nullptr;
}

}  // namespace

bool Document::ProcessImageMessage(MessageT message, void* data) {
    switch (message) {
    case msg_ImageRedraw:
        if (Node* element = ListedElement(mNodeLists, data)) RefreshNode(element, false);
        return true;
    case msg_ImageLoadStatus: {
        const auto* status = static_cast<const ImageLoadStatus*>(data);
        if (!status) return true;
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
        if (Node* element = size ? ListedElement(mNodeLists, size->user) : nullptr)
            element->ChangeSize(size->width, size->height, size->handle);
        return true;
    }
    case msg_ImageStatusText:
        BroadcastMessage(msg_DocumentStatusText, data);
        return true;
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
    if (!cancelled && element->IsElement() && (status == 0 || status == 1) && data != element->GetBackgroundImage(0))
        CallEventHandler(element, status == 0 ? kAttrOnload : kAttrOnerror, nullptr, false);
    ForgetImageLoad(element);
    // The last load gone (the count a pending layout holds is not one): a timed layout runs now.
    if (mLoadCount <= (mLayoutHoldsCount ? 1 : 0) && mLayoutDue > 1) mLayoutDue = 1;
}

bool Document::AreBackgroundsLoading() const {
    const auto found = mNodeLists.find(DocumentNodeList::kImages);
    if (found == mNodeLists.end()) return false;
    for (Node* node : found->second) {
        ImageObject* image = GlobalImageCache::Find(node->GetBackgroundImage(0));
        if (!image) continue;
        const ImageObject::EState state = image->GetState();
        if (state == ImageObject::kNew || state == ImageObject::kLoading || image->HasDecoder()) return true;
    }
    return false;
}

void Document::ForgetImageLoad(Node* element) {
    auto it = std::find(mImageLoads.begin(), mImageLoads.end(), element);
    if (it == mImageLoads.end()) return;
    mImageLoads.erase(it);
    DecreaseDownloadCount();
}
