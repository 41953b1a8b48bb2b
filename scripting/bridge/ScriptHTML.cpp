/*
 * Answers the script engine's messages about HTML pages and elements, numbered 80000 to 80899.
 * ProcessMessage wraps the caller's message block in an HTMLAnswerer for a single message, and
 * Answer offers the number to three switches in turn until one of them claims it. The handlers
 * take their arguments (a name, a text, an offset, a node reference) from that block and write the
 * answer back into it, so a handler that returns early leaves the block as the caller filled it. A
 * result of true means only that the number is known here, not that an element or a value was
 * found. Changes to attributes and children go through ScriptDOM.
 */
#include "scripting/bridge/ScriptHTML.h"

#include "document/controller/DocumentScripting.h"
#include "document/layout/LayoutObject.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/NodeObject.h"
#include "document/tree/NodeText.h"
#include "document/tree/forms/NodeForm.h"
#include "document/tree/forms/NodeInput.h"
#include "document/tree/parser/ElementList.h"
#include "document/tree/ObjectData.h"
#include "net/store/Cookie.h"
#include "net/url/CURL.h"
#include "scripting/bridge/ScriptHTMLParts.h"
#include "scripting/bridge/ScriptWindow.h"
#include "zeph/Zeph.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephMessages.h"
#include "zeph/host/ZephHTMLMessages.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace ScriptHTMLParts {

// The entries of a collection: untyped ones filter the scope's elements by kind, typed ones
// are what the scope element has of that kind.
std::vector<Node*> Entries(Document& document, Node* scope, int32_t kind, bool typed) {
    // The list is gathered anew by walking the tree on each call, so length and index follow the
    // tree as it stands now. It holds bare node pointers: use them before anything changes the
    // tree.
    std::vector<Node*> found;
    if (scope == nullptr) return found;
    // The same kind numbers are read in two ways. A typed request asks for what belongs to the
    // scope element, such as a form's controls, while an untyped one tests the elements found in
    // the scope one by one.
    if (typed) {
        switch (kind) {
            case kZephCollectionForm:
                // A form's controls: those it owns, wherever the parser put them.
                ForEachElement(document.GetRootNode(), true, [&](Node* n) {
                    // Ownership is decided by GetForm, not by position, which is why the walk
                    // starts at the document's root and not at the form. Controls of DOM type 74
                    // are left out, so they count neither in the length nor in the indexes.
                    if (IsControl(n) && n->GetForm() == scope && n->GetDOMType() != 74) found.push_back(n);
                });
                break;
            case kZephCollectionBodies:
                ForEachElement(scope, false, [&](Node* n) {
                    if (IsTag(n, kTagTbody)) found.push_back(n);
                });
                break;
            // A table and a table section share this walk: only the scope element handed in tells
            // the two requests apart.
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
            // Any typed kind without a case above also ends here and is answered with option
            // elements, so a new typed kind needs its own case.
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
        // This follows ScriptDOM's child and sibling links and passes over text, so index 1 is the
        // second element even when text stands between the two.
        case kZephCollectionChildren:
            for (Node* n = ScriptDOM::FirstChildOf(scope); n != nullptr; n = ScriptDOM::NextSiblingOf(n))
                if (n->IsElement()) found.push_back(n);
            break;
        case kZephCollectionLinks:
            ForEachElement(scope, true, [&](Node* n) {
                // The attribute has to be present, whatever its value. An element of tag A with
                // both an href and a name is found among the links and among the anchors.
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
        // These five DOM types are the ones a script can reach by name on the document. Collection
        // compares only the name attribute for this kind, so an id does not find them.
        case kTypeDocumentNames:
            ForEachElement(scope, true, [&](Node* n) {
                const int32_t type = n->GetDOMType();
                if (type == 10 || type == 13 || type == 14 || type == 15 || type == 42) found.push_back(n);
            });
            break;
        // Here the kind is itself a DOM type and is compared directly, so a collection of a single
        // element type works without a case of its own.
        default:
            ForEachElement(scope, true, [&](Node* n) {
                if (n->GetDOMType() == kind) found.push_back(n);
            });
            break;
    }
    return found;
}

// Gathers the whole list first and then answers from it, so reading one item costs a walk as long
// as reading the length. A script that loops over a collection by index pays for that walk at each
// step.
void HTMLAnswerer::Collection(MessageT message) {
    Node* scope = Scope();
    // A request by name can be of either sort, and its block says which: a count other than zero
    // on entry means typed.
    const bool typed = message == kZephMsgTypedLength || message == kZephMsgTypedItem ||
                       (message == kZephMsgCollectionNamed && mBlock.count != 0);
    const std::vector<Node*> entries = Entries(mDocument, scope, mBlock.domType, typed);
    switch (message) {
        case kZephMsgCollectionLength:
        case kZephMsgTypedLength: mBlock.value = int32_t(entries.size()); return;
        case kZephMsgCollectionItem:
        case kZephMsgTypedItem:
            // With three entries the offsets 0 to 2 are answered; 3 or -1 leaves the block without
            // a node, which is not treated as an error.
            if (mBlock.offset >= 0 && size_t(mBlock.offset) < entries.size())
                ScriptDOM::AnswerNode(mBlock, entries[size_t(mBlock.offset)]);
            return;
        default: {
            // By name: the elements whose id or name is the name (the document's own names:
            // the name attribute only).
            const std::u16string name = Name();
            // An empty name finds nothing, although elements with an empty name attribute would
            // compare equal to it.
            if (name.empty()) return;
            const bool byName = mBlock.domType == kTypeDocumentNames;
            int32_t count = 0;
            Node* wanted = nullptr;
            for (Node* n : entries) {
                const bool match = AttributeText(n, kAttrName) == name && AttributeValue(n, kAttrName) != nullptr;
                const bool idMatch =
                    !byName && AttributeValue(n, kAttrId) != nullptr && AttributeText(n, kAttrId) == name;
                if (!match && !idMatch) continue;
                // The offset picks among the matches, not among all entries, and the loop runs on
                // after the pick because the total is wanted too. With three controls named "size"
                // and offset 1, the second is answered and the value is 3; with offset 5 neither a
                // node nor a value is written.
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

// For attributes whose mere presence means on. Switching on stores the attribute's own name as its
// value, as in disabled="disabled"; switching off removes the attribute. Nothing is written when
// the attribute is already in the wanted state, so setting the same state twice changes the tree
// once.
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

// Reads or writes an attribute the script names, as a flag or as a number. The attribute is looked
// up once, before the switch, and its presence decides what the flag messages do.
void HTMLAnswerer::AttributeMessage(MessageT message) {
    Node* node = Self();
    if (node == nullptr || !node->IsElement()) return;
    const std::u16string name = Name();
    NodeAttr* attribute = ScriptDOM::AttributeNamed(mDocument, node, name.data(), int32_t(name.size()));
    switch (message) {
        case kZephMsgAttributeFlag: mBlock.value = attribute != nullptr ? 1 : 0; return;
        case kZephMsgSetAttributeFlag:
            // The offset carries the new state, zero for off. Since only presence counts, an
            // attribute written as "false" in the markup still reads as on, and switching it on
            // again leaves that text alone.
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
                // Only the leading number counts: "120px" gives 120, and "wide" or a missing
                // attribute gives 0. A long may be wider than the 32-bit answer, so the result is
                // clamped below: "9999999999" becomes 2147483647 instead of wrapping round.
                number = std::strtol(digits.c_str(), nullptr, 10);
            }
            mBlock.value = int32_t(std::clamp<long>(number, INT32_MIN, INT32_MAX));
            return;
        }
        default: {
            const std::string digits = std::to_string(mBlock.offset);
            // Widening the string char by char is enough here because a decimal number holds
            // nothing but ASCII digits and perhaps a minus sign.
            const std::u16string value(digits.begin(), digits.end());
            ScriptDOM::SetAttribute(mDocument, node, name, &value);
            return;
        }
    }
}

// These members belong to the page and not to one element, so no node is resolved and the block's
// node reference plays no part.
void HTMLAnswerer::DocumentMember(MessageT message) {
    switch (message) {
        case kZephMsgTitle: ScriptDOM::AnswerText(mBlock, mDocument.GetTitle()); return;
        case kZephMsgSetTitle:
            // A null text pointer is replaced by an empty string, so SetTitle gets a valid pointer
            // in either case.
            mDocument.SetTitle(reinterpret_cast<const UniChar*>(mBlock.text != nullptr ? mBlock.text : u""),
                               mBlock.textLength);
            return;
        case kZephMsgReferrer:
            ScriptDOM::AnswerText(mBlock, FromUTF8(mDocument.GetReferer() != nullptr ? mDocument.GetReferer() : ""));
            return;
        case kZephMsgLastModified: {
            // The date the page's server gave (its local time), else now; MM/DD/YYYY hh:mm:ss.
            constexpr int64_t kMacToUnix = 2082844800;
            // The stamp counts seconds from 1904, and zero stands for no date given. For
            // 3000000000 the subtraction leaves 917155200 Unix seconds, which prints as 01/24/1999
            // 05:20:00.
            const int64_t stamp = mDocument.GetLastModified();
            std::tm parts{};
            if (stamp != 0) {
                // The stamp is in local time already, so gmtime_r is used just to split it into
                // fields; localtime_r would shift it by the time zone a second time. The current
                // time in the other branch is UTC and does need that shift.
                const std::time_t seconds = std::time_t(stamp - kMacToUnix);
                gmtime_r(&seconds, &parts);
            } else {
                const std::time_t now = std::time(nullptr);
                localtime_r(&now, &parts);
            }
            char text[80];
            // The month in tm counts from 0 and the year from 1900, so January 1999 is held as 0
            // and 99 and both need their correction here.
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
            // Only a page of the site has its cookies: not a web archive's page naming it.
            if (!mDocument.GetOrigin().IsNetwork()) {
                ScriptDOM::AnswerText(mBlock, u"");
                return;
            }
            std::vector<char> buffer(16384);
            if (Cookie::Get(&url, buffer.data(), long(buffer.size()), 1))
                ScriptDOM::AnswerText(mBlock, FromUTF8(buffer.data()));
            else
                ScriptDOM::AnswerText(mBlock, u"");
            return;
        }
        case kZephMsgSetCookie: {
            if (!mDocument.GetOrigin().IsNetwork()) return;  // as above: not the site's page
            const std::string cookie = UTF8Of(Text(mBlock.text, mBlock.textLength));
            // Stored as the page's own cookie: the store refuses one marked HttpOnly and any that
            // would replace or delete an HttpOnly cookie of the server (and reading above leaves
            // them out), so a script neither reads nor changes what the server kept from it.
            mDocument.SetCookie(cookie.c_str());
            return;
        }
        default: return;
    }
}

// The new element has no parent yet, so it is handed to the document with AddRemovedNode, the same
// step InnerText takes for the text node it makes. If no element could be made, the null goes on
// to the caller.
Node* HTMLAnswerer::NewElement(int16_t tag) {
    NodeElement* element = NodeElement::CreateNode(&mDocument, tag, nullptr, nullptr);
    if (element != nullptr) mDocument.AddRemovedNode(element, true, nullptr, nullptr);
    return element;
}

// Making a new image comes first because there is no element to resolve at that point. The other
// messages work on the block's own element, and object stays null when that element is not a
// NodeObject; the cases below have to allow for this.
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
            // Without a src, or without an object to load, the answer stays 1, so a script that
            // waits for completion is not kept waiting for a load that will not come. A load that
            // ended without a picture answers 0.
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
            // The script gets the full address, worked out from the page's base address and
            // charset, and not the text of the attribute. That text is the fallback when no
            // address can be made from it.
            CURL resolved(mDocument.GetBaseURL(), src, mDocument.GetCharset());
            const char* url = resolved.GetURL();
            ScriptDOM::AnswerText(
                mBlock, url != nullptr ? FromUTF8(url) : std::u16string(reinterpret_cast<const char16_t*>(src)));
            return;
        }
        case kZephMsgSetImageSrc: {
            const std::u16string src = Text(mBlock.text, mBlock.textLength);
            // This has to be compared before the attribute is written; afterwards the two would be
            // equal whatever the script had set. It singles out the case in which the attribute
            // does not change, where the address is renewed and the load started by hand.
            const bool same = AttributeValue(node, kAttrSrc) != nullptr && AttributeText(node, kAttrSrc) == src;
            ScriptDOM::SetAttribute(mDocument, node, u"src", &src);
            // A new picture loads as its attribute changes (also for an image outside the page:
            // preloading); the same one set again is fetched again.
            if (same && object != nullptr) {
                object->UpdateDataURL();
                object->LoadObject(true);
            }
            return;
        }
        case kZephMsgImageWidth:
        case kZephMsgImageHeight: {
            const bool width = message == kZephMsgImageWidth;
            // A given attribute is answered without any layout, and only its leading number is
            // read: "50%" answers 50, not the width the image takes up on the screen.
            if (const UniChar* given = AttributeValue(node, width ? kAttrWidth : kAttrHeight)) {
                mBlock.value =
                    int32_t(std::strtol(UTF8Of(reinterpret_cast<const char16_t*>(given)).c_str(), nullptr, 10));
                return;
            }
            // A pending layout is run first, since the box would otherwise give old sizes. An
            // image without a parent has no place in the page, so no layout is run for it. The box
            // is fetched only after this, because the layout may create it.
            if (mDocument.IsLayoutPending() && ScriptDOM::ParentOf(node) != nullptr) mDocument.DoLayout(0, false);
            LayoutObject* box = LayoutObject::Of(node);
            long size = box != nullptr ? (width ? box->ContentWidth() : box->ContentHeight()) : 0;
            // With no box, or one without a size, the picture's own dimensions are used. That is
            // how an image made by a script and not put into the page still answers a size.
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
            // The number is stored as an attribute, so the reading case above returns it from then
            // on: 120 is written as "120" and read back as 120 without a layout.
            ScriptDOM::SetAttribute(mDocument, node, message == kZephMsgSetImageWidth ? u"width" : u"height", &value);
            if (object != nullptr) object->UpdateDataURL();
            return;
        }
        default: return;
    }
}

// Reads or replaces an element's text. Inner and outer text read the same, because the element's
// own tags add no text; they differ only when written, and writing the outer text is
// ReplaceOuter's work.
void HTMLAnswerer::InnerText(MessageT message) {
    Node* node = Self();
    if (node == nullptr || !node->IsElement()) return;
    if (message == kZephMsgInnerText || message == kZephMsgOuterText) {
        std::u16string text;
        // The walk covers the descendants at every depth and ends when it would leave the element.
        // Text is joined without separators, and only a br adds a character: "one", a br and "two"
        // give two lines.
        for (Node* n = node->GetFirstChild(); n != nullptr; n = NextBelow(n, node, true)) {
            if (n->IsTextNode() && n->GetNodeType() == kNodeTypeText && ScriptDOM::IsListed(n)) {
                auto* piece = static_cast<NodeText*>(n);
                text += ScriptDOM::SourceText(piece->GetText(), piece->GetLength());
            } else if (IsTag(n, kTagBr)) {
                text += u'\n';
            }
        }
        ScriptDOM::AnswerText(mBlock, text);
        return;
    }
    while (Node* child = ScriptDOM::FirstChildOf(node)) ScriptDOM::RemoveNode(mDocument, child);
    // The old children are gone by now, so an empty text simply leaves the element empty, without
    // a text node of length zero.
    if (mBlock.textLength > 0) {
        // The text goes into the node directly and is not parsed, so markup characters in it show
        // up as plain characters.
        auto* text = new NodeText(&mDocument, reinterpret_cast<const UniChar*>(mBlock.text), mBlock.textLength, 0);
        mDocument.AddRemovedNode(text, true, nullptr, nullptr);
        ScriptDOM::AppendNode(mDocument, node, text, nullptr);
    }
}

// outerHTML and outerText written: the element gives its place to the markup's nodes or to the
// text. One whose parent is no element (the root element, or one outside the page) has no
// place to give.
void HTMLAnswerer::ReplaceOuter(MessageT message) {
    Node* node = Self();
    if (node == nullptr || !node->IsElement()) return;
    Node* parent = ScriptDOM::ParentOf(node);
    // This check has to come before anything is inserted, so that a refused write leaves the tree
    // unchanged and the script gets an error code.
    if (parent == nullptr || !parent->IsElement()) {
        mBlock.code = kDOMNoModificationAllowedErr;
        return;
    }
    mBlock.offset = 0;  // before the element
    InsertAdjacent(message == kZephMsgSetOuterHTML ? kZephMsgInsertAdjacentHTML : kZephMsgInsertAdjacentText);
    // The element is removed last because InsertAdjacent finds both the parent and the insertion
    // point through it. Once taken out, it could no longer say where the new nodes belong.
    ScriptDOM::RemoveNode(mDocument, node);
}

// The element's place among the page's elements in source order (document.all's index), -1
// for one outside the page.
void HTMLAnswerer::SourceIndex() {
    // Set first, so each early return below, and a walk that does not meet the element, answers
    // -1.
    mBlock.value = -1;
    Node* node = Self();
    if (node == nullptr || !node->IsElement()) return;
    Node* root = mDocument.GetRootNode();
    if (root == nullptr) return;
    // The root is the html element itself where the page has no node above it.
    int32_t index = root->IsElement() ? 1 : 0;
    if (node == root) mBlock.value = 0;
    // The walk starts below the root, which is why the count begins at 1 when the root is an
    // element itself. For html, head and body the answers are 0, 1 and 2 with either kind of root.
    ForEachElement(root, true, [&](Node* n) {
        if (n == node) mBlock.value = index;
        ++index;
    });
}

// Puts parsed markup or plain text at one of four places, chosen by the offset: 0 before the
// element, 1 as its first content, 3 after it, and any other value as its last content. The nodes
// are made first and placed afterwards, so both sorts of source share the code for placing.
void HTMLAnswerer::InsertAdjacent(MessageT message) {
    Node* node = Self();
    if (node == nullptr || !node->IsElement()) return;
    const std::u16string source = Text(mBlock.text, mBlock.textLength);
    std::vector<Node*> nodes;
    if (message == kZephMsgInsertAdjacentHTML) {
        Node* fragment = ScriptDOM::ParseMarkup(mDocument, source);
        if (fragment == nullptr) return;
        // The children are listed before any is unlinked, because removing one while following the
        // sibling links would lose the way to the next. The emptied fragment is then handed to the
        // document.
        for (Node* child = fragment->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
            nodes.push_back(child);
        for (Node* child : nodes) fragment->RemoveChild(child);
        mDocument.AddRemovedNode(fragment, false, nullptr, nullptr);
    } else if (!source.empty()) {
        nodes.push_back(
            new NodeText(&mDocument, reinterpret_cast<const UniChar*>(source.data()), long(source.size()), 0));
    }
    // Before and after mean beside the element, so the new nodes go into its parent; the other two
    // places are inside the element itself.
    Node* parent = mBlock.offset == 0 || mBlock.offset == 3 ? ScriptDOM::ParentOf(node) : node;
    // An element without a parent has nothing beside it. The new nodes are then given to the
    // document and not inserted, and no error is reported.
    if (parent == nullptr) {
        for (Node* made : nodes) mDocument.AddRemovedNodes(made, nullptr, nullptr);
        return;
    }
    // A null here makes AppendNode add at the end. That holds for the last place inside, and also
    // for after the element when it has no next sibling.
    Node* before = mBlock.offset == 0   ? node
                   : mBlock.offset == 1 ? ScriptDOM::FirstChildOf(node)
                   : mBlock.offset == 3 ? ScriptDOM::NextSiblingOf(node)
                                        : nullptr;
    // The reference node is chosen once and stays the same for all nodes, which keeps their order:
    // A and B placed before X give A, B, X. Asking for the first child again on each round would
    // give B, A, X.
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
    // A link without an href has no parts to read, and writing a part does not give it an href.
    if (href == nullptr) return;
    CURL url(mDocument.GetBaseURL(), href, mDocument.GetCharset());
    // Each part has two messages side by side, reading at an even distance from the first and
    // writing at an odd one. Half the distance is the part's index: a distance of 5 is a write to
    // part 2, which becomes location message 80039. The message numbers must keep this order.
    const int32_t step = int32_t(message) - kZephMsgLinkHash;
    if (step % 2 == 1) {
        // The location's part messages, hash to search, are 80037 to 80043.
        ScriptWindow::SetAddressPart(url, 80037 + step / 2, UTF8Of(Text(mBlock.text, mBlock.textLength)));
        const char* written = url.GetURL();
        // If no address results from the change, the href stays as it was.
        if (written == nullptr || *written == 0) return;
        const std::u16string value = FromUTF8(written);
        ScriptDOM::SetAttribute(mDocument, node, u"href", &value);
        return;
    }
    auto text = [](const char* part) { return std::string(part != nullptr ? part : ""); };
    const unsigned short port = url.GetPort();
    std::string answer;
    // Each part comes with the punctuation scripts expect, but only when there is something to
    // mark: "#" before a fragment, ":" after a scheme and "?" before a search part that lacks it.
    // A port of 0 is treated as none given, so host is then the bare host name.
    switch (message) {
        case kZephMsgLinkHash: answer = url.GetFragment().empty() ? std::string() : "#" + url.GetFragment(); break;
        case kZephMsgLinkHost:
            answer = text(url.GetHost()) + (port != 0 ? ":" + std::to_string(port) : std::string());
            break;
        case kZephMsgLinkHostname: answer = text(url.GetHost()); break;
        case kZephMsgLinkPathname:
            answer = text(url.GetPath());
            // A path begins with a slash in any case: an empty one becomes "/", and "a/b" becomes
            // "/a/b".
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
    // A page whose body node is not a body element has no colour attributes to use, so reading and
    // writing both end here.
    if (body == nullptr || !IsTag(body, kTagBody)) return;
    // Writing is the reading message plus one, and the reading messages are even. An odd number is
    // therefore brought down to its partner, so the name is chosen once for both directions. A new
    // pair has to start at an even number.
    const int32_t get = message % 2 == 0 ? int32_t(message) : int32_t(message) - 1;
    const char16_t* name = get == kZephMsgActiveLinkColor   ? u"alink"
                           : get == kZephMsgBackgroundColor ? u"bgcolor"
                           : get == kZephMsgTextColor       ? u"text"
                           : get == kZephMsgLinkColor       ? u"link"
                                                            : u"vlink";
    NodeAttr* attribute =
        ScriptDOM::AttributeNamed(mDocument, body, name, int32_t(std::char_traits<char16_t>::length(name)));
    // An attribute that is not there reads as an empty string, so here the script gets a text even
    // for a colour the page never set.
    if (int32_t(message) == get) {
        const UniChar* value = attribute != nullptr ? attribute->GetSourceValue() : nullptr;
        ScriptDOM::AnswerText(mBlock,
                              value != nullptr ? std::u16string(reinterpret_cast<const char16_t*>(value)) : u"");
        return;
    }
    const std::u16string value = Text(mBlock.text, mBlock.textLength);
    ScriptDOM::SetAttribute(mDocument, body, name, &value);
}

// The document loads (1 with a tree, 0 before), has its images and frames still coming (2) or
// is complete (4); an element's own content (a picture, a frame's page) loads or is complete.
void HTMLAnswerer::ReadyState() {
    // A node reference of -1 means the document itself and not one of its elements.
    if (mBlock.nodeRef == -1) {
        if (!mDocument.IsLoadComplete())
            mBlock.value = mDocument.GetRootNode() != nullptr ? 1 : 0;
        else
            mBlock.value = mDocument.IsBusy() ? 2 : 4;
        return;
    }
    Node* node = Self();
    if (node == nullptr) return;
    // An element that shows a page of its own answers for that page, with the same steps of
    // loading, busy and complete. Other elements know only 1 and 4.
    if (Document* child = NestedDocumentOf(node)) {
        mBlock.value = !child->IsLoadComplete() ? 1 : child->IsBusy() ? 2 : 4;
        return;
    }
    mBlock.value = node->IsBusy() ? 1 : 4;
}

// The first group that knows the number answers it and the rest are not asked. The compiler
// rejects a number listed twice in one switch, but not one listed in two groups, where the earlier
// group would win unnoticed.
bool HTMLAnswerer::Answer(MessageT message) {
    return AnswerMembers(message) || AnswerPresentation(message) || AnswerFrames(message);
}

// Collections, attributes, names, the document's own members, form controls, options and tables.
bool HTMLAnswerer::AnswerMembers(MessageT message) {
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
                // Only an element is given as the parent. Where the parent is the document's root
                // node or a fragment, the answer is null.
                ScriptDOM::AnswerNode(mBlock, parent != nullptr && parent->IsElement() ? parent : nullptr);
            }
            return true;
        case kZephMsgContains: {
            Node* node = Self();
            Node* other = ScriptDOM::NodeOf(mDocument, mBlock.argRef);
            // The climb starts at the other node itself, so an element contains itself. Only a yes
            // is written; for a no, the value the caller put in the block stands.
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
        case kZephMsgSetDefaultChecked: Value(message); return true;
        case kZephMsgDisabled:
        case kZephMsgSetDisabled:
            // A link's or style element's is its style sheet's.
            if (Node* node = Self(); IsTag(node, kTagLink) || IsTag(node, kTagStyle))
                StyleSheetDisabled(message);
            else
                Value(message);
            return true;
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
        default: return false;
    }
}

// What the element shows: its box, styles, style rules, images, texts, link parts, colours, focus and scrolling.
bool HTMLAnswerer::AnswerPresentation(MessageT message) {
    switch (message) {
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
        case kZephMsgScrollHeight:
        case kZephMsgElementX:
        case kZephMsgElementY: Geometry(message); return true;
        case kZephMsgStyleGet:
        case kZephMsgStyleSet:
        case kZephMsgComputedStyleGet: Style(message); return true;
        case kZephMsgStyleNumberGet:
        case kZephMsgStyleNumberSet:
        case kZephMsgComputedStyleNumberGet: StyleNumber(message); return true;
        case kZephMsgTagRuleGet:
        case kZephMsgTagRuleSet:
        case kZephMsgClassRuleGet:
        case kZephMsgClassRuleSet:
        case kZephMsgIdRuleGet:
        case kZephMsgIdRuleSet:
        case kZephMsgContextualRuleGet:
        case kZephMsgContextualRuleSet: RuleStyle(message); return true;
        case kZephMsgNewImage:
        case kZephMsgImageComplete:
        case kZephMsgImageSrc:
        case kZephMsgSetImageSrc:
        case kZephMsgImageWidth:
        case kZephMsgSetImageWidth:
        case kZephMsgImageHeight:
        case kZephMsgSetImageHeight: Image(message); return true;
        case kZephMsgInnerText:
        case kZephMsgOuterText:
        case kZephMsgSetInnerText: InnerText(message); return true;
        // Outer text is read together with inner text above but written here, since writing it
        // takes the element itself out of the tree.
        case kZephMsgSetOuterHTML:
        case kZephMsgSetOuterText: ReplaceOuter(message); return true;
        case kZephMsgSourceIndex: SourceIndex(); return true;
        case kZephMsgLinkHash:
        case kZephMsgLinkHost:
        case kZephMsgLinkHostname:
        case kZephMsgLinkPathname:
        case kZephMsgLinkPort:
        case kZephMsgLinkProtocol:
        case kZephMsgLinkSearch:
        // The writing messages have no names of their own and are listed as the reading one plus
        // one, which is the pairing LinkPart works out from the number.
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
        default: return false;
    }
}

// Loading state, the active element, frames and a script's click.
bool HTMLAnswerer::AnswerFrames(MessageT message) {
    switch (message) {
        case kZephMsgReadyState: ReadyState(); return true;
        case kZephMsgActiveElement: ScriptDOM::AnswerNode(mBlock, mDocument.GetActiveFormElement()); return true;
        case kZephMsgFrameContent:
            // The frame's window: the global object of the engine of the page it shows.
            if (Document* child = NestedDocumentOf(Self())) {
                // A shown page without an engine answers a null window, while an element that
                // shows no page leaves the block untouched.
                Zeph* engine = child != nullptr ? child->GetEngine() : nullptr;
                mBlock.resultWrapper = engine != nullptr ? engine->globalObject : nullptr;
            }
            return true;
        case kZephMsgFrameElement: {
            // The element showing this page in its parent: only for a parent of the page's own
            // origin, whose element the page's script could then drive.
            Node* holder = nullptr;
            // A page without a parent and a page whose parent has another origin both get null, so
            // a script cannot tell the two cases apart from this answer.
            Document* parent = mDocument.GetParentDocument();
            if (parent != nullptr && parent->GetRootNode() != nullptr &&
                Document::CheckSameOrigin(&mDocument, parent)) {
                NodeIterator walk(parent->GetRootNode(), nullptr);
                for (Node* n = parent->GetRootNode(); n != nullptr && holder == nullptr; n = walk.GetNext())
                    if (n->IsElement() && NestedDocumentOf(n) == &mDocument) holder = n;
            }
            ScriptDOM::AnswerNode(mBlock, holder);
            return true;
        }
        case kZephMsgClick:
            // A control is clicked as the user would (a checkbox toggles, a button submits).
            if (Node* node = Self(); IsControl(node) && !node->HasFlag(Node::kFlagDisabled)) {
                // The file chooser opens only for the user's own click (or a script it runs):
                // a page's load or timer could otherwise put the dialog up whenever it liked.
                auto* input = dynamic_cast<NodeInput*>(node);
                if (input != nullptr && input->IsFileType() && GetDocumentScripting().RunsScriptForNobody(mDocument))
                    return true;
                // The cast relies on the IsControl test above. A script's click has no pointer
                // position, so the point 0, 0 is passed.
                static_cast<NodeFormElement*>(node)->ClickInside(0, 0);
            }
            return true;
        default: return false;
    }
}

}  // namespace ScriptHTMLParts

// Returns false for numbers outside the range, such as 79999 or 80900, and for a missing block, so
// the caller can tell that the message was not handled here.
bool ScriptHTML::ProcessMessage(Document& document, MessageT message, void* data) {
    if (data == nullptr || message < 80000 || message > 80899) return false;
    if (message == kZephMsgDocumentURL) {
        // The page's address, with the block of the address messages.
        auto* block = static_cast<ZephDocumentURLMessage*>(data);
        const char* url = document.GetDocumentURL().GetURL();
        // An address already in the block is kept. Otherwise the block gets its own copy,
        // allocated with the engine's allocator and one byte longer than the text for the closing
        // zero. If that allocation fails, url stays null and the message still counts as handled.
        if (url != nullptr && block->url == nullptr) {
            const size_t length = std::strlen(url);
            if (char* copy = ZephMemory::allocChar(int32_t(length) + 1)) {
                std::memcpy(copy, url, length + 1);
                block->url = copy;
            }
        }
        return true;
    }
    // For every other number in the range the data is taken to be a ZephDOMMessage, with nothing
    // here to check it. A message with a different block has to be dealt with above this line, as
    // the document's address is.
    ScriptHTMLParts::HTMLAnswerer answerer(document, *static_cast<ZephDOMMessage*>(data));
    return answerer.Answer(message);
}
