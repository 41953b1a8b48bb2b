#include "userdata/listwindows/BookmarkDialogs.h"

#include <string>

#include "browser/window/WindowManager.h"
#include "browser/window/WindowTools.h"
#include "document/controller/HistoryDocument.h"
#include "platform/text/UTF.h"
#include "platform/views/LControl.h"
#include "platform/views/LDialogBox.h"
#include "platform/views/LEditField.h"
#include "platform/views/LWindow.h"
#include "userdata/bookmarks/GlobalHotlist.h"
#include "userdata/listwindows/CListOutlineTable.h"
#include "userdata/listwindows/HotlistWindow.h"

namespace {

constexpr UInt8 kAddBookmarkKind = 199;
constexpr PaneIDT kURLField = 7, kTitleField = 8, kCommentField = 9, kFolderTable = 52;
constexpr MessageT msg_TopLevel = 54;

LEditField* Field(LWindow* inWindow, PaneIDT inID) {
    return dynamic_cast<LEditField*>(inWindow->FindPaneByID(inID));
}

}  // namespace

MessageT AddBookmarkWithDialog(const char* inURL, std::u16string_view inTitle, std::unique_ptr<HistoryDocument> inPage,
                               LCommander* inSuper) {
    if (!inURL || !*inURL) return msg_Cancel;
    LWindow* window = WindowTools::Open(kAddBookmarkDialogID, inSuper);
    if (!window) return msg_Cancel;
    SInt16 left = 0, top = 0, width = 0, height = 0;
    WindowManager::GetSize(kAddBookmarkKind, left, top, width, height);
    WindowTools::ResizeForScreen(window, left, top, width, height);
    const std::string givenURL = inURL;
    if (LEditField* url = Field(window, kURLField)) url->SetText(UTF8ToUTF16(givenURL));
    if (LEditField* title = Field(window, kTitleField)) title->SetText(inTitle.substr(0, std::min<size_t>(inTitle.size(), 255)));
    if (LEditField* comment = Field(window, kCommentField)) comment->SetText(u"");
    CAddHotlistListData folders;
    auto* table = dynamic_cast<CListOutlineTable*>(window->FindPaneByID(kFolderTable));
    if (table) table->SetListData(&folders);

    auto handler = WindowTools::StartDialog(window, inSuper);
    if (LEditField* title = Field(window, kTitleField)) {
        LCommander::SwitchTarget(title);
        title->SelectAll();
    }
    MessageT message = msg_Nothing;
    while (message != msg_OK && message != msg_Cancel) {
        message = WindowTools::DoDialog(*handler);
        if (message == msg_TopLevel && table) table->UnselectAllCells();
    }
    WindowTools::GetWindSize(window, left, top, width, height);
    WindowManager::SetSize(kAddBookmarkKind, left, top, width, height);
    if (message == msg_OK) {
        // A URL longer than the field holds survives when the field was not touched.
        std::string url = Field(window, kURLField) ? UTF16ToUTF8(Field(window, kURLField)->GetText()) : givenURL;
        if (givenURL.size() > url.size() && givenURL.compare(0, url.size(), url) == 0) url = givenURL;
        const std::u16string title = Field(window, kTitleField) ? Field(window, kTitleField)->GetText() : std::u16string(inTitle);
        const std::u16string comment = Field(window, kCommentField) ? Field(window, kCommentField)->GetText() : u"";
        HotlistEntry* folder = nullptr;
        if (table) {
            const std::vector<ListRowRef> rows = table->GetSelectedRows();
            if (!rows.empty()) folder = static_cast<HotlistEntry*>(folders.GetDataPtr(rows.front().parent, rows.front().index));
        }
        if (HotlistEntry* made = GlobalHotlist::Add(folder, -1, url.c_str(), title, std::move(inPage), true)) {
            if (!comment.empty()) GlobalHotlist::SetComment(made, comment);
        }
        GlobalHotlist::RefreshWindow();
    }
    if (table) table->SetListData(nullptr);
    WindowTools::EndDialog(std::move(handler));
    return message;
}
