#pragma once

// NodeInput: the input element in all its types: single-line text and password fields (with
// a FormTextEdit), check boxes, radio buttons, submit, reset and plain push buttons, image
// buttons (their picture, through the image cache as an img's; a submit button with the alt
// text until the picture's size is known), file choosers and hidden fields. A click on an
// image button sends its form with the point clicked in the picture. A file chooser sends the bytes of the file the user picked
// in the file dialog, and only of that file: nothing a page sets chooses one.

#include "document/tree/NodeRef.h"
#include "document/tree/forms/NodeFormElement.h"
#include "platform/files/FSSpec.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class ObjectData;

class NodeInput : public NodeFormElement {
public:
    NodeInput(TreeDocument* document, NodeForm* form);
    ~NodeInput() override;

    // ---- Node ----
    void GetHTMLLayoutProperties() override;
    void ReadState() override;
    void FinishRenderLayoutProperties() override;
    void DrawSelf(Rect& update) override;
    bool ClickSelf(const SMouseDownEvent& event) override;
    void UpdateControl() override;
    const UniChar* GetAltText() override;
    // An image button's picture: its load counts as the page's, and its size, once told,
    // becomes the button's own.
    long StartLoading(void* id) override;
    long FinishLoading(void* id, short status) override;
    void SetDataID(void* id) override;
    bool IsMissing() override;
    void LoadMissing() override;
    void Reload() override;
    void SetIntrinsicDimensions(long width, long height, bool natural) override;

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
    bool IsFileType() const { return mControlType == kTypeFile; }

protected:
    bool HandleSpecialKey(const EventRecord& event) override;
    bool IsPasswordField() const override { return mControlType == kTypePassword; }

private:
    bool IsTextType() const { return mControlType == kTypeText || mControlType == kTypePassword; }
    bool IsSubmitType() const { return mControlType == kTypeSubmit || mControlType == kTypeImage; }
    // Reads the type attribute: one of the ten kinds, text for anything else.
    void ReadType();
    void ComputeDefaultSize() override;
    // Clears the other radio buttons of this name and this form (or of no form) from `from`
    // on, up to `stop`.
    // The ones cleared are added to `cleared` when given.
    void UncheckRadioGroup(Node* from, Node* stop, std::vector<NodeRef>* cleared = nullptr);
    // A click's action on a radio button: checks it, clears its group, and tells the page.
    void ClickRadio();
    void ShowClickState(bool checked) override;

    // A file input's part of multipart data: the chosen file's name, type and bytes.
    std::string GetFileSubmitData();
    // An image button's picture: made once, and pointed at the src when that changed.
    void LoadImage();

    std::optional<FSSpec> mChosenFile;  // a file input's choice
    std::u16string mFileName;           // its name, as the value and the field show it
    std::u16string mAltText;
    std::unique_ptr<ObjectData> mImage;  // an image button's picture
    std::string mImageURL;               // the URL it was pointed at
    long mImageWidth = -1;               // its size once the picture told it
    long mImageHeight = -1;
    bool mImageLoading = false;  // a load of it is counted as the page's
    long mMaxLength = 0x70000000;
    bool mChecked = false;
    bool mDefaultChecked = false;
};
