// Form state: the page's form controls in tab order with the one the Tab key reached, and the
// snapshot of what was typed into a form that the back/forward entry keeps and gives back.

#include <memory>
#include <string>
#include <string_view>

#include "document/controller/Document.h"
#include "document/controller/HistoryDocument.h"
#include "document/controller/HistoryForm.h"
#include "document/tree/Node.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/forms/NodeForm.h"
#include "document/tree/forms/NodeFormElement.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "platform/framework/LCommander.h"

namespace {

// An attribute's text; an attribute without a value, or none, is empty.
std::u16string FormAttributeText(Node* node, int16_t attribute) {
    NodeAttr* found = node ? node->GetAttribute(attribute) : nullptr;
    const UniChar* value = nullptr;
    if (found) found->GetValue(&value);
    return value ? std::u16string(reinterpret_cast<const char16_t*>(value)) : std::u16string();
}

// The form method as the record keeps it: the keyword, read as the form reads it.
std::u16string FormMethod(NodeForm* form) {
    return form->GetPost() ? u"post" : FormAttributeText(form, int16_t(kAttrMethod));
}

// Calls visit(control) for every control after the form element in document order, up to a
// control of another form (or, with stopAtFormless, one without a form too), the next form
// element or the end of the body; visit answers false to stop.
template <typename Visit>
void ForEachControlOf(Document& page, NodeForm* form, bool stopAtFormless, Visit visit) {
    Node* start = page.GetBodyNode() ? page.GetBodyNode() : page.GetRootNode();
    if (!start) return;
    NodeIterator walk(start, nullptr);
    bool after = false;
    for (Node* n = start; n; n = walk.GetNext()) {
        if (!after) {
            after = n == form;
            continue;
        }
        if (dynamic_cast<NodeForm*>(n)) return;
        auto* control = dynamic_cast<NodeFormElement*>(n);
        if (!control) continue;
        NodeForm* owner = control->GetForm();
        if (owner != form && (owner || stopAtFormless)) return;
        if (!visit(*control)) return;
    }
}

}  // namespace

// --- Tab order ---

void Document::InsertFormControlInTabOrder(Node* node) {
    auto* control = dynamic_cast<NodeFormElement*>(node);
    std::vector<Node*>& controls = mNodeLists[DocumentNodeList::kFormElements];
    if (!control) {
        controls.push_back(node);
        return;
    }
    // Controls of one form stay together, ordered by their tab index within it; a control
    // whose form has not been seen goes last.
    NodeForm* form = control->GetForm();
    bool formSeen = false;
    for (auto at = controls.begin(); at != controls.end(); ++at) {
        auto* other = dynamic_cast<NodeFormElement*>(*at);
        NodeForm* otherForm = other ? other->GetForm() : nullptr;
        if (otherForm == form) {
            if (other && control->GetTabIndex() < other->GetTabIndex()) {
                controls.insert(at, node);
                return;
            }
            formSeen = true;
        } else if (formSeen) {
            controls.insert(at, node);
            return;
        }
    }
    controls.push_back(node);
}

const std::vector<Node*>& Document::GetFormControls() { return mNodeLists[DocumentNodeList::kFormElements]; }

NodeFormElement* Document::GetActiveFormElement() {
    const std::vector<Node*>& controls = GetFormControls();
    if (mActiveFormElement < 0 || size_t(mActiveFormElement) >= controls.size()) return nullptr;
    return dynamic_cast<NodeFormElement*>(controls[size_t(mActiveFormElement)]);
}

void Document::SetNextActiveFormElement() {
    const std::vector<Node*>& controls = GetFormControls();
    const SInt32 count = SInt32(controls.size());
    if (count == 0) {
        mActiveFormElement = -1;
        return;
    }
    while (true) {
        if (++mActiveFormElement >= count) {
            mActiveFormElement = -1;  // past the last: the page gives up the focus
            return;
        }
        auto* control = dynamic_cast<NodeFormElement*>(controls[size_t(mActiveFormElement)]);
        if (control && control->CanBeTarget()) return;
    }
}

void Document::SetPrevActiveFormElement() {
    const std::vector<Node*>& controls = GetFormControls();
    const SInt32 count = SInt32(controls.size());
    if (mActiveFormElement > count) mActiveFormElement = count;
    while (mActiveFormElement >= 1) {
        --mActiveFormElement;
        auto* control = dynamic_cast<NodeFormElement*>(controls[size_t(mActiveFormElement)]);
        if (control && control->CanBeTarget()) return;
    }
    mActiveFormElement = count;  // before the first: the page gives up the focus
}

void Document::SetActiveFormElement(Node* control) {
    const std::vector<Node*>& controls = GetFormControls();
    for (size_t i = 0; i < controls.size(); ++i)
        if (controls[i] == control) mActiveFormElement = SInt32(i);
}

void Document::RestartFormWalk(bool forward) {
    mActiveFormElement = forward ? -1 : SInt32(GetFormControls().size());
}

void Document::ControlTookFocus(Node* control) {
    SetActiveFormElement(control);
    SetFocusInForm();
}

void Document::SubmitForm(CURL& url) {
    const std::string referrer = GetPageURL() ? GetPageURL() : "";
    // Opening replaces the page: the form and its controls may be gone when it returns.
    Open(url, referrer.empty() ? nullptr : referrer.c_str(), nullptr, GetWebArchive(), kOpenDocFormSubmit);
}

bool Document::FocusActiveFormElement() {
    NodeFormElement* control = GetActiveFormElement();
    return control && LCommander::SwitchTarget(control);
}

// --- Snapshots ---

SInt16 Document::CountForms() { return SInt16(mNodeLists[DocumentNodeList::kForms].size()); }

NodeForm* Document::GetFormNode(SInt16 n) {
    const std::vector<Node*>& forms = mNodeLists[DocumentNodeList::kForms];
    if (n < 1 || size_t(n) > forms.size()) return nullptr;
    return dynamic_cast<NodeForm*>(forms[size_t(n - 1)]);
}

std::unique_ptr<HistoryForm> Document::GetFormData(SInt16 n) {
    NodeForm* form = GetFormNode(n);
    if (!form) return nullptr;
    auto record = std::make_unique<HistoryForm>(FormAttributeText(form, int16_t(kAttrAction)), FormMethod(form),
                                                FormAttributeText(form, int16_t(kAttrName)));
    ForEachControlOf(*this, form, true, [&record](NodeFormElement& control) {
        auto element = std::make_unique<HistoryFormElement>();
        element->SetName(FormAttributeText(&control, int16_t(kAttrName)));
        element->SetValue(FormAttributeText(&control, int16_t(kAttrValue)));
        element->SetType(FormAttributeText(&control, int16_t(kAttrType)));
        element->SetContent(control.GetHistoryValue());
        record->AddFormElement(std::move(element));
        return true;
    });
    return record;
}

void Document::SetFormData(SInt16 n, const HistoryForm* record, bool tolerant) {
    NodeForm* form = GetFormNode(n);
    if (!record || !form) return;
    const std::u16string action = FormAttributeText(form, int16_t(kAttrAction));
    if (action != record->GetAction()) {
        // The fill-out command accepts an action that differs only after its "?".
        const size_t query = action.find(u'?');
        if (!tolerant || query == std::u16string::npos ||
            std::u16string_view(record->GetAction()).substr(0, query + 1) !=
                std::u16string_view(action).substr(0, query + 1))
            return;
    }
    if (FormMethod(form) != record->GetMethod() || FormAttributeText(form, int16_t(kAttrName)) != record->GetName())
        return;
    SInt32 number = 0;
    ForEachControlOf(*this, form, false, [&](NodeFormElement& control) {
        const HistoryFormElement* saved = record->GetFormElementPtr(++number);
        if (!saved) return false;
        // A control whose markup changed since keeps what the page gives it now.
        if (FormAttributeText(&control, int16_t(kAttrType)) == saved->GetType() &&
            FormAttributeText(&control, int16_t(kAttrValue)) == saved->GetValue() &&
            FormAttributeText(&control, int16_t(kAttrName)) == saved->GetName())
            control.SetHistoryValue(saved->GetContent());
        return true;
    });
}

void Document::AddFormsToHistory(HistoryDocument& entry) {
    for (SInt16 n = 1; n <= CountForms(); ++n)
        if (std::unique_ptr<HistoryForm> form = GetFormData(n)) entry.AddForm(std::move(form));
}

void Document::RestoreHistoryForms() {
    if (mHistoryEntry) {
        const SInt16 count = mHistoryEntry->CountForms();
        for (SInt16 n = 1; n <= count; ++n) {
            std::unique_ptr<HistoryForm> form = mHistoryEntry->GetForm(n);
            SetFormData(n, form.get(), false);
        }
    }
    for (Document* child : mChildren) child->RestoreHistoryForms();
}
