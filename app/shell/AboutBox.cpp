/*
 * Paints a pane with a coloured band, the program's name and version on it and a note below, and
 * hands the pane's creator to URegistrar under the id "strt". ShowAboutBox draws nothing itself:
 * it passes the application to Dialog::About.
 */
#include "app/shell/AboutBox.h"

#include <string>

#include "app/shell/CPPStarterApp.h"
#include "browser/dialogs/Dialog.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/text/TextLayout.h"
#include "platform/text/TextStyle.h"
#include "platform/toolbox/Version.h"
#include "platform/views/LPane.h"
#include "platform/views/URegistrar.h"

namespace {

// The start window's content: the program's name and version.
class AboutPane : public LPane {
public:
    AboutPane(const ViewData& data, LView* super) : LPane(data.GetInt("id"), Rect{}, super) {
        Rect frame;
        // The base starts with an empty rectangle, which stays when the data hold no "frame".
        if (data.GetRect("frame", frame)) mFrame = frame;
        SetFrameBinding(SBooleanRect{true, true, true, true});
    }

    static LPane* Create(const ViewData& data, LView* super, LCommander*) { return new AboutPane(data, super); }

protected:
    void DrawSelf() override {
        Rect frame;
        CalcLocalFrameRect(frame);
        const RGBColor band{0x2E00, 0x4A00, 0x7A00};
        RGBForeColor(&band);
        Rect top = frame;
        // The title's y of 44 falls inside this band of 64; the note's y of 100 falls below it.
        top.bottom = top.top + 64;
        PaintRect(&top);
        const std::u16string title = u"Tolm " + Widen(GetTolmVersionText());
        TextStyle style;
        style.size = 28;
        style.bold = true;
        style.color = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
        DrawLine(title, style, frame.left + 20, frame.top + 44);
        const std::u16string note =
            u"A web browser, being built. Pages, tabs and the menus work; much is still missing.";
        TextStyle body;
        body.size = 14;
        DrawLine(note, body, frame.left + 20, frame.top + 100);
    }

private:
    static std::u16string Widen(const char* ascii) {
        std::u16string out;
        // The cast to unsigned char keeps a byte from 0x80 up from being sign-extended: 0xE9 gives
        // 0x00E9, not 0xFFE9.
        for (const char* p = ascii; *p; ++p) out.push_back(char16_t(static_cast<unsigned char>(*p)));
        return out;
    }
    static void DrawLine(const std::u16string& text, const TextStyle& style, SInt32 x, SInt32 y) {
        TextLayout layout;
        // The layout gets a pointer into text, which outlives it because the layout is local to
        // this call.
        layout.SetTextPointerLocation(reinterpret_cast<const UniChar*>(text.data()), 0, SInt32(text.size()));
        layout.SetRunStyle(&style, 0, -1);
        layout.DrawText(0, -1, x, y);
    }
};

}  // namespace

void RegisterAboutBox() { URegistrar::RegisterClass("strt", &AboutPane::Create); }

void CPPStarterApp::ShowAboutBox() { (void)Dialog::About(this); }
