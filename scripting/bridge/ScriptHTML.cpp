#include "scripting/bridge/ScriptHTML.h"

#include "document/controller/Document.h"
#include "document/layout/LayoutDocument.h"
#include "document/layout/LayoutObject.h"
#include "document/style/CSS2Properties.h"
#include "document/style/LayoutProperties.h"
#include "document/tree/Node.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeElement.h"
#include "document/tree/NodeFrame.h"
#include "document/tree/NodeObject.h"
#include "document/tree/NodeText.h"
#include "document/tree/forms/NodeForm.h"
#include "document/tree/forms/NodeFormElement.h"
#include "document/tree/forms/NodeInput.h"
#include "document/tree/forms/NodeSelect.h"
#include "document/tree/parser/ElementList.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "media/objects/ObjectData.h"
#include "net/store/Cookie.h"
#include "net/url/CURL.h"
#include "platform/framework/LCommander.h"
#include "platform/views/LView.h"
#include "platform/views/LWindow.h"
#include "platform/text/UTF.h"
#include "scripting/bridge/ScriptDOM.h"
#include "scripting/bridge/ScriptWindow.h"
#include "zeph/Zeph.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephMessages.h"
#include "zeph/host/ZephDOMMessages.h"
#include "zeph/host/ZephHTMLMessages.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

// A named namespace: the library compiles several sources to a unit, DOM Core's answers
// among them.
namespace ScriptHTMLParts {

constexpr int32_t kTypeDocumentNames = 76;  // the document's own named access

std::u16string Text(const char16_t* units, int32_t length) {
    return units != nullptr && length > 0 ? std::u16string(units, size_t(length)) : std::u16string();
}

std::string UTF8Of(const std::u16string& text) { return UTF16ToUTF8(text); }

std::u16string FromLatin1(const char* text) {
    std::u16string out;
    for (const char* p = text; p != nullptr && *p; ++p) out += char16_t(static_cast<unsigned char>(*p));
    return out;
}

std::u16string FromUTF8(const std::string& text) { return UTF8ToUTF16(text); }

bool IsTag(Node* node, int16_t tag) { return node != nullptr && node->IsElement() && node->GetTag() == tag; }
bool IsCell(Node* node) { return IsTag(node, kTagTd) || IsTag(node, kTagTh); }

// The next node after n in document order below scope; descend false skips n's subtree.
Node* NextBelow(Node* n, Node* scope, bool descend) {
    if (descend && n->GetFirstChild() != nullptr) return n->GetFirstChild();
    while (n != nullptr && n != scope) {
        if (n->GetNextSibling() != nullptr) return n->GetNextSibling();
        n = n->GetParent();
    }
    return nullptr;
}

// Calls visit on each element below scope a script sees, in document order; tables below
// the scope are entered only with intoTables.
template <class Visit>
void ForEachElement(Node* scope, bool intoTables, Visit&& visit) {
    if (scope == nullptr) return;
    for (Node* n = scope->GetFirstChild(); n != nullptr;) {
        bool descend = true;
        if (n->IsElement() && ScriptDOM::IsListed(n)) {
            visit(n);
            if (!intoTables && IsTag(n, kTagTable)) descend = false;
        }
        n = NextBelow(n, scope, descend);
    }
}

const UniChar* AttributeValue(Node* node, int16_t id) {
    if (node == nullptr || !node->IsElement()) return nullptr;
    NodeAttr* attribute = node->GetAttribute(id);
    if (attribute == nullptr) return nullptr;
    const UniChar* value = attribute->GetSourceValue();
    return value != nullptr ? value : reinterpret_cast<const UniChar*>(u"");
}

std::u16string AttributeText(Node* node, int16_t id) {
    const UniChar* value = AttributeValue(node, id);
    return value != nullptr ? std::u16string(reinterpret_cast<const char16_t*>(value)) : std::u16string();
}

bool IsControl(Node* node) { return node != nullptr && node->IsElement() && node->IsFormElement(); }

// The document a frame, iframe or object shows; null when it shows none.
Document* NestedDocumentOf(Node* node) {
    if (auto* frame = dynamic_cast<NodeFrame*>(node)) return frame->GetChildDocument();
    return node != nullptr ? static_cast<Document*>(node->GetHTMLDocument()) : nullptr;
}

// The entries of a collection: untyped ones filter the scope's elements by kind, typed ones
// are what the scope element has of that kind.
std::vector<Node*> Entries(Document& document, Node* scope, int32_t kind, bool typed) {
    std::vector<Node*> found;
    if (scope == nullptr) return found;
    if (typed) {
        switch (kind) {
            case kZephCollectionForm:
                // A form's controls: those it owns, wherever the parser put them.
                ForEachElement(document.GetRootNode(), true, [&](Node* n) {
                    if (IsControl(n) && n->GetForm() == scope && n->GetDOMType() != 74) found.push_back(n);
                });
                break;
            case kZephCollectionBodies:
                ForEachElement(scope, false, [&](Node* n) {
                    if (IsTag(n, kTagTbody)) found.push_back(n);
                });
                break;
            case kZephCollectionTableRows:
            case kZephCollectionSectionRows:
                ForEachElement(scope, false, [&](Node* n) {
                    if (IsTag(n, kTagTr)) found.push_back(n);
                });
                break;
            case kZephCollectionCells:
                ForEachElement(scope, false, [&](Node* n) {
                    if (IsCell(n)) found.push_back(n);
                });
                break;
            default:  // a select's options
                ForEachElement(scope, true, [&](Node* n) {
                    if (IsTag(n, kTagOption)) found.push_back(n);
                });
                break;
        }
        return found;
    }
    switch (kind) {
        case kZephCollectionAll: ForEachElement(scope, true, [&](Node* n) { found.push_back(n); }); break;
        case kZephCollectionChildren:
            for (Node* n = ScriptDOM::FirstChildOf(scope); n != nullptr; n = ScriptDOM::NextSiblingOf(n))
                if (n->IsElement()) found.push_back(n);
            break;
        case kZephCollectionLinks:
            ForEachElement(scope, true, [&](Node* n) {
                if ((IsTag(n, kTagA) || IsTag(n, kTagArea)) && AttributeValue(n, kAttrHref) != nullptr)
                    found.push_back(n);
            });
            break;
        case kZephCollectionAnchors:
            ForEachElement(scope, true, [&](Node* n) {
                if (IsTag(n, kTagA) && AttributeValue(n, kAttrName) != nullptr) found.push_back(n);
            });
            break;
        case kZephCollectionFrames:
            ForEachElement(scope, true, [&](Node* n) {
                const int32_t type = n->GetDOMType();
                if (type == 40 || type == 41) found.push_back(n);
            });
            break;
        case kTypeDocumentNames:
            ForEachElement(scope, true, [&](Node* n) {
                const int32_t type = n->GetDOMType();
                if (type == 10 || type == 13 || type == 14 || type == 15 || type == 42) found.push_back(n);
            });
            break;
        default:
            ForEachElement(scope, true, [&](Node* n) {
                if (n->GetDOMType() == kind) found.push_back(n);
            });
            break;
    }
    return found;
}

// The option of a select (or of the select of an options collection) at an index.
NodeSelect* SelectOf(Node* node) {
    for (Node* n = node; n != nullptr; n = n->GetParent()) {
        if (IsTag(n, kTagSelect)) return dynamic_cast<NodeSelect*>(n);
    }
    return nullptr;
}

class HTMLAnswerer {
public:
    HTMLAnswerer(Document& document, ZephDOMMessage& block) : mDocument(document), mBlock(block) {}

    bool Answer(MessageT message);

private:
    Node* Self() { return ScriptDOM::NodeOf(mDocument, mBlock.nodeRef); }
    Node* Scope() { return mBlock.nodeRef == -1 ? mDocument.GetRootNode() : Self(); }
    std::u16string Name() const { return Text(mBlock.text, mBlock.textLength); }

    void Collection(MessageT message);
    void AttributeMessage(MessageT message);
    void DocumentMember(MessageT message);
    void Value(MessageT message);
    void Options(MessageT message);
    void Table(MessageT message);
    void Geometry(MessageT message);
    void Style(MessageT message);
    void Image(MessageT message);
    void InnerText(MessageT message);
    void InsertAdjacent(MessageT message);
    void LinkPart(MessageT message);
    void Colour(MessageT message);
    void Focus(MessageT message);
    void Scroll(MessageT message);
    void ReadyState();

    void SetFlagAttribute(Node* node, int16_t id, bool on);
    void OptionsChanged(Node* select);
    Node* NewElement(int16_t tag);
    // A new option with the block's text, value and flags, put before a node (null: at the
    // end of the select).
    Node* MakeOption(NodeSelect* select, Node* before);

    ::Document& mDocument;
    ZephDOMMessage& mBlock;
};

void HTMLAnswerer::Collection(MessageT message) {
    Node* scope = Scope();
    const bool typed = message == kZephMsgTypedLength || message == kZephMsgTypedItem ||
                       (message == kZephMsgCollectionNamed && mBlock.count != 0);
    const std::vector<Node*> entries = Entries(mDocument, scope, mBlock.domType, typed);
    switch (message) {
        case kZephMsgCollectionLength:
        case kZephMsgTypedLength: mBlock.value = int32_t(entries.size()); return;
        case kZephMsgCollectionItem:
        case kZephMsgTypedItem:
            if (mBlock.offset >= 0 && size_t(mBlock.offset) < entries.size())
                ScriptDOM::AnswerNode(mBlock, entries[size_t(mBlock.offset)]);
            return;
        default: {
            // By name: the elements whose id or name is the name (the document's own names:
            // the name attribute only).
            const std::u16string name = Name();
            if (name.empty()) return;
            const bool byName = mBlock.domType == kTypeDocumentNames;
            int32_t count = 0;
            Node* wanted = nullptr;
            for (Node* n : entries) {
                const bool match = AttributeText(n, kAttrName) == name && AttributeValue(n, kAttrName) != nullptr;
                const bool idMatch =
                    !byName && AttributeValue(n, kAttrId) != nullptr && AttributeText(n, kAttrId) == name;
                if (!match && !idMatch) continue;
                if (count == mBlock.offset) wanted = n;
                ++count;
            }
            if (wanted != nullptr) {
                ScriptDOM::AnswerNode(mBlock, wanted);
                mBlock.value = count;
            }
            return;
        }
    }
}

void HTMLAnswerer::SetFlagAttribute(Node* node, int16_t id, bool on) {
    ElementList* vocabulary = mDocument.GetElementList();
    if (node == nullptr || vocabulary == nullptr) return;
    const char* name = vocabulary->GetAttributeName(id, 1);
    const std::u16string text = FromLatin1(name);
    if (on) {
        if (AttributeValue(node, id) == nullptr) ScriptDOM::SetAttribute(mDocument, node, text, &text);
    } else if (AttributeValue(node, id) != nullptr) {
        ScriptDOM::SetAttribute(mDocument, node, text, nullptr);
    }
}

void HTMLAnswerer::AttributeMessage(MessageT message) {
    Node* node = Self();
    if (node == nullptr || !node->IsElement()) return;
    const std::u16string name = Name();
    NodeAttr* attribute = ScriptDOM::AttributeNamed(mDocument, node, name.data(), int32_t(name.size()));
    switch (message) {
        case kZephMsgAttributeFlag: mBlock.value = attribute != nullptr ? 1 : 0; return;
        case kZephMsgSetAttributeFlag:
            if (mBlock.offset != 0 && attribute == nullptr)
                ScriptDOM::SetAttribute(mDocument, node, name, &name);
            else if (mBlock.offset == 0 && attribute != nullptr)
                ScriptDOM::SetAttribute(mDocument, node, name, nullptr);
            return;
        case kZephMsgAttributeNumber: {
            const UniChar* value = attribute != nullptr ? attribute->GetSourceValue() : nullptr;
            long number = 0;
            if (value != nullptr) {
                const std::string digits = UTF8Of(reinterpret_cast<const char16_t*>(value));
                number = std::strtol(digits.c_str(), nullptr, 10);
            }
            mBlock.value = int32_t(std::clamp<long>(number, INT32_MIN, INT32_MAX));
            return;
        }
        default: {
            const std::string digits = std::to_string(mBlock.offset);
            const std::u16string value(digits.begin(), digits.end());
            ScriptDOM::SetAttribute(mDocument, node, name, &value);
            return;
        }
    }
}

void HTMLAnswerer::DocumentMember(MessageT message) {
    switch (message) {
        case kZephMsgTitle: ScriptDOM::AnswerText(mBlock, mDocument.GetTitle()); return;
        case kZephMsgSetTitle:
            mDocument.SetTitle(reinterpret_cast<const UniChar*>(mBlock.text != nullptr ? mBlock.text : u""),
                               mBlock.textLength);
            return;
        case kZephMsgReferrer:
            ScriptDOM::AnswerText(mBlock, FromUTF8(mDocument.GetReferer() != nullptr ? mDocument.GetReferer() : ""));
            return;
        case kZephMsgLastModified: {
            // The date the page's server gave (its local time), else now; MM/DD/YYYY hh:mm:ss.
            constexpr int64_t kMacToUnix = 2082844800;
            const int64_t stamp = mDocument.GetLastModified();
            std::tm parts{};
            if (stamp != 0) {
                const std::time_t seconds = std::time_t(stamp - kMacToUnix);
                gmtime_r(&seconds, &parts);
            } else {
                const std::time_t now = std::time(nullptr);
                localtime_r(&now, &parts);
            }
            char text[80];
            std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", parts.tm_mon + 1, parts.tm_mday,
                          parts.tm_year + 1900, parts.tm_hour, parts.tm_min, parts.tm_sec);
            ScriptDOM::AnswerText(mBlock, FromLatin1(text));
            return;
        }
        case kZephMsgCookie: {
            // The cookies a request of this page would send, without the HttpOnly ones (and the
            // secure ones only on a secure page: the store's rules for the address).
            CURL url = mDocument.GetDocumentURL();
            if (url.GetURL() == nullptr) return;
            std::vector<char> buffer(16384);
            if (Cookie::Get(&url, buffer.data(), long(buffer.size()), 1))
                ScriptDOM::AnswerText(mBlock, FromUTF8(buffer.data()));
            else
                ScriptDOM::AnswerText(mBlock, u"");
            return;
        }
        case kZephMsgSetCookie: {
            const std::string cookie = UTF8Of(Text(mBlock.text, mBlock.textLength));
            // A script may not make an HttpOnly cookie: such a cookie is the server's alone.
            for (size_t at = cookie.find(';'); at != std::string::npos; at = cookie.find(';', at + 1)) {
                size_t start = at + 1;
                while (start < cookie.size() && (cookie[start] == ' ' || cookie[start] == '\t')) ++start;
                size_t end = start;
                while (end < cookie.size() && cookie[end] != ';' && cookie[end] != '=') ++end;
                std::string attribute = cookie.substr(start, end - start);
                while (!attribute.empty() && (attribute.back() == ' ' || attribute.back() == '\t'))
                    attribute.pop_back();
                std::transform(attribute.begin(), attribute.end(), attribute.begin(),
                               [](unsigned char c) { return char(std::tolower(c)); });
                if (attribute == "httponly") return;
            }
            mDocument.SetCookie(cookie.c_str());
            return;
        }
        default: return;
    }
}

void HTMLAnswerer::OptionsChanged(Node* select) {
    if (auto* control = dynamic_cast<NodeSelect*>(select)) control->OptionsChanged();
    if (select != nullptr) {
        select->Refresh(false);
        mDocument.Reflow(select);
    }
}

Node* HTMLAnswerer::NewElement(int16_t tag) {
    NodeElement* element = NodeElement::CreateNode(&mDocument, tag, nullptr, nullptr);
    if (element != nullptr) mDocument.AddRemovedNode(element, true, nullptr, nullptr);
    return element;
}

Node* HTMLAnswerer::MakeOption(NodeSelect* select, Node* before) {
    Node* option = NewElement(kTagOption);
    if (option == nullptr) return nullptr;
    const std::u16string text = Text(mBlock.text, mBlock.textLength);
    if (!text.empty()) {
        auto* child = new NodeText(&mDocument, reinterpret_cast<const UniChar*>(text.data()), long(text.size()), 0);
        option->AddLastChild(child);
    }
    if (mBlock.text2 != nullptr && mBlock.text2Length >= 0) {
        const std::u16string value = Text(mBlock.text2, mBlock.text2Length);
        ScriptDOM::SetAttribute(mDocument, option, u"value", &value);
    }
    if (mBlock.count & 1) SetFlagAttribute(option, kAttrSelected, true);
    option->SetFlag(Node::kFlagSelected, (mBlock.count & 2) != 0);
    Node* parent = before != nullptr ? ScriptDOM::ParentOf(before) : select;
    ScriptDOM::AppendNode(mDocument, parent, option, before);
    return option;
}

void HTMLAnswerer::Options(MessageT message) {
    Node* self = Self();
    if (self == nullptr || !self->IsElement()) return;
    // An option outside any select still has its text and states.
    NodeSelect* select = SelectOf(self);
    const bool ownState = message == kZephMsgOptionText || message == kZephMsgSetOptionText ||
                          message == kZephMsgSelected || message == kZephMsgSetSelected ||
                          message == kZephMsgDefaultSelected || message == kZephMsgSetDefaultSelected;
    if (select == nullptr && !ownState) return;
    std::vector<Node*> options;
    if (select != nullptr) options = Entries(mDocument, select, kZephCollectionOptions, true);
    const bool single = select != nullptr && !select->IsMultiple() && AttributeValue(select, kAttrMultiple) == nullptr;
    switch (message) {
        case kZephMsgSelectedIndex: {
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
            for (size_t i = 0; i < options.size(); ++i)
                options[i]->SetFlag(Node::kFlagSelected, int32_t(i) == mBlock.offset);
            break;
        case kZephMsgSelected: mBlock.value = self->HasFlag(Node::kFlagSelected) ? 1 : 0; return;
        case kZephMsgSetSelected:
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
            const size_t wanted = size_t(std::max(0, mBlock.offset));
            for (size_t i = wanted; i < options.size(); ++i) ScriptDOM::RemoveNode(mDocument, options[i]);
            for (size_t i = options.size(); i < wanted; ++i) {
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
            for (size_t i = options.size(); i < index; ++i) {
                ZephDOMMessage empty;
                HTMLAnswerer(mDocument, empty).MakeOption(select, nullptr);
            }
            Node* old = index < options.size() ? options[index] : nullptr;
            Node* next = old != nullptr ? old : nullptr;
            if (single && (mBlock.count & 2))
                for (Node* option : options) option->SetFlag(Node::kFlagSelected, false);
            MakeOption(select, next);
            if (old != nullptr) ScriptDOM::RemoveNode(mDocument, old);
            break;
        }
        case kZephMsgAddOption: {
            Node* before = nullptr;
            if (mBlock.arg2Ref != -2) {
                before = ScriptDOM::NodeOf(mDocument, mBlock.arg2Ref);
                if (before == nullptr || SelectOf(before) != select) {
                    mBlock.code = kDOMNotFoundErr;
                    return;
                }
            } else if (mBlock.offset >= 0 && size_t(mBlock.offset) < options.size()) {
                before = options[size_t(mBlock.offset)];
            }
            if (single && (mBlock.count & 2))
                for (Node* option : options) option->SetFlag(Node::kFlagSelected, false);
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
            if (const UniChar* label = AttributeValue(self, kAttrLabel)) {
                ScriptDOM::AnswerText(mBlock, std::u16string(reinterpret_cast<const char16_t*>(label)));
                return;
            }
            for (Node* child = self->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
                if (!child->IsTextNode()) continue;
                auto* text = static_cast<NodeText*>(child);
                ScriptDOM::AnswerText(mBlock, std::u16string(reinterpret_cast<const char16_t*>(text->GetText()),
                                                             size_t(text->GetLength())));
                return;
            }
            ScriptDOM::AnswerText(mBlock, u"");
            return;
        }
        case kZephMsgSetOptionText: {
            while (Node* child = self->GetFirstChild()) {
                self->RemoveChild(child);
                mDocument.AddRemovedNodes(child, self, nullptr);
            }
            if (mBlock.textLength > 0)
                self->AddLastChild(
                    new NodeText(&mDocument, reinterpret_cast<const UniChar*>(mBlock.text), mBlock.textLength, 0));
            ScriptDOM::TreeChanged(mDocument, self, nullptr);
            break;
        }
        case kZephMsgDefaultSelected: mBlock.value = AttributeValue(self, kAttrSelected) != nullptr ? 1 : 0; return;
        case kZephMsgSetDefaultSelected: SetFlagAttribute(self, kAttrSelected, mBlock.offset != 0); break;
        default: return;
    }
    if (select != nullptr) OptionsChanged(select);
}

void HTMLAnswerer::Value(MessageT message) {
    Node* node = Self();
    if (node == nullptr || !node->IsElement()) return;
    auto* control = IsControl(node) ? static_cast<NodeFormElement*>(node) : nullptr;
    switch (message) {
        case kZephMsgValue: {
            if (IsTag(node, kTagOption)) {
                if (const UniChar* value = AttributeValue(node, kAttrValue)) {
                    ScriptDOM::AnswerText(mBlock, std::u16string(reinterpret_cast<const char16_t*>(value)));
                    return;
                }
                mBlock.domType = 73;
                Options(kZephMsgOptionText);
                return;
            }
            if (auto* select = dynamic_cast<NodeSelect*>(node)) {
                // The value of the first selected option.
                for (Node* option : Entries(mDocument, select, kZephCollectionOptions, true)) {
                    if (!option->HasFlag(Node::kFlagSelected)) continue;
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
                    ZephDOMMessage ask;
                    ask.nodeRef = option->GetNodeReference();
                    HTMLAnswerer(mDocument, ask).Value(kZephMsgValue);
                    const std::u16string own = Text(ask.resultText, ask.resultLength);
                    ZephMemory::freeUnicode(ask.resultText);
                    if (own != value) continue;
                    for (Node* other : options) other->SetFlag(Node::kFlagSelected, other == option);
                    OptionsChanged(select);
                    return;
                }
                return;
            }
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
            SetFlagAttribute(node, kAttrChecked, mBlock.offset != 0);
            if (auto* input = dynamic_cast<NodeInput*>(node)) input->SetDefaultChecked(mBlock.offset != 0);
            return;
        case kZephMsgDisabled:
            mBlock.value = node->HasFlag(Node::kFlagDisabled) || AttributeValue(node, kAttrDisabled) != nullptr ? 1 : 0;
            return;
        case kZephMsgSetDisabled:
            SetFlagAttribute(node, kAttrDisabled, mBlock.offset != 0);
            node->SetDisabled(mBlock.offset != 0);
            node->Refresh(false);
            return;
        case kZephMsgForm:
            if (control != nullptr || IsTag(node, kTagOption) || IsTag(node, kTagFieldset) || IsTag(node, kTagLabel) ||
                IsTag(node, kTagLegend)) {
                NodeForm* form = node->GetForm();
                if (form == nullptr) {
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

void HTMLAnswerer::Table(MessageT message) {
    Node* self = Self();
    if (self == nullptr || !self->IsElement()) return;
    auto count = [&](Node* scope, Node* stop, bool cells) {
        int32_t n = 0;
        bool found = false;
        ForEachElement(scope, false, [&](Node* e) {
            if (found) return;
            if (e == stop) {
                found = true;
                return;
            }
            if (cells ? IsCell(e) : IsTag(e, kTagTr)) ++n;
        });
        return n;
    };
    auto above = [&](Node* node, bool sectionToo) -> Node* {
        for (Node* n = node->GetParent(); n != nullptr; n = n->GetParent()) {
            if (IsTag(n, kTagTable)) return n;
            if (sectionToo && (IsTag(n, kTagTbody) || IsTag(n, kTagThead) || IsTag(n, kTagTfoot))) return n;
        }
        return nullptr;
    };
    auto first = [&](int16_t tag) -> Node* {
        Node* found = nullptr;
        ForEachElement(self, false, [&](Node* e) {
            if (found == nullptr && IsTag(e, tag)) found = e;
        });
        return found;
    };
    switch (message) {
        case kZephMsgCellIndex:
            if (Node* row = ScriptDOM::ParentOf(self)) mBlock.value = count(row, self, true);
            return;
        case kZephMsgRowIndex:
        case kZephMsgSectionRowIndex:
            if (Node* scope = above(self, message == kZephMsgSectionRowIndex)) mBlock.value = count(scope, self, false);
            return;
        case kZephMsgCaption: ScriptDOM::AnswerNode(mBlock, first(kTagCaption)); return;
        case kZephMsgTHead: ScriptDOM::AnswerNode(mBlock, first(kTagThead)); return;
        case kZephMsgTFoot: ScriptDOM::AnswerNode(mBlock, first(kTagTfoot)); return;
        case kZephMsgDeleteTHead:
        case kZephMsgDeleteTFoot:
        case kZephMsgDeleteCaption: {
            const int16_t tag = message == kZephMsgDeleteTHead   ? kTagThead
                                : message == kZephMsgDeleteTFoot ? kTagTfoot
                                                                 : kTagCaption;
            if (Node* part = first(tag)) ScriptDOM::RemoveNode(mDocument, part);
            return;
        }
        case kZephMsgCreateTHead:
        case kZephMsgCreateTFoot:
        case kZephMsgCreateCaption: {
            if (!IsTag(self, kTagTable)) {
                mBlock.code = kDOMIndexSizeErr;
                return;
            }
            const int16_t tag = message == kZephMsgCreateTHead   ? kTagThead
                                : message == kZephMsgCreateTFoot ? kTagTfoot
                                                                 : kTagCaption;
            if (Node* existing = first(tag)) {
                ScriptDOM::AnswerNode(mBlock, existing);
                return;
            }
            // Before the first child that must follow it.
            Node* before = nullptr;
            for (Node* n = ScriptDOM::FirstChildOf(self); n != nullptr && before == nullptr;
                 n = ScriptDOM::NextSiblingOf(n)) {
                const bool rows = IsTag(n, kTagTbody) || IsTag(n, kTagTr);
                if ((tag == kTagCaption && (rows || IsTag(n, kTagThead) || IsTag(n, kTagTfoot))) ||
                    (tag == kTagThead && (rows || IsTag(n, kTagTfoot))) || (tag == kTagTfoot && rows))
                    before = n;
            }
            Node* made = NewElement(tag);
            if (made == nullptr || ScriptDOM::AppendNode(mDocument, self, made, before) != 0) {
                mBlock.code = kDOMIndexSizeErr;
                return;
            }
            ScriptDOM::AnswerNode(mBlock, made);
            return;
        }
        case kZephMsgInsertRow:
        case kZephMsgSectionInsertRow:
        case kZephMsgInsertCell: {
            const bool cell = message == kZephMsgInsertCell;
            const int32_t index = mBlock.offset;
            if (index < -1) {
                mBlock.code = kDOMIndexSizeErr;
                return;
            }
            std::vector<Node*> parts;
            ForEachElement(self, false, [&](Node* e) {
                if (cell ? IsCell(e) : IsTag(e, kTagTr)) parts.push_back(e);
            });
            if (index > int32_t(parts.size())) {
                mBlock.code = kDOMIndexSizeErr;
                return;
            }
            Node* made = NewElement(cell ? kTagTd : kTagTr);
            if (made == nullptr) return;
            Node* parent = self;
            Node* before = nullptr;
            if (index >= 0 && size_t(index) < parts.size()) {
                before = parts[size_t(index)];
                parent = ScriptDOM::ParentOf(before);
            } else if (!cell && IsTag(self, kTagTable)) {
                // At the end of a table: into its last body, or a new one.
                Node* body = nullptr;
                for (Node* n = ScriptDOM::FirstChildOf(self); n != nullptr; n = ScriptDOM::NextSiblingOf(n))
                    if (IsTag(n, kTagTbody)) body = n;
                if (!parts.empty()) body = ScriptDOM::ParentOf(parts.back());
                if (body == nullptr) {
                    body = NewElement(kTagTbody);
                    if (body == nullptr || ScriptDOM::AppendNode(mDocument, self, body, nullptr) != 0) return;
                }
                parent = body;
            }
            const int32_t code = ScriptDOM::AppendNode(mDocument, parent, made, before);
            if (code != 0) {
                mBlock.code = code;
                return;
            }
            ScriptDOM::AnswerNode(mBlock, made);
            return;
        }
        case kZephMsgDeleteRow:
        case kZephMsgSectionDeleteRow:
        case kZephMsgDeleteCell: {
            const bool cell = message == kZephMsgDeleteCell;
            std::vector<Node*> parts;
            ForEachElement(self, false, [&](Node* e) {
                if (cell ? IsCell(e) : IsTag(e, kTagTr)) parts.push_back(e);
            });
            // -1 is the last (as browsers take it), other negatives none.
            int32_t index = mBlock.offset;
            if (index == -1) index = int32_t(parts.size()) - 1;
            if (index < 0 || size_t(index) >= parts.size()) {
                mBlock.code = kDOMIndexSizeErr;
                return;
            }
            ScriptDOM::RemoveNode(mDocument, parts[size_t(index)]);
            return;
        }
        default: return;
    }
}

void HTMLAnswerer::Geometry(MessageT message) {
    Node* node = Self();
    if (node == nullptr) return;
    // The boxes must be current: a pending layout runs now.
    if (mDocument.IsLayoutPending()) mDocument.DoLayout(0, false);
    if (message == kZephMsgOffsetParent) {
        if (node->IsRootElement(true)) return;
        for (Node* n = ScriptDOM::ParentOf(node); n != nullptr; n = ScriptDOM::ParentOf(n)) {
            LayoutObject* box = LayoutObject::Of(n);
            const int position = box != nullptr ? box->GetPositionKind() : 0;
            if (IsTag(n, kTagBody) || n->IsRootElement(false) || position != 0 || IsCell(n) || IsTag(n, kTagTable)) {
                ScriptDOM::AnswerNode(mBlock, n);
                return;
            }
        }
        return;
    }
    LayoutObject* box = LayoutObject::Of(node);
    if (box == nullptr) {
        mBlock.value = 0;
        return;
    }
    // The border box's corner on the page.
    auto left = [](LayoutObject* b) { return b->GetLeft() + b->GetMarginLeft() + b->GetHorizontalOffset(true); };
    auto top = [](LayoutObject* b) { return b->GetTop() + b->GetMarginTop() + b->GetVerticalOffset(true); };
    switch (message) {
        case kZephMsgClientWidth:
            mBlock.value = box->ContentWidth() + box->GetPaddingLeft() + box->GetPaddingRight();
            return;
        case kZephMsgClientHeight:
            mBlock.value = box->ContentHeight() + box->GetPaddingTop() + box->GetPaddingBottom();
            return;
        case kZephMsgClientLeft: mBlock.value = box->GetBorderLeft(); return;
        case kZephMsgClientTop: mBlock.value = box->GetBorderTop(); return;
        case kZephMsgOffsetWidth:
        case kZephMsgScrollWidth:
            mBlock.value = box->ContentWidth() + box->GetPaddingLeft() + box->GetPaddingRight() +
                           (message == kZephMsgOffsetWidth ? box->GetBorderLeft() + box->GetBorderRight() : 0);
            return;
        case kZephMsgOffsetHeight:
        case kZephMsgScrollHeight:
            mBlock.value = box->ContentHeight() + box->GetPaddingTop() + box->GetPaddingBottom() +
                           (message == kZephMsgOffsetHeight ? box->GetBorderTop() + box->GetBorderBottom() : 0);
            return;
        case kZephMsgOffsetLeft:
        case kZephMsgOffsetTop: {
            ZephDOMMessage parentBlock;
            parentBlock.nodeRef = mBlock.nodeRef;
            HTMLAnswerer(mDocument, parentBlock).Geometry(kZephMsgOffsetParent);
            Node* parent = ScriptDOM::NodeOf(mDocument, parentBlock.resultRef);
            LayoutObject* parentBox = parent != nullptr ? LayoutObject::Of(parent) : nullptr;
            const bool horizontal = message == kZephMsgOffsetLeft;
            int32_t base = 0;
            if (parentBox != nullptr && !IsTag(parent, kTagBody))
                base = horizontal ? left(parentBox) + parentBox->GetBorderLeft()
                                  : top(parentBox) + parentBox->GetBorderTop();
            mBlock.value = (horizontal ? left(box) : top(box)) - base;
            return;
        }
        default: return;
    }
}

void HTMLAnswerer::Style(MessageT message) {
    mBlock.value = kZephStyleNoStyle;
    Node* node = Self();
    if (node == nullptr || !node->IsElement() || node->IsHelperNode() || !mDocument.GetDisplayPrefs().mStyleSheets)
        return;
    const std::string name = UTF8Of(Name());
    const CSSPropertyID property = CSS2Properties::GetPropertyID(name.c_str());
    if (property == kCSSPropertyUnknown) {
        mBlock.value = kZephStyleUnknownProperty;
        return;
    }
    const char* cssName = CSS2Properties::GetPropertyName(property);
    const std::string canonical = cssName != nullptr ? cssName : name;
    if (message == kZephMsgComputedStyleGet) {
        if (mDocument.IsLayoutPending()) mDocument.DoLayout(0, false);
        const LayoutProperties* style = node->GetLayoutPropertiesIfAny();
        std::string text;
        if (style == nullptr || !style->GetPropertyText(property, true, text)) {
            mBlock.value = kZephStyleNoValue;
            return;
        }
        ScriptDOM::AnswerText(mBlock, FromUTF8(text));
        mBlock.value = kZephStyleDone;
        return;
    }
    // The element's own style is its style attribute's declarations: read the last one of
    // the property, or write it in place of those there were.
    const std::u16string source = AttributeText(node, kAttrStyle);
    struct Declaration {
        std::u16string name;
        std::u16string value;
    };
    std::vector<Declaration> declarations;
    {
        size_t start = 0;
        int depth = 0;
        char16_t quote = 0;
        auto add = [&](size_t end) {
            const std::u16string piece = source.substr(start, end - start);
            const size_t colon = piece.find(u':');
            auto trim = [](std::u16string s) {
                while (!s.empty() && (s.back() == u' ' || s.back() == u'\t' || s.back() == u'\n' || s.back() == u'\r'))
                    s.pop_back();
                size_t from = 0;
                while (from < s.size() && (s[from] == u' ' || s[from] == u'\t' || s[from] == u'\n' || s[from] == u'\r'))
                    ++from;
                return s.substr(from);
            };
            if (colon == std::u16string::npos) return;
            Declaration d{trim(piece.substr(0, colon)), trim(piece.substr(colon + 1))};
            for (char16_t& c : d.name) c = c < 128 ? char16_t(std::tolower(int(c))) : c;
            if (!d.name.empty()) declarations.push_back(std::move(d));
        };
        for (size_t i = 0; i < source.size(); ++i) {
            const char16_t c = source[i];
            if (quote != 0) {
                if (c == quote) quote = 0;
            } else if (c == u'"' || c == u'\'') {
                quote = c;
            } else if (c == u'(') {
                ++depth;
            } else if (c == u')' && depth > 0) {
                --depth;
            } else if (c == u';' && depth == 0) {
                add(i);
                start = i + 1;
            }
        }
        add(source.size());
    }
    const std::u16string wanted = FromLatin1(canonical.c_str());
    if (message == kZephMsgStyleGet) {
        for (auto it = declarations.rbegin(); it != declarations.rend(); ++it) {
            if (it->name != wanted) continue;
            ScriptDOM::AnswerText(mBlock, it->value);
            mBlock.value = kZephStyleDone;
            return;
        }
        mBlock.value = kZephStyleNoValue;
        return;
    }
    const std::u16string value = Text(mBlock.text2, mBlock.text2Length);
    std::erase_if(declarations, [&](const Declaration& d) { return d.name == wanted; });
    if (!value.empty()) declarations.push_back({wanted, value});
    std::u16string text;
    for (const Declaration& d : declarations) {
        if (!text.empty()) text += u"; ";
        text += d.name + u": " + d.value;
    }
    // Writing the attribute styles the element again and schedules its layout.
    ScriptDOM::SetAttribute(mDocument, node, u"style", &text);
    mBlock.value = kZephStyleDone;
}

void HTMLAnswerer::Image(MessageT message) {
    if (message == kZephMsgNewImage) {
        ScriptDOM::AnswerNode(mBlock, NewElement(kTagImg));
        return;
    }
    Node* node = Self();
    if (node == nullptr || !node->IsElement()) return;
    auto* object = dynamic_cast<NodeObject*>(node);
    switch (message) {
        case kZephMsgImageComplete: {
            // Complete once its data is there and is a picture (or when there is nothing to load).
            bool complete = true;
            if (object != nullptr && AttributeValue(node, kAttrSrc) != nullptr) {
                ObjectData* data = object->GetData();
                complete = !object->IsBusy() && data != nullptr && data->IsImageData() && !object->IsMissing();
            }
            mBlock.value = complete ? 1 : 0;
            return;
        }
        case kZephMsgImageSrc: {
            const UniChar* src = AttributeValue(node, kAttrSrc);
            if (src == nullptr) return;
            CURL resolved(mDocument.GetBaseURL(), src, mDocument.GetCharset());
            const char* url = resolved.GetURL();
            ScriptDOM::AnswerText(
                mBlock, url != nullptr ? FromUTF8(url) : std::u16string(reinterpret_cast<const char16_t*>(src)));
            return;
        }
        case kZephMsgSetImageSrc: {
            const std::u16string src = Text(mBlock.text, mBlock.textLength);
            ScriptDOM::SetAttribute(mDocument, node, u"src", &src);
            // The new picture loads now, also for an image outside the page (preloading).
            if (object != nullptr) {
                object->UpdateDataURL();
                object->LoadObject(true);
            }
            return;
        }
        case kZephMsgImageWidth:
        case kZephMsgImageHeight: {
            const bool width = message == kZephMsgImageWidth;
            if (const UniChar* given = AttributeValue(node, width ? kAttrWidth : kAttrHeight)) {
                mBlock.value =
                    int32_t(std::strtol(UTF8Of(reinterpret_cast<const char16_t*>(given)).c_str(), nullptr, 10));
                return;
            }
            if (mDocument.IsLayoutPending() && ScriptDOM::ParentOf(node) != nullptr) mDocument.DoLayout(0, false);
            LayoutObject* box = LayoutObject::Of(node);
            long size = box != nullptr ? (width ? box->ContentWidth() : box->ContentHeight()) : 0;
            if (size < 1) {
                long w = 0, h = 0;
                node->GetIntrinsicDimensions(w, h, true);
                size = width ? w : h;
            }
            mBlock.value = int32_t(std::max(0L, size));
            return;
        }
        case kZephMsgSetImageWidth:
        case kZephMsgSetImageHeight: {
            const std::string digits = std::to_string(mBlock.offset);
            const std::u16string value(digits.begin(), digits.end());
            ScriptDOM::SetAttribute(mDocument, node, message == kZephMsgSetImageWidth ? u"width" : u"height", &value);
            if (object != nullptr) object->UpdateDataURL();
            return;
        }
        default: return;
    }
}

void HTMLAnswerer::InnerText(MessageT message) {
    Node* node = Self();
    if (node == nullptr || !node->IsElement()) return;
    if (message == kZephMsgInnerText) {
        std::u16string text;
        for (Node* n = node->GetFirstChild(); n != nullptr; n = NextBelow(n, node, true)) {
            if (n->IsTextNode() && n->GetNodeType() == kNodeTypeText && ScriptDOM::IsListed(n)) {
                auto* piece = static_cast<NodeText*>(n);
                text.append(reinterpret_cast<const char16_t*>(piece->GetText()), size_t(piece->GetLength()));
            } else if (IsTag(n, kTagBr)) {
                text += u'\n';
            }
        }
        ScriptDOM::AnswerText(mBlock, text);
        return;
    }
    while (Node* child = ScriptDOM::FirstChildOf(node)) ScriptDOM::RemoveNode(mDocument, child);
    if (mBlock.textLength > 0) {
        auto* text = new NodeText(&mDocument, reinterpret_cast<const UniChar*>(mBlock.text), mBlock.textLength, 0);
        mDocument.AddRemovedNode(text, true, nullptr, nullptr);
        ScriptDOM::AppendNode(mDocument, node, text, nullptr);
    }
}

void HTMLAnswerer::InsertAdjacent(MessageT message) {
    Node* node = Self();
    if (node == nullptr || !node->IsElement()) return;
    const std::u16string source = Text(mBlock.text, mBlock.textLength);
    std::vector<Node*> nodes;
    if (message == kZephMsgInsertAdjacentHTML) {
        Node* fragment = ScriptDOM::ParseMarkup(mDocument, source);
        if (fragment == nullptr) return;
        for (Node* child = fragment->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
            nodes.push_back(child);
        for (Node* child : nodes) fragment->RemoveChild(child);
        mDocument.AddRemovedNode(fragment, false, nullptr, nullptr);
    } else if (!source.empty()) {
        nodes.push_back(
            new NodeText(&mDocument, reinterpret_cast<const UniChar*>(source.data()), long(source.size()), 0));
    }
    Node* parent = mBlock.offset == 0 || mBlock.offset == 3 ? ScriptDOM::ParentOf(node) : node;
    if (parent == nullptr) {
        for (Node* made : nodes) mDocument.AddRemovedNodes(made, nullptr, nullptr);
        return;
    }
    Node* before = mBlock.offset == 0   ? node
                   : mBlock.offset == 1 ? ScriptDOM::FirstChildOf(node)
                   : mBlock.offset == 3 ? ScriptDOM::NextSiblingOf(node)
                                        : nullptr;
    for (Node* made : nodes) {
        mDocument.AddRemovedNode(made, true, nullptr, nullptr);
        ScriptDOM::AppendNode(mDocument, parent, made, before);
    }
}

// A part of a link's address, as location gives the parts of the page's; a part written
// becomes the link's whole address in its href.
void HTMLAnswerer::LinkPart(MessageT message) {
    Node* node = Self();
    const UniChar* href = AttributeValue(node, kAttrHref);
    if (href == nullptr) return;
    CURL url(mDocument.GetBaseURL(), href, mDocument.GetCharset());
    const int32_t step = int32_t(message) - kZephMsgLinkHash;
    if (step % 2 == 1) {
        // The location's part messages, hash to search, are 80037 to 80043.
        ScriptWindow::SetAddressPart(url, 80037 + step / 2, UTF8Of(Text(mBlock.text, mBlock.textLength)));
        const char* written = url.GetURL();
        if (written == nullptr || *written == 0) return;
        const std::u16string value = FromUTF8(written);
        ScriptDOM::SetAttribute(mDocument, node, u"href", &value);
        return;
    }
    auto text = [](const char* part) { return std::string(part != nullptr ? part : ""); };
    const unsigned short port = url.GetPort();
    std::string answer;
    switch (message) {
        case kZephMsgLinkHash: answer = url.GetFragment().empty() ? std::string() : "#" + url.GetFragment(); break;
        case kZephMsgLinkHost:
            answer = text(url.GetHost()) + (port != 0 ? ":" + std::to_string(port) : std::string());
            break;
        case kZephMsgLinkHostname: answer = text(url.GetHost()); break;
        case kZephMsgLinkPathname:
            answer = text(url.GetPath());
            if (answer.empty() || answer[0] != '/') answer.insert(0, "/");
            break;
        case kZephMsgLinkPort: answer = port != 0 ? std::to_string(port) : std::string(); break;
        case kZephMsgLinkProtocol:
            answer = text(url.GetScheme());
            if (!answer.empty()) answer += ':';
            break;
        default:
            answer = text(url.GetSearchPart());
            if (!answer.empty() && answer[0] != '?') answer.insert(0, "?");
            break;
    }
    ScriptDOM::AnswerText(mBlock, FromUTF8(answer));
}

// The document's colours are its body's attributes.
void HTMLAnswerer::Colour(MessageT message) {
    Node* body = mDocument.GetBodyNode();
    if (body == nullptr || !IsTag(body, kTagBody)) return;
    const int32_t get = message % 2 == 0 ? int32_t(message) : int32_t(message) - 1;
    const char16_t* name = get == kZephMsgActiveLinkColor   ? u"alink"
                           : get == kZephMsgBackgroundColor ? u"bgcolor"
                           : get == kZephMsgTextColor       ? u"text"
                           : get == kZephMsgLinkColor       ? u"link"
                                                            : u"vlink";
    NodeAttr* attribute =
        ScriptDOM::AttributeNamed(mDocument, body, name, int32_t(std::char_traits<char16_t>::length(name)));
    if (int32_t(message) == get) {
        const UniChar* value = attribute != nullptr ? attribute->GetSourceValue() : nullptr;
        ScriptDOM::AnswerText(mBlock,
                              value != nullptr ? std::u16string(reinterpret_cast<const char16_t*>(value)) : u"");
        return;
    }
    const std::u16string value = Text(mBlock.text, mBlock.textLength);
    ScriptDOM::SetAttribute(mDocument, body, name, &value);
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
    if (window == nullptr || window != LWindow::GetFrontWindow() || !view->IsVisible()) return;
    switch (message) {
        case kZephMsgFocus: LCommander::SwitchTarget(control); break;
        case kZephMsgBlur:
            if (auto* page = dynamic_cast<LCommander*>(view); page != nullptr && control->IsTarget())
                LCommander::SwitchTarget(page);
            break;
        default: control->ObeyCommand(cmd_SelectAll, nullptr); break;
    }
}

// scrollLeft and scrollTop of an element's box (the body's and the root's are the page's),
// and scrollIntoView.
void HTMLAnswerer::Scroll(MessageT message) {
    Node* node = Self();
    if (node == nullptr) return;
    if (mDocument.IsLayoutPending()) mDocument.DoLayout(0, false);
    LayoutObject* box = LayoutObject::Of(node);
    if (box == nullptr) return;
    DocumentView* view = mDocument.GetBrowser();
    const bool page = IsTag(node, kTagBody) || node->IsRootElement(false);
    int32_t pageLeft = 0, pageTop = 0;
    mDocument.GetScrollPosition(pageLeft, pageTop);
    switch (message) {
        case kZephMsgScrollLeft: mBlock.value = page ? pageLeft : box->GetHorizontalScrollOffset(); return;
        case kZephMsgScrollTop: mBlock.value = page ? pageTop : box->GetVerticalScrollOffset(); return;
        case kZephMsgSetScrollLeft:
        case kZephMsgSetScrollTop: {
            const bool horizontal = message == kZephMsgSetScrollLeft;
            if (page) {
                if (view != nullptr)
                    view->ScrollDocument(mDocument, std::max(horizontal ? mBlock.offset : pageLeft, 0),
                                         std::max(horizontal ? pageTop : mBlock.offset, 0));
            } else {
                node->ScrollTo(horizontal ? mBlock.offset : box->GetHorizontalScrollOffset(),
                               horizontal ? box->GetVerticalScrollOffset() : mBlock.offset);
            }
            return;
        }
        default: {
            // The page scrolls until the element's top is at the view's top (or its bottom at the
            // view's bottom).
            if (view == nullptr) return;
            SInt32 width = 0, height = 0;
            view->GetViewSize(width, height);
            const int32_t top = box->GetTop() + box->GetMarginTop() + box->GetVerticalOffset(true);
            const int32_t bottom = top + box->GetBorderTop() + box->GetPaddingTop() + box->ContentHeight() +
                                   box->GetPaddingBottom() + box->GetBorderBottom();
            const int32_t wanted = mBlock.offset != 0 ? top : bottom - height;
            view->ScrollDocument(mDocument, std::max(pageLeft, 0), std::max(wanted, 0));
            return;
        }
    }
}

// The document loads (1 with a tree, 0 before), has its images and frames still coming (2) or
// is complete (4); an element's own content (a picture, a frame's page) loads or is complete.
void HTMLAnswerer::ReadyState() {
    if (mBlock.nodeRef == -1) {
        if (!mDocument.IsLoadComplete())
            mBlock.value = mDocument.GetRootNode() != nullptr ? 1 : 0;
        else
            mBlock.value = mDocument.IsBusy() ? 2 : 4;
        return;
    }
    Node* node = Self();
    if (node == nullptr) return;
    if (Document* child = NestedDocumentOf(node)) {
        mBlock.value = !child->IsLoadComplete() ? 1 : child->IsBusy() ? 2 : 4;
        return;
    }
    mBlock.value = node->IsBusy() ? 1 : 4;
}

bool HTMLAnswerer::Answer(MessageT message) {
    switch (message) {
        case kZephMsgCollectionNamed:
        case kZephMsgCollectionItem:
        case kZephMsgCollectionLength:
        case kZephMsgTypedLength:
        case kZephMsgTypedItem: Collection(message); return true;
        case kZephMsgAttributeFlag:
        case kZephMsgSetAttributeFlag:
        case kZephMsgAttributeNumber:
        case kZephMsgSetAttributeNumber: AttributeMessage(message); return true;
        case kZephMsgName:
            if (Node* node = Self(); node != nullptr && node->IsElement())
                ScriptDOM::AnswerText(mBlock, AttributeText(node, kAttrName));
            return true;
        case kZephMsgSetName:
            if (Node* node = Self(); node != nullptr && node->IsElement()) {
                const std::u16string name = Text(mBlock.text, mBlock.textLength);
                ScriptDOM::SetAttribute(mDocument, node, u"name", &name);
            }
            return true;
        case kZephMsgParentElement:
            if (Node* node = Self()) {
                Node* parent = ScriptDOM::ParentOf(node);
                ScriptDOM::AnswerNode(mBlock, parent != nullptr && parent->IsElement() ? parent : nullptr);
            }
            return true;
        case kZephMsgContains: {
            Node* node = Self();
            Node* other = ScriptDOM::NodeOf(mDocument, mBlock.argRef);
            for (Node* n = other; n != nullptr && node != nullptr; n = n->GetParent()) {
                if (n == node) {
                    mBlock.value = 1;
                    break;
                }
            }
            return true;
        }
        case kZephMsgTitle:
        case kZephMsgSetTitle:
        case kZephMsgReferrer:
        case kZephMsgLastModified:
        case kZephMsgCookie:
        case kZephMsgSetCookie: DocumentMember(message); return true;
        case kZephMsgValue:
        case kZephMsgSetValue:
        case kZephMsgDefaultValue:
        case kZephMsgSetDefaultValue:
        case kZephMsgChecked:
        case kZephMsgSetChecked:
        case kZephMsgDefaultChecked:
        case kZephMsgSetDefaultChecked:
        case kZephMsgDisabled:
        case kZephMsgSetDisabled:
        case kZephMsgForm:
        case kZephMsgSubmit:
        case kZephMsgReset: Value(message); return true;
        case kZephMsgSelectedIndex:
        case kZephMsgSetSelectedIndex:
        case kZephMsgSelected:
        case kZephMsgSetSelected:
        case kZephMsgOptionIndex:
        case kZephMsgOptionText:
        case kZephMsgSetOptionText:
        case kZephMsgDefaultSelected:
        case kZephMsgSetDefaultSelected:
        case kZephMsgOptionsLength:
        case kZephMsgRemoveOption:
        case kZephMsgPutOption:
        case kZephMsgAddOption: Options(message); return true;
        case kZephMsgCellIndex:
        case kZephMsgCaption:
        case kZephMsgTHead:
        case kZephMsgTFoot:
        case kZephMsgRowIndex:
        case kZephMsgSectionRowIndex:
        case kZephMsgInsertCell:
        case kZephMsgDeleteCell:
        case kZephMsgSectionInsertRow:
        case kZephMsgSectionDeleteRow:
        case kZephMsgInsertRow:
        case kZephMsgDeleteRow:
        case kZephMsgCreateTHead:
        case kZephMsgDeleteTHead:
        case kZephMsgCreateTFoot:
        case kZephMsgDeleteTFoot:
        case kZephMsgCreateCaption:
        case kZephMsgDeleteCaption: Table(message); return true;
        case kZephMsgClientWidth:
        case kZephMsgClientHeight:
        case kZephMsgClientLeft:
        case kZephMsgClientTop:
        case kZephMsgOffsetWidth:
        case kZephMsgOffsetHeight:
        case kZephMsgOffsetLeft:
        case kZephMsgOffsetTop:
        case kZephMsgOffsetParent:
        case kZephMsgScrollWidth:
        case kZephMsgScrollHeight: Geometry(message); return true;
        case kZephMsgStyleGet:
        case kZephMsgStyleSet:
        case kZephMsgComputedStyleGet: Style(message); return true;
        case kZephMsgNewImage:
        case kZephMsgImageComplete:
        case kZephMsgImageSrc:
        case kZephMsgSetImageSrc:
        case kZephMsgImageWidth:
        case kZephMsgSetImageWidth:
        case kZephMsgImageHeight:
        case kZephMsgSetImageHeight: Image(message); return true;
        case kZephMsgInnerText:
        case kZephMsgSetInnerText: InnerText(message); return true;
        case kZephMsgLinkHash:
        case kZephMsgLinkHost:
        case kZephMsgLinkHostname:
        case kZephMsgLinkPathname:
        case kZephMsgLinkPort:
        case kZephMsgLinkProtocol:
        case kZephMsgLinkSearch:
        case kZephMsgLinkHash + 1:
        case kZephMsgLinkHost + 1:
        case kZephMsgLinkHostname + 1:
        case kZephMsgLinkPathname + 1:
        case kZephMsgLinkPort + 1:
        case kZephMsgLinkProtocol + 1:
        case kZephMsgLinkSearch + 1: LinkPart(message); return true;
        case kZephMsgInsertAdjacentHTML:
        case kZephMsgInsertAdjacentText: InsertAdjacent(message); return true;
        case kZephMsgActiveLinkColor:
        case kZephMsgActiveLinkColor + 1:
        case kZephMsgBackgroundColor:
        case kZephMsgBackgroundColor + 1:
        case kZephMsgTextColor:
        case kZephMsgTextColor + 1:
        case kZephMsgLinkColor:
        case kZephMsgLinkColor + 1:
        case kZephMsgVisitedLinkColor:
        case kZephMsgVisitedLinkColor + 1: Colour(message); return true;
        case kZephMsgFocus:
        case kZephMsgBlur:
        case kZephMsgSelectText: Focus(message); return true;
        case kZephMsgScrollLeft:
        case kZephMsgSetScrollLeft:
        case kZephMsgScrollTop:
        case kZephMsgSetScrollTop:
        case kZephMsgScrollIntoView: Scroll(message); return true;
        case kZephMsgReadyState: ReadyState(); return true;
        case kZephMsgActiveElement: ScriptDOM::AnswerNode(mBlock, mDocument.GetActiveFormElement()); return true;
        case kZephMsgFrameContent:
            // The frame's window: the global object of the engine of the page it shows.
            if (Document* child = NestedDocumentOf(Self())) {
                Zeph* engine = child != nullptr ? child->GetEngine() : nullptr;
                mBlock.resultWrapper = engine != nullptr ? engine->globalObject : nullptr;
            }
            return true;
        case kZephMsgClick:
            // A control is clicked as the user would (a checkbox toggles, a button submits).
            if (Node* node = Self(); IsControl(node) && !node->HasFlag(Node::kFlagDisabled))
                static_cast<NodeFormElement*>(node)->ClickInside(0, 0);
            return true;
        default: return false;
    }
}

}  // namespace ScriptHTMLParts

bool ScriptHTML::ProcessMessage(Document& document, MessageT message, void* data) {
    if (data == nullptr || message < 80000 || message > 80899) return false;
    if (message == kZephMsgDocumentURL) {
        // The page's address, with the block of the address messages.
        auto* block = static_cast<ZephDocumentURLMessage*>(data);
        const char* url = document.GetDocumentURL().GetURL();
        if (url != nullptr && block->url == nullptr) {
            const size_t length = std::strlen(url);
            if (char* copy = ZephMemory::allocChar(int32_t(length) + 1)) {
                std::memcpy(copy, url, length + 1);
                block->url = copy;
            }
        }
        return true;
    }
    ScriptHTMLParts::HTMLAnswerer answerer(document, *static_cast<ZephDOMMessage*>(data));
    return answerer.Answer(message);
}
