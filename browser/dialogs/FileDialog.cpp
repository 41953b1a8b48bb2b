/*
 * Runs a modal file browser built from framework panes, for opening files, saving under a name or
 * choosing a folder. The public calls fill a request and pass it to FileDialog::Run, which creates
 * a session for one dialog and remembers the folder it ended in. The session lists a folder as
 * sorted entries with one table row per entry, and rows refer to entries by index, so the two are
 * rebuilt together. Rows and table report double clicks, selection and scrolling to the session,
 * whose loop turns messages and pending double clicks into a new folder or a finished answer.
 */
#include "browser/dialogs/FileDialog.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>

#include "platform/files/Files.h"
#include "platform/framework/LApplication.h"
#include "platform/framework/LListener.h"
#include "platform/text/UTF.h"
#include "platform/toolbox/DebugOutput.h"
#include "platform/views/LCaption.h"
#include "platform/views/LDialogBox.h"
#include "platform/views/LEditField.h"
#include "platform/views/LOutlineTable.h"
#include "platform/views/LStdControl.h"
#include "platform/views/ScrollbarControl.h"
#include "platform/views/UScreens.h"

namespace {

constexpr SInt32 kDialogWidth = 480;
constexpr SInt32 kDialogHeight = 400;
constexpr SInt32 kListTop = 94;
constexpr SInt32 kListBottom = 300;
// The list is 300 - 94 = 206 pixels high, which shows 11 full rows of 18 and part of a twelfth.
constexpr SInt32 kRowHeight = 18;
constexpr SInt32 kBarWidth = 16;
constexpr MessageT msg_FileDialogUp = 1801;
constexpr MessageT msg_FileDialogScroll = 1802;
constexpr MessageT msg_FileDialogFormat = 1803;  // +0, +1, +2

const char* const kFormatNames[3] = {"Page source", "Plain text", "Web archive"};

// The name is kept bare, without the slash that FileRow adds to a folder for display, so it can be
// passed to MakeChild.
struct Entry {
    std::string name;
    bool folder = false;
};

// A HOME that is unset or not an absolute path gives the root folder, so callers get a full path
// in each case.
std::string HomeFolderPath() {
    const char* home = std::getenv("HOME");
    return home && *home == '/' ? std::string(home) : std::string("/");
}

bool IsFolder(const FSSpec& inSpec) { return FSpExists(inSpec) && FSpIsFolder(inSpec); }

class FileDialogSession;

// Holds an index into the session's entries, not the entry itself. The index is good only until
// the next ShowFolder, which deletes the rows and builds new ones.
class FileRow : public LOutlineItem {
public:
    FileRow(FileDialogSession& inSession, size_t inIndex, const Entry& inEntry)
        : mSession(inSession),
          mIndex(inIndex),
          mText(UTF8ToUTF16(inEntry.folder ? inEntry.name + "/" : inEntry.name)) {}
    size_t GetIndex() const { return mIndex; }
    void DoubleClick(const STableCell&, const SMouseDownEvent&, const SOutlineDrawContents&, bool) override;

protected:
    void GetDrawContentsSelf(const STableCell&, SOutlineDrawContents& ioContents) override {
        ioContents.outTextString = mText;
        ioContents.outShowSelection = true;
    }

private:
    FileDialogSession& mSession;
    size_t mIndex;
    std::u16string mText;
};

// A one-column list that passes its scrolling and selection changes on to the session, which keeps
// the scroll bar and the name field in step.
class FileListTable : public LOutlineTable {
public:
    FileListTable(FileDialogSession& inSession, const Rect& inFrame, LView* inSuper, bool inMultiple)
        : LOutlineTable(FileDialog::kListID, inFrame, inSuper), mSession(inSession), mMultiple(inMultiple) {
        InsertCols(1, 0, inFrame.right - inFrame.left);
        SetDefaultRowHeight(kRowHeight);
    }
    // Overridden so that scrolling that comes through here from the table's side also moves the
    // scroll bar.
    void ScrollImageTo(SInt32 inLeft, SInt32 inTop, ERedraw inRefresh) override;

protected:
    void SelectionChanged() override;
    void ClickCell(const STableCell& inCell, const SMouseDownEvent& inMouseDown) override {
        // One row at a time unless the dialog takes several files.
        if (!mMultiple) UnselectAllCells();
        LOutlineTable::ClickCell(inCell, inMouseDown);
    }

private:
    FileDialogSession& mSession;
    bool mMultiple;
};

// One dialog while it runs: its panes, the folder shown and what the user asked for.
class FileDialogSession : public LListener {
public:
    // Build has to come first, because ShowFolder fills the list, scroll bar and caption it
    // creates.
    FileDialogSession(const FileDialog::Request& inRequest, const FSSpec& inFolder) : mRequest(inRequest) {
        Build();
        ShowFolder(inFolder);
    }

    // The modal loop; true with the answer when the user confirmed.
    bool Run(FileDialog::Answer& outAnswer) {
        StDialogHandler handler(mDialog);
        LCommander::SwitchTarget(mNameField);
        mNameField->SelectAll();
        // Each pass handles one message and then a waiting double click. Accept and OpenEntry
        // return true only when the answer is complete; false keeps the dialog open.
        for (;;) {
            const MessageT message = handler.DoDialog();
            if (message == msg_Cancel) return false;
            bool done = false;
            if (message == msg_OK)
                done = Accept();
            else if (message == msg_FileDialogUp)
                ShowFolder(mFolder.GetParent());
            else if (message >= msg_FileDialogFormat && message < msg_FileDialogFormat + 3)
                ReadFormat();
            // A double click is looked at after the message, and only if that message did not
            // already finish the dialog.
            if (!done && mPendingRow) {
                const size_t row = *mPendingRow;
                // Reset before the row is opened, so that one double click is not acted on again
                // in the next pass.
                mPendingRow.reset();
                done = OpenEntry(row);
            }
            if (done) {
                // Read once more on the way out, so the answer follows the buttons as they stand
                // and not the last format message.
                if (mRequest.offerFormats) ReadFormat();
                outAnswer = mAnswer;
                return true;
            }
        }
    }

    // Touches no pane, so it can still be called after Run has returned and its handler is gone.
    const FSSpec& GetFolder() const { return mFolder; }

    // The scroll bar's message carries a pointer to its new value, which is used as the list's top
    // position.
    void ListenToMessage(MessageT inMessage, void* ioParam) override {
        if (inMessage == msg_FileDialogScroll && ioParam)
            mList->ScrollImageTo(0, *static_cast<SInt32*>(ioParam), ERedraw::Yes);
    }

    // A double click: handled in the loop, not inside the table's click handling, because
    // opening a folder deletes the rows.
    void RequestOpen(size_t inIndex) { mPendingRow = inIndex; }

    void ListScrolled() {
        SPoint32 position;
        mList->GetScrollPosition(position);
        // The comparison stops an echo: the bar scrolls the list, the list calls back here, and
        // the equal values end the round.
        if (mScrollBar->GetValue() != position.v) mScrollBar->SetValue(position.v);
    }

    // Saving: a chosen file's name becomes the name to save under.
    void ListSelectionChanged() {
        if (mRequest.mode != FileDialog::EMode::Save) return;
        const STableCell cell = mList->GetFirstSelectedCell();
        auto* row = cell.IsNullCell() ? nullptr : dynamic_cast<FileRow*>(mList->FindItemForRow(cell.row));
        // Folders, an empty selection and an index beyond the entries leave the typed name alone.
        if (!row || row->GetIndex() >= mEntries.size() || mEntries[row->GetIndex()].folder) return;
        mNameField->SetDescriptor(mEntries[row->GetIndex()].name);
    }

private:
    void Build() {
        const Rect screen = UScreens::GetAvailableBounds(0);
        const SInt32 left = (screen.left + screen.right - kDialogWidth) / 2;
        // A third of the spare height goes above the dialog: a screen 1000 high leaves 600, so it
        // starts 200 down. On a screen lower than the dialog the offset is 0, which keeps the top
        // edge in view.
        const SInt32 top = screen.top + std::max<SInt32>(0, (screen.bottom - screen.top - kDialogHeight) / 3);
        std::string title = mRequest.title;
        if (title.empty())
            title = mRequest.mode == FileDialog::EMode::Save   ? "Save"
                    : mRequest.mode == FileDialog::EMode::Open ? "Open"
                                                               : "Choose a Folder";
        mDialog = new LDialogBox(Rect{top, left, top + kDialogHeight, left + kDialogWidth}, title,
                                 windAttr_Modal | windAttr_CloseBox);
        mDialog->SetPaneID(FileDialog::kWindowID);
        new LCaption(FileDialog::kMessageID, Rect{10, 14, 28, kDialogWidth - 14}, mDialog, mRequest.message);
        new LCaption(0, Rect{39, 14, 57, 64}, mDialog, mRequest.mode == FileDialog::EMode::Save ? "Name:" : "Go to:");
        mNameField = new LEditField(FileDialog::kNameFieldID, Rect{36, 66, 58, kDialogWidth - 14}, mDialog,
                                    mRequest.name, 0, true, mDialog);
        new LPushButton(FileDialog::kUpButtonID, Rect{66, 14, 88, 94}, mDialog, msg_FileDialogUp, "Up");
        mFolderCaption = new LCaption(FileDialog::kFolderID, Rect{69, 104, 87, kDialogWidth - 14}, mDialog, "");
        // 480 - 14 - 16 = 450: the list ends where the bar begins, and the bar ends at the right
        // margin.
        const SInt32 barLeft = kDialogWidth - 14 - kBarWidth;
        mList = new FileListTable(*this, Rect{kListTop, 14, kListBottom, barLeft}, mDialog, mRequest.allowMultiple);
        // Starts with an empty range; ShowFolder sets the maximum and the view size once it knows
        // how many rows there are.
        mScrollBar =
            new ScrollbarControl(FileDialog::kScrollBarID, Rect{kListTop, barLeft, kListBottom, kDialogWidth - 14},
                                 mDialog, msg_FileDialogScroll, 0, 0, 0, 0);
        mScrollBar->AddListener(this);
        if (mRequest.offerFormats) {
            // A format above 2 has no button and falls back to 0. Setting it here also gives
            // ReadFormat a value to keep if it finds no button on.
            mAnswer.format = mRequest.format < 3 ? mRequest.format : 0;
            for (SInt32 i = 0; i < 3; ++i) {
                // Buttons 146 wide at steps of 150 cover 14 to 160, 164 to 310 and 314 to 460.
                auto* button = new LRadioButton(FileDialog::kFormatButtonID + PaneIDT(i),
                                                Rect{312, 14 + 150 * i, 330, 14 + 150 * i + 146}, mDialog,
                                                msg_FileDialogFormat + MessageT(i), kFormatNames[i], 1);
                if (i == mAnswer.format) button->SetValue(1);
            }
        }
        std::string action = mRequest.actionButton;
        if (action.empty())
            action = mRequest.mode == FileDialog::EMode::Save   ? "Save"
                     : mRequest.mode == FileDialog::EMode::Open ? "Open"
                                                                : "Choose";
        const SInt32 buttonsTop = kDialogHeight - 36;
        new LPushButton(FileDialog::kCancelButtonID,
                        Rect{buttonsTop, kDialogWidth - 194, buttonsTop + 22, kDialogWidth - 104}, mDialog, msg_Cancel,
                        "Cancel");
        auto* ok = new LPushButton(FileDialog::kOKButtonID,
                                   Rect{buttonsTop, kDialogWidth - 94, buttonsTop + 22, kDialogWidth - 14}, mDialog,
                                   msg_OK, action);
        ok->SetDefaultButton(true);
        mDialog->SetDefaultButton(FileDialog::kOKButtonID);
        mDialog->SetCancelButton(FileDialog::kCancelButtonID);
        // Typing starts in the name field, so the list's key handling is attached there for keys
        // to reach the list without a change of focus. The list must exist by this point.
        mNameField->LCommander::AddAttachment(new LTableKeyAttachment(mList));
    }

    // The button switched on (turning one on turns the others off, and the last message
    // heard may be theirs).
    void ReadFormat() {
        for (SInt32 i = 0; i < 3; ++i)
            if (auto* button =
                    dynamic_cast<LRadioButton*>(mDialog->FindPaneByID(FileDialog::kFormatButtonID + PaneIDT(i))))
                if (button->GetValue() != 0) mAnswer.format = UInt8(i);
    }

    // Lists a folder; one that cannot be read keeps the folder shown (with a beep).
    bool ShowFolder(const FSSpec& inFolder) {
        std::vector<std::string> names;
        if (FSpGetFolderItems(inFolder, names) != noErr) {
            // On the first call there is no folder to fall back on, so an unreadable one is still
            // taken and shown as an empty list.
            if (!mFolder.IsEmpty()) {
                SysBeep(1);
                return false;
            }
        }
        mFolder = inFolder;
        // Rows are removed before the entries their indices refer to.
        mList->RemoveAllItems(ERedraw::No);
        mEntries.clear();
        for (const std::string& name : names) {
            if (name.empty() || name[0] == '.') continue;  // hidden, as in other programs' dialogs
            mEntries.push_back(Entry{name, IsFolder(inFolder.MakeChild(name))});
        }
        // Folders come first, then names without regard to case: files "beta" and "Alpha" and a
        // folder "zoo" are listed as zoo, Alpha, beta.
        std::sort(mEntries.begin(), mEntries.end(), [](const Entry& a, const Entry& b) {
            if (a.folder != b.folder) return a.folder;
            return std::lexicographical_compare(
                a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                [](char x, char y) { return std::tolower(UInt8(x)) < std::tolower(UInt8(y)); });
        });
        LOutlineItem* last = nullptr;
        // Rows are made after sorting so that index and position agree, and each is inserted after
        // the one before to keep that order.
        for (size_t i = 0; i < mEntries.size(); ++i) {
            auto* row = new FileRow(*this, i, mEntries[i]);
            mList->InsertItem(row, nullptr, last, ERedraw::No, false);
            last = row;
        }
        mList->AdjustImageSize(ERedraw::No);
        mList->ScrollImageTo(0, 0, ERedraw::No);
        SDimension32 image, frame;
        mList->GetImageSize(image);
        mList->GetFrameSize(frame);
        // The furthest scroll position is the part that does not fit: 30 rows make 540, less 206
        // leaves 334. Five rows make 90, and the lower bound turns the negative difference into 0.
        // The image size must have been adjusted before.
        mScrollBar->SetMaxValue(std::max<SInt32>(0, image.height - frame.height));
        mScrollBar->SetViewSize(frame.height);
        mScrollBar->SetValue(0);
        mList->Refresh();
        mFolderCaption->SetDescriptor(mFolder.GetPath());
        return true;
    }

    // The field's text as a place: a full path, a path from the home folder, or a name in
    // the folder shown.
    FSSpec Resolve(const std::string& inText) const {
        if (inText[0] == '/') return FSSpec(inText);
        if (inText == "~" || inText.rfind("~/", 0) == 0) return FSSpec(HomeFolderPath() + inText.substr(1));
        return mFolder.MakeChild(inText);
    }

    // Return, Enter or the action button.
    bool Accept() {
        const std::string text = mNameField->GetDescriptor();
        if (text.empty()) return AcceptSelection();
        const FSSpec target = Resolve(text);
        if (IsFolder(target)) {
            // When a folder is asked for, typing its path answers with it, but a slash at the end
            // opens it for browsing instead.
            if (mRequest.mode == FileDialog::EMode::Folder && text.back() != '/') return Answer({target});
            // A folder is opened; a save keeps the name it had before the path was typed.
            if (ShowFolder(target))
                mNameField->SetDescriptor(mRequest.mode == FileDialog::EMode::Save ? mLastName : "");
            mNameField->SelectAll();
            return false;
        }
        if (mRequest.mode == FileDialog::EMode::Save) {
            const FSSpec folder = target.GetParent();
            const std::string name = target.GetName();
            // The file itself need not exist, but its folder must. "/tmp/page.html" is split into
            // folder "/tmp" and name "page.html"; text ending in a slash is refused, as it names a
            // folder that was not found.
            if (!name.empty() && text.back() != '/' && IsFolder(folder)) {
                mAnswer.files = {folder};
                mAnswer.name = name;
                return true;
            }
        } else if (mRequest.mode == FileDialog::EMode::Open && FSpExists(target)) {
            return Answer({target});
        }
        // Reached by, among others, a missing file when opening, or a plain file's name when a
        // folder is asked for. The text is kept and selected for correction.
        SysBeep(1);
        mNameField->SelectAll();
        return false;
    }

    // Used when the name field is empty. A selected folder outside folder mode ends the loop at
    // once by being opened, and files gathered before it are dropped.
    bool AcceptSelection() {
        std::vector<FSSpec> chosen;
        for (STableCell cell; mList->GetNextSelectedCell(cell);) {
            auto* row = dynamic_cast<FileRow*>(mList->FindItemForRow(cell.row));
            if (!row || row->GetIndex() >= mEntries.size()) continue;
            const Entry& entry = mEntries[row->GetIndex()];
            // One selected folder is opened, unless a folder is what is asked for.
            if (entry.folder && mRequest.mode != FileDialog::EMode::Folder) return OpenEntry(row->GetIndex());
            chosen.push_back(mFolder.MakeChild(entry.name));
        }
        // With no row selected, the folder being shown is itself the choice.
        if (mRequest.mode == FileDialog::EMode::Folder)
            return Answer(chosen.empty() ? std::vector<FSSpec>{mFolder} : chosen);
        if (mRequest.mode == FileDialog::EMode::Open && !chosen.empty()) return Answer(std::move(chosen));
        SysBeep(1);
        return false;
    }

    // A double-clicked or chosen row: a folder is shown, a file is the answer (open) or the
    // name to save under.
    bool OpenEntry(size_t inIndex) {
        // The index may come from a double click stored earlier, so it is checked against the
        // entries as they are now.
        if (inIndex >= mEntries.size()) return false;
        // Copied on purpose: ShowFolder clears mEntries, and a reference into it would be left
        // dangling.
        const Entry entry = mEntries[inIndex];
        const FSSpec spec = mFolder.MakeChild(entry.name);
        if (entry.folder) {
            ShowFolder(spec);
            // Text left in the field would be taken by Accept ahead of the selection in the new
            // folder. A save keeps it, since there it is the name to save under.
            if (mRequest.mode != FileDialog::EMode::Save) mNameField->SetDescriptor("");
            return false;
        }
        if (mRequest.mode == FileDialog::EMode::Open) return Answer({spec});
        if (mRequest.mode == FileDialog::EMode::Save) {
            mAnswer.files = {mFolder};
            mAnswer.name = entry.name;
            return true;
        }
        // A file in folder mode is no answer, so a double click on one changes nothing.
        return false;
    }

    // Stores the files and returns true so that callers can finish in one statement. Unless
    // several are allowed, only the first is kept.
    bool Answer(std::vector<FSSpec> inFiles) {
        if (!mRequest.allowMultiple && inFiles.size() > 1) inFiles.resize(1);
        mAnswer.files = std::move(inFiles);
        return true;
    }

    FileDialog::Request mRequest;
    FileDialog::Answer mAnswer;
    LDialogBox* mDialog = nullptr;  // owned by the handler while the loop runs
    LEditField* mNameField = nullptr;
    LCaption* mFolderCaption = nullptr;
    FileListTable* mList = nullptr;
    ScrollbarControl* mScrollBar = nullptr;
    FSSpec mFolder;
    std::vector<Entry> mEntries;
    // Set by RequestOpen during click handling and emptied by the loop in Run, where rows can be
    // deleted without harm to the table.
    std::optional<size_t> mPendingRow;
    std::string mLastName = mRequest.name;
};

void FileRow::DoubleClick(const STableCell&, const SMouseDownEvent&, const SOutlineDrawContents&, bool) {
    mSession.RequestOpen(mIndex);
}

// The base class scrolls first, because ListScrolled reads the position back from the table.
void FileListTable::ScrollImageTo(SInt32 inLeft, SInt32 inTop, ERedraw inRefresh) {
    LOutlineTable::ScrollImageTo(inLeft, inTop, inRefresh);
    mSession.ListScrolled();
}

void FileListTable::SelectionChanged() { mSession.ListSelectionChanged(); }

}  // namespace

FileDialog::FileDialog() = default;
FileDialog::~FileDialog() = default;

// Returns true only when the user confirmed, and false without showing anything when there is no
// application object to run a dialog.
bool FileDialog::Run(const Request& inRequest, Answer& outAnswer) {
    if (!LApplication::GetApplication()) return false;
    FSSpec start = mStartFolder;
    // The remembered folder may have been deleted or unmounted since the last use, so it is tested
    // again, with the home folder as the fallback.
    if (start.IsEmpty() || !IsFolder(start)) start = FSSpec(HomeFolderPath());
    FileDialogSession session(inRequest, start);
    const bool chosen = session.Run(outAnswer);
    // The last folder shown is remembered after a cancel as well, so the next dialog of this
    // object starts there.
    mStartFolder = session.GetFolder();
    // A save can go to a typed path outside the folder shown; the next dialog then starts where
    // the file was put.
    if (chosen && inRequest.mode == EMode::Save && !outAnswer.files.empty()) mStartFolder = outAnswer.files[0];
    return chosen;
}

// outFiles is written only on success, so a cancelled dialog leaves the caller's list unchanged.
bool FileDialog::ChooseFilesToOpen(const OpenFileRequest& inRequest, std::vector<FSSpec>& outFiles) {
    Request request;
    request.mode = EMode::Open;
    request.title = inRequest.windowTitle;
    request.actionButton = inRequest.actionButton;
    request.message = inRequest.message;
    request.allowMultiple = inRequest.allowMultiple;
    Answer answer;
    if (!Run(request, answer) || answer.files.empty()) return false;
    outFiles = std::move(answer.files);
    return true;
}

bool FileDialog::ChooseFileToSave(const SaveFileRequest& inRequest, SaveFileAnswer& outAnswer) {
    Request request;
    request.mode = EMode::Save;
    request.message = inRequest.prompt;
    request.name = inRequest.suggestedName;
    request.offerFormats = inRequest.offerFormats;
    request.format = inRequest.format;
    Answer answer;
    if (!Run(request, answer) || answer.files.empty()) return false;
    outAnswer.folder = answer.files[0];
    outAnswer.name = answer.name;
    // Without format buttons the session does not take over the requested format, so the caller's
    // own value is handed back instead of the answer's.
    outAnswer.format = inRequest.offerFormats ? answer.format : inRequest.format;
    return true;
}

// The answer is the selected folder, the typed one, or the folder being shown if neither was
// given; outFolder stays as it was on cancel.
bool FileDialog::ChooseFolder(const std::string& inMessage, FSSpec& outFolder) {
    Request request;
    request.mode = EMode::Folder;
    request.message = inMessage;
    Answer answer;
    if (!Run(request, answer) || answer.files.empty()) return false;
    outFolder = answer.files[0];
    return true;
}
