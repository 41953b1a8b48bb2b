#include "foundation/cstringtools.h"

int stricmp(const char* a, const char* b) { return _stricmp(a, b); }

int strnicmp(const char* a, const char* b, long n) { return _strnicmp(a, b, n); }
