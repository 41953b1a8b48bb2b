#pragma once

// Script text in the engine's 8-bit form, the one its tokenizer reads: Latin-1 bytes, every
// other UTF-16 unit as a \uXXXX escape (one escaped by a backslash too, in the backslash's
// place), and the line and paragraph separators (U+2028, U+2029) as line feeds. The engine's text ends at a NUL byte; each caller says what becomes of one.

#include <cstddef>
#include <string>

enum class ZephSourceForm {
    // A string the engine compiles (eval, the Function constructor): a NUL is written as
    // \u0000, so that in a string literal it stays the character.
    kEval,
    // A script file (tolm-js): a NUL is left out.
    kFile,
    // A page's script (inline, handler attributes, javascript: URLs). Strings and comments are
    // told apart: a separator in a string stays the character (escaped), a no-break space
    // outside one is a space, and ".match(" not after "this" calls match on the string form
    // (".toString().match("), as the pages written for the older engine expect. A NUL stays
    // a NUL byte: the script ends there.
    kPage,
};

std::string UnicodeToZeph(const char16_t* text, size_t length, ZephSourceForm form);
