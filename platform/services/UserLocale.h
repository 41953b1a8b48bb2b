// The language the user reads, from the locale variables in the C library's order (LC_ALL,
// LC_MESSAGES, LANG: the first one set decides). The program's settings, a page's
// navigator.language and the script engine's language all ask here, so they agree.

#pragma once

#include <string>

// As a language tag: "en", "fr", "pt-BR"; "en" for the C and POSIX locales and when none is set.
std::string UserLanguageTag();

// The language alone: "pt" for "pt-BR".
std::string UserLanguageCode();
