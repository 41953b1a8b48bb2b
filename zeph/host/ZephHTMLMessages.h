#pragma once

// The messages of the HTML objects (element members, collections, forms, tables, images,
// style, the HTML document). They carry the DOM block of zeph/host/ZephDOMMessages.h: the
// wrapper fills document id, node reference and DOMType (a collection its scope and kind,
// the document -1); a name goes in text, a written text in text2 (attribute messages) or in
// text (value messages), a written number or flag in offset; the document answers in
// resultText, value, the node triple or code.

#include <cstdint>

enum ZephHTMLMessageID : int32_t {
    // Style (text: the CSS property name; text2: the written value; value: the status).
    kZephMsgStyleGet = 80250,
    // The numeric members of an element's style (offset: 0-5 pixelBottom, pixelLeft,
    // pixelRight, pixelTop, pixelWidth, pixelHeight; 6-11 the same as pos...; number: the
    // value, in or out; value out: 0 answered, else the status).
    kZephMsgStyleNumberGet = 80270,
    kZephMsgStyleNumberSet = 80271,
    kZephMsgComputedStyleNumberGet = 80272,
    kZephMsgStyleSet = 80251,
    // A property of a rule of the page's script style rules (text: the CSS property name;
    // text2: the written value; text3: the rule's selector text; value: the status): a tag's,
    // a class's, an id's, a contextual selector's.
    kZephMsgTagRuleGet = 80252,
    kZephMsgTagRuleSet = 80253,
    kZephMsgClassRuleGet = 80254,
    kZephMsgClassRuleSet = 80255,
    kZephMsgIdRuleGet = 80256,
    kZephMsgIdRuleSet = 80257,
    kZephMsgContextualRuleGet = 80258,
    kZephMsgContextualRuleSet = 80259,
    kZephMsgComputedStyleGet = 80260,

    kZephMsgLastModified = 80301,
    kZephMsgReferrer = 80302,
    kZephMsgTitle = 80303,
    kZephMsgSetTitle = 80304,
    kZephMsgCookie = 80305,
    kZephMsgSetCookie = 80306,

    // Collections (domType: the kind; offset: an index; text: a name).
    kZephMsgCollectionNamed = 80310,
    kZephMsgCollectionItem = 80311,
    kZephMsgCollectionLength = 80312,
    kZephMsgTypedLength = 80417,
    kZephMsgTypedItem = 80418,

    kZephMsgName = 80313,
    kZephMsgSetName = 80469,
    kZephMsgValue = 80315,
    kZephMsgSetValue = 80316,
    kZephMsgFocus = 80317,
    kZephMsgBlur = 80318,
    kZephMsgSelectedIndex = 80319,
    kZephMsgSetSelectedIndex = 80320,
    kZephMsgDefaultSelected = 80321,
    kZephMsgSelected = 80322,
    kZephMsgSetSelected = 80323,
    kZephMsgOptionIndex = 80324,
    kZephMsgOptionText = 80325,
    kZephMsgSetOptionText = 80326,
    kZephMsgSubmit = 80327,
    kZephMsgReset = 80328,
    kZephMsgForm = 80329,
    kZephMsgParentElement = 80330,
    kZephMsgSourceIndex = 80331,  // the element's place among the page's elements (-1 outside it)
    kZephMsgInnerText = 80338,
    kZephMsgSetInnerText = 80339,
    kZephMsgOuterText = 80342,     // the element's text, as innerText
    kZephMsgSetOuterText = 80343,  // the element is replaced by a text
    kZephMsgInsertAdjacentHTML = 80346,
    kZephMsgInsertAdjacentText = 80347,
    kZephMsgDefaultChecked = 80348,
    kZephMsgChecked = 80349,
    kZephMsgSetChecked = 80350,

    // A link's or an image's place on the page (its box's left and top in the document).
    kZephMsgElementX = 80359,
    kZephMsgElementY = 80360,

    // Link address parts (get id, set id = get id + 1).
    kZephMsgLinkHash = 80361,
    kZephMsgLinkHost = 80363,
    kZephMsgLinkHostname = 80365,
    kZephMsgLinkPathname = 80367,
    kZephMsgLinkPort = 80369,
    kZephMsgLinkProtocol = 80371,
    kZephMsgLinkSearch = 80373,

    // Images (80375: a new detached image element for new Image()).
    kZephMsgNewImage = 80375,
    kZephMsgImageComplete = 80377,
    kZephMsgImageSrc = 80378,
    kZephMsgSetImageSrc = 80379,
    kZephMsgImageWidth = 80382,
    kZephMsgSetImageWidth = 80383,
    kZephMsgImageHeight = 80384,
    kZephMsgSetImageHeight = 80385,

    // The document's colours: the body's alink, bgcolor, text, link and vlink attributes.
    kZephMsgActiveLinkColor = 80392,
    kZephMsgBackgroundColor = 80394,
    kZephMsgTextColor = 80396,
    kZephMsgLinkColor = 80398,
    kZephMsgVisitedLinkColor = 80400,

    kZephMsgActiveElement = 80403,  // the control with the keyboard focus (node out)
    kZephMsgOptionsLength = 80404,
    kZephMsgRemoveOption = 80405,
    kZephMsgPutOption = 80406,
    kZephMsgDisabled = 80411,
    kZephMsgSetDisabled = 80412,
    kZephMsgSelectMultiple = 80415,
    kZephMsgClick = 80420,
    kZephMsgSelectText = 80421,

    // Geometry (the layout is brought up to date first).
    kZephMsgClientWidth = 80426,
    kZephMsgClientHeight = 80427,
    kZephMsgClientLeft = 80428,
    kZephMsgClientTop = 80429,
    kZephMsgOffsetWidth = 80430,
    kZephMsgOffsetHeight = 80431,
    kZephMsgOffsetLeft = 80432,
    kZephMsgOffsetTop = 80433,
    kZephMsgOffsetParent = 80434,
    kZephMsgScrollWidth = 80440,
    kZephMsgScrollHeight = 80441,
    kZephMsgScrollLeft = 80442,
    kZephMsgSetScrollLeft = 80443,
    kZephMsgScrollTop = 80444,
    kZephMsgSetScrollTop = 80445,

    // The load state of the document (-1) or of an element's content (value: 0 uninitialized,
    // 1 loading, 2 loaded, 3 interactive, 4 complete; 4 before).
    kZephMsgReadyState = 80461,

    kZephMsgBgColor = 80463,
    kZephMsgSetBgColor = 80464,
    kZephMsgAttributeFlag = 80465,
    kZephMsgSetAttributeFlag = 80466,
    kZephMsgAttributeNumber = 80467,
    kZephMsgSetAttributeNumber = 80468,
    kZephMsgSetDefaultSelected = 80472,
    kZephMsgSetDefaultChecked = 80473,
    kZephMsgDefaultValue = 80474,
    kZephMsgSetDefaultValue = 80475,

    // Tables (offset: the index).
    kZephMsgCellIndex = 80476,
    kZephMsgCaption = 80477,
    kZephMsgTHead = 80478,
    kZephMsgTFoot = 80479,
    kZephMsgRowIndex = 80480,
    kZephMsgSectionRowIndex = 80481,
    kZephMsgInsertCell = 80482,
    kZephMsgDeleteCell = 80483,
    kZephMsgSectionInsertRow = 80484,
    kZephMsgSectionDeleteRow = 80485,
    kZephMsgInsertRow = 80486,
    kZephMsgDeleteRow = 80487,
    kZephMsgCreateTHead = 80488,
    kZephMsgDeleteTHead = 80489,
    kZephMsgCreateTFoot = 80490,
    kZephMsgDeleteTFoot = 80491,
    kZephMsgCreateCaption = 80492,
    kZephMsgDeleteCaption = 80493,

    kZephMsgAddOption = 80494,
    kZephMsgContains = 80497,
    kZephMsgScrollIntoView = 80498,  // offset: align to top
    // The frame or iframe element that shows the document in its parent (node out; none for a
    // top-level page, or a parent of another site).
    kZephMsgFrameElement = 80499,

    // The window a frame element shows (resultWrapper: that window's global object; null
    // without a document in it).
    kZephMsgFrameContent = 80502,
};

// Collection kinds besides the DOMTypes they filter on.
enum ZephCollectionKind : int32_t {
    kZephCollectionAll = 0,           // every element below the scope
    kZephCollectionChildren = 1,      // the scope's child elements
    kZephCollectionBodies = 2,        // typed: a table's bodies
    kZephCollectionLinks = 7,         // anchors and areas with an address
    kZephCollectionAnchors = 8,       // anchors with a name
    kZephCollectionFrames = 9,        // frames and inline frames
    kZephCollectionForm = 10,         // untyped: forms; typed: a form's controls
    kZephCollectionTableRows = 27,    // typed
    kZephCollectionSectionRows = 30,  // typed
    kZephCollectionCells = 31,        // typed
    kZephCollectionOptions = 68,      // typed: a select's options
};

// Style answers (ZephDOMMessage::value).
enum ZephStyleStatus : int32_t {
    kZephStyleDone = 0,
    kZephStyleNoStyle = 1,
    kZephStyleUnknownProperty = 2,
    kZephStyleNoValue = 3,
};
