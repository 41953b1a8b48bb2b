#pragma once

// NestedDocumentView: the view of a document shown inside an element of a page (an iframe, an
// object holding a page). It is as large as the element's content box and follows it: what
// the nested document asks to redraw is redrawn in the page's view at the element's place,
// and its reports, status texts and script errors go to the page's view.

#include "document/controller/DocumentServices.h"

#include <memory>

class NodeElement;

class NestedDocumentView final : public DocumentView {
public:
    // The page holding the element; neither is owned. The page outlives the view (the
    // element's data owns both the view and the nested document).
    NestedDocumentView(Document& page, NodeElement& element);
    ~NestedDocumentView() override;
    NestedDocumentView(const NestedDocumentView&) = delete;
    NestedDocumentView& operator=(const NestedDocumentView&) = delete;

    // The element's content box in the page's view coordinates; false before the element was
    // laid out.
    bool GetContentBox(Rect& box) const;
    // The element's data lets go of the nested document: the view forgets the page and the
    // element (they may go first), and when the document outlives this call (its deletion
    // waits for a page being built into it), the view goes with it.
    static void Release(std::unique_ptr<NestedDocumentView> view, long documentID);

    void ListenToMessage(MessageT message, void* param) override;
    Zeph* GetOpener() override { return nullptr; }
    Document* GetMainDocument() override;
    short GetFontSize() override;
    float GetFontScalingFactor() override;
    // The room the nested page's own scroll bars take from the content box.
    void SetBarRoom(SInt32 width, SInt32 height) {
        mBarWidth = width;
        mBarHeight = height;
    }
    // The content box's size less the bars; before layout the size the element asks for.
    void GetViewSize(SInt32& width, SInt32& height) override;
    bool IsViewActive() override;
    // The element's data follows the mouse over the nested page; it hands its mouse handling
    // over here (null when it lets go of it).
    void SetDocumentMouse(DocumentMouse* mouse) { mMouse = mouse; }
    DocumentMouse* GetDocumentMouse() override { return mMouse; }
    int CountWindowTabs() override;
    void Refresh() override;
    void InvalidateView(const Rect* viewRect, bool updateNow) override;
    void StartLoading(CURL&) override {}
    void FinishLoading() override {}
    void TitleChanged() override {}
    void SetName(const UniChar*) override {}
    void UpdateHistory(SInt16) override {}
    void RemoveDelayedURL() override {}
    void ScriptSetStatus(const std::string& text, bool isDefault) override;
    void AddErrorDocument(long id, const char* url) override;
    void AddError(long id, unsigned char kind, short line, short column, short tag, short attribute, short code,
                  const char* text, long textLength) override;
    void RemoveErrorDocument(long id) override;
    void UpdateErrorReport() override;
    void SetScriptError(bool runtime, bool error, long column, long line, const std::string& message,
                        const std::string& source, long documentID) override;

private:
    DocumentView* PageView() const;

    Document* mPage;        // null once released
    NodeElement* mElement;  // null once released
    DocumentMouse* mMouse = nullptr;  // not owned: the element's data owns it and clears this first
    bool mOrphan = false;   // deletes itself when its document dies
    SInt32 mBarWidth = 0;   // a shown vertical bar's thickness
    SInt32 mBarHeight = 0;  // a shown horizontal bar's thickness
};
