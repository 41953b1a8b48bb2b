// The answers about form controls: a select's options, the values and states of controls,
// and the keyboard focus.

#include "scripting/bridge/ScriptHTML.h"

#include "document/layout/LayoutDocument.h"
#include "document/tree/NodeText.h"
#include "document/tree/forms/NodeForm.h"
#include "document/tree/forms/NodeInput.h"
#include "platform/framework/LCommander.h"
#include "platform/views/LView.h"
#include "platform/views/LWindow.h"
#include "scripting/bridge/ScriptHTMLParts.h"
#include "zeph/ZephMemory.h"
#include "zeph/host/ZephHTMLMessages.h"

#include <algorithm>
#include <vector>

namespace ScriptHTMLParts {

// The option of a select (or of the select of an options collection) at an index.
NodeSelect* SelectOf(Node* node) {
    // The walk starts at the node itself, so a select yields itself, and an option inside a nested
    // group still finds its select. Null or a node outside any select gives null.
    for (Node* n = node; n != nullptr; n = n->GetParent()) {
        if (IsTag(n, kTagSelect)) return dynamic_cast<NodeSelect*>(n);
    }
    return nullptr;
}

// Called after the options or their selected flags have changed: the control is told first, then
// redrawn and laid out again. A null select passes through harmlessly, since dynamic_cast of null
// gives null and the second part has its own test.
void HTMLAnswerer::OptionsChanged(Node* select) {
    if (auto* control = dynamic_cast<NodeSelect*>(select)) control->OptionsChanged();
    if (select != nullptr) {
        select->Refresh(false);
        mDocument.Reflow(select);
    }
}

// How many options a script may make a list grow to: each one is an element with its own
// layout, and a length of two billion would take the machine's memory one option at a time.
// A list already longer (from its markup) still shrinks and keeps its own.
constexpr size_t kMaxOptions = 10000;

// Builds an option from this answerer's own block (text, text2 and the bits of count) and puts it
// in front of before, or at the end of the select when before is null. It does not call
// OptionsChanged; the caller does that once all its changes are made.
Node* HTMLAnswerer::MakeOption(NodeSelect* select, Node* before) {
    Node* option = NewElement(kTagOption);
    if (option == nullptr) return nullptr;
    const std::u16string text = Text(mBlock.text, mBlock.textLength);
    if (!text.empty()) {
        auto* child = new NodeText(&mDocument, reinterpret_cast<const UniChar*>(text.data()), long(text.size()), 0);
        option->AddLastChild(child);
    }
    // A null text2 means no value was given and no attribute is written, so the option's value is
    // later read from its text. A non-null text2 of length 0 writes an empty value attribute,
    // which is a different answer.
    if (mBlock.text2 != nullptr && mBlock.text2Length >= 0) {
        const std::u16string value = Text(mBlock.text2, mBlock.text2Length);
        ScriptDOM::SetAttribute(mDocument, option, u"value", &value);
    }
    // Bit 1 of count is the default state, kept as the attribute, and bit 2 is the current state,
    // kept as the flag. The flag is written last and in both directions, so a count of 1 gives an
    // option selected by default but not now.
    if (mBlock.count & 1) SetFlagAttribute(option, kAttrSelected, true);
    option->SetFlag(Node::kFlagSelected, (mBlock.count & 2) != 0);
    // The sibling may sit in a group inside the select, so the parent has to be the sibling's own,
    // not the select.
    Node* parent = before != nullptr ? ScriptDOM::ParentOf(before) : select;
    ScriptDOM::AppendNode(mDocument, parent, option, before);
    return option;
}

// Cases that change something leave the switch with break and reach OptionsChanged at the end.
// Those that only read, or that refuse the request, return at once and cause no new layout.
void HTMLAnswerer::Options(MessageT message) {
    Node* self = Self();
    if (self == nullptr || !self->IsElement()) return;
    // An option outside any select still has its text and states.
    NodeSelect* select = SelectOf(self);
    // Must come before the selected flags are read or written below, so that they start from the
    // control's state.
    if (select != nullptr) select->ReadState();
    const bool ownState = message == kZephMsgOptionText || message == kZephMsgSetOptionText ||
                          message == kZephMsgSelected || message == kZephMsgSetSelected ||
                          message == kZephMsgDefaultSelected || message == kZephMsgSetDefaultSelected;
    // Past this point select can be null only for the six messages about an option's own text and
    // states; the other cases use it without a test.
    if (select == nullptr && !ownState) return;
    std::vector<Node*> options;
    // A snapshot in index order: adding or removing nodes below does not shift its entries, and
    // options made later in the call are not in it.
    if (select != nullptr) options = Entries(mDocument, select, kZephCollectionOptions, true);
    const bool single = select != nullptr && !select->IsMultiple() && AttributeValue(select, kAttrMultiple) == nullptr;
    switch (message) {
        case kZephMsgSelectedIndex: {
            // Stays -1 when nothing is selected. In a multiple select the lowest selected index is
            // the answer.
            mBlock.value = -1;
            for (size_t i = 0; i < options.size(); ++i) {
                if (options[i]->HasFlag(Node::kFlagSelected)) {
                    mBlock.value = int32_t(i);
                    break;
                }
            }
            return;
        }
        case kZephMsgSetSelectedIndex:
            // Writes the flag of each option, so an index outside the list, such as -1, clears the
            // whole selection. With three options and offset 1 the flags become false, true,
            // false.
            for (size_t i = 0; i < options.size(); ++i)
                options[i]->SetFlag(Node::kFlagSelected, int32_t(i) == mBlock.offset);
            break;
        case kZephMsgSelected: mBlock.value = self->HasFlag(Node::kFlagSelected) ? 1 : 0; return;
        case kZephMsgSetSelected:
            // Selecting in a single select clears the whole list first and sets this option after,
            // so the order matters. Deselecting leaves the others alone and may leave none
            // selected.
            if (single && mBlock.offset != 0)
                for (Node* option : options) option->SetFlag(Node::kFlagSelected, false);
            self->SetFlag(Node::kFlagSelected, mBlock.offset != 0);
            break;
        case kZephMsgOptionIndex: {
            const auto at = std::find(options.begin(), options.end(), self);
            mBlock.value = at == options.end() ? -1 : int32_t(at - options.begin());
            return;
        }
        case kZephMsgOptionsLength: {
            // A negative length counts as 0 and empties the list.
            const size_t wanted = size_t(std::max(0, mBlock.offset));
            // The limit only stops growth: a list of 12000 may be cut to 11000, but asking it for
            // 12001 is an error and changes nothing.
            if (wanted > kMaxOptions && wanted > options.size()) {
                mBlock.code = kDOMIndexSizeErr;
                return;
            }
            // Going from 5 options to 2 removes entries 2, 3 and 4 of the snapshot; the indices
            // stay valid because the vector itself is not touched.
            for (size_t i = wanted; i < options.size(); ++i) ScriptDOM::RemoveNode(mDocument, options[i]);
            for (size_t i = options.size(); i < wanted; ++i) {
                // Fillers are made from a block of their own, so that the caller's text, value and
                // state bits do not end up in them.
                ZephDOMMessage empty;
                HTMLAnswerer(mDocument, empty).MakeOption(select, nullptr);
            }
            break;
        }
        case kZephMsgRemoveOption:
            if (mBlock.offset < 0 || size_t(mBlock.offset) >= options.size()) return;
            ScriptDOM::RemoveNode(mDocument, options[size_t(mBlock.offset)]);
            break;
        case kZephMsgPutOption: {
            // options[i] = option: the option at i is replaced, options up to i made first.
            if (mBlock.offset < 0) return;
            const size_t index = size_t(mBlock.offset);
            if (index >= kMaxOptions && index > options.size()) {
                mBlock.code = kDOMIndexSizeErr;
                return;
            }
            // With 2 options and index 5, fillers are made at 2, 3 and 4, and the new option then
            // lands at 5.
            for (size_t i = options.size(); i < index; ++i) {
                ZephDOMMessage empty;
                HTMLAnswerer(mDocument, empty).MakeOption(select, nullptr);
            }
            // Null when the index is at or past the old end, in which case the new option is
            // appended.
            Node* old = index < options.size() ? options[index] : nullptr;
            Node* next = old != nullptr ? old : nullptr;
            if (single && (mBlock.count & 2))
                for (Node* option : options) option->SetFlag(Node::kFlagSelected, false);
            MakeOption(select, next);
            // The old option goes only after the new one is in, because until then it marks the
            // place and supplies the parent.
            if (old != nullptr) ScriptDOM::RemoveNode(mDocument, old);
            break;
        }
        case kZephMsgAddOption: {
            Node* before = nullptr;
            // A reference of -2 means that no sibling node was passed and the numeric offset
            // decides instead. An offset outside the list, such as -1, leaves before null and the
            // option goes to the end.
            if (mBlock.arg2Ref != -2) {
                before = ScriptDOM::NodeOf(mDocument, mBlock.arg2Ref);
                // The sibling must belong to this very select; otherwise the call fails before
                // anything is changed.
                if (before == nullptr || SelectOf(before) != select) {
                    mBlock.code = kDOMNotFoundErr;
                    return;
                }
            } else if (mBlock.offset >= 0 && size_t(mBlock.offset) < options.size()) {
                before = options[size_t(mBlock.offset)];
            }
            if (single && (mBlock.count & 2))
                for (Node* option : options) option->SetFlag(Node::kFlagSelected, false);
            // Without an element, or with one that is not an option, a new option is made from the
            // block's text and value.
            Node* element = mBlock.argRef != -2 ? ScriptDOM::NodeOf(mDocument, mBlock.argRef) : nullptr;
            if (element != nullptr && IsTag(element, kTagOption)) {
                // An option element is moved into the select as it is.
                const int32_t code = ScriptDOM::AppendNode(
                    mDocument, before != nullptr ? ScriptDOM::ParentOf(before) : select, element, before);
                if (code != 0) {
                    mBlock.code = code;
                    return;
                }
            } else {
                MakeOption(select, before);
            }
            break;
        }
        case kZephMsgOptionText: {
            // A label attribute takes precedence over the option's text content.
            if (const UniChar* label = AttributeValue(self, kAttrLabel)) {
                ScriptDOM::AnswerText(mBlock, std::u16string(reinterpret_cast<const char16_t*>(label)));
                return;
            }
            for (Node* child = self->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
                // Children that are not text are skipped, and the first text node alone gives the
                // answer; with none the answer is an empty string.
                if (!child->IsTextNode()) continue;
                auto* text = static_cast<NodeText*>(child);
                ScriptDOM::AnswerText(mBlock, ScriptDOM::SourceText(text->GetText(), text->GetLength()));
                return;
            }
            ScriptDOM::AnswerText(mBlock, u"");
            return;
        }
        case kZephMsgSetOptionText: {
            // Takes the first child until none is left. The removed nodes are handed to the
            // document, not deleted here.
            while (Node* child = self->GetFirstChild()) {
                self->RemoveChild(child);
                mDocument.AddRemovedNodes(child, self, nullptr);
            }
            // An empty text adds no node, leaving the option without children, which reads back as
            // an empty string.
            if (mBlock.textLength > 0)
                self->AddLastChild(
                    new NodeText(&mDocument, reinterpret_cast<const UniChar*>(mBlock.text), mBlock.textLength, 0));
            // The children were edited directly on the node, so the change is announced here,
            // once, after both the removal and the insertion.
            ScriptDOM::TreeChanged(mDocument, self, nullptr);
            break;
        }
        case kZephMsgDefaultSelected: mBlock.value = AttributeValue(self, kAttrSelected) != nullptr ? 1 : 0; return;
        case kZephMsgSetDefaultSelected: SetFlagAttribute(self, kAttrSelected, mBlock.offset != 0); break;
        default: return;
    }
    // An option outside any select gets this far with nothing to lay out again.
    if (select != nullptr) OptionsChanged(select);
}

// Answers for controls from their live state and for other elements from their attributes. An
// option's or select's value is found by calling on to Options or back into this method with the
// same block, so the answer lands where the caller expects it.
void HTMLAnswerer::Value(MessageT message) {
    Node* node = Self();
    if (node == nullptr || !node->IsElement()) return;
    auto* control = IsControl(node) ? static_cast<NodeFormElement*>(node) : nullptr;
    // A control not laid out yet (made by script) answers from its attributes.
    if (control != nullptr) control->ReadState();
    switch (message) {
        case kZephMsgValue: {
            if (IsTag(node, kTagOption)) {
                if (const UniChar* value = AttributeValue(node, kAttrValue)) {
                    ScriptDOM::AnswerText(mBlock, std::u16string(reinterpret_cast<const char16_t*>(value)));
                    return;
                }
                // Without a value attribute an option's value is its text, which Options writes
                // into this same block.
                mBlock.domType = 73;
                Options(kZephMsgOptionText);
                return;
            }
            if (auto* select = dynamic_cast<NodeSelect*>(node)) {
                // The value of the first selected option.
                for (Node* option : Entries(mDocument, select, kZephCollectionOptions, true)) {
                    if (!option->HasFlag(Node::kFlagSelected)) continue;
                    // The block is pointed at the option and asked again, so the option's own
                    // rules apply, including the fallback to its text.
                    mBlock.nodeRef = option->GetNodeReference();
                    Value(kZephMsgValue);
                    return;
                }
                ScriptDOM::AnswerText(mBlock, u"");
                return;
            }
            if (control != nullptr) {
                const UniChar* value = control->GetValue(nullptr);
                ScriptDOM::AnswerText(mBlock, value != nullptr
                                                  ? std::u16string(reinterpret_cast<const char16_t*>(value))
                                                  : std::u16string());
                return;
            }
            ScriptDOM::AnswerText(mBlock, AttributeText(node, kAttrValue));
            return;
        }
        case kZephMsgSetValue: {
            std::u16string value = Text(mBlock.text, mBlock.textLength);
            if (auto* select = dynamic_cast<NodeSelect*>(node)) {
                // The first option of that value becomes the selected one.
                std::vector<Node*> options = Entries(mDocument, select, kZephCollectionOptions, true);
                for (Node* option : options) {
                    // Each option is asked through a separate block, leaving the caller's
                    // untouched. A plain option with the text Red is thus matched by the value Red
                    // even without an attribute.
                    ZephDOMMessage ask;
                    ask.nodeRef = option->GetNodeReference();
                    HTMLAnswerer(mDocument, ask).Value(kZephMsgValue);
                    const std::u16string own = Text(ask.resultText, ask.resultLength);
                    // The answer's buffer belongs to the asker; it is freed once its text has been
                    // copied, before the comparison can skip to the next option.
                    ZephMemory::freeUnicode(ask.resultText);
                    if (own != value) continue;
                    // Exactly one option ends up selected, also in a multiple select: for values
                    // a, b, b, setting b selects index 1 only. When nothing matches, the selection
                    // stays as it was.
                    for (Node* other : options) other->SetFlag(Node::kFlagSelected, other == option);
                    OptionsChanged(select);
                    return;
                }
                return;
            }
            // A button's value is written to its attribute, as for elements that are not controls.
            if (control != nullptr && !IsTag(node, kTagButton)) {
                value.push_back(0);
                control->SetValue(reinterpret_cast<const UniChar*>(value.c_str()));
                control->Refresh(false);
                return;
            }
            ScriptDOM::SetAttribute(mDocument, node, u"value", &value);
            return;
        }
        case kZephMsgDefaultValue: ScriptDOM::AnswerText(mBlock, AttributeText(node, kAttrValue)); return;
        case kZephMsgSetDefaultValue: {
            const std::u16string value = Text(mBlock.text, mBlock.textLength);
            ScriptDOM::SetAttribute(mDocument, node, u"value", &value);
            return;
        }
        case kZephMsgChecked: mBlock.value = control != nullptr && control->IsChecked() ? 1 : 0; return;
        case kZephMsgSetChecked:
            if (control != nullptr) {
                control->SetChecked(mBlock.offset != 0);
                control->Refresh(false);
            }
            return;
        case kZephMsgDefaultChecked: mBlock.value = AttributeValue(node, kAttrChecked) != nullptr ? 1 : 0; return;
        case kZephMsgSetDefaultChecked:
            // The default is written both to the attribute and, for an input, to the control
            // itself; SetChecked is not called here.
            SetFlagAttribute(node, kAttrChecked, mBlock.offset != 0);
            if (auto* input = dynamic_cast<NodeInput*>(node)) input->SetDefaultChecked(mBlock.offset != 0);
            return;
        case kZephMsgDisabled:
            // Either the flag or the attribute is enough to count as disabled.
            mBlock.value = node->HasFlag(Node::kFlagDisabled) || AttributeValue(node, kAttrDisabled) != nullptr ? 1 : 0;
            return;
        case kZephMsgSetDisabled:
            SetFlagAttribute(node, kAttrDisabled, mBlock.offset != 0);
            node->SetDisabled(mBlock.offset != 0);
            node->Refresh(false);
            return;
        case kZephMsgForm:
            if (control != nullptr || IsTag(node, kTagOption) || IsTag(node, kTagFieldset) || IsTag(node, kTagLabel) ||
                IsTag(node, kTagLegend) || IsTag(node, kTagObject)) {
                NodeForm* form = node->GetForm();
                if (form == nullptr) {
                    // When the node knows no form of its own, the nearest enclosing form element
                    // is taken; without one the answer is a null node.
                    for (Node* n = node->GetParent(); n != nullptr && form == nullptr; n = n->GetParent())
                        if (IsTag(n, kTagForm)) form = dynamic_cast<NodeForm*>(n);
                }
                ScriptDOM::AnswerNode(mBlock, form);
            }
            return;
        case kZephMsgSubmit:
            if (auto* form = dynamic_cast<NodeForm*>(node)) form->Submit(nullptr, -1, -1);
            return;
        case kZephMsgReset:
            if (auto* form = dynamic_cast<NodeForm*>(node)) form->Reset();
            return;
        default: return;
    }
}

// focus(), blur() and select() of a control with a text field. Only the page the user looks
// at (its window in front, its tab the one shown) takes the keyboard: a script in a background
// tab or window does not move it.
void HTMLAnswerer::Focus(MessageT message) {
    Node* node = Self();
    auto* control = IsControl(node) ? static_cast<NodeFormElement*>(node) : nullptr;
    if (control == nullptr || !control->CanBeTarget() || node->HasFlag(Node::kFlagDisabled)) return;
    LayoutDocument* page = LayoutDocument::Of(control);
    LView* view = page != nullptr ? page->GetScrollView() : nullptr;
    LWindow* window = view != nullptr ? view->GetWindow() : nullptr;
    // A control with no page, view or window ends here too, since each step above passes null on.
    if (window == nullptr || window != LWindow::GetFrontWindow() || !view->IsVisible()) return;
    switch (message) {
        case kZephMsgFocus: control->TakeFocus(); break;
        case kZephMsgBlur:
            // The keyboard goes to the page's view only if this control holds it now, so blurring
            // one control does not take the focus from another.
            if (auto* page = dynamic_cast<LCommander*>(view); page != nullptr && control->IsTarget())
                LCommander::SwitchTarget(page);
            break;
        // Any other message selects the control's whole text, without a call to TakeFocus.
        default: control->ObeyCommand(cmd_SelectAll, nullptr); break;
    }
}

}  // namespace ScriptHTMLParts
