// NodeElement::CreateNode: the element class of every tag id.

#include "document/tree/NodeA.h"
#include "document/tree/NodeBR.h"
#include "document/tree/NodeBase.h"
#include "document/tree/NodeBlock.h"
#include "document/tree/NodeBody.h"
#include "document/tree/NodeFont.h"
#include "document/tree/NodeFrame.h"
#include "document/tree/NodeFrameset.h"
#include "document/tree/NodeHR.h"
#include "document/tree/NodeHTML.h"
#include "document/tree/NodeHeading.h"
#include "document/tree/NodeLink.h"
#include "document/tree/NodeList.h"
#include "document/tree/NodeListItem.h"
#include "document/tree/NodeMarquee.h"
#include "document/tree/NodeMeta.h"
#include "document/tree/NodeObject.h"
#include "document/tree/NodeScript.h"
#include "document/tree/NodeStyle.h"
#include "document/tree/NodeTable.h"
#include "document/tree/NodeTableCaption.h"
#include "document/tree/NodeTableCell.h"
#include "document/tree/NodeTableCol.h"
#include "document/tree/NodeTableSection.h"
#include "document/tree/NodeTitle.h"
#include "document/tree/forms/NodeButton.h"
#include "document/tree/forms/NodeFieldset.h"
#include "document/tree/forms/NodeForm.h"
#include "document/tree/forms/NodeInput.h"
#include "document/tree/forms/NodeLabel.h"
#include "document/tree/forms/NodeLegend.h"
#include "document/tree/forms/NodeSelect.h"
#include "document/tree/forms/NodeTextarea.h"

// Turns a tag id into a newly allocated node of the class that implements it, with one switch and
// no lookup table. Where several tags share a class, the tag is passed on, since the constructor
// has no other way to tell them apart; a class serving a single tag gets only the document. The
// form and the download go just to the classes that take them and are ignored for other tags. The
// node is not put into a tree or given attributes here, so the caller holds the raw pointer until
// it places or deletes it.
NodeElement* NodeElement::CreateNode(TreeDocument* document, int16_t tag, NodeForm* form, Download* download) {
    switch (tag) {
        case kTagA: return new NodeA(document);
        // Only this group receives the download. The same class is also built directly with tag 0
        // and a null download for images in generated content, so it has to cope with both.
        case kTagApplet:
        case kTagBgsound:
        case kTagEmbed:
        case kTagIframe:
        case kTagImage:
        case kTagImg:
        case kTagObject:
        case kTagSpacer: return new NodeObject(document, tag, download);
        case kTagBase: return new NodeBase(document);
        case kTagBasefont:
        case kTagFont: return new NodeFont(document, tag);
        case kTagBody: return new NodeBody(document);
        case kTagBr: return new NodeBR(document);
        case kTagButton: return new NodeButton(document, form);
        case kTagCaption: return new NodeTableCaption(document);
        case kTagCenter:
        case kTagDiv:
        case kTagP: return new NodeBlock(document, tag);
        case kTagCol:
        case kTagColgroup: return new NodeTableCol(document, tag);
        case kTagDir:
        case kTagMenu:
        case kTagOl:
        case kTagUl: return new NodeList(document, tag);
        case kTagFieldset: return new NodeFieldset(document);
        case kTagForm: return new NodeForm(document);
        case kTagFrame: return new NodeFrame(document);
        case kTagFrameset: return new NodeFrameset(document);
        // The level travels only in the tag: kTagH3 gives a NodeHeading holding kTagH3.
        case kTagH1:
        case kTagH2:
        case kTagH3:
        case kTagH4:
        case kTagH5:
        case kTagH6: return new NodeHeading(document, tag);
        case kTagHr: return new NodeHR(document);
        case kTagHtml: return new NodeHTML(document);
        case kTagInput: return new NodeInput(document, form);
        case kTagLabel: return new NodeLabel(document);
        case kTagLegend: return new NodeLegend(document);
        // StartElement casts a kTagLi element to NodeListItem for its number and marker text; with
        // another class here the cast gives null and no list marker is made.
        case kTagLi: return new NodeListItem(document);
        case kTagLink:
        case kTagXmlStylesheet: return new NodeLink(document, tag);
        case kTagMarquee: return new NodeMarquee(document);
        case kTagMeta: return new NodeMeta(document);
        case kTagScript: return new NodeScript(document);
        case kTagSelect: return new NodeSelect(document, form);
        case kTagStyle: return new NodeStyle(document);
        case kTagTable: return new NodeTable(document);
        // A row shares its class with the row groups, so the class alone does not tell tr from
        // tbody; the tag does.
        case kTagTbody:
        case kTagTfoot:
        case kTagThead:
        case kTagTr: return new NodeTableSection(document, tag);
        case kTagTd:
        case kTagTh: return new NodeTableCell(document, tag);
        case kTagTextarea: return new NodeTextarea(document, form);
        case kTagTitle: return new NodeTitle(document);
        // A tag without a case still gets a plain element that keeps its id, so the result is not
        // null for an unlisted tag.
        default: return new NodeElement(document, tag);
    }
}
