#pragma once

// Style values as CSS text, as scripts read them: the computed style's texts and the values of
// a declaration written to an element's style.

#include "document/values/CSSValue.h"

#include <cstdint>
#include <string>

// How a number is written: with three decimals (the computed style's form, "0.750em"), or
// with as few as it needs ("0.75em", "2px").
enum class CSSNumberForm : uint8_t { ThreeDecimals, Shortest };

// False for a keyword id without text.
bool AppendCSSKeyword(std::string& out, int32_t keyword);
void AppendCSSUnit(std::string& out, const CSS2Unit& unit, CSSNumberForm form = CSSNumberForm::ThreeDecimals);
// A colour: "rgb(r, g, b)" or its keyword; null writes the text given for it.
bool AppendCSSColor(std::string& out, const CSS2Color* color, const char* null);
// UTF-8 of a zero-terminated CSS text.
void AppendCSSText(std::string& out, const CSSText& text);
// One value of a declaration; false when it has no text (attr(), a moved slot).
bool AppendCSSValue(std::string& out, const CSSValue& value);
