// Save As: the page's text, its source as it was loaded, or a web archive of it, into a file
// the user names; a file of that name is replaced only when the user says so.

#include "browser/dialogs/SheetWindow.h"
#include "browser/page/BrowserArea.h"
#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowOpening.h"
#include "document/controller/Document.h"
#include "foundation/FileTools.h"
#include "foundation/UnicodeText.h"
#include "foundation/settings/Preferences.h"
#include "platform/files/Files.h"
#include "platform/files/FSSpec.h"
#include "platform/services/FileChooser.h"
#include "platform/text/UTF.h"
#include "platform/toolbox/Resources.h"

namespace {

constexpr SInt16 kSaveStrings = 200;
constexpr SInt16 kSavePrompt = 2;

}  // namespace

void BrowserWindow::SaveAs() {
    BrowserArea* area = GetCurrentTab();
    if (!area || !area->GetDocument() || mKiosk) return;
    const std::string url = GetCurrentURL();
    const std::u16string name = SaveAsFileName(GetCurrentTitle(), url.c_str());
    FileChooser* chooser = GetFileChooser();
    if (!chooser) {
        SetStatus("The page cannot be saved: no file dialog is available.");
        return;
    }
    SaveFileRequest request;
    Str255 prompt{};
    GetIndString(prompt, kSaveStrings, kSavePrompt);
    request.prompt.assign(reinterpret_cast<const char*>(prompt + 1), prompt[0]);
    request.suggestedName = UTF16ToUTF8(name);
    request.offerFormats = true;
    request.format =
        Preferences::sSavePageFormat <= kSaveWebArchive ? Preferences::sSavePageFormat : UInt8(kSaveSource);
    SaveFileAnswer answer;
    answer.format = request.format;
    if (!chooser->ChooseFileToSave(request, answer)) return;
    const UInt8 format = answer.format <= kSaveWebArchive ? answer.format : UInt8(kSaveSource);
    Preferences::sSavePageFormat = format;
    FSSpec file;
    // The name typed in the dialog must still name one file inside the chosen folder.
    if (MakeFileSpecInFolder(answer.folder, answer.name, file) != noErr) {
        SetStatus("The page was not saved: \"" + answer.name + "\" cannot be a file name.");
        return;
    }
    if (!IsFront()) Select();
    if (FSpExists(file)) {
        if (mSheet) return;  // one question at a time
        mPendingSave = std::make_unique<FSSpec>(file);
        mPendingSaveFormat = format;
        OpenSheetDialog(kReplaceSheet, answer.name);
        return;
    }
    SavePage(file, format);
}

bool BrowserWindow::SavePage(const FSSpec& inFile, UInt8 inFormat) {
    BrowserArea* area = GetCurrentTab();
    Document* document = area ? area->GetDocument() : nullptr;
    if (!document || !document->GetURL()) {
        SetStatus("The page was not saved: no page is shown.");
        return false;
    }
    if (inFormat == kSaveWebArchive) {
        const OSErr err = document->SaveAsWebArchive(inFile);
        if (err != noErr) {
            SetStatus(err == fnfErr ? std::string("The page was not saved: its source is not kept.")
                                    : "The page was not saved: \"" + inFile.GetPath() + "\" cannot be written.");
            return false;
        }
        SetStatus("");
        return true;
    }
    std::string bytes;
    if (inFormat == kSaveText) {
        bytes = document->GetAllText();
    } else {
        // The bytes as they arrived: the local file a file: page was read from, else the copy
        // the cache keeps of the answer, else what the page's decoder was given.
        FSSpec source;
        const UnicodeText* decoder = document->GetDecoder();
        if (document->GetDocumentURL().GetFSSpec(source, 0) && ReadWholeFile(source, bytes) == noErr) {
            if (source.GetPath() == inFile.GetPath()) return true;  // saved over itself: it is that file already
        } else if (decoder != nullptr && decoder->mInput != nullptr && decoder->mInputLength > 0) {
            bytes.assign(reinterpret_cast<const char*>(decoder->mInput), size_t(decoder->mInputLength));
        } else {
            SetStatus("The page was not saved: its source is not kept (not a local file and not in the cache).");
            return false;
        }
    }
    if (WriteFileAtomically(inFile, bytes) != noErr) {
        SetStatus("The page was not saved: \"" + inFile.GetPath() + "\" cannot be written.");
        return false;
    }
    SetStatus("");
    return true;
}
