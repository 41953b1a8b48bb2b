// NodeElement's named counters and the formatting of counter values.

#include "document/values/CSSIdentifiers.h"
#include "document/tree/NodeElement.h"
#include "foundation/Counter.h"
#include "foundation/UnicodeText.h"

// Adding a name makes the set exist from here on; GetCounterValue relies on that when it uses
// mCounters straight after calling this.
void NodeElement::CreateCounter(const UniChar* name, long value) {
    if (!mCounters) mCounters = std::make_unique<Counter>();
    mCounters->Add(name, value);
}

void NodeElement::IncrementCounter(const UniChar* name, long amount) {
    if (mCounters) mCounters->Increment(name, amount);
}

void NodeElement::SetCounterValue(const UniChar* name, long value) {
    if (mCounters) mCounters->SetValue(name, value);
}

// The two kinds of missing counter differ. With no set at all, the counter is created with the
// default, so the read leaves a trace; with a set that lacks the name, the default comes back and
// nothing is added.
long NodeElement::GetCounterValue(const UniChar* name, long defaultValue) {
    if (!mCounters) CreateCounter(name, defaultValue);
    if (!mCounters->FindCounter(name)) return defaultValue;
    return mCounters->GetValue(name);
}

const UniChar* NodeElement::ListCounterName() {
    // "_@", U+FFA4, U+0001, "Tolm", U+0002, "List", U+0003, "Counter4", U+FFA7, "_": 24 units.
    static const UniChar kName[] = {'_',    '@', 0xFFA4, 0x0001, 'T', 'o', 'l', 'm', 0x0002, 'L',    'i', 's', 't',
                                    0x0003, 'C', 'o',    'u',    'n', 't', 'e', 'r', '4',    0xFFA7, '_', 0};
    // 24 units and the closing zero make 25; the build stops if an edit changes the length.
    static_assert(sizeof kName / sizeof kName[0] == 25);
    return kName;
}

// The formatter chosen by the style makes the string and the suffix is joined at the end. The
// style none returns before that, so its suffix is dropped too.
UniChar* NodeElement::GetCounterString(long value, int32_t style, const UniChar* suffix) {
    UniChar* text = nullptr;
    switch (style) {
        case kCSSValueNone: return nullptr;
        // The three bullet styles give the same U+2022 and ignore the value.
        case kCSSValueCircle:
        case kCSSValueDisc:
        case kCSSValueSquare: text = UnicodeText::NewUniCharString(UniChar(0x2022)); break;
        case kCSSValueArmenian: text = UnicodeText::ArmenianNumber(value); break;
        case kCSSValueCjkIdeographic: text = UnicodeText::CJKIdeographicNumber(value); break;
        case kCSSValueDecimalLeadingZero: text = UnicodeText::DecimalNumber(value, true); break;
        case kCSSValueGeorgian: text = UnicodeText::GeorgianNumber(value); break;
        case kCSSValueHebrew: text = UnicodeText::HebrewNumber(value); break;
        case kCSSValueHiragana: text = UnicodeText::HiraganaNumber(value); break;
        case kCSSValueHiraganaIroha: text = UnicodeText::HiraganaIrohaNumber(value); break;
        case kCSSValueKatakana: text = UnicodeText::KatakanaNumber(value); break;
        case kCSSValueKatakanaIroha: text = UnicodeText::KatakanaIrohaNumber(value); break;
        case kCSSValueLowerAlpha:
        case kCSSValueLowerLatin: text = UnicodeText::LowerLatinNumber(value); break;
        case kCSSValueLowerGreek: text = UnicodeText::LowerGreekNumber(value); break;
        case kCSSValueLowerRoman: text = UnicodeText::LowerRomanNumber(value); break;
        case kCSSValueUpperAlpha:
        case kCSSValueUpperLatin: text = UnicodeText::UpperLatinNumber(value); break;
        case kCSSValueUpperRoman: text = UnicodeText::UpperRomanNumber(value); break;
        // Decimal has no case of its own, so it lands here together with any keyword the switch
        // does not list.
        default: text = UnicodeText::DecimalNumber(value); break;
    }
    // The joined string replaces text, so the pointer from before the call must not be used again.
    // A null from the formatter stays null and gets no suffix.
    if (text && suffix) text = UnicodeText::AppendUniCharString(text, suffix);
    return text;
}
