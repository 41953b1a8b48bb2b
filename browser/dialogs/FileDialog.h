#pragma once

// The program's file dialogs: open (one or several files), save (a name in a folder, with the
// three page formats when asked) and choose-folder, as one modal window of our own drawn like
// every other dialog, so the browser's windows keep drawing and their periodicals run while it
// is open.
//
// The window lists the folder shown (folders first, hidden names left out) under its path;
// the name field holds the target. Return takes what the field names, a path typed in full
// ("/tmp/a.txt", "~/Downloads/") or a name in the folder shown: a folder is opened, a file is
// the answer (open), a name in an existing folder is the answer (save). With an empty field
// Return takes the selected rows. A double click opens a folder or takes a file; Escape, the
// close box and Cancel answer "cancelled". A name that leads nowhere beeps and the dialog stays.
//
// A later dialog starts in the folder the previous one ended in, else the home folder.

#include <string>
#include <vector>

#include "platform/files/FSSpec.h"
#include "platform/services/FileChooser.h"
#include "platform/views/LPane.h"

class FileDialog final : public FileChooser {
public:
    static constexpr PaneIDT kWindowID = FOUR_CHAR_CODE("fdlg");
    static constexpr PaneIDT kMessageID = FOUR_CHAR_CODE("fmsg");
    static constexpr PaneIDT kFolderID = FOUR_CHAR_CODE("fdir");
    static constexpr PaneIDT kUpButtonID = FOUR_CHAR_CODE("fup ");
    static constexpr PaneIDT kListID = FOUR_CHAR_CODE("flst");
    static constexpr PaneIDT kScrollBarID = FOUR_CHAR_CODE("fscr");
    static constexpr PaneIDT kNameFieldID = FOUR_CHAR_CODE("fnam");
    static constexpr PaneIDT kFormatButtonID = FOUR_CHAR_CODE("ffm0");  // +0, +1, +2
    static constexpr PaneIDT kOKButtonID = FOUR_CHAR_CODE("ok  ");
    static constexpr PaneIDT kCancelButtonID = FOUR_CHAR_CODE("cncl");

    FileDialog();
    ~FileDialog() override;

    bool ChooseFilesToOpen(const OpenFileRequest& inRequest, std::vector<FSSpec>& outFiles) override;
    bool ChooseFileToSave(const SaveFileRequest& inRequest, SaveFileAnswer& outAnswer) override;
    bool ChooseFolder(const std::string& inMessage, FSSpec& outFolder) override;

    // The folder the next dialog starts in.
    const FSSpec& GetStartFolder() const { return mStartFolder; }
    void SetStartFolder(const FSSpec& inFolder) { mStartFolder = inFolder; }

    enum class EMode : uint8_t { Open, Save, Folder };
    struct Request {
        EMode mode = EMode::Open;
        std::string title;
        std::string message;
        std::string actionButton;
        std::string name;  // the name field's first text (save)
        bool allowMultiple = false;
        bool offerFormats = false;
        UInt8 format = 0;
    };
    struct Answer {
        std::vector<FSSpec> files;  // open: the files; save: the folder; folder: the folder
        std::string name;           // save: the name in that folder
        UInt8 format = 0;
    };
    // Runs one dialog; false when cancelled or when no application runs the events.
    bool Run(const Request& inRequest, Answer& outAnswer);

private:
    FSSpec mStartFolder;
};
