/*
 * Builds a modal dialog with a two-part swatch and three number fields, and runs it until the user
 * confirms a valid colour or cancels. Each edit goes from a field's UserChangedText through a
 * callback to the swatch, which shows the colour that the three fields describe together. The same
 * calculation supplies the result on OK, so the colour returned is the one previewed. Colour parts
 * have 16 bits inside and 8 bits in the fields.
 */
#include "platform/views/UColorPicker.h"

#include <charconv>
#include <functional>

#include "platform/framework/LApplication.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/toolbox/DebugOutput.h"
#include "platform/views/LCaption.h"
#include "platform/views/LDialogBox.h"
#include "platform/views/LEditField.h"
#include "platform/views/LStdControl.h"
#include "platform/views/UScreens.h"

namespace {

constexpr SInt32 kPickerWidth = 300, kPickerHeight = 170;

// Rounds to the nearest of 256 levels, 257 apart: 128 gives 0, 129 gives 1 and 65535 gives 255. A
// level multiplied by 257 comes back as the same level.
UInt8 EightBits(UInt16 inComponent) { return UInt8((UInt32(inComponent) + 128) / 257); }

// The new colour above, the old one below.
class ColorSwatch : public LPane {
public:
    ColorSwatch(const Rect& inFrame, LView* inSuper, const RGBColor& inOld)
        : LPane(UColorPicker::kSwatchID, inFrame, inSuper), mOld(inOld), mNew(inOld) {}
    // Only marks the pane; the drawing follows when the event loop next updates the windows.
    void SetNewColor(const RGBColor& inColor) {
        mNew = inColor;
        Refresh();
    }

protected:
    void DrawSelf() override {
        Rect frame;
        if (!CalcLocalFrameRect(frame)) return;
        Rect top = frame, bottom = frame;
        // Both halves share this edge, so no gap is left between them: a swatch 78 high splits
        // into 39 and 39.
        top.bottom = bottom.top = (frame.top + frame.bottom) / 2;
        RGBForeColor(&mNew);
        PaintRect(&top);
        RGBForeColor(&mOld);
        PaintRect(&bottom);
        const RGBColor black{0, 0, 0};
        RGBForeColor(&black);
        FrameRect(&frame);
    }

private:
    RGBColor mOld;
    RGBColor mNew;
};

// A field of one part that shows each change in the swatch at once.
class ComponentField : public LEditField {
public:
    ComponentField(PaneIDT inID, const Rect& inFrame, LView* inSuper, UInt8 inValue, LCommander* inCommander,
                   std::function<void()> inChanged)
        : LEditField(inID, inFrame, inSuper, std::to_string(inValue), 3, true, inCommander),
          mChanged(std::move(inChanged)) {}

    // The part, or -1 when the text is not a whole number from 0 to 255.
    SInt32 Value() const {
        const std::string text = GetDescriptor();
        unsigned value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > 255) return -1;
        return SInt32(value);
    }

protected:
    void UserChangedText() override { mChanged(); }

private:
    std::function<void()> mChanged;
};

}  // namespace

bool UColorPicker::GetColor(Point inWhere, const std::string& inPrompt, const RGBColor& inColor, RGBColor& outColor) {
    if (!LApplication::GetApplication()) return false;
    // Rect takes top, left, bottom, right, so the vertical coordinate comes first.
    Rect bounds{inWhere.v, inWhere.h, inWhere.v + kPickerHeight, inWhere.h + kPickerWidth};
    if (inWhere.h == 0 && inWhere.v == 0) {
        const Rect screen = UScreens::GetAvailableBounds(0);
        // Centred across, with a third of the spare height above: on a free area of 1024 by 768 at
        // (0, 0) the left is 362 and the top 199.
        const SInt32 left = (screen.left + screen.right - kPickerWidth) / 2;
        const SInt32 top = screen.top + (screen.bottom - screen.top - kPickerHeight) / 3;
        bounds = Rect{top, left, top + kPickerHeight, left + kPickerWidth};
    }
    auto* dialog = new LDialogBox(bounds, "Colours", windAttr_Modal | windAttr_CloseBox);
    dialog->SetPaneID(kWindowID);
    new LCaption(kPromptID, Rect{12, 14, 30, 286}, dialog, inPrompt);
    auto* swatch = new ColorSwatch(Rect{40, 14, 118, 94}, dialog, inColor);
    const UInt8 start[3] = {EightBits(inColor.red), EightBits(inColor.green), EightBits(inColor.blue)};
    const PaneIDT ids[3] = {kRedFieldID, kGreenFieldID, kBlueFieldID};
    const char* names[3] = {"Red", "Green", "Blue"};
    ComponentField* fields[3] = {};
    // The colour the fields describe; a part left as it was keeps its full precision.
    auto current = [&]() {
        // Starts from the full 16-bit colour and replaces just the parts whose number differs from
        // the one first shown. A red of 4660 shows as 18 and stays 4660 while the field says 18;
        // 19 makes it 4883. A field not yet created, or holding no valid number, also keeps the
        // original part.
        RGBColor colour = inColor;
        UInt16* parts[3] = {&colour.red, &colour.green, &colour.blue};
        for (int i = 0; i < 3; ++i) {
            const SInt32 value = fields[i] ? fields[i]->Value() : -1;
            if (value >= 0 && value != start[i]) *parts[i] = UInt16(value * 257);
        }
        return colour;
    };
    for (int i = 0; i < 3; ++i) {
        const SInt32 top = 40 + 28 * i;
        new LCaption(0, Rect{top + 3, 110, top + 21, 158}, dialog, names[i]);
        // The callback refers to local variables of this function, so it must not be called after
        // GetColor returns.
        fields[i] = new ComponentField(ids[i], Rect{top, 160, top + 22, 220}, dialog, start[i], dialog,
                                       [&]() { swatch->SetNewColor(current()); });
    }
    new LPushButton(kCancelButtonID, Rect{134, 110, 156, 190}, dialog, msg_Cancel, "Cancel");
    auto* ok = new LPushButton(kOKButtonID, Rect{134, 200, 156, 280}, dialog, msg_OK, "OK");
    ok->SetDefaultButton(true);
    dialog->SetDefaultButton(kOKButtonID);
    dialog->SetCancelButton(kCancelButtonID);

    StDialogHandler handler(dialog);
    LCommander::SwitchTarget(fields[0]);
    fields[0]->SelectAll();
    for (;;) {
        const MessageT message = handler.DoDialog();
        if (message == msg_Cancel) return false;
        // Other messages just continue the dialog.
        if (message != msg_OK) continue;
        ComponentField* bad = nullptr;
        // The first bad field from the top is chosen; its text is selected so that typing replaces
        // it.
        for (ComponentField* field : fields)
            if (!bad && field->Value() < 0) bad = field;
        if (!bad) {
            // The output is written here alone, which leaves it untouched on Cancel.
            outColor = current();
            return true;
        }
        SysBeep(1);
        LCommander::SwitchTarget(bad);
        bad->SelectAll();
    }
}
