#include "document/tree/forms/NodeForm.h"

#include "document/tree/ElementDocument.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/NodeRef.h"
#include "document/tree/TreeDocument.h"
#include "document/tree/forms/NodeFormElement.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "foundation/OnlineTools.h"
#include "foundation/settings/Preferences.h"
#include "net/http/ProtocolFile.h"
#include "net/load/LoadServices.h"
#include "net/url/CURL.h"

#include <cctype>
#include <cstring>

namespace {

// "This form cannot be sent here."
constexpr SInt16 kKioskFormAlert = 178;
constexpr SInt16 kFormMailAlert = 169;  // the form is sent by e-mail: send it anyway?
constexpr SInt16 kOKAnswer = 900;

// The content types, by the method's code.
const char* ContentType(char method) {
    switch (method) {
        case NodeFormElement::kMethodMultipart: return "multipart/form-data; boundary=----gB7hgPZqhx86";
        case NodeFormElement::kMethodTextPlain: return "text/plain";
        default: return "application/x-www-form-urlencoded";
    }
}

bool IsMailto(const std::string& url) {
    static const char kMailto[] = "mailto:";
    if (url.size() < sizeof kMailto - 1) return false;
    for (size_t i = 0; i + 1 < sizeof kMailto; ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != kMailto[i]) return false;
    return true;
}

}  // namespace

NodeForm::NodeForm(TreeDocument* document) : NodeElement(document, kTagForm) {
    if (document) document->AddToNodeList(this, DocumentNodeList::kForms);
}

// The document takes the form off its list of forms as the node dies.
NodeForm::~NodeForm() = default;

// The text of one of the form's attributes; null when it is missing or the form has no
// properties read yet.
const UniChar* NodeForm::GetAttributeText(int16_t attribute) {
    if (!GetLayoutPropertiesIfAny()) return nullptr;
    NodeAttr* found = GetAttribute(attribute);
    const UniChar* value = nullptr;
    if (found) found->GetValue(&value);
    return value;
}

const UniChar* NodeForm::GetEnctype() { return GetAttributeText(int16_t(kAttrEnctype)); }

bool NodeForm::GetPost() {
    if (!GetLayoutPropertiesIfAny()) return false;
    NodeAttr* attribute = GetAttribute(int16_t(kAttrMethod));
    return attribute && attribute->GetValueID() == kValuePost;
}

const UniChar* NodeForm::GetAcceptCharset() { return GetAttributeText(int16_t(kAttrAcceptCharset)); }

std::string NodeForm::GetAction() {
    const char* base = mDocument ? mDocument->GetBaseURL() : nullptr;
    if (GetLayoutPropertiesIfAny()) {
        const char* action = nullptr;
        NodeAttr* attribute = GetAttribute(int16_t(kAttrAction));
        if (attribute && attribute->GetValue(&action, base, true, nullptr) && action && *action) return action;
    }
    return base ? base : "";
}

const UniChar* NodeForm::GetTarget() {
    if (GetLayoutPropertiesIfAny()) {
        NodeAttr* attribute = GetAttribute(int16_t(kAttrTarget));
        const UniChar* value = nullptr;
        if (attribute) attribute->GetValue(&value);
        if (value) return value;
    }
    return mDocument ? mDocument->GetBaseTarget() : nullptr;
}

void NodeForm::Reset() {
    // The page's onreset may refuse (return false, preventDefault).
    if (ElementDocument* page = ElementDocumentOf(this)) {
        const long answer = page->RunEventHandler(this, kAttrOnreset, nullptr);
        if (answer == 0 || answer == 3) return;
    }
    Node* top = this;
    while (top->GetParent()) top = top->GetParent();
    NodeIterator walk(top, nullptr);
    for (Node* n = top; n; n = walk.GetNext()) {
        if (n->IsElement() && n->IsFormElement() && n->GetForm() == this) static_cast<NodeFormElement*>(n)->Reset();
    }
}

bool NodeForm::GetSubmitData(CURL& url, NodeFormElement* submitter, long x, long y, NodeFormElement* last,
                             bool noButton) {
    bool post = GetPost();
    // A marker no control equals: no button takes part.
    NodeFormElement* noButtonMarker = reinterpret_cast<NodeFormElement*>(this);
    if (noButton) submitter = noButtonMarker;
    const std::string action = GetAction();
    url.SetURL(action.c_str(), long(action.size()));
    if (const UniChar* target = GetTarget()) url.SetTarget(target);
    const bool mailto = IsMailto(action);
    // Mail goes out in the user's name: the user is asked first unless the warning is off.
    if (mailto && Preferences::sSecureFormMail != 0 && GetLoadServices().DialogDo(kFormMailAlert) != kOKAnswer)
        return false;
    if (mailto) post = true;

    char method = NodeFormElement::kMethodURLEncoded;
    if (mHasFileInput) {
        method = NodeFormElement::kMethodMultipart;
        post = true;
    } else if (post) {
        const UniChar* enctype = GetEnctype();
        const UniChar first = enctype ? UniChar(std::tolower(enctype[0] < 0x80 ? int(enctype[0]) : 0)) : 0;
        if (first == 'a')
            method = NodeFormElement::kMethodURLEncoded;
        else if (first == 'm')
            method = NodeFormElement::kMethodMultipart;
        else if (first == 't')
            method = NodeFormElement::kMethodTextPlain;
        else
            method = mailto ? NodeFormElement::kMethodTextPlain : NodeFormElement::kMethodURLEncoded;
    }
    std::string contentType = ContentType(method);
    // A mail carries the charset its text is in (a server learns it from the page it served).
    if (mailto) contentType += "; charset=" + FormSubmitCharset(mDocument, this);
    url.SetFormEnctype(contentType.c_str(), long(contentType.size()));

    // In kiosk mode a text control whose text holds one of the kiosk's listed texts stops the
    // whole form (selects and text areas count as text controls).
    LoadServices& services = GetLoadServices();
    const bool kiosk = GetOnlineToolsHost().IsKioskMode();
    bool kioskBlocked = false;
    std::string data;
    auto append = [&](NodeFormElement* control, bool isLast) {
        if (kiosk && !kioskBlocked && control->GetControlType() == NodeFormElement::kTypeText)
            kioskBlocked = services.KioskContainsForm(control->GetValue(nullptr));
        const std::string piece = control->GetSubmitData(&submitter, x, y, method, isLast);
        if (piece.empty()) return;
        // A password sent in the URL stays out of the traffic log.
        if (!post && control->GetControlType() == NodeFormElement::kTypePassword)
            ProtocolFile::HideQueryField(std::string_view(piece).substr(0, piece.find('=')));
        if (!data.empty()) data += NodeFormElement::Separator(method);
        data += piece;
    };
    // The controls of this form in document order; a control outside the page's tree is
    // not visited.
    Node* top = this;
    while (top->GetParent()) top = top->GetParent();
    NodeIterator walk(top, nullptr);
    for (Node* n = top; n; n = walk.GetNext()) {
        if (!n->IsElement() || !n->IsFormElement() || n == last || n->GetForm() != this) continue;
        append(static_cast<NodeFormElement*>(n), false);
    }
    if (last && last->GetForm() == this) append(last, true);
    if (method == NodeFormElement::kMethodMultipart) data += std::string("--") + NodeFormElement::Boundary() + "--\r\n";

    if (post)
        url.SetPost(data.c_str(), long(data.size()));
    else
        url.SetSearchPart(data.c_str());
    if (kioskBlocked) {
        (void)services.DialogDo(kKioskFormAlert);
        return false;
    }
    return true;
}

void NodeForm::Submit(NodeFormElement* submitter, long x, long y) {
    TreeDocument* document = mDocument;
    ElementDocument* page = ElementDocumentOf(this);
    if (!page) return;
    // The page's onsubmit may refuse (return false, preventDefault): nothing is sent. Its
    // handler may also take the page away, or the form and the button out of it. While a
    // script runs (its click() pressed the button) the event waits for it, and the submission
    // waits with the event for its listeners' answer.
    const long documentID = document->GetDocumentID();
    const NodeRef self = NodeRef::For(this);
    const NodeRef button = NodeRef::For(submitter);
    page->RunEventHandlerThen(this, kAttrOnsubmit, nullptr, [=](long answer) {
        if (answer == 0 || answer == 3) return;
        auto* form = dynamic_cast<NodeForm*>(self.Resolve());
        if (form == nullptr || form->mDocument != document) return;
        ElementDocument* now = ElementDocumentOf(form);
        if (now == nullptr || !now->IsAlive() || document->GetDocumentID() != documentID) return;
        auto* pressed = dynamic_cast<NodeFormElement*>(button.Resolve());
        if (submitter != nullptr && pressed == nullptr) return;
        CURL url;
        if (!form->GetSubmitData(url, pressed, x, y, nullptr, false)) return;
        now->SubmitForm(url);
    });
}
