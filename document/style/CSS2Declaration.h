#pragma once

// CSS2Declaration: one property with its values. The parser adds each value through an add
// operation that checks it against the property table; Finished() validates the whole list
// and expands a shorthand into its longhands, which it appends to the declaration chain that
// starts here. After that the declaration is read only.
//
// Chain: next and previous link the longhands made by expansion and, once a ruleset has taken
// the chain, all of the ruleset's declarations. Whoever holds the head owns the chain
// (DeleteChain frees it).

#include "document/values/CSSValue.h"

#include <string>
#include <vector>

class CSS2Declaration {
public:
    CSS2Declaration();
    // Deep copy of the property, the flags and the values; the links stay empty.
    explicit CSS2Declaration(const CSS2Declaration* source);
    virtual ~CSS2Declaration();

    CSS2Declaration(const CSS2Declaration&) = delete;
    CSS2Declaration& operator=(const CSS2Declaration&) = delete;

    static void DeleteChain(CSS2Declaration* first);

    void SetProperty(CSSPropertyID property) { mProperty = property; }
    CSSPropertyID GetProperty() const { return mProperty; }
    void SetImportant(bool important) { mImportant = important; }
    bool IsImportant() const { return mImportant; }
    bool IsInherit() const { return mInherit; }
    void SetInvalid() { mInvalid = true; }
    bool IsInvalid() const { return mInvalid; }
    bool IsValid() const;
    short GetValueCount() const { return short(mValues.size()); }

    // Adding values: true when taken; a refusal marks the declaration invalid.
    bool AddString(CSSText text);
    bool AddIdentifier(CSSText text);
    bool AddURL(std::string url);
    bool AddColor(const CSS2Color& color);
    bool AddRect(const CSS2Rect& rect);
    bool AddAttribute(short attribute);
    bool AddCounter(CSSText name, CSSText separator, CSSValueID style);
    bool AddLength(const CSS2Unit& length);
    bool AddPercentage(float percentage);
    // A unitless number: kept as a number where the property takes numbers; else 0 (and, with
    // lax set, any value, setting laxUsed) becomes pixels where it takes lengths.
    bool AddNumber(float number, bool& laxUsed, bool lax);
    bool AddValueID(CSSValueID value);
    bool NewCommaListElement();
    bool NewSlashElement();

    // Validation and shorthand expansion; returns true when the declaration is refused.
    bool Finished();

    // Readers: false when the index is out of range or the kind does not fit.
    bool Get(CSS2Unit& out, short index) const;
    bool Get(CSS2Length& out, short index) const;
    bool Get(CSSValueID& out, short index) const;
    bool Get(CSS2Color& out, short index) const;
    bool Get(CSS2Rect& out, short index) const;
    bool Get(CSS2Counter* out, short index) const;
    bool Get(long& out, short index) const;
    bool Get(short& out, short index) const;
    // Strings (kinds 5 and 6) and URLs, not copied.
    bool Get(const UniChar** out, short index) const;
    bool Get(const char** out, short index) const;
    CSSTypeID GetType(short index) const;
    const CSSValue* GetValue(short index) const;
    // The values as CSS text ("2px", "1px solid rgb(255, 0, 0)", "Arial, serif"); false when a
    // value has none (attr()).
    bool GetValueText(std::string& out) const;

    CSS2Declaration* mNext = nullptr;
    CSS2Declaration* mPrevious = nullptr;

private:
    bool Refuse();
    bool Allows(CSSTypeID kind) const;
    // Takes the value when the property allows its kind; else refuses the declaration.
    bool Append(CSSValue value);
    CSS2Declaration* Last();
    // A longhand with the same important flag, appended at the chain's end, holding the value
    // at index (strings, URLs and counters move; the slot is then empty).
    CSS2Declaration* NewDeclaration(CSSPropertyID property, short index);
    CSS2Declaration* NewDeclaration(CSSPropertyID property, CSSValue value);
    CSS2Declaration* NewDeclarationInherit(CSSPropertyID property);
    // This declaration becomes the longhand, with the value at index as its only value.
    void SetDeclaration(CSSPropertyID property, short index);
    void SetDeclaration(CSSPropertyID property, CSSValue value);
    CSSValue TakeValue(short index);

    void ColorKeywordsToColors();
    bool CheckBorderWidths(bool exactlyOne);
    // A four-sided shorthand (margin, padding, border-color ...): one to four values of the kind,
    // given to its longhands top, right, bottom, left as CSS repeats them.
    bool ResolveShortcut(CSSTypeID kind);
    // A border's width, style and colour at their indexes (-1 for a colour not given), the
    // default width and style appended where missing; false past three values or on another kind.
    bool FindBorderParts(int& width, int& style, int& color);
    // A border side or the outline: its width, style and colour in any order.
    bool ResolveShortcut();
    bool ResolveBorderShortcut();
    bool ResolveFontShortcut();
    bool ResolveListShortcut();
    bool ResolveBackgroundShortcut();
    bool CheckBgPos();
    bool CheckCounter();
    bool ResolveTextShadow();
    bool CheckPair();
    // Sizes, paddings, line heights and spacings cannot be negative: such a value is invalid.
    bool CheckNotNegative() const;
    bool CheckQuotes();

    CSSPropertyID mProperty = kCSSPropertyUnknown;
    bool mImportant = false;
    bool mInherit = false;
    bool mInvalid = false;
    std::vector<CSSValue> mValues;
};
