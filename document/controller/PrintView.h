#pragma once

// PrintView: the view of a page's printing copy. It is as wide as the page is laid out for
// printing and one printed page high; its text size is that of the page view the page was
// shown in. Nothing is shown in it: the printer draws the copy page by page.

#include "document/controller/DocumentServices.h"

class PrintView final : public DocumentView {
public:
    // original: the view the page was shown in (its text size), or null.
    PrintView(DocumentView* original, SInt32 width, SInt32 pageHeight)
        : mOriginal(original), mWidth(width), mHeight(pageHeight) {}

    void SetDocument(Document* document) { mDocument = document; }

    void ListenToMessage(MessageT, void*) override {}
    Zeph* GetOpener() override { return nullptr; }
    Document* GetMainDocument() override { return mDocument; }
    short GetFontSize() override;
    float GetFontScalingFactor() override { return mOriginal ? mOriginal->GetFontScalingFactor() : 1.0f; }
    void GetViewSize(SInt32& width, SInt32& height) override {
        width = mWidth;
        height = mHeight;
    }
    void Refresh() override {}
    void InvalidateView(const Rect*, bool) override {}
    void StartLoading(CURL&) override {}
    void FinishLoading() override {}
    void TitleChanged() override {}
    void SetName(const UniChar*) override {}
    void UpdateHistory(SInt16) override {}
    void RemoveDelayedURL() override {}
    void AddErrorDocument(long, const char*) override {}
    void AddError(long, unsigned char, short, short, short, short, short, const char*, long) override {}
    void RemoveErrorDocument(long) override {}
    void UpdateErrorReport() override {}

private:
    DocumentView* mOriginal;
    SInt32 mWidth;
    SInt32 mHeight;
    Document* mDocument = nullptr;
};
