// Generated content: the boxes of ::before and ::after, list markers, CSS counters and the
// quote nesting. The boxes are anonymous helper elements (tag 0) carrying a copy of the
// pseudo-element's style and holding text nodes and bullets; layout and painting treat them
// like any other node.

#include "document/tree/GeneratedContent.h"

#include "document/values/CSSValue.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeBullet.h"
#include "document/tree/NodeDisplay.h"
#include "document/tree/NodeElement.h"
#include "document/tree/NodeInlineContainer.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/NodeLayoutBox.h"
#include "document/tree/NodeListItem.h"
#include "document/tree/NodeObject.h"
#include "document/tree/NodeText.h"
#include "document/tree/PresentationalStyle.h"
#include "document/tree/TreeDocument.h"
#include "document/tree/TreeLayout.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "document/tree/parser/NestingRepair.h"
#include "foundation/AsciiCase.h"
#include "foundation/Counter.h"
#include "foundation/UnicodeText.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

bool IsGenerated(const Node* node) {
    return node->IsHelperNode() &&
           (node->HasFlag(Node::kFlagBeforeContentBox) || node->HasFlag(Node::kFlagAfterContentBox));
}

bool IsBulletKeyword(int32_t style) {
    return style == kCSSValueDisc || style == kCSSValueCircle || style == kCSSValueSquare;
}

// A text of the UTF-16 string, owned by the caller's vector.
void Append(std::vector<UniChar>& text, const UniChar* piece) {
    for (; piece && *piece; ++piece) text.push_back(*piece);
}

void Append(std::vector<UniChar>& text, const CSSText& piece) {
    for (UniChar c : piece) {
        if (!c) break;
        text.push_back(c);
    }
}

// The parts that hold content in rows (a caption stays a block of its own: a table of only a
// caption lays out no caption).
bool IsGeneratedTablePart(int16_t display) {
    return display == kDisplayTableRow || NodeDisplay::IsRowGroup(display) || display == kDisplayTableCell;
}

// A generated table part outside its proper parent, or a generated box in a table, row group
// or row, gets the anonymous table boxes an element would. The wrappers made for the box alone
// are generated as it is, so that they go with it when the content is made again.
void FitTableParts(Node* box, Node* parent) {
    const int16_t above = NodeDisplay::Of(parent);
    const bool inTable = above == kDisplayTable || above == kDisplayInlineTable || above == kDisplayTableRow ||
                         NodeDisplay::IsRowGroup(above);
    if (!IsGeneratedTablePart(NodeDisplay::Of(box)) && !inTable) return;
    NestingState none;
    NestingRepair::CorrectNesting(box, none, nullptr);
    const uint32_t flags = box->HasFlag(Node::kFlagBeforeContentBox) ? uint32_t(Node::kFlagBeforeContentBox)
                                                                      : uint32_t(Node::kFlagAfterContentBox);
    for (Node* n = box; n->GetParent() && n->GetParent() != parent; n = n->GetParent()) {
        Node* wrapper = n->GetParent();
        if (!wrapper->IsHelperNode() || wrapper->IsNestingContainer()) break;
        bool alone = true;
        for (Node* c = wrapper->GetFirstChild(); c && alone; c = c->GetNextSibling())
            alone = c == n || (c->IsTextNode() && static_cast<NodeText*>(c)->ContainsOnlyWhiteSpace());
        if (!alone) break;
        // An inline container the box alone stands in goes with the cell around it.
        if (!wrapper->IsInlineContainer()) wrapper->SetFlag(flags, true);
    }
}

// Places a styled box in the tree: flags, style pass, nesting repair. An inline box joins the
// inline container next to where it stands, or gets one of its own.
void Place(NodeElement* box, Node* parent, Node* reference, bool atStart) {
    if (atStart) {
        parent->AddChildBefore(box, reference);
    } else {
        parent->AddChildAfter(box, reference);
    }
    box->SetLayouted(false);
    box->ApplyStyleSheets(0, 0, false);
    if (NodeDisplay::IsInline(box) && !parent->IsInlineContainer()) {
        Node* next = box->GetNextSibling();
        Node* previous = box->GetPrevSibling();
        Node* container = nullptr;
        bool first = false;
        if (atStart && next && next->IsInlineContainer() && !next->IsHidden()) {
            container = next;
            first = true;
        } else if (!atStart && previous && previous->IsInlineContainer() && !previous->IsHidden()) {
            container = previous;
        }
        if (container) {
            parent->RemoveChild(box);
            if (first) {
                // after the markers and boxes generated before it
                Node* after = nullptr;
                for (Node* c = container->GetFirstChild();
                     c && IsGenerated(c) && c->HasFlag(Node::kFlagBeforeContentBox); c = c->GetNextSibling())
                    after = c;
                if (after)
                    container->AddChildAfter(box, after);
                else
                    container->AddFirstChild(box);
            } else {
                container->AddLastChild(box);
            }
            if (NodeLayoutBox* layout = box->GetLayoutObject()) layout->SetInlineContainer(container);
            container->SetLayouted(false);
        } else {
            NestingState none;
            NestingRepair::AdjustInlineAndBlockNesting(box, none, true);
        }
    }
    box->Initialize(true, true);
    box->Finalize();
    FitTableParts(box, parent);
}

// The children of a box that stands outside its principal box as a block: an inline
// container of their own, so that their text forms lines.
Node* ContentParent(NodeElement* box) {
    if (NodeDisplay::IsInline(box)) return box;
    auto* container = new NodeInlineContainer(box->GetDocument());
    box->AddLastChild(container);
    container->ApplyStyleSheets(0, 0, false);
    container->Initialize(true, true);
    // In a generated table, row group or row the content stands in an anonymous cell.
    const int16_t display = NodeDisplay::Of(box);
    if (display == kDisplayTable || display == kDisplayInlineTable || display == kDisplayTableRow ||
        NodeDisplay::IsRowGroup(display)) {
        NestingState none;
        NestingRepair::CorrectNesting(container, none, nullptr);
    }
    return container;
}

// Appends a child to a generated box; text and bullets are marked like the box.
void AddContent(Node* parent, Node* child, uint32_t flags) {
    child->SetFlag(Node::kFlagHelperNode, true);
    child->SetFlag(flags, true);
    parent->AddLastChild(child);
    if (child->IsElement()) {
        child->GetLayoutProperties();  // an empty style of its own: everything inherited
        child->ApplyStyleSheets(0, 0, false);
    }
    if (NodeLayoutBox* box = child->GetLayoutObject())
        box->SetInlineContainer(parent->IsInlineContainer() ? parent : nullptr);
    child->Initialize(true, true);
    child->Finalize();
}

void AddText(Node* parent, std::vector<UniChar>& text, uint32_t flags) {
    if (text.empty()) return;
    AddContent(parent, new NodeText(parent->GetDocument(), text.data(), long(text.size()), 0), flags);
    text.clear();
}

// An image of generated content: an object without tag whose data attribute holds the URL.
// Until its picture tells its size it is a square of four fifths of the font size; one that
// does not come draws the bullet of its list-style-type.
void AddImage(Node* parent, const std::string& url, uint32_t flags) {
    if (url.empty()) return;
    auto* image = new NodeObject(parent->GetDocument(), 0, nullptr);
    auto* data = new NodeAttr(parent->GetDocument(), int16_t(kAttrData));
    data->SetSourceValue(url.c_str());
    image->AddAttribute(data, false);
    AddContent(parent, image, flags);
}

void AddBullet(Node* parent, int16_t kind, uint32_t flags) {
    auto* bullet = new NodeBullet(parent->GetDocument(), kind);
    AddContent(parent, bullet, flags);
}

// The default quotes: the quotation mark at level 1, the apostrophe deeper.
void AddQuote(std::vector<UniChar>& text, const QuotesList* quotes, int level, bool opening) {
    if (level <= 0) return;
    if (!quotes || quotes->size() < 2) {
        text.push_back(level == 1 ? UniChar('"') : UniChar('\''));
        return;
    }
    const size_t pairs = quotes->size() / 2;
    const size_t pair = std::min(size_t(level), pairs) - 1;
    Append(text, (*quotes)[pair * 2 + (opening ? 0 : 1)]);
}

Node* BodyOf(Node* node) {
    Node* root = node;
    while (root->GetParent()) root = root->GetParent();
    for (Node* child = root->GetFirstChild(); child; child = child->GetNextSibling())
        if (child->IsElement() && child->GetTag() == kTagBody) return child;
    if (root->IsElement() && root->GetTag() == kTagBody) return root;
    return nullptr;
}

// The quote level: the document keeps it; a node outside any document keeps none.
int16_t& QuoteLevelOf(Node* node) {
    static int16_t detached = 0;
    TreeDocument* document = node->GetDocument();
    return document ? document->QuoteLevel() : detached;
}

}  // namespace

// ---- Counters ----

NodeElement* NodeElement::FindCounterNode(const UniChar* name) {
    NodeElement* start = this;
    while (start) {
        NodeElement* e = start;
        while (e) {
            if (e->mCounters && e->mCounters->FindCounter(name)) return e;
            NodeElement* previous = e->GetPrevNodeElement();
            if (!previous) {
                Node* parent = e->GetParent();
                if (parent && parent->IsInlineContainer()) previous = parent->GetPrevNodeElement();
            }
            // An inline container is looked through: its last element stands for it.
            while (previous && previous->IsInlineContainer()) {
                Node* last = previous->GetLastChild();
                if (last && last->IsElement()) {
                    previous = static_cast<NodeElement*>(last);
                } else if (NodeElement* before = last ? last->GetPrevNodeElement() : nullptr) {
                    previous = before;
                } else {
                    previous = previous->GetPrevNodeElement();
                }
            }
            e = previous;
        }
        start = start->GetParentNodeElement();
    }
    return nullptr;
}

void NodeElement::ProcessCounters(const CounterList* resets, const CounterList* increments) {
    if (!resets && !increments) return;
    NodeElement* owner = this;
    while (owner && owner->IsHelperNode()) owner = owner->GetParentNodeElement();
    if (!owner) return;
    std::vector<UniChar> name;
    const auto terminated = [&name](const CSSText& text) {
        name.clear();
        Append(name, text);
        name.push_back(0);
        return name.data();
    };
    if (resets)
        for (const CounterData& reset : *resets) owner->CreateCounter(terminated(reset.name), reset.value);
    if (increments) {
        for (const CounterData& increment : *increments) {
            const UniChar* counter = terminated(increment.name);
            NodeElement* scope = owner->FindCounterNode(counter);
            if (!scope) {
                Node* body = BodyOf(owner);
                scope = body ? static_cast<NodeElement*>(body) : owner;
                scope->CreateCounter(counter, 0);
            }
            scope->IncrementCounter(counter, increment.value);
        }
    }
}

UniChar* NodeElement::GetCounterString(const UniChar* name, const UniChar* separator, int32_t style) {
    std::vector<UniChar> text;
    bool found = false;
    for (NodeElement* e = this; e;) {
        NodeElement* owner = e->FindCounterNode(name);
        if (!owner) break;
        UniChar* piece = GetCounterString(owner->mCounters->GetValue(name), style, nullptr);
        std::vector<UniChar> front;
        Append(front, piece);
        UnicodeText::FreeUniCharString(piece);
        if (found) Append(front, separator);
        text.insert(text.begin(), front.begin(), front.end());
        found = true;
        if (!separator) break;
        e = owner->GetParentNodeElement();
    }
    if (!found) return nullptr;
    text.push_back(0);
    return UnicodeText::NewUniCharString(text.data(), long(text.size() - 1));
}

void NodeElement::ClearCounters() {
    if (!mCounters) return;
    // The list counter numbers items as they are parsed: it stays.
    const Counter::Entry* list = mCounters->FindCounter(ListCounterName());
    const bool kept = list != nullptr;
    const long value = kept ? list->value : 0;
    mCounters.reset();
    if (kept) CreateCounter(ListCounterName(), value);
}

// ---- Boxes ----

NodeElement* NodeElement::CreateContentBoxes(LayoutProperties* style, bool before, bool after) {
    const ContentList* content = style ? style->GetContent() : nullptr;
    if (!content || content->empty()) return nullptr;
    const bool marker = style->GetDisplay() == kCSSValueMarker;
    auto* box = new NodeElement(GetDocument(), 0);
    box->SetFlag(kFlagHelperNode, true);
    box->SetFlag(kFlagBeforeContentBox, before);
    box->SetFlag(kFlagAfterContentBox, after);
    box->SetFlag(kFlagOutsideListMarker, marker);
    LayoutProperties* own = box->GetLayoutProperties();
    style->AddTo(own);
    if (marker) {
        const CSS2Unit zero = PresentationalStyle::Pixels(0);
        own->SetMarginTop(&zero);
        own->SetMarginLeft(&zero);
        own->SetMarginBottom(&zero, false);
        own->SetMarginRight(&zero);
        own->SetWhiteSpace(kCSSValueNowrap);
    }
    box->SetComputedDisplay(own->GetDisplay());
    // A replaced element has no content of its own: the box stands beside it.
    if (IsReplaced()) {
        if (!GetParent()) {
            delete box;
            return nullptr;
        }
        Place(box, GetParent(), this, before);
    } else if (before) {
        Node* first = GetFirstChild();
        // A list item's marker stays first.
        while (first && first->HasFlag(kFlagHelperNode) && first->HasFlag(kFlagBeforeContentBox))
            first = first->GetNextSibling();
        Place(box, this, first, true);
    } else {
        Place(box, this, GetLastChild(), false);
    }
    if (!box->GetParent()) return nullptr;
    // The box's own counters count for the element it was made for, before its content reads them.
    box->ProcessCounters(own->GetCounterReset(), own->GetCounterIncrement());

    const uint32_t flags = before ? uint32_t(kFlagBeforeContentBox) : after ? uint32_t(kFlagAfterContentBox) : 0u;
    Node* parent = ContentParent(box);
    const QuotesList* quotes = style->GetQuotes();
    if (!quotes) quotes = GetLayoutProperties()->GetQuotes();
    int16_t& level = QuoteLevelOf(this);
    std::vector<UniChar> text;
    for (const CSSValue& item : *content) {
        switch (item.kind) {
            case kCSSTypeString: Append(text, item.text); break;
            case kCSSTypeAttribute:
                if (NodeAttr* attribute = GetAttribute(item.attribute)) Append(text, attribute->GetSourceValue());
                break;
            case kCSSTypeCounter: {
                const int32_t listStyle = item.keyword;
                if (IsBulletKeyword(listStyle)) {
                    AddText(parent, text, flags);
                    AddBullet(parent, int16_t(listStyle), flags);
                    break;
                }
                std::vector<UniChar> name;
                Append(name, item.text);
                name.push_back(0);
                std::vector<UniChar> separator;
                Append(separator, item.separator);
                separator.push_back(0);
                UniChar* value =
                    GetCounterString(name.data(), separator.size() > 1 ? separator.data() : nullptr, listStyle);
                Append(text, value);
                UnicodeText::FreeUniCharString(value);
                break;
            }
            case kCSSTypeKeyword:
            case kCSSTypeIdentifier:
                switch (item.keyword) {
                    case kCSSValueOpenQuote:
                        if (level < INT16_MAX) ++level;
                        AddQuote(text, quotes, level, true);
                        break;
                    case kCSSValueNoOpenQuote:
                        if (level < INT16_MAX) ++level;
                        break;
                    case kCSSValueCloseQuote:
                        AddQuote(text, quotes, level, false);
                        if (level > 0) --level;
                        break;
                    case kCSSValueNoCloseQuote:
                        if (level > 0) --level;
                        break;
                    default: break;
                }
                break;
            case kCSSTypeURL:
                AddText(parent, text, flags);
                AddImage(parent, item.url, flags);
                break;
            default: break;
        }
    }
    AddText(parent, text, flags);
    return box;
}

NodeElement* NodeElement::CreateListMarker(LayoutProperties* listStyle, const UniChar* text, const char* imageURL,
                                           int16_t bullet, bool outside) {
    if (!listStyle) return nullptr;
    auto* marker = new NodeElement(GetDocument(), 0);
    marker->SetFlag(kFlagHelperNode, true);
    marker->SetFlag(kFlagOutsideListMarker, outside);
    marker->SetFlag(kFlagBeforeContentBox, true);
    LayoutProperties* style = marker->GetLayoutProperties();
    listStyle->AddTo(style);
    style->SetWidth(nullptr);
    style->SetDisplay(outside ? kCSSValueMarker : kCSSValueInline);
    const CSS2Unit zero = PresentationalStyle::Pixels(0);
    style->SetMarginTop(&zero);
    style->SetMarginLeft(&zero);
    style->SetMarginBottom(&zero, false);
    style->SetMarginRight(&zero);
    style->SetPaddingTop(&zero);
    style->SetPaddingLeft(&zero);
    style->SetPaddingBottom(&zero);
    style->SetPaddingRight(&zero);
    const bool leftToRight = listStyle->GetLTRDirection();
    if (!outside) {
        const CSS2Unit half = PresentationalStyle::Ems(0.5f);
        if (leftToRight)
            style->SetMarginRight(&half);
        else
            style->SetMarginLeft(&half);
    }
    style->SetWhiteSpace(kCSSValueNowrap);
    for (auto set : {&LayoutProperties::SetBorderStyleTop, &LayoutProperties::SetBorderStyleLeft,
                     &LayoutProperties::SetBorderStyleBottom, &LayoutProperties::SetBorderStyleRight})
        (style->*set)(kCSSValueNone);
    style->SetBackgroundColor(nullptr);
    style->SetBackgroundImage(nullptr);
    if (listStyle->GetFloat() == kCSSValueLeft && leftToRight) {
        style->SetPosition(kCSSValueRelative);
        const CSS2Unit left = PresentationalStyle::Ems(-0.3f);
        style->SetLeft(&left);
    }
    marker->SetComputedDisplay(style->GetDisplay());
    Place(marker, this, GetFirstChild(), true);
    if (!marker->GetParent()) return nullptr;

    Node* parent = ContentParent(marker);
    const uint32_t flags = kFlagBeforeContentBox;
    if (imageURL && *imageURL) {
        AddImage(parent, imageURL, flags);
    } else if (text && *text) {
        std::vector<UniChar> content;
        Append(content, text);
        AddText(parent, content, flags);
    } else {
        AddBullet(parent, bullet, flags);
        std::vector<UniChar> space{UniChar(0x00A0)};  // a no-break space
        AddText(parent, space, flags);
    }
    return marker;
}

// ---- The pass over a styled tree ----

namespace {

bool RemoveGenerated(Node* root) {
    std::vector<Node*> generated;
    for (Node* n = root; n;) {
        if (n != root && IsGenerated(n)) {
            generated.push_back(n);
        } else if (n->GetFirstChild()) {
            n = n->GetFirstChild();
            continue;
        }
        while (n && n != root && !n->GetNextSibling()) n = n->GetParent();
        if (!n || n == root) break;
        n = n->GetNextSibling();
    }
    const bool removed = !generated.empty();
    for (Node* node : generated) {
        Node* parent = node->GetParent();
        parent->RemoveChild(node);
        Node::DisposeRemovedNode(node, node->GetDocument());
        // A container left empty by its generated content goes too.
        if (parent->IsInlineContainer() && !parent->GetFirstChild() && parent->GetParent()) {
            parent->GetParent()->RemoveChild(parent);
            Node::DisposeRemovedNode(parent, parent->GetDocument());
        } else {
            parent->SetLayouted(false);
        }
    }
    return removed;
}

bool StartElement(NodeElement* element) {
    element->ClearCounters();
    LayoutProperties* style = element->GetLayoutPropertiesIfAny();
    if (!style) return false;
    bool made = false;
    if (element->GetTag() != kTagLi) element->ProcessCounters(style->GetCounterReset(), style->GetCounterIncrement());
    // Only a list item's box makes a marker: a floated or positioned item is a plain block.
    NodeLayoutBox* layout = element->GetLayoutObject();
    if (element->GetTag() == kTagLi && layout && layout->GetLayoutID() == int32_t(LayoutBoxKind::kListItem)) {
        auto* item = dynamic_cast<NodeListItem*>(element);
        const int16_t type = style->GetListStyleType();
        const char* image = style->GetListStyleImage();
        if (image && !*image) image = nullptr;
        long number = 0;
        if (item && (image || (type != kCSSValueNone && (IsBulletKeyword(type) || item->GetListNumber(number))))) {
            UniChar* text = image ? nullptr : item->GetMarkerText();
            made |= element->CreateListMarker(style, text, image, type,
                                              style->GetListStylePosition() != kCSSValueInside) != nullptr;
            UnicodeText::FreeUniCharString(text);
        }
    }
    if (!element->IsReplaced())
        made |=
            element->CreateContentBoxes(element->GetPseudoElementProperties(kCSSPseudoBefore), true, false) != nullptr;
    return made;
}

// The floating box of an element's ::first-letter, holding the letter's characters: the first
// child of the inline container that holds the text they come from (the one place where a
// floating generated box stands inside an inline container, which is how layout knows it).
NodeElement* CreateFirstLetterBox(NodeElement* element, LayoutProperties* letterStyle, Node* text,
                                  const UniChar* letter, int32_t length) {
    Node* container = text ? text->GetParent() : nullptr;
    while (container && !container->IsInlineContainer()) container = container->GetParent();
    if (!container || !letterStyle || !letter || length <= 0) return nullptr;
    auto* box = new NodeElement(element->GetDocument(), 0);
    box->SetFlag(Node::kFlagHelperNode, true);
    box->SetFlag(Node::kFlagBeforeContentBox, true);
    LayoutProperties* own = box->GetLayoutProperties();
    letterStyle->AddTo(own);
    own->SetDisplay(kCSSValueBlock);
    box->SetComputedDisplay(kCSSValueBlock);
    // First in the container, before the markers and boxes generated there, so that it is placed
    // before any of the line's content.
    container->AddFirstChild(box);
    box->SetLayouted(false);
    box->ApplyStyleSheets(0, 0, false);
    box->Initialize(true, true);
    box->Finalize();
    container->SetLayouted(false);
    std::vector<UniChar> characters(letter, letter + length);
    AddText(ContentParent(box), characters, Node::kFlagBeforeContentBox);
    return box;
}

// The first text of an element's lines that is not only white space, or null: floats,
// positioned and hidden boxes and replaced elements hold no part of them.
NodeText* FirstLineText(Node* element) {
    NodeIterator walk(element, nullptr);
    for (Node* n = walk.GetNext(); n;) {
        const NodeLayoutBox* box = n->GetLayoutObject();
        const bool aside = n != element &&
                           (n->IsHidden() || n->IsPositioned() || n->IsReplaced() || (box && box->GetFloatKind() != 0));
        if (aside) {
            n = walk.GetNext(0, nullptr);
            continue;
        }
        if (n->IsTextNode() && !static_cast<NodeText*>(n)->ContainsOnlyWhiteSpace()) return static_cast<NodeText*>(n);
        n = walk.GetNext();
    }
    return nullptr;
}

// A ::first-letter that floats gets a box of its own, made after the element's content (its
// ::before text counts).
bool MakeFloatingFirstLetter(NodeElement* element) {
    LayoutProperties* letterStyle = element->GetPseudoElementProperties(kCSSPseudoFirstLetter);
    if (!letterStyle || element->IsReplaced()) return false;
    const int16_t side = letterStyle->GetFloat();
    if (side != kCSSValueLeft && side != kCSSValueRight) return false;
    const NodeLayoutBox* box = element->GetLayoutObject();
    if (!box || !box->IsBlock() || box->IsInline()) return false;
    NodeText* text = FirstLineText(element);
    if (!text || !text->GetText()) return false;
    const int32_t length = int32_t(std::min<long>(text->GetLength(), INT32_MAX));
    const int32_t end = GetTreeLayout().GetFirstLetter(text->GetText(), length);
    int32_t start = 0;
    while (start < end && IsHTMLSpace(text->GetText()[start])) ++start;
    if (end <= start) return false;
    return CreateFirstLetterBox(element, letterStyle, text, text->GetText() + start, end - start) != nullptr;
}

bool EndElement(NodeElement* element) {
    if (element->IsReplaced()) return false;
    bool made =
        element->CreateContentBoxes(element->GetPseudoElementProperties(kCSSPseudoAfter), false, true) != nullptr;
    made |= MakeFloatingFirstLetter(element);
    return made;
}

bool IsStyledElement(Node* node) { return node->IsElement() && !node->IsHelperNode() && !node->IsHidden(); }

}  // namespace

bool GenerateContent(Node* root) {
    if (!root) return false;
    bool changed = RemoveGenerated(root);
    QuoteLevelOf(root) = 0;
    // Document order without recursion: an element starts before its children and ends after
    // them; generated boxes made on the way are not entered.
    Node* n = root;
    while (n) {
        if (IsStyledElement(n)) changed |= StartElement(static_cast<NodeElement*>(n));
        Node* child = n->GetFirstChild();
        while (child && IsGenerated(child)) child = child->GetNextSibling();
        if (child && !n->IsHidden()) {
            n = child;
            continue;
        }
        while (n) {
            if (IsStyledElement(n)) changed |= EndElement(static_cast<NodeElement*>(n));
            if (n == root) return changed;
            Node* next = n->GetNextSibling();
            while (next && IsGenerated(next)) next = next->GetNextSibling();
            if (next) {
                n = next;
                break;
            }
            n = n->GetParent();
        }
    }
    return changed;
}
