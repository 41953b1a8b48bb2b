#pragma once

// NodeScript: the script element. It decides whether the element's language is one the page
// may run, starts the load of an external script through the document, and hands inline or
// loaded text to the document, which runs it. Inline text runs when the element is finished
// (inside the parse, so that document.write output follows the element); loaded text runs
// when it arrives (SetScriptData), once per delivery.

#include "document/tree/NodeElement.h"

#include <string>

class NodeScript : public NodeElement {
public:
    explicit NodeScript(TreeDocument* document) : NodeElement(document, kTagScript) {}
    ~NodeScript() override;

    // The loaded text of an external script (null clears it); runs it when there was none
    // before. Called by the document when the load has delivered.
    void SetScriptData(const UniChar* text, long length);
    // Set by the document when the load it was asked for ended without text.
    void SetLoadEnded(bool ended) { mLoadEnded = ended; }
    // The URL of the load under way, or null.
    const char* GetSourceURL() const { return mSourceURL.empty() ? nullptr : mSourceURL.c_str(); }

    // The language bit (1 << version) of a type and language attribute, 0 for a language the
    // browser does not run. Either may be null.
    static uint8_t JavaScriptSupported(const UniChar* type, const UniChar* language);

    void FinishRenderLayoutProperties() override;

private:
    void ClearScriptText();

    bool mLoadEnded = false;
    int8_t mState = 0;               // 0 idle, -1 inside the finishing step, 1 running delivered text
    std::string mSourceURL;          // while an external load is under way
    UniChar* mScriptText = nullptr;  // delivered by a load; owned (UnicodeText)
    long mScriptLength = 0;
};
