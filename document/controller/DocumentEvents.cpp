// Events of the page for its scripts: the document hands them to the script half.

#include "document/controller/Document.h"

#include "document/controller/AccessKeys.h"
#include "document/controller/DocumentMouse.h"
#include "document/controller/DocumentServices.h"
#include "document/layout/ScrollingArea.h"
#include "document/tree/Node.h"
#include "document/tree/forms/NodeFormElement.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "platform/toolbox/Events.h"

// Most calls here go straight to the object from GetDocumentScripting, with this document added as
// the first argument. The rest decides who is told and in what order: a key goes to the body and
// then perhaps to the frameset around the frame, focus and blur pass through the tree of child
// documents, and an access key becomes a click through the view's mouse object.
bool Document::IsInPage(Node* node) {
    while (node != nullptr && node != mRoot) node = node->GetParent();
    // Without a root the walk can only end at null, so the answer is false; the root itself counts
    // as in the page.
    return node != nullptr;
}

void Document::RunEventHandlerThen(Node* target, int16_t eventID, const EventRecord* event,
                                   std::function<void(long)> defaultAction) {
    // The default action is moved along, so the callee decides whether and when it runs; nothing
    // here may call it afterwards.
    GetDocumentScripting().CallEventHandlerThen(*this, target, eventID, event, std::move(defaultAction));
}

long Document::CallEventHandler(Node* target, int16_t eventID, const EventRecord* event, bool bubble, Node* related,
                                bool force, bool drainFirst) {
    return GetDocumentScripting().CallEventHandler(*this, target, eventID, event, bubble, related, force, drainFirst);
}

void Document::CallWindowEventHandler(int16_t eventID, int32_t detail) {
    GetDocumentScripting().CallWindowEventHandler(*this, eventID, detail);
}

bool Document::HasWindowEventHandler(int16_t eventID) {
    // A document without a root answers false before the script half is asked.
    // CallWindowEventHandler has no such test, so OnFocus and OnBlur check the root themselves.
    return mRoot != nullptr && GetDocumentScripting().HasWindowEventHandler(*this, eventID);
}

void Document::DispatchKeyDown(const EventRecord& event) {
    if ((event.modifiers & cmdKey) || mRoot == nullptr) return;
    Node* body = GetBodyNode();
    const long answer = CallEventHandler(body != nullptr ? body : mRoot, kAttrOnkeydown, &event);
    // Only answers 3 and 4 let the key travel further; any other ends it on this page.
    if (answer != 3 && answer != 4) return;
    // Nobody on the frame's page took it: the frameset around the frame hears it.
    Node* frameset = mFrameElement != nullptr ? mFrameElement->GetParent() : nullptr;
    // The parent's handler is called directly, not through its DispatchKeyDown, so its answer is
    // not read and the key climbs one level at most from here.
    if (mParent != nullptr && frameset != nullptr && frameset->IsElement() && frameset->GetTag() == kTagFrameset &&
        mFrameElement->GetTag() == kTagFrame)
        mParent->CallEventHandler(frameset, kAttrOnkeydown, &event);
}

void Document::OnFocus() {
    // A script's dialog moves the window's activation itself: the page hears nothing of it.
    if (sShowScriptAlert) return;
    SetControlsActive(true);
    if (mRoot != nullptr) CallWindowEventHandler(kAttrOnfocus);
    for (Document* child : std::vector<Document*>(mChildren)) child->OnFocus();
}

// Runs in the reverse order of OnFocus: with one frame, focus reaches the page's handler and then
// the frame's, blur the frame's and then the page's.
void Document::OnBlur() {
    if (sShowScriptAlert) return;
    SetControlsActive(false);
    for (Document* child : std::vector<Document*>(mChildren)) child->OnBlur();
    if (mRoot != nullptr) CallWindowEventHandler(kAttrOnblur);
}

void Document::SetControlsActive(bool active) {
    // Copies: a repaint changes no list, but the walks stay safe whatever it does.
    if (auto found = mNodeLists.find(DocumentNodeList::kScrollAreas); found != mNodeLists.end())
        for (Node* node : std::vector<Node*>(found->second)) {
            ScrollingArea* area = node->GetScrollArea();
            // An area already in the wanted state is skipped, so a repeated focus or blur does not
            // activate or deactivate it twice.
            if (area == nullptr || area->IsActive() == active) continue;
            if (active)
                area->Activate();
            else
                area->Deactivate();
        }
    // InsertFormControlInTabOrder also lists nodes that are not a NodeFormElement, hence the cast
    // test.
    if (auto found = mNodeLists.find(DocumentNodeList::kFormElements); found != mNodeLists.end())
        for (Node* node : std::vector<Node*>(found->second))
            if (auto* control = dynamic_cast<NodeFormElement*>(node)) control->SetWindowActive(active);
}

bool Document::HandleAccessKey(UniChar key) {
    Node* element = AccessKeys::FindElement(*this, key);
    DocumentMouse* mouse = mView != nullptr ? mView->GetDocumentMouse() : nullptr;
    if (element == nullptr || mouse == nullptr) return false;
    mouse->ClickByKey(element);
    return true;
}

void Document::HandleAccessKeyDelayed(UniChar key) {
    // There is one slot: "a" followed by "b" before the key is used leaves only "b".
    mPendingAccessKey = key;
    StartIdling();
}

void Document::InvokeDocumentHandler(const char* name) { GetDocumentScripting().InvokeDocumentHandler(*this, name); }

bool Document::DefineEventHandler(Node* node, int16_t eventID, const UniChar* text, long length) {
    return GetDocumentScripting().DefineEventHandler(*this, node, eventID, text, length);
}

std::string Document::UnicodeToZeph(const UniChar* text, long length) {
    return GetDocumentScripting().UnicodeToZeph(*this, text, length);
}
