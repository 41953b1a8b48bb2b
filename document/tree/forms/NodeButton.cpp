#include "document/tree/forms/NodeButton.h"

#include "document/tree/NodeAttr.h"
#include "document/tree/forms/NodeForm.h"
#include "document/tree/parser/HTMLVocabulary.h"

NodeButton::NodeButton(TreeDocument* document, NodeForm* form) : NodeFormElement(document, kTagButton, form) {}

uint16_t NodeButton::ReadKind() {
    NodeAttr* type = GetAttribute(int16_t(kAttrType));
    if (!type) return kTypeSubmit;
    switch (type->GetValueID()) {
    case kValueReset: return kTypeReset;
    case kValueButton: return kTypeButton;
    default: return kTypeSubmit;
    }
}

DOMType NodeButton::GetDOMType() {
    const uint16_t kind = ReadKind();
    return kind == kTypeReset ? 59 : kind == kTypeButton ? 60 : 58;
}

void NodeButton::GetHTMLLayoutProperties() {
    NodeFormElement::GetHTMLLayoutProperties();
    mControlType = ReadKind();
}

void NodeButton::ClickInside(long, long) {
    NodeForm* form = GetForm();
    if (IsDisabled() || !form) return;
    if (mControlType == kTypeSubmit) form->Submit(this, -1, -1);
    else if (mControlType == kTypeReset) form->Reset();
}

std::string NodeButton::GetSubmitData(NodeFormElement** submitter, long, long, char method, bool) {
    if (IsDisabled() || mControlType != kTypeSubmit) return {};
    if (*submitter && *submitter != this) return {};
    *submitter = this;
    const UniChar* name = GetNameAttribute();
    if (!name) return {};
    static const UniChar kSubmit[] = {'s', 'u', 'b', 'm', 'i', 't', 0};
    const UniChar* value = GetValue(nullptr);
    return NodeFormElement::GetSubmitData(name, value ? value : kSubmit, method, false, 0, 0);
}
