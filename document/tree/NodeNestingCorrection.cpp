#include "document/tree/NodeNestingCorrection.h"

#include "document/tree/NodeDisplay.h"
#include "document/tree/NodeDocFragment.h"
#include "document/tree/TreeDocument.h"
#include "document/tree/TreeServices.h"

NodeNestingCorrection::NodeNestingCorrection(TreeDocument* document, int16_t tag, Node* continued)
    : NodeElement(document, tag) {
    SetFlag(kFlagHelperNode, true);
    // A correction's link names the element it continues, while an element's names its first
    // correction: a correction of a correction continues that element, or the link would be
    // taken for a list and the two corrections would become each other's parents.
    while (auto* correction = dynamic_cast<NodeNestingCorrection*>(continued)) {
        Node* element = correction->GetNestingCorrection();
        if (!element) {
            // It continues nothing: this one takes its formatting and continues nothing either.
            GetTreeServices().CopyComputedStyle(correction, this);
            continued = nullptr;
            break;
        }
        continued = element;
    }
    if (continued) {
        // The continued node links to its first correction; later ones join the chain.
        SetNestingCorrection(continued);
        auto* first = dynamic_cast<NodeNestingCorrection*>(continued->GetNestingCorrection());
        if (!first || first->GetNestingCorrection() != continued) {
            continued->SetNestingCorrection(this);
        } else {
            NodeNestingCorrection* last = first;
            while (last->mNextForSameNode) last = last->mNextForSameNode;
            last->mNextForSameNode = this;
        }
        // It carries the continued element's formatting: its computed style, as a block.
        if (continued->IsElement()) GetTreeServices().CopyComputedStyle(continued, this);
    }
    SetComputedDisplay(kDisplayBlock);
    if (mDocument) mDocument->AddNestingCorrection(this, continued);
}

NodeNestingCorrection::~NodeNestingCorrection() {
    if (mDocument) mDocument->RemoveNestingCorrection(this);
    Node* continued = GetNestingCorrection();
    if (!continued) return;
    // Leave the chain: the continued node moves on to the next correction when it linked here.
    if (continued->GetNestingCorrection() == this) {
        continued->SetNestingCorrection(mNextForSameNode);
    } else if (auto* first = dynamic_cast<NodeNestingCorrection*>(continued->GetNestingCorrection())) {
        for (NodeNestingCorrection* c = first; c; c = c->mNextForSameNode) {
            if (c->mNextForSameNode == this) {
                c->mNextForSameNode = mNextForSameNode;
                break;
            }
        }
    }
    mNextForSameNode = nullptr;
    SetNestingCorrection(nullptr);
}

void NodeNestingCorrection::ForgetContinuedNode(Node* continued) {
    Node* linked = continued->GetNestingCorrection();
    continued->SetNestingCorrection(nullptr);
    if (!linked || linked->GetNestingCorrection() != continued) return;
    auto* c = dynamic_cast<NodeNestingCorrection*>(linked);
    if (!c) {
        linked->SetNestingCorrection(nullptr);
        return;
    }
    while (c) {
        NodeNestingCorrection* next = c->mNextForSameNode;
        c->mNextForSameNode = nullptr;
        c->SetNestingCorrection(nullptr);
        c = next;
    }
}

Node* NodeNestingCorrection::GetRealParent() {
    Node* continued = GetNestingCorrection();
    return continued ? continued : GetParent();
}

Node* NodeNestingCorrection::Clone(bool deep, TreeDocument* document, NodeForm* form) {
    if (!deep) return nullptr;
    if (!document) document = GetDocument();
    auto* fragment = new NodeDocFragment(document);
    CloneChildrenInto(this, fragment, document, form);
    return fragment;
}
