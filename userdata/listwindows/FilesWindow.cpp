/*
 * Gathers the files a page uses into six groups and shows them as a two-level list. A collector
 * walks the document, its frames and its style sheets, and describes each new address from the
 * cache or the local disk. Fill empties the list source and adds the groups again; the source then
 * answers the table's questions by a parent pointer and a 1-based index, where a null parent means
 * the group level. Opening a row or obeying a command goes back through the row's address.
 * Registration must run before the window can be created from its view or refreshed by a document.
 */
#include "userdata/listwindows/FilesWindow.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <set>
#include <string_view>

#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowManager.h"
#include "browser/window/WindowTools.h"
#include "document/controller/Document.h"
#include "document/tree/Node.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeIterator.h"
#include "document/style/CSS2Parser.h"
#include "document/style/StyleSheet.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "foundation/OnlineTools.h"
#include "foundation/settings/Preferences.h"
#include "media/objects/GlobalImageCache.h"
#include "media/objects/ImageObject.h"
#include "net/store/GlobalCache.h"
#include "net/url/CURL.h"
#include "net/url/MIMEType.h"
#include "foundation/DateTools.h"
#include "foundation/FileTools.h"
#include "userdata/listwindows/ListSearch.h"
#include "platform/text/UTF.h"
#include "platform/toolbox/Resources.h"
#include "platform/views/URegistrar.h"

namespace {

// In the order of the PageFileRow fields, so column n has its width in entry n - 1. Loading and
// saving share this array, which keeps the two in step.
SInt16* const kFilesWidthSettings[] = {&Preferences::sFileListURLWidth,      &Preferences::sFileListMIMEWidth,
                                       &Preferences::sFileListModWidth,      &Preferences::sFileListSizeWidth,
                                       &Preferences::sFileListResponseWidth, &Preferences::sFileListDimWidth};
// The string list with the group titles; Fill takes them by Kind, counted from 1.
constexpr SInt16 kGroupTitles = 134;
// The values index the collector's groups and seen sets and choose the titles, and Fill treats
// everything up to kScripts as editable. A new or moved kind has to be matched in the title
// strings, the array sizes and that comparison.
enum Kind { kPages, kStyleSheets, kScripts, kImages, kApplets, kPlugins };
// The order in which RemoveFromContextualMenu hands the commands out.
constexpr CommandT kFileCommands[] = {cmd_FilesOpen, cmd_FilesOpenNew, cmd_FilesOpenOther, cmd_FilesOpenInEditor};

// The 8-bit text of an attribute, or (inAsURL) the address it names, resolved against the
// document's base; empty without one.
std::string AttributeText(Node* inElement, int16_t inID, bool inAsURL) {
    NodeAttr* attribute = inElement->GetAttribute(inID);
    const char* text = nullptr;
    // The text is copied into the returned string, so callers hold no pointer into the attribute.
    if (!attribute || !attribute->GetValue(&text, nullptr, inAsURL, nullptr) || !text) return {};
    return text;
}

// A missing or unreadable number counts as 0, which Dimensions turns into an empty text.
long AttributeNumber(Node* inElement, int16_t inID) {
    NodeAttr* attribute = inElement->GetAttribute(inID);
    long value = 0;
    return attribute && attribute->GetValue(value) ? value : 0;
}

std::string Dimensions(long inWidth, long inHeight) {
    // Both sides must be known: 120 and 60 give "120*60", while 120 and 0 give nothing.
    if (inWidth < 1 || inHeight < 1) return {};
    return std::to_string(inWidth) + "*" + std::to_string(inHeight);
}

std::string SizeText(SInt64 inSize) { return std::to_string(inSize) + " Bytes"; }

// What the disk cache (or, for a local file, the file system) knows of a file.
PageFileRow Describe(const std::string& inURL, const std::string& inDimensions) {
    // The row shows the address without credentials, but the lookups below use the full one. Since
    // GetURL returns this field, opening a row also uses the address without credentials.
    PageFileRow row{CURL::WithoutCredentials(inURL), "", "", "", "", inDimensions};
    // A cache entry settles the row: what it doesn't know stays blank, and the file system is not
    // asked as well. A size or response code of 0 counts as unknown.
    if (void* entry = GlobalCache::Find(inURL.c_str(), nullptr)) {
        if (const char* type = GlobalCache::GetContentType(entry)) row[1] = type;
        row[2] = ListDateText(GlobalCache::GetLastModifiedDate(entry));
        if (const SInt64 size = GlobalCache::GetFileSize(entry); size > 0) row[3] = SizeText(size);
        if (const UInt16 code = GlobalCache::GetResponseCode(entry); code != 0) row[4] = std::to_string(code);
        return row;
    }
    // Away from the cache only local files can be described further; another address keeps just
    // its URL and dimensions.
    if (!IsFileURL(inURL)) return row;
    CURL url(inURL.c_str());
    FSSpec file;
    std::error_code error;
    // The error_code overload reports failure without throwing. A folder or a file that is gone
    // ends here with a mostly blank row.
    if (!url.GetFSSpec(file, 0) || !std::filesystem::is_regular_file(file.GetPath(), error)) return row;
    std::string charset;
    if (const char* type = MIMEType::GetType(file, &charset, nullptr)) {
        row[1] = type;
        // For example "text/html;charset=utf-8".
        if (!charset.empty()) row[1] += ";charset=" + charset;
    }
    if (const SInt64 changed = GetModificationDate(file); changed != 0) row[2] = ListDateText(changed);
    const auto size = std::filesystem::file_size(file.GetPath(), error);
    // The size is meaningless when the call failed, so the error decides and not the number. An
    // empty local file therefore shows "0 Bytes", unlike a cache entry of size 0.
    if (!error) row[3] = SizeText(SInt64(size));
    return row;
}

bool EqualsNoCase(std::string_view inA, std::string_view inB) {
    // The lengths are compared first because std::equal reads as many characters of inB as inA
    // has. The casts keep bytes above 127 from reaching tolower as negative values, which it
    // doesn't accept.
    return inA.size() == inB.size() && std::equal(inA.begin(), inA.end(), inB.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

// One collector serves a page and its frames, so the seen sets span the whole recursion and a
// script shared by two frames is listed once. It writes into the caller's groups, which must
// outlive it.
class FileCollector {
public:
    explicit FileCollector(std::array<std::vector<PageFileRow>, 6>& outGroups) : mGroups(outGroups) {}

    void Collect(Document& inDocument) {
        // The page goes in before its frames, so it heads the first group. The frames are
        // collected before this document's own elements, so in the other groups their files come
        // first.
        if (const char* url = inDocument.GetDocumentURL().GetURL()) Put(kPages, url, {});
        for (Document* frame : inDocument.GetChildDocuments())
            if (frame) Collect(*frame);
        Node* root = inDocument.GetRootNode();
        // Without a tree the style sheets are passed over too; the address and the frames are
        // already in.
        if (!root) return;
        const char* page = inDocument.GetDocumentURL().GetURL();
        NodeIterator walk(root, nullptr);
        for (Node* node = walk.GetCurrent(); node; node = walk.GetNext())
            if (node->IsElement()) Element(node, page ? page : "");
        // Sheets of link elements, Link headers and @import; a style element's own text is
        // part of the page.
        for (long n = 1; n <= inDocument.CountPageStyleSheets(); ++n) {
            const StyleSheet* sheet = inDocument.GetPageStyleSheet(n);
            // The address is read from the sheet's parser, so a sheet without one can't be listed.
            if (!sheet || !sheet->GetParser() || (!sheet->GetOwnerParser() && !sheet->GetOwnerNode())) continue;
            if (sheet->GetOwnerNode() && sheet->GetOwnerNode()->GetTag() == kTagStyle) continue;
            const char* url = sheet->GetParser()->GetURL();
            // A sheet carrying the page's own address is not a separate file.
            if (url && (!page || std::strcmp(url, page) != 0)) Put(kStyleSheets, url, {});
        }
    }

private:
    void Element(Node* inNode, const std::string& inPage) {
        switch (inNode->GetTag()) {
            case kTagImg:
            case kTagInput: {
                // Other input types show no picture, so their src is ignored.
                if (inNode->GetTag() == kTagInput && AttributeText(inNode, kAttrType, false) != "image") break;
                const std::string url = AttributeText(inNode, kAttrSrc, true);
                long width = 0, height = 0;
                // A picture's dimensions come from the image held in the global image cache, not
                // from its width and height attributes. If none is found there, both stay 0 and
                // the column is blank.
                if (ImageObject* image =
                        url.empty() ? nullptr : GlobalImageCache::FindURL(url.c_str(), inPage.c_str())) {
                    int32_t w = 0, h = 0;
                    image->GetDimensions(w, h, nullptr);
                    width = w;
                    height = h;
                }
                Put(kImages, url, Dimensions(width, height));
                break;
            }
            // An inline script has no src; its empty address is dropped by Put.
            case kTagScript: Put(kScripts, AttributeText(inNode, kAttrSrc, true), {}); break;
            case kTagApplet:
            case kTagObject:
            case kTagEmbed: {
                // The first address found wins: data, then src, then, for an applet, code. Objects
                // and embeds share the plug-in group, and their dimensions are those the
                // attributes ask for.
                std::string url = AttributeText(inNode, kAttrData, true);
                if (url.empty()) url = AttributeText(inNode, kAttrSrc, true);
                if (url.empty() && inNode->GetTag() == kTagApplet) url = AttributeText(inNode, kAttrCode, true);
                Put(inNode->GetTag() == kTagApplet ? kApplets : kPlugins, url,
                    Dimensions(AttributeNumber(inNode, kAttrWidth), AttributeNumber(inNode, kAttrHeight)));
                break;
            }
            default: break;
        }
    }
    void Put(Kind inKind, const std::string& inURL, const std::string& inDimensions) {
        // The insert comes last so that skipped addresses are not recorded, and its result tells
        // whether the address is new to this kind. The first use wins: an object met at 100*50 and
        // again at 200*100 keeps "100*50". The sets are separate, so one address may still appear
        // in two groups.
        if (inURL.empty() || EqualsNoCase(inURL, "about:blank") || !mSeen[inKind].insert(inURL).second) return;
        mGroups[inKind].push_back(Describe(inURL, inDimensions));
    }

    std::array<std::vector<PageFileRow>, 6>& mGroups;
    std::array<std::set<std::string>, 6> mSeen;
};

}  // namespace

std::array<std::vector<PageFileRow>, 6> CollectPageFiles(Document& inPage) {
    std::array<std::vector<PageFileRow>, 6> groups;
    FileCollector(groups).Collect(inPage);
    return groups;
}

// ---------------------------------------------------------------------------------------
// CFilesListData

CFilesListData::CFilesListData() { LoadColumnSettings(kFilesWidthSettings, Preferences::sFileListHeaderOrder); }

// Column widths and order are written back when the list source goes, which is when the user's
// changes reach the settings.
CFilesListData::~CFilesListData() {
    SaveColumnSettings(kFilesWidthSettings, Preferences::sFileListHeaderOrder);
    (void)Preferences::Save();
}

void CFilesListData::Add(const std::string& inTitle, const std::vector<PageFileRow>& inFiles, bool inEditable) {
    if (mGroups.size() >= kMaxGroups || inTitle.empty() || inFiles.empty()) return;
    // Each group is allocated on its own because its address serves as the row's element in the
    // table; it must not move when mGroups grows.
    auto group = std::make_unique<Group>();
    group->title = inTitle;
    group->files = inFiles;
    group->editable = inEditable;
    mGroups.push_back(std::move(group));
}

// Compares addresses without following inParent, so an element of a group cleared since is not
// read.
CFilesListData::Group* CFilesListData::GroupOf(void* inParent) const {
    for (const auto& group : mGroups)
        if (group.get() == inParent) return group.get();
    return nullptr;
}

const PageFileRow* CFilesListData::File(void* inParent, SInt32 inIndex) const {
    const Group* group = GroupOf(inParent);
    // Index 1 is files[0]. A group row has a null parent, matches no group and gives null, which
    // callers use to tell files from groups.
    return group && inIndex >= 1 && size_t(inIndex) <= group->files.size() ? &group->files[size_t(inIndex - 1)]
                                                                           : nullptr;
}

SInt32 CFilesListData::CountRowsInParent(void* inParent) {
    if (!inParent) return SInt32(mGroups.size());
    const Group* group = GroupOf(inParent);
    return group ? SInt32(group->files.size()) : 0;
}

void CFilesListData::GetData(void* inParent, SInt32 inIndex, SInt16 inPosition, UInt32, std::u16string& outText,
                             bool& outEditable) {
    outEditable = false;
    outText.clear();
    if (!GetColumnVisibility(inPosition)) return;
    if (!inParent) {
        // A group's title stands in the first shown column; its other cells stay empty.
        if (inPosition == 1 && inIndex >= 1 && size_t(inIndex) <= mGroups.size())
            outText = UTF8ToUTF16(mGroups[size_t(inIndex - 1)]->title);
        return;
    }
    const PageFileRow* file = File(inParent, inIndex);
    // The position on screen is translated to the column's own number, since the columns can be
    // reordered. Column 4 reads field 3, the size, wherever it is shown.
    const SInt16 column = GetColumnPosition(inPosition);
    if (file && column >= 1 && column <= 6) outText = UTF8ToUTF16((*file)[size_t(column - 1)]);
}

void CFilesListData::GetDataTextTraits(void* inParent, SInt32 inIndex, SInt16, UInt32, TextStyle& ioStyle) {
    // A file the server refused.
    const PageFileRow* file = File(inParent, inIndex);
    // Only the first character is tested: "403" and "404" are coloured, "500" and a blank answer
    // are not.
    if (file && !(*file)[4].empty() && (*file)[4][0] == '4') ioStyle.color = RGBColor{0xAAAA, 0, 0};
}

// The pointer reaches into the row's string and holds until the groups are cleared. Group rows
// give null.
const char* CFilesListData::GetURL(void* inParent, SInt32 inIndex) {
    const PageFileRow* file = File(inParent, inIndex);
    return file ? (*file)[0].c_str() : nullptr;
}

bool CFilesListData::CanExpand(void* inParent, SInt32) { return inParent == nullptr; }

// The pointer returned here comes back as inParent for the group's files. File rows have no
// element.
void* CFilesListData::GetDataPtr(void* inParent, SInt32 inIndex) {
    if (inParent || inIndex < 1 || size_t(inIndex) > mGroups.size()) return nullptr;
    return mGroups[size_t(inIndex - 1)].get();
}

bool CFilesListData::IsExpanded(void* inParent, SInt32 inIndex) {
    const Group* group = static_cast<Group*>(GetDataPtr(inParent, inIndex));
    return group && group->expanded;
}

// The state lives in the group, so refilling the window, which builds new groups, shows them
// expanded again.
void CFilesListData::Expand(void* inParent, SInt32 inIndex) {
    if (Group* group = static_cast<Group*>(GetDataPtr(inParent, inIndex))) group->expanded = true;
}

void CFilesListData::Collapse(void* inParent, SInt32 inIndex) {
    if (Group* group = static_cast<Group*>(GetDataPtr(inParent, inIndex))) group->expanded = false;
}

void CFilesListData::Open(void* inParent, SInt32 inIndex, const EventRecord& inEvent) {
    const char* url = GetURL(inParent, inIndex);
    if (!url) return;
    bool newWindow = false, background = false, asTab = false;
    // The modifier keys held during the click decide between tab and window, and whether it opens
    // in the background.
    WindowTools::GetDestination(inEvent.modifiers, newWindow, background, asTab);
    BrowserWindow::Open(CURL(url), "", nullptr, true, asTab, background, nullptr, nullptr);
}

// Called repeatedly, giving one command to remove each time and 0 at the end; mRemoved keeps the
// place between calls, so a new menu must start with inFirst. Over a group, or without a
// selection, the answers are 9801, 9802, 9803, 9804, then 0.
CommandT CFilesListData::RemoveFromContextualMenu(bool inContainer, bool inSelection, bool inFirst) {
    if (inFirst) mRemoved = 0;
    // Over a file with a selection every command stays.
    if (!inContainer && inSelection) return 0;
    return mRemoved < SInt16(std::size(kFileCommands)) ? kFileCommands[mRemoved++] : 0;
}

bool CFilesListData::FindCommandStatus(void*, bool inSelection, CommandT inCommand, bool& outEnabled, bool&, UInt16&,
                                       Str255) {
    // The range test relies on the four command numbers being consecutive.
    if (inCommand < cmd_FilesOpen || inCommand > cmd_FilesOpenInEditor) return false;
    outEnabled = inSelection;
    return true;
}

bool CFilesListData::ObeyCommand(void*, const std::vector<ListRowRef>* inSelection, CommandT inCommand, void*) {
    if (!inSelection || inCommand < cmd_FilesOpen || inCommand > cmd_FilesOpenInEditor) return false;
    if (inCommand == cmd_FilesOpenInEditor) {
        for (const ListRowRef& row : *inSelection) {
            const char* url = GetURL(row.parent, row.index);
            FSSpec file;
            // Group rows have no address and are skipped here as well.
            if (!url || !CURL(url).GetFSSpec(file, 0)) continue;  // only local files
            std::error_code error;
            if (!std::filesystem::is_regular_file(file.GetPath(), error)) continue;
            const Group* group = GroupOf(row.parent);
            if (group && group->editable)
                (void)IConfigStartEditor(file, 0, 0);
            else
                (void)IConfigStartHelper(file, true, nullptr);
        }
        // The command counts as handled even when no selected row was a local file.
        return true;
    }
    bool tabs = Preferences::sTabsInsteadWindows != 0;
    if (inCommand == cmd_FilesOpenOther) tabs = !tabs;
    BrowserWindow* window = nullptr;
    bool first = true;
    for (const ListRowRef& row : *inSelection) {
        const char* url = GetURL(row.parent, row.index);
        if (!url) continue;
        bool newPage = true, asTab = tabs;
        // The first file row is special only for cmd_FilesOpen: with tabs off it passes newPage
        // false, with tabs on newPage true and asTab false. Later files pass newPage true and
        // follow the tab setting. Skipped group rows don't use up the first turn.
        if (first) {
            newPage = inCommand != cmd_FilesOpen;
            if (inCommand == cmd_FilesOpen && tabs) {
                newPage = true;
                asTab = false;
            }
        }
        BrowserWindow* opened =
            BrowserWindow::Open(CURL(url), "", nullptr, newPage, asTab, false, first ? nullptr : window, nullptr);
        // Later files are handed the last window that opened; a failed open keeps the earlier one.
        if (opened) window = opened;
        first = false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// CFilesWindow

LPane* CFilesWindow::Create(const ViewData& inData, LView*, LCommander* inCommander) {
    return CreateFromView<CFilesWindow>(inData, inCommander, kFilesWindowKind, kFilesWindowID);
}

void CFilesWindow::FinishCreateSelf() {
    // GetFiles casts the list data back to this class without a check, so no other kind of source
    // may be set.
    SetListData(std::make_unique<CFilesListData>());
    CListWindow::FinishCreateSelf();
}

// Sent while the broadcaster base still exists. The message carries no window pointer, so
// listeners must drop their own.
CFilesWindow::~CFilesWindow() { BroadcastMessage(msg_FilesWindowClosed, nullptr); }

void CFilesWindow::ClearAll() {
    if (CFilesListData* files = GetFiles()) files->RemoveAll();
    // The table is told after the groups are gone, so that it lets go of their row elements.
    if (CListOutlineTable* table = GetTable()) table->UpdateAllListData();
}

void CFilesWindow::Add(const std::string& inTitle, const std::vector<PageFileRow>& inFiles, bool inEditable) {
    if (CFilesListData* files = GetFiles()) files->Add(inTitle, inFiles, inEditable);
    if (CListOutlineTable* table = GetTable()) table->UpdateAllListData();
}

CFilesWindow* CFilesWindow::OpenFor(Document& inPage) {
    // The cast gives null both when no window could be opened and when it is of another class.
    auto* window = dynamic_cast<CFilesWindow*>(CListWindow::Open(kFilesWindowID));
    if (!window) return nullptr;
    window->Fill(inPage);
    return window;
}

void CFilesWindow::RefreshFor(Document& inPage) {
    // Works on open windows only and creates none; the page is matched by address.
    for (LWindow* open : LWindow::GetWindowList())
        if (auto* window = dynamic_cast<CFilesWindow*>(open); window && window->mPage == &inPage) window->Fill(inPage);
}

void CFilesWindow::Fill(Document& inPage) {
    mPage = &inPage;
    ClearAll();
    const std::array<std::vector<PageFileRow>, 6> groups = CollectPageFiles(inPage);
    for (size_t kind = 0; kind < groups.size(); ++kind) {
        std::string title;
        // Kinds start at 0 and strings at 1, so kPages takes string 1. Add drops a kind without
        // files, so no empty group appears.
        GetIndexedString(kGroupTitles, SInt16(kind + 1), title);
        // Pages, style sheets and scripts are texts the HTML editor may open.
        Add(title, groups[kind], kind <= kScripts);
    }
}

void RegisterFilesWindowClasses() {
    URegistrar::RegisterClass("FilW", &CFilesWindow::Create);
    // Through this hook the document code reaches the window when a page has to be listed again.
    Document::sRefreshFilesWindow = &CFilesWindow::RefreshFor;
}
