// What an attribute a script sets or removes does beyond being stored. The tree is also what
// the page shows, so some attributes act when they change: a frame or an embedded object given
// a new source loads it, a form control takes its new value, read-only, disabled or multiple
// state (a control reads its attributes once, when it is first laid out), and a frameset given
// new rows or columns places its frames again.

#include "document/controller/Document.h"
#include "document/tree/Node.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeObject.h"
#include "document/tree/forms/NodeFormElement.h"
#include "document/tree/forms/NodeSelect.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "scripting/bridge/ScriptDOMParts.h"

namespace ScriptDOMParts {

void DOMAnswerer::AttributeChanged(Node* element, int16_t id, bool removed) {
    if (element == nullptr || !element->IsElement()) return;
    const int16_t tag = element->GetTag();
    switch (id) {
        case kAttrSrc:
        case kAttrData: {
            if (removed) return;
            // A frame of a frameset shows its new page in its own document.
            if (tag == kTagFrame) {
                if (id == kAttrSrc) mDocument.OpenFrameSource(element);
                return;
            }
            // An element not shown yet (not laid out, or outside the page) loads when it is.
            auto* object = dynamic_cast<NodeObject*>(element);
            if (object == nullptr || !object->IsReplaced()) return;
            object->UpdateDataURL();
            object->LoadObject(true);
            object->InitData();
            return;
        }
        case kAttrValue:
        case kAttrReadonly:
        case kAttrDisabled:
            if (auto* control = dynamic_cast<NodeFormElement*>(element)) control->AttributeChanged(id);
            return;
        case kAttrMultiple:
            if (auto* select = dynamic_cast<NodeSelect*>(element)) select->SetMultiple(!removed);
            return;
        case kAttrRows:
        case kAttrCols:
            // The frames keep their documents; their cells are placed again.
            if (tag == kTagFrameset) mDocument.CreateFrameset(true);
            return;
        default: return;
    }
}

}  // namespace ScriptDOMParts
