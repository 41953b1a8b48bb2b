/*
 * Carries values between the controls of a preferences panel and the settings memory they edit. A
 * Binding ties a pane and a control kind to a pointer into that memory: LoadControl goes from
 * setting to control, StoreControl from control to setting, and both pass the value through a
 * SettingValue that ReadSetting fills and WriteSetting fits to the setting's type. After the
 * transfer both call ApplyEnables, which looks at the stored setting and not at the control, so a
 * store has to write first. The settings are the shared state; the font list is the one thing
 * cached here.
 */
#include "prefs/window/PrefsBindings.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "browser/controls/SmallControls.h"
#include "foundation/AsciiCase.h"
#include "platform/text/TextFonts.h"
#include "platform/views/LControl.h"
#include "platform/views/LEditField.h"
#include "platform/views/LMenu.h"
#include "platform/views/LStdPopupMenu.h"
#include "platform/views/LView.h"

namespace prefs_window {

namespace {

// Limits a number to the range of T before the cast, which would otherwise wrap: for UInt8, 300
// becomes 255 rather than 44, and -1 becomes 0. The limits of T must themselves fit in SInt64, so
// an unsigned 64-bit type cannot be used here.
template <class T>
T Clamped(SInt64 inValue) {
    return T(std::clamp<SInt64>(inValue, SInt64(std::numeric_limits<T>::min()), SInt64(std::numeric_limits<T>::max())));
}

// The number a text starts with (after blanks); nothing when it starts with none.
std::optional<SInt64> LeadingNumber(std::string_view inText) {
    while (!inText.empty() && inText.front() == ' ') inText.remove_prefix(1);
    SInt64 value = 0;
    // Accepts a minus sign but no plus sign and stops at the first character that is not a digit:
    // "10 minutes" gives 10. A number too large for SInt64 reports an error and so counts as no
    // number.
    const auto [end, error] = std::from_chars(inText.data(), inText.data() + inText.size(), value);
    if (error != std::errc() || end == inText.data()) return std::nullopt;
    return value;
}

// Null when the pane is missing or is not a pop-up, so callers test the result.
LStdPopupMenu* PopupOf(LView& inView, PaneIDT inPane) {
    return dynamic_cast<LStdPopupMenu*>(inView.FindPaneByID(inPane));
}

// An empty text stands for a missing menu or item; the number and size cases of StoreControl then
// find no digits in it and store nothing.
std::string ItemText(LStdPopupMenu& inPopup, SInt32 inItem) {
    const SMenuItem* item = inPopup.GetMacMenu() ? inPopup.GetMacMenu()->GetItem(SInt16(inItem)) : nullptr;
    return item ? item->text : std::string();
}

// The item whose text is inText; 0 when none.
SInt32 ItemWithText(LStdPopupMenu& inPopup, std::string_view inText) {
    LMenu* menu = inPopup.GetMacMenu();
    if (!menu) return 0;
    // Items count from 1, which leaves 0 free to mean not found. The comparison is exact, and the
    // first of two equal items wins.
    for (SInt16 i = 1; i <= menu->CountItems(); ++i)
        if (menu->GetItem(i)->text == inText) return i;
    return 0;
}

// A pane that is missing or no LControl is passed over. The maximum is raised first, so that a
// stored value above the control's range lies inside it when it is set.
void SetControlValue(LPane* inPane, SInt32 inValue) {
    if (auto* control = dynamic_cast<LControl*>(inPane)) {
        if (inValue > control->GetMaxValue()) control->SetMaxValue(inValue);
        control->SetValue(inValue);
    }
}

void FillFontMenu(LStdPopupMenu& inPopup) {
    LMenu* menu = inPopup.GetMacMenu();
    // Only an empty menu is filled, so loading the panel again does not list the families twice.
    if (!menu || menu->CountItems() > 0) return;
    for (const std::string& name : FontMenuNames()) menu->InsertItem(SMenuItem{name, 0}, menu->CountItems());
    // The menu's size is the popup's range: minimum 1, maximum its item count.
    inPopup.MenuChanged();
}

}  // namespace

// Fills the one field that belongs to the setting's type and leaves the others at their defaults;
// a binding without a setting (monostate) reads as 0, no text and black.
SettingValue ReadSetting(const SettingRef& inSetting) {
    SettingValue value;
    if (auto* p = std::get_if<UInt8*>(&inSetting))
        value.number = **p;
    else if (auto* p = std::get_if<SInt16*>(&inSetting))
        value.number = **p;
    else if (auto* p = std::get_if<UInt16*>(&inSetting))
        value.number = **p;
    else if (auto* p = std::get_if<SInt32*>(&inSetting))
        value.number = **p;
    else if (auto* p = std::get_if<UInt32*>(&inSetting))
        value.number = **p;
    else if (auto* p = std::get_if<RGBColor*>(&inSetting))
        value.colour = **p;
    else if (auto* p = std::get_if<char**>(&inSetting)) {
        // A null pointer stays an absent text, which keeps "none" apart from a text.
        if (**p) value.text = std::string(**p);
    } else if (auto* p = std::get_if<PStringRef>(&inSetting)) {
        // Byte 0 is the length and the characters start at byte 1, with no terminator to rely on.
        // Length 0 gives a text that is present but empty.
        value.text = std::string(reinterpret_cast<const char*>(p->text + 1), p->text[0]);
    }
    return value;
}

// The setting's type decides which field is used, so a value that carries both a number and a
// text, as a chosen font does, can go to either kind of setting.
void WriteSetting(const SettingRef& inSetting, const SettingValue& inValue) {
    if (std::holds_alternative<std::monostate>(inSetting)) return;
    if (auto* p = std::get_if<UInt8*>(&inSetting))
        **p = Clamped<UInt8>(inValue.number);
    else if (auto* p = std::get_if<SInt16*>(&inSetting))
        **p = Clamped<SInt16>(inValue.number);
    else if (auto* p = std::get_if<UInt16*>(&inSetting))
        **p = Clamped<UInt16>(inValue.number);
    else if (auto* p = std::get_if<SInt32*>(&inSetting))
        **p = Clamped<SInt32>(inValue.number);
    else if (auto* p = std::get_if<UInt32*>(&inSetting))
        **p = Clamped<UInt32>(inValue.number);
    else if (auto* p = std::get_if<RGBColor*>(&inSetting))
        **p = inValue.colour;
    else if (auto* p = std::get_if<char**>(&inSetting)) {
        // The old text can go first because inValue owns its own copy, even when it was read from
        // this setting. Nulling the pointer means a failed malloc leaves "none" and not a freed
        // address.
        std::free(**p);
        **p = nullptr;
        // Empty and absent texts both end as null, so a cleared field reads back as no text.
        if (inValue.text && !inValue.text->empty()) {
            if (char* copy = static_cast<char*>(std::malloc(inValue.text->size() + 1))) {
                std::memcpy(copy, inValue.text->c_str(), inValue.text->size() + 1);
                **p = copy;
            }
        }
    } else if (auto* p = std::get_if<PStringRef>(&inSetting)) {
        const std::string text = inValue.text.value_or(std::string());
        // The buffer needs capacity + 1 bytes, one for the length. With capacity 15, fourteen
        // ASCII letters and a two-byte letter make 16 bytes: the cut at 15 would split the last
        // letter, so the loop below steps back to 14.
        size_t length = std::min<size_t>(text.size(), p->capacity);
        // Never inside a UTF-8 sequence.
        while (length > 0 && length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
        p->text[0] = UInt8(length);
        std::memcpy(p->text + 1, text.data(), length);
    }
}

void LoadControl(LView& inView, const Binding& inBinding) {
    LPane* pane = inView.FindPaneByID(inBinding.pane);
    const SettingValue value = ReadSetting(inBinding.setting);
    switch (inBinding.kind) {
        case ControlKind::Check: SetControlValue(pane, value.number != 0 ? 1 : 0); break;
        case ControlKind::CheckInverted: SetControlValue(pane, value.number != 0 ? 0 : 1); break;
        case ControlKind::Bit: SetControlValue(pane, (value.number & inBinding.mask) != 0 ? 1 : 0); break;
        // The chosen button goes on before the others go off, so the group is not dark in between.
        // A value beyond the last index turns every button off.
        case ControlKind::Radio:
            for (size_t i = 0; i < inBinding.radios.size(); ++i)
                if (SInt64(i) == value.number) SetControlValue(inView.FindPaneByID(inBinding.radios[i]), 1);
            for (size_t i = 0; i < inBinding.radios.size(); ++i)
                if (SInt64(i) != value.number) SetControlValue(inView.FindPaneByID(inBinding.radios[i]), 0);
            break;
        case ControlKind::Popup: SetControlValue(pane, SInt32(value.number)); break;
        case ControlKind::PopupLessOne: SetControlValue(pane, SInt32(value.number + 1)); break;
        case ControlKind::PopupTwoStep: SetControlValue(pane, value.number != 0 ? 2 : 1); break;
        // A number that no item starts with leaves the pop-up as it was; if two items start with
        // it, the later one stays chosen.
        case ControlKind::PopupNumber:
            if (LStdPopupMenu* popup = PopupOf(inView, inBinding.pane); popup && popup->GetMacMenu()) {
                for (SInt16 i = 1; i <= popup->GetMacMenu()->CountItems(); ++i)
                    if (LeadingNumber(ItemText(*popup, i)) == value.number) popup->SetValue(i);
            }
            break;
        case ControlKind::FontPopup:
            if (LStdPopupMenu* popup = PopupOf(inView, inBinding.pane)) {
                // The menu must have its items before the name is looked up. A text setting holds
                // the family name itself, a numeric one a font number that is turned into a name
                // first.
                FillFontMenu(*popup);
                const std::string name = std::holds_alternative<char**>(inBinding.setting)
                                             ? value.text.value_or(std::string())
                                             : GetFontName(int16_t(value.number));
                const SInt32 item = ItemWithText(*popup, name);
                if (item > 0) popup->SetValue(item);
            }
            break;
        case ControlKind::SizePopup:
            if (LStdPopupMenu* popup = PopupOf(inView, inBinding.pane)) {
                const SInt32 item = ItemWithText(*popup, std::to_string(value.number));
                // A size of 14 looks for an item reading exactly "14"; a size without an item of
                // its own shows item 12.
                popup->SetValue(item > 0 ? item : 12);
            }
            break;
        // The division drops the remainder: 1572864 at scale 1048576 shows 1. A scale below 1
        // counts as 1, which rules out dividing by zero.
        case ControlKind::EditNumber:
            if (auto* field = dynamic_cast<LEditField*>(pane))
                field->SetDescriptor(std::to_string(value.number / std::max<SInt32>(inBinding.scale, 1)));
            break;
        case ControlKind::EditText:
            if (auto* field = dynamic_cast<LEditField*>(pane)) field->SetDescriptor(value.text.value_or(std::string()));
            break;
        case ControlKind::Colour:
            if (auto* colour = dynamic_cast<CColorControl*>(pane)) colour->SetColor(value.colour);
            break;
    }
    ApplyEnables(inView, inBinding);
}

// Starts from the value the setting has now, because a Bit binding must keep the other bits of its
// byte. Each return of false comes before the write, so the setting and the enabled panes stay as
// they were.
bool StoreControl(LView& inView, const Binding& inBinding, PaneIDT inPane) {
    LPane* pane = inView.FindPaneByID(inBinding.pane);
    auto* control = dynamic_cast<LControl*>(pane);
    SettingValue value = ReadSetting(inBinding.setting);
    switch (inBinding.kind) {
        case ControlKind::Check:
            if (!control) return false;
            value.number = control->GetValue() != 0 ? 1 : 0;
            break;
        case ControlKind::CheckInverted:
            if (!control) return false;
            value.number = control->GetValue() != 0 ? 0 : 1;
            break;
        case ControlKind::Bit:
            if (!control) return false;
            value.number =
                control->GetValue() != 0 ? (value.number | inBinding.mask) : (value.number & ~SInt64(inBinding.mask));
            break;
        case ControlKind::Radio: {
            const auto it = std::find(inBinding.radios.begin(), inBinding.radios.end(), inPane);
            auto* radio = dynamic_cast<LControl*>(inView.FindPaneByID(inPane));
            // A button that reports being switched off is ignored; the setting follows the button
            // that is now on.
            if (it == inBinding.radios.end() || !radio || radio->GetValue() == 0) return false;
            value.number = it - inBinding.radios.begin();
            break;
        }
        case ControlKind::Popup:
            if (!control) return false;
            value.number = control->GetValue();
            break;
        case ControlKind::PopupLessOne:
            // With no item chosen the result would be -1, so nothing is stored.
            if (!control || control->GetValue() < 1) return false;
            value.number = control->GetValue() - 1;
            break;
        case ControlKind::PopupTwoStep:
            if (!control) return false;
            value.number = control->GetValue() >= 2 ? 1 : 0;
            break;
        case ControlKind::PopupNumber: {
            LStdPopupMenu* popup = PopupOf(inView, inBinding.pane);
            const std::optional<SInt64> number =
                popup ? LeadingNumber(ItemText(*popup, popup->GetValue())) : std::nullopt;
            if (!number) return false;
            value.number = *number;
            break;
        }
        case ControlKind::FontPopup: {
            LStdPopupMenu* popup = PopupOf(inView, inBinding.pane);
            if (!popup) return false;
            const std::string name = ItemText(*popup, popup->GetValue());
            const int16_t number = GetFNum(name);
            // Font number 0 is treated as no usable font, for a setting that stores the name as
            // well.
            if (number == 0) return false;
            value.number = number;
            value.text = name;
            break;
        }
        case ControlKind::SizePopup: {
            LStdPopupMenu* popup = PopupOf(inView, inBinding.pane);
            const std::string text = popup ? ItemText(*popup, popup->GetValue()) : std::string();
            if (text.empty() || !IsAsciiDigit(text[0])) return false;
            value.number = LeadingNumber(text).value_or(0);
            break;
        }
        case ControlKind::EditNumber: {
            auto* field = dynamic_cast<LEditField*>(pane);
            const std::optional<SInt64> number = field ? LeadingNumber(field->GetDescriptor()) : std::nullopt;
            if (!number) return false;
            value.number = *number;
            // Applied before scaling: with the flag, an entry of -5 stores 0. The limit that
            // follows, 2^40 times the panels' largest scale of 1048576, comes to 2^60 and fits
            // SInt64.
            if (inBinding.negativeIsZero && value.number < 0) value.number = 0;
            // Clamped before scaling, so that no product overflows.
            value.number = std::clamp<SInt64>(value.number, -(SInt64(1) << 40), SInt64(1) << 40) * inBinding.scale;
            break;
        }
        case ControlKind::EditText: {
            auto* field = dynamic_cast<LEditField*>(pane);
            if (!field) return false;
            value.text = field->GetDescriptor();
            break;
        }
        case ControlKind::Colour: {
            auto* colour = dynamic_cast<CColorControl*>(pane);
            if (!colour) return false;
            value.colour = colour->GetColor();
            break;
        }
    }
    WriteSetting(inBinding.setting, value);
    ApplyEnables(inView, inBinding);
    return true;
}

// Reads the number field, so the setting must be numeric for its panes to become enabled. Listed
// panes the view does not have are skipped.
void ApplyEnables(LView& inView, const Binding& inBinding) {
    if (inBinding.enables.empty()) return;
    const bool on = ReadSetting(inBinding.setting).number != 0;
    for (PaneIDT id : inBinding.enables) {
        LPane* pane = inView.FindPaneByID(id);
        if (!pane) continue;
        if (on)
            pane->Enable();
        else
            pane->Disable();
    }
}

// A radio group answers for each of its buttons, not just the first, since whichever button was
// clicked reports itself. The pointer leads into inSpec and lasts as long as it does.
const Binding* FindBinding(const PanelSpec& inSpec, PaneIDT inPane) {
    for (const Binding& binding : inSpec.bindings) {
        if (binding.pane == inPane) return &binding;
        if (std::find(binding.radios.begin(), binding.radios.end(), inPane) != binding.radios.end()) return &binding;
    }
    return nullptr;
}

const PanelSpec* FindPanelSpec(PaneIDT inPanel) {
    for (const PanelSpec& spec : PanelSpecs())
        if (spec.id == inPanel) return &spec;
    return nullptr;
}

// The families are listed once, at the first call; fonts installed later do not appear while the
// program runs.
const std::vector<std::string>& FontMenuNames() {
    static const std::vector<std::string> names = InstalledFontFamilies();
    return names;
}

}  // namespace prefs_window
