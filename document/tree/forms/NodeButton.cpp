/*
 * Gives a button element its kind, its push-button look and its part in submitting a form.
 * ReadKind turns the type attribute into a kind. GetHTMLLayoutProperties stores that in
 * mControlType, which clicks and form data go by, while GetDOMType reads the attribute anew. A
 * click calls the form's Submit or Reset, and Submit in turn collects the button through
 * GetSubmitData.
 */
#include "document/tree/forms/NodeButton.h"

#include "document/values/CSSIdentifiers.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeDisplay.h"
#include "document/tree/PresentationalStyle.h"
#include "document/tree/forms/NodeForm.h"
#include "document/tree/parser/HTMLVocabulary.h"

NodeButton::NodeButton(TreeDocument* document, NodeForm* form) : NodeFormElement(document, kTagButton, form) {}

uint16_t NodeButton::ReadKind() {
    NodeAttr* type = GetAttribute(int16_t(kAttrType));
    // A missing type and an unknown one both make a submit button.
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
    // The face of a push button around its content, which stays on one line; the page's
    // style sheets may restyle all of it.
    LayoutProperties* style = GetLayoutPropertiesIfAny();
    // mControlType is set by now, so a button without a style still knows its kind.
    if (!style) return;
    using namespace PresentationalStyle;
    style->SetDisplay(kDisplayInlineBlock);
    SetAllBorders(style, kCSSValueOutset, Pixels(2), ColorOf(RGBColor{0xDDDD, 0xDDDD, 0xDDDD}));
    const CSS2Color face = ColorOf(RGBColor{0xDDDD, 0xDDDD, 0xDDDD});
    style->SetBackgroundColor(&face);
    const CSS2Unit vertical = Pixels(1), horizontal = Pixels(6);
    style->SetPaddingTop(&vertical);
    style->SetPaddingBottom(&vertical);
    style->SetPaddingLeft(&horizontal);
    style->SetPaddingRight(&horizontal);
    style->SetTextAlign(kCSSValueCenter);
    style->SetWhiteSpace(kCSSValueNowrap);
}

void NodeButton::ClickInside(long, long) {
    NodeForm* form = GetForm();
    if (IsDisabled() || !form) return;
    if (mControlType == kTypeSubmit)
        form->Submit(this, -1, -1);
    else if (mControlType == kTypeReset)
        form->Reset();
}

std::string NodeButton::GetSubmitData(NodeFormElement** submitter, long, long, char method, bool) {
    if (IsDisabled() || mControlType != kTypeSubmit) return {};
    // A null submitter is claimed by the first enabled submit button asked, so later ones add
    // nothing. The claim comes before the name check: an unnamed button still takes the role but
    // sends no data.
    if (*submitter && *submitter != this) return {};
    *submitter = this;
    const UniChar* name = GetNameAttribute();
    if (!name) return {};
    static const UniChar kSubmit[] = {'s', 'u', 'b', 'm', 'i', 't', 0};
    const UniChar* value = GetValue(nullptr);
    // Only a null value becomes "submit"; an empty one is sent empty.
    return NodeFormElement::GetSubmitData(name, value ? value : kSubmit, method, false, 0, 0);
}
