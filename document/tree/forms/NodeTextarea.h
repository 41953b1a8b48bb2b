#pragma once

// NodeTextarea: the textarea element: a multi-line text field whose default text is its text
// content in the markup and whose editable text is a FormTextEdit. It has a vertical scroll
// bar of its own along its right side, counting in pixels of the text: the arrows step 12
// pixels, the track pages, the thumb drags, and the bar follows what the keys scroll.

#include "document/tree/forms/NodeFormElement.h"

class NodeTextarea : public NodeFormElement {
public:
    NodeTextarea(TreeDocument* document, NodeForm* form);
    ~NodeTextarea() override;

    // ---- Node ----
    void GetHTMLLayoutProperties() override;
    void FinishRenderLayoutProperties() override;
    void DrawSelf(Rect& update) override;
    bool ClickSelf(const SMouseDownEvent& event) override;
    void UpdateControl() override;

    // ---- Control ----
    // The text with line feeds for its line breaks.
    const UniChar* GetValue(Node* option) override;
    void SetValue(const UniChar* value) override;
    std::u16string GetHistoryValue() override;
    void SetHistoryValue(std::u16string_view value) override;
    std::string GetSubmitData(NodeFormElement** submitter, long x, long y, char method, bool last) override;
    void Reset() override;

protected:
    long GetTotalLineCount() override;
    long GetVisibleLineCount() override;
    long GetFirstVisibleLine() override;
    void SetFirstVisibleLine(long line) override;

private:
    void ComputeDefaultSize() override;
    void SetFieldText(const UniChar* text);

    bool mTextTaken = false;  // the markup's text went into the editor
};
