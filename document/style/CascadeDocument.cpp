#include "document/style/CascadeDocument.h"

#include "document/tree/Node.h"
#include "document/tree/TreeDocument.h"

namespace {

CascadeDocument* gDefaultCascadeDocument = nullptr;

}  // namespace

CascadeDocument::~CascadeDocument() = default;

CascadeDocument* GetCascadeDocument(Node* node) {
    if (node) {
        // Asked for every element styled: the document answers for itself (a cast across its
        // bases cost a tenth of styling).
        if (TreeDocument* tree = node->GetDocument())
            if (CascadeDocument* document = tree->GetCascadeDocument()) return document;
    }
    return gDefaultCascadeDocument;
}

void SetDefaultCascadeDocument(CascadeDocument* document) { gDefaultCascadeDocument = document; }
CascadeDocument* GetDefaultCascadeDocument() { return gDefaultCascadeDocument; }
