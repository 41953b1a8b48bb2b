#pragma once

// Static texts: a caption ("capt": one or more lines of text in the theme's font, with a
// justification) and a group box ("grpb": a titled frame around other panes).

#include <string>

#include "platform/views/LPane.h"
#include "platform/views/UTextDrawing.h"

class ViewData;
class LCommander;

class LCaption : public LPane {
public:
    LCaption(PaneIDT inID, const Rect& inFrame, LView* inSuperView, const std::string& inText,
             SInt16 inJust = teFlushLeft, ThemeFontID inFont = kThemeSystemFont);
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    const std::string& GetDescriptor() const { return mText; }  // UTF-8
    virtual void SetDescriptor(const std::string& inText);
    SInt16 GetJustification() const { return mJust; }
    ThemeFontID GetFont() const { return mFont; }

protected:
    void DrawSelf() override;
    void ActivateSelf() override { Refresh(); }
    void DeactivateSelf() override { Refresh(); }

    std::string mText;
    SInt16 mJust;
    ThemeFontID mFont;
};

class LGroupBox : public LPane {
public:
    LGroupBox(PaneIDT inID, const Rect& inFrame, LView* inSuperView, const std::string& inTitle);
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    const std::string& GetDescriptor() const { return mTitle; }
    void SetDescriptor(const std::string& inTitle);

    // The title's text box in local coordinates (empty without a title), and the border:
    // the frame with its top moved down by half the text box's height when there is one.
    Rect CalcTextBoxRect() const;
    Rect CalcBorderRect() const;

protected:
    void DrawSelf() override;
    virtual void DrawBorder(const Rect& inBorder);
    virtual void DrawTitle(const Rect& inTextBox);
    TextStyle TitleStyle() const;

    std::string mTitle;
};
