#pragma once

// A save dialog that answers with one file of a folder, installed while it lives.

#include <string>
#include <utility>
#include <vector>

#include "platform/files/FSSpec.h"
#include "platform/services/FileChooser.h"

// Answers every save dialog with one file in a folder, or cancels when it has no name.
class SaveAsChooser : public FileChooser {
public:
    SaveAsChooser(std::string inFolder, std::string inName) : mFolder(std::move(inFolder)), mName(std::move(inName)) {
        SetFileChooser(this);
    }
    ~SaveAsChooser() override { SetFileChooser(nullptr); }
    bool ChooseFilesToOpen(const OpenFileRequest&, std::vector<FSSpec>&) override { return false; }
    bool ChooseFileToSave(const SaveFileRequest& inRequest, SaveFileAnswer& outAnswer) override {
        ++asked;
        suggested = inRequest.suggestedName;
        if (mName.empty()) return false;
        outAnswer.folder = FSSpec(mFolder);
        outAnswer.name = mName;
        return true;
    }
    bool ChooseFolder(const std::string&, FSSpec&) override { return false; }
    int asked = 0;
    std::string suggested;

private:
    std::string mFolder;
    std::string mName;
};
