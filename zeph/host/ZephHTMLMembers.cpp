// The members of the HTML element wrappers by element class, from one table per class.

#include "zeph/host/ZephHTML.h"

#include "zeph/host/ZephHTMLParts.h"

#include <span>
#include <string>

namespace ZephHTMLParts {

// ---- Member tables -------------------------------------------------------------------------------

enum class M : uint8_t {
    Attr,        // attribute text
    AttrURL,     // address attribute, read back absolute
    AttrFlag,    // attribute presence
    AttrNumber,  // attribute integer
    Text,        // get / set ids, text (missing: empty)
    Flag,        // get / set ids, boolean
    Number,      // get / set ids, integer
    Node,        // get id, node
    Method,      // function id, arity
    Fixed,       // a stored text
    Collection,  // a collection of the kind (typed: kind + 1000)
    Options,     // the select's options collection
    State,       // readyState
    Content,     // the window (get 0) or document (get 1) a frame shows
};

// One row of a class table, filled by position, so an attribute row has to write 0, 0 before its
// text. What get and set mean depends on kind, and AddMembers is where they are told apart.
// {"sourceIndex", M::Number, kZephMsgSourceIndex} leaves set at 0, which makes the member
// read-only, while {"rowSpan", M::AttrNumber, 0, 0, u"rowspan"} is writable although its set is 0
// too, because attribute kinds take their messages from AddMembers.
struct Member {
    const char* name;
    M kind;
    int32_t get = 0;                 // message, function id or collection kind
    int32_t set = 0;                 // message, or the arity of a method
    const char16_t* text = nullptr;  // attribute name or stored text
};

// Added to a collection kind to ask for the typed form, so one integer carries both facts through
// to MakeCollection. Plain kinds have to stay below 1000, or a plain kind could be taken for a
// typed one.
constexpr int32_t kTyped = 1000;

// Members for every element, added after the class table so that a class row of the same name
// wins. Rows with one message, such as offsetWidth, are read-only; scrollLeft and scrollTop name a
// second message and can be written. name goes through its own message pair, unlike id and title,
// which are plain attribute text.
constexpr Member kCommon[] = {
    {"id", M::Attr, 0, 0, u"id"},
    {"className", M::Attr, 0, 0, u"class"},
    {"title", M::Attr, 0, 0, u"title"},
    {"lang", M::Attr, 0, 0, u"lang"},
    {"dir", M::Attr, 0, 0, u"dir"},
    {"name", M::Text, kZephMsgName, kZephMsgSetName},
    {"innerHTML", M::Text, kZephMsgInnerHTML, kZephMsgSetInnerHTML},
    {"outerHTML", M::Text, kZephMsgOuterHTML, kZephMsgSetOuterHTML},
    {"innerText", M::Text, kZephMsgInnerText, kZephMsgSetInnerText},
    {"outerText", M::Text, kZephMsgOuterText, kZephMsgSetOuterText},
    {"sourceIndex", M::Number, kZephMsgSourceIndex},
    {"parentElement", M::Node, kZephMsgParentElement},
    {"offsetWidth", M::Number, kZephMsgOffsetWidth},
    {"offsetHeight", M::Number, kZephMsgOffsetHeight},
    {"offsetLeft", M::Number, kZephMsgOffsetLeft},
    {"offsetTop", M::Number, kZephMsgOffsetTop},
    {"offsetParent", M::Node, kZephMsgOffsetParent},
    {"clientWidth", M::Number, kZephMsgClientWidth},
    {"clientHeight", M::Number, kZephMsgClientHeight},
    {"clientLeft", M::Number, kZephMsgClientLeft},
    {"clientTop", M::Number, kZephMsgClientTop},
    {"scrollWidth", M::Number, kZephMsgScrollWidth},
    {"scrollHeight", M::Number, kZephMsgScrollHeight},
    {"scrollLeft", M::Number, kZephMsgScrollLeft, kZephMsgSetScrollLeft},
    {"scrollTop", M::Number, kZephMsgScrollTop, kZephMsgSetScrollTop},
    {"children", M::Collection, kZephCollectionChildren},
    {"focus", M::Method, kFnFocus, 0},
    {"blur", M::Method, kFnBlur, 0},
    {"click", M::Method, kFnClick, 0},
    {"contains", M::Method, kFnContains, 1},
    {"scrollIntoView", M::Method, kFnScrollIntoView, 1},
    {"insertAdjacentHTML", M::Method, kFnInsertAdjacentHTML, 2},
    {"insertAdjacentText", M::Method, kFnInsertAdjacentText, 2},
};

// encoding and enctype are two script names for one attribute, so a write through either shows in
// both. length has no set message here and is read-only, unlike the length of kSelect.
constexpr Member kForm[] = {
    {"elements", M::Collection, kTyped + kZephCollectionForm},
    {"length", M::Number, kZephMsgTypedLength},
    {"submit", M::Method, kFnSubmit, 0},
    {"reset", M::Method, kFnReset, 0},
    {"item", M::Method, kFnItem, 2},
    {"namedItem", M::Method, kFnNamedItem, 1},
    {"action", M::AttrURL, 0, 0, u"action"},
    {"encoding", M::Attr, 0, 0, u"enctype"},
    {"enctype", M::Attr, 0, 0, u"enctype"},
    {"method", M::Attr, 0, 0, u"method"},
    {"target", M::Attr, 0, 0, u"target"},
    {"acceptCharset", M::Attr, 0, 0, u"accept-charset"},
};

// Shared by the inputs, selects, text areas and buttons. disabled goes through a message pair of
// its own and not the attribute flag messages that kOptGroup uses for the same name.
constexpr Member kControl[] = {
    {"value", M::Text, kZephMsgValue, kZephMsgSetValue},
    {"defaultValue", M::Text, kZephMsgDefaultValue, kZephMsgSetDefaultValue},
    {"disabled", M::Flag, kZephMsgDisabled, kZephMsgSetDisabled},
    {"form", M::Node, kZephMsgForm},
    {"accessKey", M::Attr, 0, 0, u"accesskey"},
    {"tabIndex", M::AttrNumber, 0, 0, u"tabindex"},
};

// status is a second name for checked: both rows carry the same two messages, so they cannot drift
// apart. defaultChecked has its own pair.
constexpr Member kCheckable[] = {
    {"checked", M::Flag, kZephMsgChecked, kZephMsgSetChecked},
    {"status", M::Flag, kZephMsgChecked, kZephMsgSetChecked},
    {"defaultChecked", M::Flag, kZephMsgDefaultChecked, kZephMsgSetDefaultChecked},
};

// Added for DOM types 65 and 71 only. size is attribute text here but an integer in kSelect, so a
// script reads a string from one and a number from the other.
constexpr Member kTextInput[] = {
    {"readOnly", M::AttrFlag, 0, 0, u"readonly"},
    {"maxLength", M::AttrNumber, 0, 0, u"maxlength"},
    {"size", M::Attr, 0, 0, u"size"},
    {"select", M::Method, kFnSelect, 0},
};

// Given to every input type handled below, not just to image inputs. complete uses the same
// message as the member of that name in kImage.
constexpr Member kInputCommon[] = {
    {"accept", M::Attr, 0, 0, u"accept"},
    {"align", M::Attr, 0, 0, u"align"},
    {"alt", M::Attr, 0, 0, u"alt"},
    {"src", M::AttrURL, 0, 0, u"src"},
    {"useMap", M::Attr, 0, 0, u"usemap"},
    {"complete", M::Flag, kZephMsgImageComplete},
    {"readyState", M::State},
};

// length reads with the typed length message but writes with kZephMsgOptionsLength, so its two ids
// are not a matching pair. options has a kind of its own because it is built by MakeOptions and
// not by MakeCollection.
constexpr Member kSelect[] = {
    {"options", M::Options},
    {"length", M::Number, kZephMsgTypedLength, kZephMsgOptionsLength},
    {"selectedIndex", M::Number, kZephMsgSelectedIndex, kZephMsgSetSelectedIndex},
    {"multiple", M::AttrFlag, 0, 0, u"multiple"},
    {"size", M::AttrNumber, 0, 0, u"size"},
    {"add", M::Method, kFnAdd, 2},
    {"remove", M::Method, kFnRemove, 1},
    {"item", M::Method, kFnItem, 2},
};

// Options do not get kControl, so value, disabled and form are listed again here with the same
// messages. A change to one of those rows in kControl has to be made here as well.
constexpr Member kOption[] = {
    {"value", M::Text, kZephMsgValue, kZephMsgSetValue},
    {"disabled", M::Flag, kZephMsgDisabled, kZephMsgSetDisabled},
    {"selected", M::Flag, kZephMsgSelected, kZephMsgSetSelected},
    {"defaultSelected", M::Flag, kZephMsgDefaultSelected, kZephMsgSetDefaultSelected},
    {"index", M::Number, kZephMsgOptionIndex},
    {"text", M::Text, kZephMsgOptionText, kZephMsgSetOptionText},
    {"label", M::Attr, 0, 0, u"label"},
    {"form", M::Node, kZephMsgForm},
};

// type is a fixed row here, where inputs, selects and buttons get theirs from PutType. cols and
// rows are integers, unlike the text members of the same names in kFrameSet.
constexpr Member kTextArea[] = {
    {"type", M::Fixed, 0, 0, u"textarea"},  {"readOnly", M::AttrFlag, 0, 0, u"readonly"},
    {"cols", M::AttrNumber, 0, 0, u"cols"}, {"rows", M::AttrNumber, 0, 0, u"rows"},
    {"select", M::Method, kFnSelect, 0},
};

// htmlFor stands for the attribute "for". The lookup of the attribute goes by the last column and
// the lookup by scripts goes by the first, so the two may differ freely.
constexpr Member kLabel[] = {
    {"htmlFor", M::Attr, 0, 0, u"for"},
    {"accessKey", M::Attr, 0, 0, u"accesskey"},
    {"form", M::Node, kZephMsgForm},
};

constexpr Member kFormPart[] = {
    {"form", M::Node, kZephMsgForm},
    {"align", M::Attr, 0, 0, u"align"},
};

constexpr Member kOptGroup[] = {
    {"label", M::Attr, 0, 0, u"label"},
    {"disabled", M::AttrFlag, 0, 0, u"disabled"},
};

// The address parts shared by kAnchor and kArea. Each set message is written as the get message
// plus 1, so the link messages must stay numbered in get / set pairs: putting another id between
// kZephMsgLinkHash and its setter would send writes of hash to the wrong message. href and target
// are ordinary attributes and do not depend on this.
constexpr Member kLinkParts[] = {
    {"hash", M::Text, kZephMsgLinkHash, kZephMsgLinkHash + 1},
    {"host", M::Text, kZephMsgLinkHost, kZephMsgLinkHost + 1},
    {"hostname", M::Text, kZephMsgLinkHostname, kZephMsgLinkHostname + 1},
    {"pathname", M::Text, kZephMsgLinkPathname, kZephMsgLinkPathname + 1},
    {"port", M::Text, kZephMsgLinkPort, kZephMsgLinkPort + 1},
    {"protocol", M::Text, kZephMsgLinkProtocol, kZephMsgLinkProtocol + 1},
    {"search", M::Text, kZephMsgLinkSearch, kZephMsgLinkSearch + 1},
    {"href", M::AttrURL, 0, 0, u"href"},
    {"target", M::Attr, 0, 0, u"target"},
    {"toString", M::Method, kFnToString, 0},
};

// text is the inner text under another name, with the same messages as innerText in kCommon. x and
// y have no set message and are read-only.
constexpr Member kAnchor[] = {
    {"text", M::Text, kZephMsgInnerText, kZephMsgSetInnerText},
    {"x", M::Number, kZephMsgElementX},
    {"y", M::Number, kZephMsgElementY},
    {"tabIndex", M::AttrNumber, 0, 0, u"tabindex"},
    {"rel", M::Attr, 0, 0, u"rel"},
    {"rev", M::Attr, 0, 0, u"rev"},
    {"type", M::Attr, 0, 0, u"type"},
    {"charset", M::Attr, 0, 0, u"charset"},
    {"hreflang", M::Attr, 0, 0, u"hreflang"},
    {"accessKey", M::Attr, 0, 0, u"accesskey"},
    {"coords", M::Attr, 0, 0, u"coords"},
    {"shape", M::Attr, 0, 0, u"shape"},
};

constexpr Member kArea[] = {
    {"alt", M::Attr, 0, 0, u"alt"},
    {"coords", M::Attr, 0, 0, u"coords"},
    {"shape", M::Attr, 0, 0, u"shape"},
    {"noHref", M::AttrFlag, 0, 0, u"nohref"},
    {"tabIndex", M::AttrNumber, 0, 0, u"tabindex"},
};

// src, width and height go through image messages and not through the attributes, so width is a
// number here while kFrame and kTable give it as attribute text. lowsrc and lowSrc are both listed
// because script names are case-sensitive; the two reach one attribute.
constexpr Member kImage[] = {
    {"src", M::Text, kZephMsgImageSrc, kZephMsgSetImageSrc},
    {"complete", M::Flag, kZephMsgImageComplete},
    {"width", M::Number, kZephMsgImageWidth, kZephMsgSetImageWidth},
    {"height", M::Number, kZephMsgImageHeight, kZephMsgSetImageHeight},
    {"x", M::Number, kZephMsgElementX},
    {"y", M::Number, kZephMsgElementY},
    {"alt", M::Attr, 0, 0, u"alt"},
    {"align", M::Attr, 0, 0, u"align"},
    {"border", M::Attr, 0, 0, u"border"},
    {"hspace", M::Attr, 0, 0, u"hspace"},
    {"vspace", M::Attr, 0, 0, u"vspace"},
    {"longDesc", M::Attr, 0, 0, u"longdesc"},
    {"useMap", M::Attr, 0, 0, u"usemap"},
    {"isMap", M::AttrFlag, 0, 0, u"ismap"},
    {"lowsrc", M::Attr, 0, 0, u"lowsrc"},
    {"lowSrc", M::Attr, 0, 0, u"lowsrc"},
    {"readyState", M::State},
};

// rows and tBodies are typed collections, each with its own kind. caption, tHead and tFoot are
// read-only nodes; the create and delete methods have their own function ids.
constexpr Member kTable[] = {
    {"rows", M::Collection, kTyped + kZephCollectionTableRows},
    {"tBodies", M::Collection, kTyped + kZephCollectionBodies},
    {"caption", M::Node, kZephMsgCaption},
    {"tHead", M::Node, kZephMsgTHead},
    {"tFoot", M::Node, kZephMsgTFoot},
    {"bgColor", M::Attr, 0, 0, u"bgcolor"},
    {"align", M::Attr, 0, 0, u"align"},
    {"border", M::Attr, 0, 0, u"border"},
    {"cellPadding", M::Attr, 0, 0, u"cellpadding"},
    {"cellSpacing", M::Attr, 0, 0, u"cellspacing"},
    {"frame", M::Attr, 0, 0, u"frame"},
    {"rules", M::Attr, 0, 0, u"rules"},
    {"summary", M::Attr, 0, 0, u"summary"},
    {"width", M::Attr, 0, 0, u"width"},
    {"insertRow", M::Method, kFnInsertRow, 1},
    {"deleteRow", M::Method, kFnDeleteRow, 1},
    {"createTHead", M::Method, kFnCreateTHead, 0},
    {"deleteTHead", M::Method, kFnDeleteTHead, 0},
    {"createTFoot", M::Method, kFnCreateTFoot, 0},
    {"deleteTFoot", M::Method, kFnDeleteTFoot, 0},
    {"createCaption", M::Method, kFnCreateCaption, 0},
    {"deleteCaption", M::Method, kFnDeleteCaption, 0},
};

// insertRow and deleteRow carry the section function ids, not those of kTable, although the script
// names are the same. rows likewise has its own collection kind. Copying the rows of one table
// into the other would make the methods act for the wrong kind of element.
constexpr Member kSection[] = {
    {"rows", M::Collection, kTyped + kZephCollectionSectionRows},
    {"align", M::Attr, 0, 0, u"align"},
    {"vAlign", M::Attr, 0, 0, u"valign"},
    {"ch", M::Attr, 0, 0, u"char"},
    {"chOff", M::Attr, 0, 0, u"charoff"},
    {"insertRow", M::Method, kFnSectionInsertRow, 1},
    {"deleteRow", M::Method, kFnSectionDeleteRow, 1},
};

// rowIndex and sectionRowIndex are separate messages, both read-only. ch and chOff stand for the
// attributes char and charoff.
constexpr Member kRow[] = {
    {"cells", M::Collection, kTyped + kZephCollectionCells},
    {"rowIndex", M::Number, kZephMsgRowIndex},
    {"sectionRowIndex", M::Number, kZephMsgSectionRowIndex},
    {"bgColor", M::Attr, 0, 0, u"bgcolor"},
    {"align", M::Attr, 0, 0, u"align"},
    {"vAlign", M::Attr, 0, 0, u"valign"},
    {"ch", M::Attr, 0, 0, u"char"},
    {"chOff", M::Attr, 0, 0, u"charoff"},
    {"insertCell", M::Method, kFnInsertCell, 1},
    {"deleteCell", M::Method, kFnDeleteCell, 1},
};

// colSpan and rowSpan are integers, but width and height stay text, so a value such as "50%" can
// be read back as it was written.
constexpr Member kCell[] = {
    {"cellIndex", M::Number, kZephMsgCellIndex},
    {"bgColor", M::Attr, 0, 0, u"bgcolor"},
    {"abbr", M::Attr, 0, 0, u"abbr"},
    {"align", M::Attr, 0, 0, u"align"},
    {"axis", M::Attr, 0, 0, u"axis"},
    {"ch", M::Attr, 0, 0, u"char"},
    {"chOff", M::Attr, 0, 0, u"charoff"},
    {"headers", M::Attr, 0, 0, u"headers"},
    {"height", M::Attr, 0, 0, u"height"},
    {"scope", M::Attr, 0, 0, u"scope"},
    {"vAlign", M::Attr, 0, 0, u"valign"},
    {"width", M::Attr, 0, 0, u"width"},
    {"colSpan", M::AttrNumber, 0, 0, u"colspan"},
    {"rowSpan", M::AttrNumber, 0, 0, u"rowspan"},
    {"noWrap", M::AttrFlag, 0, 0, u"nowrap"},
};

constexpr Member kCaption[] = {{"align", M::Attr, 0, 0, u"align"}};

// span is the one integer here; width stays text as it does in kCell.
constexpr Member kColumn[] = {
    {"align", M::Attr, 0, 0, u"align"},   {"ch", M::Attr, 0, 0, u"char"},     {"chOff", M::Attr, 0, 0, u"charoff"},
    {"vAlign", M::Attr, 0, 0, u"valign"}, {"width", M::Attr, 0, 0, u"width"}, {"span", M::AttrNumber, 0, 0, u"span"},
};

// For contentWindow and contentDocument the get column is a selector, 0 or 1, and not a message
// id. AddMembers sends the same message for both and lets the property kind tell them apart.
constexpr Member kFrame[] = {
    {"src", M::AttrURL, 0, 0, u"src"},
    {"frameBorder", M::Attr, 0, 0, u"frameborder"},
    {"longDesc", M::Attr, 0, 0, u"longdesc"},
    {"marginHeight", M::Attr, 0, 0, u"marginheight"},
    {"marginWidth", M::Attr, 0, 0, u"marginwidth"},
    {"scrolling", M::Attr, 0, 0, u"scrolling"},
    {"noResize", M::AttrFlag, 0, 0, u"noresize"},
    {"contentWindow", M::Content, 0},
    {"contentDocument", M::Content, 1},
    {"readyState", M::State},
    {"width", M::Attr, 0, 0, u"width"},
    {"height", M::Attr, 0, 0, u"height"},
    {"align", M::Attr, 0, 0, u"align"},
};

// cols and rows are text because a frame set's attribute holds a list, such as "20%,80%", which an
// integer could not carry.
constexpr Member kFrameSet[] = {
    {"cols", M::Attr, 0, 0, u"cols"}, {"rows", M::Attr, 0, 0, u"rows"}, {"readyState", M::State}};

// text is the attribute of that name here, not the element's content as in kAnchor and kScript.
// The four margins are integers, while the colours stay text.
constexpr Member kBody[] = {
    {"background", M::Attr, 0, 0, u"background"},
    {"bgColor", M::Attr, 0, 0, u"bgcolor"},
    {"text", M::Attr, 0, 0, u"text"},
    {"link", M::Attr, 0, 0, u"link"},
    {"aLink", M::Attr, 0, 0, u"alink"},
    {"vLink", M::Attr, 0, 0, u"vlink"},
    {"leftMargin", M::AttrNumber, 0, 0, u"leftmargin"},
    {"rightMargin", M::AttrNumber, 0, 0, u"rightmargin"},
    {"topMargin", M::AttrNumber, 0, 0, u"topmargin"},
    {"bottomMargin", M::AttrNumber, 0, 0, u"bottommargin"},
};

constexpr Member kAligned[] = {{"align", M::Attr, 0, 0, u"align"}};

constexpr Member kQuote[] = {{"cite", M::Attr, 0, 0, u"cite"}};

// dateTime differs from its attribute name only in case: the attribute column is written in lower
// case, the script name as scripts spell it.
constexpr Member kMod[] = {{"cite", M::Attr, 0, 0, u"cite"}, {"dateTime", M::Attr, 0, 0, u"datetime"}};

// text uses the innerHTML messages, where the text of an anchor uses the innerText ones and that
// of a title has a pair of its own.
constexpr Member kScript[] = {
    {"text", M::Text, kZephMsgInnerHTML, kZephMsgSetInnerHTML},
    {"src", M::AttrURL, 0, 0, u"src"},
    {"type", M::Attr, 0, 0, u"type"},
    {"charset", M::Attr, 0, 0, u"charset"},
    {"defer", M::AttrFlag, 0, 0, u"defer"},
    {"readyState", M::State},
};

constexpr Member kTitle[] = {{"text", M::Text, kZephMsgTitle, kZephMsgSetTitle}};

// disabled uses the same message pair as the form controls and not the attribute flag messages.
// href reads back absolute, while media, rel and the rest come back as written.
constexpr Member kLink[] = {
    {"href", M::AttrURL, 0, 0, u"href"},
    {"rel", M::Attr, 0, 0, u"rel"},
    {"rev", M::Attr, 0, 0, u"rev"},
    {"type", M::Attr, 0, 0, u"type"},
    {"media", M::Attr, 0, 0, u"media"},
    {"target", M::Attr, 0, 0, u"target"},
    {"charset", M::Attr, 0, 0, u"charset"},
    {"hreflang", M::Attr, 0, 0, u"hreflang"},
    {"disabled", M::Flag, kZephMsgDisabled, kZephMsgSetDisabled},
    {"readyState", M::State},
};

constexpr Member kStyleElement[] = {
    {"media", M::Attr, 0, 0, u"media"},
    {"type", M::Attr, 0, 0, u"type"},
    {"disabled", M::Flag, kZephMsgDisabled, kZephMsgSetDisabled},
};

constexpr Member kHtml[] = {{"version", M::Attr, 0, 0, u"version"}};
constexpr Member kHead[] = {{"profile", M::Attr, 0, 0, u"profile"}};
constexpr Member kBase[] = {{"href", M::AttrURL, 0, 0, u"href"}, {"target", M::Attr, 0, 0, u"target"}};
// An integer here, though width is text in kHR, kTable and kCell.
constexpr Member kPre[] = {{"width", M::AttrNumber, 0, 0, u"width"}};
constexpr Member kBR[] = {{"clear", M::Attr, 0, 0, u"clear"}};
constexpr Member kParam[] = {
    {"type", M::Attr, 0, 0, u"type"},
    {"value", M::Attr, 0, 0, u"value"},
    {"valueType", M::Attr, 0, 0, u"valuetype"},
};

constexpr Member kMeta[] = {
    {"content", M::Attr, 0, 0, u"content"},
    {"httpEquiv", M::Attr, 0, 0, u"http-equiv"},
    {"scheme", M::Attr, 0, 0, u"scheme"},
};

// size is kept as text, so a relative size such as "+1" keeps its sign.
constexpr Member kFont[] = {
    {"color", M::Attr, 0, 0, u"color"}, {"face", M::Attr, 0, 0, u"face"}, {"size", M::Attr, 0, 0, u"size"}};

// One table for five DOM types, so each of those lists has start and type, whether or not its
// markup gives the attribute a meaning.
constexpr Member kList[] = {
    {"compact", M::AttrFlag, 0, 0, u"compact"},
    {"type", M::Attr, 0, 0, u"type"},
    {"start", M::AttrNumber, 0, 0, u"start"},
};

constexpr Member kListItem[] = {{"type", M::Attr, 0, 0, u"type"}, {"value", M::AttrNumber, 0, 0, u"value"}};

// The kind is below kTyped, so this is a plain collection and not a typed one.
constexpr Member kMap[] = {{"areas", M::Collection, 12}};

constexpr Member kHR[] = {
    {"align", M::Attr, 0, 0, u"align"},
    {"size", M::Attr, 0, 0, u"size"},
    {"width", M::Attr, 0, 0, u"width"},
    {"noShade", M::AttrFlag, 0, 0, u"noshade"},
};

// Shared by DOM types 14, 15 and 42, each of which adds a table of its own for the rest. src, data
// and codeBase are addresses; code is left as text.
constexpr Member kEmbedded[] = {
    {"src", M::AttrURL, 0, 0, u"src"},     {"data", M::AttrURL, 0, 0, u"data"},         {"type", M::Attr, 0, 0, u"type"},
    {"width", M::Attr, 0, 0, u"width"}, {"height", M::Attr, 0, 0, u"height"},     {"align", M::Attr, 0, 0, u"align"},
    {"code", M::Attr, 0, 0, u"code"},   {"codeBase", M::AttrURL, 0, 0, u"codebase"},
};

// The object's own attribute members besides the embedded ones, and its form.
constexpr Member kObject[] = {
    {"archive", M::Attr, 0, 0, u"archive"},
    {"border", M::Attr, 0, 0, u"border"},
    {"codeType", M::Attr, 0, 0, u"codetype"},
    {"hspace", M::Attr, 0, 0, u"hspace"},
    {"standby", M::Attr, 0, 0, u"standby"},
    {"useMap", M::Attr, 0, 0, u"usemap"},
    {"vspace", M::Attr, 0, 0, u"vspace"},
    {"declare", M::AttrFlag, 0, 0, u"declare"},
    {"tabIndex", M::AttrNumber, 0, 0, u"tabindex"},
    {"form", M::Node, kZephMsgForm},
};

// The applet's own attribute members besides the embedded ones.
constexpr Member kApplet[] = {
    {"alt", M::Attr, 0, 0, u"alt"},         {"archive", M::Attr, 0, 0, u"archive"},
    {"hspace", M::Attr, 0, 0, u"hspace"},   {"object", M::Attr, 0, 0, u"object"},
    {"vspace", M::Attr, 0, 0, u"vspace"},
};

constexpr Member kEmbed[] = {
    {"palette", M::Attr, 0, 0, u"palette"},
    {"pluginspage", M::Attr, 0, 0, u"pluginspage"},
    {"units", M::Attr, 0, 0, u"units"},
    {"hidden", M::AttrFlag, 0, 0, u"hidden"},
    {"tabIndex", M::AttrNumber, 0, 0, u"tabindex"},
};

// Gives the type text of an input from its DOM type, for PutType to store. 65 gives "password"; 71
// has no case of its own and reaches the default, which gives "text". A new input type needs a
// case here as well as in addElementMembers, or it too will call itself "text".
const char16_t* InputType(int32_t domType) {
    switch (domType) {
        case 61: return u"button";
        case 62: return u"checkbox";
        case 63: return u"file";
        case 64: return u"hidden";
        case 65: return u"password";
        case 66: return u"radio";
        case 67: return u"reset";
        case 70: return u"submit";
        case 74: return u"image";
        default: return u"text";
    }
}

// A new string of a fixed ASCII text (getString of units would take the units over).
ZephValue ASCIIString(Zeph* engine, const char16_t* text) {
    // Each unit is cut to one char, so the text must be plain ASCII; a unit above 127 would not
    // come through as itself. A null text leaves the string empty.
    std::string bytes;
    for (const char16_t* c = text; c && *c; ++c) bytes += char(*c);
    return ZephGlobals::getString(engine, bytes.c_str());
}

// Turns table rows into properties on the wrapper. The first row to claim a name keeps it, so the
// order of calls decides which table wins, and a type stored by PutType beforehand also stands
// against a later "type" row.
void AddMembers(ZephNode& wrapper, std::span<const Member> members) {
    Zeph* engine = wrapper.getEngine();
    // The document id, node ref and DOM type are read once and given to each property.
    // HTMLProperty gets only these and no wrapper pointer, while the methods and lazy objects
    // below are handed the wrapper too.
    const int32_t id = wrapper.getNodeDocumentID();
    const int32_t ref = wrapper.getNodeRef();
    const int32_t type = wrapper.getDOMType();
    for (const Member& member : members) {
        if (wrapper.findProperty(member.name)) continue;  // a class's own member before a common one of the same name
        // Makes a message-backed property. A set id of 0 means there is no setter, and the
        // property then gets kROHidden in place of prDontEnum. A real set message must therefore
        // never have the id 0. member.text goes along in every case and is null for rows that name
        // no attribute.
        auto property = [&](HTMLProperty::Kind kind, int32_t get, int32_t set) {
            wrapper.addProperty(new HTMLProperty(engine, member.name, set ? prDontEnum : kROHidden, kind, id, ref, type,
                                                 get, set, member.text));
        };
        // The attribute kinds ignore the row's get and set and use the general attribute messages,
        // with member.text naming the attribute. Text, Flag and Number pass on the ids of the row.
        switch (member.kind) {
            case M::Attr: property(HTMLProperty::kAttrText, kZephMsgGetAttribute, kZephMsgSetAttribute); break;
            // Sends the same messages as plain attribute text; only the property kind marks the
            // value as an address.
            case M::AttrURL: property(HTMLProperty::kAttrURL, kZephMsgGetAttribute, kZephMsgSetAttribute); break;
            case M::AttrFlag: property(HTMLProperty::kAttrFlag, kZephMsgAttributeFlag, kZephMsgSetAttributeFlag); break;
            case M::AttrNumber:
                property(HTMLProperty::kAttrNumber, kZephMsgAttributeNumber, kZephMsgSetAttributeNumber);
                break;
            case M::Text: property(HTMLProperty::kText, member.get, member.set); break;
            case M::Flag: property(HTMLProperty::kFlag, member.get, member.set); break;
            case M::Number: property(HTMLProperty::kNumber, member.get, member.set); break;
            // The set id is forced to 0, so a node member is read-only even if its row gives a
            // second id.
            case M::Node: property(HTMLProperty::kNode, member.get, 0); break;
            // Here get is the function id and set the arity: {"insertAdjacentHTML", M::Method,
            // kFnInsertAdjacentHTML, 2} makes a method of two arguments. An arity of 0 is an
            // ordinary value and does not mean read-only as it does for the message kinds.
            case M::Method:
                wrapper.addProperty(new HTMLMethodProperty(engine, member.name, prDontEnum, &wrapper, member.get,
                                                           member.set, id, ref, type, false));
                break;
            // The text is stored as a value when the wrapper is filled, with no message behind it.
            // Naming ZephTypeObject in the call goes straight to that class's Put, past any
            // override in ZephNode.
            case M::Fixed:
                wrapper.ZephTypeObject::Put(member.name, ASCIIString(engine, member.text), kROHidden, false);
                break;
            // The wrapper is given a maker function and its arguments, not a finished collection.
            // member.get still has kTyped in it where the row added it, so the maker sees the
            // typed mark.
            case M::Collection:
                wrapper.addProperty(new LazyObjectProperty(engine, member.name, kROHidden, MakeCollection, &wrapper, id,
                                                           ref, type, member.get));
                break;
            case M::Options:
                wrapper.addProperty(
                    new LazyObjectProperty(engine, member.name, kROHidden, MakeOptions, &wrapper, id, ref, type, 0));
                break;
            case M::State: property(HTMLProperty::kReadyState, kZephMsgReadyState, 0); break;
            case M::Content:
                // Both members send kZephMsgFrameContent. Get 0 picks the window kind and any
                // other value the document kind.
                property(member.get == 0 ? HTMLProperty::kWindow : HTMLProperty::kWindowDocument, kZephMsgFrameContent,
                         0);
                break;
        }
    }
}

// Stores the type as a read-only value. It has to run before AddMembers is given a table with a
// "type" row, since AddMembers passes over names that are already there.
void PutType(ZephNode& wrapper, const char16_t* type) {
    wrapper.ZephTypeObject::Put("type", ASCIIString(wrapper.getEngine(), type), kROHidden, false);
}

// The style name table: script names in byte order, each with its CSS name.

}  // namespace ZephHTMLParts

namespace P = ZephHTMLParts;

// Fills an element wrapper: first the tables of its DOM type, then the common one, then the
// members that need a maker or a value of their own. Only the tables check for names already
// present; the members after them are added without a check, so a wrapper should be filled once.
// The compatibility flag for "all" is read at this point, so changing it later leaves wrappers
// already filled as they are.
void ZephHTML::addElementMembers(ZephNode& wrapper) {
    const int32_t type = wrapper.getDOMType();
    switch (type) {
        case 10: P::AddMembers(wrapper, P::kForm); break;
        case 61:
        case 62:
        case 63:
        case 64:
        case 65:
        case 66:
        case 67:
        case 70:
        case 71:
        case 74:
            // The type is stored first, then the tables follow from the general control members to
            // the input's own.
            P::PutType(wrapper, P::InputType(type));
            P::AddMembers(wrapper, P::kControl);
            // Every input answers checked: a script often sets the type of a made input after its
            // wrapper exists, and a check box made so must still take its check mark.
            P::AddMembers(wrapper, P::kCheckable);
            if (type == 65 || type == 71) P::AddMembers(wrapper, P::kTextInput);
            P::AddMembers(wrapper, P::kInputCommon);
            break;
        case 68:
        case 69:
            // 69 gives "select-multiple" and 68 "select-one". The text follows the DOM type, not
            // the multiple attribute.
            P::PutType(wrapper, type == 69 ? u"select-multiple" : u"select-one");
            P::AddMembers(wrapper, P::kSelect);
            P::AddMembers(wrapper, P::kControl);
            break;
        case 72:
            // No PutType here: the table itself holds the fixed type "textarea".
            P::AddMembers(wrapper, P::kTextArea);
            P::AddMembers(wrapper, P::kControl);
            break;
        case 58:
        case 59:
        case 60:
            // 58 gives "submit", 59 "reset" and 60 "button". These types get the control members
            // but none of the input tables, so they have no checked or src.
            P::PutType(wrapper, type == 58 ? u"submit" : type == 59 ? u"reset" : u"button");
            P::AddMembers(wrapper, P::kControl);
            break;
        case 73: P::AddMembers(wrapper, P::kOption); break;
        case 57: P::AddMembers(wrapper, P::kOptGroup); break;
        case 44: P::AddMembers(wrapper, P::kLabel); break;
        case 45:
        case 46:
        case 38: P::AddMembers(wrapper, P::kFormPart); break;
        case 11:
            // Anchors and areas share the address members, so a change to kLinkParts reaches both.
            P::AddMembers(wrapper, P::kAnchor);
            P::AddMembers(wrapper, P::kLinkParts);
            break;
        case 12:
            P::AddMembers(wrapper, P::kArea);
            P::AddMembers(wrapper, P::kLinkParts);
            break;
        case 13: P::AddMembers(wrapper, P::kImage); break;
        case 27: P::AddMembers(wrapper, P::kTable); break;
        case 28: P::AddMembers(wrapper, P::kCaption); break;
        case 29: P::AddMembers(wrapper, P::kColumn); break;
        case 30: P::AddMembers(wrapper, P::kSection); break;
        case 31: P::AddMembers(wrapper, P::kRow); break;
        case 32: P::AddMembers(wrapper, P::kCell); break;
        case 39: P::AddMembers(wrapper, P::kFrameSet); break;
        case 40:
        case 41: P::AddMembers(wrapper, P::kFrame); break;
        case 14:
            P::AddMembers(wrapper, P::kApplet);
            P::AddMembers(wrapper, P::kEmbedded);
            break;
        case 15:
            P::AddMembers(wrapper, P::kEmbedded);
            P::AddMembers(wrapper, P::kEmbed);
            break;
        case 42:
            P::AddMembers(wrapper, P::kEmbedded);
            P::AddMembers(wrapper, P::kObject);
            break;
        case 16: P::AddMembers(wrapper, P::kBody); break;
        case 17: P::AddMembers(wrapper, P::kScript); break;
        case 18:
        case 21:
        case 22: P::AddMembers(wrapper, P::kAligned); break;
        case 20: P::AddMembers(wrapper, P::kHR); break;
        case 26: P::AddMembers(wrapper, P::kTitle); break;
        case 35: P::AddMembers(wrapper, P::kLink); break;
        case 25: P::AddMembers(wrapper, P::kStyleElement); break;
        case 36: P::AddMembers(wrapper, P::kMeta); break;
        case 53:
        case 54: P::AddMembers(wrapper, P::kFont); break;
        case 47:
        case 48:
        case 49:
        case 50:
        case 51: P::AddMembers(wrapper, P::kList); break;
        case 52: P::AddMembers(wrapper, P::kListItem); break;
        case 56: P::AddMembers(wrapper, P::kMap); break;
        case 24: P::AddMembers(wrapper, P::kQuote); break;
        case 55: P::AddMembers(wrapper, P::kMod); break;
        case 33: P::AddMembers(wrapper, P::kHtml); break;
        case 34: P::AddMembers(wrapper, P::kHead); break;
        case 37: P::AddMembers(wrapper, P::kBase); break;
        case 23: P::AddMembers(wrapper, P::kPre); break;
        case 19: P::AddMembers(wrapper, P::kBR); break;
        case 43: P::AddMembers(wrapper, P::kParam); break;
        // A DOM type without a case is no error: its wrapper gets the common members and those
        // added below.
        default: break;
    }
    // Has to come after the switch. If it ran first, a common member would take the name and a
    // class's own row for it would be passed over.
    P::AddMembers(wrapper, P::kCommon);
    Zeph* engine = wrapper.getEngine();
    const int32_t id = wrapper.getNodeDocumentID();
    const int32_t ref = wrapper.getNodeRef();
    // Every element below, for pages of the old object model (a site setting).
    if (engine->compatFlags & 1)
        wrapper.addProperty(new P::LazyObjectProperty(engine, "all", P::kROHidden, P::MakeCollection, &wrapper, id, ref,
                                                      type, kZephCollectionAll));
    // style and currentStyle share one maker, and the last argument tells them apart: 0 for style,
    // 1 for currentStyle.
    wrapper.addProperty(
        new P::LazyObjectProperty(engine, "style", P::kROHidden, P::MakeStyle, &wrapper, id, ref, type, 0));
    wrapper.addProperty(
        new P::LazyObjectProperty(engine, "currentStyle", P::kROHidden, P::MakeStyle, &wrapper, id, ref, type, 1));
    // No element here makes text ranges (the page has no createTextRange): none is a text
    // edit, and none has one above it.
    wrapper.ZephTypeObject::Put("isTextEdit", ZephValue::boolean(false), P::kROHidden, false);
    wrapper.ZephTypeObject::Put("parentTextEdit", ZephGlobals::globalNull, P::kROHidden, false);
    // The document is looked up now and stored as a value, so the member keeps what the engine had
    // when the wrapper was filled. With no document at that time it is null.
    wrapper.ZephTypeObject::Put("document", engine->getDocument() ? engine->getDocument() : ZephGlobals::globalNull,
                                P::kROHidden, false);
}
