/*
 * Runs the contextual menu of a page, from the click to the carried-out command. Install hangs
 * Show on the mouse handling. Show sends a click in an editable text field to a small menu of its
 * own and any other click through three steps: Inspect gathers what lies under the pointer into a
 * Target, Build makes the menus and strips what the Target or the settings do not allow, and Obey
 * acts on the choice. The Target holds plain pointers to the document and its nodes, so Show
 * checks that both still exist after the menu closes and before Obey uses them. The two list
 * submenus carry no commands of their own: their item numbers index the Target's lists, so
 * Inspect, Build and Obey must agree on the order.
 */
#include "app/shell/PageContextMenu.h"

#include "app/shell/Speak.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "app/print/PrintCommands.h"
#include "browser/controls/CContextualMenu.h"
#include "browser/controls/ScrapTools.h"
#include "browser/dialogs/Dialog.h"
#include "browser/dialogs/SiteSettingsDialogs.h"
#include "browser/page/BrowserArea.h"
#include "browser/search/INSearchList.h"
#include "document/controller/Document.h"
#include "document/controller/DocumentMouse.h"
#include "document/controller/DocumentServices.h"
#include "document/controller/HistoryDocument.h"
#include "document/layout/LayoutObject.h"
#include "document/tree/Node.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/NodeObject.h"
#include "document/tree/NodeRef.h"
#include "document/tree/TreeDocument.h"
#include "document/tree/forms/FormTextEdit.h"
#include "document/tree/forms/NodeForm.h"
#include "document/tree/forms/NodeFormElement.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "foundation/FileTools.h"
#include "foundation/UnicodeList.h"
#include "foundation/UnicodeText.h"
#include "foundation/cstringtools.h"
#include "foundation/settings/Preferences.h"
#include "media/objects/GlobalImageCache.h"
#include "document/tree/ObjectData.h"
#include "net/url/CURL.h"
#include "platform/files/FSSpec.h"
#include "platform/framework/LCommander.h"
#include "platform/services/FileChooser.h"
#include "platform/text/UTF.h"
#include "platform/toolbox/PString.h"
#include "platform/views/LMenu.h"
#include "platform/views/LPane.h"
#include "foundation/OnlineTools.h"
#include "userdata/listwindows/BookmarkDialogs.h"
#include "userdata/listwindows/FormWindow.h"

namespace PageContextMenu {

namespace {

// Commands of the window and the application the menu sends on.
constexpr CommandT kWindowSaveAs = 6;
constexpr CommandT kWindowBack = 3003;
constexpr CommandT kWindowForward = 3004;
// Goes to the browser area itself, while save, back and forward go to the commander above it;
// WindowCommand makes the split.
constexpr CommandT kAreaFind = 2000;
constexpr CommandT kAppHelp = 9500;

// What the two list submenus hold at most, and how much of an element's text an item shows.
constexpr size_t kMaxHeadings = 501;
// Bounds the whole list of links, whereas the limit for headings comes on top of the three fixed
// entries that Inspect puts first.
constexpr size_t kMaxLinks = 126;
constexpr long kItemTextLength = 48;

// The buffer from GetText belongs to the caller, so it is copied up to its null and then freed. A
// null buffer gives an empty string, which callers replace with something visible: the address for
// a link, a blank for a heading.
std::u16string NodeText(Node* node) {
    UniChar* text = node->GetText(kItemTextLength);
    std::u16string out;
    if (text != nullptr) {
        out.assign(reinterpret_cast<const char16_t*>(text));
        UnicodeText::FreeUniCharString(text);
    }
    // Runs of white space (line ends of the source) read as one space.
    std::u16string tidy;
    // A space is dropped at the start or after another space, so a run leaves one. With two line
    // ends before "Top", three spaces after it and then "news ", the loop gives "Top news " and
    // the trimming below takes the last space.
    for (char16_t c : out) {
        const bool space = c == u' ' || c == u'\n' || c == u'\r' || c == u'\t' || c == 0xA0;
        if (space && (tidy.empty() || tidy.back() == u' ')) continue;
        tidy.push_back(space ? u' ' : c);
    }
    while (!tidy.empty() && tidy.back() == u' ') tidy.pop_back();
    return tidy;
}

// An attribute's value as a URL resolved against the document; empty without one.
std::string URLAttribute(Document& document, Node* node, int16_t id) {
    // The base address comes from the node's own tree; the document's URL stands in when the node
    // has no tree. A missing attribute, a failed read and a null value all come back as the empty
    // string, which callers take as "nothing to offer".
    NodeAttr* attribute = node->GetAttribute(int16_t(id));
    const char* value = nullptr;
    TreeDocument* tree = node->GetDocument();
    const char* base = tree != nullptr ? tree->GetBaseURL() : document.GetURL();
    if (attribute == nullptr || !attribute->GetValue(&value, base, true, nullptr) || value == nullptr) return {};
    return value;
}

// A node without a layout box takes the place of its nearest ancestor that has one. With no box up
// to the root the answer is 0, the top of the document.
SInt32 BoxTop(Node* node) {
    Node* boxed = node;
    while (boxed != nullptr && LayoutObject::Of(boxed) == nullptr) boxed = boxed->GetParent();
    LayoutObject* box = boxed != nullptr ? LayoutObject::Of(boxed) : nullptr;
    return box != nullptr ? box->GetContentTop() + box->GetVerticalOffset(true) : 0;
}

// Headings and links in document order; hidden elements are skipped with what they hold.
void CollectLists(Document& document, Node* node, Target& target) {
    // Walks depth first, so entries come in document order. The tests for non-elements and hidden
    // elements skip the recursion at the bottom too, which is how a hidden element takes its whole
    // subtree with it. A full list stops further additions but not the walk, as the other list may
    // still have room.
    for (Node* child = node->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
        if (!child->IsElement()) continue;
        if (child->IsHidden()) continue;
        const int16_t tag = child->GetTag();
        // The 3 stands for the top, end and separator entries already in the list when Inspect
        // calls this, so the limit counts real headings.
        if (tag >= kTagH1 && tag <= kTagH6 && target.headings.size() < 3 + kMaxHeadings) {
            // Spaces in front show the level: an H1 gets none, an H3 gets two.
            std::u16string text(size_t(tag - kTagH1), u' ');
            text += NodeText(child);
            target.headings.push_back({text, BoxTop(child), child});
        }
        // No "else" here: an element that passed the heading test still goes on to the recursion,
        // so a link inside a heading lands in both lists.
        if ((tag == kTagA || tag == kTagArea) && !child->IsHelperNode() && target.links.size() < kMaxLinks) {
            const char* url = child->GetLinkURL(nullptr, nullptr, nullptr);
            if (url != nullptr && *url != 0) {
                std::u16string text = NodeText(child);
                // A link without text of its own, such as one around a picture, shows its address
                // instead.
                if (text.empty()) text = UTF8ToUTF16(url);
                target.links.emplace_back(text, url);
            }
        }
        CollectLists(document, child, target);
    }
}

// Runs from the last item to the first because each removal moves the items after it up by one;
// going forward would skip the item behind a removed one. Every item with the command goes, not
// just the first.
void RemoveCommand(LMenu& menu, CommandT command) {
    for (SInt16 i = menu.CountItems(); i >= 1; --i)
        if (menu.GetItem(i)->command == command) menu.RemoveItem(i);
}

// Dims or enables in place, so the item stays visible, unlike the removal above.
void SetEnabled(LMenu& menu, CommandT command, bool enabled) {
    for (SInt16 i = 1; i <= menu.CountItems(); ++i)
        if (menu.GetItem(i)->command == command) menu.GetItem(i)->enabled = enabled;
}

// The area is looked up through the top document, so a click in a frame reaches the area of the
// whole page. Null when the view is missing or is not a BrowserArea; callers have to test for it.
BrowserArea* AreaOf(Document& document) {
    Document* top = document.GetTopDocument();
    return dynamic_cast<BrowserArea*>((top != nullptr ? *top : document).GetBrowser());
}

// The outermost document around the click, or the clicked document itself when it has no top
// document. The target's document must not be null; Obey tests that before calling.
Document& PageOf(const Target& target) {
    Document* top = target.document->GetTopDocument();
    return top != nullptr ? *top : *target.document;
}

// Building a std::string from a null pointer is undefined, so null addresses from the document and
// the image cache pass through here first.
std::string Text(const char* text) { return text != nullptr ? text : ""; }

// Opens a URL in a new window or tab by the window's open service: asTab asks for the kind
// the settings do not choose for new windows.
void OpenNew(Document& document, const std::string& url, const std::string& referrer, bool asTab,
             bool background = false) {
    if (url.empty()) return;
    CURL address(url.c_str());
    // The flag says "the other kind than the setting", not "a tab". With tabs set in place of
    // windows, asking for a tab gives false and asking for a window gives true; with the setting
    // off, it is true for a tab and false for a window.
    const bool tabFlag = (Preferences::sTabsInsteadWindows != 0) != asTab;
    GetDocumentServices().OpenBrowserWindow(address, referrer.empty() ? nullptr : referrer.c_str(),
                                            document.GetWebArchive(), true, tabFlag, background);
}

// An empty address leaves the scrap as it was instead of clearing it.
void CopyURL(const std::string& url) {
    if (!url.empty()) (void)ScrapTools::PutURL(url);
}

// Takes the setting by reference to its pointer, because the old string is freed and a new one put
// in its place. strdup allocates with malloc, which matches the free here; a string from new would
// not. An empty address keeps the old page.
void SetPage(char*& setting, const std::string& url) {
    if (url.empty()) return;
    std::free(setting);
    setting = strdup(url.c_str());
    (void)Preferences::Save();
}

// An empty referrer is handed on as null, meaning none, rather than as an empty address.
void Download(const std::string& url, const std::string& referrer) {
    if (!url.empty())
        GetDocumentServices().DownloadURL(url.c_str(), referrer.empty() ? nullptr : referrer.c_str(), false);
}

void Bookmark(Document& document, const std::string& url, const std::u16string& title) {
    if (url.empty()) return;
    // Without a browser area the dialog is still asked for, with a null commander.
    BrowserArea* area = AreaOf(document);
    (void)AddBookmarkWithDialog(url.c_str(), title, nullptr, area != nullptr ? area->GetSuperCommander() : nullptr);
}

// A command of the page's window (back, forward, save, find).
void WindowCommand(Document& document, CommandT command) {
    BrowserArea* area = AreaOf(document);
    if (area == nullptr) return;
    LCommander* window = area->GetSuperCommander();
    // Find is handled by the area, the rest by the commander above it. Both ways end quietly when
    // the receiver is missing.
    if (command == kAreaFind) {
        area->ProcessCommand(command, nullptr);
    } else if (window != nullptr) {
        window->ProcessCommand(command, nullptr);
    }
}

// Looks at the scheme alone; Build uses it to decide whether an address may be offered to the
// validator.
bool IsWebPage(Document& document) {
    const long scheme = document.GetDocumentURL().GetSchemeType();
    return scheme == kURLHTTP || scheme == kURLHTTPS;
}

// The local file a document shows; false for anything else (a web archive's page too).
bool LocalFileOf(Document& document, FSSpec* outFile) {
    // Build passes null for outFile when it just needs the yes or no. The caller's file is written
    // on success alone, so on false it keeps what it held.
    CURL& url = document.GetDocumentURL();
    if (url.GetSchemeType() != kURLFile || document.GetWebArchive() != nullptr) return false;
    FSSpec file;
    if (!url.GetFSSpec(file, false) || file.GetPath().empty()) return false;
    if (outFile != nullptr) *outFile = file;
    return true;
}

// The file is worked out again from the document when the command runs, not carried over from the
// building of the menu; a document that no longer shows a local file does nothing.
void EditorCheck(Document& document, bool syntax) {
    FSSpec file;
    if (!LocalFileOf(document, &file)) return;
    (void)(syntax ? SendCheckSyntax(file) : SendCheckLinks(file));
}

// The image's file name for the save dialog: the last part of its path.
std::string ImageFileName(const std::string& url) {
    // The query and fragment go first, since they may hold slashes of their own.
    // "pics/cat.gif?from=a/b" is cut to "pics/cat.gif" and gives "cat.gif"; "pics/" ends in a
    // slash, leaves nothing and gives "image".
    std::string path = url.substr(0, url.find_first_of("?#"));
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.empty() ? std::string("image") : name;
}

// Saves the picture held by the cache handle; the address serves for the suggested name alone. No
// chooser, no handle, a cancelled dialog or a folder and name that make no file each end it
// without saving.
void SaveImage(void* handle, const std::string& url) {
    FileChooser* chooser = GetFileChooser();
    if (chooser == nullptr || handle == nullptr) return;
    SaveFileRequest request;
    request.suggestedName = ImageFileName(url);
    SaveFileAnswer answer;
    if (!chooser->ChooseFileToSave(request, answer)) return;
    FSSpec file;
    if (MakeFileSpecInFolder(answer.folder, answer.name, file) != noErr) return;
    (void)GlobalImageCache::Save(handle, file);
}

}  // namespace

// Reads the state under the pointer once, so that Build and Obey work from the same findings. The
// result owns its strings, but its document, element, heading nodes and image handles are borrowed
// and hold good just as long as the page does.
Target Inspect(Document& document, Node* node, Point local) {
    Target target;
    target.document = &document;
    target.topLevel = document.GetParentDocument() == nullptr;
    // A click on no node counts as a click on the body, or on the root of a document without a
    // body, so empty space still gets the page's commands.
    if (node == nullptr) node = document.GetBodyNode() != nullptr ? document.GetBodyNode() : document.GetRootNode();
    // Climbs from text and helper nodes to the first real element above. The background, long
    // description and image tests below start from that element.
    Node* element = node;
    while (element != nullptr && (!element->IsElement() || element->IsHelperNode())) element = element->GetParent();
    target.element = element;
    // Without an element the target still names its document and whether it is the top one. Build
    // reads the null element as "no node" and drops the items that need one.
    if (element == nullptr) return target;

    const UniChar* linkTarget = nullptr;
    Point where = local;
    // The link is asked of the clicked node itself, not of the element found above, and the click
    // point goes along as a copy. A null or empty address leaves the target without a link, which
    // removes the link items in Build.
    if (const char* link = node->GetLinkURL(&linkTarget, &where, nullptr); link != nullptr && *link != 0) {
        target.link = link;
        if (linkTarget != nullptr) target.linkTarget = reinterpret_cast<const char16_t*>(linkTarget);
    }
    target.applet = element->GetTag() == kTagApplet;
    if (auto* object = dynamic_cast<NodeObject*>(element);
        object != nullptr && object->GetData() != nullptr && object->GetData()->IsImageData()) {
        target.image = true;
        target.imageHandle = object->GetData()->GetDataID();
        target.imageURL = Text(GlobalImageCache::GetURL(target.imageHandle));
        // The cache's address comes first; the src attribute, resolved against the document, fills
        // in when the cache has none.
        if (target.imageURL.empty()) target.imageURL = URLAttribute(document, element, int16_t(kAttrSrc));
        target.imageMissing = element->IsMissing();
        target.imageExternal = target.imageHandle != nullptr && GlobalImageCache::IsExternal(target.imageHandle);
        // Build reads 1 as running, which offers Stop, and 2 as stopped, which offers Start. Other
        // values offer neither.
        target.animation = short(element->GetAnimationStatus());
        if (const LayoutObject* box = LayoutObject::Of(element)) {
            // This is the size as laid out on the page, not the size stored in the picture. The
            // image rule dialog gets it as its starting values.
            target.imageWidth = box->GetContentWidth();
            target.imageHeight = box->GetContentHeight();
        }
    }
    // The search starts at the element itself and ends at the first background found going up, so
    // the innermost one wins.
    for (Node* up = element; up != nullptr && target.backgroundHandle == nullptr; up = up->GetParent()) {
        if (!up->IsElement()) continue;
        // An object whose own content is missing is passed over; a background that has not
        // come still has an address to open or copy.
        if (auto* object = dynamic_cast<NodeObject*>(up);
            object != nullptr && object->GetData() != nullptr && object->GetData()->IsMissing())
            continue;
        // May stay null, in which case the loop goes on to the parent; a null at the root means no
        // background menu.
        target.backgroundHandle = up->GetBackgroundImage(0);
    }
    if (target.backgroundHandle != nullptr)
        target.backgroundURL = Text(GlobalImageCache::GetURL(target.backgroundHandle));
    // The nearest element with either attribute wins, and on one element longdesc goes before
    // cite. Text inside a quotation with a cite address therefore offers that address as its
    // description.
    for (Node* up = element; up != nullptr && target.longDesc.empty(); up = up->GetParent()) {
        if (!up->IsElement()) continue;
        target.longDesc = URLAttribute(document, up, int16_t(kAttrLongdesc));
        if (target.longDesc.empty()) target.longDesc = URLAttribute(document, up, int16_t(kAttrCite));
    }
    target.onSelection = document.HasSelection() && !document.GetSelection().empty();

    Node* root = document.GetBodyNode() != nullptr ? document.GetBodyNode() : document.GetRootNode();
    if (root != nullptr) {
        SInt32 viewWidth = 0, viewHeight = 0, width = 0, height = 0;
        // Without a view the height stays 0, and the "end" entry below then points at the full
        // document height.
        if (DocumentView* view = document.GetBrowser()) view->GetViewSize(viewWidth, viewHeight);
        document.GetDocumentSize(width, height);
        // Three fixed entries match the three items the headings menu starts with: the top, the
        // end and a separator. The end is the last full view: a height of 2000 in a view of 600
        // gives 1400, and a page shorter than its view gives 0 instead of a negative offset.
        target.headings = {
            {u"", 0, nullptr}, {u"", std::max<SInt32>(0, height - viewHeight), nullptr}, {u"", 0, nullptr}};
        // One walk fills both lists, so either setting is enough to start it; Build then leaves
        // out the menu whose setting is off.
        if (Preferences::sCMOverview != 0 || Preferences::sCMAllLinks != 0) CollectLists(document, root, target);
    }
    return target;
}

// Cleans up after removals, which may leave separators at the ends or side by side. Going
// backwards with a fresh count each time clears a whole run at the end: in "Copy, -, -" the third
// item goes as the last, and then the second has become the last and goes too.
void RemoveDoubleSeparators(LMenu& menu) {
    for (SInt16 i = menu.CountItems(); i >= 1; --i) {
        if (!menu.GetItem(i)->IsSeparator()) continue;
        const bool last = i == menu.CountItems();
        const bool first = i == 1;
        const bool doubled = i > 1 && menu.GetItem(SInt16(i - 1))->IsSeparator();
        if (last || first || doubled) menu.RemoveItem(i);
    }
    // A leading separator may be left by the removals after it.
    while (menu.CountItems() > 0 && menu.GetItem(1)->IsSeparator()) menu.RemoveItem(1);
}

// Each menu starts with its complete set of items, and this function takes away or dims what does
// not apply; just the two list menus get items added. Returns an empty vector when a menu cannot
// be made, and Show then shows nothing.
std::vector<std::unique_ptr<LMenu>> Build(const Target& target) {
    std::vector<std::unique_ptr<LMenu>> menus;
    try {
        // The order here must match the references below, and the main menu must stay first: Show
        // takes menus[0] as the one to pop up and the rest as submenus.
        for (const SInt16 id : {kMainMenu, kPageSubmenu, kFrameSubmenu, kLinkSubmenu, kImageSubmenu, kHeadingsListMenu,
                                kLinksListMenu, kBackgroundSubmenu, kAppletSubmenu})
            menus.push_back(std::make_unique<LMenu>(id));
    } catch (...) {
        return {};  // a menu that cannot be made: no menu
    }
    LMenu& main = *menus[0];
    LMenu& page = *menus[1];
    LMenu& frame = *menus[2];
    LMenu& link = *menus[3];
    LMenu& image = *menus[4];
    LMenu& headings = *menus[5];
    LMenu& links = *menus[6];
    LMenu& background = *menus[7];
    LMenu& applet = *menus[8];

    const bool node = target.element != nullptr;
    const bool hasLink = !target.link.empty();
    const bool open = Preferences::sCMOpen != 0;
    const bool tabs = Preferences::sUseTabs != 0;
    const bool clipboard = Preferences::sCMClipboard != 0;
    const bool download = Preferences::sCMDownload != 0;
    const bool home = Preferences::sCMHomepage != 0;
    const bool hotlist = Preferences::sCMHotlist != 0;
    // Removes an item that is not offered; one that is offered is left as the menu came, enabled
    // or not. It cannot bring back an item removed earlier.
    auto keep = [](LMenu& menu, CommandT command, bool offered) {
        if (!offered) RemoveCommand(menu, command);
    };

    // The main menu.
    keep(main, kBack, Preferences::sCMFwdBack != 0);
    keep(main, kForward, Preferences::sCMFwdBack != 0);
    if (node) {
        BrowserArea* area = AreaOf(*target.document);
        // Back and Forward are dimmed when there is no history to go to, while the setting for
        // them removes them altogether.
        SetEnabled(main, kBack, area != nullptr && area->CountPrevHistory() >= 1);
        SetEnabled(main, kForward, area != nullptr && area->CountNextHistory() >= 1);
    }
    keep(main, kCopy, node && target.onSelection);
    keep(main, kSpeakSelection, node && target.onSelection && Preferences::sCMSpeak != 0 && Speak::SpeechAvailable());
    keep(main, kOpenLinkTab, node && tabs && open && hasLink);
    keep(main, kOpenLinkWindow, node && open && hasLink);
    keep(main, kOpenLinkBackground, node && open && hasLink);
    keep(main, kCopyLink, node && clipboard && hasLink);
    keep(main, kDownloadLink, node && download && hasLink);
    keep(main, kLoadImage, node && target.image && target.imageMissing);
    keep(main, kLongDesc, node && !target.longDesc.empty());
    keep(main, kOpenPageTab, tabs && open && target.topLevel);
    keep(main, kOpenPageWindow, node && open && target.topLevel);
    keep(main, kOpenFrameTab, node && tabs && open && !target.topLevel);
    keep(main, kOpenFrameWindow, node && open && !target.topLevel);
    keep(main, kPageMenu, node && Preferences::sCMPage != 0);
    keep(main, kFrameMenu, node && Preferences::sCMFrame != 0 && !target.topLevel);
    keep(main, kLinkMenu, node && Preferences::sCMLink != 0 && hasLink);
    keep(main, kImageMenu, node && Preferences::sCMImage != 0 && target.image);
    keep(main, kBackgroundMenu, node && Preferences::sCMBGImage != 0 && target.backgroundHandle != nullptr);
    keep(main, kAppletMenu, node && Preferences::sCMJava != 0 && target.applet);
    // The three fixed entries make this list non-empty as soon as the document has a body or root,
    // so a page without headings still offers its top and end.
    keep(main, kHeadingsMenu, node && Preferences::sCMOverview != 0 && !target.headings.empty());
    keep(main, kLinksMenu, node && Preferences::sCMAllLinks != 0 && !target.links.empty());
    keep(main, kLinkManager, node);
    // Ties each holder item to its submenu by command rather than by position, since the removals
    // above have shifted the positions. A holder that was removed gives index 0 and is passed
    // over.
    const std::pair<CommandT, SInt16> holders[] = {{kPageMenu, kPageSubmenu},
                                                   {kFrameMenu, kFrameSubmenu},
                                                   {kLinkMenu, kLinkSubmenu},
                                                   {kImageMenu, kImageSubmenu},
                                                   {kHeadingsMenu, kHeadingsListMenu},
                                                   {kLinksMenu, kLinksListMenu},
                                                   {kBackgroundMenu, kBackgroundSubmenu},
                                                   {kAppletMenu, kAppletSubmenu}};
    for (const auto& [command, submenu] : holders)
        if (SInt16 index = main.IndexFromCommand(command)) main.GetItem(index)->submenuID = submenu;

    // The page and the frame.
    for (LMenu* menu : {&page, &frame}) {
        // Page and frame offer the same choices under different commands, so one loop trims both
        // and Obey can tell which document is meant.
        const bool ofPage = menu == &page;
        keep(*menu, ofPage ? kBookmarkPage : kBookmarkFrame, hotlist);
        keep(*menu, ofPage ? kCopyPageURL : kCopyFrameURL, clipboard);
        keep(*menu, ofPage ? kPageHomePage : kFrameHomePage, home);
        keep(*menu, ofPage ? kPageSearchPage : kFrameSearchPage, home);
        keep(*menu, ofPage ? kOpenPageWindow : kOpenFrameWindow, open);
        keep(*menu, ofPage ? kOpenPageTab : kOpenFrameTab, tabs && open);
        keep(*menu, ofPage ? kReloadPage : kReloadFrame, Preferences::sCMReload != 0);
        keep(*menu, ofPage ? kDownloadPage : kDownloadFrame, download);
    }
    keep(page, kSavePage, Preferences::sCMSave != 0);
    keep(page, kPageSource, Preferences::sCMSource != 0);
    keep(frame, kFrameSource, Preferences::sCMSource != 0);
    keep(page, kFindInPage, Preferences::sCMFind != 0);
    // Nothing prints in kiosk mode.
    keep(page, kPrintPage, Preferences::sCMPrint != 0 && !GetOnlineToolsHost().IsKioskMode());
    keep(frame, kPrintFrame, Preferences::sCMPrint != 0 && !GetOnlineToolsHost().IsKioskMode());
    // Validation sends the address, so only a page on the web, and only to a validator the
    // settings (or the program) name.
    const bool validate = Preferences::sCMCheckSyntax != 0 && !Document::ValidatorAddress(false).empty();
    // The page item tests the outermost document and the frame item the clicked one; they may
    // differ when a page from the web frames something else, or the other way round.
    keep(page, kValidatePage, validate && IsWebPage(PageOf(target)));
    keep(frame, kValidateFrame, validate && IsWebPage(*target.document));
    // The editor's checks need a local file and an editor to hand it to.
    const bool checks = Preferences::sCMCheckSyntax != 0 && Preferences::sErrCheckerBBEdit != 0 &&
                        !Preferences::sEditorPath.GetPath().empty();
    keep(page, kCheckPageLinks, checks && LocalFileOf(PageOf(target), nullptr));
    keep(page, kCheckPageSyntax, checks && LocalFileOf(PageOf(target), nullptr));
    keep(frame, kCheckFrameLinks, checks && LocalFileOf(*target.document, nullptr));
    keep(frame, kCheckFrameSyntax, checks && LocalFileOf(*target.document, nullptr));
    keep(page, kPageScriptRule, Preferences::sCMScript != 0);
    keep(frame, kFrameScriptRule, Preferences::sCMScript != 0);

    // The link.
    keep(link, kOpenLinkTab, tabs && open);
    keep(link, kOpenLinkWindow, open);
    keep(link, kOpenLinkBackground, open);
    keep(link, kBookmarkLink, hotlist);
    keep(link, kCopyLink, clipboard);
    keep(link, kLinkHomePage, home);
    keep(link, kLinkSearchPage, home);
    keep(link, kDownloadLink, download);

    // The image.
    keep(image, kOpenImage, open && target.imageExternal);
    keep(image, kOpenImageTab, tabs && open);
    keep(image, kSaveImage, Preferences::sCMSave != 0 && target.imageExternal);
    keep(image, kOpenImageURL, clipboard);
    keep(image, kDownloadImage, download);
    keep(image, kReloadImage, target.imageExternal);
    keep(image, kLoadImage, target.imageMissing);
    keep(image, kStartAnimation, target.animation == 2);
    keep(image, kStopAnimation, target.animation == 1);
    keep(image, kImageLongDesc, !target.longDesc.empty());
    keep(image, kOpenImageInHelper, target.imageExternal);

    // The background picture.
    keep(background, kOpenBackground, open);
    keep(background, kOpenBackgroundTab, tabs && open);
    keep(background, kSaveBackground, Preferences::sCMSave != 0);
    keep(background, kCopyBackgroundURL, clipboard);

    // The applet: starting or restarting it needs the applet running, and the program runs none.
    SetEnabled(applet, kStartApplet, false);

    // The headings (after the page's top, its end and a separator) and the links.
    for (size_t i = 3; i < target.headings.size(); ++i) {
        SMenuItem item;
        item.text = UTF16ToUTF8(target.headings[i].text);
        // A lone "-" is the menu's sign for a separator and an empty text shows nothing, so both
        // become a blank. The item has to stay, because the ones after it are found by number.
        if (item.text.empty() || item.text == "-") item.text = " ";
        // Adding at the end keeps the item number one above the list index: headings[3] becomes
        // item 4, after the three fixed items.
        headings.InsertItem(item, headings.CountItems());
    }
    // With nothing but the fixed entries, the separator would stand at the end of the menu. Items
    // 1 and 2 keep their numbers.
    if (target.headings.size() <= 3) headings.RemoveItem(3);
    // Item n of this menu is links[n - 1], which is how Obey finds the address, so the menu must
    // start out empty and the order must not change.
    for (const auto& [text, url] : target.links) {
        SMenuItem item;
        item.text = UTF16ToUTF8(text);
        if (item.text.empty() || item.text == "-") item.text = url;
        links.InsertItem(item, links.CountItems());
    }

    // The headings and links menus stay out of this list on purpose of their numbering: a removed
    // item would shift the ones behind it against the Target's lists.
    for (LMenu* menu : {&main, &page, &frame, &image, &background, &link}) RemoveDoubleSeparators(*menu);
    for (size_t i = 1; i < menus.size(); ++i) menus[i]->SetKeepsOwnStatus(true);
    return menus;
}

// Carries out one choice. The two list menus are told apart by menu ID and use the item number;
// everything else goes by command alone, so an item in the main menu and its twin in a submenu run
// the same case.
void Obey(const Target& target, SInt16 menuID, SInt16 item, CommandT command) {
    if (target.document == nullptr) return;
    Document& document = *target.document;
    Document& page = PageOf(target);
    // These are copies, so they stay valid when a command below makes a document load something
    // else. The page's strings come from the outermost document, the others from the clicked one.
    const std::string url = Text(document.GetURL());
    const std::string pageURL = Text(page.GetURL());
    const std::string referrer = Text(document.GetPageURL());

    if (menuID == kLinksListMenu) {
        // Item numbers start at 1, the list at 0; a number outside the list is ignored.
        if (item < 1 || size_t(item) > target.links.size()) return;
        CURL address(target.links[size_t(item - 1)].second.c_str());
        // The global history gets the address without its user info, while the document is opened
        // with the complete one.
        GetDocumentServices().AddToGlobalHistory(Document::StripUserInfo(address).c_str());
        document.Open(address, referrer.empty() ? nullptr : referrer.c_str(), nullptr, document.GetWebArchive(),
                      kOpenDocFromPage);
        return;
    }
    if (menuID == kHeadingsListMenu) {
        // Items: the top, the end, a separator when there are headings, then the headings,
        // as the list holds them.
        const size_t index = size_t(item - 1);
        // Item 0 would wrap to a huge index, which is why the item is tested first. Index 2 is the
        // separator's place and has nothing to scroll to. Item 4 gives index 3, the first heading.
        if (item < 1 || index >= target.headings.size() || index == 2) return;
        if (DocumentView* view = document.GetBrowser()) view->ScrollDocument(document, 0, target.headings[index].top);
        // The top and end entries have no node, so no anchor bar starts for them.
        if (Preferences::sShowAnchors != 0 && target.headings[index].node != nullptr)
            document.StartAnchorBar(target.headings[index].node);
        return;
    }

    switch (command) {
        case kCopy: document.ScrapCopy(); break;
        case kSpeakSelection: (void)Speak::Start(document.GetSelectionText()); break;
        case kPageScriptRule: (void)NewScriptRuleDialog(pageURL, LCommander::GetTopCommander()); break;
        case kFrameScriptRule: (void)NewScriptRuleDialog(url, LCommander::GetTopCommander()); break;
        // The dialog takes 16-bit sizes, so larger ones are held at the limit before the cast:
        // 40000 becomes 32767 instead of turning negative.
        case kImageRule:
            (void)NewImageRuleDialog(url, SInt16(std::clamp<SInt32>(target.imageWidth, 0, 0x7FFF)),
                                     SInt16(std::clamp<SInt32>(target.imageHeight, 0, 0x7FFF)), target.imageURL,
                                     target.link, LCommander::GetTopCommander());
            break;
        case kBack: WindowCommand(document, kWindowBack); break;
        case kForward: WindowCommand(document, kWindowForward); break;

        case kOpenLinkTab: OpenNew(document, target.link, referrer, true); break;
        case kOpenLinkWindow: OpenNew(document, target.link, referrer, false); break;
        // Opens the same kind as the window item does, window or tab by the setting, with just the
        // background flag added.
        case kOpenLinkBackground: OpenNew(document, target.link, referrer, false, true); break;
        case kBookmarkLink: Bookmark(document, target.link, document.GetTitle()); break;
        case kCopyLink: CopyURL(target.link); break;
        case kLinkHomePage: SetPage(Preferences::sHomePage, target.link); break;
        case kLinkSearchPage: SetPage(Preferences::sSearchPage, target.link); break;
        case kDownloadLink: Download(target.link, referrer); break;

        case kBookmarkPage: Bookmark(page, pageURL, page.GetTitle()); break;
        case kCopyPageURL: CopyURL(pageURL); break;
        case kPageHomePage: SetPage(Preferences::sHomePage, pageURL); break;
        case kPageSearchPage: SetPage(Preferences::sSearchPage, pageURL); break;
        case kOpenPageWindow: OpenNew(page, pageURL, pageURL, false); break;
        case kOpenPageTab: OpenNew(page, pageURL, Text(page.GetReferer()), true); break;
        case kReloadPage: page.Reload(false); break;
        case kSavePage: WindowCommand(page, kWindowSaveAs); break;
        case kPageSource: (void)ShowDocumentSource(page, 0, 0); break;
        case kLinkManager: document.OpenLinkManager(); break;
        case kFrameSource: (void)ShowDocumentSource(document, 0, 0); break;
        case kFindInPage: WindowCommand(page, kAreaFind); break;
        case kPrintPage: PrintDocument(page); break;
        case kPrintFrame: PrintDocument(document); break;
        case kDownloadPage: Download(pageURL, referrer); break;
        case kValidatePage: page.CallW3CValidator(); break;
        case kValidateFrame: document.CallW3CValidator(); break;
        case kCheckPageLinks: EditorCheck(page, false); break;
        case kCheckPageSyntax: EditorCheck(page, true); break;
        case kCheckFrameLinks: EditorCheck(document, false); break;
        case kCheckFrameSyntax: EditorCheck(document, true); break;

        case kBookmarkFrame: Bookmark(document, url, document.GetTitle()); break;
        case kCopyFrameURL: CopyURL(url); break;
        case kFrameHomePage: SetPage(Preferences::sHomePage, url); break;
        case kFrameSearchPage: SetPage(Preferences::sSearchPage, url); break;
        case kOpenFrameWindow: OpenNew(document, url, url, false); break;
        case kOpenFrameTab: OpenNew(document, url, Text(document.GetReferer()), true); break;
        case kReloadFrame: document.Reload(false); break;
        case kDownloadFrame: Download(url, url); break;

        case kOpenImage: OpenNew(document, target.imageURL, referrer, false); break;
        case kOpenImageTab: OpenNew(document, target.imageURL, referrer, true); break;
        case kSaveImage: SaveImage(target.imageHandle, target.imageURL); break;
        case kOpenImageInHelper: (void)GlobalImageCache::OpenInHelper(target.imageHandle); break;

        case kOpenBackground: OpenNew(document, target.backgroundURL, referrer, false); break;
        case kOpenBackgroundTab: OpenNew(document, target.backgroundURL, referrer, true); break;
        case kSaveBackground: SaveImage(target.backgroundHandle, target.backgroundURL); break;
        case kCopyBackgroundURL: CopyURL(target.backgroundURL); break;
        case kOpenBackgroundInHelper: (void)GlobalImageCache::OpenInHelper(target.backgroundHandle); break;
        case kOpenImageURL: CopyURL(target.imageURL); break;
        case kDownloadImage: Download(target.imageURL, referrer); break;
        // The four commands from here on act on the node itself and not on the cached image, so
        // they need the element.
        case kReloadImage:
            if (target.element != nullptr) target.element->Reload();
            break;
        case kLoadImage:
            if (target.element != nullptr) target.element->LoadMissing();
            break;
        case kStartAnimation:
            if (target.element != nullptr) target.element->StartAnimation();
            break;
        case kStopAnimation:
            if (target.element != nullptr) target.element->StopAnimation();
            break;
        case kImageLongDesc:
        case kLongDesc: OpenNew(document, target.longDesc, referrer, false); break;
        // A command of 0, left when nothing with a command was chosen, ends here without effect.
        default: break;
    }
}

namespace {

// The form control under a click when it edits text: a text area or a text input (a password
// field's menu would offer its text to the clipboard and the completion).
NodeFormElement* EditField(Node* node) {
    // A null answer, also for a null node, sends Show on to the ordinary page menu. The text field
    // must exist because the menu's commands work on its text.
    auto* control = dynamic_cast<NodeFormElement*>(node);
    if (control == nullptr || control->GetTextField() == nullptr) return nullptr;
    if (control->GetTag() == kTagTextarea) return control;
    return control->GetTag() == kTagInput && control->GetControlType() == NodeFormElement::kTypeText ? control
                                                                                                     : nullptr;
}

std::u16string FieldText(NodeFormElement& field) {
    return field.GetTextField() != nullptr ? field.GetTextField()->GetText() : std::u16string();
}

// The field's id, else its name; empty without either.
std::u16string FieldName(NodeFormElement& field) {
    // The order of the list is the order of preference, and an empty id counts as none, so the
    // name still gets its turn.
    for (const UniChar* name : {field.GetIDAttribute(), field.GetNameAttribute()})
        if (name != nullptr && *name != 0) return std::u16string(reinterpret_cast<const char16_t*>(name));
    return {};
}

// Whether a control of the form is a password field: its text would be kept in the request.
bool HasPasswordField(Node& top, NodeForm& form) {
    // Starts at the document's root and compares each control's form, instead of walking below the
    // form, so a control that belongs to the form but stands elsewhere in the tree is found too.
    // The first pass looks at the top node itself.
    NodeIterator walk(&top, nullptr);
    for (Node* n = &top; n != nullptr; n = walk.GetNext()) {
        auto* control = dynamic_cast<NodeFormElement*>(n);
        if (control != nullptr && control->GetForm() == &form &&
            control->GetControlType() == NodeFormElement::kTypePassword)
            return true;
    }
    return false;
}

// The field's form as a search engine: its submission with the field's piece last and
// empty, so that an engine's query goes after it; named in the form-search dialog. The
// engines are kept in the settings in the clear: a form with a password field is refused.
void AddFormSearch(NodeFormElement& field) {
    constexpr SInt16 kFormSearchAlert = 156;
    NodeForm* form = field.GetForm();
    auto* document = dynamic_cast<Document*>(field.GetDocument());
    Node* root = document != nullptr ? document->GetRootNode() : nullptr;
    CURL request;
    // The order of these tests matters: the password search dereferences the root and the form, so
    // both null tests come first, and the submission is built after the form has passed. Every
    // refusal shows the same alert.
    if (form == nullptr || root == nullptr || HasPasswordField(*root, *form) ||
        !form->GetSubmitData(request, nullptr, -1, -1, &field, false) || request.GetURL() == nullptr) {
        (void)Dialog::Do(kFormSearchAlert);
        return;
    }
    const std::string url = request.GetURL();
    const std::string post = request.GetPostData() != nullptr ? request.GetPostData() : "";
    // The document cannot be null here, as the root tested above came from it. Just the first
    // three letters count, in either case, so "UTF-8" and "utf-16" both pass; a missing charset
    // counts as not Unicode.
    const char* charset = document->GetCharset();
    const bool utf8 = charset != nullptr && strnicmp(charset, "utf", 3) == 0;
    Str255 name{};
    if (Dialog::FormSearch(url.c_str(), post.c_str(), name, utf8, nullptr) != msg_OK) return;
    // The settings are saved when the engine was really added; a cancelled dialog or a refused
    // entry leaves them untouched.
    if (!INSearchList().Add(SearchEngine{std::string(PStringView(name)), url, post})) return;
    (void)Preferences::Save();
}

void ShowEditField(Document& document, NodeFormElement& field, const SMouseDownEvent& event) {
    std::unique_ptr<LMenu> menu = BuildEditField(field);
    if (menu == nullptr) return;
    // Both marks are taken before the menu opens, because afterwards the references may point at
    // something deleted. The check below looks the document up by its ID first and touches the
    // object only when that lookup gives the same address.
    const long documentID = document.GetDocumentID();
    const NodeRef element = NodeRef::For(&field);
    UInt32 kind = 0;
    SInt16 menuID = 0, item = 0;
    const OSStatus status = CContextualMenu::ShowMenu(menu.get(), event.macEvent.where, kind, menuID, item);
    // Kind 1 is a chosen item, as in Show. A failure, a dismissed menu or a choice from another
    // menu does nothing.
    if (status != noErr || kind != 1 || menuID != kEditFieldMenu) return;
    // The page may have gone while the menu was open.
    if (Document::FindDocumentWithID(documentID) != &document || !document.IsAlive() || element.Resolve() != &field)
        return;
    ObeyEditField(field, menu->CommandFromIndex(item));
}

}  // namespace

// Makes the menu of an editable field with each item's state worked out from the field. Null for a
// node that is no form control or when the menu cannot be made, and the caller then shows nothing.
std::unique_ptr<LMenu> BuildEditField(Node& node) {
    auto* field = dynamic_cast<NodeFormElement*>(&node);
    if (field == nullptr) return nullptr;
    std::unique_ptr<LMenu> menu;
    try {
        menu = std::make_unique<LMenu>(kEditFieldMenu);
    } catch (...) {
        return nullptr;
    }
    // Makes the field the target before its command states are asked, so building this menu also
    // moves the focus there.
    LCommander::SwitchTarget(field);
    const bool hasText = !FieldText(*field).empty();
    const bool named = !FieldName(*field).empty();
    for (SInt16 i = 1; i <= menu->CountItems(); ++i) {
        const CommandT command = menu->GetItem(i)->command;
        // Items without a command, such as separators, keep the state they came with.
        if (command == 0) continue;
        bool enabled = false;
        if (command == kAddFormSearch) {
            enabled = field->GetForm() != nullptr;
        } else if (command == kRememberText) {
            enabled = hasText;
        } else if (command == kRememberNamedText) {
            enabled = hasText && named;
        } else {
            bool usesMark = false;
            UInt16 mark = 0;
            Str255 name{};
            // The remaining commands are judged by the field itself, the same object that
            // ObeyEditField later hands them to. "enabled" starts as false, so a command the field
            // does not answer stays dimmed.
            field->FindCommandStatus(command, enabled, usesMark, mark, name);
        }
        menu->GetItem(i)->enabled = enabled;
    }
    menu->SetKeepsOwnStatus(true);
    return menu;
}

// Repeats the conditions that BuildEditField used for dimming, so a call with a disabled command,
// an empty field or a missing name does no harm to the stored lists.
void ObeyEditField(Node& node, CommandT command) {
    auto* field = dynamic_cast<NodeFormElement*>(&node);
    if (field == nullptr || command == 0) return;
    if (command == kAddFormSearch) {
        AddFormSearch(*field);
        return;
    }
    const std::u16string text = FieldText(*field);
    // Points into the string above, which therefore has to stay alive and unchanged until the
    // entries are added.
    const auto* units = reinterpret_cast<const UniChar*>(text.c_str());
    if (command == kRememberText || command == kRememberNamedText) {
        if (text.empty()) return;
        if (command == kRememberText) {
            // A text that is already in the plain list is not stored twice, and nothing is saved.
            if (Preferences::sFormStrings.Contains(units)) return;
            (void)Preferences::sFormStrings.Add(units, long(text.size()));
        } else {
            const std::u16string name = FieldName(*field);
            if (name.empty()) return;
            // A remembered name and text go in as two entries, first the name and then the text,
            // so this order has to be kept. The name is converted to UTF-8 and held as a Pascal
            // string, whose length byte allows at most 255 bytes.
            Str255 pascal{};
            SetPString(pascal, UTF16ToUTF8(name));
            (void)Preferences::sFormGeneralStrings.Add(pascal);
            (void)Preferences::sFormGeneralStrings.Add(units, long(text.size()));
        }
        // The form window is refreshed once the lists have changed; the early returns above skip
        // it because they change nothing.
        CFormWindow::Update();
        (void)Preferences::Save();
        return;
    }
    field->ObeyCommand(command, nullptr);
}

// Handles one contextual click from start to finish. The submenus are lent to the menu bar while
// the menu is open and must be taken back before any return below, or they would stay installed.
void Show(Document& document, Node* node, const SMouseDownEvent& event) {
    if (NodeFormElement* field = EditField(node)) {
        ShowEditField(document, *field, event);
        return;
    }
    const Target target = Inspect(document, node, event.whereLocal);
    std::vector<std::unique_ptr<LMenu>> menus = Build(target);
    if (menus.empty()) return;
    // The submenus are found through the menu bar while the menu shows.
    LMenuBar* bar = LMenuBar::GetCurrentMenuBar();
    std::vector<SInt16> installed;
    if (bar != nullptr) {
        for (size_t i = 1; i < menus.size(); ++i) {
            installed.push_back(menus[i]->GetMenuID());
            // Ownership moves to the bar and the vector's entry becomes null, so the ID is noted
            // first. The main menu at index 0 stays here.
            bar->InstallSubMenu(std::move(menus[i]));
        }
    }
    const long documentID = document.GetDocumentID();
    // The document's ID and this reference outlast the page itself, which the plain pointers in
    // the target do not.
    const NodeRef element = NodeRef::For(target.element);
    UInt32 kind = 0;
    SInt16 menuID = 0, item = 0;
    const OSStatus status = CContextualMenu::ShowMenu(menus[0].get(), event.macEvent.where, kind, menuID, item);
    CommandT command = 0;
    // Runs before the status is looked at, so the submenus leave the bar after a failure too. The
    // command is read here because each menu is destroyed at the end of its pass. Without a bar
    // the list is empty and the loop does not run.
    for (const SInt16 id : installed) {
        std::unique_ptr<LMenu> menu = bar->RemoveSubMenu(id);
        if (menu != nullptr && id == menuID) command = menu->CommandFromIndex(item);
    }
    // The main menu was never in the bar, so its command is read separately.
    if (menuID == kMainMenu) command = menus[0]->CommandFromIndex(item);
    if (status != noErr) return;
    // Kind 3 is the help item, which goes to the application and not the page; it is therefore
    // handled before the check that the page still exists.
    if (kind == 3) {
        if (LCommander* top = LCommander::GetTopCommander()) top->ProcessCommand(kAppHelp, nullptr);
        return;
    }
    // The page may have changed while the menu was open: a choice about what is gone is dropped.
    if (kind != 1 || Document::FindDocumentWithID(documentID) != &document || !document.IsAlive() ||
        element.Resolve() != target.element)
        return;
    Obey(target, menuID, item, command);
}

// Turning it off clears the hook, so that the mouse handling has no menu function to call.
void Install(bool on) { DocumentMouse::sContextMenu = on ? &Show : nullptr; }

}  // namespace PageContextMenu
