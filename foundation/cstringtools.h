#pragma once

// Plain string functions with one name each, for the script engine and the encoding
// converters. strwildmatch, strnistr and stristr are those of StringTools.

#include "foundation/StringTools.h"

// As _stricmp and _strnicmp.
int stricmp(const char* a, const char* b);
int strnicmp(const char* a, const char* b, long n);
// First occurrence of the character among the first n bytes; zero bytes do not stop it.
const char* strnchr(const char* text, long n, char character);
