#include "document/style/CascadeDocument.h"

#include "document/tree/Node.h"
#include "document/tree/TreeDocument.h"

namespace {

CascadeDocument* gDefaultCascadeDocument = nullptr;

}  // namespace

CascadeDocument::~CascadeDocument() = default;

CascadeDocument* GetCascadeDocument(Node* node) {
    if (node) {
        if (auto* document = dynamic_cast<CascadeDocument*>(node->GetDocument())) return document;
    }
    return gDefaultCascadeDocument;
}

void SetDefaultCascadeDocument(CascadeDocument* document) { gDefaultCascadeDocument = document; }
CascadeDocument* GetDefaultCascadeDocument() { return gDefaultCascadeDocument; }
