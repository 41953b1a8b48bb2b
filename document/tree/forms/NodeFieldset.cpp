// The grouping and labelling elements of forms: a fieldset's border and the legend standing on
// it (layout's border painting leaves the opening), and a label passing its clicks to its
// control.

#include "document/tree/forms/NodeFieldset.h"

#include "document/values/CSSIdentifiers.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeDisplay.h"
#include "document/tree/NodeRef.h"
#include "document/tree/PresentationalStyle.h"
#include "document/tree/TreeLayout.h"
#include "document/tree/forms/NodeLabel.h"
#include "document/tree/forms/NodeLegend.h"
#include "document/tree/ElementDocument.h"
#include "document/tree/NodeIterator.h"
#include "foundation/UnicodeText.h"
#include "platform/views/LPane.h"

#include <algorithm>

using namespace PresentationalStyle;

void NodeFieldset::GetHTMLLayoutProperties() {
    NodeElement::GetHTMLLayoutProperties();
    LayoutProperties* style = GetLayoutPropertiesIfAny();
    if (!style) return;
    SetAllBorders(style, kCSSValueGroove, Pixels(2), ColorOf(RGBColor{0x8888, 0x8888, 0x8888}));
    SetAllPadding(style, Ems(0.4f));
    const CSS2Unit top = Ems(1);
    style->SetMarginTop(&top);
}

Node* NodeFieldset::GetLegend() {
    for (Node* child = GetFirstChild(); child; child = child->GetNextSibling()) {
        if (!child->IsElement() || Node::IsHidden(child, true)) continue;
        return child->GetTag() == kTagLegend ? child : nullptr;
    }
    return nullptr;
}

void NodeLegend::GetHTMLLayoutProperties() {
    NodeElement::GetHTMLLayoutProperties();
    LayoutProperties* style = GetLayoutPropertiesIfAny();
    if (!style) return;
    style->SetDisplay(kDisplayBlock);
    Node* parent = GetParent();
    if (!parent || !parent->IsElement() || parent->GetTag() != kTagFieldset) return;
    const CSS2Length size{0, 1, kCSSUnitEm};
    style->SetFontSize(&size);
    style->SetPosition(kCSSValueRelative);
    // The fieldset's legend (its first element) stands on the fieldset's top border, across the
    // opening left for it: up by the fieldset's padding and half a line. A legend further down
    // is no such legend and stays in the flow, below what comes before it.
    auto* fieldset = dynamic_cast<NodeFieldset*>(parent);
    if (!fieldset || fieldset->GetLegend() != this) return;
    const CSS2Unit up = Ems(-1);
    style->SetMarginTop(&up);
}

Node* NodeLabel::FindControl() {
    NodeAttr* target = GetAttribute(int16_t(kAttrFor));
    const UniChar* id = nullptr;
    if (target) target->GetValue(&id);
    if (id) {
        ElementDocument* document = ElementDocumentOf(this);
        Node* body = document ? document->GetBodyNode() : nullptr;
        NodeIterator walk(body, nullptr);
        for (Node* n = body; n; n = walk.GetNext()) {
            const UniChar* own = n->IsElement() ? n->GetIDAttribute() : nullptr;
            if (own && UnicodeText::UniCharStringCompare(own, id) == 0) return n;
        }
        return nullptr;
    }
    auto inside = [this](Node* n) {
        while (n && n != this) n = n->GetParent();
        return n == this;
    };
    NodeIterator walk(this, nullptr);
    for (Node* n = walk.GetNext(); n && inside(n); n = walk.GetNext())
        if (n->IsElement() && n->IsFormElement()) return n;
    return nullptr;
}

bool NodeLabel::ClickSelf(const SMouseDownEvent& event) {
    if ((event.macEvent.modifiers & controlKey) || mBusy) return false;
    Node* control = FindControl();
    Rect box;
    if (!control || !GetTreeLayout().GetContentBox(control, box)) return false;
    mBusy = true;
    SMouseDownEvent click{};
    click.whereLocal = Point{box.top + 1, box.left + 1};
    click.wherePort = event.wherePort;
    click.macEvent.when = event.macEvent.when;
    const NodeRef self = NodeRef::For(this);
    const bool answer = control->ClickSelf(click);
    // The control's handlers may have taken the label away.
    if (self.Resolve() == this) mBusy = false;
    return answer;
}
