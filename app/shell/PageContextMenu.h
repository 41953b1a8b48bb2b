#pragma once

// The page's context menu: a Control-click (or the secondary button, or a press held for the
// context delay) on a page shows a menu built fresh for the click from the main menu (136)
// and its submenus: the page (152), the frame (151), the link (150), the image (149), the
// background image (148), the applet (153), the page's headings (147) and its links (146). The settings' context-menu switches choose the
// groups offered; what lies under the click decides which items make sense. The chosen item
// is carried out here: opening in new windows and tabs, copying addresses, bookmarking,
// downloading, saving, reloading, finding, the home and search pages, images.
//
// The page and frame menus make a site-settings script rule for their address, the image
// menu an image rule from the image (the site-settings dialogs); the selection is read aloud.
// The page and frame menus send the page's (or the frame's) address to the validator the
// settings name, when it is on the web and one is named, and hand a local file to the HTML
// editor for its link and syntax checks. The applet's submenu shows over an applet, but its start item is disabled, as the
// program runs no applets. The page and frame menus print the page or the frame as File > Print does.
//
// A click in a text field or a text area shows the edit-field menu (139) instead: undo, cut,
// copy, paste, clear and select all as the field allows them, and remembering the field's text
// for the form completion (for every field, or for fields of its id or name).

#include <memory>
#include <string>
#include <vector>

#include "platform/toolbox/Types.h"

class Document;
class LMenu;
class Node;
struct SMouseDownEvent;

namespace PageContextMenu {

// Commands of the menus.
enum : CommandT {
    kCopy = 13,
    kSpeakSelection = 497,
    kOpenLinkBackground = 432,
    kCopyBackgroundURL = 436,
    kFrameScriptRule = 433,
    kPageScriptRule = 434,
    kOpenImageURL = 437,  // copy the image's address
    kPageMenu = 439,
    kImageMenu = 440,
    kBackgroundMenu = 441,
    kLinkMenu = 442,
    kFrameMenu = 443,
    kHeadingsMenu = 444,
    kLinksMenu = 445,
    kLinkManager = 435,
    kAppletMenu = 446,
    kStartApplet = 438,
    kReloadImage = 448,
    kImageRule = 449,
    kStepAnimation = 450,
    kStartAnimation = 451,
    kStopAnimation = 452,
    kForward = 453,
    kBack = 454,
    kOpenLinkWindow = 456,
    kBookmarkLink = 457,
    kCopyLink = 458,
    kLinkHomePage = 459,
    kLinkSearchPage = 460,
    kDownloadLink = 461,
    kBookmarkPage = 462,
    kCopyPageURL = 463,
    kPageHomePage = 464,
    kPageSearchPage = 465,
    kOpenPageWindow = 466,
    kReloadPage = 467,
    kPageSource = 468,
    kSavePage = 469,
    kPrintPage = 470,
    kFindInPage = 471,
    kLoadImage = 472,
    kOpenImage = 473,
    kImageLongDesc = 474,
    kSaveImage = 475,
    kSaveBackground = 476,
    kOpenImageInHelper = 477,
    kOpenBackgroundInHelper = 478,
    kLongDesc = 479,
    kOpenBackground = 480,
    kBookmarkFrame = 481,
    kCopyFrameURL = 482,
    kFrameHomePage = 483,
    kFrameSearchPage = 484,
    kOpenFrameWindow = 485,
    kReloadFrame = 486,
    kFrameSource = 487,
    kPrintFrame = 489,
    kFindInFrame = 490,
    kDownloadFrame = 492,
    kDownloadPage = 493,
    kDownloadImage = 494,
    kValidatePage = 498,
    kValidateFrame = 499,
    kCheckFrameLinks = 995,
    kCheckFrameSyntax = 996,
    kCheckPageLinks = 997,
    kCheckPageSyntax = 998,
    kOpenFrameTab = 502,
    kOpenPageTab = 503,
    kOpenLinkTab = 504,
    kOpenImageTab = 505,
    kOpenBackgroundTab = 506,
    kAddFormSearch = 473,  // the edit-field menu's own
    kRememberText = 474,
    kRememberNamedText = 507,
};

// Menu ids.
enum : SInt16 {
    kMainMenu = 136,
    kLinksListMenu = 146,
    kHeadingsListMenu = 147,
    kBackgroundSubmenu = 148,
    kImageSubmenu = 149,
    kLinkSubmenu = 150,
    kFrameSubmenu = 151,
    kPageSubmenu = 152,
    kAppletSubmenu = 153,
    kEditFieldMenu = 139,
};

// What lies under a click.
struct Target {
    Document* document = nullptr;  // the document clicked (a frame's, in a frame)
    Node* element = nullptr;       // the node, or its nearest element that the parser did not insert
    std::string link;              // the link under the point; empty: none
    std::u16string linkTarget;
    bool image = false;  // an image element
    bool applet = false;  // an applet element
    std::string imageURL;
    void* imageHandle = nullptr;  // its picture in the image cache; null: none loaded
    bool imageMissing = false;
    bool imageExternal = false;
    SInt32 imageWidth = 0, imageHeight = 0;  // its content box
    short animation = 0;                     // 0 still, 1 running, 2 stopped
    // The background picture of the element or its nearest ancestor that has one.
    void* backgroundHandle = nullptr;
    std::string backgroundURL;
    std::string longDesc;  // longdesc, else cite, of the nearest element that has one
    bool onSelection = false;
    bool topLevel = true;
    // The page's headings and links, as the two list submenus offer them.
    struct Heading {
        std::u16string text;  // indented by level
        SInt32 top = 0;       // document coordinates
        Node* node = nullptr;
    };
    std::vector<Heading> headings;                              // the three fixed items first
    std::vector<std::pair<std::u16string, std::string>> links;  // text, URL
};

// The target of a click at a point of the document's view.
Target Inspect(Document& document, Node* node, Point local);

// The menus for a target: the main menu first, then the submenus it leads to (each item that
// leads to one has its submenu id), trimmed and tidied.
std::vector<std::unique_ptr<LMenu>> Build(const Target& target);

// Carries out a chosen item: its menu and its index there (the two list submenus choose by
// index), or its command.
void Obey(const Target& target, SInt16 menuID, SInt16 item, CommandT command);

// A menu's separators tidied: none first or last, never two together.
void RemoveDoubleSeparators(LMenu& menu);

// The edit-field menu for a text field or text area (the field becomes the target), with
// its items enabled as the field allows; null when it cannot be made.
std::unique_ptr<LMenu> BuildEditField(Node& field);
// Carries out an item of the edit-field menu for the field.
void ObeyEditField(Node& field, CommandT command);

// Shows the menu for a click and carries out the choice (what the page's mouse calls).
void Show(Document& document, Node* node, const SMouseDownEvent& event);

// Installs the menu as the page's context menu (off: pages show none).
void Install(bool on);

}  // namespace PageContextMenu
