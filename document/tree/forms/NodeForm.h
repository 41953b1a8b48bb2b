#pragma once

// NodeForm: the form element. It knows its method, action, target, encoding and accepted
// charset, resets its controls, and turns their state into a request that its document opens:
// the controls of the form in document order give their pieces, joined in one of three
// encodings (urlencoded, multipart, text/plain).

#include "document/tree/NodeElement.h"

#include <string>

class CURL;
class NodeFormElement;

class NodeForm : public NodeElement {
public:
    explicit NodeForm(TreeDocument* document);
    ~NodeForm() override;

    // Whether the form was closed by its own end tag (not left open or closed by a repair).
    bool HadEndTag() const { return mHadEndTag; }
    void SetHadEndTag(bool on) { mHadEndTag = on; }
    // A file input in the form: the data must go as multipart.
    bool HasFileInput() const { return mHasFileInput; }
    void SetHasFileInput(bool on) { mHasFileInput = on; }

    // Attributes; null (false) before the form has its style or without the attribute.
    const UniChar* GetEnctype();
    bool GetPost();
    const UniChar* GetAcceptCharset();
    // The action resolved against the base URL; the base URL when missing or empty.
    std::string GetAction();
    // The target attribute, else the document's base target.
    const UniChar* GetTarget();

    // Every control of the form back to its markup state.
    void Reset();
    // Fills the URL with the submission: the submitter decides which button is sent (null:
    // the first submit button; noButton: none), `last` goes last with its name alone. False
    // when nothing may go out.
    bool GetSubmitData(CURL& url, NodeFormElement* submitter, long x, long y, NodeFormElement* last, bool noButton);
    // The user's submission (a clicked submit or image button, or Return in a text field
    // with a null submitter and -1, -1): the document opens the request.
    void Submit(NodeFormElement* submitter, long x, long y);

private:
    const UniChar* GetAttributeText(int16_t attribute);
    bool mHadEndTag = false;
    bool mHasFileInput = false;
};
