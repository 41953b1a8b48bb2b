#pragma once

// NodeInput: the input element in all its types: single-line text and password fields (with
// a FormTextEdit), check boxes, radio buttons, submit, reset and plain push buttons, image
// buttons (shown as submit buttons with their alt text until images of their own are built),
// file choosers and hidden fields. A file chooser sends the bytes of the file the user picked
// in the file dialog, and only of that file: nothing a page sets chooses one.

#include "document/tree/NodeRef.h"
#include "document/tree/forms/NodeFormElement.h"
#include "platform/files/FSSpec.h"

#include <optional>

#include <vector>

class NodeInput : public NodeFormElement {
public:
    NodeInput(TreeDocument* document, NodeForm* form);
    ~NodeInput() override;

    // ---- Node ----
    void GetHTMLLayoutProperties() override;
    void FinishRenderLayoutProperties() override;
    void DrawSelf(Rect& update) override;
    bool ClickSelf(const SMouseDownEvent& event) override;
    void UpdateControl() override;
    const UniChar* GetAltText() override;

    // ---- Control ----
    const UniChar* GetValue(Node* option) override;
    void SetValue(const UniChar* value) override;
    const UniChar* GetLabel() override;
    void ClickInside(long x, long y) override;
    std::string GetSubmitData(NodeFormElement** submitter, long x, long y, char method, bool last) override;
    void Reset() override;
    // Scripts see one kind of input per type attribute (text, checkbox, radio, ...).
    DOMType GetDOMType() override;
    bool IsChecked() override { return mChecked; }
    void SetChecked(bool checked) override;
    // Text fields keep their text, check boxes and radio buttons their state ("1" or "0").
    std::u16string GetHistoryValue() override;
    void SetHistoryValue(std::u16string_view value) override;
    void SetDefaultChecked(bool checked) { mDefaultChecked = checked; }
    long GetMaxLength() const { return mMaxLength; }
    // The file the user chose in a file input's dialog; null when none.
    const FSSpec* GetChosenFile() const { return mChosenFile ? &*mChosenFile : nullptr; }

protected:
    bool HandleSpecialKey(const EventRecord& event) override;
    bool IsPasswordField() const override { return mControlType == kTypePassword; }

private:
    bool IsTextType() const { return mControlType == kTypeText || mControlType == kTypePassword; }
    bool IsSubmitType() const { return mControlType == kTypeSubmit || mControlType == kTypeImage; }
    // Reads the type attribute: one of the ten kinds, text for anything else.
    void ReadType();
    void ComputeDefaultSize() override;
    // Clears the other radio buttons of this name in the document (or, with a form, the ones
    // before this one in the form).
    // The ones cleared are added to `cleared` when given.
    void UncheckRadioGroup(Node* from, Node* stop, std::vector<NodeRef>* cleared = nullptr);
    // A click's action on a radio button: checks it, clears its group, and tells the page.
    void ClickRadio();
    void ShowClickState(bool checked) override;

    // A file input's part of multipart data: the chosen file's name, type and bytes.
    std::string GetFileSubmitData();

    std::optional<FSSpec> mChosenFile;  // a file input's choice
    std::u16string mFileName;           // its name, as the value and the field show it
    std::u16string mAltText;
    long mMaxLength = 0x70000000;
    bool mChecked = false;
    bool mDefaultChecked = false;
};
