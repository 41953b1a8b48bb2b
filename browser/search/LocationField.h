#pragma once

// The address field of a browser window (class id "Loca"): shows the current page's address,
// takes a typed address, "c query" with an engine's shortcut letter c, or part of an address
// that the completion list under it (URLCompletionPane) completes, and opens it on Return
// (message 40010 to its window). What the user is typing is never overwritten by a page's
// address (the dirty flag). Shift-Backspace removes the active suggestion from the history.
//
// Made from view data ("urlList": the pane id of the completion list in the same window, 0
// for none) or in code (frame, commander; then SetURLListPane). It needs the height of one
// line of the small system font plus 6 (22 pixels) and any width; the completion list places
// itself 16 pixels to the left of it and 6 below it.

#include <string>

#include "browser/search/SearchField.h"

class URLCompletionPane;

class LocationField : public SearchField {
public:
    static constexpr UInt16 kCurrentModifiers = 65535;

    LocationField(PaneIDT inID, const Rect& inFrame, LView* inSuperView, LCommander* inSuper);
    ~LocationField() override;
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    // The current page's address (ignored while the user is typing); "about:blank", an empty
    // address or null show an empty field; a user name and password are not shown.
    void SetURL(const char* inURL);
    // Drops what the user typed and shows the page's address again (Escape).
    void RestorePageAddress();
    // The field's text as a URL; an empty field leaves outURL as it is.
    void GetURL(CURL& outURL);
    void SetDirtyFlag(bool inDirty);
    bool IsDirty() const { return mDirty; }
    // Finds the completion list by pane id in the field's window (0: none).
    void SetURLListPane(PaneIDT inID);
    URLCompletionPane* GetCompletionList() { return List(); }

    // The completion protocol.
    void UpdateCompletionList();
    // Shows the active suggestion in the field, what was typed kept and the rest selected.
    void UpdateURL(bool inFromArrowKeys);
    void DeleteSuggestion();
    void HideCompletionList();

    // Opens what the field holds, or the active suggestion.
    void Start(UInt16 inModifiers) override;
    bool HandleKeyPress(const EventRecord& inKeyEvent) override;

    // What Return opens for typed text (no suggestion active): an engine's search for "c query"
    // when an engine has the shortcut c, else the text as an address, completed. outShown is
    // what the field shows afterwards (empty: the text stays). False for an empty text.
    // Control characters never reach the address.
    static bool DecideAddress(std::u16string inText, CURL& outURL, std::u16string& outShown);

protected:
    void ClickSelf(const SMouseDownEvent& inMouseDown) override;
    void DrawSelf() override;
    void BeTarget() override;
    void DeactivateSelf() override;
    void UserChangedText() override;
    void FinishCreateSelf() override;

private:
    void ShowText(const std::u16string& inText);
    // The list by its id, looked up again while not found (a view resource may make the
    // field before the list).
    URLCompletionPane* List();

    PaneIDT mListID = 0;
    URLCompletionPane* mList = nullptr;
    std::string mLastFilled;
    bool mHasLastFilled = false;
    bool mDirty = false;
};
