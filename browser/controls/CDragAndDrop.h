#pragma once

// The program's side of drag and drop: CDragAndDrop, the drop area panes derive from, with
// its drop highlight (a two-pixel grey frame inside the pane); CDragTask, an outgoing drag
// of URLs, text and a picture of a pane; and DragDropTools, which reads what a dragged item
// offers: 'TEXT' (UTF-8 here), 'utxt' (UTF-16), 'url ' and 'hfs ' (a file's path).

#include <string>

#include "platform/views/LDragAndDrop.h"

class LPane;
class LWindow;

inline constexpr FlavorType kFlavorTypeText = FOUR_CHAR_CODE("TEXT");
inline constexpr FlavorType kFlavorTypeUnicode = FOUR_CHAR_CODE("utxt");
inline constexpr FlavorType kFlavorTypeURL = FOUR_CHAR_CODE("url ");
inline constexpr FlavorType kFlavorTypeHFS = FOUR_CHAR_CODE("hfs ");

class CDragAndDrop : public LDragAndDrop {
public:
    CDragAndDrop(LWindow* inWindow, LPane* inPane);

    void HiliteDropArea(DragReference inDrag) override { HiliteDropArea(inDrag, false); }
    void UnhiliteDropArea(DragReference inDrag) override { UnhiliteDropArea(inDrag, false); }
    // With inInset the ring lies one pixel further inside.
    virtual void HiliteDropArea(DragReference inDrag, bool inInset);
    virtual void UnhiliteDropArea(DragReference inDrag, bool inInset);
};

class CDragTask : public LDragTask {
public:
    explicit CDragTask(const EventRecord& inMouseDown);

    // Local rectangles of inPane's coordinates.
    void AddItemRect(LPane& inPane, const Rect& inLocalRect, ItemReference inItem);
    void AddItem(LPane& inPane, const Rect& inLocalRect, ItemReference inItem, FlavorType inFlavor, const void* inData,
                 Size inSize, FlavorFlags inFlags = 0);
    // 'url ' with the URL, and 'TEXT' with the URL and, when given, a line break and the title
    // (and 'utxt' of both for a UTF-16 title).
    void AddURL(LPane& inPane, const Rect& inLocalRect, ItemReference inItem, const std::string& inURL,
                const std::string& inTitle);
    void AddURL(LPane& inPane, const Rect& inLocalRect, ItemReference inItem, const std::string& inURL,
                const std::u16string& inTitle);
    // A picture of the pane as it is drawn now.
    void AddImage(LPane& inPane);
};

class DragDropTools {
public:
    static bool AcceptTextFSSpec(DragReference inDrag, ItemReference inItem);
    static bool AcceptTextURLFSSpec(DragReference inDrag, ItemReference inItem);
    static bool AcceptUnicodeText(DragReference inDrag, ItemReference inItem);
    // The item's text as UTF-16 ('utxt', else 'TEXT'); unless inMultiLine only its first line.
    // False when it has none.
    static bool GetDragUnicharString(DragReference inDrag, ItemReference inItem, bool inMultiLine,
                                     std::u16string& outText);
    // The item's URL or text and a title after it (the part after a carriage return or tab),
    // read as the parts of a dragged link: Internet shortcut text, "<url>" and bare host
    // names (completed as typed addresses when inAsURL). Empty when there is nothing.
    static std::string GetDragURLTitle(DragReference inDrag, ItemReference inItem, std::string& outTitle,
                                       bool inMultiLine, bool inAsURL);
    // The same without the title, cut at 255 bytes.
    static std::string GetDragString(DragReference inDrag, ItemReference inItem, bool inMultiLine, bool inAsURL);
    // Whether a dropped URL is a script (javascript:, however written): dropped on a page or a
    // tab it would run in the page shown there, which its sender need not be able to script, so
    // such a drop opens nothing.
    static bool IsScriptURL(const std::string& inURL);
};
