#pragma once

// How the preferences panels tie their controls to the settings store. Most controls of a
// panel edit one setting each in one of a few ways (a check box, a radio group, a pop-up, a
// number or text field, a colour); a panel lists them as Bindings, and the window loads,
// stores, snapshots, undoes and resets them all alike. What a panel does beyond that lives
// with the panel's own code in the window.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/toolbox/Types.h"
#include "platform/views/LPane.h"

class LView;

namespace prefs_window {

// A length-prefixed string setting of a fixed capacity.
struct PStringRef {
    unsigned char* text = nullptr;
    UInt8 capacity = 255;
};

// Where a setting lives. char** are the store's allocated zero-terminated texts (malloc).
using SettingRef =
    std::variant<std::monostate, UInt8*, SInt16*, UInt16*, SInt32*, UInt32*, char**, PStringRef, RGBColor*>;

// A setting's value as snapshots and defaults hold it: numbers in number, texts in text
// (absent for "none"), colours in colour.
struct SettingValue {
    SInt64 number = 0;
    std::optional<std::string> text;
    RGBColor colour{};
};

enum class ControlKind {
    Check,          // 1 when on, 0 when off
    CheckInverted,  // 0 when on, 1 when off
    Radio,          // the index (from 0) of the button that is on
    Popup,          // the chosen item's number
    PopupLessOne,   // the chosen item's number minus 1
    PopupTwoStep,   // item 1 gives 0, any later item 1
    PopupNumber,    // the number the chosen item's text starts with
    FontPopup,      // the chosen family: its font number, or its name for a text setting
    SizePopup,      // a font size: the item whose text is the size; others open the size sheet
    EditNumber,     // the field's number times the scale (shown divided by it)
    EditText,       // the field's text
    Colour,         // the colour control's colour
    Bit,            // one bit (mask) of a byte setting
};

struct Binding {
    PaneIDT pane = 0;  // the control; for a radio group, the group's first button
    SInt16 tab = 0;    // the tab it sits on (from 1); 0 for a panel without tabs
    ControlKind kind = ControlKind::Check;
    SettingRef setting;
    std::optional<SettingValue> defaultValue;   // none: Defaults leave the setting alone
    std::vector<PaneIDT> radios;                // Radio: the buttons in value order
    SInt32 scale = 1;                           // EditNumber
    UInt8 mask = 0;                             // Bit
    std::vector<PaneIDT> enables;               // enabled while the setting is on
    bool negativeIsZero = false;                // EditNumber: a negative entry stores 0
    SettingValue (*systemDefault)() = nullptr;  // a default the system gives (none in defaultValue)
};

// The panels' descriptions.
struct PanelSpec {
    PaneIDT id = 0;
    std::vector<PaneIDT> tabs;   // the tab buttons in order; empty for a panel without tabs
    std::vector<PaneIDT> focus;  // the field that gets the keyboard per tab (0 none); [0] without tabs
    std::vector<Binding> bindings;
};

const std::vector<PanelSpec>& PanelSpecs();
const PanelSpec* FindPanelSpec(PaneIDT inPanel);

// The setting's value now, and a value written into it (numbers clamped to the setting's
// type, texts cut to its capacity).
SettingValue ReadSetting(const SettingRef& inSetting);
void WriteSetting(const SettingRef& inSetting, const SettingValue& inValue);

// The control's state set from the setting (inView holds the control).
void LoadControl(LView& inView, const Binding& inBinding);
// The setting taken from the control after it reported a change (inPane: the pane that
// reported, a radio button of the group for a radio). False when the control cannot say
// (a size pop-up's "Other" item, an empty number field).
bool StoreControl(LView& inView, const Binding& inBinding, PaneIDT inPane);
// The panes a binding enables, enabled or disabled by its setting.
void ApplyEnables(LView& inView, const Binding& inBinding);

// The binding of a control of a panel; null when none has it.
const Binding* FindBinding(const PanelSpec& inSpec, PaneIDT inPane);

// The installed font families in name order: the window's standard font menu.
const std::vector<std::string>& FontMenuNames();

}  // namespace prefs_window
