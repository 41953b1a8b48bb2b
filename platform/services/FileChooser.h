#pragma once

// The file choosers of the open, save and choose-folder dialogs, as one interface. The
// program's dialog library installs the real dialogs; tests install their own answers. While
// none is installed every question is answered as cancelled, with a note on the developer
// console, so that nothing is opened or saved by mistake.

#include <string>
#include <vector>

#include "platform/files/FSSpec.h"
#include "platform/toolbox/Types.h"

struct OpenFileRequest {
    std::string windowTitle;   // empty: the dialog's own
    std::string actionButton;  // empty: the dialog's own
    std::string message;
    bool allowMultiple = true;
};

struct SaveFileRequest {
    std::string prompt;
    std::string suggestedName;  // UTF-8
    // Offer the three page formats (see the save-page setting); the answer says which.
    bool offerFormats = false;
    UInt8 format = 0;
};

struct SaveFileAnswer {
    FSSpec folder;
    std::string name;
    UInt8 format = 0;  // when formats were offered
};

class FileChooser {
public:
    virtual ~FileChooser();
    // The chosen files in the order of the answer; false when cancelled.
    virtual bool ChooseFilesToOpen(const OpenFileRequest& inRequest, std::vector<FSSpec>& outFiles) = 0;
    virtual bool ChooseFileToSave(const SaveFileRequest& inRequest, SaveFileAnswer& outAnswer) = 0;
    virtual bool ChooseFolder(const std::string& inMessage, FSSpec& outFolder) = 0;
};

// The chooser in use; nullptr when none is installed.
FileChooser* GetFileChooser();
void SetFileChooser(FileChooser* inChooser);
